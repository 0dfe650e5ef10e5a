// Wrapping text at a width and the height flowing text would take, in
// Courier so that widths are plain multiples of 6 points at size 10.

#include <gtest/gtest.h>

#include <string>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

std::u16string Wide(const uint16_t* p) {
    return p ? std::u16string(reinterpret_cast<const char16_t*>(p)) : std::u16string(u"<null>");
}

const uint16_t* U(const char16_t* s) { return reinterpret_cast<const uint16_t*>(s); }

class Wrapping : public testsupport::PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        pdfSetFontA(pdf, "Courier", 0, 0, 10);
    }
};

TEST_F(Wrapping, WordsFillLinesGreedily) {
    const struct {
        const char16_t* text;
        double width;
        const char16_t* wrapped;  // lines joined by "|"
        int32_t lines;
    } cases[] = {
        {u"ab cd", 30, u"ab cd", 1},          // exactly the width stays on one line
        {u"ab cd", 29.9, u"ab|cd", 2},        // one word per line
        {u"ab cd ef", 5, u"ab|cd|ef", 3},     // a word wider than the width stands alone
        {u"  a   b  ", 0, u"a b", 1},         // width 0 never wraps; empty words vanish
        {u"a\r\nb\rc\n", 100, u"a|b|c|", 4},  // every line end counts, a trailing one too
        {u"", 10, u"", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)).c_str());
        const std::u16string expected(c.wrapped);
        EXPECT_EQ(Wide(pdfGetWrappedTextW(pdf, U(u"|"), U(c.text), c.width)),
                  expected.empty() ? u"<null>" : expected);
        EXPECT_EQ(pdfGetWrappedTextLineCountW(pdf, U(c.text), c.width), c.lines);
    }
    EXPECT_STREQ(pdfGetWrappedTextA(pdf, "\n", "", 10), "");
    EXPECT_STREQ(pdfGetWrappedTextA(pdf, "\n", "ab cd", 20), "ab\ncd");
    EXPECT_EQ(pdfGetWrappedTextLineCountA(pdf, "ab cd ef", 35), 2);
    EXPECT_EQ(pdfGetWrappedTextW(nullptr, nullptr, U(u"a"), 10), nullptr);
}

TEST_F(Wrapping, CharacterSpacingCountsAsTheLineIsMeasured) {
    // "ab cd" measures 5 x 6 points plus 4 gaps of 1 point.
    pdfSetCharacterSpacing(pdf, 1);
    EXPECT_DOUBLE_EQ(pdfGetTextWidthA(pdf, "ab cd"), 34);
    EXPECT_EQ(pdfGetWrappedTextLineCountA(pdf, "ab cd", 34), 1);
    EXPECT_EQ(pdfGetWrappedTextLineCountA(pdf, "ab cd", 33.9), 2);
}

TEST_F(Wrapping, BreakStringEndsEveryCutPiece) {
    ASSERT_EQ(pdfSetBreakStringA(pdf, "-"), 1);
    // 24 points hold four characters.
    EXPECT_EQ(Wide(pdfGetWrappedTextBreakStringW(pdf, U(u"|"), U(u"x abcdefghij y"), 24)),
              u"x|abcd-|efgh-|ij y");
    EXPECT_STREQ(pdfGetWrappedTextBreakStringA(pdf, "|", "abcdefghij", 24), "abcd-|efgh-|ij");
    // Without word breaking the word stays whole.
    EXPECT_EQ(Wide(pdfGetWrappedTextW(pdf, U(u"|"), U(u"x abcdefghij y"), 24)), u"x|abcdefghij|y");
    // The A form of the break string is Windows-1252.
    ASSERT_EQ(pdfSetBreakStringA(pdf, "\x96"), 1);
    EXPECT_EQ(Wide(pdfGetWrappedTextBreakStringW(pdf, U(u"|"), U(u"abcde"), 24)), u"abcd\u2013|e");
}

TEST_F(Wrapping, FlowHeightCountsWrappedLines) {
    // Three lines of at most 10 characters, 10 points each without leading.
    const char* text = "aaaa bbbb cccc dddd eeee ffff";
    EXPECT_EQ(pdfGetFTextHeightExA(pdf, 0, text, 60), 30);
    EXPECT_EQ(pdfGetFTextHeightExW(pdf, 0, U(u"aaaa bbbb cccc dddd eeee ffff"), 60), 30);
    pdfSetLeading(pdf, 12);
    EXPECT_EQ(pdfGetFTextHeightExA(pdf, 0, text, 60), 36);
    EXPECT_EQ(pdfGetFTextHeightExA(pdf, 0, text, 0), 0);
    EXPECT_EQ(pdfGetFTextHeightExA(pdf, 0, "", 100), 0);
    // The default rectangle is 495 points wide on a 595-point page.
    EXPECT_EQ(pdfGetFTextHeightA(pdf, 0, text), 12);
    double w = 0;
    pdfGetTextRect(pdf, nullptr, nullptr, &w, nullptr);
    EXPECT_EQ(w, 495);
}

}  // namespace
