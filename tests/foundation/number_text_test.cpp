/*
 * Checks the conversions between numbers and text: rounding to integers, several ways of writing
 * floats, printf-like formatting and strict parsing. Most tests walk a table of inputs and exact
 * results, with the edge cases written out as rows. One test instead generates numbers from a
 * fixed seed and compares the quick digit routines with the C library and with the longer path
 * through Dec. The last test changes the process-wide locale and has to restore it before it
 * checks anything.
 */
#include "foundation/number_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "foundation/decimal_digits.h"

namespace zorva {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(NumberText, RoundsHalfEvenAndTruncates) {
    // An exact half goes to the even neighbour, 2.5 to 2 but 3.5 to 4, while truncation drops the
    // fraction towards zero. Values outside the int64_t range stop at its limits and NaN becomes
    // 0, since a plain cast of either would be undefined.
    struct Case {
        double x;
        int64_t even, trunc;
    } cases[] = {
        {2.5, 2, 2},
        {3.5, 4, 3},
        {-2.5, -2, -2},
        {0.5, 0, 0},
        {-0.5, 0, 0},
        {2.9, 3, 2},
        {-2.9, -3, -2},
        {1e300, INT64_MAX, INT64_MAX},
        {-1e300, INT64_MIN, INT64_MIN},
        {kNaN, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundHalfEven(c.x), c.even) << c.x;
        EXPECT_EQ(TruncToInt64(c.x), c.trunc) << c.x;
    }
}

TEST(NumberText, IntegerText) {
    EXPECT_EQ(IntToStr(0), "0");
    EXPECT_EQ(IntToStr(-42), "-42");
    // The magnitude 2^63 does not fit in int64_t, so simply negating the value before printing
    // would overflow.
    EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
}

TEST(NumberText, GeneralForm) {
    // The general form keeps 15 significant digits and writes an exponent once more than 15
    // integer digits would be needed: 1e14 is written out and 1e15 is not. Rounding comes before
    // that choice, so 999999999999999.9 turns into "1E15". On the small side 0.0001 is still
    // positional and 0.00001 is not.
    struct Case {
        double x;
        const char* text;
    } cases[] = {
        {0.1, "0.1"},
        {1e20, "1E20"},
        {-0.5, "-0.5"},
        {-0.0, "0"},
        {1e15, "1E15"},
        {1e14, "100000000000000"},
        {0.0001, "0.0001"},
        {0.00001, "1E-5"},
        {1.0 / 3, "0.333333333333333"},
        {kInf, "INF"},
        {-kInf, "-INF"},
        {kNaN, "NAN"},
        {2.0 / 3, "0.666666666666667"},
        {999999999999999.9, "1E15"},
        {123.456, "123.456"},
        {5e-324, "4.94065645841247E-324"},
        {-1.5e-7, "-1.5E-7"},
    };
    for (const auto& c : cases) EXPECT_EQ(FloatToStrInv(c.x), c.text) << c.x;
    // The arguments after the value are the significant digits and the minimum exponent digits.
    // Three digits cannot cover the four integer digits of 1234.5, so the exponent form is used.
    EXPECT_EQ(FloatToGeneralInv(1234.5, 3, 2), "1.23E03");
    EXPECT_EQ(FloatToGeneralInv(0.125, 1, 0), "0.13");  // precision clamps to 2
}

TEST(NumberText, FixedForm) {
    // Exact ties round away from zero, 0.125 to "0.13", but the stored binary value decides what
    // is a tie: 2.675 is held slightly below its decimal form and gives "2.67". Negative decimals
    // round to the left of the point, so 1234 with -2 gives "1200". The minus sign is dropped when
    // the rounded result is zero.
    struct Case {
        double x;
        int decimals;
        const char* text;
    } cases[] = {
        {1.005, 2, "1.00"}, {-0.004, 2, "0.00"}, {-0.006, 2, "-0.01"},
        {1234, -2, "1200"}, {1.5, 0, "2"},       {123.456, 1, "123.5"},
        {0.125, 2, "0.13"}, {2.675, 2, "2.67"},  {2.5, 0, "3"},
        {0, 3, "0.000"},    {-0.0, 0, "0"},      {1e20, 1, "100000000000000000000.0"},
        {0.5, 0, "1"},      {-0.4, 0, "0"},      {1.5, 20, "1.50000000000000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToFixedInv(c.x, c.decimals), c.text) << c.x << " " << c.decimals;
}

TEST(NumberText, MaskForm) {
    // Each # is a decimal place that disappears when nothing but zeros would follow, so 9.9999999
    // carries over to "10" with no point left. NaN and the infinities become "0", as PDF number
    // syntax has no way to write them.
    struct Case {
        const char* mask;
        double x;
        const char* text;
    } cases[] = {
        {"0.######", 0.1, "0.1"},
        {"0.######", 2, "2"},
        {"0.######", -1.25, "-1.25"},
        {"0.######", 1.0 / 3, "0.333333"},
        {"0.######", 5e-7, "0.000001"},
        {"0.######", -5e-7, "-0.000001"},
        {"0.######", 4e-7, "0"},
        {"0.######", 1e16, "10000000000000000"},
        {"0.##", 123.456, "123.46"},
        {"0", -0.7, "-1"},
        {"0.######", 0.1234567, "0.123457"},
        {"0.######", 595.2756, "595.2756"},
        {"0.######", 9.9999999, "10"},
        // Beyond the exponent range the text stays positional PDF syntax.
        {"0.######", 1e17, "100000000000000000"},
        {"0.######", 123456789012345678.0, "123456789012345680"},
        {"0.######", -1e20, "-100000000000000000000"},
        {"0.######", 1e-19, "0"},
        {"0.######", -1e-300, "0"},
        {"0.####################", 1e-19, "0.0000000000000000001"},
        {"0.######", kNaN, "0"},
        {"0.######", kInf, "0"},
        {"0.######", -kInf, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatFloatMask(c.mask, c.x), c.text) << c.mask << " " << c.x;
}

TEST(NumberText, MaskFormNeverWritesAnExponent) {
    for (int e = -40; e <= 40; ++e) {
        const std::string text = FormatFloatMask("0.######", 1.7 * std::pow(10.0, e));
        // Finding no other character means the text consists of digits, sign and point alone, at
        // magnitudes from 1.7e-40 to 1.7e40.
        EXPECT_EQ(text.find_first_not_of("-.0123456789"), std::string::npos) << text;
    }
}

// The quick shortest-digits paths must agree with the full expansions they
// stand in for; "%.16e" and "%.17e" are the independent reference.
TEST(NumberText, ShortcutsMatchFullExpansion) {
    // The generator's sequence is fixed by the C++ standard, so a failing value comes back on each
    // run.
    std::mt19937_64 rng(12345);
    // Reduces printf output to the digits and the exponent: 12.5 with two fraction digits prints
    // as 1.25e+01 and becomes "125 1". The sign is removed because asText leaves it out as well,
    // and atoi normalises the padded exponent.
    auto expansion = [](double x, int fractionDigits) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.*e", fractionDigits, std::fabs(x));
        std::string digits;
        for (char* p = buf; *p != 'e'; ++p)
            if (*p != '.') digits += *p;
        return digits + " " + std::to_string(std::atoi(std::strchr(buf, 'e') + 1));
    };
    auto asText = [](const Dec& d) {
        return std::string(d.digits, d.len) + " " + std::to_string(d.exponent);
    };
    for (int i = 0; i < 30000; ++i) {
        double x;
        // Odd values of i add 5e-7 and even ones 5e-16. The addend also keeps x above zero, so
        // this branch needs no zero check.
        if (i % 3 == 2) {  // ties at the sixth decimal and at the fifteenth digit
            x = static_cast<double>(rng() % 1000000) / 1e6 + (i % 2 ? 5e-7 : 5e-16);
        } else if (i % 3 == 1) {
            // Random bit patterns reach the whole exponent range, subnormals included. NaN, the
            // infinities and zero have no digit expansion to compare and are passed over.
            const uint64_t bits = rng();
            std::memcpy(&x, &bits, sizeof x);
            if (!std::isfinite(x) || x == 0) continue;
        } else {  // short decimals, the common case of page coordinates
            x = static_cast<double>(static_cast<int64_t>(rng() % 2000000) - 1000000) / 1000.0;
            if (x == 0) continue;
        }
        // One digit stands before the point, so 16 fraction digits make 17 significant ones and 17
        // make 18.
        ASSERT_EQ(asText(ToDec17(x)), expansion(x, 16)) << x;
        ASSERT_EQ(asText(ToDec18(x)), expansion(x, 17)) << x;
        // The direct routine for p digits must match rounding the 18-digit expansion half up at p.
        for (int p : {2, 6, 15}) {
            Dec full = ToDec18(x);
            RoundHalfUpAt(full, p);
            ASSERT_EQ(asText(FloatToDecimalDigits(x, p)), asText(full)) << x << " p=" << p;
        }
        Dec slow = ToDec17(x);
        RoundToDecimals(slow, 6);
        std::string expected;
        RenderFixed(slow, expected);
        // Trailing zeros may be cut only when there is a point, or "100" would shrink to "1".
        // "2.500000" becomes "2.5"; "3.000000" becomes "3." and then loses the point too.
        if (expected.find('.') != std::string::npos) {
            expected.erase(expected.find_last_not_of('0') + 1);
            if (expected.back() == '.') expected.pop_back();
        }
        ASSERT_EQ(FormatFloatMask("0.######", x), expected) << x;
    }
}

TEST(NumberText, FormatDirectives) {
    // The rules differ from C's printf. Hex digits are upper case, %f defaults to two decimals, %g
    // writes at least three exponent digits, and a leading zero in the width pads with blanks. A
    // star takes its number from the argument list, so {4, 7, 3, 8} is width 4 for 7 and then
    // width 3 for 8; a negative width aligns left.
    struct Case {
        const char* fmt;
        std::vector<FmtArg> args;
        const char* text;
    } cases[] = {
        {"%.2x%.2x%.2x", {255u, 0u, 16u}, "FF0010"},
        {"%-4s|", {"ab"}, "ab  |"},
        {"%5.3d", {-7}, " -007"},
        {"%q", {}, "%q"},
        {"%D%S%F%G%U%e", {1}, "%D%S%F%G%U%e"},
        {"100%%", {}, "100%"},
        {"%05d", {42}, "   42"},
        {"%d", {INT64_MIN}, "-9223372036854775808"},
        {"%u", {-1}, "18446744073709551615"},
        {"%x", {uint64_t{0xabc}}, "ABC"},
        {"%X", {-1}, "FFFFFFFFFFFFFFFF"},
        {"%f", {2.675}, "2.67"},
        {"%.0f", {2.5}, "3"},
        {"%.f", {1.25}, "1"},
        {"%g %g", {1e20, 1e-5}, "1E020 1E-005"},
        {"%.3g", {3.14159}, "3.14"},
        {"%.3s", {"abcdef"}, "abc"},
        {"%*d|%-*d|", {4, 7, 3, 8}, "   7|8  |"},
        {"%*d|", {-3, 7}, "7  |"},
        {"%.*f", {1, 0.25}, "0.3"},
        {"%.*s", {-1, "abc"}, "abc"},
        {"%d %f %s|", {}, "0 0.00 |"},
        {"%s=%d", {"n"}, "n=0"},
        {"tail %", {}, "tail %"},
    };
    // Unknown directives are copied through unchanged and use up no argument. Missing arguments
    // count as 0 or as empty text, so "%s=%d" with one argument gives "n=0".
    for (const auto& c : cases) EXPECT_EQ(Format(c.fmt, c.args), c.text) << c.fmt;
}

TEST(NumberText, StrictIntegerParsers) {
    struct Case {
        const char* text;
        bool hexOk;
        int64_t hexValue;
        bool decOk;
        int64_t decValue;
    } cases[] = {
        {"-$10", true, -16, false, 0},
        {"0x", false, 0, false, 0},
        {" 1", false, 0, false, 0},
        {"1 ", false, 0, false, 0},
        {"", false, 0, false, 0},
        {"-", false, 0, false, 0},
        {"+12", true, 12, true, 12},
        {"0X1f", true, 31, false, 0},
        {"$FFFFFFFFFFFFFFFF", true, -1, false, 0},
        {"$10000000000000000", false, 0, false, 0},
        {"9223372036854775807", true, INT64_MAX, true, INT64_MAX},
        {"9223372036854775808", false, 0, false, 0},
        {"-9223372036854775808", true, INT64_MIN, true, INT64_MIN},
        {"-9223372036854775809", false, 0, false, 0},
        {"99999999999999999999", false, 0, false, 0},
        {"--1", false, 0, false, 0},
        {"1.0", false, 0, false, 0},
        {"$-1", false, 0, false, 0},
    };
    for (const auto& c : cases) {
        // The value 77 shows that a failed parse leaves the output alone. Hex digits may fill all
        // 64 bits, so sixteen F digits read as -1 while a 1 followed by sixteen zeros is refused.
        // Decimal text has to stay within the signed range. A sign goes before the prefix: "-$10"
        // is -16 but "$-1" fails.
        int64_t hex = 77, dec = 77;
        EXPECT_EQ(TryStrToInt64AllowHex(c.text, hex), c.hexOk) << c.text;
        EXPECT_EQ(hex, c.hexOk ? c.hexValue : 77) << c.text;
        EXPECT_EQ(TryStrToInt64(c.text, dec), c.decOk) << c.text;
        EXPECT_EQ(dec, c.decOk ? c.decValue : 77) << c.text;
    }
}

TEST(NumberText, StrictFloatParser) {
    // The whole text must be a number, so blanks, hex, "inf" and "nan" are refused. Magnitude is
    // no reason to fail: 1e400 parses as infinity and 1e-400 as zero.
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {".5", true, 0.5},
        {"5.", true, 5},
        {"+1e-3", true, 1e-3},
        {"-2.5E+2", true, -250},
        {".", false, 0},
        {"1e", false, 0},
        {"1e+", false, 0},
        {"1 ", false, 0},
        {"0x10", false, 0},
        {"inf", false, 0},
        {"nan", false, 0},
        {"", false, 0},
        {"+-1", false, 0},
        {"1e400", true, kInf},
        {"-1e400", true, -kInf},
        {"1e-400", true, 0},
        {"0.000001e-320", true, 0},
        {"4.9e-324", true, 5e-324},
        {"1,5", false, 0},
    };
    for (const auto& c : cases) {
        // Both parsers must agree on each row, including leaving v at 77 after a failure.
        for (auto parse : {TryStrToFloatInv, TryStrToFloat}) {
            double v = 77;
            EXPECT_EQ(parse(c.text, v), c.ok) << c.text;
            EXPECT_EQ(v, c.ok ? c.value : 77) << c.text;
        }
    }
    double v = 1;
    ASSERT_TRUE(TryStrToFloatInv("-1e-400", v));
    // Negative zero compares equal to zero, so signbit is needed to show that the sign survived
    // the underflow.
    EXPECT_TRUE(v == 0 && std::signbit(v));
}

// A host may switch to a locale with a decimal comma; number text must not
// follow it.
TEST(NumberText, IgnoresCommaLocale) {
    // The locale must be installed on the machine, otherwise the test stops here as failed.
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
    double parsed = 0;
    const bool ok = TryStrToFloatInv("0.5", parsed);
    const std::string general = FloatToStrInv(0.5);
    const std::string mask = FormatFloatMask("0.######", 0.5);
    const std::string fixed = FloatToFixedInv(0.5, 2);
    const std::string formatted = Format("%f %g", {0.5, 0.5});
    // All results are collected first and the locale is put back before the checks, so that
    // neither a failure message nor a later test runs with a decimal comma.
    std::setlocale(LC_ALL, "C");
    EXPECT_TRUE(ok);
    EXPECT_EQ(parsed, 0.5);
    EXPECT_EQ(general, "0.5");
    EXPECT_EQ(mask, "0.5");
    EXPECT_EQ(fixed, "0.50");
    EXPECT_EQ(formatted, "0.50 0.5");
}

}  // namespace
}  // namespace zorva
