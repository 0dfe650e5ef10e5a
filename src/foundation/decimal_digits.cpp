/*
 * Turns doubles into records of significant digits, rounds those digits and writes them as text.
 * The digits come from std::to_chars scientific text, which ReadScientific takes apart.
 * FloatToDecimalDigits first tries the shortest digits and falls back to 18 when they cannot
 * settle the rounding; RoundSig and RoundToDecimals round records the caller already holds. The
 * exponent belongs to the first digit, so it stays valid when digits are dropped at the end, and
 * only a carry past the front raises it.
 */
#include "foundation/decimal_digits.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>

namespace zorva {

namespace {

// Reads the digits and exponent of std::to_chars scientific text
// ("d.ddde+XX") of a non-negative value.
void ReadScientific(const char* p, const char* end, Dec& d) {
    d.len = 0;
    for (; p < end && *p != 'e'; ++p) {
        if (*p != '.' && d.len < Dec::kCapacity) d.digits[d.len++] = *p;
    }
    ++p;  // 'e'
    const bool negative = p < end && *p == '-';
    if (p < end) ++p;  // exponent sign
    int32_t e = 0;
    for (; p < end; ++p) e = e * 10 + (*p - '0');
    d.exponent = negative ? -e : e;
}

Dec ToScientific(double x, int fractionDigits) {
    Dec d;
    d.negative = std::signbit(x);
    // Zero returns before the conversion, whose text would give a row of "0" digits instead of the
    // len 0 that marks zero.
    if (x == 0) {
        d.negative = false;
        return d;
    }
    char buf[40];
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(x), std::chars_format::scientific, fractionDigits);
    ReadScientific(buf, r.ptr, d);
    return d;
}

void StripTrailingZeros(Dec& d) {
    while (d.len > 0 && d.digits[d.len - 1] == '0') --d.len;
    if (d.len == 0) d.exponent = 0;
}

// Adds one to digit n-1 with carry through "9"s and drops everything after
// the last digit changed. Returns false when the carry runs off the front.
bool IncrementAt(Dec& d, int n) {
    // Nines would turn into trailing zeros, so they are cut off instead: "1299" with n = 4 becomes
    // "13". On false the record is unchanged and the caller must write the "1" and raise the
    // exponent.
    int i = n - 1;
    while (i >= 0 && d.digits[i] == '9') --i;
    if (i < 0) return false;
    ++d.digits[i];
    d.len = i + 1;
    return true;
}

void AppendZeros(std::string& out, int64_t count) {
    if (count > 0) out.append(static_cast<size_t>(count), '0');
}

}  // namespace

Dec ToDec17(double x) { return ToScientific(x, 16); }

Dec ToDec18(double x) { return ToScientific(x, 17); }

bool ToShortestDec(double x, Dec& d) {
    const double m = std::fabs(x);
    // The negated range also refuses NaN, for which both comparisons are false.
    if (!(m >= DBL_MIN && m <= DBL_MAX)) return false;
    char buf[40];
    const auto r = std::to_chars(buf, buf + sizeof buf, m, std::chars_format::scientific);
    ReadScientific(buf, r.ptr, d);
    d.negative = std::signbit(x);
    return true;
}

bool RoundShortestAt(Dec& d, int n) {
    if (n < 1 || n > 15) return false;
    if (d.len <= n) return true;
    // Shortest digits lie within 1.12e-15 of the first digit's unit of the
    // exact value (half an ulp of a normal double), so a tail that is clearly
    // above or below one half of digit n's unit rounds the same way.
    uint64_t tail = 0;
    // There are at most 17 shortest digits and n is at least 1, so the tail has 16 digits or fewer
    // and fits in 64 bits.
    uint64_t scale = 1;
    for (int i = n; i < d.len; ++i) {
        tail = tail * 10 + static_cast<uint64_t>(d.digits[i] - '0');
        scale *= 10;
    }
    // 1.2 x 10^(n - 16) for n = 1..15, from a table instead of pow per number.
    static constexpr double kMargin[] = {0,           1.2 * 1e-15, 1.2 * 1e-14, 1.2 * 1e-13, 1.2 * 1e-12, 1.2 * 1e-11,
                                         1.2 * 1e-10, 1.2 * 1e-9,  1.2 * 1e-8,  1.2 * 1e-7,  1.2 * 1e-6,  1.2 * 1e-5,
                                         1.2 * 1e-4,  1.2 * 1e-3,  1.2 * 1e-2,  1.2 * 1e-1};
    const double fraction = static_cast<double>(tail) / static_cast<double>(scale);
    const double margin = kMargin[n];
    // A near tie leaves the record unchanged. For n = 15 the margin is 0.12: a tail of "56" is
    // only 0.06 from one half and stays undecided, while "63" is 0.13 away and rounds up.
    if (std::fabs(fraction - 0.5) <= margin) return false;
    d.len = n;
    if (fraction > 0.5) {
        // 9.96 with n = 2 has only nines to keep, so it becomes "1" with exponent 1, which is 10.
        if (!IncrementAt(d, n)) {
            d.digits[0] = '1';
            d.len = 1;
            ++d.exponent;
        }
    } else {
        StripTrailingZeros(d);
    }
    return true;
}

void RoundHalfUpAt(Dec& d, int n) {
    if (n < d.len && d.digits[n] >= '5') {
        if (!IncrementAt(d, n)) {
            d.digits[0] = '1';
            d.len = 1;
            ++d.exponent;
        }
        return;
    }
    d.len = std::min(n, d.len);
    StripTrailingZeros(d);
    // With n = 0 and a first digit below 5 nothing is left, and zero carries no sign.
    if (d.len == 0) d.negative = false;
}

Dec FloatToDecimalDigits(double x, int precision) {
    Dec d;
    if (std::isnan(x)) {
        d.exponent = kDecNaN;
        return d;
    }
    d.negative = std::signbit(x);
    if (std::isinf(x)) {
        d.exponent = kDecInfinity;
        return d;
    }
    if (x == 0) {
        d.negative = false;
        return d;
    }
    // The shortest round-trip digits are much cheaper than the full expansion.
    if (ToShortestDec(x, d) && RoundShortestAt(d, precision)) return d;
    // Replaces the whole record. Subnormal values and a precision above 15 also end up here.
    d = ToDec18(x);
    RoundHalfUpAt(d, precision);
    return d;
}

void RoundSig(Dec& d, int64_t n, bool halfEven) {
    if (n >= d.len) return;
    if (n <= 0) {
        d.len = 0;
        d.exponent = 0;
        return;
    }
    const int head = static_cast<int>(n);
    const char first = d.digits[head];
    bool up = first > '5';
    if (first == '5') {
        const bool tailNonZero =
            std::any_of(d.digits + head + 1, d.digits + d.len, [](char c) { return c != '0'; });
        const bool lastOdd = (d.digits[head - 1] - '0') % 2 == 1;
        // Cut to one digit, the ties 2.5 and 3.5 give 2 and 4 with halfEven, but 3 and 4 without
        // it.
        up = tailNonZero || !halfEven || lastOdd;
    }
    d.len = head;
    if (up && !IncrementAt(d, head)) {
        d.digits[0] = '1';
        d.len = 1;  // the zeros that follow the "1" are stripped anyway
        ++d.exponent;
    }
    StripTrailingZeros(d);
}

void RoundToDecimals(Dec& d, int64_t decimals) {
    if (d.len == 0) return;
    // The sum plus one is the number of digits up to the last kept place: 12.345 has exponent 1,
    // so two decimals keep four digits.
    if (decimals + d.exponent >= 0) {
        RoundSig(d, decimals + d.exponent + 1, false);
        return;
    }
    // Here the first digit lies past the last kept place. Rounding to 15 digits first lifts a
    // value just under a boundary: a 4 and sixteen nines with exponent -3 becomes 0.005, which two
    // decimals turn into 0.01. The carry may raise the exponent, so k is computed afresh.
    RoundSig(d, 15, true);
    const int64_t k = decimals + d.exponent;
    if (k >= 0) {
        RoundSig(d, k + 1, false);
    } else if (k == -1 && d.digits[0] >= '5') {
        d.digits[0] = '1';
        d.len = 1;
        d.exponent = static_cast<int32_t>(-decimals);
    } else {
        d = Dec();
    }
}

void RenderGeneral(const Dec& d, int p, int exponentDigits, std::string& out) {
    if (d.len == 0 && d.exponent == kDecNaN) {
        out += "NAN";
        return;
    }
    if (d.len == 0 && d.exponent == kDecInfinity) {
        out += d.negative ? "-INF" : "INF";
        return;
    }
    const bool scientific = d.exponent < -4 || d.exponent >= p;
    if (d.negative) out += '-';
    if (!scientific && d.exponent < 0) {
        out += '0';
        if (d.len > 0) {
            out += '.';
            AppendZeros(out, -static_cast<int64_t>(d.exponent) - 1);
            out.append(d.digits, d.len);
        }
        return;
    }
    // "12" with exponent 3 takes both digits and two added zeros, giving 1200.
    const int intDigits = scientific ? 1 : d.exponent + 1;
    const int taken = std::min(intDigits, d.len);
    out.append(d.digits, taken);
    AppendZeros(out, intDigits - taken);
    if (taken < d.len) {
        out += '.';
        out.append(d.digits + taken, d.len - taken);
    }
    if (scientific) {
        // A positive exponent gets no plus sign; with exponentDigits 2, exponent -7 is written
        // "E-07".
        out += 'E';
        if (d.exponent < 0) out += '-';
        char buf[16];
        const auto r = std::to_chars(buf, buf + sizeof buf, std::abs(d.exponent));
        AppendZeros(out, exponentDigits - (r.ptr - buf));
        out.append(buf, r.ptr);
    }
}

void RenderFixed(const Dec& d, std::string& out) {
    // Tested before the sign, so a record without digits cannot give "-0". Infinities and NaN also
    // have len 0 and must be handled before the call.
    if (d.len == 0) {
        out += '0';
        return;
    }
    if (d.negative) out += '-';
    if (d.exponent < 0) {
        out += "0.";
        AppendZeros(out, -static_cast<int64_t>(d.exponent) - 1);
        out.append(d.digits, d.len);
        return;
    }
    const int64_t intDigits = static_cast<int64_t>(d.exponent) + 1;
    const int taken = static_cast<int>(std::min<int64_t>(intDigits, d.len));
    out.append(d.digits, taken);
    AppendZeros(out, intDigits - taken);
    if (taken < d.len) {
        out += '.';
        out.append(d.digits + taken, d.len - taken);
    }
}

}  // namespace zorva
