// Text metric queries of the active font: vertical metrics of the standard
// fonts, glyph coverage, the box of a line and the refusals.

#include <gtest/gtest.h>

#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using MetricQueries = testsupport::PageTest;

TEST_F(MetricQueries, StandardFontsUseTheirPublishedMetrics) {
    // Ascent, descent and cap height in 1/1000 em from each font's metrics.
    const struct {
        const char* name;
        double ascent, descent, capHeight;
    } cases[] = {{"Helvetica", 718, 207, 718},
                 {"Times", 683, 217, 662},
                 {"Courier", 629, 157, 562},
                 {"Symbol", 692, 14, 673},
                 {"ZapfDingbats", 724, 139, 692}};
    EXPECT_EQ(pdfGetAscent(pdf), 0.0);  // no active font yet
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GE(pdfSetFontA(pdf, c.name, 0, 0, 12), 1);
        EXPECT_NEAR(pdfGetAscent(pdf), c.ascent * 12 / 1000, 1e-9);
        EXPECT_NEAR(pdfGetDescent(pdf), c.descent * 12 / 1000, 1e-9);
        EXPECT_NEAR(pdfGetCapHeight(pdf), c.capHeight * 12 / 1000, 1e-9);
    }
    pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
    EXPECT_NEAR(pdfGetAscent(pdf), 8.616, 1e-9);
    EXPECT_NEAR(pdfGetDescent(pdf), 2.484, 1e-9);
    EXPECT_NEAR(pdfGetCapHeight(pdf), 8.616, 1e-9);
    // Without typographic metrics: the leading, else the size.
    EXPECT_EQ(pdfGetTypoLeading(pdf), 12);
    pdfSetLeading(pdf, 15);
    EXPECT_EQ(pdfGetTypoLeading(pdf), 15);
    // Standard fonts carry no kerning pairs here.
    EXPECT_EQ(pdfGetKerningA(pdf, "AV"), 0);
}

TEST_F(MetricQueries, GlyphTestsListWhatIsMissing) {
    const int32_t helvetica = pdfSetFontA(pdf, "Helvetica", 0, 0, 12);
    const int32_t symbol = pdfSetFontA(pdf, "Symbol", 0, 0, 12);
    int32_t count = -1;
    EXPECT_EQ(pdfTestGlyphsW(pdf, helvetica, reinterpret_cast<const uint16_t*>(u"\u20AC\u03A9")), 1);
    const uint32_t* missing = pdfGetMissingGlyphs(pdf, &count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(missing[0], 0x03A9u);
    EXPECT_EQ(pdfTestGlyphsW(pdf, symbol, reinterpret_cast<const uint16_t*>(u"\u20AC\u03A9")), 0);
    EXPECT_EQ(pdfGetMissingGlyphs(pdf, &count), nullptr);
    EXPECT_EQ(count, 0);
    // 8-bit text is Windows-1252: 0x80 is the euro sign, 0x7F has no glyph.
    EXPECT_EQ(pdfTestGlyphsA(pdf, helvetica, "a\x80\x7F"), 1);
    EXPECT_EQ(*pdfGetMissingGlyphs(pdf, &count), 0x7Fu);
    EXPECT_EQ(pdfTestGlyphsExA(pdf, helvetica, "ab\x7F", 2), 0);
    EXPECT_EQ(pdfTestGlyphsExW(pdf, helvetica, reinterpret_cast<const uint16_t*>(u"\u03A9\u03A9x"), 1), 1);
    EXPECT_EQ(pdfTestGlyphsA(pdf, 99, "\x7F"), 0);
    EXPECT_EQ(pdfGetMissingGlyphs(pdf, nullptr), nullptr);
}

TEST_F(MetricQueries, TextBoxMeasuresOneLine) {
    float box[4] = {9, 9, 9, 9};
    EXPECT_EQ(pdfGetTextBBoxA(pdf, "abc", 0, box), 0);  // no font
    EXPECT_EQ(box[2], 0);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    ASSERT_EQ(pdfGetTextBBoxA(pdf, "abcdef", 3, box), -1);
    EXPECT_EQ(box[0], 0);
    EXPECT_EQ(box[1], 0);
    EXPECT_FLOAT_EQ(box[2], (556 + 556 + 500) / 100.0f);
    EXPECT_EQ(box[3], 10);
    ASSERT_EQ(pdfGetTextBBoxW(pdf, reinterpret_cast<const uint16_t*>(u"ab"), 0, box), -1);
    EXPECT_FLOAT_EQ(box[2], (556 + 556) / 100.0f);
    EXPECT_EQ(pdfGetTextBBoxA(pdf, "", 0, box), 0);
}

TEST_F(MetricQueries, RefusalsAnswerZero) {
    ZorvaGlyphOutline outline{};
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    EXPECT_EQ(pdfGetGlyphOutline(pdf, 'A', &outline), 0u);
    EXPECT_EQ(pdfGetGlyphOutline(pdf, 'A', nullptr), 0u);
    EXPECT_EQ(pdfGetKerningW(pdf, reinterpret_cast<const uint16_t*>(u"A")), 0);
    int dummy = 0;
    EXPECT_EQ(pdfGetAscent(&dummy), 0.0);
    EXPECT_EQ(pdfGetKerningA(nullptr, "AV"), 0);
    EXPECT_EQ(pdfTestGlyphsW(nullptr, 1, nullptr), 0);
}

// Underline dash text reaches the page content only as numbers, so text
// that would add operators is refused.
TEST_F(MetricQueries, UnderlineDashTextOnlyTakesNumbers) {
    const struct {
        const char* dash;
        int32_t result;
    } cases[] = {{"3 2", 1}, {"", 1}, {"3] 0 d 1 0 0 rg [1", 0}, {"-1 2", 0}, {"3 x", 0}, {"3 2) Tj (", 0}};
    for (const auto& c : cases) EXPECT_EQ(pdfSetTextUnderlineCustomDashA(pdf, c.dash, 0), c.result) << c.dash;
}

}  // namespace
