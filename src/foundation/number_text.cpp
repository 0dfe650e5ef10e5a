#include "foundation/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/decimal_digits.h"

namespace zorva {

namespace {

constexpr double kTwoPow63 = 9223372036854775808.0;

int64_t SaturatedToInt64(double integral) {
    if (std::isnan(integral)) return 0;
    if (integral >= kTwoPow63) return std::numeric_limits<int64_t>::max();
    if (integral < -kTwoPow63) return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(integral);
}

std::string GeneralText(double x, int precision, int exponentDigits) {
    std::string out;
    RenderGeneral(FloatToDecimalDigits(x, precision), precision, exponentDigits, out);
    return out;
}

// Digits of x rounded to `decimals` places. Starts from the shortest
// round-trip digits where that is safe; the 17-digit expansion may have an
// exponent one lower (9.99...96 against 10, only when the shortest form is a
// lone "1"), hence the margin on the low side.
Dec FixedDigits(double x, int64_t decimals) {
    Dec d;
    if (ToShortestDec(x, d)) {
        const int64_t n = decimals + d.exponent + 1;
        if (n >= 2 && n <= 15 && RoundShortestAt(d, static_cast<int>(n))) return d;
    }
    d = ToDec17(x);
    RoundToDecimals(d, decimals);
    return d;
}

// Positional text of a record from FixedDigits(x, 6) with |x| < 2^63: at
// most 20 digits, a sign, a point and six decimals. Trailing zeros of the
// fraction and a bare point are dropped.
char* RenderSixDecimals(const Dec& d, char* out) {
    if (d.len == 0) {
        *out++ = '0';
        return out;
    }
    if (d.negative) *out++ = '-';
    if (d.exponent < 0) {
        *out++ = '0';
        *out++ = '.';
        for (int32_t i = d.exponent + 1; i < 0; ++i) *out++ = '0';
        out = std::copy(d.digits, d.digits + d.len, out);
    } else {
        const int intDigits = d.exponent + 1;
        const int taken = std::min(intDigits, d.len);
        out = std::copy(d.digits, d.digits + taken, out);
        for (int i = taken; i < intDigits; ++i) *out++ = '0';
        if (taken < d.len) {
            *out++ = '.';
            out = std::copy(d.digits + taken, d.digits + d.len, out);
        }
    }
    return out;
}

// FormatFloatMask's clean-up: trailing zeros after a point, then a bare point.
char* DropTrailingZeros(char* begin, char* end) {
    if (std::find(begin, end, '.') == end) return end;
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
    return end;
}

// x * 10^6 rounded as FixedDigits(x, 6) rounds it, for magnitudes in
// [1e-5, 2^31) where the product is exact enough: false when the product's
// fraction lies too close to one half to tell. The 17-digit expansion that
// decides the rounding and the exact value both lie within 1.7e-16 of the
// product (relative), so a fraction clearly off one half rounds the same way.
bool ScaledMillionths(double magnitude, uint64_t& out) {
    if (!(magnitude >= 1e-5 && magnitude < 2147483648.0)) return false;
    const double product = magnitude * 1e6;  // below 2^53: its fraction is exact
    const double whole = std::floor(product);
    const double fraction = product - whole;
    if (std::fabs(fraction - 0.5) <= product * 4e-16) return false;
    out = static_cast<uint64_t>(whole) + (fraction > 0.5 ? 1 : 0);
    return true;
}

constexpr uint64_t kInt64Magnitude = uint64_t{1} << 63;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

class ArgCursor {
public:
    explicit ArgCursor(const std::vector<FmtArg>& args) : args_(args) {}

    // Once the list is used up every request gets the all-zero argument.
    const FmtArg& Next() {
        static const FmtArg kZero;
        return next_ < args_.size() ? args_[next_++] : kZero;
    }

private:
    const std::vector<FmtArg>& args_;
    size_t next_ = 0;
};

// Width or precision digits, saturating; 0 when there are none.
int64_t ReadDigits(const char*& p) {
    int64_t v = 0;
    for (; IsDigit(*p); ++p) v = std::min<int64_t>(v * 10 + (*p - '0'), std::numeric_limits<int32_t>::max());
    return v;
}

// A "*" width or precision: the next argument's signed value as a 32-bit int.
int64_t StarValue(ArgCursor& args) { return static_cast<int32_t>(args.Next().i64); }

std::string UnsignedText(uint64_t v, int base, int64_t precision) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, base);
    std::string digits(buf, r.ptr);
    if (base == 16) {
        std::transform(digits.begin(), digits.end(), digits.begin(),
                       [](char c) { return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c; });
    }
    if (precision > static_cast<int64_t>(digits.size())) {
        digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
    }
    return digits;
}

uint64_t UnsignedValue(const FmtArg& a) {
    return a.kind == FmtKind::Unsigned ? a.u64 : static_cast<uint64_t>(a.i64);
}

// Converts one directive; false for an unknown conversion letter.
bool Convert(char conversion, int64_t precision, ArgCursor& args, std::string& text) {
    switch (conversion) {
        case 'd': {
            const int64_t v = args.Next().i64;
            const uint64_t magnitude =
                v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
            text = (v < 0 ? "-" : "") + UnsignedText(magnitude, 10, precision);
            return true;
        }
        case 'u':
            text = UnsignedText(UnsignedValue(args.Next()), 10, precision);
            return true;
        case 'x':
        case 'X':
            text = UnsignedText(UnsignedValue(args.Next()), 16, precision);
            return true;
        case 'f':
            text = FloatToFixedInv(args.Next().real, precision < 0 ? 2 : static_cast<int>(precision));
            return true;
        case 'g':
            text =
                GeneralText(args.Next().real,
                            precision < 0 ? 15 : static_cast<int>(std::clamp<int64_t>(precision, 2, 17)), 3);
            return true;
        case 's':
            text = args.Next().text;
            if (precision >= 0 && static_cast<int64_t>(text.size()) > precision) {
                text.resize(static_cast<size_t>(precision));
            }
            return true;
        default:
            return false;
    }
}

// Decimal or (with allowHex) "$"/"0x" hexadecimal integer with an optional
// sign. Decimal values must fit int64; hexadecimal ones are a 64-bit pattern.
bool ParseInteger(std::string_view s, bool allowHex, int64_t& out) {
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    bool hex = false;
    if (allowHex && i < s.size() && s[i] == '$') {
        hex = true;
        i += 1;
    } else if (allowHex && i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        hex = true;
        i += 2;
    }
    if (i == s.size()) return false;
    uint64_t v = 0;
    const char* end = s.data() + s.size();
    const auto r = std::from_chars(s.data() + i, end, v, hex ? 16 : 10);
    if (r.ec != std::errc() || r.ptr != end) return false;
    if (!hex && v > (negative ? kInt64Magnitude : kInt64Magnitude - 1)) return false;
    out = static_cast<int64_t>(negative ? uint64_t{0} - v : v);
    return true;
}

// Whole-text check of [sign] digits [. digits] [(E|e) [sign] digits] with at
// least one mantissa digit.
bool IsStrictDecimal(std::string_view s) {
    size_t i = 0;
    auto digits = [&] {
        const size_t start = i;
        while (i < s.size() && IsDigit(s[i])) ++i;
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        if (digits() == 0) return false;
    }
    return i == s.size();
}

// For text from_chars reports out of range: true when the value is too large
// (the first significant digit stands above the units), false when too small.
bool IsOverflowText(std::string_view s) {
    size_t i = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    int64_t firstDigit = -1;  // decimal exponent of the first non-zero digit
    int64_t intDigits = 0;
    bool seen = false;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
        if (seen || s[i] != '0') ++intDigits, seen = true;
    }
    if (seen) {
        firstDigit = intDigits - 1;
    } else if (i < s.size() && s[i] == '.') {
        for (++i; i < s.size() && s[i] == '0'; ++i) --firstDigit;
    }
    while (i < s.size() && s[i] != 'e' && s[i] != 'E') ++i;
    int64_t exponent = 0;
    if (i < s.size()) {
        ++i;
        const bool negative = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        for (; i < s.size(); ++i) exponent = std::min<int64_t>(exponent * 10 + (s[i] - '0'), 1000000000);
        if (negative) exponent = -exponent;
    }
    return firstDigit + exponent > 0;
}

}  // namespace

int64_t RoundHalfEven(double x) { return SaturatedToInt64(std::nearbyint(x)); }

int64_t TruncToInt64(double x) { return SaturatedToInt64(std::trunc(x)); }

std::string IntToStr(int64_t v) {
    char buf[24];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string FloatToStrInv(double x) { return GeneralText(x, 15, 0); }

std::string FloatToGeneralInv(double x, int precision, int exponentDigits) {
    return GeneralText(x, std::clamp(precision, 2, 17), exponentDigits);
}

std::string FloatToFixedInv(double x, int decimals) {
    if (!std::isfinite(x)) return FloatToStrInv(x);
    std::string out;
    RenderFixed(FixedDigits(x, decimals), out);
    if (decimals > 0) {
        size_t point = out.find('.');
        if (point == std::string::npos) {
            point = out.size();
            out += '.';
        }
        const size_t have = out.size() - point - 1;
        if (have < static_cast<size_t>(decimals)) out.append(static_cast<size_t>(decimals) - have, '0');
    }
    return out;
}

std::string FormatFloatMask(const char* mask, double x) {
    // Every PDF real goes through here, and PDF has no exponent form and no
    // NaN or infinity: always positional text.
    if (!std::isfinite(x)) return "0";
    const char* point = mask ? std::strchr(mask, '.') : nullptr;
    const int64_t decimals = point ? static_cast<int64_t>(std::strlen(point + 1)) : 0;
    std::string out;
    RenderFixed(FixedDigits(x, decimals), out);
    if (out.find('.') != std::string::npos) {
        while (out.back() == '0') out.pop_back();
        if (out.back() == '.') out.pop_back();
    }
    return out;
}

namespace {

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

void PutPair(char* out, uint32_t twoDigits) { std::memcpy(out, kDigitPairs + 2 * twoDigits, 2); }

// Decimal digits of v, two at a time from a table and straight into place:
// content streams hold millions of small numbers.
char* WriteDecimal(char* out, uint32_t v) {
    const int digits = v < 10           ? 1
                       : v < 100        ? 2
                       : v < 1000       ? 3
                       : v < 10000      ? 4
                       : v < 100000     ? 5
                       : v < 1000000    ? 6
                       : v < 10000000   ? 7
                       : v < 100000000  ? 8
                       : v < 1000000000 ? 9
                                        : 10;
    char* const end = out + digits;
    char* p = end;
    while (v >= 100) {
        p -= 2;
        PutPair(p, v % 100);
        v /= 100;
    }
    if (v >= 10)
        PutPair(p - 2, v);
    else
        p[-1] = static_cast<char>('0' + v);
    return end;
}

}  // namespace

char* WriteContentNumber(char* out, double x) {
    const double magnitude = std::fabs(x);
    if (magnitude < 2147483648.0) {
        // Below 2^31 the truncated value is exact, so comparing it tells an
        // integral x without a floor; -0 writes as "0".
        const auto whole = static_cast<int64_t>(x);
        if (static_cast<double>(whole) == x) {
            if (whole < 0) *out++ = '-';
            return WriteDecimal(out, static_cast<uint32_t>(whole < 0 ? -whole : whole));
        }
    } else {
        if (!(magnitude < kTwoPow63)) {
            *out++ = '0';
            return out;
        }
        if (std::floor(x) == x)
            return std::to_chars(out, out + kContentNumberChars, static_cast<int64_t>(x)).ptr;
    }
    uint64_t millionths = 0;
    if (!ScaledMillionths(magnitude, millionths))
        return DropTrailingZeros(out, RenderSixDecimals(FixedDigits(x, 6), out));
    // At least 10 millionths: never a zero that would need its sign dropped.
    if (std::signbit(x)) *out++ = '-';
    // Below 2^31 x 10^6, so the whole part fits 32 bits.
    out = WriteDecimal(out, static_cast<uint32_t>(millionths / 1000000));
    const auto fraction = static_cast<uint32_t>(millionths % 1000000);
    if (fraction != 0) {
        *out++ = '.';
        PutPair(out, fraction / 10000);
        PutPair(out + 2, fraction / 100 % 100);
        PutPair(out + 4, fraction % 100);
        int digits = 6;
        while (out[digits - 1] == '0') --digits;
        out += digits;
    }
    return out;
}

std::string Format(const char* fmt, const std::vector<FmtArg>& args) {
    std::string out;
    if (!fmt) return out;
    ArgCursor cursor(args);
    for (const char* p = fmt; *p;) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* directive = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        bool left = *p == '-';
        if (left) ++p;
        int64_t width = 0;
        if (*p == '*') {
            ++p;
            width = StarValue(cursor);
            if (width < 0) {  // as in C, a negative width from "*" left-justifies
                left = true;
                width = -width;
            }
        } else {
            width = ReadDigits(p);
        }
        int64_t precision = -1;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                ++p;
                precision = std::max<int64_t>(StarValue(cursor), -1);
            } else {
                precision = ReadDigits(p);
            }
        }
        if (*p == '\0') {  // an unpaired "%" at the end stays as written
            out.append(directive, p);
            break;
        }
        std::string text;
        const char conversion = *p++;
        if (!Convert(conversion, precision, cursor, text)) {
            out += '%';
            out += conversion;
            continue;
        }
        const size_t pad =
            width > static_cast<int64_t>(text.size()) ? static_cast<size_t>(width) - text.size() : 0;
        if (!left) out.append(pad, ' ');
        out += text;
        if (left) out.append(pad, ' ');
    }
    return out;
}

bool TryStrToInt64AllowHex(std::string_view s, int64_t& out) { return ParseInteger(s, true, out); }

bool TryStrToInt64(std::string_view s, int64_t& out) { return ParseInteger(s, false, out); }

bool TryStrToFloatInv(std::string_view s, double& out) {
    if (!IsStrictDecimal(s)) return false;
    // from_chars takes no "+", and reports overflow and underflow instead of
    // rounding them to an infinity or zero.
    const std::string_view body = s[0] == '+' ? s.substr(1) : s;
    double v = 0;
    const auto r = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
    if (r.ec == std::errc::result_out_of_range) {
        v = IsOverflowText(s) ? std::numeric_limits<double>::infinity() : 0.0;
        if (s[0] == '-') v = -v;
    } else if (r.ec != std::errc() || r.ptr != body.data() + body.size()) {
        return false;
    }
    out = v;
    return true;
}

bool TryStrToFloat(std::string_view s, double& out) { return TryStrToFloatInv(s, out); }

}  // namespace zorva
