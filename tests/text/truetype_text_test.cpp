// Text in program fonts: glyph encoding, measurement, synthesized styles
// and the font exports over them.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::TempDir;
namespace fs = std::filesystem;

const char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class ProgramText : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    const FontEntry& Active() { return *Doc().Part<DocFonts>().ActiveFontEntry(); }
    std::string PageContent() { return Doc().CurrentPagePtr()->Content()->Buffer(); }
};

// A program mapping A to glyph 1 and U+1F600 to glyph 3 (format 12 only).
std::string TestProgram() {
    return testsupport::MinimalFont(4, testsupport::Format12Cmap(3, 10, {{0x41, 1}, {0x1F600, 3}})).Build();
}

TEST_F(ProgramText, GlyphEncodingRecordsCodePointsButNeverNotdef) {
    const std::string program = TestProgram();
    ASSERT_GT(pdfLoadFont(pdf, program.data(), static_cast<uint32_t>(program.size()), 10), 0);
    const int32_t p = Active().ttIndex;
    // A, a character the font lacks, then a surrogate pair: one glyph each.
    EXPECT_EQ(Doc().Part<DocFonts>().EncodeGIDs(p, u"A?\xD83D\xDE00"), std::string("\0\1\0\0\0\3", 6));
    const auto& used = Doc().Part<DocFonts>().tables.usedGlyphs[static_cast<size_t>(p)];
    EXPECT_EQ(used.count(0), 0u);
    EXPECT_EQ(used.at(1), 0x41u);
    EXPECT_EQ(used.at(3), 0x1F600u);
    // The subset update counts code units that reach a glyph.
    EXPECT_EQ(pdfUpdateTrueTypeSubsettedFontW(pdf, reinterpret_cast<const uint16_t*>(u"A?\xD83D\xDE00")), 3);
    EXPECT_EQ(pdfGetGlyphIndex(pdf, 'A'), 1);
}

// 8-bit text in a program font is drawn through Windows-1252, so bytes
// 0x80 to 0x9F measure as the characters they draw.
TEST_F(ProgramText, EightBitTextMeasuresWhatIsDrawn) {
    ASSERT_GT(pdfLoadFontExA(pdf, kSans, 10), 0);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "\x80\x93\x94"),
                     pdfGetTextWidthW(pdf, reinterpret_cast<const uint16_t*>(u"\u20AC\u201C\u201D")));
    EXPECT_NE(pdfGetTextWidthA(pdf, "\x80"),
              pdfGetTextWidthW(pdf, reinterpret_cast<const uint16_t*>(u"\u0080")));
}

// A styled request that only finds a face of the regular style is
// synthesized; DejaVu Sans has faces of its own for every style.
TEST_F(ProgramText, RegularFileForStyledRequestIsSynthesized) {
    TempDir dir;
    fs::create_directories(dir.Path("f"));
    fs::copy_file(kSans, dir.Path("f/plainsans.ttf"));
    pdfAddFontSearchPathA(pdf, dir.Path("f").c_str());
    ASSERT_GT(pdfSetFontA(pdf, "Plain Sans", 2, 1, 12), 0);  // style word 2: bold
    EXPECT_NE(Active().name.find("-SynBold"), std::string::npos);
    ASSERT_TRUE(pdfWriteTextA(pdf, "Bold", 50, 700));
    EXPECT_NE(PageContent().find("2 Tr"), std::string::npos);
    const int32_t program = Active().ttIndex;

    ASSERT_GT(pdfSetFontA(pdf, "Plain Sans", 1, 1, 12), 0);  // style word 1: italic
    EXPECT_NE(Active().name.find("-SynItal"), std::string::npos);
    ASSERT_GT(pdfSetFontA(pdf, "Plain Sans", 0, 1, 12), 0);
    EXPECT_EQ(Active().name.find("-Syn"), std::string::npos);
    // The same family again reuses its program and entry.
    EXPECT_EQ(Active().ttIndex, program);
    ASSERT_GT(pdfSetFontA(pdf, "DejaVu Sans", 2, 1, 12), 0);
    EXPECT_EQ(Active().name.find("-Syn"), std::string::npos) << Active().name;
}

TEST_F(ProgramText, FontQueriesDescribeProgramFontsOnly) {
    ZorvaFontMetricsInfo metrics{};
    ZorvaFontObjInfo info{};
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 12), 0);
    EXPECT_EQ(pdfGetFontMetrics(pdf, -1, &metrics), 0);
    EXPECT_EQ(pdfGetFontEx(pdf, -1, &info), 0);
    const std::string program = TestProgram();
    ASSERT_GT(pdfLoadFont(pdf, program.data(), static_cast<uint32_t>(program.size()), 10), 0);
    ASSERT_EQ(pdfGetFontMetrics(pdf, -1, &metrics), -1);
    EXPECT_FLOAT_EQ(metrics.ascent, 800);
    EXPECT_FLOAT_EQ(metrics.descent, -200);
    ASSERT_EQ(pdfGetFontEx(pdf, -1, &info), -1);
    EXPECT_STREQ(info.fontName, "TestSans");
    EXPECT_FLOAT_EQ(info.ascent, 0.8f);
    EXPECT_EQ(info.value, 255u);
    EXPECT_EQ(pdfLoadFontExA(pdf, "/nonexistent/font.ttf", 10), 0);
    EXPECT_EQ(pdfLoadFont(pdf, "not a font", 10, 10), 0);
}

TEST_F(ProgramText, SavedFontIsTheWholeProgram) {
    TempDir dir;
    EXPECT_EQ(pdfSaveFontToFileA(pdf, dir.Path("none.ttf").c_str()), 0);
    ASSERT_GT(pdfLoadFontExA(pdf, kSans, 10), 0);
    ASSERT_EQ(pdfSaveFontToFileA(pdf, dir.Path("copy.ttf").c_str()), 1);
    EXPECT_EQ(testsupport::ReadFile(dir.Path("copy.ttf")), testsupport::ReadFile(kSans));
}

TEST_F(ProgramText, NoEmbedListAndStoredSettings) {
    EXPECT_EQ(pdfNoEmbedFontListAddA(pdf, "Arial"), 1);
    EXPECT_EQ(pdfNoEmbedFontListAddA(pdf, "ARIAL"), 1);
    EXPECT_EQ(pdfNoEmbedFontListCount(pdf), 1);
    EXPECT_EQ(pdfNoEmbedFontListGet(pdf, -1), nullptr);
    EXPECT_EQ(pdfNoEmbedFontListGet(pdf, 1), nullptr);
    EXPECT_EQ(pdfNoEmbedFontListRemoveNameA(pdf, "arial"), 1);
    EXPECT_EQ(pdfNoEmbedFontListRemoveAll(pdf), 0);
    EXPECT_EQ(pdfAddFontSearchPathA(pdf, "/x"), 1);
    EXPECT_EQ(pdfAddFontSearchPathA(pdf, "/x"), 2);
    EXPECT_EQ(pdfSetListFont(pdf, 0), 0);
    int32_t record[32] = {128};
    EXPECT_EQ(pdfGetSysFontInfo(pdf, 1, record), 0);
    record[0] = 100;
    EXPECT_EQ(pdfGetSysFontInfo(pdf, 1, record), -1);
    EXPECT_EQ(pdfSetCIDFontA(pdf, 1, "Arial", 0, 1, 12), -1);
}

// A family found nowhere falls back on the names of the active alternate
// list; retired lists refuse further use.
TEST_F(ProgramText, AlternateFontListsStandInForMissingFamilies) {
    const int32_t list = pdfCreateAltFontList(pdf);
    EXPECT_EQ(list, 1);
    const char* names[] = {"", "No Such Family", "DejaVu Sans"};
    EXPECT_EQ(pdfSetAltFontsA(pdf, list, names, 3), -1);
    EXPECT_EQ(pdfSetFontA(pdf, "Missing Family", 0, 0, 12), -1);
    EXPECT_EQ(pdfActivateAltFontList(pdf, list, 0), -1);
    ASSERT_GT(pdfSetFontA(pdf, "Missing Family", 0, 0, 12), 0);
    EXPECT_TRUE(Active().isTrueType);
    EXPECT_EQ(Active().filePath.substr(Active().filePath.rfind('/') + 1), "DejaVuSans.ttf");
    EXPECT_EQ(pdfDeleteAltFontList(pdf, list), -1);
    EXPECT_EQ(pdfDeleteAltFontList(pdf, list), 0);
    EXPECT_EQ(pdfActivateAltFontList(pdf, list, 0), 0);
    EXPECT_EQ(pdfSetAltFontsA(pdf, list, names, 3), 0);
    EXPECT_EQ(pdfCreateAltFontList(pdf), 2);
}

}  // namespace
