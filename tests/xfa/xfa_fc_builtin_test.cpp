/*
 * Runs tables of calls through the arithmetic, logical and string builtins and compares each
 * outcome with an expected value or an expected error. Call resolves a name to an id, and the id
 * picks one of three dispatchers: below 12 arithmetic, 12 to 17 logical, 18 to 31 string. RunCases
 * takes the rows that must return a value, while the failure tests catch EXfaFcError themselves.
 * The last tests go round the names and use the dispatchers and conversion helpers directly. The
 * tests share only a constant null value, so they can run in any order.
 */
#include "xfa/xfa_fc_builtin.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace zorva {
namespace {

// Routes a call the way the machine does: by the id the name resolves to.
TXfaValue Call(const std::string& name, const std::vector<TXfaValue>& args) {
    // An unknown name gives -1. ADD_FAILURE does not return, so -1 goes on to the arithmetic
    // dispatcher, which raises an out-of-range error; a misspelt name in a RunCases table is
    // therefore reported twice.
    const int id = XfaFcFindBuiltin(name);
    if (id < 0) ADD_FAILURE() << "no builtin " << name;
    if (id < 12) return XfaFcCallArithmetic(id, args);
    if (XfaFcIsLogicalId(id)) return XfaFcCallLogical(id, args);
    // Takes every id that is left, so a name that resolves above 31, such as timefmt with 37, ends
    // in the string dispatcher's range error.
    return XfaFcStringCall(id, args);
}

const TXfaValue N = XfaVNull();
TXfaValue I(int64_t v) { return XfaVInt(v); }
TXfaValue F(double v) { return XfaVFloat(v); }
TXfaValue S(const char* v) { return XfaVStr(v); }

// Prints all the fields whatever the kind, so that integer 4 and float 4 look different in a
// failure message.
std::string Show(const TXfaValue& v) {
    return "kind " + std::to_string(v.kind) + " int " + std::to_string(v.integer) + " num " +
           std::to_string(v.number) + " text \"" + v.text + "\"";
}

struct Case {
    const char* fn;
    std::vector<TXfaValue> args;
    TXfaValue want;
    const char* note;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // Catching inside the loop keeps one raised error from ending the test, so the rows after
        // it still run.
        try {
            const TXfaValue got = Call(c.fn, c.args);
            EXPECT_TRUE(got == c.want)
                << c.fn << ": " << c.note << "\n got  " << Show(got) << "\n want " << Show(c.want);
        } catch (const EXfaFcError& e) {
            ADD_FAILURE() << c.fn << ": " << c.note << " raised " << e.what();
        }
    }
}

TEST(XfaFcBuiltin, NameLookupIgnoresCaseAndNothingElse) {
    // The numbers are pinned because the dispatchers choose by id range: moving a function in the
    // table changes where its calls go.
    EXPECT_EQ(XfaFcFindBuiltin("SUM"), 5);
    EXPECT_EQ(XfaFcFindBuiltin("sum"), 5);
    EXPECT_EQ(XfaFcFindBuiltin("Sum "), -1);
    EXPECT_EQ(XfaFcFindBuiltin(""), -1);
    EXPECT_EQ(XfaFcFindBuiltin("timefmt"), 37);
    // This 12 is a position among the string functions, not a builtin id: string ids start at 18,
    // and id 12 belongs to If.
    EXPECT_EQ(XfaFcStringFind("SUBSTR"), 12);
    EXPECT_EQ(XfaFcStringFind("Sum"), -1);
    // The string rows repeat the main table's names and bounds for their ids.
    for (const TXfaFcStringFunc& row : XfaFcStringFuncs) {
        // The main table is indexed by id, and at() throws on a row id beyond its end instead of
        // reading past it.
        const TXfaFcBuiltin& main = XfaFcBuiltins.at(static_cast<size_t>(row.id));
        EXPECT_STREQ(row.name, main.name);
        EXPECT_EQ(row.minArgs, main.minArgs) << row.name;
        EXPECT_EQ(row.maxArgs, main.maxArgs) << row.name;
    }
}

TEST(XfaFcBuiltin, LogicalFunctionsFollowTheirTruthAndNullRules) {
    // Null and empty text differ: a null condition or index gives null, while empty text is simply
    // false and an index out of range gives empty text. Oneof compares as numbers where both sides
    // are numeric, so 3 matches "3.0". Choose rounds its index half to even, so 2.5 picks the
    // second value.
    RunCases({
        {"If", {N, I(1), I(2)}, N, "null condition"},
        {"If", {S("abc"), I(1), I(2)}, I(1), "non-numeric text is true"},
        {"If", {S(" 0 "), I(1), I(2)}, I(2), "blank-padded zero is false"},
        {"If", {S(""), I(1), I(2)}, I(2), "empty text is false"},
        {"If", {S(" "), I(1), I(2)}, I(1), "a single blank is true"},
        {"If", {F(0.0), I(1), I(2)}, I(2), "float zero"},
        {"If", {F(std::numeric_limits<double>::quiet_NaN()), I(1), I(2)}, I(1), "NaN is true"},
        {"Choose", {I(2), S("a"), S("b"), S("c")}, S("b"), "second value"},
        {"Choose", {F(2.5), S("a"), S("b"), S("c")}, S("b"), "2.5 rounds to even"},
        {"Choose", {I(0), S("a")}, S(""), "below range"},
        {"Choose", {I(5), S("a")}, S(""), "above range"},
        {"Choose", {S("x"), S("a")}, S(""), "index that is no number"},
        {"Choose", {N, S("a")}, N, "null index"},
        {"HasValue", {S("")}, I(0), "empty text"},
        {"HasValue", {S(" ")}, I(1), "blank text"},
        {"HasValue", {I(0)}, I(1), "zero"},
        {"Exists", {N}, I(0), "null"},
        {"Oneof", {I(3), S("3.0"), I(4)}, I(1), "numeric comparison"},
        {"Oneof", {S("b"), S("A"), S("B")}, I(0), "text comparison is case-sensitive"},
        {"Oneof", {N, S("")}, I(1), "null matches the empty text"},
        {"Oneof", {N, I(0)}, I(0), "null is no number"},
        {"Within", {S("b"), S("a"), S("c")}, I(1), "text range"},
        {"Within", {I(5), I(1), N}, N, "null bound"},
        {"Within", {S("\xC3\xA9"), S("a"), S("z")}, I(0), "bytes compare unsigned"},
    });
}

// The expected kind matters as much as the number. Integers stay integers until a float or a text
// joins them, so Max of 1, "7" and 3 is the float 7. Nulls are skipped by Sum, but a Sum of nulls
// alone is null, not 0.
TEST(XfaFcBuiltin, ArithmeticFunctionsKeepKindsAndRoundAsDocumented) {
    // Round scales, rounds half away from zero and scales back: 1250 with -2 digits becomes 12.5,
    // then 13, then 1300. The product 1.005*100 falls just short of 100.5 in binary, so it rounds
    // to 100 and gives 1.
    RunCases({
        {"Abs", {I(-4)}, I(4), "integer stays integer"},
        {"Abs", {S("-4")}, F(4), "text becomes float"},
        {"Abs", {N}, N, "null"},
        {"Ceil", {F(-1.5)}, I(-1), "toward plus infinity"},
        {"Floor", {S(" -1.5 ")}, I(-2), "trimmed text"},
        {"Round", {F(2.5)}, I(3), "half away from zero"},
        {"Round", {F(-2.5)}, I(-3), "half away from zero, negative"},
        {"Round", {F(1.005), I(2)}, F(1), "1.005*100 is just below 100.5"},
        {"Round", {I(7)}, I(7), "integer"},
        {"Round", {I(7), I(0)}, I(7), "zero digits"},
        {"Round", {F(2.345), I(2)}, F(2.35), "two digits"},
        {"Round", {I(1250), I(-2)}, F(1300), "negative digits"},
        {"Round", {F(2.5), N}, N, "null digits"},
        {"Mod", {F(7.5), I(2)}, F(1.5), "float remainder"},
        {"Mod", {I(-7), I(2)}, I(-1), "sign of the dividend"},
        {"Sum", {I(1), N, I(2)}, I(3), "nulls skipped"},
        {"Sum", {I(1), F(2.5)}, F(3.5), "a float makes a float"},
        {"Sum", {N}, N, "nothing left"},
        {"Count", {N, S(""), I(0)}, I(2), "non-null arguments"},
        {"Avg", {I(2), I(2)}, F(2), "mean is a float"},
        {"Min", {I(3), I(1), I(2)}, I(1), "all integers"},
        {"Min", {I(3), F(1.5)}, F(1.5), "mixed kinds"},
        {"Max", {I(1), S("7"), I(3)}, F(7), "text counts as float"},
        {"Pow", {I(2), I(10)}, F(1024), "power"},
        {"Pow", {I(2), N}, N, "null exponent"},
        {"Sqrt", {I(9)}, F(3), "root"},
    });
}

TEST(XfaFcBuiltin, IntegerRangeEdgesNeitherTrapNorLeaveTheRange) {
    const int64_t kMax = std::numeric_limits<int64_t>::max();
    const int64_t kMin = std::numeric_limits<int64_t>::min();
    // Plain C++ signed arithmetic leaves several of these undefined: the sum past the maximum, the
    // negated minimum, the minimum modulo -1 and the cast of 1e300 to an integer. Each row fixes a
    // defined result instead. The Max row needs an integer comparison, since both values become
    // 2^63 as doubles and would tie.
    RunCases({
        {"Sum", {I(kMax), I(1)}, I(kMin), "the integer sum wraps"},
        {"Abs", {I(kMin)}, I(kMin), "no positive twin: wraps to itself"},
        {"Mod", {I(kMin), I(-1)}, I(0), "remainder of an exact division"},
        {"Ceil", {F(1e300)}, I(kMax), "saturates"},
        {"Floor", {F(-1e300)}, I(kMin), "saturates"},
        {"Round", {F(std::numeric_limits<double>::quiet_NaN())}, I(0), "NaN"},
        {"Round", {F(1152921504606846976.0), I(2)}, F(1152921504606846976.0), "2^60: x*100 passes 2^63"},
        {"Ceil", {I(kMax)}, I(kMax), "integers are exact past 2^53"},
        {"Max", {I(kMax), I(kMax - 1)}, I(kMax), "integers compare exactly"},
        {"Round", {F(2.5), F(1e12)}, F(2.5), "more digits than a double holds"},
        {"Round", {F(2.5), F(-1e12)}, F(0), "digits clamp to -15"},
        {"Round", {F(0.1234567890123456), F(40)}, F(0.123456789012346), "40 digits round as 15"},
    });
}

TEST(XfaFcBuiltin, StringFunctionsAtTheirLimits) {
    // Positions count from 1 and in bytes. Stuff at 9 in "abc" clamps to 3 and inserts before the
    // c, giving "abXc"; Substr from 0 starts at 1 and keeps its full count. Str fills its width
    // with asterisks when the number does not fit. Literals such as "\x9F" "e" are split because a
    // hex escape would otherwise swallow the e as another digit.
    RunCases({
        {"At", {S("abcabc"), S("ca")}, I(3), "first occurrence"},
        {"At", {S("abc"), S("")}, I(1), "empty needle"},
        {"At", {S("abc"), S("x")}, I(0), "absent"},
        {"Concat", {N, N}, N, "all null"},
        {"Concat", {S("a"), N, I(1)}, S("a1"), "nulls skipped, integer text"},
        {"Left", {S("abc"), I(0)}, S(""), "zero"},
        {"Left", {S("abc"), I(5)}, S("abc"), "longer than the text"},
        {"Right", {S("abc"), I(2)}, S("bc"), "last bytes"},
        {"Right", {S("abc"), S("1.5")}, S("bc"), "count rounds half to even"},
        {"Len", {XfaVDate(44259)}, I(10), "a date is yyyy-mm-dd"},
        {"Len", {N}, N, "null"},
        {"Ltrim", {S("\t a ")}, S("a "), "leading control bytes and blanks"},
        {"Rtrim", {S(" a \n")}, S(" a"), "trailing"},
        {"Replace", {S("aaa"), S("aa"), S("b")}, S("ba"), "left to right, no overlap"},
        {"Replace", {S("abc"), N}, S("abc"), "null pattern"},
        {"Replace", {S("abc"), S("b")}, S("ac"), "no replacement deletes"},
        {"Space", {I(-1)}, S(""), "negative"},
        {"Space", {I(3)}, S("   "), "blanks"},
        {"Str", {F(3.14159)}, S("         3"), "default width 10"},
        {"Str", {F(3.14159), I(6), I(2)}, S("  3.14"), "width and precision"},
        {"Str", {I(123456), I(4)}, S("****"), "too wide"},
        {"Str", {F(-1.5), I(5), I(1)}, S(" -1.5"), "negative"},
        {"Str", {I(99999), I(4)}, S("****"), "too wide again"},
        {"Str", {S("abc")}, S("         0"), "not a number counts as 0"},
        {"Str", {I(1), I(5), I(1000000000)}, S("*****"), "huge precision cannot fit"},
        {"Stuff", {S("abc"), I(9), I(0), S("X")}, S("abXc"), "start clamps to the last byte"},
        {"Stuff", {S("abc"), I(2), I(1), S("X")}, S("aXc"), "replace one byte"},
        {"Stuff", {S(""), I(1), I(1), S("X")}, S("X"), "empty text"},
        {"Stuff", {S("abc"), I(1), I(std::numeric_limits<int64_t>::max())}, S(""), "delete past the end"},
        {"Substr", {S("abcdef"), I(0), I(3)}, S("abc"), "start below 1"},
        {"Substr", {S("abc"), I(4), I(1)}, S(""), "start past the end"},
        {"Substr", {S("abcdef"), I(3), I(100)}, S("cdef"), "count past the end"},
        {"Upper",
         {S("stra\xC3\x9F"
            "e")},
         S("STRA\xC3\x9F"
           "E"),
         "sharp s unchanged"},
        {"Upper", {S("\xEF\xBD\x81")}, S("\xEF\xBC\xA1"), "full-width a to A"},
        {"Lower", {S("\xEF\xBC\xA1Z")}, S("\xEF\xBD\x81z"), "full-width A to a"},
        {"Lower", {S("\xEF\xBC")}, S("\xEF\xBC"), "cut sequence left alone"},
    });
}

struct ErrorCase {
    const char* fn;
    std::vector<TXfaValue> args;
    int32_t kind;
    const char* message;
};

TEST(XfaFcBuiltin, FailuresCarryKindAndMessage) {
    // One MiB of a's, each replaced by 100 bytes, would give 100 MiB, so a small input is enough
    // to pass the 64 MiB limit.
    const std::string bigA(1 << 20, 'a');
    const std::string rep(100, 'r');
    const ErrorCase cases[] = {
        {"Mod", {I(7), I(0)}, 5, "Mod by zero"},
        {"Mod", {F(7), S("0")}, 5, "Mod by zero"},
        {"Sum", {S("x")}, 3, "Cannot convert string \"x\" to a number"},
        {"Abs", {S(" 1a ")}, 3, "Cannot convert string \" 1a \" to a number"},
        {"Sqrt", {I(-1)}, 7, "Sqrt of a negative number"},
        {"Space", {I((64 << 20) + 1)}, 7, "Space result exceeds 64 MiB"},
        {"Space", {F(1e300)}, 7, "Space result exceeds 64 MiB"},
        {"Str", {I(1), I(int64_t{1} << 40)}, 7, "Str result exceeds 64 MiB"},
        {"Replace", {XfaVStr(bigA), S("a"), XfaVStr(rep)}, 7, "Replace result exceeds 64 MiB"},
    };
    for (const ErrorCase& c : cases) {
        try {
            // The result is dropped, as the line after the call is reached only when nothing was
            // raised.
            Call(c.fn, c.args);
            ADD_FAILURE() << c.fn << " did not raise " << c.message;
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, c.kind) << c.message;
            // An error raised straight from a builtin carries position 0.
            EXPECT_EQ(e.position, 0) << c.message;
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(XfaFcBuiltin, ResultCapAllowsExactly64MiB) {
    // One byte more is the Space row that must fail above; together they fix the limit as
    // inclusive.
    const TXfaValue v = Call("Space", {I(64 << 20)});
    EXPECT_EQ(v.text.size(), size_t{64} << 20);
}

TEST(XfaFcBuiltin, DispatchersRefuseIdsAndCountsOutsideTheirRows) {
    // The ids sit just outside each range, apart from -3. Id 12 is If, which wants three
    // arguments, yet with one argument the arithmetic dispatcher reports the id: the id is judged
    // before the count. Wrong ids give kind 2, wrong counts kind 4.
    struct {
        TXfaValue (*call)(int, XfaFcArgs);
        int id;
        size_t argc;
        int32_t kind;
        const char* message;
    } cases[] = {
        {XfaFcCallArithmetic, 12, 1, 2, "Arithmetic builtin id out of range: 12"},
        {XfaFcCallArithmetic, -1, 1, 2, "Arithmetic builtin id out of range: -1"},
        {XfaFcCallLogical, 18, 1, 2, "XfaFcCallLogical: id 18 is not a Logical-category builtin (12..17)"},
        {XfaFcCallLogical, -3, 1, 2, "XfaFcCallLogical: id -3 is not a Logical-category builtin (12..17)"},
        {XfaFcStringCall, 17, 1, 2, "XfaFcStringCall: builtin id 17 is not in the String category (18..31)"},
        {XfaFcStringCall, 32, 1, 2, "XfaFcStringCall: builtin id 32 is not in the String category (18..31)"},
        {XfaFcCallArithmetic, 0, 0, 4, "Abs expects 1..1 arguments, got 0"},
        {XfaFcCallLogical, 12, 2, 4, "If expects 3..3 arguments, got 2"},
        {XfaFcStringCall, 29, 5, 4, "Stuff expects 3..4 arguments, got 5"},
    };
    for (const auto& c : cases) {
        // Only the number of arguments matters here, so all are 1; a count of 0 makes an empty
        // list.
        const std::vector<TXfaValue> args(c.argc, I(1));
        try {
            c.call(c.id, args);
            ADD_FAILURE() << "no error for " << c.message;
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, c.kind) << c.message;
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

TEST(XfaFcBuiltin, ConversionsOfDatesAndTimes) {
    // Day 44259 is 2021-03-05 (1899-12-31 plus 44259 days); 0.75 is 18:00.
    EXPECT_EQ(LFcAsStr(XfaVDate(44259)), "2021-03-05");
    // LFcAsStr adds the time when the day has a fraction, while LAsStr below gives the date alone.
    EXPECT_EQ(LFcAsStr(XfaVDate(44259.75)), "2021-03-05 18:00:00");
    EXPECT_EQ(LAsStr(XfaVDate(44259.75)), "2021-03-05");
    // Times are in milliseconds: 13 hours are 46,800,000, and 61,000 more are one minute and one
    // second.
    EXPECT_EQ(LFcAsStr(XfaVTime(3600000.0 * 13 + 61000)), "13:01:01");
    EXPECT_EQ(LFcAsInt(S(" 12 ")), 12);
    // Rounds half to even, unlike the Round builtin, which makes 3 of 2.5.
    EXPECT_EQ(LFcAsInt(S("2.5")), 2);
    EXPECT_EQ(LFcAsInt(S("abc")), 0);
    EXPECT_EQ(LCompare(I(2), S("10")), -1);  // numbers, not text
    // "10a" is no number, so both sides compare as text and b sorts after 1. In the row above,
    // text order would have put "2" after "10".
    EXPECT_EQ(LCompare(S("b"), S("10a")), 1);
    EXPECT_EQ(LCompare(S("ab"), S("abc")), -1);
}

}  // namespace
}  // namespace zorva
