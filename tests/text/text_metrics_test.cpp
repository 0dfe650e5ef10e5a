// Widths of text in standard fonts, spacing, width overrides and font facts.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "document/drawing.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "text/doc_fonts.h"
#include "zorva.h"

namespace {

using namespace zorva;
using TextMetrics = testsupport::WithDoc<testsupport::DocTest>;

// Checks the text measuring functions against known glyph widths: an expected value is the sum of
// widths in thousandths of the em, times the font size, plus any spacing. The tests drive the
// exported calls on the fixture's pdf handle and, where no export is used, write spacing and font
// tables straight into the document's parts before measuring through the same exports. A font has
// to be active before a width means anything, so the tests select one first. The last two tests
// cover the font information record and the error reports that refused calls send to the host's
// callback.
const uint16_t* W(const char16_t* text) { return reinterpret_cast<const uint16_t*>(text); }

TEST_F(TextMetrics, StandardWidthsAtTheFontSize) {
    // At size 1000 the width reads directly as the font's own units; at size 10 it is a hundredth
    // of them.
    struct Case {
        const char* font;
        int32_t style;
        const char* text;
        double size;
        double width;
    };
    // Arial in style 2 gives 7.22, the bold A of 722 units, not the regular 667. The eight
    // characters of "any text" are 600 units each in Courier, so 8 * 6 = 48.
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
    // The explicit length carries the measurement past the zero byte; a terminated string would
    // end after the first A.
    EXPECT_DOUBLE_EQ(pdfGetTextWidthExA(pdf, "A\0A", 3), 667 + 500 + 667);  // code 0: default width
    // The count wins over the terminator: two of the four characters are measured.
    EXPECT_DOUBLE_EQ(pdfGetTextWidthExW(pdf, W(u"AAAA"), 2), 2 * 667);
    EXPECT_EQ(pdfGetTextWidthExA(pdf, "A", 0), 0.0);
    EXPECT_EQ(pdfGetTextWidthExA(pdf, nullptr, 3), 0.0);
    EXPECT_EQ(pdfGetTextWidthA(pdf, ""), 0.0);
}

TEST_F(TextMetrics, CharacterAndWordSpacingAreAdded) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
    Doc().Part<Drawing>().state.charSpacing = 1;
    Doc().Part<Drawing>().state.wordSpacing = 2;
    // 13.9 is 5.56 + 2.78 + 5.56. Character spacing applies between characters, so three
    // characters add 2 * 1, and the single space adds the word spacing of 2, giving 17.9.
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
    // Pushed first, so it sits at index 0, which is what the entry's type1Index refers to. The
    // entry's handle 1 is the one passed to pdfChangeFontEx below.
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
    // The wide euro is looked up under its Windows-1252 code 0x80, whose width of 500 gives 5 at
    // size 10.
    EXPECT_NEAR(pdfGetTextWidthW(pdf, W(u"W\u20AC")), 9.44 + 5, 1e-9);
    EXPECT_NEAR(pdfGetTextWidthA(pdf, "WaW"), 2 * 9.44, 1e-9);
}

TEST_F(TextMetrics, WidthOverridesBelongToTheirFont) {
    pdfSetFontA(pdf, "Helvetica", 0, 0, 1000);
    EXPECT_EQ(pdfSetCharWidth(pdf, 65, 1000), 1);
    // Codes up to 0xFFFF are accepted even though an 8-bit font cannot use 300; the first refused
    // code is 0x10000.
    EXPECT_EQ(pdfSetCharWidth(pdf, 300, 1000), 1);
    EXPECT_EQ(pdfSetCharWidth(pdf, 0x10000, 1000), 0);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "AA"), 2000);
    // U+012C is 300 in decimal, the code overridden above, yet it still measures as the default
    // 500.
    EXPECT_DOUBLE_EQ(pdfGetTextWidthW(pdf, W(u"A\u012C")), 1000 + 500);  // code 300 is not corrected
    pdfSetFontA(pdf, "Times-Roman", 0, 0, 1000);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "A"), 722);
    // Handle 1 is the Helvetica selected first. Its override survived the switch to Times, whose
    // own A stayed at 722.
    pdfChangeFont(pdf, 1);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "A"), 1000);
}

TEST_F(TextMetrics, FontInfoRecords) {
    const int32_t courier = pdfSetFontA(pdf, "Courier", 3, 0, 10);
    const int32_t symbol = pdfSetFontA(pdf, "Symbol", 0, 0, 10);
    ZorvaFontInfoEx info;
    // A non-zero fill makes writes visible: a field that still holds 0x55 was not touched, and one
    // that reads 0 was cleared by the call.
    std::memset(&info, 0x55, sizeof info);
    info.structSize = 0;
    EXPECT_EQ(pdfGetFontInfoEx(pdf, courier, &info), 0);
    EXPECT_EQ(info.nine, 0x55555555);  // untouched
    // The caller has to state the record size before the call; with 0 the call is refused and
    // writes nothing.
    info.structSize = 432;
    ASSERT_EQ(pdfGetFontInfoEx(pdf, courier, &info), -1);
    // These are the PDF font descriptor flags for fixed pitch, nonsymbolic, italic and force bold.
    // Symbol, further down, has only the symbolic bit, 4.
    EXPECT_EQ(info.flags, 1u + 32u + 64u + 0x40000u);
    EXPECT_STREQ(info.baseFont, "Courier-BoldOblique");
    // Compares addresses, not characters: both fields must point at the same string.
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
    // With a valid size but an unknown handle the record is cleared before the refusal, and only
    // the size is kept.
    EXPECT_EQ(pdfGetFontInfoEx(pdf, 0, &info), 0);
    EXPECT_EQ(info.structSize, 432);
    EXPECT_EQ(info.baseFont, nullptr);  // zeroed even though nothing was found
    EXPECT_EQ(pdfGetFontInfoEx(pdf, -1, &info), 0);
    EXPECT_EQ(pdfGetFontInfoEx(pdf, 1, nullptr), 0);
}

using testsupport::CollectReport;
using testsupport::Reported;

// Every refusal of the font and measurement exports tells the host why,
// once, with the export's operation name.
TEST_F(TextMetrics, RefusalsSayWhy) {
    constexpr int32_t kArgument = 0x08000000, kState = 0x04000000, kFont = 0x02000000;
    // The callback appends here through the data pointer, so the vector has to stay alive while
    // calls on pdf can report.
    std::vector<Reported> reports;
    pdfSetOnErrorProc(pdf, &reports, CollectReport);
    ZorvaFontInfoEx info{};
    ZorvaGlyphOutline outline{};
    float box[4];
    // Still null when the tables below are built. The lambdas capture it by reference and so see
    // the value assigned after the fonts are enumerated.
    const ZorvaFntPub* record = nullptr;
    // The call is stored instead of run, so that one table can be executed before a font exists
    // and the other after.
    struct Case {
        const char* what;
        std::function<int64_t()> call;
        const char* message;
        int32_t code, flags;
    };
    const Case noFont[] = {
        {"width override", [&] { return pdfSetCharWidth(pdf, 65, 500); }, "SetCharWidth: No active font!", 15,
         kState},
        {"box", [&] { return pdfGetTextBBoxA(pdf, "x", 0, box); }, "GetTextBBox: No active font!", 15,
         kState},
    };
    // Order matters here: "record size" relies on info.structSize still being 0, and "unknown
    // font" then sets it to 432 so that the handle is what gets refused.
    const Case withFont[] = {
        {"code above 0xFFFF", [&] { return pdfSetCharWidth(pdf, 0x10000, 500); },
         "SetCharWidth: Invalid value!", 15, kArgument},
        {"record size", [&] { return pdfGetFontInfoEx(pdf, 1, &info); }, "GetFontInfoEx: Invalid value!", 15,
         kArgument},
        {"null record", [&] { return pdfGetFontInfoEx(pdf, 1, nullptr); }, "GetFontInfoEx: Invalid value!",
         15, kArgument},
        {"unknown font",
         [&] {
             info.structSize = 432;
             return pdfGetFontInfoEx(pdf, 7, &info);
         },
         "GetFontInfoEx: Invalid font handle!", 40, kArgument},
        {"difference of code 256", [&] { return pdfSetFontEncodingDiffA(pdf, 1, 256, "a"); },
         "SetFontEncodingDiff: Invalid value!", 15, kArgument},
        {"difference of an unknown font", [&] { return pdfSetFontEncodingDiffA(pdf, 9, 65, "a"); },
         "SetFontEncodingDiff: Invalid font handle!", 40, kArgument},
        {"no record", [&] { return pdfReplaceFontA(pdf, nullptr, "Courier"); },
         "ReplaceFont: Invalid font record!", 40, kArgument},
        {"empty name", [&] { return pdfReplaceFontA(pdf, record, ""); },
         "ReplaceFont: The font name is empty!", 15, kArgument},
        {"file without a name", [&] { return pdfReplaceFontExA(pdf, record, "fonts/.ttf"); },
         "ReplaceFontEx: The font file has no name!", 15, kArgument},
        {"box without room", [&] { return pdfGetTextBBoxA(pdf, "x", 0, nullptr); },
         "GetTextBBox: Invalid value!", 15, kArgument},
        {"box of no text", [&] { return pdfGetTextBBoxA(pdf, "", 0, box); }, "GetTextBBox: Invalid value!",
         15, kArgument},
        {"outline without room", [&] { return pdfGetGlyphOutline(pdf, 65, nullptr); },
         "GetGlyphOutline: Invalid value!", 15, kArgument},
        {"outline", [&] { return pdfGetGlyphOutline(pdf, 65, &outline); },
         "GetGlyphOutline: The active font has no outline for this character!", 15, kFont},
        {"missing glyphs without a count",
         [&] { return static_cast<int64_t>(pdfGetMissingGlyphs(pdf, nullptr) != nullptr); },
         "GetMissingGlyphs: Invalid value!", 15, kArgument},
    };
    // An ASSERT in a lambda leaves only the lambda, so a case without exactly one report skips the
    // reads of reports[0] and the remaining cases still run.
    const auto run = [&](const Case& c) {
        reports.clear();
        EXPECT_EQ(c.call(), 0) << c.what;
        ASSERT_EQ(reports.size(), 1u) << c.what;
        EXPECT_EQ(reports[0].message, c.message) << c.what;
        EXPECT_EQ(reports[0].code, c.code) << c.what;
        EXPECT_EQ(reports[0].flags, c.flags) << c.what;
    };
    // Must come before pdfSetFontA, since these refusals depend on there being no active font.
    for (const Case& c : noFont) run(c);
    ASSERT_EQ(pdfSetFontA(pdf, "Helvetica", 0, 0, 10), 1);
    std::vector<const ZorvaFntPub*> records;
    // The callback is a plain function pointer and cannot capture, so the vector travels through
    // the data argument. The result 1 matches the one font selected so far.
    ASSERT_EQ(pdfEnumDocFonts(pdf, &records,
                              [](void* data, const ZorvaFntPub* font, int32_t, const char*, const char*,
                                 int32_t, int32_t, int32_t) {
                                  static_cast<std::vector<const ZorvaFntPub*>*>(data)->push_back(font);
                                  return 0;
                              }),
              1);
    record = records.at(0);
    for (const Case& c : withFont) run(c);
}

}  // namespace
