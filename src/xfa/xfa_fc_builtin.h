#pragma once

// The built-in functions of FormCalc: the table the compiler resolves names
// against, the category dispatchers the machine calls by builtin id, the
// value conversions the functions share, and the arithmetic, logical and
// string functions. Every function is pure (no node, data or document
// state), holds no state and may run on any thread; failures are
// EXfaFcError at position 0.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "xfa/xfa_value.h"

namespace zorva {

using XfaFcArgs = std::span<const TXfaValue>;
// Every built-in function: the arguments in call order, a count inside the
// row's bounds (the dispatchers check it), a new value back.
using XfaFcFn = TXfaValue (*)(XfaFcArgs args);

struct TXfaFcBuiltin {
    const char* name;
    int32_t category;  // 0 arithmetic, 1 logical, 2 string, 3 date and time
    int32_t minArgs;
    int32_t maxArgs;  // -1: no limit
    int32_t flag;     // stored, never read
};

// Indexed by builtin id.
extern const std::array<TXfaFcBuiltin, 38> XfaFcBuiltins;

// Longest text a built-in function builds (Space, Str, Concat, Replace,
// Stuff and the date functions): past it they raise kind 7, so a script
// cannot make one call allocate without bound.
inline constexpr size_t kXfaFcMaxResultBytes = size_t{64} << 20;

// The builtin id of a name, ASCII case ignored, nothing trimmed; -1 when none.
int XfaFcFindBuiltin(std::string_view name);

// Raises kind 4 "<name> expects <min>..<max> arguments, got <n>" when the
// count is outside the row of `id` (the compiler rejects such calls first).
void XfaFcCheckArgCount(int id, size_t count);

// Raises kind 7 "<what> result exceeds 64 MiB" past kXfaFcMaxResultBytes.
void XfaFcCheckResultSize(const char* what, size_t bytes);

// Shared conversions.
// Strict number: integers, floats, dates and times as their number, a string
// whose trimmed text is a plain decimal number; else kind 3.
double XfaFcAsFloat(const TXfaValue& v);
// As XfaFcAsFloat, but false (out 0) instead of an error, null included.
bool LTryNumeric(const TXfaValue& v, double& out);
// Integer: null 0, numbers rounded half to even, strings as an integer, a
// rounded number or 0.
int64_t LFcAsInt(const TXfaValue& v);
// Text: a date gives "yyyy-mm-dd", with " hh:nn:ss" when it has a fraction;
// a time "hh:nn:ss".
std::string LFcAsStr(const TXfaValue& v);
// As LFcAsStr, but a date never carries its time.
std::string LAsStr(const TXfaValue& v);
// -1, 0 or 1: numerically when both are numbers, else by the bytes of LAsStr.
int LCompare(const TXfaValue& a, const TXfaValue& b);
// ASCII letters and the full-width Latin letters re-cased; nothing else.
std::string LFcCaseConvert(std::string_view text, bool upper);

// Dispatchers: kind 2 for an id outside the category, kind 4 for an argument
// count outside the row.
extern const std::array<XfaFcFn, 12> XfaFcArithmeticFns;  // ids 0..11
extern const std::array<XfaFcFn, 6> XfaFcLogicalFns;      // ids 12..17

struct TXfaFcStringFunc {
    const char* name;
    int32_t id;
    int32_t minArgs;
    int32_t maxArgs;
    XfaFcFn fn;
};
extern const std::array<TXfaFcStringFunc, 14> XfaFcStringFuncs;  // ids 18..31

TXfaValue XfaFcCallArithmetic(int id, XfaFcArgs args);
bool XfaFcIsLogicalId(int id);
TXfaValue XfaFcCallLogical(int id, XfaFcArgs args);
TXfaValue XfaFcStringCall(int id, XfaFcArgs args);
// Row 0..13 of XfaFcStringFuncs by name, ASCII case ignored; -1 when none.
int XfaFcStringFind(std::string_view name);

}  // namespace zorva
