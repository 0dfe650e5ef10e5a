// HTML rich text: the runs the markup gives, the layout's line counting and
// measuring, and what poppler reads from drawn HTML.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_test_util.h"
#include "support/oracle.h"
#include "text/html_text.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::TempDir;

// Writes each line break as "|" and drops the formatting, so one string shows both the text and
// where the lines end. Test text must not hold a "|" itself.
std::u16string Joined(const std::vector<HtmlRun>& runs) {
    std::u16string out;
    for (const HtmlRun& r : runs) out += r.lineBreak ? u"|" : r.text;
    return out;
}

// Tag names match in either case, a paragraph breaks the line at its opening and its closing tag,
// and a row of blanks, tabs and line ends becomes one blank.
TEST(HtmlRuns, FormattingSplitsRuns) {
    const std::vector<HtmlRun> runs = ParseHtmlRuns(u"a<b>b</B>c");
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].text, u"b");
    EXPECT_TRUE(runs[1].bold);
    EXPECT_FALSE(runs[2].bold);
    EXPECT_EQ(Joined(ParseHtmlRuns(u"<p>x</p>")), u"|x|");
    EXPECT_EQ(Joined(ParseHtmlRuns(u"a \t\n b<br/>c")), u"a b|c");
    // A span without a colour inside a red font falls back to the default.
    const std::vector<HtmlRun> colored = ParseHtmlRuns(u"<font color=red>r<span>d</span>r</font>");
    ASSERT_EQ(colored.size(), 3u);
    // Colours hold red in the lowest byte, so red is 0x0000FF and the #00f below is 0xFF0000; -1
    // stands for no colour set.
    EXPECT_EQ(colored[0].color, 0x0000FF);
    EXPECT_EQ(colored[1].color, -1);
    EXPECT_EQ(colored[2].color, 0x0000FF);
    EXPECT_EQ(ParseHtmlRuns(u"<span style='font-weight:1; COLOR: #00f'>x</span>")[0].color, 0xFF0000);
    // An unclosed tag at the end is still read.
    EXPECT_TRUE(ParseHtmlRuns(u"<b>x</b><i")[0].bold);
    // Closing more than was opened never goes below zero.
    EXPECT_TRUE(ParseHtmlRuns(u"</b></b><b>x")[0].bold);
}

// Unknown names and a lone "&" stay as written, while numbers that are no character (zero,
// negative, surrogates, above 10FFFF, bad digits) vanish. A code above FFFF becomes two units:
// 1F600 - 10000 = F600, whose upper ten bits 3D give D83D and lower ten bits 200 give DE00.
TEST(HtmlRuns, References) {
    const struct {
        const char16_t* html;
        const char16_t* text;
    } cases[] = {
        {u"&lt;&gt;&AMP;&quot;&apos;&nbsp;", u"<>&\"' "},
        {u"&foo; & x", u"&foo; & x"},
        {u"&#65;&#x41;&#X41;", u"AAA"},
        {u"&#233;&#x20AC;", u"\u00E9\u20AC"},
        {u"&#x1F600;", u"\xD83D\xDE00"},
        {u"&#0;&#-5;&#xZZ;&#x110000;&#xD800;", u""},
        {u"&averyveryverylongname;", u"&averyveryverylongname;"},
        {u"\u03A9&", u"\u03A9&"},
    };
    for (const auto& c : cases) EXPECT_EQ(Joined(ParseHtmlRuns(c.html)), c.text);
}

// Three digits are doubled one by one: #f0A reads as FF, 00, AA and is stored as 0xAA00FF. Four
// digits, bad digits and a name outside the known ones give -1.
TEST(HtmlRuns, Colours) {
    const struct {
        const char16_t* text;
        int32_t color;
    } cases[] = {{u"#F00", 0x0000FF}, {u"#FF0000", 0x0000FF}, {u" red ", 0x0000FF}, {u"#f0A", 0xAA00FF},
                 {u"#F000", -1},      {u"#GG0000", -1},       {u"Navy", 0x800000},  {u"teal", -1}};
    for (const auto& c : cases) EXPECT_EQ(HtmlParseColor(c.text), c.color);
    EXPECT_EQ(TagAttr(u"font COLOR = \"a b\"", u"color"), u"a b");
    EXPECT_EQ(TagAttr(u"font bgcolor=x", u"color"), u"x");
    EXPECT_EQ(TagAttr(u"font color", u"color"), u"");
}

// Gives each test a page to draw on. The document is open until Save, which every test that reads
// the file back has to call first.
class HtmlText : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.Path("html.pdf");
        pdf = flowtest::NewDocOnPage(path, 10);
    }
    void TearDown() override {
        if (pdf) pdfDeletePDF(pdf);
    }
    std::string Save() {
        EXPECT_TRUE(flowtest::Finish(pdf));
        // Cleared so that TearDown does not delete the document again; nothing can be drawn after
        // this.
        pdf = nullptr;
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        return path;
    }
    TempDir dir;
    std::string path;
    void* pdf = nullptr;
};

TEST_F(HtmlText, LayoutCountsAndMeasuresLines) {
    const double ab = pdfGetHTMLTextWidthA(pdf, "a<b>b</b>", 12);
    const double aSpaceB = pdfGetHTMLTextWidthA(pdf, "a <b>b</b>", 12);
    EXPECT_GT(ab, 0);
    // Subtracting the widths without the blank leaves the width of the blank alone, which must be
    // that of plain text because it stands before the bold tag.
    EXPECT_NEAR(aSpaceB - ab, pdfGetHTMLTextWidthA(pdf, "a b", 12) - pdfGetHTMLTextWidthA(pdf, "ab", 12),
                1e-9);
    EXPECT_GT(aSpaceB - ab, 0);
    // The runs are "|x|" with two breaks, yet the count is 2 and not 3, so one of the breaks adds
    // no line.
    EXPECT_EQ(pdfGetHTMLTextLineCountA(pdf, "<p>x</p>", 0, 12), 2);
    EXPECT_EQ(pdfGetHTMLTextLineCountA(pdf, "aaa bbb ccc", 0, 12), 1);
    // Width 0 above means no wrapping. Width 1 is narrower than every word, so each word takes a
    // line, but the long one is not cut.
    EXPECT_EQ(pdfGetHTMLTextLineCountA(pdf, "aaa bbbbbbbbbbbbbbb ccc", 1, 12), 3);
    // Three lines of 1.2 x 10 make 36. In the next check size 0 falls back to 12.
    EXPECT_DOUBLE_EQ(pdfGetHTMLTextHeightA(pdf, "a<br>b<br>c", 0, 10), 36);
    EXPECT_DOUBLE_EQ(pdfGetHTMLTextHeight(pdf, "a", 0, 0), 1.2 * 12);
    EXPECT_EQ(pdfGetHTMLTextWidthW(pdf, reinterpret_cast<const uint16_t*>(u""), 12), 0);
    // Font state of the host survives the layout.
    pdfSetFontA(pdf, "Courier", 0, 0, 9);
    const int32_t font = pdfGetActiveFont(pdf);
    // Bold and italic text makes the layout switch fonts, so the host's Courier at size 9 would be
    // lost if it were not put back.
    EXPECT_EQ(pdfDrawHTMLMatrixA(pdf, 0, "<b>x</b> <i>y</i>", 1, 0, 0, 1, 100, 500, 0, 30), 1);
    EXPECT_EQ(pdfGetActiveFont(pdf), font);
    EXPECT_EQ(pdfGetFontSize(pdf), 9);
    EXPECT_EQ(pdfDrawHTMLTextA(pdf, 0, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(pdfDrawHTMLTextA(nullptr, 0, "x", 0, 0, 0, 0), -1);
    EXPECT_EQ(pdfSetHTMLBoldFontA(nullptr, "x"), 0);
}

TEST_F(HtmlText, BoxDrawsOnlyTheLinesThatFitButCountsAll) {
    // 12-point lines: baselines 12 and 26.4 below the top; 20 holds one.
    EXPECT_EQ(pdfDrawHTMLBoxA(pdf, 0, "first<br>second<br>third", 100, 700, 300, 20, 12), 3);
    const std::string saved = Save();
    EXPECT_EQ(flowtest::Words(flowtest::ExtractedText(saved)), std::vector<std::string>{"first"});
}

TEST_F(HtmlText, SlotFontsReferencesAndColours) {
    // Bold and italic each get a family of their own. Text that is both uses neither: it stays in
    // the default family, hence Sans-BoldItalic below.
    pdfSetHTMLBoldFontA(pdf, "Courier");
    pdfSetHTMLItalicFontA(pdf, "Times");
    const char* html =
        "plain <b>bold</b> <i>it</i> <b><i>both</i></b><br><font size=9 color=red>MMMM</font><br>"
        "x&lt;y a&amp;b caf&#233; &#x41;BC &#937;mega";
    ASSERT_EQ(pdfDrawHTMLTextA(pdf, 0, html, 50, 800, 500, 40), 3);
    const std::string saved = Save();
    EXPECT_EQ(flowtest::Words(flowtest::ExtractedText(saved)),
              (std::vector<std::string>{"plain", "bold", "it", "both", "MMMM", "x<y", "a&b", "caf\u00E9",
                                        "ABC", "\u03A9mega"}));
    const std::string fonts = testsupport::RunTool({"pdffonts", saved}).output;
    // The blank after the name ends it, so a longer name that merely starts with Mono-Bold does
    // not match.
    EXPECT_NE(fonts.find("Mono-Bold "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Serif-Italic "), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Sans-BoldItalic "), std::string::npos) << fonts;
    // Row 130 is 842 - 712, the page being 842 points high. The first baseline, 800 - 40 = 760,
    // falls on row 82 in the same way, so both boxes end just above their baselines and catch only
    // the letters.
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> px;
    ASSERT_TRUE(testsupport::RenderPage(saved, 1, 72, w, h, px));
    // Second line: baseline 800 - 40 - 48 = 712, row 130 from the top.
    const flowtest::Ink red = flowtest::InkIn(px, w, 50, 105, 150, 128);
    EXPECT_GT(red.red, 100);
    EXPECT_EQ(red.black, 0);
    // The first line is black.
    EXPECT_GT(flowtest::InkIn(px, w, 50, 60, 150, 80).black, 50);
}

TEST_F(HtmlText, CharactersBeyondLatin1ComeOutAsThemselves) {
    // The same two characters come once as they are and once as references, hexadecimal 3A9 and
    // decimal 8364 (20AC), so both words must read back alike, in bold and in plain text.
    const std::u16string html = u"<b>\u03A9\u20AC</b> &#x3A9;&#8364;";
    ASSERT_EQ(pdfDrawHTMLTextW(pdf, 0, reinterpret_cast<const uint16_t*>(html.c_str()), 50, 800, 0, 20), 1);
    const std::string saved = Save();
    EXPECT_EQ(flowtest::Words(flowtest::ExtractedText(saved)),
              (std::vector<std::string>{"\u03A9\u20AC", "\u03A9\u20AC"}));
}

}  // namespace
