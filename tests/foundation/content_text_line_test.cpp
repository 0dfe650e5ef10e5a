// A text line as one text object: runs placed by TJ displacements from the
// widths a reader applies, by Td from the line start after a font change or
// where the advance is unknown. Expected bytes worked out by hand from the
// text-positioning rules (a TJ number n moves left by n / 1000 x size).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/content_writer.h"

namespace zorva {
namespace {

using Glyphs = RuzuvAduContent::GlyphRun;

TEST(ContentTextLineTest, RunsOfALine) {
    const std::string g1("\x00\x01", 2), g2("\x00\x02", 2), g3("\x01\xAB", 2);
    struct Case {
        const char* name;
        bool topDown;
        std::vector<Glyphs> runs;
        const char* written;
    };
    const Case cases[] = {
        {"nothing", false, {}, ""},
        // After <0001> the reader stands at 50 + 500/1000 x 10 = 55; 60 is 5 further: -500.
        {"displacement", false, {{"F1", g1, 50, 500}, {"F1", g2, 60, 250}},
         "BT\n/F1 10 Tf\n50 700 Td\n[<0001>-500<0002>] TJ\nET\n"},
        // (55 - 60.123456) x 100 rounds to -512.35 thousandths; none when the run abuts.
        {"rounded and abutting", false, {{"F1", g1, 50, 500}, {"F1", g2, 60.123456, 250}, {"F1", g3, 62.6235, 0}},
         "BT\n/F1 10 Tf\n50 700 Td\n[<0001>-512.35<0002><01AB>] TJ\nET\n"},
        {"font change", false, {{"F1", g1, 50, 500}, {"F2", g3, 70.5, 100}},
         "BT\n/F1 10 Tf\n50 700 Td\n[<0001>] TJ\n/F2 10 Tf\n20.5 0 Td\n[<01AB>] TJ\nET\n"},
        {"unknown advance", false, {{"F1", g1, 50, -1}, {"F1", g2, 58.25, -1}, {"F1", g3, 70, -1}},
         "BT\n/F1 10 Tf\n50 700 Td\n[<0001>] TJ\n8.25 0 Td\n[<0002>] TJ\n11.75 0 Td\n[<01AB>] TJ\nET\n"},
        // Only the first point is mapped: the moves after it are relative.
        {"top-down", true, {{"F1", g1, 50, 500}, {"F2", g2, 80, 0}},
         "BT\n/F1 10 Tf\n50 142 Td\n[<0001>] TJ\n/F2 10 Tf\n30 0 Td\n[<0002>] TJ\nET\n"},
    };
    for (const Case& c : cases) {
        RuzuvAduContent w;
        if (c.topDown) w.SetCoords(true, 0, 842, 0, false, false);
        w.WriteTextLineGID(700, 10, c.runs);
        EXPECT_EQ(w.Buffer(), c.written) << c.name;
    }
}

}  // namespace
}  // namespace zorva
