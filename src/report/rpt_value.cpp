/*
 * Implements the report value: constructors, conversions to a C++ type, and the operators built on
 * them. The binary operators first let a null operand decide, then pick a result by the pair of
 * kinds, and hand what remains to the As conversions, which parse strings and raise for kinds they
 * cannot convert. The logical operators go through TriOf instead and accept only booleans and
 * nulls. No state is shared between calls.
 */
#include "report/rpt_value.h"

#include <cmath>
#include <cstring>
#include <string_view>
#include <utility>

#include "foundation/date_text.h"
#include "foundation/number_text.h"
#include "report/rpt_error.h"

namespace zorva {

const char* const kRptValueKindNames[6] = {"null", "boolean", "integer", "float", "date", "string"};

// The range test comes before the index, so a kind outside the enum cannot read past the table.
const char* RptValueKindName(TRptValueKind kind) {
    return kind >= kRptVNull && kind <= kRptVStr ? kRptValueKindNames[kind] : "?";
}

namespace {

constexpr int32_t kErrOperand = 3004;
constexpr int32_t kErrDivZero = 3005;

[[noreturn]] void OperandError(const std::string& message) { ExprErr(kErrOperand, 0, message); }

[[noreturn]] void StringConvertError(const std::string& text, const char* target) {
    OperandError("Cannot convert string \"" + text + "\" to " + target);
}

[[noreturn]] void KindConvertError(TRptValueKind kind, const char* target) {
    OperandError(std::string("Cannot convert ") + RptValueKindName(kind) + " to " + target);
}

// Strings are parsed without the blanks and control bytes around them.
std::string_view Trimmed(const std::string& s) {
    // The view points into s, so s must outlive it. Bytes are compared as unsigned, since UTF-8
    // bytes from 0x80 up could otherwise be negative and be trimmed as blanks.
    std::string_view v(s);
    while (!v.empty() && static_cast<unsigned char>(v.front()) <= 0x20) v.remove_prefix(1);
    while (!v.empty() && static_cast<unsigned char>(v.back()) <= 0x20) v.remove_suffix(1);
    return v;
}

// Integer arithmetic wraps modulo 2^64; done on unsigned values so that no
// signed overflow ever happens.
int64_t WrapAdd(int64_t a, int64_t b) {
    // For example, the largest int64 plus 1 gives the smallest int64.
    return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
int64_t WrapSub(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}
int64_t WrapMul(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) * static_cast<uint64_t>(b));
}

// The kinds ValCompare may mix freely; a date takes part through its serial.
bool IsNumberOrDate(const TRptValue& v) {
    return v.kind == kRptVInt || v.kind == kRptVFloat || v.kind == kRptVDate;
}

bool IsIntOrFloat(const TRptValue& v) { return v.kind == kRptVInt || v.kind == kRptVFloat; }

// The left operand converts first, so its error wins when both are bad.
template <typename Op>
TRptValue FloatResult(const TRptValue& left, const TRptValue& right, Op op) {
    // Two statements fix the order, which C++ leaves open for the arguments of a call.
    const double a = AsFloatV(left);
    const double b = AsFloatV(right);
    return RVFloat(op(a, b));
}

// a raised to |n| by binary exponentiation, reciprocal for negative n.
double PowInt(double a, int64_t n) {
    // Negating in unsigned arithmetic also gives the right magnitude for INT64_MIN, which has no
    // positive int64 counterpart.
    uint64_t e = n < 0 ? uint64_t{0} - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    double result = 1.0;
    double base = a;
    // Each set bit of e multiplies in the matching power of a. For n = 5 (binary 101) result takes
    // a, base grows to a^2 and a^4, and result ends as a * a^4.
    while (e != 0) {
        if (e & 1) result *= base;
        e >>= 1;
        if (e != 0) base *= base;
    }
    return n < 0 ? 1.0 / result : result;
}

// Orders by unsigned byte value, then by length, so "ab" sorts before "abc" and "B" before "a". No
// locale or case folding is involved.
int CompareBytes(const std::string& a, const std::string& b) {
    const size_t common = a.size() < b.size() ? a.size() : b.size();
    const int c = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);
    if (c != 0) return c < 0 ? -1 : 1;
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

}  // namespace

TRptValue RVNull() { return TRptValue{}; }

TRptValue RVBool(bool b) {
    TRptValue v;
    v.kind = kRptVBool;
    v.boolean = b;
    return v;
}

TRptValue RVInt(int64_t i) {
    TRptValue v;
    v.kind = kRptVInt;
    v.integer = i;
    return v;
}

TRptValue RVFloat(double d) {
    TRptValue v;
    v.kind = kRptVFloat;
    v.number = d;
    return v;
}

TRptValue RVDate(double serial) {
    TRptValue v;
    v.kind = kRptVDate;
    v.number = serial;
    return v;
}

TRptValue RVStr(std::string s) {
    TRptValue v;
    v.kind = kRptVStr;
    v.text = std::move(s);
    return v;
}

bool IsNullV(const TRptValue& v) { return v.kind == kRptVNull; }

bool IsNumericV(const TRptValue& v) { return IsIntOrFloat(v); }

// Numbers are not taken as truth values here, unlike in AsCond, so a logical operator raises 3004
// on an integer operand.
int TriOf(const TRptValue& v) {
    if (v.kind == kRptVNull) return kRptTriUnknown;
    if (v.kind == kRptVBool) return v.boolean ? kRptTriTrue : kRptTriFalse;
    OperandError(std::string("Boolean operand expected, got ") + RptValueKindName(v.kind));
}

// Strings and dates raise 3004, even an empty string.
bool AsCond(const TRptValue& v) {
    switch (v.kind) {
        case kRptVNull:
            return false;
        case kRptVBool:
            return v.boolean;
        case kRptVInt:
            return v.integer != 0;
        case kRptVFloat:
            return v.number != 0.0;  // a NaN is true
        default:
            OperandError(std::string("Condition must be boolean or numeric, got ") +
                         RptValueKindName(v.kind));
    }
}

// Null and date have no integer form and raise 3004. The arithmetic operators test for null before
// converting, so there only a date gets that far.
int64_t AsIntV(const TRptValue& v) {
    switch (v.kind) {
        case kRptVBool:
            return v.boolean ? 1 : 0;
        case kRptVInt:
            return v.integer;
        case kRptVFloat:
            // Saturates beyond the int64 range and gives 0 for a NaN.
            return RoundHalfEven(v.number);
        case kRptVStr: {
            int64_t out = 0;
            if (!TryStrToInt64(Trimmed(v.text), out)) StringConvertError(v.text, "integer");
            return out;
        }
        default:
            KindConvertError(v.kind, "integer");
    }
}

// A date yields its serial, which is how dates enter arithmetic that has no date rule of its own.
// Integers beyond 2^53 may lose their lowest digits, and null raises 3004.
double AsFloatV(const TRptValue& v) {
    switch (v.kind) {
        case kRptVBool:
            return v.boolean ? 1.0 : 0.0;
        case kRptVInt:
            return static_cast<double>(v.integer);
        case kRptVFloat:
        case kRptVDate:
            return v.number;
        case kRptVStr: {
            double out = 0.0;
            if (!TryStrToFloat(Trimmed(v.text), out)) StringConvertError(v.text, "number");
            return out;
        }
        default:
            KindConvertError(v.kind, "number");
    }
}

// Numbers are taken as serials unchanged. Booleans are refused here, though AsFloatV accepts them.
double AsDateV(const TRptValue& v) {
    switch (v.kind) {
        case kRptVInt:
            return static_cast<double>(v.integer);
        case kRptVFloat:
        case kRptVDate:
            return v.number;
        case kRptVStr: {
            DateSerial out = 0.0;
            if (!TryStrToDateTime(Trimmed(v.text), out)) StringConvertError(v.text, "date");
            return out;
        }
        default:
            KindConvertError(v.kind, "date");
    }
}

// Null gives empty text. A date shows its time only when the serial has a fraction: 45000.0 prints
// the date alone, 45000.5 the date and time.
std::string AsStrV(const TRptValue& v) {
    switch (v.kind) {
        case kRptVBool:
            return v.boolean ? "True" : "False";
        case kRptVInt:
            return IntToStr(v.integer);
        case kRptVFloat:
            return FloatToStrInv(v.number);
        case kRptVDate:
            return FormatDateTime(v.number == std::floor(v.number) ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss",
                                  v.number);
        case kRptVStr:
            return v.text;
        default:
            return std::string();
    }
}

// The order of the tests sets the result kind. Whatever matches no rule is added as floats, so a
// date plus a date gives a plain float, and so does an integer plus a float.
TRptValue ValAdd(const TRptValue& left, const TRptValue& right) {
    if (IsNullV(left) || IsNullV(right)) return RVNull();
    // Only two strings concatenate: "1" + "2" is "12", while "1" + 2 falls through to the float
    // rule and gives 3.0.
    if (left.kind == kRptVStr && right.kind == kRptVStr) return RVStr(left.text + right.text);
    if (left.kind == kRptVDate && IsIntOrFloat(right)) return RVDate(left.number + AsFloatV(right));
    if (IsIntOrFloat(left) && right.kind == kRptVDate) return RVDate(AsFloatV(left) + right.number);
    if (left.kind == kRptVInt && right.kind == kRptVInt) return RVInt(WrapAdd(left.integer, right.integer));
    return FloatResult(left, right, [](double a, double b) { return a + b; });
}

TRptValue ValSub(const TRptValue& left, const TRptValue& right) {
    if (IsNullV(left) || IsNullV(right)) return RVNull();
    // The difference of two dates is a float count of serial units, not a date. A number minus a
    // date has no rule here and also ends as a float.
    if (left.kind == kRptVDate && right.kind == kRptVDate) return RVFloat(left.number - right.number);
    if (left.kind == kRptVDate && IsIntOrFloat(right)) return RVDate(left.number - AsFloatV(right));
    if (left.kind == kRptVInt && right.kind == kRptVInt) return RVInt(WrapSub(left.integer, right.integer));
    return FloatResult(left, right, [](double a, double b) { return a - b; });
}

TRptValue ValMul(const TRptValue& left, const TRptValue& right) {
    if (IsNullV(left) || IsNullV(right)) return RVNull();
    // Two integers stay an integer and wrap on overflow; a float, boolean, date or string on
    // either side makes the result a float.
    if (left.kind == kRptVInt && right.kind == kRptVInt) return RVInt(WrapMul(left.integer, right.integer));
    return FloatResult(left, right, [](double a, double b) { return a * b; });
}

TRptValue ValDivide(const TRptValue& left, const TRptValue& right) {
    if (IsNullV(left) || IsNullV(right)) return RVNull();
    // Division works in floats even for two integers, so 7 / 2 is 3.5. The divisor is converted
    // and tested first, so a zero divisor is reported even when the left operand could not be
    // converted.
    const double divisor = AsFloatV(right);
    if (divisor == 0.0) ExprErr(kErrDivZero, 0, "Division by zero");
    return RVFloat(AsFloatV(left) / divisor);
}

TRptValue ValMod(const TRptValue& left, const TRptValue& right) {
    if (IsNullV(left) || IsNullV(right)) return RVNull();
    // Both operands are made integers first, so a float divisor of 0.4 rounds to 0 and raises
    // 3005.
    const int64_t divisor = AsIntV(right);
    if (divisor == 0) ExprErr(kErrDivZero, 0, "Modulo by zero");
    // Converted before the -1 shortcut, so a bad left operand still raises. The result takes the
    // sign of the dividend: -7 modulo 3 is -1.
    const int64_t dividend = AsIntV(left);
    // Modulo -1 is always 0; computing it would trap on INT64_MIN.
    if (divisor == -1) return RVInt(0);
    return RVInt(dividend % divisor);
}

TRptValue ValPow(const TRptValue& left, const TRptValue& right) {
    if (IsNullV(left) || IsNullV(right)) return RVNull();
    const double a = AsFloatV(left);
    const double b = AsFloatV(right);
    // Tested first, so anything convertible to the power 0 is 1, including 0 and NaN.
    if (b == 0.0) return RVFloat(1.0);
    if (a == 0.0 && b > 0.0) return RVFloat(0.0);
    // Whole exponents are multiplied out, which keeps the sign of a negative base: -2 to the power
    // 3 is -8. The bound limits PowInt to 31 rounds and keeps infinite exponents out of the
    // integer conversion.
    if (b == std::trunc(b) && std::fabs(b) <= 2147483647.0) return RVFloat(PowInt(a, TruncToInt64(b)));
    // The logarithm of a negative base is NaN, and so is the result.
    return RVFloat(std::exp(std::log(a) * b));
}

TRptValue ValNeg(const TRptValue& v) {
    switch (v.kind) {
        case kRptVNull:
            return RVNull();
        case kRptVFloat:
            return RVFloat(-v.number);  // flips the sign bit: 0.0 becomes -0.0
        case kRptVInt:
            // The smallest int64 has no positive counterpart and wraps back to itself.
            return RVInt(WrapSub(0, v.integer));
        default:
            // Booleans, dates and strings are refused, though the binary operators convert them.
            OperandError(std::string("Unary minus requires a number, got ") + RptValueKindName(v.kind));
    }
}

TRptValue ValNot(const TRptValue& v) {
    const int t = TriOf(v);
    if (t == kRptTriUnknown) return RVNull();
    return RVBool(t == kRptTriFalse);
}

TRptValue ValAnd3(const TRptValue& left, const TRptValue& right) {
    // Both sides are checked before either decides, so false combined with a number raises 3004
    // instead of giving false.
    const int a = TriOf(left);
    const int b = TriOf(right);
    // False settles the result even against null, so this test must precede the null test.
    if (a == kRptTriFalse || b == kRptTriFalse) return RVBool(false);
    if (a == kRptTriUnknown || b == kRptTriUnknown) return RVNull();
    return RVBool(true);
}

TRptValue ValOr3(const TRptValue& left, const TRptValue& right) {
    const int a = TriOf(left);
    const int b = TriOf(right);
    // True settles the result even against null; only then can a null make it unknown.
    if (a == kRptTriTrue || b == kRptTriTrue) return RVBool(true);
    if (a == kRptTriUnknown || b == kRptTriUnknown) return RVNull();
    return RVBool(false);
}

// Reduces the pair to a sign c, then reads the operator off it. No strings are parsed here: a
// string against a number raises 3004, although ValAdd would convert it.
TRptValue ValCompare(TRptCmpOp op, const TRptValue& left, const TRptValue& right) {
    if (IsNullV(left) || IsNullV(right)) return RVNull();
    int c = 0;
    if (left.kind == kRptVStr && right.kind == kRptVStr) {
        c = CompareBytes(left.text, right.text);
    } else if (left.kind == kRptVBool && right.kind == kRptVBool) {
        c = static_cast<int>(left.boolean) - static_cast<int>(right.boolean);
    } else if (IsNumberOrDate(left) && IsNumberOrDate(right)) {
        // Integers are compared as integers because doubles merge neighbours beyond 2^53:
        // 9007199254740993 and 9007199254740992 would look equal.
        if (left.kind == kRptVInt && right.kind == kRptVInt) {
            c = left.integer < right.integer ? -1 : (left.integer > right.integer ? 1 : 0);
        } else {
            const double a = AsFloatV(left);
            const double b = AsFloatV(right);
            c = a < b ? -1 : (a > b ? 1 : 0);  // a NaN compares equal to everything
        }
    } else {
        OperandError(std::string("Cannot compare ") + RptValueKindName(left.kind) + " with " +
                     RptValueKindName(right.kind));
    }
    switch (op) {
        case kRptCmpEq:
            return RVBool(c == 0);
        case kRptCmpNe:
            return RVBool(c != 0);
        case kRptCmpLt:
            return RVBool(c < 0);
        case kRptCmpLe:
            return RVBool(c <= 0);
        case kRptCmpGt:
            return RVBool(c > 0);
        case kRptCmpGe:
            return RVBool(c >= 0);
    }
    return RVBool(false);  // not an operator: no relation holds
}

}  // namespace zorva
