#pragma once

// Number text for every writer and reader of the engine. Locale-independent:
// the decimal point is always ".", there is no grouping, the exponent letter
// is "E". Stateless and safe on any thread.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva {

// Nearest integer, ties to even (2.5 -> 2, 3.5 -> 4). NaN gives 0; values
// beyond the int64 range saturate.
int64_t RoundHalfEven(double x);

// Truncates toward zero (-2.9 -> -2). NaN gives 0; values beyond the int64
// range saturate.
int64_t TruncToInt64(double x);

// Decimal text of a signed 64-bit value.
std::string IntToStr(int64_t v);

// General text with 15 significant digits; exponent form below 1e-4 and from
// 1e15 ("1E20", "1E-5"); "INF", "-INF", "NAN" for non-finite values.
std::string FloatToStrInv(double x);

// General text with `precision` significant digits (clamped to 2..17); the
// exponent is left-padded with "0" to `exponentDigits` digits.
std::string FloatToGeneralInv(double x, int precision, int exponentDigits);

// Fixed text with exactly `decimals` digits after the point (none when 0 or
// negative; negative values round to tens, hundreds...). Rounds half away
// from zero on the 17-digit expansion. Non-finite values give the general form.
std::string FloatToFixedInv(double x, int decimals);

// Fixed text with at most as many decimals as `mask` has characters after its
// first "." ("0.######": up to six); trailing zeros and point dropped. Always
// plain PDF number syntax: never an exponent, "0" for NaN and infinities and
// for magnitudes that round to zero.
std::string FormatFloatMask(const char* mask, double x);

// Room for every text WriteContentNumber writes.
inline constexpr size_t kContentNumberChars = 32;

// The content-stream form of a number, written to out (kContentNumberChars
// bytes) without allocating; returns the end of the text. Integral values
// as IntToStr gives them, others as FormatFloatMask("0.######", x). x must
// be finite with a magnitude below 2^63; anything else writes "0".
char* WriteContentNumber(char* out, double x);

enum class FmtKind : int32_t { Signed, Unsigned, Real, Text };

// One argument of Format. Only the field of its kind is set.
struct FmtArg {
    FmtKind kind = FmtKind::Signed;
    int64_t i64 = 0;
    uint64_t u64 = 0;
    double real = 0.0;
    std::string text;

    FmtArg() = default;
    template <std::signed_integral T>
    FmtArg(T v) : kind(FmtKind::Signed), i64(v) {}
    template <std::unsigned_integral T>
    FmtArg(T v) : kind(FmtKind::Unsigned), u64(v) {}
    template <std::floating_point T>
    FmtArg(T v) : kind(FmtKind::Real), real(v) {}
    FmtArg(std::string v) : kind(FmtKind::Text), text(std::move(v)) {}
    FmtArg(std::string_view v) : kind(FmtKind::Text), text(v) {}
    FmtArg(const char* v) : kind(FmtKind::Text), text(v ? v : "") {}
};

// printf-like formatting with %d %u %x %X %f %g %s, "-", width and precision
// (digits or "*"), "%%". Unknown conversions are copied as written; missing
// arguments format as zero or empty text.
std::string Format(const char* fmt, const std::vector<FmtArg>& args);

// Strict parsers: they accept the whole text or fail, and leave `out`
// untouched on failure.

// Optional sign, then decimal digits, or "$"/"0x"/"0X" and hexadecimal
// digits (taken as a 64-bit pattern). Fails on overflow.
bool TryStrToInt64AllowHex(std::string_view s, int64_t& out);

// Optional sign and decimal digits only. Fails on overflow.
bool TryStrToInt64(std::string_view s, int64_t& out);

// Optional sign, digits with an optional ".", optional exponent; no blanks,
// "inf", "nan" or hexadecimal. Overflow gives an infinity, underflow zero.
bool TryStrToFloatInv(std::string_view s, double& out);

// The same syntax as TryStrToFloatInv (the data-cell parser of reports).
bool TryStrToFloat(std::string_view s, double& out);

}  // namespace zorva
