// The content-stream number text against a plain reference built on the C
// library's "%.16e" and the documented rounding: the 17-digit expansion
// rounded half away from zero to six decimals, trailing zeros dropped.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {
namespace {

struct Expansion {
    bool negative = false;
    std::string digits;  // significant digits, first one non-zero
    int exponent = 0;    // decimal exponent of the first digit
};

// Reads whatever "%.16e" prints, skipping the decimal mark so that a
// locale with a comma gives the same digits.
Expansion Expand(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.16e", std::fabs(x));
    Expansion e;
    e.negative = std::signbit(x);
    const char* p = text;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9') e.digits += *p;
    e.exponent = std::atoi(p + 1);
    return e;
}

// Keeps n digits; up when the rest starts above "5", or is "5" and either
// something non-zero follows, rounding is not half-even, or the last kept
// digit is odd. Trailing zeros go; an empty head is zero.
void Round(Expansion& e, int n, bool halfEven) {
    if (n >= static_cast<int>(e.digits.size())) return;
    if (n <= 0) {
        e.digits.clear();
        return;
    }
    const std::string tail = e.digits.substr(static_cast<size_t>(n));
    e.digits.resize(static_cast<size_t>(n));
    bool up = tail[0] > '5';
    if (tail[0] == '5') {
        const bool rest = tail.find_first_not_of('0', 1) != std::string::npos;
        up = rest || !halfEven || (e.digits.back() - '0') % 2 == 1;
    }
    if (up) {
        int i = n - 1;
        while (i >= 0 && e.digits[static_cast<size_t>(i)] == '9') e.digits[static_cast<size_t>(i--)] = '0';
        if (i < 0) {
            e.digits.insert(e.digits.begin(), '1');
            e.digits.pop_back();
            ++e.exponent;
        } else {
            ++e.digits[static_cast<size_t>(i)];
        }
    }
    while (!e.digits.empty() && e.digits.back() == '0') e.digits.pop_back();
}

std::string Reference(double x) {
    if (std::floor(x) == x) {
        char text[32];
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(x));
        return text;
    }
    const int decimals = 6;
    Expansion e = Expand(x);
    if (decimals + e.exponent >= 0) {
        Round(e, decimals + e.exponent + 1, false);
    } else {
        Round(e, 15, true);
        const int k = decimals + e.exponent;
        if (k >= 0) {
            Round(e, k + 1, false);
        } else if (k == -1 && e.digits[0] >= '5') {
            e.digits = "1";
            e.exponent = -decimals;
        } else {
            return "0";  // content streams have no exponent form
        }
    }
    if (e.digits.empty()) return "0";
    std::string out = e.negative ? "-" : "";
    if (e.exponent < 0) {
        out += "0." + std::string(static_cast<size_t>(-e.exponent - 1), '0') + e.digits;
    } else {
        const size_t whole = static_cast<size_t>(e.exponent) + 1;
        std::string digits = e.digits;
        if (digits.size() < whole) digits.append(whole - digits.size(), '0');
        out += digits.substr(0, whole);
        if (digits.size() > whole) out += "." + digits.substr(whole);
    }
    return out;
}

std::string Written(double x) {
    char text[kContentNumberChars];
    return std::string(text, WriteContentNumber(text, x));
}

std::vector<double> Values() {
    std::vector<double> v = {
        0.5, 1.25, 0.1, 1.0 / 3, 2.0 / 3, 0.1234565, 0.1234575, 1.0000005, 2.0000015, 0.0000005, 0.0000015,
        0.0000025, 5e-7, 4e-7, 4.9999999e-7, 5.0000001e-7, 9.9999995e-7, 1e-6, 1e-5, 1.5e-5, 9.99999949e-6,
        9.9999995, 99999.9999995, 999999.9999995, 2.675, 1.005, 123.456, 595.2756, 841.8898, 0.3, 0.7,
        2147483646.5, 2147483646.9999995, 1073741823.75, 2147483647.0, 1e15 + 0.5, 4503599627370495.5, 1e-300,
        5e-324, 1e-17, 12345.6789012345, 0.9999995, 0.99999949999999, 3.0, 0.0, -0.0, 1e18, -1e18,
    };
    // Halves of the sixth decimal and their neighbours, where rounding is decided.
    for (int k = 0; k < 2000; ++k) {
        const double tie = (k * 7919 % 100000000 + 0.5) / 1e6;
        v.push_back(tie);
        v.push_back(std::nextafter(tie, 0.0));
        v.push_back(std::nextafter(tie, 1e9));
    }
    // Random values over every magnitude the content writer passes on.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int k = 0; k < 40000; ++k) {
        const int exponent = static_cast<int>(rng() % 17) - 8;  // 1e-8 .. 1e9
        v.push_back(mantissa(rng) * std::pow(10.0, exponent));
    }
    // Results of unit arithmetic, as hosts pass millimetres.
    for (int k = 0; k < 20000; ++k) v.push_back(static_cast<double>(k) * 0.37 * 72.0 / 25.4);
    const size_t positives = v.size();
    for (size_t k = 0; k < positives; ++k) v.push_back(-v[k]);
    return v;
}

TEST(ContentNumberTest, MatchesTheReferenceAndTheMaskFormatterInAGermanLocale) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE.utf8"))
        GTEST_SKIP() << "de_DE locale not installed";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");  // the locale really writes a comma
    int mismatches = 0;
    for (double x : Values()) {
        const std::string expected = Reference(x);
        const std::string written = Written(x);
        const std::string mask = std::floor(x) == x ? IntToStr(static_cast<int64_t>(x)) : FormatFloatMask("0.######", x);
        if ((written != expected || written != mask) && ++mismatches <= 20)
            ADD_FAILURE() << std::hexfloat << x << ": written " << written << ", reference " << expected
                          << ", mask " << mask;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(ContentNumberTest, OperatorsWriteTheSameNumbers) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    RuzuvAduContent w;
    w.WriteLineWidth(0.0000005);
    w.WriteFillColorRGB(1.0 / 3, -2.675, 2147483647.5);
    w.WriteLineDash({3, 1.25}, 0.5);
    w.WriteLineCap(-2);
    w.WriteMoveTo(std::nan(""), 1e300);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(w.Buffer(),
              "0.000001 w\n0.333333 -2.675 2147483647 rg\n[3 1.25] 0.5 d\n-2 J\n0 2147483647 m\n");
}

}  // namespace
}  // namespace zorva
