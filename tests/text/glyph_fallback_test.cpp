// Per-character font fallback over a host whose Windows font folder is a
// folder of links under the candidate names, pointing at installed fonts.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;
namespace fs = std::filesystem;

const char kNoto[] = "/usr/share/fonts/truetype/noto/";
const char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

class GlyphFallback : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("WINDIR")) savedWindir_ = old, hadWindir_ = true;
        fs::create_directories(fonts_);
        setenv("WINDIR", dir_.Path("win").c_str(), 1);
        DocTest::SetUp();
    }
    void TearDown() override {
        DocTest::TearDown();
        if (hadWindir_)
            setenv("WINDIR", savedWindir_.c_str(), 1);
        else
            unsetenv("WINDIR");
    }
    // A link in the Windows font folder; false when the target is missing.
    bool Link(const std::string& name, const std::string& target) {
        if (!fs::exists(target)) return false;
        fs::create_symlink(target, fonts_ + "/" + name);
        return true;
    }
    std::string FileOf(int32_t index) {
        if (index < 0) return "none";
        return fs::path(Doc().Part<DocFonts>().tables.fonts[static_cast<size_t>(index)].filePath).filename();
    }

    testsupport::TempDir dir_;
    std::string fonts_ = dir_.Path("win") + "/Fonts";
    std::string savedWindir_;
    bool hadWindir_ = false;
};

TEST_F(GlyphFallback, RowsThenTheUnicodeFontThenTheActiveFont) {
    if (!Link("mangal.ttf", std::string(kNoto) + "NotoSerifDevanagari-Regular.ttf") ||
        !Link("arial.ttf", kSans))
        GTEST_SKIP() << "Noto Devanagari or Liberation Sans missing";
    DocFonts& fonts = Doc().Part<DocFonts>();
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 12), 0);
    const int32_t active = fonts.currentFont;
    // A standard font never has the glyph: the second name of the row serves.
    EXPECT_EQ(FileOf(fonts.ResolveGlyphFontIdx(0x0915)), "mangal.ttf");
    // Outside every row: straight to the Unicode fallback font.
    EXPECT_EQ(FileOf(fonts.ResolveGlyphFontIdx(0x0416)), "arial.ttf");
    // Nobody has it: the active font draws it.
    EXPECT_EQ(fonts.ResolveGlyphFontIdx(0xE000), active);
    // Loading fallback fonts left the host's selection alone.
    EXPECT_EQ(fonts.currentFont, active);
    EXPECT_DOUBLE_EQ(fonts.fontSize, 12);
    // Base form: the base font's own glyph wins.
    const int32_t arial = fonts.EnsureUnicodeFallbackFontIdx();
    EXPECT_EQ(fonts.ResolveGlyphFontIdxBase('A', arial), arial);
    EXPECT_EQ(FileOf(fonts.ResolveGlyphFontIdxBase(0x0915, arial)), "mangal.ttf");
    EXPECT_EQ(fonts.currentFont, active);

    // The first name of the row wins once it exists.
    ASSERT_TRUE(Link("nirmalaui.ttf", std::string(kNoto) + "NotoSansDevanagari-Regular.ttf"));
    pdfCreateNewPDFA(pdf, "");  // a fresh document with fresh caches
    ASSERT_GT(pdfSetFontA(pdf, "Helvetica", 0, 0, 12), 0);
    EXPECT_EQ(FileOf(Doc().Part<DocFonts>().ResolveGlyphFontIdx(0x0915)), "nirmalaui.ttf");
}

TEST_F(GlyphFallback, ActiveTrueTypeFontAndCaches) {
    if (!Link("arial.ttf", kSans)) GTEST_SKIP() << kSans << " missing";
    DocFonts& fonts = Doc().Part<DocFonts>();
    ASSERT_GT(pdfLoadFontExA(pdf, kSans, 10), 0);
    const int32_t active = fonts.currentFont;
    EXPECT_EQ(fonts.ResolveGlyphFontIdx('A'), active);
    EXPECT_TRUE(fonts.FontHasGlyphW(active, 'A'));
    EXPECT_FALSE(fonts.FontHasGlyphW(active, 0xE000));
    EXPECT_FALSE(fonts.FontHasGlyphW(-1, 'A'));
    EXPECT_FALSE(fonts.FontHasGlyphW(99, 'A'));

    // One file reached twice, in another letter case, loads once.
    const size_t before = fonts.tables.fonts.size();
    const int32_t first = fonts.LoadSubstFontIdx(fonts_ + "/arial.ttf");
    const size_t after = fonts.tables.fonts.size();
    std::string upper = fonts_ + "/ARIAL.TTF";
    EXPECT_EQ(fonts.LoadSubstFontIdx(upper), first);
    EXPECT_EQ(fonts.ResolveNamedFontIdx("Arial", false, false), first);
    EXPECT_EQ(fonts.tables.fonts.size(), after);
    EXPECT_LE(after, before + 1);
    EXPECT_EQ(fonts.LoadSubstFontIdx(""), -1);
    EXPECT_EQ(fonts.LoadSubstFontIdx(dir_.Path("absent.ttf")), -1);
    EXPECT_EQ(fonts.ResolveNamedFontIdx("No Such Family", true, false), -1);

    fonts.StampFontSizeH(first, 17);
    EXPECT_DOUBLE_EQ(fonts.tables.fonts[static_cast<size_t>(first)].size, 17);
    fonts.StampFontSizeH(first, 0);
    fonts.StampFontSizeH(99, 5);
    EXPECT_DOUBLE_EQ(fonts.tables.fonts[static_cast<size_t>(first)].size, 17);
}

TEST_F(GlyphFallback, HostPathsAreCachedPerNameAndStyle) {
    DocFonts& fonts = Doc().Part<DocFonts>();
    EXPECT_EQ(fonts.SubstSystemFontPath("", 0), "");
    EXPECT_EQ(fonts.SubstSystemFontPath("Arial", 5), "");
    // Style 5 and style 1 share a key: the link made now is not seen.
    if (!Link("arialbd.ttf", kSans)) GTEST_SKIP() << kSans << " missing";
    EXPECT_EQ(fonts.SubstSystemFontPath("Arial", 1), "");
    // A new document searches again.
    pdfCreateNewPDFA(pdf, "");
    EXPECT_EQ(Doc().Part<DocFonts>().SubstSystemFontPath("Arial", 1), fonts_ + "/arialbd.ttf");
}

}  // namespace
