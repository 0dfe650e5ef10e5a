// Text and numbers of generated appearance streams: UTF-16 text down to
// WinAnsi bytes, literal-string escaping and content numbers.

#include "foundation/appearance_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace zorva;

TEST(AppearanceText, PdfTextToWinAnsi) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {std::string("\xFE\xFF\x00\x41\x04\x10", 6), "A?"},
        {"abc", "abc"},
        {"", ""},
        {"\xFE", "\xFE"},
        {std::string("\xFE\xFF", 2), ""},
        // Latin-1 units keep their byte; a trailing odd byte is dropped.
        {std::string("\xFE\xFF\x00\xE9\x00", 5), "\xE9"},
        // Without the mark the bytes are text already.
        {std::string("\xFF\xFE\x41\x00", 4), std::string("\xFF\xFE\x41\x00", 4)},
    };
    for (const Case& c : cases) EXPECT_EQ(PdfTextToWinAnsi(c.in), c.out) << c.in;
}

TEST(AppearanceText, EscapePdfLiteral) {
    struct Case {
        std::string in, out;
    } const cases[] = {
        {"a(b)\\c\n", "a\\(b\\)\\\\c\\n"},
        {"x\ry", "x\\ry"},
        {std::string("\t\x01\0z", 4), std::string("\t\x01\0z", 4)},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(EscapePdfLiteral(c.in), c.out) << c.in;
}

TEST(AppearanceText, ContentNumHasNoExponentAndNoNegativeZero) {
    struct Case {
        double in;
        std::string out;
    } const cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {11.52, "11.52"},
        {-3.25, "-3.25"},
        {96, "96"},
        {1e-7, "0.0000001"},
        {1e20, "100000000000000000000"},
        {std::numeric_limits<double>::quiet_NaN(), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContentNum(c.in), c.out) << c.in;
        EXPECT_EQ(ContentNum(c.in).find_first_of("eE"), std::string::npos);
    }
}

}  // namespace
