// Documents with text in embedded TrueType fonts, judged by qpdf, poppler
// and FreeType.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "save/close_file.h"
#include "serializer/to_unicode_cmap.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::DocOf;
using testsupport::FontRow;
using testsupport::IsSubsetName;
using testsupport::PdfFonts;
using testsupport::RunTool;
using testsupport::TempDir;
namespace fs = std::filesystem;

// Both types are 16 bits wide, so the literal's code units and its terminating zero reach the W
// exports without a copy.
const uint16_t* U16(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

// Three scripts in one string (Latin, Greek, Cyrillic), which no single-byte code page for Western
// text could carry.
const char16_t kWide[] =
    u"Latin \u00C9t\u00E9 \u0391\u03B8\u03AE\u03BD\u03B1 \u041C\u043E\u0441\u043A\u0432\u0430";

// One font in every placement mode, each on its own line; returns the
// UTF-8 text the lines hold, in order.
std::string WriteFontLines(void* pdf, double& y) {
    // The caller's y moves along with the lines. Starting at 780, the lines land at 780, 760, 740,
    // 720 and 700, and y is left at 670 for the next font.
    TRuzuvAduDoc& doc = DocOf(pdf);
    std::string expected;
    EXPECT_TRUE(pdfWriteTextW(pdf, U16(kWide), 50, y));
    expected +=
        "Latin \xC3\x89t\xC3\xA9 \xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 "
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0 ";
    // Byte 0x80 is the euro sign in Windows-1252, so the A export has to convert it: U+20AC comes
    // back as the UTF-8 bytes E2 82 AC.
    EXPECT_TRUE(pdfWriteTextA(pdf, "Price \x80 5", 50, y -= 20));
    expected += "Price \xE2\x82\xAC 5 ";
    EXPECT_TRUE(pdfWriteAngleTextW(pdf, U16(u"Angle"), 0, 50, y -= 20));
    expected += "Angle ";
    // An identity matrix whose last two numbers move the origin, so this line stands at x 50 like
    // the others.
    const double matrix[6] = {1, 0, 0, 1, 50, y -= 20};
    EXPECT_TRUE(pdfWriteTextMatrixW(pdf, matrix, U16(u"Matrix")));
    expected += "Matrix ";
    EXPECT_TRUE(doc.Part<TextOutput>().WriteTextJustifiedA(50, y -= 20, {"Justified", "words"}, 30));
    expected += "Justified words ";
    y -= 30;
    return expected;
}

// A built-in substitute, a host font found by family name and a font from
// a configured search folder, each in every placement mode; saved twice.
TEST(TrueTypeFonts, EmbeddedSubsetsReadBackExactly) {
    TempDir dir;
    // The font sits one folder below the search path, so it is found only if subfolders are
    // searched too. Its program still carries the Liberation Serif name; only the file name
    // resembles "My Serif", and that without the blank and the capitals.
    fs::create_directories(dir.Path("fonts/nested"));
    fs::copy_file("/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf",
                  dir.Path("fonts/nested/myserif.ttf"));
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, nullptr));
    ASSERT_TRUE(pdfAppend(pdf));
    EXPECT_EQ(pdfAddFontSearchPathA(pdf, dir.Path("fonts").c_str()), 1);
    std::string expected;
    double y = 780;
    for (const char* family : {"Arial", "DejaVu Sans", "My Serif"}) {
        ASSERT_GT(pdfSetFontA(pdf, family, 0, 1, 12), 0) << family;
        // A positive result from pdfSetFontA doesn't tell what kind of font was chosen, so the
        // active entry is checked as well.
        const FontEntry* entry = DocOf(pdf).Part<DocFonts>().ActiveFontEntry();
        ASSERT_TRUE(entry && entry->isTrueType) << family;
        expected += WriteFontLines(pdf, y);
    }
    ASSERT_TRUE(pdfEndPage(pdf));
    // Both snapshots come from the same open document. The second must pass the same checks, which
    // shows that the first save left the fonts and their used glyphs intact.
    for (int save = 1; save <= 2; ++save) {
        SCOPED_TRACE(save);
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(SnapshotToBuffer(DocOf(pdf), bytes));
        const std::string path = dir.Path("out" + std::to_string(save) + ".pdf");
        testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const std::vector<FontRow> rows = PdfFonts(path);
        // One row per family: the five placement modes share a single embedded font, whether the
        // text came in as bytes or as UTF-16.
        ASSERT_EQ(rows.size(), 3u);
        for (const FontRow& row : rows) {
            SCOPED_TRACE(row.name);
            EXPECT_TRUE(IsSubsetName(row.name));
            EXPECT_EQ(row.type, "CID TrueType");
            EXPECT_EQ(row.encoding, "Identity-H");
            // The columns emb, sub and uni of pdffonts: embedded, subset, and with a ToUnicode
            // map.
            EXPECT_EQ(row.flags, "yes yes yes");
        }
        EXPECT_EQ(testsupport::SqueezeBlanks(RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output),
                  testsupport::SqueezeBlanks(expected));
        // Text extraction relies on the character map and would succeed even with empty outlines,
        // so the page is also drawn and its dark pixels counted.
        int w = 0, h = 0;
        std::vector<testsupport::Rgb> pixels;
        ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
        size_t dark = 0;
        for (const auto& p : pixels) dark += p.r < 128 ? 1 : 0;
        EXPECT_GT(dark, 500u);
    }
    pdfDeletePDF(pdf);
}

// An OpenType program with CFF outlines goes in as its CFF table cut to the
// glyphs used, under a CIDFontType0 descendant.
TEST(TrueTypeFonts, OpenTypeCffProgramIsEmbeddedAsCffSubset) {
    TempDir dir;
    void* pdf = pdfNewPDF();
    ASSERT_TRUE(pdfCreateNewPDFA(pdf, nullptr));
    ASSERT_TRUE(pdfAppend(pdf));
    ASSERT_GT(pdfLoadFontExA(pdf, "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", 14), 0);
    ASSERT_TRUE(pdfWriteTextW(pdf, U16(u"Open \u00C9t\u00E9"), 50, 700));
    ASSERT_TRUE(pdfEndPage(pdf));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(SnapshotToBuffer(DocOf(pdf), bytes));
    // The buffer already holds the whole file, so the document can go before the checks.
    pdfDeletePDF(pdf);
    const std::string path = dir.Path("cff.pdf");
    testsupport::WriteFile(path, std::string(bytes.begin(), bytes.end()));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::vector<FontRow> rows = PdfFonts(path);
    ASSERT_EQ(rows.size(), 1u);
    // A subset name starts with a six-letter tag, so ABCDEF+NimbusSans-Regular leaves
    // "+NimbusSans-Regular".
    EXPECT_EQ(rows[0].name.substr(6), "+NimbusSans-Regular");
    EXPECT_EQ(rows[0].type, "CID Type 0C");
    EXPECT_EQ(rows[0].encoding, "Identity-H");
    EXPECT_EQ(rows[0].flags, "yes yes yes");
    EXPECT_EQ(testsupport::SqueezeBlanks(RunTool({"pdftotext", "-enc", "UTF-8", path, "-"}).output),
              "Open \xC3\x89t\xC3\xA9");
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    EXPECT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
}

TEST(ToUnicodeCMap, BlocksSurrogatesAndMissingValues) {
    std::vector<uint16_t> glyphs;
    std::map<uint16_t, uint32_t> map;
    // Glyph g maps to 0x40 + g, so glyph 3 gives 0043. A bfchar block holds at most 100 entries,
    // so 250 glyphs need blocks of 100, 100 and 50.
    for (uint16_t g = 1; g <= 250; ++g) {
        glyphs.push_back(g);
        map[g] = 0x40 + g;
    }
    // A value of 0 counts as missing and is written as 003F, a question mark.
    map[1] = 0;
    // Above 0xFFFF a surrogate pair is needed: 0x1F600 - 0x10000 = 0xF600, whose upper ten bits
    // 0x3D give D83D and lower ten bits 0x200 give DE00.
    map[2] = 0x1F600;
    const std::string cmap = BuildToUnicodeCMap(glyphs, &map);
    EXPECT_NE(cmap.find("100 beginbfchar\n<0001> <003F>\n<0002> <D83DDE00>\n<0003> <0043>\n"),
              std::string::npos);
    // The third block begins with glyph 201, which is 00C9.
    EXPECT_NE(cmap.find("50 beginbfchar\n<00C9>"), std::string::npos);
    size_t blocks = 0;
    for (size_t at = cmap.find("endbfchar"); at != std::string::npos; at = cmap.find("endbfchar", at + 1))
        ++blocks;
    EXPECT_EQ(blocks, 3u);
    // With no glyphs and no map there must be no bfchar block at all, not one with a count of
    // zero, and the map must still be closed properly.
    const std::string empty = BuildToUnicodeCMap({}, nullptr);
    EXPECT_EQ(empty.find("bfchar"), std::string::npos);
    EXPECT_NE(empty.find("endcodespacerange\nendcmap\n"), std::string::npos);
}

}  // namespace
