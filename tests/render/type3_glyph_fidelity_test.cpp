// Type 3 glyphs as readers draw them: a d1 glyph is a shape painted in the
// text's fill colour whatever colours and images it holds, a glyph
// procedure finds what it names in the font's own /Resources before the
// page's, forms and tiling cells of those find what they name in their own,
// and the font matrix, font size and horizontal scaling place each
// glyph. Each row is a generated page rendered at 150 dpi and held to the
// fidelity rule against `mutool draw` and pdftoppm.

#include <gtest/gtest.h>

#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;
using testsupport::StreamObj;

constexpr int kDpi = 150;
// 450 x 150 pixels at kDpi: whole pixels, so page and device grids agree.

struct Type3Case {
    const char* label;
    const char* fontMatrix;
    const char* widths;  // of codes 65 and 66
    const char* glyphA;  // procedure of code 65 ("A")
    const char* glyphB;  // procedure of code 66 ("B")
    const char* fontResources;
    const char* text;  // shown in 40-point text from (10, 20), fill blue
};

// Two tall bars and a red square as the font's own form X1; the page has
// an X1 of its own, a green band across the page, that the glyph must not
// reach. X2 is only the page's.
const char* const kFontForms =
    "<< /XObject << /X1 9 0 R >> /ExtGState << /G1 << /ca 0.4 >> >> /Pattern << /P1 10 0 R >> >>";

// A form and a tiling pattern of the font's own whose contents name
// resources of their own, by names the page and the font use for others.
// Form F2 draws, through its half-transparent state G1, its X1 (a red bar
// drawn through X1's own state G2), its image Im and text in its own font
// N1; the cell of P2 fills through its own G1 and X1. The page's X1 is a
// green band and it has no G1 or N1, so a name that falls back to the page
// shows. The cell is one colour: the readers place a glyph's cell in
// different spaces.
const char* const kNestedForms = "<< /XObject << /F2 12 0 R >> /Pattern << /P2 16 0 R >> >>";

const Type3Case kCases[] = {
    {"d1 ignores colours", "[0.001 0 0 0.001 0 0]", "600 600",
     "600 0 0 0 500 700 d1 1 0 0 rg 0 0 500 700 re f",
     "600 0 0 0 500 700 d1 0 1 0 RG 0.5 g 0 0 m 500 700 l 500 0 l f", "<< >>", "(ABA) Tj"},
    {"own XObject and state", "[0.001 0 0 0.001 0 0]", "600 600", "600 0 d0 /X1 Do",
     "600 0 d0 /G1 gs 0 0 1 rg 0 0 500 700 re f /X2 Do", kFontForms, "(ABBA) Tj"},
    {"own pattern", "[0.001 0 0 0.001 0 0]", "600 600", "600 0 d0 /Pattern cs /P1 scn 0 0 500 700 re f",
     "600 0 d0 0 0 500 700 re f", kFontForms, "(AB) Tj"},
    {"matrix of 0.01 with scaling", "[0.01 0 0 0.01 0 0]", "60 60", "60 0 d0 0 0 50 70 re f",
     "60 0 d0 25 0 m 50 70 l 0 70 l f", "<< >>", "150 Tz 5 Tc (ABAB) Tj"},
    {"skewed matrix", "[0.001 0 0.0006 0.001 0 0]", "600 600", "600 0 0 0 500 700 d1 0 0 500 700 re f",
     "600 0 0 0 500 700 d1 0 0 m 500 350 l 0 700 l f", "<< >>", "(AB) Tj [(B) -400 (A)] TJ"},
    // Widths in glyph space of a unit matrix are fractions, not whole units.
    // Readers run no glyph procedure of invisible text.
    {"invisible text", "[0.001 0 0 0.001 0 0]", "600 600", "600 0 0 0 500 700 d1 0 0 500 700 re f",
     "600 0 0 0 500 700 d1 0 0 m 500 350 l 0 700 l f", "<< >>", "3 Tr (AB) Tj 0 Tr (A) Tj"},
    {"unit matrix, fractional widths", "[1 0 0 1 0 0]", "0.3 0.45", "0.3 0 d0 0 0 0.25 0.7 re f",
     "0.45 0 d0 0 0 m 0.4 0.35 l 0 0.7 l f", "<< >>", "(AABBABAB) Tj"},
    {"own form with its own resources", "[0.001 0 0 0.001 0 0]", "600 600", "600 0 d0 /F2 Do",
     "600 0 d0 0 0 500 700 re f", kNestedForms, "(ABA) Tj"},
    {"own tiling pattern with its own resources", "[0.001 0 0 0.001 0 0]", "600 600",
     "600 0 d0 /Pattern cs /P2 scn 0 0 500 700 re f", "600 0 d0 0 0 500 700 re f", kNestedForms, "(ABA) Tj"},
};

std::string Page(const Type3Case& c) {
    const std::string font =
        std::string("<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix ") + c.fontMatrix +
        " /CharProcs << /a 6 0 R /b 7 0 R >> /Encoding << /Type /Encoding /Differences [65 "
        "/a /b] >> /FirstChar 65 /LastChar 66 /Widths [" +
        c.widths + "] /Resources " + c.fontResources + " >>";
    const std::string content = std::string("0 0 1 rg BT /T3 40 Tf 10 20 Td ") + c.text + " ET\n";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 72] /Contents 4 0 R /Resources << /Font << /T3 5 0 "
        "R "
        ">> /XObject << /X1 8 0 R /X2 11 0 R >> >> >>",
        StreamObj("", content),
        font,
        StreamObj("", c.glyphA),
        StreamObj("", c.glyphB),
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 200 80]", "0 1 0 rg 0 30 200 20 re f"),
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000]",
                  "0 0 100 700 re 400 0 100 700 re f 1 0 0 rg 150 250 200 200 re f"),
        "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 500 "
        "0] "
        "/Function << /FunctionType 2 /Domain [0 1] /C0 [1 0.8 0] /C1 [0.6 0 0.6] /N 1 >> >> >>",
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 1000 1000]", "200 0 100 100 re f"),
        StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Resources << /ExtGState << /G1 << /ca "
            "0.5 >> >> /XObject << /X1 13 0 R /Im 14 0 R >> /Font << /N1 15 0 R >> >>",
            "/G1 gs /X1 Do q 500 0 0 200 0 500 cm /Im Do Q 0 0.5 0 rg BT /N1 300 Tf 100 250 Td (A) Tj ET"),
        StreamObj(
            "/Type /XObject /Subtype /Form /BBox [0 0 1000 1000] /Resources << /ExtGState << /G2 << /ca "
            "1 >> >> >>",
            "/G2 gs 1 0 0 rg 0 0 500 200 re f"),
        StreamObj(
            "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            "/Filter /ASCIIHexDecode",
            "FF8000 8000FF>"),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold >>",
        StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 250 250] /XStep 250 /YStep 250 "
                  "/Resources << /ExtGState << /G1 << /ca 0.5 >> >> /XObject << /X1 17 0 R >> >>",
                  "/G1 gs /X1 Do"),
        StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 250 250]", "1 0 0 rg 0 0 250 250 re f"),
        StreamObj("", "1000 0 d0 0 0 1000 1000 re f"),
    });
}

TEST(Type3GlyphFidelity, GlyphsDrawAsReadersDrawThem) {
    for (const Type3Case& c : kCases) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(path, Page(c));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

}  // namespace
