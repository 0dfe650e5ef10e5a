// Text heights from the PDF measurer (real font metrics) and the simple
// estimate from the font size alone.

#include "report/rpt_measure.h"

#include <gtest/gtest.h>

#include <string>

#include "report/rpt_model.h"
#include "zorva/document.h"
#include "zorva/text.h"

namespace zorva {
namespace {

constexpr double kLine10 = 4.2336;  // 1.2 x 10 pt x 0.3528 mm

TEST(RptMeasure, OneLineForEmptyTextOrWithoutWrap) {
    TRptPdfMeasurer pdfMeasurer;
    TRptSimpleMeasurer simple;
    for (IRptTextMeasurer* m :
         {static_cast<IRptTextMeasurer*>(&pdfMeasurer), static_cast<IRptTextMeasurer*>(&simple)}) {
        EXPECT_NEAR(m->MeasureHeight("", 50, nullptr, true), kLine10, 1e-9);
        EXPECT_NEAR(m->MeasureHeight("a\nb\nc", 1, nullptr, false), kLine10, 1e-9);
        TRptStyle big;
        big.fontSize = 20;
        EXPECT_NEAR(m->MeasureHeight("", 50, &big, true), 2 * kLine10, 1e-9);
    }
}

TEST(RptMeasure, FontWordAndKey) {
    TRptStyle s;
    EXPECT_EQ(RptFontWord(nullptr), 0);
    EXPECT_EQ(RptFontKey(nullptr), "Helvetica|0|10.000000");
    s.fontName = "Times-Roman";
    s.fontSize = 9.5;
    s.italic = true;
    s.underline = true;
    s.bold = true;
    EXPECT_EQ(RptFontWord(&s), 1 + 4 + 0x2BC00000);
    EXPECT_EQ(RptFontKey(&s), "Times-Roman|734003205|9.500000");
}

constexpr double kPtPerMm = 72 / 25.4;

// Width in points of text in Helvetica 10 as the PDF output selects it.
double TextWidthPt(const std::u16string& text) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, nullptr);
    pdfAppend(pdf);
    pdfSetFontExW(pdf, reinterpret_cast<const uint16_t*>(u"Helvetica"), 0, 1, 2, 10);
    const double w = pdfGetTextWidthW(pdf, reinterpret_cast<const uint16_t*>(text.c_str()));
    pdfFreePDF(pdf);
    pdfDeletePDF(pdf);
    return w;
}

TEST(RptMeasure, PdfMeasurerCountsTheLinesWordWrappingGives) {
    // Box widths are multiples of the word widths, so the breaks follow from
    // the rule (break at blanks, never inside a word) whatever the metrics.
    const double word = TextWidthPt(u"abc"), two = TextWidthPt(u"abc abc");
    ASSERT_GT(word, 0);
    ASSERT_GT(two, 2 * word);
    TRptPdfMeasurer m;
    struct Case {
        const char* text;
        double widthPt;  // no style: no padding
        int lines;
        const char* why;
    } cases[] = {
        {"abc", 300, 1, "fits on one line"},
        {"abc\n", 300, 2, "the empty line after a final line feed counts"},
        {"abc\r\n\r\ndef", 300, 3,
         "a carriage return with its line feed ends one line; an empty line counts"},
        {"abc\rdef", 300, 2, "a lone carriage return ends a line as well"},
        {"abc", 0.1 * kPtPerMm, 1, "a word wider than the box, even below one point, is one line"},
        {"abc abc abc abc", 1.9 * word, 4, "words move down whole: four lines, not 4 words / 1.9 rounded up"},
        {"abc abc abc", two + 0.5, 2, "two words a line"},
        {"abc    abc", two + 0.5, 1, "a run of blanks separates words as one blank does"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m.MeasureHeight(c.text, c.widthPt / kPtPerMm, nullptr, true), c.lines * kLine10, 1e-9)
            << c.why;

    TRptStyle padded;  // 0.5 mm each side comes off the width
    const double mm = two / kPtPerMm + 0.5;
    EXPECT_NEAR(m.MeasureHeight("abc abc", mm, nullptr, true), kLine10, 1e-9);
    EXPECT_NEAR(m.MeasureHeight("abc abc", mm, &padded, true), 2 * kLine10, 1e-9);
}

TEST(RptMeasure, PdfMeasurerCachesAndEmptiesTheCacheWhenFull) {
    TRptPdfMeasurer m;
    const double first = m.MeasureHeight("cached text", 40, nullptr, true);
    const int64_t queries = m.WidthQueries();
    EXPECT_EQ(m.MeasureHeight("cached text", 40, nullptr, true), first);
    EXPECT_EQ(m.WidthQueries(), queries) << "a repeated measurement must not query the width again";
    TRptStyle other;
    other.fontSize = 12;
    m.MeasureHeight("cached text", 40, &other, true);
    EXPECT_EQ(m.WidthQueries(), queries + 1) << "another font is another measurement";
    TRptStyle padded;  // the same font as no style, less room
    m.MeasureHeight("cached text", 40, &padded, true);
    EXPECT_EQ(m.WidthQueries(), queries + 2) << "other padding is another measurement";

    for (int i = static_cast<int>(m.CacheSize()); i < 4096; ++i)
        m.MeasureHeight("t" + std::to_string(i), 40, nullptr, true);
    EXPECT_EQ(m.CacheSize(), 4096u);
    m.MeasureHeight("one more", 40, nullptr, true);
    EXPECT_EQ(m.CacheSize(), 1u) << "the 4097th measurement empties the cache first";
}

TEST(RptMeasure, NonLatinTextIsMeasuredNotReplaced) {
    // Text outside code page 1252 keeps its width: a row of Greek or Polish
    // letters is as wide as its glyphs, not as a row of question marks.
    TRptPdfMeasurer m;
    const std::string greek = "Ελένη Ελένη Ελένη Ελένη Ελένη Ελένη";
    const double oneLine = m.MeasureHeight(greek, 1000, nullptr, true);
    const double narrow = m.MeasureHeight(greek, 20, nullptr, true);
    EXPECT_NEAR(oneLine, kLine10, 1e-9);
    EXPECT_GT(narrow, kLine10);
}

TEST(RptMeasure, SimpleMeasurerCountsRowsOfBytes) {
    TRptSimpleMeasurer m;
    // Size 10: a character is 1.764 mm; 6 mm holds 3 characters a row.
    struct Case {
        const char* text;
        double width;
        int rows;
        const char* why;
    } cases[] = {
        {"abc\n", 6, 1, "a line ended by a line feed; nothing after it"},
        {"abc\n\ndef", 6, 3, "an empty line ended by a line feed takes one row"},
        {"abcdefg", 6, 3, "seven characters at three a row"},
        {"ab\r\r\r", 6, 1, "carriage returns are not counted"},
        {"abcd", 0.5, 4, "fewer than two characters a row count as one"},
        {"ab", 1e300, 1, "a huge width holds everything in one row"},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(m.MeasureHeight(c.text, c.width, nullptr, true), c.rows * kLine10, 1e-9) << c.why;
    // UTF-8 bytes are counted: "żż" is four bytes, two rows at three a row.
    EXPECT_NEAR(m.MeasureHeight("żż", 6, nullptr, true), 2 * kLine10, 1e-9);
}

}  // namespace
}  // namespace zorva
