/*
 * Checks how report values cross the host's C records and how text becomes typed values. Column
 * typing picks one kind from all the cells, cell conversion then applies a kind to a single text,
 * and parameter substitution writes values into query text. Most tests are tables whose results
 * are compared as strings from Show, which names the kind as well as the value, so int 12 and text
 * 12 cannot be confused.
 */
#include "report/rpt_interop.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "report/report_support.h"

namespace {

using namespace zorva;

using rpttest::Show;

// The host reads these records by byte offset, so moving or resizing a field breaks it even though
// this code still compiles. The value takes 4 + 4 + 8 + 8 + 8 = 32 bytes, and a parameter puts 8
// bytes ahead of it, giving 40.
TEST(HostValueRecords, LayoutMatchesTheHostInterface) {
    EXPECT_EQ(sizeof(TRptCValue), 32u);
    EXPECT_EQ(offsetof(TRptCValue, kind), 0u);
    EXPECT_EQ(offsetof(TRptCValue, b), 4u);
    EXPECT_EQ(offsetof(TRptCValue, i), 8u);
    EXPECT_EQ(offsetof(TRptCValue, d), 16u);
    EXPECT_EQ(offsetof(TRptCValue, s), 24u);
    EXPECT_EQ(sizeof(TRptCParam), 40u);
    EXPECT_EQ(offsetof(TRptCParam, value), 8u);
}

TEST(HostValueRecords, FromHostByKind) {
    struct Case {
        int32_t kind;
        int32_t b;
        int64_t i;
        double d;
        const char* s;
        const char* expected;
    };
    // Only the field that belongs to the kind is read; the others hold decoys, such as 3.5 beside
    // the int -42. Any nonzero b is true, and the kinds tried outside 1 to 5 give null.
    const Case cases[] = {
        {1, 7, 0, 0, nullptr, "bool:true"},
        {1, 0, 5, 1, "x", "bool:false"},
        {2, 1, -42, 3.5, nullptr, "int:-42"},
        {3, 0, 9, 2.25, nullptr, "float:2.250000"},
        {4, 0, 0, 45322.5, nullptr, "date:45322.500000"},
        {5, 0, 0, 0, "h\xC3\xA9llo", "str:[h\xC3\xA9llo]"},
        {5, 0, 0, 0, nullptr, "str:[]"},  // a null text is empty, not null
        {0, 1, 1, 1, "x", "null"},
        {7, 1, 1, 1, "x", "null"},
        {-1, 1, 1, 1, "x", "null"},
    };
    for (const Case& c : cases) {
        TRptCValue cv{c.kind, c.b, c.i, c.d, c.s};
        EXPECT_EQ(Show(RptValueFromC(cv)), c.expected) << "kind " << c.kind;
    }
}

TEST(HostValueRecords, ToHostCopiesEveryFieldAndTerminatesTheText) {
    std::string buffer = "stale";
    TRptCValue cv{};
    // A leftover pointer must be cleared when the new value is not text, or the host would follow
    // it.
    cv.s = "dangling";
    RptValueToC(RVInt(12), cv, buffer);
    EXPECT_EQ(cv.kind, 2);
    EXPECT_EQ(cv.i, 12);
    EXPECT_EQ(cv.s, nullptr);

    // Fields that do not belong to the kind are filled too, and must still reach the record.
    TRptValue odd = RVFloat(1.5);
    odd.boolean = true;
    odd.integer = 3;
    RptValueToC(odd, cv, buffer);
    EXPECT_EQ(cv.kind, 3);
    EXPECT_EQ(cv.b, 1);
    EXPECT_EQ(cv.i, 3);
    EXPECT_EQ(cv.d, 1.5);

    RptValueToC(RVStr("abc"), cv, buffer);
    EXPECT_EQ(cv.kind, 5);
    ASSERT_NE(cv.s, nullptr);
    // The record borrows the text from buffer, so buffer must outlive the record's use and stay
    // unchanged meanwhile.
    EXPECT_EQ(cv.s, buffer.data());
    EXPECT_STREQ(cv.s, "abc");
    // Three characters plus the terminating zero, which is stored as part of the buffer.
    EXPECT_EQ(buffer.size(), 4u);
    EXPECT_EQ(Show(RptValueFromC(cv)), "str:[abc]");
}

TEST(CellTyping, InferredKindOfAColumn) {
    struct Case {
        std::vector<std::string> cells;
        TRptValueKind expected;
    };
    // Blank cells have no say unless all are blank, which gives text. Ints mixed with floats widen
    // to float, as does an integer too large for 64 bits, while any other mix here falls back to
    // text.
    const Case cases[] = {
        {{"TRUE", " false ", ""}, kRptVBool},
        {{"1", "0"}, kRptVInt},
        {{"007", "-3"}, kRptVInt},
        {{"1", "2", "", "  "}, kRptVInt},
        {{" 1.5", "2"}, kRptVFloat},
        {{"1", "2.5"}, kRptVFloat},
        {{".5", "1"}, kRptVFloat},
        {{"-.5"}, kRptVFloat},
        {{"2024-01-31", "2024-02-01 10:00"}, kRptVDate},
        {{"+", "1"}, kRptVStr},
        {{"."}, kRptVStr},
        {{"1", "x"}, kRptVStr},
        {{"true", "1"}, kRptVStr},
        {{}, kRptVStr},
        {{"", "  "}, kRptVStr},
        {{"\xC2\xA0"
          "1"},
         kRptVStr},  // a high byte is never trimmed
        {{"99999999999999999999"}, kRptVFloat},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& s : c.cells) shown += "[" + s + "]";
        EXPECT_EQ(RptInferKind(c.cells), c.expected) << shown;
    }
}

TEST(CellTyping, CellAsAValueOfItsColumnKind) {
    struct Case {
        const char* text;
        TRptValueKind kind;
        const char* expected;
    };
    // Blank text is null even in a text column. Numbers and booleans are parsed without
    // surrounding whitespace, but a cell that does not fit its kind keeps its original text,
    // spaces included.
    const Case cases[] = {
        {" 42 ", kRptVInt, "int:42"},
        {" x ", kRptVInt, "str:[ x ]"},
        {"   ", kRptVStr, "null"},
        {"", kRptVInt, "null"},
        {"Yes", kRptVBool, "str:[Yes]"},
        {"fAlSe", kRptVBool, "bool:false"},
        {"\t2.5\n", kRptVFloat, "float:2.500000"},
        {"+", kRptVFloat, "str:[+]"},
        {"2024-01-31", kRptVDate, "date:45322.000000"},
        {"31.01.2024", kRptVDate, "str:[31.01.2024]"},
        {" 12 ", kRptVStr, "str:[ 12 ]"},
        {"12", kRptVNull, "str:[12]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Show(RptCellValue(c.text, c.kind)), c.expected) << c.text;
}

TEST(QueryParameters, PlaceholdersAreReplacedInParameterOrder) {
    struct Case {
        const char* text;
        std::vector<TRptParam> params;
        const char* expected;
    };
    // Each parameter in turn is replaced throughout the text, so a later one also sees what
    // earlier ones inserted: :a becomes :b, then 1. Names match in any letter case and need no
    // word end, so :idx with id=7 gives 7x.
    const Case cases[] = {
        {"id=:ID and :idx", {{"id", RVInt(7)}}, "id=7 and 7x"},
        {":a", {{"a", RVStr(":b")}, {"b", RVInt(1)}}, "1"},
        {":B then :b", {{"b", RVStr(":b")}}, ":b then :b"},  // replacements are not rescanned
        {"x=:Flag y=:none", {{"FLAG", RVBool(true)}}, "x=True y=:none"},
        {"[:n]", {{"n", RVNull()}}, "[]"},
        {"d=:d", {{"d", RVDate(45322)}}, "d=2024-01-31"},
        {"f=:f", {{"f", RVFloat(2.5)}}, "f=2.5"},
        {":", {{"", RVStr("empty")}}, "empty"},
        {"a:", {{"abc", RVInt(1)}}, "a:"},
    };
    for (const Case& c : cases) EXPECT_EQ(RptSubstParams(c.text, c.params), c.expected) << c.text;
}

}  // namespace
