// UTF-16 flowing text: the command language as a table, then documents
// judged by poppler and mupdf: fallback fonts on one baseline, font and
// colour switches, Arabic and Hebrew paragraphs in logical order.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "flow_test_util.h"
#include "foundation/unicode_text.h"
#include "support/oracle.h"
#include "text/flow_commands_w.h"
#include "zorva.h"

namespace {

using namespace zorva;
namespace fs = std::filesystem;

// Checks how UTF-16 text with backslash commands becomes flowed PDF text. Two tests call the
// parser directly and compare its parallel arrays of units, fonts and colours. The others write a
// document through the exports, finish it, and read the file back with external tools for words,
// font names, baselines, ink and line edges. The fixture points WINDIR at a temporary folder of
// font links before a document is opened and restores it afterwards. Tests skip when a font they
// check for is absent.
std::u16string U(const char* utf8) { return u16_from_utf8(utf8); }
std::vector<uint16_t> Units(const char* utf8) {
    const std::u16string s = U(utf8);
    return {s.begin(), s.end()};
}

TEST(FlowTextW, CommandLanguage) {
    struct Case {
        const char* text;
        const char* chars;
    };
    // In the first row the leading \el# yields nothing because no text stands before it, and the
    // two after a give a single break. A closed command with an unknown name vanishes, as \xy#
    // does, while \x before a space and \99# stay as plain text. A doubled backslash yields one,
    // and a lone one at the end is kept.
    const Case cases[] = {
        {"\\el#a\\el#\\el#b", "a\nb"},  // nothing at the start, one break for two
        {"a\r\nb\rc", "a\nb\nc"},
        {"\\li[1,\xE2\x80\xA2]x", "\xE2\x80\xA2 x"},
        {"a\\li[1,\xE2\x80\xA2]b", "a\n\xE2\x80\xA2 b"},
        {"a\\li[]b", "a\nb"},
        {"a\\\\b\\", "a\\b\\"},
        {"\\x \\ab c\\99#", "\\x \\ab c\\99#"},
        {"\\xy#z\\zz[unclosed", "z"},
        {"\\FT[", ""},  // an unclosed bracket command runs to the end
    };
    for (const Case& c : cases) {
        const FlowCharList list = ParseFlowTextW(U(c.text), 0, 0, nullptr);
        EXPECT_EQ(list.units, Units(c.chars)) << c.text;
        // Fonts and colours run parallel to the units, so one index serves all three arrays.
        EXPECT_EQ(list.fonts.size(), list.units.size());
        EXPECT_EQ(list.colors.size(), list.units.size());
    }
}

TEST(FlowTextW, FontAndColourSwitches) {
    std::vector<std::string> asked;
    const FlowFontResolver resolve = [&](const std::string& family, bool bold, bool italic) {
        asked.push_back(family + (bold ? " bold" : "") + (italic ? " italic" : ""));
        return family == "Known" ? 7 : -1;
    };
    // Parsing starts in font 3 with colour 0x111111. The top twelve bits after the colon hold a
    // weight and bit 0 means italic: 0x2BC00001 is weight 0x2BC, or 700, with italic. Weight 900
    // is 0x384, which shares only the bits 0x284 with 0x2BC.
    const FlowCharList list = ParseFlowTextW(
        U("a\\FT[Known:0x2BC00001]b\\FT[Known:0x38400000]c\\FT[Missing]d\\fc[255,0,0]e\\fc[00FF00]f\\fc[12]g"
          "\\fc[1,2]h"),
        3, 0x111111, resolve);
    EXPECT_EQ(list.units, Units("abcdefgh"));
    // A family that is not found returns to the starting font 3, not to the 7 in force before it.
    EXPECT_EQ(list.fonts, (std::vector<int32_t>{3, 7, 7, 3, 3, 3, 3, 3}));
    // Three decimal parts put red in the lowest byte, so 255,0,0 gives 0xFF. Six hex digits are
    // read as one number, but the two digits 12 are decimal twelve, not 0x12. Two parts are no
    // colour, so h keeps the value of g.
    EXPECT_EQ(list.colors,
              (std::vector<uint32_t>{0x111111, 0x111111, 0x111111, 0x111111, 0xFF, 0xFF00, 12, 12}));
    // Weight 900 shifted into the flags is not bold: not all the bold bits are set.
    EXPECT_EQ(asked, (std::vector<std::string>{"Known bold italic", "Known", "Missing"}));
    // Digits are taken in written order with no byte swap. One bad character spoils the whole
    // string: FFGG gives 0, not 0xFF.
    EXPECT_EQ(FlowParseHexColor("FF0000"), 0xFF0000);
    EXPECT_EQ(FlowParseHexColor("FFGG"), 0);
    EXPECT_EQ(FlowParseHexColor(""), 0);
}

// A host whose Windows font folder links the fallback families' file names
// to installed fonts.
class FlowTextWDoc : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because the setenv below may invalidate the pointer from getenv.
        // had_ tells a variable that was unset from one that was empty.
        if (const char* old = std::getenv("WINDIR")) saved_ = old, had_ = true;
        fs::create_directories(dir_.Path("win/Fonts"));
        setenv("WINDIR", dir_.Path("win").c_str(), 1);
    }
    void TearDown() override {
        if (had_)
            setenv("WINDIR", saved_.c_str(), 1);
        else
            unsetenv("WINDIR");
    }
    bool Link(const std::string& name, const std::string& target) {
        // A missing target is reported to the caller, who skips the test.
        if (!fs::exists(target)) return false;
        fs::create_symlink(target, dir_.Path("win/Fonts/" + name));
        return true;
    }
    // A document on one page with the font file active at 11 points.
    void* Open(const std::string& pdf, const std::string& font) {
        void* h = pdfNewPDF();
        pdfCreateNewPDFA(h, pdf.c_str());
        pdfAppend(h);
        // ASSERT_GT would not compile here, as it returns without a value and this function must
        // return the handle.
        EXPECT_GT(pdfLoadFontExA(h, font.c_str(), 11), 0) << font;
        return h;
    }
    // The box starts at x 50 and y 780 and is 400 wide, so its right edge is x 450. No length is
    // passed: the zero unit that c_str() supplies ends the text.
    static int32_t Flow(void* h, const std::u16string& text, int32_t align, double height = 700) {
        return pdfWriteFTextExW(h, align, reinterpret_cast<const uint16_t*>(text.c_str()), 50, 780, 400,
                                height);
    }
    testsupport::TempDir dir_;
    std::string saved_;
    bool had_ = false;
};

const char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kSerif[] = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const char kIpa[] = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
const char kNanum[] = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf";
const char kNaskh[] = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
const char kAmiri[] = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
const char kHebrew[] = "/usr/share/fonts/truetype/noto/NotoSansHebrew-Regular.ttf";

// Baseline (y) of each character mupdf places, by character.
std::vector<std::pair<std::string, double>> Baselines(const std::string& pdf) {
    const auto r = testsupport::RunTool({"mutool", "draw", "-q", "-F", "stext", "-o", "-", pdf, "1"});
    // Group 1 is the y value and group 2 the character, still with its XML escapes.
    static const std::regex charRe(R"re(<char [^>]*y="([-0-9.]+)"[^>]*c="([^"]*)")re");
    std::vector<std::pair<std::string, double>> out;
    for (auto it = std::sregex_iterator(r.output.begin(), r.output.end(), charRe);
         it != std::sregex_iterator(); ++it)
        out.emplace_back((*it)[2].str(), std::strtod((*it)[1].str().c_str(), nullptr));
    return out;
}

TEST_F(FlowTextWDoc, FallbackFontsShareTheBaselineAndNothingIsLost) {
    if (!Link("msgothic.ttf", kIpa) || !Link("malgungothic.ttf", kNanum) || !Link("arial.ttf", kSans))
        GTEST_SKIP() << "IPA Gothic, Nanum Gothic or Liberation Sans missing";
    const std::string pdf = dir_.Path("cjk.pdf");
    void* h = Open(pdf, kSans);
    std::string paragraph;
    // Liberation Sans has no Japanese or Korean glyphs, so each round needs the fallback fonts and
    // then returns to Latin. The number makes each Latin word of a paragraph unique, so a lost or
    // repeated one shows in the comparison.
    for (int i = 0; i < 60; ++i)
        paragraph += "Latin" + std::to_string(i) +
                     " \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E words \xED\x95\x9C\xEA\xB5\xAD\xEC\x96\xB4 ";
    const std::u16string text = U((paragraph + "\n\n" + paragraph).c_str());
    // A height of 300 is too little for both paragraphs, so the text must continue on further
    // pages, which the page count confirms.
    ASSERT_EQ(Flow(h, text, 3, 300), -1);
    ASSERT_TRUE(flowtest::Finish(h));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdf, &report)) << report;
    EXPECT_GT(flowtest::PageCount(pdf), 1);
    EXPECT_EQ(flowtest::ExtractedWords(pdf), flowtest::Words(paragraph + paragraph));
    const std::string fonts = testsupport::RunTool({"pdffonts", pdf}).output;
    EXPECT_NE(fonts.find("IPAGothic"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("NanumGothic"), std::string::npos) << fonts;
    // The first Japanese character sits on the baseline of the Latin word before it.
    const auto chars = Baselines(pdf);
    // The text begins with Latin0 and a space, indexes 0 to 6. The first Japanese character is
    // therefore at 7, and i - 2 reaches over the space to the digit at 5.
    for (size_t i = 1; i < chars.size(); ++i) {
        if (chars[i].first != "\xE6\x97\xA5") continue;
        EXPECT_NEAR(chars[i].second, chars[i - 2].second, 0.01);
        break;
    }
}

TEST_F(FlowTextWDoc, FontSwitchAndColour) {
    if (!Link("liberationserif.ttf", kSerif)) GTEST_SKIP() << kSerif << " missing";
    const std::string pdf = dir_.Path("switch.pdf");
    void* h = Open(pdf, kSans);
    // The unknown family goes back to the font that Open loaded. The commands themselves must not
    // show up among the extracted words.
    ASSERT_EQ(
        Flow(h, U("plain \\FT[Liberation Serif]serif \\FT[No Such Font]back \\fc[255,0,0]RED RED RED"), 0),
        -1);
    ASSERT_TRUE(flowtest::Finish(h));
    EXPECT_EQ(flowtest::ExtractedWords(pdf), flowtest::Words("plain serif back RED RED RED"));
    const std::string fonts = testsupport::RunTool({"pdffonts", pdf}).output;
    EXPECT_NE(fonts.find("LiberationSerif"), std::string::npos) << fonts;
    std::vector<testsupport::Rgb> px;
    int w = 0, hgt = 0;
    // At 72 dpi a pixel is one point, so the strip of 120 rows at the top takes in the line begun
    // at y 780. Red ink there shows that the first of the three colour parts is red.
    ASSERT_TRUE(testsupport::RenderPage(pdf, 1, 72, w, hgt, px));
    EXPECT_GT(flowtest::InkIn(px, w, 0, 0, w, 120).red, 20);
}

// The words poppler reads, without the embedding marks it puts around
// right-to-left lines.
std::vector<std::string> LogicalWords(const std::string& pdf) {
    std::string text = testsupport::RunTool({"pdftotext", "-enc", "UTF-8", pdf, "-"}).output;
    // These are U+202B and U+202C, each three bytes long in UTF-8, hence the erase of 3. Left in,
    // they would stick to the words and break the comparison.
    for (const char* mark : {"\xE2\x80\xAB", "\xE2\x80\xAC"})
        for (size_t at; (at = text.find(mark)) != std::string::npos;) text.erase(at, 3);
    return flowtest::Words(text);
}

TEST_F(FlowTextWDoc, ArabicAndHebrewReadInLogicalOrder) {
    // Both fonts join lam and alef through lookups in context; both read back in logical order.
    const std::string withLigature =
        "\xD8\xA7\xD9\x84\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85 \xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 "
        "\xD9\x84\xD8\xA7";
    for (const auto& [font, arabic] : {std::pair{kNaskh, withLigature}, std::pair{kAmiri, withLigature}}) {
        // A skip here ends the whole test, the Hebrew half included.
        if (!fs::exists(font)) GTEST_SKIP() << font << " missing";
        const std::string pdf = dir_.Path("arabic.pdf");
        void* h = Open(pdf, font);
        ASSERT_EQ(Flow(h, U(arabic.c_str()), 0), -1);
        ASSERT_TRUE(flowtest::Finish(h));
        EXPECT_EQ(LogicalWords(pdf), flowtest::Words(arabic)) << font;
    }
    // Hebrew in automatic mode: right-aligned, read in order.
    if (!fs::exists(kHebrew)) GTEST_SKIP() << kHebrew << " missing";
    const std::string hebrew = "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD7\xA2\xD7\x95\xD7\x9C\xD7\x9D";
    const std::string pdf = dir_.Path("hebrew.pdf");
    void* h = Open(pdf, kHebrew);
    ASSERT_EQ(Flow(h, U(hebrew.c_str()), 0), -1);
    ASSERT_TRUE(flowtest::Finish(h));
    EXPECT_EQ(LogicalWords(pdf), flowtest::Words(hebrew));
    const auto lines = flowtest::ExtractedLines(pdf);
    ASSERT_FALSE(lines.empty());
    // The right edge of the box is 50 + 400 = 450. Two short words set from the left would end
    // well before it.
    EXPECT_NEAR(lines[0].xMax, 450, 1.0);
}

TEST_F(FlowTextWDoc, ArabicWithoutSubstitutionTableIsUnshapedButInOrder) {
    if (!fs::exists(kNaskh)) GTEST_SKIP() << kNaskh << " missing";
    const std::string stripped = dir_.Path("nogsub.ttf");
    // Saves a copy of the font without GSUB, the table that holds the substitutions for joining
    // forms and ligatures. A nonzero status, as when fontTools is not installed, skips the test.
    const auto r =
        testsupport::RunTool({"/usr/bin/python3", "-c",
                              "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                              "del f['GSUB']\nf.save(sys.argv[2])",
                              kNaskh, stripped});
    if (r.status != 0) GTEST_SKIP() << "fontTools unavailable";
    const std::string arabic = "\xD8\xB9\xD9\x84\xD9\x8A\xD9\x83\xD9\x85 \xD8\xA8\xD9\x8A\xD8\xAA";
    const std::string pdf = dir_.Path("unshaped.pdf");
    void* h = Open(pdf, stripped);
    ASSERT_EQ(Flow(h, U(arabic.c_str()), 0), -1);
    ASSERT_TRUE(flowtest::Finish(h));
    EXPECT_EQ(LogicalWords(pdf), flowtest::Words(arabic));
}

}  // namespace

namespace {

// Standard and Type 1 fonts have no glyph table to flow UTF-16 through:
// the text is flowed as Windows-1252, as pdfWriteTextW draws it.
TEST(FlowTextWStandardFonts, TextInAStandardFontIsWritten) {
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("standard.pdf");
    void* h = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(h, pdf.c_str()), -1);
    ASSERT_NE(pdfAppend(h), 0);
    ASSERT_GT(pdfSetFontA(h, "Helvetica", 0, 0, 12), 0);
    // The literal is split after \x9F because a hex escape takes in every hex digit that follows,
    // and the e of the word is one. The accented letters, the dash and the euro sign all exist in
    // Windows-1252, so none is lost.
    const std::u16string text = u16_from_utf8("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 5 \xE2\x82\xAC, bold \\FC[255]red");
    EXPECT_EQ(pdfWriteFTextExW(h, 0, reinterpret_cast<const uint16_t*>(text.c_str()), 50, 780, 400, 700), -1);
    ASSERT_TRUE(flowtest::Finish(h));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(pdf, &report)) << report;
    EXPECT_EQ(flowtest::ExtractedWords(pdf),
              flowtest::Words("Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x93 5 \xE2\x82\xAC, bold red"));
}

}  // namespace
