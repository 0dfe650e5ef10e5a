// Outlines of Type 1 glyphs as flattened contours: charstrings written here
// operator by operator, and the host's Nimbus Sans through the export,
// judged by its AFM and by fontTools.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fonts/glyph_outline_type1.h"
#include "fonts/type1_program.h"
#include "fonts/type1_test_util.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

using namespace zorva;
using namespace type1test;

namespace {

// A small program: glyphs by name, the codes that reach them, and the
// standard encoding for the parts of accented characters.
struct Program {
    std::vector<std::string> names, charStrings, subrs, encoding = std::vector<std::string>(256), standard;
    Program() { FillStandardEncoding(standard); }
    void Add(const std::string& name, int code, const std::string& charString) {
        names.push_back(name);
        charStrings.push_back(charString);
        if (code >= 0) encoding[static_cast<size_t>(code)] = name;
    }
    bool Outline(int32_t code, std::vector<RGlyphContour>& contours, int32_t& advance) const {
        return Type1GlyphContoursH(names, charStrings, subrs, encoding, standard, code, contours, advance);
    }
};

std::vector<std::pair<float, float>> Points(const RGlyphContour& c) {
    std::vector<std::pair<float, float>> out;
    for (const RGlyphPt& p : c) out.emplace_back(p.x, p.y);
    return out;
}

using Pts = std::vector<std::pair<float, float>>;

Program SmallFont() {
    Program font;
    const std::string end = Op({}, kClosepath) + Op({}, kEndchar);
    // A square: a move, three lines and a close.
    font.Add("A", 65,
             Op({0, 600}, kHsbw) + Op({100, 100}, kRmoveto) + Op({200, 0}, kRlineto) +
                 Op({0, 200}, kRlineto) + Op({-200, 0}, kRlineto) + end);
    // One curve from (0,0) through (0,100) and (100,100) to (100,0).
    font.Add("c", 99,
             Op({0, 500}, kHsbw) + Op({0, 0}, kRmoveto) + Op({0, 100, 100, 0, 0, -100}, kRrcurveto) + end);
    // Two subpaths.
    font.Add("two", 50,
             Op({0, 500}, kHsbw) + Op({10, 10}, kRmoveto) + Op({10, 0}, kRlineto) + Op({-10, 0}, kRlineto) +
                 Op({}, kClosepath) + Op({100, 0}, kRmoveto) + Op({10, 0}, kRlineto) + end);
    font.Add("space", 32, Op({0, 278}, kHsbw) + Op({}, kEndchar));
    // Widths of 1113/2 and 1115/2.
    font.Add("half", 104, Op({0, 1113, 2}, kEscape, kDiv) + Op({}, kHsbw) + Op({}, kEndchar));
    font.Add("halfup", 105, Op({0, 1115, 2}, kEscape, kDiv) + Op({}, kHsbw) + Op({}, kEndchar));
    font.Add("acute", -1,
             Op({0, 300}, kHsbw) + Op({50, 400}, kRmoveto) + Op({50, 50}, kRlineto) + Op({-50, 0}, kRlineto) +
                 end);
    // The square with the accent 200 right and 100 up; a width of its own.
    font.Add("Aacute", 193, Op({0, 610}, kHsbw) + Op({0, 200, 100, 65, 194}, kEscape, kSeac));
    font.encoding[120] = "nosuch";
    return font;
}

TEST(Type1Outline, SegmentsBecomeContoursOfPoints) {
    const Program font = SmallFont();
    std::vector<RGlyphContour> contours;
    int32_t advance = 0;

    ASSERT_TRUE(font.Outline(65, contours, advance));
    EXPECT_EQ(advance, 600);
    ASSERT_EQ(contours.size(), 1u);
    EXPECT_EQ(Points(contours[0]), (Pts{{100, 100}, {300, 100}, {300, 300}, {100, 300}}));  // no fifth point

    ASSERT_TRUE(font.Outline(99, contours, advance));
    ASSERT_EQ(contours.size(), 1u);
    ASSERT_EQ(contours[0].size(), 9u);  // the move and eight curve points
    EXPECT_EQ(Points(contours[0])[0], (std::pair<float, float>{0, 0}));
    // Bernstein form at t = 1/8: x = 3(7/8)(1/8)^2*100 + (1/8)^3*100, y = 3(7/8)^2(1/8)*100 +
    // 3(7/8)(1/8)^2*100.
    EXPECT_FLOAT_EQ(contours[0][1].x, 2200.0f / 512);
    EXPECT_FLOAT_EQ(contours[0][1].y, 16800.0f / 512);
    EXPECT_EQ(Points(contours[0])[4], (std::pair<float, float>{50, 75}));
    EXPECT_EQ(Points(contours[0])[8], (std::pair<float, float>{100, 0}));

    ASSERT_TRUE(font.Outline(50, contours, advance));
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(Points(contours[0]), (Pts{{10, 10}, {20, 10}, {10, 10}}));
    EXPECT_EQ(Points(contours[1]), (Pts{{110, 10}, {120, 10}}));

    // The base's contours, then the accent's moved by the offsets; the
    // composite's own advance.
    ASSERT_TRUE(font.Outline(193, contours, advance));
    EXPECT_EQ(advance, 610);
    ASSERT_EQ(contours.size(), 2u);
    EXPECT_EQ(Points(contours[0]), (Pts{{100, 100}, {300, 100}, {300, 300}, {100, 300}}));
    EXPECT_EQ(Points(contours[1]), (Pts{{250, 500}, {300, 550}, {250, 550}}));
}

TEST(Type1Outline, AdvanceAndEmptyGlyphs) {
    const Program font = SmallFont();
    std::vector<RGlyphContour> contours{RGlyphContour(3)};
    int32_t advance = -1;
    ASSERT_TRUE(font.Outline(32, contours, advance));  // a space draws nothing
    EXPECT_TRUE(contours.empty());
    EXPECT_EQ(advance, 278);
    const struct {
        int32_t code, advance;
    } rounding[] = {{104, 556}, {105, 558}};  // 556.5 and 557.5, ties to even
    for (const auto& r : rounding) {
        ASSERT_TRUE(font.Outline(r.code, contours, advance)) << r.code;
        EXPECT_EQ(advance, r.advance) << r.code;
    }
}

TEST(Type1Outline, CodesWithoutAGlyphAreRefused) {
    Program font = SmallFont();
    const struct {
        const char* what;
        int32_t code;
    } cases[] = {
        {"negative code", -1}, {"code 256", 256}, {"code with no name", 0}, {"name no glyph has", 120}};
    for (const auto& c : cases) {
        std::vector<RGlyphContour> contours{RGlyphContour(2)};
        int32_t advance = 7;
        EXPECT_FALSE(font.Outline(c.code, contours, advance)) << c.what;
        EXPECT_TRUE(contours.empty()) << c.what;
        EXPECT_EQ(advance, 0) << c.what;
    }
    std::vector<RGlyphContour> contours;
    int32_t advance = 0;
    font.encoding.resize(60);  // code 65 lies beyond it
    EXPECT_FALSE(font.Outline(65, contours, advance));
    font.encoding.assign(256, "A");
    font.names.clear();
    font.charStrings.clear();
    EXPECT_FALSE(font.Outline(65, contours, advance));
}

// ---- The host's Nimbus Sans through the export ----------------------------

const char* const kFontDir = "/usr/share/fonts/type1/urw-base35";

struct AfmChar {
    bool found = false;
    int32_t width = 0;
    double llx = 0, lly = 0, urx = 0, ury = 0;
};

// The "C code ; WX w ; N name ; B llx lly urx ury ;" line of a glyph.
AfmChar AfmLine(const std::string& afm, const std::string& name) {
    AfmChar out;
    std::istringstream lines(afm);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("C ", 0) != 0 || line.find("; N " + name + " ;") == std::string::npos) continue;
        std::istringstream fields(line);
        std::string token;
        while (fields >> token) {
            if (token == "WX") fields >> out.width;
            if (token == "B") fields >> out.llx >> out.lly >> out.urx >> out.ury;
        }
        out.found = true;
        break;
    }
    return out;
}

class Type1OutlineExport : public testsupport::DocTest {};

TEST_F(Type1OutlineExport, HostGlyphsMatchTheirAfmAndAnIndependentReader) {
    const std::string t1 = std::string(kFontDir) + "/NimbusSans-Regular.t1";
    const std::string afmPath = std::string(kFontDir) + "/NimbusSans-Regular.afm";
    if (!std::filesystem::exists(t1) || !std::filesystem::exists(afmPath))
        GTEST_SKIP() << "fonts-urw-base35 is not installed";
    // The program under the extension that loading knows, its AFM beside it.
    testsupport::TempDir dir;
    const std::string program = dir.Path("NimbusSans-Regular.pfa");
    testsupport::WriteFile(program, testsupport::ReadFile(t1));
    const std::string afm = testsupport::ReadFile(afmPath);
    testsupport::WriteFile(dir.Path("NimbusSans-Regular.afm"), afm);
    ASSERT_GT(pdfLoadFontExA(pdf, program.c_str(), 12), 0);

    const auto oracle = testsupport::RunTool(
        {"/usr/bin/python3", std::string(ZORVA_SOURCE_DIR) + "/tests/fonts/type1_outline_oracle.py", t1, "A",
         "o"});
    ASSERT_EQ(oracle.status, 0) << oracle.output;
    std::istringstream oracleLines(oracle.output);

    const struct {
        uint32_t code;
        const char* name;
    } glyphs[] = {{'A', "A"}, {'o', "o"}};
    for (const auto& g : glyphs) {
        SCOPED_TRACE(g.name);
        std::string name;
        int moves = 0, lines = 0, curves = 0;
        double fontToolsWidth = 0;
        ASSERT_TRUE(oracleLines >> name >> moves >> lines >> curves >> fontToolsWidth);
        ASSERT_EQ(name, g.name);
        const AfmChar metrics = AfmLine(afm, g.name);
        ASSERT_TRUE(metrics.found);

        ZorvaGlyphOutline outline{};
        outline.reserved = 0xA5A5A5A5u;
        const uint32_t count = pdfGetGlyphOutline(pdf, g.code, &outline);
        // A point per move and line, eight per curve.
        EXPECT_EQ(count, static_cast<uint32_t>(moves + lines + 8 * curves));
        EXPECT_EQ(outline.pointCount, count);
        EXPECT_EQ(outline.reserved, 0xA5A5A5A5u);
        EXPECT_EQ(outline.advance, metrics.width);
        EXPECT_EQ(outline.advance, fontToolsWidth);
        ASSERT_NE(outline.points, nullptr);
        // Flattened points lie on the outline, so inside its box, and the
        // extremes reach the box (the AFM rounds it to whole units).
        double minX = 1e9, minY = 1e9, maxX = -1e9, maxY = -1e9;
        for (uint32_t i = 0; i < count; ++i) {
            const double x = outline.points[2 * i], y = outline.points[2 * i + 1];
            EXPECT_GE(x, metrics.llx - 1) << "point " << i;
            EXPECT_LE(x, metrics.urx + 1) << "point " << i;
            EXPECT_GE(y, metrics.lly - 1) << "point " << i;
            EXPECT_LE(y, metrics.ury + 1) << "point " << i;
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
        EXPECT_NEAR(minX, metrics.llx, 1);
        EXPECT_NEAR(minY, metrics.lly, 1);
        EXPECT_NEAR(maxX, metrics.urx, 1);
        EXPECT_NEAR(maxY, metrics.ury, 1);
    }
}

using testsupport::CollectReport;
using testsupport::Reported;

// A code the active Type 1 font draws nothing for answers 0, says why and
// leaves the record as it was.
TEST_F(Type1OutlineExport, CodesWithoutPointsAreRefused) {
    const std::string t1 = std::string(kFontDir) + "/NimbusSans-Regular.t1";
    if (!std::filesystem::exists(t1)) GTEST_SKIP() << "fonts-urw-base35 is not installed";
    testsupport::TempDir dir;
    const std::string program = dir.Path("NimbusSans-Regular.pfa");
    testsupport::WriteFile(program, testsupport::ReadFile(t1));
    ASSERT_GT(pdfLoadFontExA(pdf, program.c_str(), 12), 0);
    std::vector<Reported> reports;
    pdfSetOnErrorProc(pdf, &reports, CollectReport);
    const struct {
        const char* what;
        uint32_t code;
    } cases[] = {{"space", ' '}, {"unencoded code", 0}, {"code 256", 256}, {"highest code", 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        reports.clear();
        ZorvaGlyphOutline outline{7, 9, nullptr, 11};
        EXPECT_EQ(pdfGetGlyphOutline(pdf, c.code, &outline), 0u) << c.what;
        EXPECT_EQ(outline.pointCount, 9u) << c.what;
        EXPECT_EQ(outline.points, nullptr) << c.what;
        EXPECT_EQ(outline.advance, 11) << c.what;
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0].message, "GetGlyphOutline: The active font has no outline for this character!")
            << c.what;
        EXPECT_EQ(reports[0].code, 15) << c.what;
        EXPECT_EQ(reports[0].flags, 0x02000000) << c.what;
    }
}

}  // namespace
