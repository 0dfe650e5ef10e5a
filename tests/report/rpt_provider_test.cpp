/*
 * Checks the data provider registry and the spool cursor with small stand-alone objects. The
 * registry tests open TaggedProvider objects and read back a row that names the provider, so
 * lookup, replacement and reference counts show up as plain strings and numbers. The cursor tests
 * fill spool cursors with AppendRow and read them in two ways: Fetch followed by GetValue, which
 * depends on the current position, and RowValue, which takes the row as an argument. Errors are
 * compared by code and message through ExpectDataError. The last test copies a forward-only source
 * into a spool and then rewinds the copy.
 */
#include "report/rpt_provider.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_error.h"

namespace {

using namespace zorva;

// A provider that answers with a one-column cursor holding its tag, so a
// test can tell which registered provider was opened.
class TaggedProvider : public IRptDataProvider {
public:
    // The counter is optional and not owned. When given, it must outlive the provider, because the
    // destructor writes through the pointer.
    TaggedProvider(std::string name, std::string tag, int* destroyed = nullptr)
        : name_(std::move(name)), tag_(std::move(tag)), destroyed_(destroyed) {}
    ~TaggedProvider() override {
        if (destroyed_) ++*destroyed_;
    }
    std::string ProviderName() override { return name_; }
    // Source "fail" raises an error with a code of its own; other sources give one row
    // "tag|source|query". The parameters are ignored.
    IPtr<IRptCursor> Open(const std::string& source, const std::string& query,
                          const std::vector<TRptParam>&) override {
        if (source == "fail") throw ERptDataError(4321, "provider says no");
        auto cursor = TRptSpoolCursor::CreateEmpty({{"tag", kRptVStr}});
        cursor->AppendRow({RVStr(tag_ + "|" + source + "|" + query)});
        return cursor;
    }

private:
    std::string name_, tag_;
    int* destroyed_;
};

// Goes through registry.Open, so the name lookup is tested along with the provider. Fetch has to
// come before GetValue, because a new cursor stands before its first row. The check is an EXPECT,
// since ASSERT macros do not compile in a function that returns a value.
std::string OpenedTag(TRptProviderRegistry& registry, const std::string& name) {
    IPtr<IRptCursor> cursor = registry.Open(name, "src", "q", {});
    EXPECT_TRUE(cursor->Fetch());
    return cursor->GetValue(0).text;
}

using rpttest::ExpectDataError;

TEST(ProviderRegistry, SameNameInAnyCaseReplacesAndKeepsFirstSpelling) {
    TRptProviderRegistry registry;
    int destroyed = 0;
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TaggedProvider("csv", "builtin", &destroyed)));
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TaggedProvider("json", "json")));
    // Differs from the first name in case alone, so it takes over that entry instead of adding a
    // third.
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TaggedProvider("CSV", "host")));

    EXPECT_EQ(destroyed, 1);  // the registry held the only reference to the replaced one
    // The entry keeps its place and its spelling "csv", while the provider found there still calls
    // itself "CSV".
    EXPECT_EQ(registry.Names(), (std::vector<std::string>{"csv", "json"}));
    IPtr<IRptDataProvider> found = registry.Find("Csv");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->ProviderName(), "CSV");
    EXPECT_EQ(OpenedTag(registry, "cSv"), "host|src|q");
    EXPECT_EQ(OpenedTag(registry, "JSON"), "json|src|q");
}

TEST(ProviderRegistry, NamesFoldOnlyAsciiLettersAndMustHaveTheSameLength) {
    TRptProviderRegistry registry;
    // C3 A4 is the UTF-8 form of a lower-case a with diaeresis. The lookup below changes the ASCII
    // letters around it and leaves these two bytes as they are.
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TaggedProvider("d\xC3\xA4ta", "x")));
    EXPECT_TRUE(registry.Find("D\xC3\xA4TA"));
    // C3 84 is the capital of C3 A4. The second bytes differ by 0x20, the same distance as between
    // ASCII cases, so a fold applied to every byte would wrongly match here.
    EXPECT_FALSE(registry.Find("D\xC3\x84TA"));  // non-ASCII bytes compare exactly
    EXPECT_FALSE(registry.Find("d\xC3\xA4t"));
    // A trailing blank counts as part of the name; lookup does not trim.
    EXPECT_FALSE(registry.Find("d\xC3\xA4ta "));
}

TEST(ProviderRegistry, UnknownNameRaisesWithTheNameQuoted) {
    TRptProviderRegistry registry;
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TaggedProvider("csv", "x")));
    // Find answers an unknown name with an empty pointer, while Open raises 4001 for it.
    EXPECT_FALSE(registry.Find("sql"));
    ExpectDataError([&] { registry.Open("sql", "", "", {}); }, 4001,
                    "Unknown data provider \"sql\". Register it first (built-ins: mem, csv, json, xml).");
}

TEST(ProviderRegistry, ProviderErrorsPassThroughUnchanged) {
    TRptProviderRegistry registry;
    registry.RegisterProvider(IPtr<IRptDataProvider>(new TaggedProvider("mem", "x")));
    // 4321 is raised inside TaggedProvider::Open. Seeing the same code and text here shows that
    // the registry does not wrap it in an error of its own.
    ExpectDataError([&] { registry.Open("mem", "fail", "", {}); }, 4321, "provider says no");
}

TEST(ProviderRegistry, DroppingTheRegistryReleasesItsProviders) {
    int destroyed = 0;
    // Provider "b" has two owners, this pointer and the registry, while "a" belongs to the
    // registry alone. Leaving the block therefore destroys "a" and takes "b" from two references
    // back to one.
    IPtr<IRptDataProvider> kept(new TaggedProvider("b", "b", &destroyed));
    {
        TRptProviderRegistry registry;
        registry.RegisterProvider(IPtr<IRptDataProvider>(new TaggedProvider("a", "a", &destroyed)));
        registry.RegisterProvider(kept);
        EXPECT_EQ(kept->RefCount(), 2);
    }
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->RefCount(), 1);
}

// Shared data for the position tests. The last row holds a null text, so a test can recognise it
// by kind as well as by number.
IPtr<TRptSpoolCursor> ThreeRows() {
    auto cursor = TRptSpoolCursor::CreateEmpty({{"n", kRptVInt}, {"s", kRptVStr}});
    cursor->AppendRow({RVInt(1), RVStr("one")});
    cursor->AppendRow({RVInt(2), RVStr("two")});
    cursor->AppendRow({RVInt(3), RVNull()});
    return cursor;
}

TEST(SpoolCursor, EmptyCursorHasNoRowToRead) {
    auto cursor = TRptSpoolCursor::CreateEmpty({{"a", kRptVInt}});
    EXPECT_EQ(cursor->RefCount(), 1);
    EXPECT_EQ(cursor->RowCount(), 0);
    EXPECT_TRUE(cursor->CanRewind());
    ExpectDataError([&] { cursor->GetValue(0); }, 4006, "GetValue outside a fetched row");
    EXPECT_FALSE(cursor->Fetch());
    // A failed Fetch on an empty cursor still leaves no row to read, unlike a failed Fetch after
    // real rows, which keeps the last one.
    ExpectDataError([&] { cursor->GetValue(0); }, 4006, "GetValue outside a fetched row");
    ASSERT_EQ(cursor->Schema().size(), 1u);
    EXPECT_EQ(cursor->Schema()[0].name, "a");
}

TEST(SpoolCursor, StaysOnTheLastRowAfterTheEnd) {
    auto cursor = ThreeRows();
    for (int64_t n = 1; n <= 3; ++n) {
        ASSERT_TRUE(cursor->Fetch());
        EXPECT_EQ(cursor->GetValue(0).integer, n);
    }
    EXPECT_FALSE(cursor->Fetch());
    // Asking again past the end must stay false and must not move the position, so the last row
    // remains readable.
    EXPECT_FALSE(cursor->Fetch());
    EXPECT_EQ(cursor->GetValue(0).integer, 3);
    EXPECT_EQ(cursor->GetValue(1).kind, kRptVNull);
}

TEST(SpoolCursor, SeekAndRewindChooseTheNextRow) {
    auto cursor = ThreeRows();
    // Seek takes a zero-based index and names the row that the next Fetch delivers: Seek(2)
    // followed by Fetch gives the third row, n = 3.
    cursor->Seek(2);
    ASSERT_TRUE(cursor->Fetch());
    EXPECT_EQ(cursor->GetValue(0).integer, 3);
    cursor->Rewind();
    ExpectDataError([&] { cursor->GetValue(0); }, 4006, "GetValue outside a fetched row");
    ASSERT_TRUE(cursor->Fetch());
    EXPECT_EQ(cursor->GetValue(1).text, "one");
    cursor->Seek(0);
    ASSERT_TRUE(cursor->Fetch());
    EXPECT_EQ(cursor->GetValue(0).integer, 1);
    // An index equal to the row count is accepted and means the end, so the next Fetch returns
    // false.
    cursor->Seek(3);
    EXPECT_FALSE(cursor->Fetch());
}

TEST(SpoolCursor, OutOfRangeIndexesRaiseAndLeaveThePositionAlone) {
    auto cursor = ThreeRows();
    ASSERT_TRUE(cursor->Fetch());
    ExpectDataError([&] { cursor->GetValue(-1); }, 4004, "Field index out of range");
    ExpectDataError([&] { cursor->GetValue(2); }, 4004, "Field index out of range");
    // A bad row index raises 4006, a bad column index 4004.
    ExpectDataError([&] { cursor->RowValue(3, 0); }, 4006, "Row index out of range");
    ExpectDataError([&] { cursor->RowValue(-1, 0); }, 4006, "Row index out of range");
    EXPECT_EQ(cursor->GetValue(1).text, "one");
    EXPECT_EQ(cursor->RowValue(1, 1).text, "two");  // independent of the position
    EXPECT_EQ(cursor->GetValue(1).text, "one");
}

TEST(SpoolCursor, RowListGrowsToTwicePlusSixteen) {
    auto cursor = TRptSpoolCursor::CreateEmpty({{"n", kRptVInt}});
    EXPECT_EQ(cursor->RowCapacity(), 0u);
    cursor->AppendRow({RVInt(0)});
    EXPECT_EQ(cursor->RowCapacity(), 16u);
    // Rows 1 to 15 fill the 16 places that the first append reserved, so the capacity must not
    // change yet.
    for (int i = 1; i < 16; ++i) cursor->AppendRow({RVInt(i)});
    EXPECT_EQ(cursor->RowCapacity(), 16u);
    // The 17th row no longer fits, so the list grows to 2 * 16 + 16 = 48. The first growth
    // followed the same rule: 2 * 0 + 16 = 16.
    cursor->AppendRow({RVInt(16)});
    EXPECT_EQ(cursor->RowCapacity(), 48u);
    EXPECT_EQ(cursor->RowCount(), 17);
    EXPECT_EQ(cursor->RowValue(16, 0).integer, 16);
}

// Every field compared, the number by its bits (NaN and -0.0 included).
void ExpectSameValue(const TRptValue& got, const TRptValue& want, const std::string& where) {
    EXPECT_EQ(got.kind, want.kind) << where;
    EXPECT_EQ(got.boolean, want.boolean) << where;
    EXPECT_EQ(got.integer, want.integer) << where;
    // Compared as doubles, NaN would differ from itself and -0.0 would equal 0.0, so the bit
    // patterns are compared instead.
    EXPECT_EQ(std::bit_cast<uint64_t>(got.number), std::bit_cast<uint64_t>(want.number)) << where;
    EXPECT_EQ(got.text, want.text) << where;
}

TEST(SpoolCursor, StoredValuesReadBackExactly) {
    // Builds values whose other fields do not fit their kind, such as an integer that also carries
    // a text, to show that storage keeps all fields and not just the one the kind points to.
    auto odd = [](TRptValueKind kind, bool b, int64_t i, double d, std::string t) {
        TRptValue v;
        v.kind = kind;
        v.boolean = b;
        v.integer = i;
        v.number = d;
        v.text = std::move(t);
        return v;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Covers the edges of each kind: both ends of int64, whole numbers around 2^53 where doubles
    // stop holding every integer, the smallest denormal, infinities, NaN, and a text with an
    // embedded zero byte that needs its explicit length.
    const std::vector<TRptValue> values = {
        RVNull(), RVBool(false), RVBool(true), RVInt(0), RVInt(-1), RVInt(300),
        RVInt(std::numeric_limits<int64_t>::min()), RVInt(std::numeric_limits<int64_t>::max()), RVFloat(0.0),
        RVFloat(-0.0), RVFloat(1.5), RVFloat(-3.0), RVFloat(9007199254740992.0), RVFloat(9007199254740994.0),
        RVFloat(-9007199254740996.0), RVFloat(1e300), RVFloat(5e-324), RVFloat(inf), RVFloat(-inf),
        RVFloat(std::nan("")), RVDate(45322.0), RVDate(45322.25), RVDate(-1.0), RVDate(-0.0), RVStr(""),
        RVStr("x"), RVStr(std::string("a\0b", 3)), RVStr(std::string(70000, 'z')),
        RVStr("Z\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87"),
        // Values no constructor makes keep every field as well.
        odd(kRptVInt, true, 5, 2.5, "t"), odd(kRptVNull, false, 7, 0.0, ""),
        odd(kRptVStr, false, 0, 1.0, "s"), odd(kRptVBool, true, 0, 0.0, "b"),
        odd(static_cast<TRptValueKind>(77), false, -2, -0.5, "far"), odd(kRptVFloat, false, 1, 3.0, ""),
        odd(kRptVDate, true, 0, 1.0, "")};
    // One column per value; the rows rotate them, so every value sits in every
    // column once and the big text makes rows larger than a storage block.
    const size_t width = values.size();
    std::vector<TRptFieldDef> schema;
    // The columns are declared as null kind although they receive all kinds, so reading back must
    // depend on the stored value and not on the schema.
    for (size_t c = 0; c < width; ++c) schema.push_back({"c" + std::to_string(c), kRptVNull});
    auto cursor = TRptSpoolCursor::CreateEmpty(schema);
    const size_t rows = width * 3;
    // Row r starts at value r and wraps around: row 2 column 0 holds values[2], which is
    // RVBool(true).
    auto expected = [&](size_t r, size_t c) { return values[(r + c) % width]; };
    for (size_t r = 0; r < rows; ++r) {
        std::vector<TRptValue> row;
        for (size_t c = 0; c < width; ++c) row.push_back(expected(r, c));
        cursor->AppendRow(row);
    }
    ASSERT_EQ(cursor->RowCount(), static_cast<int32_t>(rows));
    for (size_t r = 0; r < rows; ++r) {
        ASSERT_TRUE(cursor->Fetch());
        // Columns are read from last to first, so a reader that relies on left-to-right access
        // would fail. The decrement sits in the condition because an unsigned counter cannot go
        // below zero.
        for (size_t c = width; c-- > 0;)
            ExpectSameValue(cursor->GetValue(static_cast<int32_t>(c)), expected(r, c),
                            "row " + std::to_string(r) + " column " + std::to_string(c));
    }
    // Random access, jumping between rows, gives the same.
    for (size_t k = 0; k < 400; ++k) {
        // The large factors give scattered but repeatable positions. With 36 values and 108 rows,
        // k = 1 reads row 35, column 5, which must hold values[40 % 36], the integer -1.
        const size_t r = (k * 7919) % rows, c = (k * 104729) % width;
        ExpectSameValue(cursor->RowValue(static_cast<int32_t>(r), static_cast<int32_t>(c)), expected(r, c),
                        "random " + std::to_string(k));
    }
}

TEST(SpoolCursor, RowsOfAnotherWidthAreCutOrPaddedWithNulls) {
    auto cursor = TRptSpoolCursor::CreateEmpty({{"a", kRptVNull}, {"b", kRptVNull}});
    cursor->AppendRow({RVInt(1)});
    cursor->AppendRow({RVInt(2), RVStr("x"), RVStr("dropped")});
    ExpectSameValue(cursor->RowValue(0, 1), RVNull(), "padded");
    ExpectSameValue(cursor->RowValue(1, 1), RVStr("x"), "cut");
    // The third value was not stored, so column 2 is out of range even for the row that was
    // appended with three values.
    ExpectDataError([&] { cursor->RowValue(1, 2); }, 4004, "Field index out of range");
}

// A cursor that cannot go back, as a host's streaming cursor might be.
class ForwardOnlyCursor : public IRptCursor {
public:
    std::vector<TRptFieldDef> Schema() override { return {{"i", kRptVInt}, {"sq", kRptVInt}}; }
    // row_ starts at 0, before the first row, so this returns true for rows 1 to 4 and false from
    // the fifth call on.
    bool Fetch() override { return ++row_ <= 4; }
    TRptValue GetValue(int32_t column) override { return RVInt(column == 0 ? row_ : row_ * row_); }
    bool CanRewind() override { return false; }
    // Raises, so a spool that tried to rewind its source while copying would fail the test.
    void Rewind() override { throw ERptDataError(4007, "forward-only"); }

private:
    int64_t row_ = 0;
};

TEST(SpoolCursor, SpoolingAForwardOnlyCursorMakesItRewindable) {
    ForwardOnlyCursor source;
    IPtr<TRptSpoolCursor> spool(new TRptSpoolCursor(source));
    EXPECT_EQ(spool->Schema().size(), 2u);
    ASSERT_EQ(spool->RowCount(), 4);
    // Row index 3 is the fourth source row, whose second column is 4 * 4 = 16.
    EXPECT_EQ(spool->RowValue(3, 1).integer, 16);
    // Runs to the end first, so that Rewind has to go back over all the rows.
    while (spool->Fetch()) {
    }
    spool->Rewind();
    ASSERT_TRUE(spool->Fetch());
    EXPECT_EQ(spool->GetValue(1).integer, 1);
}

}  // namespace
