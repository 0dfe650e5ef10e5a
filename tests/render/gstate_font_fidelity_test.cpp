// /Font [font size] in a graphics state sets the text font and size as Tf
// would; the font is a dictionary, reached by reference, not a name of the
// page's /Font. Each row is a generated page at 150 dpi held to the
// fidelity rule against `mutool draw -N` and pdftoppm. Type 3 fonts keep
// the glyphs the same in all three renderers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/judge_routes.h"
#include "render/render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

constexpr int kDpi = 150;

std::string Type3Font(const std::string& procs) {
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 800 800] /FontMatrix [0.001 0 0 0.001 0 0]"
           " /CharProcs " +
           procs +
           " /Encoding << /Type /Encoding /Differences [97 /a /b] >>"
           " /FirstChar 97 /LastChar 98 /Widths [800 900] /Resources << >> >>";
}

struct FontCase {
    const char* label;
    const char* pageResources;  // beside /XObject << /Fm0 13 0 R /Fm1 12 0 R >>
    const char* content;
};

// Objects: 5 font A (square, triangle), 6 font B (bars), 7 to 10 their
// glyph procedures, 11 the number 30, 12 the form Fm1 that sets its own
// GF, 13 the form Fm0 that draws Fm1.
const FontCase kCases[] = {
    {"font set by a graphics state alone", "/ExtGState << /GF << /Font [5 0 R 36] >> >>",
     "BT /GF gs 15 30 Td (abba) Tj ET"},
    {"graphics state after Tf replaces font and size",
     "/Font << /F1 6 0 R >> /ExtGState << /GF << /Font [5 0 R 24] >> >>",
     "BT /F1 10 Tf 10 70 Td (ab) Tj /GF gs 0 -50 Td (abab) Tj ET"},
    {"size given by reference", "/ExtGState << /GF << /Font [6 0 R 11 0 R] >> >>",
     "BT /GF gs 15 30 Td (abab) Tj ET"},
    // The nested form's GF names font B; the page's GF names font A.
    {"graphics state of a nested form, its name also the page's",
     "/ExtGState << /GF << /Font [5 0 R 20] >> >>", "BT /GF gs 10 75 Td (ab) Tj ET /Fm0 Do"},
    {"graphics state of a form the page draws", "", "/Fm1 Do"},
};

TEST(GStateFontFidelity, GraphicsStateFontSetsFontAndSize) {
    for (const FontCase& c : kCases) {
        const std::vector<std::string> objects = {
            Type3Font("<< /a 7 0 R /b 8 0 R >>"),
            Type3Font("<< /a 9 0 R /b 10 0 R >>"),
            testsupport::StreamObj("", "800 0 0 0 700 700 d1\n0 0 700 700 re f\n"),
            testsupport::StreamObj("", "900 0 0 0 800 700 d1\n0 0 m 800 0 l 400 700 l f\n"),
            testsupport::StreamObj("", "800 0 0 0 700 700 d1\n0 300 700 150 re f\n"),
            testsupport::StreamObj("", "900 0 0 0 800 700 d1\n300 0 200 700 re f\n"),
            "30",
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 100] "
                                   "/Resources << /ExtGState << /GF << /Font [6 0 R 28] >> >> >>",
                                   "BT /GF gs 100 20 Td (abba) Tj ET"),
            testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 100] "
                                   "/Resources << /XObject << /Fm1 12 0 R >> >>",
                                   "/Fm1 Do"),
        };
        const std::string resources = "<< /XObject << /Fm0 13 0 R /Fm1 12 0 R >> " + std::string(c.pageResources) + " >>";
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(
            path, testsupport::OnePagePdf(200, 100, resources, c.content + std::string("\n"), objects));
        renderpictures::JudgeBothRoutes(c.label, path, bmp, kDpi);
    }
}

}  // namespace
