// Flowing text judged by poppler: every word once and in order across page
// breaks, the four alignments at their edges, and the page-break protocol.

#include "text/flow_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/navigation.h"
#include "flow_test_util.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using namespace flowtest;
using testsupport::TempDir;

// Tolerance in points for edges and widths read back from poppler.
constexpr double kEdge = 0.5;

// Numbered words, so a lost or doubled word shows in the sequence.
std::string NumberedText(int words, int perParagraph, const std::string& paragraphPrefix = "") {
    std::string text;
    for (int i = 1; i <= words; ++i) {
        // Word 1 and then each perParagraph-th word after it open a paragraph: with 97 these are
        // w1, w98, w195. perParagraph must be above 1, since a remainder of 1 never occurs
        // otherwise.
        if (i % perParagraph == 1)
            text += (i > 1 ? "\n" : "") + paragraphPrefix;
        else
            text += ' ';
        text += "w" + std::to_string(i);
    }
    return text;
}

// The sequence that text from NumberedText must give back once its commands and paragraph breaks
// are gone.
std::vector<std::string> NumberedWords(int words) {
    std::vector<std::string> out;
    for (int i = 1; i <= words; ++i) out.push_back("w" + std::to_string(i));
    return out;
}

TEST(FlowText, TwentyPagesKeepEveryWordOnceAndInOrder) {
    TempDir dir;
    const std::string path = dir.Path("long.pdf");
    void* pdf = NewDocOnPage(path);
    // Alternating justified and left paragraphs, so both writers cross breaks.
    constexpr int kWords = 17000;
    std::string text = NumberedText(kWords, 97);
    size_t pos = 0;
    // Puts a four-character command after each newline, starting with \aj# for the second
    // paragraph; the first keeps the alignment passed to the call. Adding 4 moves pos from the
    // newline to the command's '#', so the next search finds the following newline and not the
    // same one again.
    for (int n = 0; (pos = text.find('\n', pos)) != std::string::npos; ++n, pos += 4)
        text.insert(pos + 1, n % 2 ? "\\al#" : "\\aj#");
    ASSERT_EQ(pdfWriteFTextExA(pdf, 0, text.c_str(), 50, 792, 495, 742), -1);
    ASSERT_TRUE(Finish(pdf));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const int pages = PageCount(path);
    // A loose range: it shows that the text crossed many page breaks without tying the test to an
    // exact line count.
    EXPECT_GE(pages, 18);
    EXPECT_LE(pages, 24);
    EXPECT_EQ(ExtractedWords(path), NumberedWords(kWords));
}

// Helvetica widths in 1/1000 em, from its font metrics.
constexpr double kHyphen = 333, kSpace = 278, kDigit = 556, kPeriod = 278;

TEST(FlowText, AlignmentsMeetTheirEdges) {
    // With 1000 words to a paragraph the 120 words form just one, so the final line is the only
    // one that justification leaves unstretched.
    const std::string text = NumberedText(120, 1000);
    // 0 is left, 1 centred, 2 right and 3 justified.
    for (int align = 0; align < 4; ++align) {
        SCOPED_TRACE(align);
        TempDir dir;
        const std::string path = dir.Path("align.pdf");
        void* pdf = NewDocOnPage(path);
        ASSERT_EQ(pdfWriteFTextExA(pdf, align, text.c_str(), 100, 750, 300, -1), -1);
        ASSERT_TRUE(Finish(pdf));
        const std::vector<Line> lines = ExtractedLines(path);
        ASSERT_GE(lines.size(), 4u);
        for (size_t i = 0; i < lines.size(); ++i) {
            const Line& l = lines[i];
            const bool last = i + 1 == lines.size();
            const bool leftEdge = align == 0 || align == 3;
            const bool rightEdge = align == 2 || (align == 3 && !last);
            // Each check has the form "does not apply, or holds", so one loop serves the four
            // alignments. The column runs from 100 to 400, which puts its centre at 250.
            EXPECT_TRUE(!leftEdge || std::abs(l.xMin - 100) <= kEdge) << l.xMin << " " << l.text;
            EXPECT_TRUE(!rightEdge || std::abs(l.xMax - 400) <= kEdge) << l.xMax << " " << l.text;
            EXPECT_TRUE(align != 1 || std::abs((l.xMin + l.xMax) / 2 - 250) <= kEdge) << l.text;
            // The last justified line has to end more than 5 points short of the right edge, which
            // shows that it was not stretched.
            EXPECT_TRUE(!(align == 3 && last) || l.xMax < 395) << l.text;
        }
    }
}

// Each case is flowed alone at 10 points into x 100..400; what poppler reads
// back is the judge.
struct CommandCase {
    const char* name;
    const char* text;
    const char* lines;  // extracted lines joined by "|"
    const char* word;   // a word whose left edge (and width) is checked, or null
    double left;        // expected left edge of that word
    double width;       // expected width of that word, 0 = unchecked
};

const CommandCase kCommands[] = {
    {"double backslash", "a\\\\b", "a\\b", nullptr, 0, 0},
    {"slash command eats a path part", "C:\\dir\\file", "C:file", nullptr, 0, 0},
    {"unknown hash command", "x\\zz#y", "xy", nullptr, 0, 0},
    {"li inserts a dash", "\\li[]item", "- item", nullptr, 0, 0},
    {"bullet item", "* item", "- item", "item", 100 + (kHyphen + kSpace) / 100, 0},
    {"numbered item", "12. item", "12. item", "item", 100 + (2 * kDigit + kPeriod + kSpace) / 100, 0},
    {"centre, hash form", "\\ac#mid", "mid", "mid", 250 - (833 + 222 + 556) / 200.0, 0},
    {"right in capitals", "\\AR#end", "end", "end", 400 - (556 + 556 + 556) / 100.0, 0},
    {"bracket form of al does nothing", "\\ar#\\al[]end", "end", "end", 400 - (556 + 556 + 556) / 100.0, 0},
    {"size in brackets", "\\fs[14]Big", "Big", "Big", 100, 14 * (667 + 222 + 556) / 1000.0},
    {"size in slash form", "\\fs14\\Big", "Big", "Big", 100, 14 * (667 + 222 + 556) / 1000.0},
    {"size 0 is ignored", "\\fs[0]Big", "Big", "Big", 100, 10 * (667 + 222 + 556) / 1000.0},
    {"size not a number", "\\fs[1x]Big", "Big", "Big", 100, 10 * (667 + 222 + 556) / 1000.0},
    {"colour commands leave no text", "\\fc[255,0,0]a\\fcFF0000\\b", "ab", nullptr, 0, 0},
    {"bookmark leaves no text", "\\bm[Start]go", "go", nullptr, 0, 0},
};

TEST(FlowText, InlineCommands) {
    for (const CommandCase& c : kCommands) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.Path("cmd.pdf");
        void* pdf = NewDocOnPage(path);
        ASSERT_EQ(pdfWriteFTextExA(pdf, 0, c.text, 100, 750, 300, -1), -1);
        ASSERT_TRUE(Finish(pdf));
        std::string joined;
        const std::vector<Line> lines = ExtractedLines(path);
        // An unexpected line break would show up as a "|" in the joined text.
        for (const Line& l : lines) joined += (joined.empty() ? "" : "|") + l.text;
        EXPECT_EQ(joined, c.lines);
        if (!c.word) continue;
        // Without this flag a word that poppler split or lost would skip the position checks and
        // pass unnoticed.
        bool found = false;
        for (const Line& l : lines)
            for (const Word& w : l.words)
                if (w.text == c.word) {
                    found = true;
                    EXPECT_NEAR(w.xMin, c.left, kEdge);
                    if (c.width > 0) {
                        EXPECT_NEAR(w.xMax - w.xMin, c.width, kEdge);
                    }
                }
        EXPECT_TRUE(found);
    }
}

TEST(FlowText, BookmarkCommandPointsAtThePageOfItsLine) {
    void* pdf = pdfNewPDF();
    // No file is named because the test looks at the outline entries in memory. They have to be
    // read before pdfDeletePDF frees the document.
    pdfCreateNewPDFA(pdf, nullptr);
    pdfAppend(pdf);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    ASSERT_EQ(pdfWriteFTextExA(pdf, 0, "first\n\\np#\\bm[Second]second", 100, 750, 300, -1), -1);
    auto& doc = testsupport::DocOf(pdf);
    const auto& items = doc.Part<zorva::Navigation>().tables.outlines.items;
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].title, u"Second");
    // Page numbers start at 1, and \np# moved the line with the bookmark to the second page.
    EXPECT_EQ(items[0].destPage, 2u);
    EXPECT_EQ(items[0].parent, 0);
    EXPECT_TRUE(items[0].open);
    pdfDeletePDF(pdf);
}

// Two paragraphs at 40 points: the colour each one is painted in.
struct ColorCase {
    const char* text;
    bool firstRed, secondRed;
};

TEST(FlowText, ColourCommandsPaintWholeParagraphs) {
    // The first three texts are different spellings of red, and the colour carries over into the
    // next paragraph. In the fourth the command comes after the first word, which stays black,
    // while the following paragraph is red. Two components instead of three change nothing.
    const ColorCase cases[] = {
        {"\\fc[255,0,0]MMMM\nMMMM", true, true}, {"\\fcFF0000\\MMMM\nMMMM", true, true},
        {"\\fc255\\MMMM\nMMMM", true, true},     {"MMMM \\fc[255,0,0]MMMM\nMMMM", false, true},
        {"\\fc[255,0]MMMM\nMMMM", false, false},
    };
    for (const ColorCase& c : cases) {
        SCOPED_TRACE(c.text);
        TempDir dir;
        const std::string path = dir.Path("color.pdf");
        void* pdf = NewDocOnPage(path, 40);
        ASSERT_EQ(pdfWriteFTextExA(pdf, 0, c.text, 100, 800, 400, -1), -1);
        // The colour in force before the call comes back afterwards.
        EXPECT_EQ(pdfGetFillColor(pdf), 0u);
        ASSERT_TRUE(Finish(pdf));
        int w = 0, h = 0;
        std::vector<testsupport::Rgb> px;
        // At 72 dpi one pixel is one point, so x carries over directly and a height y lies at row
        // 842 - y.
        ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, px));
        // Baselines at 760 and 720: rows 82 and 122 from the top.
        const Ink first = InkIn(px, w, 100, 60, 200, 80);
        const Ink second = InkIn(px, w, 100, 100, 200, 120);
        // The expected colour must fill a fair area and the other must be absent. Blended pixels
        // at the glyph edges reach neither threshold and are not counted.
        EXPECT_GT(c.firstRed ? first.red : first.black, 50);
        EXPECT_EQ(c.firstRed ? first.black : first.red, 0);
        EXPECT_GT(c.secondRed ? second.red : second.black, 50);
        EXPECT_EQ(c.secondRed ? second.black : second.red, 0);
    }
}

TEST(FlowText, UnderlineTakesItsOwnColour) {
    TempDir dir;
    const std::string path = dir.Path("underline.pdf");
    void* pdf = NewDocOnPage(path, 40);
    pdfSetTextUnderline(pdf, 1);
    pdfSetTextUnderlineWidth(pdf, 4);
    // The components run from 0 to 1, so this is pure blue, distinct from the red that the text
    // command sets.
    pdfSetTextUnderlineColor(pdf, 0, 0, 1);
    ASSERT_EQ(pdfWriteFTextExA(pdf, 0, "\\fc[255,0,0]MMMM", 100, 800, 400, -1), -1);
    ASSERT_TRUE(Finish(pdf));
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> px;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, px));
    // Baseline 760 (row 82); the line lies 4 points lower, 4 points thick.
    EXPECT_GT(InkIn(px, w, 105, 85, 180, 87).blue, 100);
    // The letters above the line stay red, so the underline colour does not spill over into the
    // text.
    EXPECT_GT(InkIn(px, w, 100, 60, 200, 80).red, 50);
}

}  // namespace
