#pragma once

// Decimal digit records behind the number-text functions: a double becomes
// significant digits plus a decimal exponent, is rounded on those digits and
// rendered in general or fixed form. Internal to the number formatters.

#include <cstdint>
#include <string>

namespace zorva {

// Value = digits[0] "." digits[1..len) x 10^exponent. Zero has len 0 and
// exponent 0; infinities have len 0 and exponent kDecInfinity, NaN
// kDecNaN.
struct Dec {
    static constexpr int kCapacity = 20;
    bool negative = false;
    int len = 0;
    int32_t exponent = 0;
    char digits[kCapacity] = {};
};

inline constexpr int32_t kDecInfinity = 2047;
inline constexpr int32_t kDecNaN = 2048;

// The 17-digit expansion of x (trailing zeros kept), as "%.16e" gives it.
// Zero of either sign is the zero record. x must be finite.
Dec ToDec17(double x);

// The correctly rounded 18-digit expansion of a finite non-zero x.
Dec ToDec18(double x);

// The shortest digits that read back as x, for normal (not subnormal,
// non-zero, finite) x; false otherwise. Rounding the exact value of such x to
// at most 15 digits gives these digits whenever they are no longer.
bool ToShortestDec(double x, Dec& d);

// Rounds shortest digits half up to `n` significant digits (1..15) when the
// result is certain to equal rounding the exact value of x there: true
// then. False when the digits after n lie too close to a tie to tell.
bool RoundShortestAt(Dec& d, int n);

// Keeps `n` digits of an 18-digit record, rounding half up on digit n+1 and
// dropping trailing zeros.
void RoundHalfUpAt(Dec& d, int n);

// At most `precision` significant digits, rounded half up on the 18-digit
// expansion; handles zero, infinities and NaN.
Dec FloatToDecimalDigits(double x, int precision);

// Keeps the first `n` digits, rounding half up (or half even when
// `halfEven`), strips trailing zeros; a carry off the front adds one to
// the exponent.
void RoundSig(Dec& d, int64_t n, bool halfEven);

// Rounds a 17-digit record to `decimals` places after the point (half away
// from zero); a value that rounds away entirely becomes the zero record.
void RoundToDecimals(Dec& d, int64_t decimals);

// General form: scientific when exponent < -4 or >= p, the exponent padded to
// `exponentDigits`; "INF", "-INF", "NAN" for the special records.
void RenderGeneral(const Dec& d, int p, int exponentDigits, std::string& out);

// Positional form of a finite record: "0" for zero, never an exponent.
void RenderFixed(const Dec& d, std::string& out);

}  // namespace zorva
