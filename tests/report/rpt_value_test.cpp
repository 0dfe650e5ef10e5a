/*
 * Tests the report engine's value type: arithmetic, three-valued logic, comparison, conversions
 * and the builders that make values. Most tests are tables of cases run by one loop, and a result
 * is turned into a "kind:content" string so that a right number of the wrong kind still fails.
 * Errors have a table of their own, which checks code, position and exact message. The functions
 * under test take values and return new ones, so the cases share no state and their order does not
 * matter.
 */
#include "report/rpt_value.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>

#include "report/rpt_error.h"

namespace {

using namespace zorva;

// The ends of the 64-bit range drive the wrapping, saturation and exact comparison cases.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Shortest round-trip text of a double, independent of the engine's writer.
std::string Num(double d) {
    // to_chars writes no terminating zero, so the string is built up to r.ptr. 64 bytes are ample
    // for the shortest form of any double.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, r.ptr);
}

// A value as "kind:content", so one string states both kind and value.
std::string Show(const TRptValue& v) {
    switch (v.kind) {
        case kRptVNull:
            return "null";
        case kRptVBool:
            return v.boolean ? "true" : "false";
        case kRptVInt:
            return "int:" + std::to_string(v.integer);
        case kRptVFloat:
            return "float:" + Num(v.number);
        case kRptVDate:
            return "date:" + Num(v.number);
        case kRptVStr:
            return "str:" + v.text;
        default:
            return "?";
    }
}

// A value of a kind no builder makes.
TRptValue OfKind(int32_t kind) {
    TRptValue v;
    // The cast makes kinds outside the named ones, such as 9, so that tests reach the fallback
    // answers for an unknown kind.
    v.kind = static_cast<TRptValueKind>(kind);
    return v;
}

using BinaryOp = TRptValue (*)(const TRptValue&, const TRptValue&);

TEST(RptValueArithmetic, ResultKindsAndValues) {
    // A half is exact in binary, so adding 1 or subtracting 0.5 gives an exact result and the text
    // can be compared literally.
    const TRptValue date = RVDate(45000.5);
    // Some expected values worked out: kMax * 2 is 2^64 - 2, which is -2 in 64 wrapped bits. 7.5
    // lies halfway and goes to the even 8, and 8 MOD 2 is 0. Date 45001 minus 45000.5 leaves 0.5,
    // a span of days and so no longer a date.
    struct Case {
        const char* what;
        BinaryOp op;
        TRptValue left, right;
        const char* expected;
    } cases[] = {
        {"string + string concatenates", ValAdd, RVStr("10"), RVStr("5"), "str:105"},
        {"string + integer adds as floats", ValAdd, RVStr("10"), RVInt(5), "float:15"},
        {"string * integer multiplies as floats", ValMul, RVStr("10"), RVInt(5), "float:50"},
        {"a boolean counts as 1", ValAdd, RVBool(true), RVInt(1), "float:2"},
        {"integer + integer wraps", ValAdd, RVInt(kMax), RVInt(1), "int:-9223372036854775808"},
        {"integer - integer wraps", ValSub, RVInt(kMin), RVInt(1), "int:9223372036854775807"},
        {"integer * integer wraps", ValMul, RVInt(kMax), RVInt(2), "int:-2"},
        {"null on the right gives null", ValAdd, RVStr("x"), RVNull(), "null"},
        {"null on the left gives null before division", ValDivide, RVNull(), RVInt(0), "null"},
        {"null gives null before modulo", ValMod, RVInt(7), RVNull(), "null"},
        {"null gives null in power", ValPow, RVNull(), RVInt(0), "null"},
        {"null gives null in subtraction", ValSub, RVNull(), RVStr("a"), "null"},
        {"null gives null in multiplication", ValMul, RVNull(), RVDate(1), "null"},
        {"date + integer is a date", ValAdd, date, RVInt(1), "date:45001.5"},
        {"integer + date is a date", ValAdd, RVInt(1), date, "date:45001.5"},
        {"date + date is a float", ValAdd, RVDate(1), RVDate(2), "float:3"},
        {"date - date is a float in days", ValSub, RVDate(45001), date, "float:0.5"},
        {"date - float is a date", ValSub, date, RVFloat(0.5), "date:45000"},
        {"integer - date is a float", ValSub, RVInt(1), RVDate(2), "float:-1"},
        {"division is always a float", ValDivide, RVInt(7), RVInt(2), "float:3.5"},
        {"modulo takes the dividend's sign", ValMod, RVInt(-7), RVInt(3), "int:-1"},
        {"modulo rounds floats first (7.5 to 8)", ValMod, RVFloat(7.5), RVInt(2), "int:0"},
        {"modulo by -1 of the smallest integer is 0", ValMod, RVInt(kMin), RVInt(-1), "int:0"},
        {"2 ^ 10", ValPow, RVInt(2), RVInt(10), "float:1024"},
        {"2 ^ -1", ValPow, RVInt(2), RVInt(-1), "float:0.5"},
        {"0 ^ 0 is 1", ValPow, RVInt(0), RVInt(0), "float:1"},
        {"0 ^ 3 is 0", ValPow, RVInt(0), RVInt(3), "float:0"},
        {"0 ^ -2 is infinity", ValPow, RVInt(0), RVInt(-2), "float:inf"},
        // exp(log(2) * 0.5), which is one ulp below the square root.
        {"fractional exponents go through exp and log", ValPow, RVInt(2), RVFloat(0.5),
         "float:1.414213562373095"},
    };
    // The case's description is printed on failure, since the compared strings alone would not
    // tell which operation went wrong.
    for (const Case& c : cases) EXPECT_EQ(Show(c.op(c.left, c.right)), c.expected) << c.what;

    // The divided exponent is the float 1/3, so the power goes through the logarithm of a negative
    // number, which is NaN. isnan is used because the printed form of a NaN can differ between
    // platforms.
    EXPECT_TRUE(std::isnan(ValPow(RVInt(-8), ValDivide(RVInt(1), RVInt(3))).number)) << "(-8) ^ (1/3)";
    // The positive counterpart of kMin does not fit in 64 bits, so the result is kMin again.
    EXPECT_EQ(Show(ValNeg(RVInt(kMin))), "int:-9223372036854775808") << "negation wraps";
    // Computing 0 - x would give plus zero here, so this case tells a true negation from a
    // subtraction.
    EXPECT_EQ(Show(ValNeg(RVFloat(0.0))), "float:-0") << "negation flips the sign bit";
    EXPECT_EQ(Show(ValNeg(RVNull())), "null");
}

TEST(RptValueErrors, CodesAndMessages) {
    struct Case {
        const char* what;
        // Each case wraps its call in a function, so the throw happens inside the loop's try block
        // and not while the table is being built.
        std::function<void()> run;
        int32_t code;
        const char* message;
    } cases[] = {
        {"7 / 0", [] { ValDivide(RVInt(7), RVInt(0)); }, 3005, "Division by zero"},
        {"7 / 0.0", [] { ValDivide(RVInt(7), RVFloat(0.0)); }, 3005, "Division by zero"},
        {"0 / 0.0", [] { ValDivide(RVInt(0), RVFloat(0.0)); }, 3005, "Division by zero"},
        {"7 MOD 0", [] { ValMod(RVInt(7), RVInt(0)); }, 3005, "Modulo by zero"},
        {"7 MOD 0.4 (rounds to 0)", [] { ValMod(RVInt(7), RVFloat(0.4)); }, 3005, "Modulo by zero"},
        {"'a' + 1", [] { ValAdd(RVStr("a"), RVInt(1)); }, 3004, "Cannot convert string \"a\" to number"},
        {"the left operand converts first", [] { ValMul(RVStr("a"), RVStr("b")); }, 3004,
         "Cannot convert string \"a\" to number"},
        {"division converts its divisor first", [] { ValDivide(RVStr("a"), RVStr("b")); }, 3004,
         "Cannot convert string \"b\" to number"},
        {"modulo converts its divisor first", [] { ValMod(RVStr("a"), RVStr("b")); }, 3004,
         "Cannot convert string \"b\" to integer"},
        {"a date cannot be negated", [] { ValNeg(RVDate(1)); }, 3004,
         "Unary minus requires a number, got date"},
        {"NOT 1", [] { ValNot(RVInt(1)); }, 3004, "Boolean operand expected, got integer"},
        {"AND reads a float operand", [] { ValAnd3(RVBool(false), RVFloat(1)); }, 3004,
         "Boolean operand expected, got float"},
        {"an unknown kind is named ?", [] { TriOf(OfKind(9)); }, 3004, "Boolean operand expected, got ?"},
        {"'1' = 1", [] { ValCompare(kRptCmpEq, RVStr("1"), RVInt(1)); }, 3004,
         "Cannot compare string with integer"},
        {"TRUE = 1", [] { ValCompare(kRptCmpEq, RVBool(true), RVInt(1)); }, 3004,
         "Cannot compare boolean with integer"},
        {"date with string", [] { ValCompare(kRptCmpLt, RVDate(1), RVStr("x")); }, 3004,
         "Cannot compare date with string"},
        {"a string condition", [] { AsCond(RVStr("true")); }, 3004,
         "Condition must be boolean or numeric, got string"},
        {"a date condition", [] { AsCond(RVDate(1)); }, 3004,
         "Condition must be boolean or numeric, got date"},
        {"an inner blank; the message keeps the outer ones", [] { AsIntV(RVStr(" 4 2 ")); }, 3004,
         "Cannot convert string \" 4 2 \" to integer"},
        {"null to integer", [] { AsIntV(RVNull()); }, 3004, "Cannot convert null to integer"},
        {"date to integer", [] { AsIntV(RVDate(1)); }, 3004, "Cannot convert date to integer"},
        {"null to number", [] { AsFloatV(RVNull()); }, 3004, "Cannot convert null to number"},
        {"a word to number", [] { AsFloatV(RVStr("inf")); }, 3004, "Cannot convert string \"inf\" to number"},
        {"boolean to date", [] { AsDateV(RVBool(true)); }, 3004, "Cannot convert boolean to date"},
        {"text to date", [] { AsDateV(RVStr("2023-02-30")); }, 3004,
         "Cannot convert string \"2023-02-30\" to date"},
    };
    for (const Case& c : cases) {
        try {
            c.run();
            // ADD_FAILURE records the miss and goes on, so one missing error does not hide the
            // cases after it.
            ADD_FAILURE() << c.what << ": no error";
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, c.code) << c.what;
            // The value functions know nothing of the expression's source text, so their errors
            // carry position 0.
            EXPECT_EQ(e.position, 0) << c.what;
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
}

TEST(RptValueLogic, KleeneTables) {
    const TRptValue n = RVNull(), f = RVBool(false), t = RVBool(true);
    struct Case {
        const char* what;
        // The results are computed while the table is built, so an operator that threw would end
        // the test before any row was checked.
        TRptValue result;
        const char* expected;
    } cases[] = {
        {"NULL AND FALSE", ValAnd3(n, f), "false"}, {"FALSE AND NULL", ValAnd3(f, n), "false"},
        {"NULL AND TRUE", ValAnd3(n, t), "null"},   {"TRUE AND TRUE", ValAnd3(t, t), "true"},
        {"NULL OR TRUE", ValOr3(n, t), "true"},     {"NULL OR FALSE", ValOr3(n, f), "null"},
        {"FALSE OR FALSE", ValOr3(f, f), "false"},  {"NOT NULL", ValNot(n), "null"},
        {"NOT FALSE", ValNot(f), "true"},           {"NOT TRUE", ValNot(t), "false"},
    };
    // Null stands for an unknown truth value. FALSE decides an AND and TRUE decides an OR whatever
    // the other side is, so those give a definite answer; otherwise the null remains.
    for (const Case& c : cases) EXPECT_EQ(Show(c.result), c.expected) << c.what;
}

TEST(RptValueCompare, OrderingsAcrossKinds) {
    // kMax and kMax - 1 both become 2^63 as doubles, so only an integer comparison can order them.
    // The byte 0xC3 is 195 when unsigned and above "~" at 126, but read as a signed char it would
    // be negative and sort below.
    struct Case {
        const char* what;
        TRptCmpOp op;
        TRptValue left, right;
        const char* expected;
    } cases[] = {
        {"'abc' < 'abd'", kRptCmpLt, RVStr("abc"), RVStr("abd"), "true"},
        {"a prefix is smaller", kRptCmpLt, RVStr("ab"), RVStr("abc"), "true"},
        {"bytes, no case folding: 'B' < 'a'", kRptCmpLt, RVStr("B"), RVStr("a"), "true"},
        {"a multi-byte character is above ASCII", kRptCmpGt, RVStr("\xC3\xA9"), RVStr("~~~"), "true"},
        {"texts compare bytewise for equality", kRptCmpEq, RVStr("a"), RVStr("A"), "false"},
        {"1 = 1.0", kRptCmpEq, RVInt(1), RVFloat(1.0), "true"},
        {"a date and a number compare by serial", kRptCmpEq, RVDate(1), RVInt(1), "true"},
        {"false < true", kRptCmpLt, RVBool(false), RVBool(true), "true"},
        {"null never equals null", kRptCmpEq, RVNull(), RVNull(), "null"},
        {"null against a value is null", kRptCmpNe, RVInt(1), RVNull(), "null"},
        {"2 <> 3", kRptCmpNe, RVInt(2), RVInt(3), "true"},
        {"3 <= 3", kRptCmpLe, RVInt(3), RVInt(3), "true"},
        {"3 >= 4", kRptCmpGe, RVInt(3), RVInt(4), "false"},
        {"integers compare exactly, not as doubles", kRptCmpGt, RVInt(kMax), RVInt(kMax - 1), "true"},
        {"a NaN compares equal to everything", kRptCmpEq, RVFloat(kNaN), RVInt(1), "true"},
        {"dates order by serial", kRptCmpGt, RVDate(2), RVFloat(1.5), "true"},
    };
    // The result goes through Show because a comparison has three outcomes: true, false, or null
    // when either side is null.
    for (const Case& c : cases) EXPECT_EQ(Show(ValCompare(c.op, c.left, c.right)), c.expected) << c.what;
}

TEST(RptValueConversions, ReadersOfEachKind) {
    // A date is a count of days from 1899-12-30, with the time of day as its fraction: 0.25 of a
    // day is 06:00:00. A whole serial prints without a time.
    struct StrCase {
        const char* what;
        TRptValue v;
        const char* expected;
    } texts[] = {
        {"midnight date", RVDate(0), "1899-12-30"},
        {"date with time", RVDate(0.25), "1899-12-30 06:00:00"},
        {"date 45000", RVDate(45000), "2023-03-15"},
        {"true", RVBool(true), "True"},
        {"false", RVBool(false), "False"},
        {"null", RVNull(), ""},
        {"integer", RVInt(-5), "-5"},
        {"float", RVFloat(0.2), "0.2"},
        {"whole float", RVFloat(210), "210"},
        {"unknown kind", OfKind(6), ""},
    };
    for (const StrCase& c : texts) EXPECT_EQ(AsStrV(c.v), c.expected) << c.what;

    // Rounding -2.5 away from zero would give -3, so the expected -2 pins ties to even. The huge
    // float and the NaN need defined answers because a plain C++ cast of either to an integer is
    // undefined.
    struct IntCase {
        const char* what;
        TRptValue v;
        int64_t expected;
    } ints[] = {
        {"blanks around a number", RVStr(" 42\t"), 42},
        {"ties to even downward", RVFloat(-2.5), -2},
        {"ties to even upward", RVFloat(3.5), 4},
        {"a huge float saturates", RVFloat(1e300), kMax},
        {"a NaN gives 0", RVFloat(kNaN), 0},
        {"true", RVBool(true), 1},
    };
    for (const IntCase& c : ints) EXPECT_EQ(AsIntV(c.v), c.expected) << c.what;

    // Exponent notation and outer blanks are accepted in number text, although a word such as
    // "inf" is refused in the error table.
    EXPECT_EQ(AsFloatV(RVStr("\t1.5e3 ")), 1500.0);
    EXPECT_EQ(AsFloatV(RVDate(2.5)), 2.5);
    // This is the reverse of the text case above, where serial 45000 prints as 2023-03-15; the
    // blanks around the date are dropped.
    EXPECT_EQ(AsDateV(RVStr(" 2023-03-15 ")), 45000.0);
    EXPECT_EQ(AsDateV(RVInt(3)), 3.0);

    // A NaN differs from zero, so it counts as true. Null counts as false without an error, while
    // strings and dates make AsCond throw.
    EXPECT_TRUE(AsCond(RVFloat(kNaN)));
    EXPECT_FALSE(AsCond(RVInt(0)));
    EXPECT_FALSE(AsCond(RVNull()));
    EXPECT_TRUE(IsNumericV(RVInt(1)) && IsNumericV(RVFloat(1)));
    // A date is not numeric here even though AsFloatV reads its serial, so code that branches on
    // IsNumericV must handle dates separately.
    EXPECT_FALSE(IsNumericV(RVDate(1)));
    EXPECT_TRUE(IsNullV(RVNull()));
    // An empty string is still a string, although null also converts to empty text.
    EXPECT_FALSE(IsNullV(RVStr("")));
}

// The compiler's constant pool compares values field by field: every field
// a kind does not use must be zero, false or empty.
TEST(RptValueBuilders, UnusedFieldsAreEmpty) {
    // Every sample except null has non-zero, true or non-empty content. RVInt(0) or RVStr("")
    // would fail the checks below, since its own field would look unused.
    const TRptValue values[] = {RVNull(), RVBool(true), RVInt(-1), RVFloat(2.5), RVDate(3.5), RVStr("x")};
    for (const TRptValue& v : values) {
        // Each check works both ways: the field must be set for the kinds that use it and clear
        // for all the others. Float and date share the number field, so only the kind tells them
        // apart.
        EXPECT_EQ(v.boolean, v.kind == kRptVBool) << Show(v);
        EXPECT_EQ(v.integer != 0, v.kind == kRptVInt) << Show(v);
        EXPECT_EQ(v.number != 0, v.kind == kRptVFloat || v.kind == kRptVDate) << Show(v);
        EXPECT_EQ(!v.text.empty(), v.kind == kRptVStr) << Show(v);
    }
    // EXPECT_STREQ compares the characters; a plain comparison would compare the two pointers. A
    // kind below the named range also gets "?".
    EXPECT_STREQ(RptValueKindName(kRptVDate), "date");
    EXPECT_STREQ(RptValueKindName(static_cast<TRptValueKind>(-1)), "?");
}

}  // namespace
