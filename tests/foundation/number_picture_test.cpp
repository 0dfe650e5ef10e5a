/*
 * Checks FormatFloat against a table of picture strings, each paired with a number and the exact
 * text expected.
 */
#include "foundation/number_picture.h"

#include <gtest/gtest.h>

#include <limits>

namespace zorva {
namespace {

TEST(NumberPicture, Formats) {
    // Semicolons separate the pictures for positive, negative and zero values. An empty negative
    // section falls back to the first one with a minus sign, so -5 gives "-5.00". A percent sign
    // is literal and does not scale: 0.5 rounds up to 1 and prints "1%". Three integer
    // placeholders before an exponent keep three digits in front of the point, so 12345 becomes
    // 123.45E+2 and rounds to "123.5E+2".
    struct Case {
        const char* format;
        double x;
        const char* text;
    } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00;(#,##0.00);\"zero\"", -1234.5, "(1,234.50)"},
        {"#,##0.00;(#,##0.00);\"zero\"", 0, "zero"},
        {"#,##0.00;(#,##0.00);\"zero\"", -0.0, "zero"},
        {"#,##0.00;;\"zero\"", -5, "-5.00"},
        {"0.00", 0.125, "0.13"},
        {"0.##", 0.5, "0.5"},
        {"#.##", 0, ""},
        {"000", 5, "005"},
        {"0", -0.4, "0"},
        {".00", 0.5, ".50"},
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E-00", 12345, "1.23E04"},
        {"0.00E-00", 0.00012345, "1.23E-04"},
        {"##0.0E+0", 12345, "123.5E+2"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.0#E+0", -12000, "-1.2E+4"},
        {"0%", 0.5, "1%"},
        {"0.0", 1e20, "1E20"},
        {"0.0", 1e-19, "1E-19"},
        {"", 0.1, "0.1"},
        {"0", 1234567, "1234567"},
        {"#,#", 1234567, "1,234,567"},
        {"'#'0' ;'", 7, "#7 ;"},
        {"$#,##0", 1000, "$1,000"},
        {"0.00 \"EUR", 2.5, "2.50 EUR"},
        {"0.0", std::numeric_limits<double>::quiet_NaN(), "NAN"},
        {"0.0", -std::numeric_limits<double>::infinity(), "-INF"},
        // Integer digits with no placeholder of their own stay in front of
        // the point instead of being dropped.
        {".00", 12.5, "12.50"},
        {"#,.00", 1234.5, "1,234.50"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloat(c.format, c.x), c.text) << c.format << " " << c.x;
}

}  // namespace
}  // namespace zorva
