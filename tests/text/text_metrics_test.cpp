// Widths of text in standard fonts, spacing, width overrides and font facts.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "document/drawing.h"
#include "support/doc_access.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;
using TextMetrics = testsupport::WithDoc<testsupport::DocTest>;

const uint16_t* W(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

TEST_F(TextMetrics, StandardWidthsAtTheFontSize) {
    struct Case {
        const char* font;
        int32_t style;
        const char* text;
        double size;
        double width;
    };
    const Case cases[] = {
        {"Helvetica", 0, "A", 1000, 667},
        {"Arial", 2, "A", 10, 7.22},
        {"Times-Roman", 0, "'", 1000, 180},
        {"Courier New", 3, "any text", 10, 48},
        {"Helvetica", 0, "\x80", 1000, 500},  // euro: the default width
        {"Helvetica", 0, "\xE9t\xE9", 10, 5.56 + 2.78 + 5.56},
        {"Symbol", 0, "a", 1000, 631},
    };
    for (const Case& c : cases) {
        pdfSetFontA(pdf, c.font, c.style, 0, c.size);
        EXPECT_NEAR(pdfGetTextWidthA(pdf, c.text), c.width, 1e-9) << c.font << " " << c.text;
    }
    pdfSetFontA(pdf, "Helvetica", 0, 0, 1000);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthW(pdf, W(u"A\u20AC")), 667 + 500);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthExA(pdf, "A\0A", 3), 667 + 500 + 667);  // code 0: default width
    EXPECT_DOUBLE_EQ(pdfGetTextWidthExW(pdf, W(u"AAAA"), 2), 2 * 667);
    EXPECT_EQ(pdfGetTextWidthExA(pdf, "A", 0), 0.0);
    EXPECT_EQ(pdfGetTextWidthExA(pdf, nullptr, 3), 0.0);
    EXPECT_EQ(pdfGetTextWidthA(pdf, ""), 0.0);
}

TEST_F(TextMetrics, CharacterAndWordSpacingAreAdded) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    Doc().Part<Drawing>().state.charSpacing = 1;
    Doc().Part<Drawing>().state.wordSpacing = 2;
    EXPECT_NEAR(pdfGetTextWidthA(pdf, "a b"), 13.9 + 2 + 2, 1e-9);
    EXPECT_NEAR(pdfGetTextWidthW(pdf, W(u"a b")), 17.9, 1e-9);
    EXPECT_NEAR(pdfGetTextWidthA(pdf, "a"), 5.56, 1e-9);  // one character: no spacing
}

// A Type 1 font is measured with the widths its font object carries; a
// code without one is drawn, and measured, as 0.
TEST_F(TextMetrics, Type1FontsUseTheirOwnWidths) {
    Type1FontEntry program;
    program.fontName = "Times-Custom";
    program.widths['W'] = 944;
    program.widths[0x80] = 500;  // the euro sign in Windows-1252
    Doc().Part<DocFonts>().tables.type1Fonts.push_back(program);
    FontEntry entry;
    entry.alias = "F1";
    entry.name = "Times-Custom";
    entry.handle = 1;
    entry.type1Index = 0;
    Doc().Part<DocFonts>().tables.fonts.push_back(entry);
    ASSERT_EQ(pdfChangeFontEx(pdf, 1, 0, 10), -1);
    EXPECT_NEAR(pdfGetTextWidthA(pdf, "WW"), 2 * 9.44, 1e-9);
    EXPECT_NEAR(pdfGetTextWidthW(pdf, W(u"WW")), 2 * 9.44, 1e-9);
    EXPECT_NEAR(pdfGetTextWidthW(pdf, W(u"W\u20AC")), 9.44 + 5, 1e-9);
    EXPECT_NEAR(pdfGetTextWidthA(pdf, "WaW"), 2 * 9.44, 1e-9);
}

TEST_F(TextMetrics, WidthOverridesBelongToTheirFont) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 1000);
    EXPECT_EQ(pdfSetCharWidth(pdf, 65, 1000), 1);
    EXPECT_EQ(pdfSetCharWidth(pdf, 300, 1000), 1);
    EXPECT_EQ(pdfSetCharWidth(pdf, 0x10000, 1000), 0);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "AA"), 2000);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthW(pdf, W(u"A\u012C")), 1000 + 500);  // code 300 is not corrected
    pdfSetFontA(pdf, "Times-Roman", 0, 0, 1000);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "A"), 722);
    pdfChangeFont(pdf, 1);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "A"), 1000);
}

TEST_F(TextMetrics, FontInfoRecords) {
    const int32_t courier = pdfSetFontA(pdf, "Courier", 3, 0, 10);
    const int32_t symbol = pdfSetFontA(pdf, "Symbol", 0, 0, 10);
    ZorvaFontInfoEx info;
    std::memset(&info, 0x55, sizeof info);
    info.structSize = 0;
    EXPECT_EQ(pdfGetFontInfoEx(pdf, courier, &info), 0);
    EXPECT_EQ(info.nine, 0x55555555);  // untouched
    info.structSize = 432;
    ASSERT_EQ(pdfGetFontInfoEx(pdf, courier, &info), -1);
    EXPECT_EQ(info.flags, 1u + 32u + 64u + 0x40000u);
    EXPECT_STREQ(info.baseFont, "Courier-BoldOblique");
    EXPECT_EQ(info.baseFont2, info.baseFont);
    EXPECT_STREQ(info.familyName, "Courier-BoldOblique");
    EXPECT_STREQ(info.postScriptName, "Courier-BoldOblique");
    EXPECT_EQ(info.filePath, nullptr);
    EXPECT_EQ(info.nine, 9);
    EXPECT_EQ(info.fontKind, 3);
    EXPECT_EQ(info.vertical, 0u);
    EXPECT_EQ(info.reserved8[0], 0);
    ASSERT_EQ(pdfGetFontInfoEx(pdf, symbol, &info), -1);
    EXPECT_EQ(info.flags, 4u);
    EXPECT_EQ(pdfGetFontInfoEx(pdf, 0, &info), 0);
    EXPECT_EQ(info.structSize, 432);
    EXPECT_EQ(info.baseFont, nullptr);  // zeroed even though nothing was found
    EXPECT_EQ(pdfGetFontInfoEx(pdf, -1, &info), 0);
    EXPECT_EQ(pdfGetFontInfoEx(pdf, 1, nullptr), 0);
}

}  // namespace
