// Fonts that embed no program. A composite TrueType font over Identity-H
// keeps its two-byte codes: its /ToUnicode leads each CID to a character
// drawn through the host substitute of its family, placed by /W and /DW. A
// simple font's substitute takes the file's /Widths. Each row is one
// generated page rendered at 150 dpi and held to the fidelity rule against
// `mutool draw` and pdftoppm.

#include <gtest/gtest.h>

#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;

// CIDs 1 to 6 stand for the letters H a m b u r, CID 7 for a space.
const std::string kToUnicode =
    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
    "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
    "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
    "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
    "2 beginbfchar <0001> <0048> <0007> <0020> endbfchar\n"
    "1 beginbfrange <0002> <0006> [<0061> <006D> <0062> <0075> <0072>] endbfrange\n"
    "endcmap CMapName currentdict /CMap defineresource pop end end\n";

struct SubstituteCase {
    const char* label;
    const char* font;   // object 5, the font of the page
    const char* extra;  // object 6
    const char* text;   // shown with Tj at 24 points
};

const SubstituteCase kCases[] = {
    {"Identity-H TrueType by its ToUnicode",
     "<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /ToUnicode 7 0 R "
     "/DescendantFonts [6 0 R] >>",
     "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /CIDSystemInfo << /Registry (Adobe) "
     "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /W [1 [722 556 833 556 556 333 278]] >>",
     "<0001000200030004000500060007000100020003>"},
    // A has its /Widths entry and B, past LastChar, the descriptor's
    // MissingWidth; both are the substitute's own widths, so readers that
    // fit glyphs to widths and readers that do not agree.
    {"simple TrueType: codes past LastChar take MissingWidth",
     "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding /FirstChar 65 /LastChar "
     "65 "
     "/Widths [667] /FontDescriptor 8 0 R >>",
     "null", "(ABABAB)"},
};

TEST(FontSubstituteFidelity, FontsWithoutProgramsDrawThroughSubstitutes) {
    for (const SubstituteCase& c : kCases) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(
            path, testsupport::BuildPdf(
                      {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 48] /Contents 4 0 R "
                       "/Resources << /Font << /F1 5 0 R >> >> >>",
                       testsupport::StreamObj("", std::string("BT /F1 24 Tf 4 12 Td ") + c.text + " Tj ET\n"),
                       c.font, c.extra, testsupport::StreamObj("", kToUnicode),
                       "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /MissingWidth 667 /FontBBox "
                       "[-665 -325 2000 1040] "
                       "/ItalicAngle 0 /Ascent 905 /Descent -212 /CapHeight 716 /StemV 80 >>"}));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

}  // namespace
