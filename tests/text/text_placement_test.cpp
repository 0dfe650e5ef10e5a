// Text lines, rotated, arc, matrix and justified text, and underlines, as
// they reach the page content.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "document/drawing.h"
#include "document/page.h"
#include "support/doc_access.h"
#include "support/oracle.h"
#include "text/text_output.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Checks the exact PDF operators that text calls append to the current page, and the last text
// position they leave behind. A test selects a font, writes, then searches the page's content
// buffer as a string, so number formatting and operator order are part of what is compared.
// Content accumulates over a test, which is why exact equality is used only after the first write
// and substring searches afterwards. Internal state is set or read through Doc() where the test
// looks behind the exports.
class TextPlacement : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    std::string Content() { return testsupport::ContentOf(pdf); }
};

TEST_F(TextPlacement, LineWritesABlockAndRecordsItsEnd) {
    ASSERT_GE(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 1);
    EXPECT_EQ(pdfWriteTextA(pdf, "A(b)", 50, 700), -1);
    // The parentheses of the text are escaped, because unescaped ones delimit a PDF string.
    EXPECT_EQ(Content(), "BT\n/F1 10 Tf\n50 700 Td\n(A\\(b\\)) Tj\nET\n");
    // The advances of A, (, b and ) sum to 1889 units, 18.89 at size 10, so the line ends at
    // 68.89.
    EXPECT_DOUBLE_EQ(pdfGetLastTextPosX(pdf), 50 + (667 + 333 + 556 + 333) / 100.0);
    EXPECT_EQ(pdfGetLastTextPosXAbs(pdf), pdfGetLastTextPosX(pdf));
    EXPECT_EQ(pdfGetLastTextPosY(pdf), 700);
    EXPECT_EQ(pdfGetLastTextPosYAbs(pdf), 700);
    // The recorded offset is the end of the content just written, not the start of the block.
    EXPECT_EQ(pdfGetLastTextOffset(pdf), static_cast<int32_t>(Content().size()));
    EXPECT_EQ(Doc().CurrentPagePtr()->fontAliases, std::vector<std::string>{"F1"});
}

TEST_F(TextPlacement, Refusals) {
    EXPECT_EQ(pdfWriteTextA(pdf, "x", 10, 10), 0);  // no font yet
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    EXPECT_EQ(pdfWriteTextA(pdf, "", 10, 10), 0);
    EXPECT_EQ(pdfWriteTextExA(pdf, nullptr, 5, 10, 10), 0);
    EXPECT_EQ(pdfWriteTextExA(pdf, "abc", 0, 10, 10), 0);
    const double matrix[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_EQ(pdfWriteTextMatrixA(pdf, nullptr, "x"), 0);
    EXPECT_EQ(pdfWriteTextMatrixExA(pdf, matrix, "", 0), 0);
    EXPECT_EQ(pdfDrawTextArcW(pdf, reinterpret_cast<const uint16_t*>(u"ab"), 0, 100, 100, 0, 0), 0);
    // The font is still selected, so the refusals that follow come from the closed page alone.
    pdfEndPage(pdf);
    EXPECT_EQ(pdfWriteTextA(pdf, "x", 10, 10), 0);  // no open page
    EXPECT_EQ(pdfWriteFTextA(pdf, 0, "flow"), 0);
}

TEST_F(TextPlacement, TopDownCoordinatesMoveLinesButNotRotatedText) {
    Doc().Part<Drawing>().state.pageCoordMode = 1;
    pdfSetFontA(pdf, "Courier", 0, 0, 12);
    EXPECT_EQ(pdfWriteTextA(pdf, "x", 5, 10), -1);
    // In top-down mode y is the top of the line: the baseline lies one font size lower, 10 + 12 =
    // 22, and is flipped against the page height of 842 when written.
    EXPECT_EQ(pdfGetLastTextPosY(pdf), 22);
    EXPECT_NE(Content().find("5 820 Td\n"), std::string::npos) << Content();  // 842 - 22
    EXPECT_EQ(pdfWriteAngleTextA(pdf, "x", 0, 5, 10), -1);
    // Rotated text keeps the given y as it is. The recorded x is the start point 5 too, not the
    // end of the text as it is for plain lines.
    EXPECT_EQ(pdfGetLastTextPosY(pdf), 10);
    EXPECT_EQ(pdfGetLastTextPosX(pdf), 5);
}

TEST_F(TextPlacement, CountedTextKeepsZeroBytes) {
    pdfSetFontA(pdf, "Courier", 0, 0, 10);
    EXPECT_EQ(pdfWriteTextExA(pdf, "a\0b", 3, 0, 0), -1);
    // The length 8 is needed to keep the zero byte in the expected string; without it the search
    // would be for "(a" alone.
    EXPECT_NE(Content().find(std::string("(a\0b) Tj", 8)), std::string::npos);
    EXPECT_DOUBLE_EQ(pdfGetLastTextPosX(pdf), 18);  // three Courier cells at size 10
}

TEST_F(TextPlacement, WideTextBecomesWindows1252) {
    pdfSetFontA(pdf, "Times-Roman", 0, 0, 10);
    EXPECT_EQ(pdfWriteTextW(pdf, reinterpret_cast<const uint16_t*>(u"\u20AC\u201Cx\u201D\u4E00"), 0, 0), -1);
    // The euro and the curly quotes have codes in Windows-1252; U+4E00 has none and becomes a
    // question mark.
    EXPECT_NE(Content().find("(\x80\x93x\x94?) Tj"), std::string::npos) << Content();
}

TEST_F(TextPlacement, MatrixAndRotatedBlocks) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 8);
    const double matrix[6] = {2, 0, 0, 2, 100, 200};
    // A final argument of 0 still writes both characters here, whereas pdfWriteTextExA refuses a
    // count of 0.
    EXPECT_EQ(pdfWriteTextMatrixExA(pdf, matrix, "mx", 0), -1);
    EXPECT_EQ(Content(), "BT\n/F1 8 Tf\n2 0 0 2 100 200 Tm\n(mx) Tj\nET\n");
    EXPECT_EQ(pdfWriteAngleTextA(pdf, "r", 90, 30, 40), -1);
    // The sine and cosine of 90 degrees arrive as exact 1 and 0, without rounding residue in the
    // matrix.
    EXPECT_NE(Content().find("0 1 -1 0 30 40 Tm\n(r) Tj"), std::string::npos) << Content();
}

TEST_F(TextPlacement, ArcAdvancesByCharacterWidthOverRadius) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    EXPECT_EQ(pdfDrawTextArcA(pdf, "AA", 0, 100, 100, 0, 0), 0);  // radius 0
    EXPECT_EQ(Content(), "");
    EXPECT_EQ(pdfDrawTextArcA(pdf, "AA", 0, 100, 100, 50, 0), 1);  // 1, not -1
    const std::string text = Content();
    // First 'A' at angle 0 (rotated 90), second advanced by 6.67 / 50 radians.
    EXPECT_NE(text.find("0 1 -1 0 150 100 Tm\n(A) Tj"), std::string::npos) << text;
    const double a = 6.67 / 50;
    char expected[96];
    std::snprintf(expected, sizeof expected, "%.6f", 100 + 50 * std::cos(a));
    // Cuts 149.555770 to its first four decimals, so the search does not depend on how many digits
    // the content writer prints after them.
    const std::string x = std::string(expected).substr(0, 8);  // 149.5558
    EXPECT_NE(text.find(x), std::string::npos) << text;
    // Nothing else in this content holds a capital B, so counting the letter counts the blocks:
    // one for each character.
    EXPECT_EQ(std::count(text.begin(), text.end(), 'B'), 2);  // two BT blocks
}

TEST_F(TextPlacement, JustifiedGapBecomesATJDisplacement) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 20);
    EXPECT_TRUE(Doc().Part<TextOutput>().WriteTextJustifiedA(10, 20, {"ab", "cd"}, 10));
    // TJ displacements are in thousandths of the font size and are subtracted from the position. A
    // gap of 10 at size 20 is 10 / 20 * 1000 = 500, and the minus sign widens it.
    EXPECT_NE(Content().find("[(ab)-500 (cd)] TJ"), std::string::npos) << Content();
    const double words = (556 + 556 + 500 + 556) / 1000.0 * 20;
    EXPECT_DOUBLE_EQ(pdfGetLastTextPosX(pdf), 10 + words + 10);
}

TEST_F(TextPlacement, UnderlineDefaultsFollowTheFontSize) {
    pdfSetFontA(pdf, "Helvetica", 4, 0, 10);  // style bit 2: underline
    EXPECT_EQ(pdfWriteTextA(pdf, "a", 100, 200), -1);
    // At size 10 the line is 0.5 thick and lies 1 below the baseline. It is drawn after ET because
    // path operators are not allowed inside a text block, and q and Q keep its width and colour
    // from leaking into later content.
    EXPECT_NE(Content().find("ET\nq\n0.5 w\n0 0 0 RG\n100 199 m\n105.56 199 l\nS\nQ\n"), std::string::npos)
        << Content();
}

TEST_F(TextPlacement, UnderlineColoursAndDashes) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    pdfSetTextUnderline(pdf, 1);
    EXPECT_EQ(pdfSetTextUnderlineWidth(pdf, 2), 1);
    // The distance is measured downwards, so -3 raises the line: baseline 50 gives y 53.
    EXPECT_EQ(pdfSetTextUnderlineDistance(pdf, -3), 1);
    EXPECT_EQ(pdfSetTextUnderlineColorCMYK(pdf, 0, 1, 0, 0), 1);
    EXPECT_EQ(pdfSetTextUnderlineDash(pdf, 3, 1), 1);
    pdfWriteTextA(pdf, "a", 0, 50);
    EXPECT_NE(Content().find("q\n2 w\n0 1 0 0 K\n[3 1] 0 d\n0 53 m\n"), std::string::npos) << Content();
    // A separation tint of 0.25 is written as gray 1 - 0.25 = 0.75. The width of 2 set earlier
    // still applies.
    pdfSetTextUnderlineColorSepA(pdf, "Gold", 0.25);
    pdfSetTextUnderlineCustomDashA(pdf, "2 4 6", 1.5);
    pdfWriteTextA(pdf, "b", 0, 80);
    EXPECT_NE(Content().find("q\n2 w\n0.75 G\n[2 4 6] 1.5 d\n"), std::string::npos) << Content();

    // Dash text is parsed into numbers; text that is no valid dash array is
    // refused and never reaches the content.
    for (const char* bad : {"0 0", "-1 2", "2 4] 0 d /F1 9 Tf [1", "1e400"}) {
        // The list covers an all-zero pattern, a negative length, text that would close the array
        // and add operators, and a number too large for a double.
        EXPECT_EQ(pdfSetTextUnderlineCustomDashA(pdf, bad, 0), 0) << bad;
        EXPECT_STREQ(pdfGetErrorMessage(pdf), "SetTextUnderlineCustomDash: Invalid value!");
    }
    // A comma separates numbers as well as a space does; the output is always rewritten with
    // spaces.
    EXPECT_EQ(pdfSetTextUnderlineCustomDashA(pdf, "1,2", 0), 1);
    pdfWriteTextA(pdf, "c", 0, 110);
    EXPECT_NE(Content().find("[1 2] 0 d\n"), std::string::npos) << Content();
}

}  // namespace

namespace {

// A text shader names a shading by alias or handle; the text is filled
// through one shading pattern per shading, made on first use.
TEST_F(TextPlacement, TextShaderFillsThroughAShadingPattern) {
    const int32_t sh = pdfCreateAxialShading(pdf, 0x0000FF, 0xFF0000, 1, 1, 0, 0, 300, 0);
    ASSERT_EQ(sh, 1);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 20);
    pdfSetTextShaderA(pdf, "SH1");
    pdfWriteTextA(pdf, "shaded", 10, 700);
    pdfSetTextShaderA(pdf, "1");  // the handle, when no alias matches
    pdfWriteTextA(pdf, "again", 10, 650);
    pdfSetTextShaderA(pdf, "SH9");  // names nothing: plain fill
    pdfWriteTextA(pdf, "plain", 10, 600);
    const std::string content = Content();
    const std::string open = "q\n/Pattern cs /Pt1 scn\nBT\n";
    // The second search starts one past the first match, so it succeeds only if the whole opening
    // sequence occurs again.
    const size_t first = content.find(open);
    ASSERT_NE(first, std::string::npos) << content;
    EXPECT_NE(content.find(open, first + 1), std::string::npos) << "the same pattern is reused";
    EXPECT_EQ(content.find("Pt2"), std::string::npos);
    // One Q closes each of the two shaded lines; the line whose shader names nothing adds none.
    EXPECT_EQ(std::count(content.begin(), content.end(), 'Q'), 2);
    EXPECT_EQ(Doc().CurrentPagePtr()->patternAliases, (std::vector<std::string>{"Pt1"}));

    uint32_t size = 0;
    const uint8_t* bytes = pdfGetBuffer(pdf, &size);
    ASSERT_NE(bytes, nullptr);
    testsupport::TempDir dir;
    // The file is binary and may hold zero bytes, so the string is built with its size.
    testsupport::WriteFile(dir.Path("shaded.pdf"), std::string(reinterpret_cast<const char*>(bytes), size));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(dir.Path("shaded.pdf"), &report)) << report;
    const auto shown =
        testsupport::RunTool({"mutool", "show", dir.Path("shaded.pdf"), "pages/1/Resources/Pattern/Pt1"});
    // Pattern type 2 is the shading pattern in PDF; type 1 would be a tiling pattern.
    EXPECT_NE(shown.output.find("/PatternType 2"), std::string::npos) << shown.output;
    EXPECT_NE(shown.output.find("/Shading"), std::string::npos) << shown.output;
}

}  // namespace
