/*
 * Evaluates FormCalc's built-in functions over a span of already computed values. A name is looked
 * up in the row table, and its index there is the id that the three category dispatchers take. A
 * dispatcher maps the id to a slot, checks the argument count against the row, then calls the
 * function, which reads its required arguments by position without further checks. Most functions
 * hand a null argument back as null, and the aggregates skip nulls. Arithmetic converts strictly
 * and raises on text that is not a number, while the string functions convert leniently. Results
 * that can outgrow their inputs are sized before they are built.
 */
#include "xfa/xfa_fc_builtin.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>

#include "foundation/checked_int.h"
#include "foundation/date_text.h"
#include "foundation/number_text.h"
#include "foundation/strings.h"

namespace zorva {

// Row order is a contract: the index is the id that compiled CALL instructions carry and the
// dispatchers turn into array slots. Rows 0 to 11 must line up with XfaFcArithmeticFns, 12 to 17
// with XfaFcLogicalFns and 18 to 31 with XfaFcStringFuncs; the date and time rows follow at 32 to
// 37. A row put in the middle shifts each later id.
const std::array<TXfaFcBuiltin, 38> XfaFcBuiltins = {{
    {"Abs", 0, 1, 1, 1},     {"Ceil", 0, 1, 1, 1},     {"Floor", 0, 1, 1, 1},    {"Round", 0, 1, 2, 1},
    {"Mod", 0, 2, 2, 1},     {"Sum", 0, 1, -1, 1},     {"Count", 0, 1, -1, 0},   {"Avg", 0, 1, -1, 1},
    {"Min", 0, 1, -1, 1},    {"Max", 0, 1, -1, 1},     {"Pow", 0, 2, 2, 0},      {"Sqrt", 0, 1, 1, 0},
    {"If", 1, 3, 3, 1},      {"Choose", 1, 2, -1, 1},  {"Exists", 1, 1, 1, 1},   {"HasValue", 1, 1, 1, 1},
    {"Oneof", 1, 2, -1, 1},  {"Within", 1, 3, 3, 1},   {"At", 2, 2, 2, 1},       {"Concat", 2, 1, -1, 1},
    {"Left", 2, 2, 2, 1},    {"Len", 2, 1, 1, 1},      {"Lower", 2, 1, 2, 1},    {"Ltrim", 2, 1, 1, 1},
    {"Replace", 2, 2, 3, 1}, {"Right", 2, 2, 2, 1},    {"Rtrim", 2, 1, 1, 1},    {"Space", 2, 1, 1, 1},
    {"Str", 2, 1, 3, 1},     {"Stuff", 2, 3, 4, 1},    {"Substr", 2, 3, 3, 1},   {"Upper", 2, 1, 2, 1},
    {"Date", 3, 0, 0, 1},    {"Date2Num", 3, 1, 3, 1}, {"Num2Date", 3, 1, 3, 1}, {"Time", 3, 0, 0, 1},
    {"DateFmt", 3, 0, 2, 1}, {"TimeFmt", 3, 0, 2, 1},
}};

int XfaFcFindBuiltin(std::string_view name) {
    for (size_t i = 0; i < XfaFcBuiltins.size(); ++i)
        if (dstr::SameText(XfaFcBuiltins[i].name, name)) return static_cast<int>(i);
    return -1;
}

// An id outside the table returns quietly, since the dispatchers have already ruled on the id.
// With no upper limit maxArgs is -1 and the too-many test is skipped, so calling Sum with no
// argument fails on the lower bound and its message reads "1..-1".
void XfaFcCheckArgCount(int id, size_t count) {
    if (id < 0 || static_cast<size_t>(id) >= XfaFcBuiltins.size()) return;
    const TXfaFcBuiltin& row = XfaFcBuiltins[static_cast<size_t>(id)];
    const bool tooFew = count < static_cast<size_t>(row.minArgs);
    const bool tooMany = row.maxArgs >= 0 && count > static_cast<size_t>(row.maxArgs);
    if (tooFew || tooMany) {
        XfaFcErr(kXfaFcErrArgCount, 0,
                 std::string(row.name) + " expects " + IntToStr(row.minArgs) + ".." + IntToStr(row.maxArgs) +
                     " arguments, got " + IntToStr(static_cast<int64_t>(std::min<size_t>(count, INT64_MAX))));
    }
}

// Call this before allocating, with the size the result would have. Exactly 64 MiB passes. Callers
// whose size does not fit size_t pass SIZE_MAX, which is past the limit and so raises.
void XfaFcCheckResultSize(const char* what, size_t bytes) {
    if (bytes > kXfaFcMaxResultBytes)
        XfaFcErr(kXfaFcErrInternal, 0, std::string(what) + " result exceeds 64 MiB");
}

namespace {

// Surrounding blanks are trimmed first, so " 12 " counts as the number 12. The conversions, the
// truth test and the comparison all go through here and agree on which strings are numeric.
bool TryStrictNumber(std::string_view text, double& out) { return TryStrToFloat(dstr::Trim(text), out); }

[[noreturn]] void StringConversionError(const std::string& text) {
    XfaFcErr(kXfaFcErrNumber, 0, "Cannot convert string \"" + text + "\" to a number");
}

// The checked form of the cast of an integral double: NaN gives 0 and values
// beyond the int64 range saturate, never undefined behaviour.
int64_t IntegralToInt64(double integral) { return TruncToInt64(integral); }

// Two's-complement wrapping, as the integer sum of Sum promises.
int64_t WrapAdd(int64_t a, int64_t b) {
    // Signed overflow is undefined in C++, so the addition is done unsigned, where it wraps: the
    // largest int64 plus 1 gives the smallest one.
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Half away from zero, in double, so that nothing is converted yet.
double RoundHalfAway(double x) { return x >= 0 ? std::trunc(x + 0.5) : std::trunc(x - 0.5); }

// Decides the condition of If. A numeric string is judged by its number and other text by whether
// it is empty, so "0.0" is false, "no" is true and "" is false.
bool Truth(const TXfaValue& v) {
    switch (v.kind) {
        case kXfaVInteger:
            return v.integer != 0;
        case kXfaVString: {
            double x = 0;
            if (TryStrictNumber(v.text, x)) return x != 0;
            return !v.text.empty();
        }
        case kXfaVNull:
            return false;
        default:
            return v.number != 0;  // NaN is true
    }
}

// There is no bounds check here: the index must be below the row's minimum argument count, which
// the dispatcher has verified before the call.
const TXfaValue& At(XfaFcArgs args, size_t i) { return args[i]; }

// Tests an optional argument. One that was left out and one passed as null look the same to the
// caller, and both select the default.
bool Has(XfaFcArgs args, size_t i) { return args.size() > i && !XfaIsNullV(args[i]); }

// ---- arithmetic ----

TXfaValue FnXfaAbs(XfaFcArgs args) {
    const TXfaValue& v = At(args, 0);
    if (XfaIsNullV(v)) return XfaVNull();
    if (v.kind == kXfaVInteger) {
        // The most negative integer has no positive twin; it stays itself.
        const uint64_t u = static_cast<uint64_t>(v.integer);
        // Negating as unsigned avoids the overflow that -v.integer would have for the most
        // negative value; -5 becomes 5 by the same path.
        return XfaVInt(static_cast<int64_t>(v.integer < 0 ? uint64_t{0} - u : u));
    }
    return XfaVFloat(std::fabs(XfaFcAsFloat(v)));
}

// Ceil(-1.5) gives -1 and Floor(-1.5) gives -2, both as integers. A float too large for int64
// saturates at the end of the range instead of failing.
TXfaValue CeilOrFloor(XfaFcArgs args, bool ceil) {
    const TXfaValue& v = At(args, 0);
    if (XfaIsNullV(v)) return XfaVNull();
    if (v.kind == kXfaVInteger) return XfaVInt(v.integer);  // exact past 2^53 too
    const double x = XfaFcAsFloat(v);
    return XfaVInt(IntegralToInt64(ceil ? std::ceil(x) : std::floor(x)));
}

TXfaValue FnXfaCeil(XfaFcArgs args) { return CeilOrFloor(args, true); }
TXfaValue FnXfaFloor(XfaFcArgs args) { return CeilOrFloor(args, false); }

// Rounds to d decimals by scaling, rounding half away from zero and scaling back. Round(1.25, 1)
// computes 12.5, then 13, then 1.3, and a negative count rounds left of the point, so Round(1234,
// -2) gives 1200. With d equal to 0 the result is an integer value, otherwise a float. A null in
// either argument gives null.
TXfaValue FnXfaRound(XfaFcArgs args) {
    const TXfaValue& v = At(args, 0);
    if (XfaIsNullV(v)) return XfaVNull();
    if (args.size() > 1 && XfaIsNullV(args[1])) return XfaVNull();
    const double x = XfaFcAsFloat(v);
    int32_t d = 0;
    if (args.size() > 1) {
        // A double holds 15 to 17 significant digits: more digits either way
        // change nothing, so any count, however large, clamps to +-15.
        const double digits = std::trunc(XfaFcAsFloat(args[1]));
        const int64_t wide = IntegralToInt64(digits);
        d = static_cast<int32_t>(std::clamp<int64_t>(wide, -15, 15));
    }
    if (d == 0) {
        if (v.kind == kXfaVInteger) return XfaVInt(v.integer);
        return XfaVInt(IntegralToInt64(RoundHalfAway(x)));
    }
    // y stays a double: below 2^53 it equals the 64-bit integer the rounding
    // names, above it x·f is already whole, so huge values keep their size.
    const double f = std::pow(10.0, d);
    // Scaling can overflow: 1e300 with 15 digits would become infinite. Such a value has no
    // decimals left to round, so it is returned as it came; NaN and infinity leave here too.
    if (!std::isfinite(x * f)) return XfaVFloat(x);
    const double y = RoundHalfAway(x * f);
    return XfaVFloat(y / f);
}

// The result takes the sign of the dividend in both branches, as the quotient is truncated toward
// zero: Mod(-7, 3) is -1, and Mod(7.5, -2) truncates -3.75 to -3 and gives 7.5 - 6 = 1.5. Two
// integers stay in integer arithmetic, which is exact past 2^53.
TXfaValue FnXfaMod(XfaFcArgs args) {
    const TXfaValue& a = At(args, 0);
    const TXfaValue& b = At(args, 1);
    if (XfaIsNullV(a) || XfaIsNullV(b)) return XfaVNull();
    if (a.kind == kXfaVInteger && b.kind == kXfaVInteger) {
        if (b.integer == 0) XfaFcErr(kXfaFcErrDivZero, 0, "Mod by zero");
        if (b.integer == -1) return XfaVInt(0);  // the most negative integer by -1 would trap
        return XfaVInt(a.integer % b.integer);
    }
    const double x = XfaFcAsFloat(a);
    const double y = XfaFcAsFloat(b);
    if (y == 0) XfaFcErr(kXfaFcErrDivZero, 0, "Mod by zero");
    return XfaVFloat(x - std::trunc(x / y) * y);
}

// Both totals run side by side because a later argument may turn the result into a float. The
// integer total is used when each non-null argument was an integer; a numeric string counts as a
// float, so Sum(1, "2") is the float 3. With nothing but nulls the sum is null, not 0.
TXfaValue FnXfaSum(XfaFcArgs args) {
    bool any = false, allInt = true;
    int64_t isum = 0;
    double fsum = 0;
    for (const TXfaValue& v : args) {
        if (XfaIsNullV(v)) continue;
        any = true;
        if (v.kind == kXfaVInteger) {
            isum = WrapAdd(isum, v.integer);
            fsum += static_cast<double>(v.integer);
        } else {
            fsum += XfaFcAsFloat(v);
            allInt = false;
        }
    }
    if (!any) return XfaVNull();
    return allInt ? XfaVInt(isum) : XfaVFloat(fsum);
}

// Tests for null alone, so an empty string is counted. Unlike the other aggregates it answers 0,
// not null, when all arguments are null.
TXfaValue FnXfaCount(XfaFcArgs args) {
    int64_t n = 0;
    for (const TXfaValue& v : args)
        if (!XfaIsNullV(v)) ++n;
    return XfaVInt(n);
}

// Nulls count neither in the sum nor in the divisor: Avg(1, null, 4) is 5 / 2 = 2.5. The zero test
// also keeps the division from running on an empty set.
TXfaValue FnXfaAvg(XfaFcArgs args) {
    double sum = 0;
    int64_t n = 0;
    for (const TXfaValue& v : args) {
        if (XfaIsNullV(v)) continue;
        sum += XfaFcAsFloat(v);
        ++n;
    }
    if (n == 0) return XfaVNull();
    return XfaVFloat(sum / static_cast<double>(n));
}

// One scan serves Min and Max. Two integers are compared as integers because neighbours past 2^53
// can share one double; a mixed pair is compared as doubles. The result is an integer only if all
// non-null arguments were, so Max(3, 2.5) is the float 3. An argument that is not numeric raises
// even if it could not win.
TXfaValue MinOrMax(XfaFcArgs args, bool wantMax) {
    const TXfaValue* best = nullptr;
    double bestX = 0;
    bool allInt = true;
    for (const TXfaValue& v : args) {
        if (XfaIsNullV(v)) continue;
        const double x = XfaFcAsFloat(v);
        if (v.kind != kXfaVInteger) allInt = false;
        bool better;
        if (!best) {
            better = true;
        } else if (v.kind == kXfaVInteger && best->kind == kXfaVInteger) {
            better = wantMax ? v.integer > best->integer : v.integer < best->integer;
        } else {
            better = wantMax ? x > bestX : x < bestX;  // NaN never replaces
        }
        if (better) best = &v, bestX = x;
    }
    if (!best) return XfaVNull();
    return allInt ? XfaVInt(best->integer) : XfaVFloat(bestX);
}

TXfaValue FnXfaMin(XfaFcArgs args) { return MinOrMax(args, false); }
TXfaValue FnXfaMax(XfaFcArgs args) { return MinOrMax(args, true); }

// Domain and range problems raise no error here: std::pow's infinity or NaN becomes the result, so
// Pow(-8, 0.5) is NaN.
TXfaValue FnXfaPow(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0)) || XfaIsNullV(At(args, 1))) return XfaVNull();
    const double x = XfaFcAsFloat(args[0]);
    const double y = XfaFcAsFloat(args[1]);
    return XfaVFloat(std::pow(x, y));
}

// A negative argument raises instead of giving NaN. A NaN argument fails the comparison and passes
// through as NaN.
TXfaValue FnXfaSqrt(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    const double x = XfaFcAsFloat(args[0]);
    if (x < 0) XfaFcErr(kXfaFcErrInternal, 0, "Sqrt of a negative number");
    return XfaVFloat(std::sqrt(x));
}

// ---- logical ----

TXfaValue XfaFcIf(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    return Truth(args[0]) ? args[1] : args[2];
}

// The first argument is a 1-based index, and as it sits at args[0], value n is simply args[n].
// Halves round to even, so Choose(2.5, "a", "b", "c") gives "b". An index that is not numeric
// counts as 0, and one outside the list gives an empty string.
TXfaValue XfaFcChoose(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    double x = 0;
    const int64_t n = LTryNumeric(args[0], x) ? RoundHalfEven(x) : 0;
    if (n >= 1 && static_cast<uint64_t>(n) < args.size()) return args[static_cast<size_t>(n)];
    return XfaVStr("");
}

TXfaValue XfaFcExists(XfaFcArgs args) { return XfaVInt(XfaIsNullV(At(args, 0)) ? 0 : 1); }

// Differs from Exists in the empty string, which exists but has no value. A string of blanks still
// has one.
TXfaValue XfaFcHasValue(XfaFcArgs args) {
    const TXfaValue& v = At(args, 0);
    const bool empty = XfaIsNullV(v) || (v.kind == kXfaVString && v.text.empty());
    return XfaVInt(empty ? 0 : 1);
}

// Each candidate is compared by LCompare, so "5" matches 5. A null is not skipped: it compares as
// empty text and therefore matches "" and another null.
TXfaValue XfaFcOneof(XfaFcArgs args) {
    for (size_t i = 1; i < args.size(); ++i)
        if (LCompare(args[0], args[i]) == 0) return XfaVInt(1);
    return XfaVInt(0);
}

// Both bounds are inclusive. Each is compared on its own, so one comparison can be numeric and the
// other by text if the bounds are of different kinds.
TXfaValue XfaFcWithin(XfaFcArgs args) {
    for (size_t i = 0; i < 3; ++i)
        if (XfaIsNullV(At(args, i))) return XfaVNull();
    return XfaVInt(LCompare(args[0], args[1]) >= 0 && LCompare(args[0], args[2]) <= 0 ? 1 : 0);
}

// ---- string ----

// Bytes [from, from + count) of s, both already inside it.
std::string Slice(const std::string& s, uint64_t from, uint64_t count) {
    return s.substr(static_cast<size_t>(from), static_cast<size_t>(count));
}

// Answers a 1-based byte position, with 0 for not found: At("abcd", "cd") finds offset 2 and gives
// 3. An empty search text is found at 1, even in an empty string.
TXfaValue XfaFcFnAt(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0)) || XfaIsNullV(At(args, 1))) return XfaVNull();
    const std::string s1 = LFcAsStr(args[0]);
    const std::string s2 = LFcAsStr(args[1]);
    if (s2.empty()) return XfaVInt(1);
    const size_t at = s1.find(s2);
    return XfaVInt(at == std::string::npos ? 0 : static_cast<int64_t>(at) + 1);
}

TXfaValue XfaFcFnConcat(XfaFcArgs args) {
    bool any = false;
    std::string out;
    for (const TXfaValue& v : args) {
        if (XfaIsNullV(v)) continue;
        any = true;
        const std::string s = LFcAsStr(v);
        // Checked before each append, so out stays within the limit between rounds. Capping the
        // new part at one byte over the limit keeps the sum from overflowing size_t and still
        // trips the check.
        XfaFcCheckResultSize("Concat", out.size() + std::min(s.size(), kXfaFcMaxResultBytes + 1));
        out += s;
    }
    return any ? XfaVStr(std::move(out)) : XfaVNull();
}

// The count is in bytes. It is compared with the length before the subtraction for Right, which
// would wrap if the count were larger. Right("abcd", 2) slices 2 bytes from offset 2 and gives
// "cd"; a count below 1 gives an empty string.
TXfaValue LeftOrRight(XfaFcArgs args, bool left) {
    if (XfaIsNullV(At(args, 0)) || XfaIsNullV(At(args, 1))) return XfaVNull();
    std::string s = LFcAsStr(args[0]);
    const int64_t n = LFcAsInt(args[1]);
    if (n < 1) return XfaVStr("");
    const uint64_t un = static_cast<uint64_t>(n);
    if (un >= s.size()) return XfaVStr(std::move(s));
    return XfaVStr(left ? Slice(s, 0, un) : Slice(s, s.size() - un, un));
}

TXfaValue XfaFcFnLeft(XfaFcArgs args) { return LeftOrRight(args, true); }
TXfaValue XfaFcFnRight(XfaFcArgs args) { return LeftOrRight(args, false); }

// The length is in bytes, so a character that takes three bytes in UTF-8 adds 3. Left, Right,
// Substr, Stuff and At use the same unit, and their positions can be combined.
TXfaValue XfaFcFnLen(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    return XfaVInt(static_cast<int64_t>(LFcAsStr(args[0]).size()));
}

TXfaValue XfaFcFnLower(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    return XfaVStr(LFcCaseConvert(LFcAsStr(args[0]), false));
}

TXfaValue XfaFcFnUpper(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    return XfaVStr(LFcCaseConvert(LFcAsStr(args[0]), true));
}

// The cast matters where char is signed: a byte of 0x80 or more would be negative, pass the
// comparison and be trimmed off the end of UTF-8 text.
bool IsTrimByte(char c) { return static_cast<unsigned char>(c) <= 0x20; }

TXfaValue XfaFcFnLtrim(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    const std::string s = LFcAsStr(args[0]);
    size_t i = 0;
    while (i < s.size() && IsTrimByte(s[i])) ++i;
    return XfaVStr(s.substr(i));
}

TXfaValue XfaFcFnRtrim(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    std::string s = LFcAsStr(args[0]);
    size_t n = s.size();
    while (n > 0 && IsTrimByte(s[n - 1])) --n;
    s.resize(n);
    return XfaVStr(std::move(s));
}

TXfaValue XfaFcFnReplace(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    const std::string s = LFcAsStr(args[0]);
    // Nothing to search for, whether null or empty, returns the text unchanged. An empty search
    // text must also stop here because the counting loop below would find it at each position
    // without moving forward.
    if (XfaIsNullV(At(args, 1))) return XfaVStr(s);
    const std::string find = LFcAsStr(args[1]);
    if (find.empty()) return XfaVStr(s);
    const std::string rep = Has(args, 2) ? LFcAsStr(args[2]) : std::string();
    // Size the result before building it: many hits times a long replacement
    // grows far beyond both inputs.
    uint64_t hits = 0;
    // Matches do not overlap, as each search resumes behind the last hit. For "aaaa" with "aa"
    // replaced by "bbb" this counts 2 hits, and the size is 4 + 2 * (3 - 2) = 6. A replacement no
    // longer than the search text cannot grow the result, so it needs no size check.
    for (size_t at = s.find(find); at != std::string::npos; at = s.find(find, at + find.size())) ++hits;
    if (rep.size() > find.size()) {
        const auto grow = TryMul<uint64_t>(hits, rep.size() - find.size());
        const auto total = grow ? TryAdd<uint64_t>(*grow, s.size()) : std::nullopt;
        XfaFcCheckResultSize("Replace",
                             total ? static_cast<size_t>(std::min<uint64_t>(*total, SIZE_MAX)) : SIZE_MAX);
    }
    return XfaVStr(dstr::ReplaceAll(s, find, rep));
}

TXfaValue XfaFcFnSpace(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    const int64_t n = LFcAsInt(args[0]);
    if (n < 1) return XfaVStr("");
    // The count comes from the script, so it is tested before the string is allocated. Clamping to
    // SIZE_MAX keeps a narrower size_t from cutting a huge count down to one that passes.
    XfaFcCheckResultSize("Space", static_cast<uint64_t>(n) > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(n));
    return XfaVStr(std::string(static_cast<size_t>(n), ' '));
}

// Formats a number right-aligned in a field of w bytes with p decimals, by default 10 and 0.
// Str(2.5, 5, 1) gives two spaces and "2.5", while Str(2.5, 3, 2) needs at least 4 bytes and gives
// "***". Text that is not numeric prints as 0, and a width below 1 gives an empty string.
TXfaValue XfaFcFnStr(XfaFcArgs args) {
    if (XfaIsNullV(At(args, 0))) return XfaVNull();
    double v = 0;
    if (!LTryNumeric(args[0], v)) v = 0;
    int64_t w = Has(args, 1) ? LFcAsInt(args[1]) : 10;
    int64_t p = Has(args, 2) ? LFcAsInt(args[2]) : 0;
    if (w < 1) w = 0;
    if (p < 1) p = 0;
    XfaFcCheckResultSize("Str", static_cast<uint64_t>(w) > SIZE_MAX ? SIZE_MAX : static_cast<size_t>(w));
    const size_t width = static_cast<size_t>(w);
    // With p decimals the text holds at least "0." and p digits; when that
    // cannot fit, the answer is asterisks and the digits need not be made.
    if (p > 0 && static_cast<uint64_t>(p) + 2 > width) return XfaVStr(std::string(width, '*'));
    // The test above leaves p at most width - 2, and width is within 64 MiB, so the narrowing to
    // int loses nothing.
    const std::string t = FloatToFixedInv(v, static_cast<int>(p));
    if (t.size() > width) return XfaVStr(std::string(width, '*'));
    return XfaVStr(std::string(width - t.size(), ' ') + t);
}

// Deletes bytes at a 1-based start and inserts text there. For Stuff("ABCDE", 3, 2, "xy") the
// prefix length is 2, the suffix starts at 4 and is 1 long, giving "ABxyE". A start below 1
// becomes 1, one past the end becomes the last byte, and a delete count below 1 deletes nothing.
TXfaValue XfaFcFnStuff(XfaFcArgs args) {
    for (size_t i = 0; i < 3; ++i)
        if (XfaIsNullV(At(args, i))) return XfaVNull();
    const std::string s = LFcAsStr(args[0]);
    const std::string ins = Has(args, 3) ? LFcAsStr(args[3]) : std::string();
    const uint64_t len = s.size();
    const int64_t start = LFcAsInt(args[1]);
    const int64_t del = LFcAsInt(args[2]);
    uint64_t st = start < 1 ? 1 : static_cast<uint64_t>(start);
    if (st > len) st = len;  // 0 for an empty s
    const uint64_t d = del < 1 ? 0 : static_cast<uint64_t>(del);
    const uint64_t prefixLen = st == 0 ? 0 : st - 1;
    // 0-based start of the suffix, kept from wrapping past the end.
    const uint64_t from = prefixLen + std::min(d, len);
    const uint64_t suffixLen = from >= len ? 0 : len - from;
    XfaFcCheckResultSize(
        "Stuff", static_cast<size_t>(prefixLen + suffixLen) + std::min(ins.size(), kXfaFcMaxResultBytes + 1));
    return XfaVStr(Slice(s, 0, prefixLen) + ins + (suffixLen ? Slice(s, from, suffixLen) : std::string()));
}

// The start is 1-based and the count is cut to what remains: Substr("ABCDE", 4, 9) takes min(9, 5
// - 4 + 1) = 2 bytes, "DE". A start below 1 becomes 1 without shortening the count, so
// Substr("ABC", 0, 2) is "AB".
TXfaValue XfaFcFnSubstr(XfaFcArgs args) {
    for (size_t i = 0; i < 3; ++i)
        if (XfaIsNullV(At(args, i))) return XfaVNull();
    const std::string s = LFcAsStr(args[0]);
    const int64_t start = LFcAsInt(args[1]);
    const int64_t count = LFcAsInt(args[2]);
    const uint64_t len = s.size();
    if (count < 1) return XfaVStr("");
    const uint64_t st = start < 1 ? 1 : static_cast<uint64_t>(start);
    if (st > len) return XfaVStr("");
    return XfaVStr(Slice(s, st - 1, std::min(static_cast<uint64_t>(count), len - st + 1)));
}

}  // namespace

// ---- conversions ----

double XfaFcAsFloat(const TXfaValue& v) {
    switch (v.kind) {
        case kXfaVNull:
            // XfaFcErr does not return, so control cannot fall into the integer case.
            XfaFcErr(kXfaFcErrNumber, 0, "Cannot convert null to a number");
        case kXfaVInteger:
            return static_cast<double>(v.integer);
        case kXfaVString: {
            double x = 0;
            if (!TryStrictNumber(v.text, x)) StringConversionError(v.text);
            return x;
        }
        default:
            return v.number;
    }
}

// The return value, not out, tells a real 0 from a value that is no number, as out is 0 in both
// cases.
bool LTryNumeric(const TXfaValue& v, double& out) {
    out = 0;
    switch (v.kind) {
        case kXfaVNull:
            return false;
        case kXfaVInteger:
            out = static_cast<double>(v.integer);
            return true;
        case kXfaVString: {
            double x = 0;
            if (!TryStrictNumber(v.text, x)) return false;
            out = x;
            return true;
        }
        default:
            out = v.number;
            return true;
    }
}

// Halves go to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. This differs from Round, which
// rounds halves away from zero.
int64_t LFcAsInt(const TXfaValue& v) {
    switch (v.kind) {
        case kXfaVNull:
            return 0;
        case kXfaVInteger:
            return v.integer;
        case kXfaVString: {
            const std::string t = dstr::Trim(v.text);
            int64_t i = 0;
            // The integer reading is tried before the float one so that a long digit string keeps
            // its exact value past 2^53.
            if (TryStrToInt64(t, i)) return i;
            double x = 0;
            if (TryStrToFloat(t, x)) return RoundHalfEven(x);
            return 0;
        }
        default:
            return RoundHalfEven(v.number);
    }
}

namespace {

std::string AsStr(const TXfaValue& v, bool dateTime) {
    switch (v.kind) {
        case kXfaVNull:
            return "";
        case kXfaVInteger:
            return IntToStr(v.integer);
        case kXfaVFloat:
            return FloatToStrInv(v.number);
        case kXfaVString:
            return v.text;
        case kXfaVDate: {
            const bool fraction = dateTime && v.number != std::trunc(v.number);
            // The stored day number is one less than the day count FormatDateTime works with,
            // hence the + 1.
            return FormatDateTime(fraction ? "yyyy-mm-dd hh:nn:ss" : "yyyy-mm-dd", v.number + 1);
        }
        case kXfaVTime:
            // A time is held in milliseconds and FormatDateTime takes a fraction of a day, so
            // 43200000 becomes 0.5.
            return FormatDateTime("hh:nn:ss", v.number / 86400000.0);
        default:
            return "";
    }
}

}  // namespace

std::string LFcAsStr(const TXfaValue& v) { return AsStr(v, true); }
std::string LAsStr(const TXfaValue& v) { return AsStr(v, false); }

// The numeric reading needs both sides: "10" against 9 compares as numbers and gives 1, but "10"
// against "9a" compares as text and gives -1. A NaN on either side of a numeric comparison yields
// 0, the same as equal. Null is not numeric and compares as empty text.
int LCompare(const TXfaValue& a, const TXfaValue& b) {
    if (a.kind == kXfaVInteger && b.kind == kXfaVInteger)  // exact past 2^53
        return a.integer < b.integer ? -1 : a.integer > b.integer ? 1 : 0;
    double x = 0, y = 0;
    if (LTryNumeric(a, x) && LTryNumeric(b, y)) return x < y ? -1 : x > y ? 1 : 0;
    const std::string s = LAsStr(a);
    const std::string t = LAsStr(b);
    const int c = s.compare(t);  // char_traits<char> compares as unsigned char
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// Both cases of a letter have the same byte length, so the text is changed in place and keeps its
// size. Other multi-byte letters pass through unchanged.
std::string LFcCaseConvert(std::string_view text, bool upper) {
    std::string out(text);
    for (size_t i = 0; i < out.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(out[i]);
        if (c == 0xEF && i + 2 < out.size()) {
            const unsigned char b1 = static_cast<unsigned char>(out[i + 1]);
            const unsigned char b2 = static_cast<unsigned char>(out[i + 2]);
            if ((b1 & 0xC0) == 0x80 && (b2 & 0xC0) == 0x80) {
                // Rebuilds the code point of a three-byte sequence led by 0xEF: EF BC A1 gives
                // 0xFF21. Adding 0x20 makes 0xFF41, which is EF BD 81, so the middle byte changes
                // too and both trailing bytes are written back.
                uint32_t cp = 0xF000 + ((b1 & 0x3Fu) << 6) + (b2 & 0x3Fu);
                if (!upper && cp >= 0xFF21 && cp <= 0xFF3A) cp += 0x20;
                if (upper && cp >= 0xFF41 && cp <= 0xFF5A) cp -= 0x20;
                out[i + 1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
                out[i + 2] = static_cast<char>(0x80 | (cp & 0x3F));
            }
            i += 2;
            continue;
        }
        if (!upper && c >= 'A' && c <= 'Z') out[i] = static_cast<char>(c + 32);
        if (upper && c >= 'a' && c <= 'z') out[i] = static_cast<char>(c - 32);
    }
    return out;
}

// ---- tables and dispatch ----

const std::array<XfaFcFn, 12> XfaFcArithmeticFns = {
    FnXfaAbs,   FnXfaCeil, FnXfaFloor, FnXfaRound, FnXfaMod, FnXfaSum,
    FnXfaCount, FnXfaAvg,  FnXfaMin,   FnXfaMax,   FnXfaPow, FnXfaSqrt,
};

// The slot is the id less 12, so the order must follow rows 12 to 17 of XfaFcBuiltins.
const std::array<XfaFcFn, 6> XfaFcLogicalFns = {
    XfaFcIf, XfaFcChoose, XfaFcExists, XfaFcHasValue, XfaFcOneof, XfaFcWithin,
};

// A call is indexed by id less 18 and its count is checked against XfaFcBuiltins, not against the
// bounds here. The two tables must therefore agree row by row.
const std::array<TXfaFcStringFunc, 14> XfaFcStringFuncs = {{
    {"At", 18, 2, 2, XfaFcFnAt},
    {"Concat", 19, 1, -1, XfaFcFnConcat},
    {"Left", 20, 2, 2, XfaFcFnLeft},
    {"Len", 21, 1, 1, XfaFcFnLen},
    {"Lower", 22, 1, 2, XfaFcFnLower},
    {"Ltrim", 23, 1, 1, XfaFcFnLtrim},
    {"Replace", 24, 2, 3, XfaFcFnReplace},
    {"Right", 25, 2, 2, XfaFcFnRight},
    {"Rtrim", 26, 1, 1, XfaFcFnRtrim},
    {"Space", 27, 1, 1, XfaFcFnSpace},
    {"Str", 28, 1, 3, XfaFcFnStr},
    {"Stuff", 29, 3, 4, XfaFcFnStuff},
    {"Substr", 30, 3, 3, XfaFcFnSubstr},
    {"Upper", 31, 1, 2, XfaFcFnUpper},
}};

TXfaValue XfaFcCallArithmetic(int id, XfaFcArgs args) {
    // The cast turns a negative id into a large unsigned value, so one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(id) >= XfaFcArithmeticFns.size())
        XfaFcErr(kXfaFcErrFunction, 0, "Arithmetic builtin id out of range: " + IntToStr(id));
    XfaFcCheckArgCount(id, args.size());
    return XfaFcArithmeticFns[static_cast<size_t>(id)](args);
}

bool XfaFcIsLogicalId(int id) { return id >= 12 && id <= 17; }

TXfaValue XfaFcCallLogical(int id, XfaFcArgs args) {
    // An id below 12 wraps to a large slot and fails the same test as one above 17. The string
    // dispatcher uses this trick with 18.
    const unsigned slot = static_cast<unsigned>(id) - 12u;
    if (slot >= XfaFcLogicalFns.size()) {
        XfaFcErr(kXfaFcErrFunction, 0,
                 "XfaFcCallLogical: id " + IntToStr(id) + " is not a Logical-category builtin (12..17)");
    }
    XfaFcCheckArgCount(id, args.size());
    return XfaFcLogicalFns[slot](args);
}

TXfaValue XfaFcStringCall(int id, XfaFcArgs args) {
    const unsigned slot = static_cast<unsigned>(id) - 18u;
    if (slot >= XfaFcStringFuncs.size()) {
        XfaFcErr(kXfaFcErrFunction, 0,
                 "XfaFcStringCall: builtin id " + IntToStr(id) + " is not in the String category (18..31)");
    }
    XfaFcCheckArgCount(id, args.size());
    return XfaFcStringFuncs[slot].fn(args);
}

// Returns a slot in the string table, not a builtin id; the id is the slot plus 18, or the row's
// own id field.
int XfaFcStringFind(std::string_view name) {
    for (size_t i = 0; i < XfaFcStringFuncs.size(); ++i)
        if (dstr::SameText(XfaFcStringFuncs[i].name, name)) return static_cast<int>(i);
    return -1;
}

}  // namespace zorva
