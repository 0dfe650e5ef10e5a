/*
 * Checks how a single dataset steps through its rows, rewinds and numbers its fields, and how
 * calculated and aggregate fields follow the current row. Each dataset is made by a
 * TRptDataContext, which also declares variables and compiles expressions. The rows come from CSV
 * text, from a spool cursor, or from a cursor that can be read once only and counts its fetches.
 * Aggregates gather values as rows are fetched, so the tests add them before the first Fetch and
 * read them after the rows they should cover.
 */
#include "report/rpt_dataset.h"

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <system_error>
#include <vector>

#include "report/rpt_csv_provider.h"
#include "report/rpt_data_context.h"
#include "report/rpt_error.h"
#include "report/report_support.h"
#include "support/oracle.h"

namespace {

using namespace zorva;

using rpttest::ExpectDataError;

// Integers 1..count in one column "N", readable once only.
class ForwardOnlyCursor : public IRptCursor {
public:
    explicit ForwardOnlyCursor(int count) : count_(count) {}
    std::vector<TRptFieldDef> Schema() override { return {{"N", kRptVInt}}; }
    bool Fetch() override {
        // A call past the end neither counts nor changes the current value, so fetches is exactly
        // the number of rows delivered.
        if (next_ > count_) return false;
        current_ = next_++;
        ++fetches;
        return true;
    }
    TRptValue GetValue(int32_t) override { return RVInt(current_); }
    // Since the source cannot start again, the dataset has to keep the rows itself to be able to
    // rewind.
    bool CanRewind() override { return false; }
    void Rewind() override { ADD_FAILURE() << "a forward-only source was rewound"; }
    // Public so that a test holding its own reference to the cursor can see how many rows the
    // dataset has pulled from it.
    int fetches = 0;

private:
    int count_;
    int next_ = 1;
    int current_ = 0;
};

IPtr<IRptCursor> Csv(const std::string& text) {
    TRptCsvProvider provider;
    return provider.Open("text:" + text, "", {});
}

// Reads field 0 from the row after the current one, not from the first row. After two fetches of 1
// to 5 it returns 3, 4 and 5.
std::vector<int64_t> ReadAll(TRptDataset& ds) {
    std::vector<int64_t> out;
    while (ds.Fetch()) out.push_back(AsIntV(ds.GetFieldValue(0)));
    return out;
}

TEST(Dataset, ReadsCsvRowsAndNumbersThem) {
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("Orders", Csv("Id,Name\n1,Ann\n2,Bob"), false);
    EXPECT_TRUE(IsNullV(ds->GetFieldValue(0)));  // nothing fetched yet
    EXPECT_TRUE(IsNullV(ds->GetFieldValue(1)));
    ASSERT_TRUE(ds->Fetch());
    EXPECT_EQ(ds->RowNo(), 1);
    EXPECT_EQ(AsStrV(ds->ValueByName("name")), "Ann");
    ASSERT_TRUE(ds->Fetch());
    EXPECT_EQ(AsIntV(ds->GetFieldValue(0)), 2);
    EXPECT_FALSE(ds->Fetch());
    EXPECT_TRUE(ds->AtEnd());
    EXPECT_EQ(AsStrV(ds->ValueByName("Name")), "Bob");  // the last row stays
    // Rewind goes back before the first row rather than onto it: the row number is 0 and the next
    // Fetch delivers row 1.
    ds->Rewind();
    EXPECT_EQ(ds->RowNo(), 0);
    EXPECT_FALSE(ds->AtEnd());
    EXPECT_EQ(ReadAll(*ds), (std::vector<int64_t>{1, 2}));
}

TEST(Dataset, RewindAfterThreeOfTenDrainsTheForwardOnlySourceOnce) {
    TRptDataContext ctx;
    IPtr<ForwardOnlyCursor> source(new ForwardOnlyCursor(10));
    TRptDataset* ds = ctx.AddDataset("A", source, false);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(ds->Fetch());
    ds->Rewind();
    // The rewind itself reads the seven rows still left in the source, 3 + 7 = 10, because they
    // could not be fetched in order once reading restarts from the kept rows.
    EXPECT_EQ(source->fetches, 10);
    EXPECT_EQ(ReadAll(*ds), (std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ds->Rewind();
    EXPECT_EQ(ReadAll(*ds).size(), 10u);
    // Both later passes read the kept rows, so the count stays at 10.
    EXPECT_EQ(source->fetches, 10);
}

TEST(Dataset, EnsureSpoolKeepsThePosition) {
    TRptDataContext ctx;
    IPtr<ForwardOnlyCursor> source(new ForwardOnlyCursor(5));
    TRptDataset* ds = ctx.AddDataset("A", source, false);
    ASSERT_TRUE(ds->Fetch());
    ASSERT_TRUE(ds->Fetch());
    // Spooling may read ahead in the source, but the dataset must stay on row 2, so that the next
    // Fetch delivers 3 and no row is skipped or repeated.
    ds->EnsureSpool();
    EXPECT_EQ(AsIntV(ds->GetFieldValue(0)), 2);
    EXPECT_EQ(ReadAll(*ds), (std::vector<int64_t>{3, 4, 5}));
    EXPECT_EQ(source->fetches, 5);
}

TEST(Dataset, OverrideRowReplacesBaseFieldsUntilCleared) {
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("A", Csv("X,Y\n1,2"), false);
    ds->AddCalcField("Total", "X + Y");
    ASSERT_TRUE(ds->Fetch());
    // The values are given in base field order, so X is 10 and Y is 20, and Total becomes 30.
    ds->SetOverrideRow({RVInt(10), RVInt(20)});
    EXPECT_EQ(AsIntV(ds->GetFieldValue(0)), 10);
    EXPECT_EQ(AsIntV(ds->ValueByName("Total")), 30);  // calculated fields see the override
    // The copy holds the fetched row, not the override, and only the two base fields without
    // Total.
    std::vector<TRptValue> fetched = ds->CurrentRowCopy();
    ASSERT_EQ(fetched.size(), 2u);
    EXPECT_EQ(AsIntV(fetched[0]), 1);
    // An empty row removes the override, so Total is 1 + 2 again.
    ds->SetOverrideRow({});
    EXPECT_EQ(AsIntV(ds->ValueByName("Total")), 3);
}

TEST(Dataset, FieldsAreNumberedBaseCalculatedAggregate) {
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("A", Csv("Amount,Qty\n1,2"), false);
    ds->AddCalcField("Net", "Amount * Qty");
    ds->AddAggregate("Total", kRptAggSum, "Amount");
    // Amount and Qty are fields 0 and 1, Net is 2 and Total is 3. Names are found without regard
    // to case, but a trailing blank is not trimmed.
    EXPECT_EQ(ds->BaseFieldCount(), 2);
    EXPECT_EQ(ds->TotalFieldCount(), 4);
    EXPECT_EQ(ds->FieldIndex("amount"), 0);
    EXPECT_EQ(ds->FieldIndex("NET"), 2);
    EXPECT_EQ(ds->FieldIndex("total"), 3);
    EXPECT_EQ(ds->FieldIndex("Amount "), -1);
    EXPECT_EQ(ds->FieldName(3), "Total");
    EXPECT_EQ(ds->FieldName(4), "");
    EXPECT_EQ(ds->FieldName(-1), "");
    ExpectDataError([&] { ds->GetFieldValue(-1); }, 4004, "Negative field index");
    ExpectDataError([&] { ds->GetFieldValue(4); }, 4004, "Field index out of range");
    ExpectDataError([&] { ds->ValueByName("Missing"); }, 4004, "Unknown field \"Missing\"");
    // A new name is checked against all kinds of field, ignoring case: "amount" collides with a
    // base field and "NET" with a calculated one. The refused calls leave the count at 4.
    ExpectDataError([&] { ds->AddCalcField("amount", "1"); }, 4004, "Duplicate field name \"amount\"");
    ExpectDataError([&] { ds->AddAggregate("NET", kRptAggSum, "1"); }, 4004, "Duplicate field name \"NET\"");
    EXPECT_EQ(ds->TotalFieldCount(), 4);
}

TEST(Dataset, CalculatedFieldReadingItselfIsCircularAndStaysReadable) {
    TRptDataContext ctx;
    // X is field 0, so the inline SUM(X) made while Self is compiled gets index 1, the number Self
    // takes when it is appended.
    TRptDataset* ds = ctx.AddDataset("A", Csv("X\n5"), false);
    ctx.DeclareVar("Loop", RVBool(true));
    // A field cannot name itself while it is compiled; it reaches itself
    // through the inline aggregate its expression makes, whose index the
    // field takes over when it is appended (indexes hand out before a field
    // joins an earlier group go stale). It does so only while Loop is set.
    ds->AddCalcField("Self", "IIF(Loop, SUM(X), X)");
    ds->AddCalcField("Plain", "X * 2");
    ASSERT_TRUE(ds->Fetch());
    ExpectDataError([&] { ds->ValueByName("Self"); }, 4004, "Circular calculated field \"Self\"");
    // The error has to unwind the evaluation depth as well, or later evaluations would start as if
    // nested.
    EXPECT_EQ(ctx.EvalDepth(), 0);
    // Declaring Loop again replaces its value. IIF evaluates only the branch it picks, so the
    // circular one is not reached and Self gives X, which is 5.
    ctx.DeclareVar("Loop", RVBool(false));
    EXPECT_EQ(AsIntV(ds->ValueByName("Self")), 5);
    EXPECT_EQ(AsIntV(ds->ValueByName("Plain")), 10);
}

TEST(Dataset, AggregatesFollowFetchUnlessManual) {
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("A", Csv("N\n1\n2\n4"), false);
    ds->AddAggregate("Total", kRptAggSum, "N");
    ds->AddAggregate("Rows", kRptAggCount, "N");
    ASSERT_TRUE(ds->Fetch());
    ASSERT_TRUE(ds->Fetch());
    EXPECT_EQ(AsIntV(ds->ValueByName("Total")), 3);
    // In manual mode Fetch moves to the row with 4 but leaves the total at 1 + 2 = 3.
    // AdvanceAggregates then takes in the current row once, giving 7.
    ds->SetManualAggregates(true);
    ASSERT_TRUE(ds->Fetch());
    EXPECT_EQ(AsIntV(ds->ValueByName("Total")), 3);
    ds->AdvanceAggregates();
    EXPECT_EQ(AsIntV(ds->ValueByName("Total")), 7);
    EXPECT_EQ(AsIntV(ds->ValueByName("Rows")), 3);
    ds->ResetAggregates();
    // After a reset, a sum with no values is null, while a count is 0.
    EXPECT_TRUE(IsNullV(ds->ValueByName("Total")));
    EXPECT_EQ(AsIntV(ds->ValueByName("Rows")), 0);
}

TEST(Dataset, ScopedResetSparesLowerAndUnscopedAggregates) {
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("A", Csv("N\n1\n2"), false);
    // Scope -1 stands for an aggregate without a scope. The fields become 1 to 4 in the order they
    // are added, because N is field 0.
    const std::vector<int32_t> scopes = {-1, 0, 1, 2};
    std::vector<int32_t> fields;
    for (int32_t scope : scopes)
        fields.push_back(ds->AddAggregateProg("S" + std::to_string(scope + 1), kRptAggSum,
                                              ctx.CompileExpr("N"), "N", scope));
    EXPECT_EQ(fields, (std::vector<int32_t>{1, 2, 3, 4}));
    ASSERT_TRUE(ds->Fetch());
    ASSERT_TRUE(ds->Fetch());
    // Clears the aggregates of scope 1 and above, here scopes 1 and 2. Scope 0 and the unscoped
    // one keep 1 + 2 = 3.
    ds->ResetAggregatesScoped(1);
    std::vector<bool> reset;
    for (int32_t f : fields) reset.push_back(IsNullV(ds->GetFieldValue(f)));
    EXPECT_EQ(reset, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(AsIntV(ds->GetFieldValue(fields[0])), 3);
}

TEST(Dataset, InlineAggregatesMatchOnKindExactTextAndScope) {
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("A", Csv("Amount\n1"), false);
    // Both aggregates compile the same expression; only the text stored beside it differs.
    // FindInlineAgg compares that text with case, unlike field names, so "Amount" is not found in
    // scope 0.
    const int32_t lower = ds->AddAggregateProg("a", kRptAggSum, ctx.CompileExpr("Amount"), "amount", 0);
    const int32_t scoped = ds->AddAggregateProg("b", kRptAggSum, ctx.CompileExpr("Amount"), "Amount", 1);
    EXPECT_EQ(ds->FindInlineAgg(kRptAggSum, "Amount", 0), -1);
    EXPECT_EQ(ds->FindInlineAgg(kRptAggSum, "amount", 0), lower);
    EXPECT_EQ(ds->FindInlineAgg(kRptAggSum, "Amount", 1), scoped);
    EXPECT_EQ(ds->FindInlineAgg(kRptAggMax, "Amount", 1), -1);
}

TEST(Dataset, SpoolCursorSourceIsReadInPlace) {
    TRptDataContext ctx;
    IPtr<TRptSpoolCursor> spool = TRptSpoolCursor::CreateEmpty({{"V", kRptVNull}});
    for (const char* v : {"b", "a", "c"}) spool->AppendRow({RVStr(v)});
    TRptDataset* ds = ctx.AddDataset("S", spool, false);
    ds->AddAggregate("Least", kRptAggMin, "V");
    ds->AddAggregate("Kinds", kRptAggDistinct, "V");
    // The body is empty because fetching alone feeds the aggregates.
    while (ds->Fetch()) {
    }
    EXPECT_EQ(AsStrV(ds->ValueByName("Least")), "a");
    EXPECT_EQ(AsIntV(ds->ValueByName("Kinds")), 3);
    ds->Rewind();
    ASSERT_TRUE(ds->Fetch());
    // Rows come back in the order they were appended, so the first is b although the least is a.
    EXPECT_EQ(AsStrV(ds->GetFieldValue(0)), "b");
}

TEST(Dataset, SumOverCsvWithNullsMatchesAnIndependentSum) {
    // The two blank lines hold no amount and must add to neither result, which leaves five numbers
    // with the sum 116.375.
    const std::string csv = "Amount\n12.5\n\n7\n-3.25\n\n100\n0.125";
    // python3 sums the non-empty cells itself.
    const std::string expected = testsupport::RunPython(
        "import sys\nrows = sys.argv[1].split('\\n')[1:]\n"
        "print(repr(sum(float(r) for r in rows if r)), sum(1 for r in rows if r), end='')",
        {csv});
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("A", Csv(csv), false);
    ds->AddAggregate("Total", kRptAggSum, "Amount");
    ds->AddAggregate("Rows", kRptAggCount, "Amount");
    while (ds->Fetch()) {
    }
    // The script prints the sum, one blank and the count, as in "116.375 5". It ends without a
    // newline, so the text after the blank can be compared with the count as it stands.
    const size_t blank = expected.find(' ');
    ASSERT_NE(blank, std::string::npos) << expected;
    double sum = 0;
    ASSERT_EQ(std::from_chars(expected.data(), expected.data() + blank, sum).ec, std::errc());
    EXPECT_DOUBLE_EQ(AsFloatV(ds->ValueByName("Total")), sum);
    EXPECT_EQ(std::to_string(AsIntV(ds->ValueByName("Rows"))), expected.substr(blank + 1));
}

}  // namespace
