#pragma once

// The one value type of the report engine: literals, fields, variables,
// parameters, aggregate results and function arguments. The operations
// below are the expression language's semantics: the compiler folds
// constants with them and the virtual machine runs them. All are pure;
// every failure is an ERptExprError with code 3004 or 3005 at position 0.

#include <cstdint>
#include <string>

namespace zorva {

enum TRptValueKind : int32_t {
    kRptVNull = 0,
    kRptVBool = 1,
    kRptVInt = 2,
    kRptVFloat = 3,
    kRptVDate = 4,  // number holds a DateSerial
    kRptVStr = 5,
};

// Names of the kinds as messages show them, indexed by the kind.
extern const char* const kRptValueKindNames[6];

// The kind's name; "?" for a value outside the table.
const char* RptValueKindName(TRptValueKind kind);

// Every field is present whatever the kind; those the kind does not use stay
// zero, false or empty, so two values compare field by field.
struct TRptValue {
    TRptValueKind kind = kRptVNull;
    bool boolean = false;
    int64_t integer = 0;
    double number = 0.0;  // float, or the DateSerial of a date
    std::string text;     // UTF-8
};

enum TRptCmpOp : int32_t {
    kRptCmpEq = 0,
    kRptCmpNe = 1,
    kRptCmpLt = 2,
    kRptCmpLe = 3,
    kRptCmpGt = 4,
    kRptCmpGe = 5,
};

// Results of TriOf.
inline constexpr int kRptTriFalse = 0;
inline constexpr int kRptTriTrue = 1;
inline constexpr int kRptTriUnknown = 2;

TRptValue RVNull();
TRptValue RVBool(bool b);
TRptValue RVInt(int64_t i);
TRptValue RVFloat(double d);
TRptValue RVDate(double serial);
TRptValue RVStr(std::string s);

bool IsNullV(const TRptValue& v);
// Integer and float; a date is not numeric here.
bool IsNumericV(const TRptValue& v);

// Three-valued truth of a boolean or null operand.
int TriOf(const TRptValue& v);
// Truth of a condition: null is false, numbers are true when not zero.
bool AsCond(const TRptValue& v);
int64_t AsIntV(const TRptValue& v);
double AsFloatV(const TRptValue& v);
double AsDateV(const TRptValue& v);
// Never fails.
std::string AsStrV(const TRptValue& v);

// Binary arithmetic: a null operand on either side gives null.
TRptValue ValAdd(const TRptValue& left, const TRptValue& right);
TRptValue ValSub(const TRptValue& left, const TRptValue& right);
TRptValue ValMul(const TRptValue& left, const TRptValue& right);
TRptValue ValDivide(const TRptValue& left, const TRptValue& right);
TRptValue ValMod(const TRptValue& left, const TRptValue& right);
TRptValue ValPow(const TRptValue& left, const TRptValue& right);
TRptValue ValNeg(const TRptValue& v);

// Kleene logic over TriOf.
TRptValue ValNot(const TRptValue& v);
TRptValue ValAnd3(const TRptValue& left, const TRptValue& right);
TRptValue ValOr3(const TRptValue& left, const TRptValue& right);

// A boolean, or null when either side is null.
TRptValue ValCompare(TRptCmpOp op, const TRptValue& left, const TRptValue& right);

}  // namespace zorva
