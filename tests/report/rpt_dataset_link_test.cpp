/*
 * Exercises master-detail links and lookup fields between datasets that belong to one
 * TRptDataContext. The tests build datasets from in-memory CSV text or typed rows, join them with
 * AddDetail or AddLookupField, and then drain a dataset to see which rows or values a key
 * selected. Links match on the key text that KeyOf produces, so the table of key texts explains
 * the matches expected further down. A linked detail is read only after its master has been
 * fetched, because that fetch chooses the detail's rows and puts it back before the first of them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "report/report_support.h"
#include "report/rpt_csv_provider.h"
#include "report/rpt_data_context.h"
#include "report/rpt_dataset.h"
#include "report/rpt_error.h"

namespace {

using namespace zorva;

using rpttest::ExpectDataError;
using rpttest::Show;

// The "text:" prefix makes the provider read the rest of the string as the CSV content, whose
// first line names the fields. The provider is local, so the returned cursor has to work after it
// is gone.
IPtr<IRptCursor> Csv(const std::string& text) {
    TRptCsvProvider provider;
    return provider.Open("text:" + text, "", {});
}

// Columns without a declared kind, so every value keeps its own.
IPtr<IRptCursor> Rows(const std::vector<std::string>& names,
                      const std::vector<std::vector<TRptValue>>& rows) {
    std::vector<TRptFieldDef> schema;
    for (const std::string& n : names) schema.push_back({n, kRptVNull});
    IPtr<TRptSpoolCursor> spool = TRptSpoolCursor::CreateEmpty(schema);
    for (const std::vector<TRptValue>& r : rows) spool->AppendRow(r);
    return spool;
}

// The values of one field over every row the dataset still delivers.
std::vector<std::string> Drain(TRptDataset& ds, const std::string& field) {
    // Reading starts after the current row and leaves the dataset at its end. To read the same
    // rows again the caller must rewind it, or fetch a master row that selects them.
    std::vector<std::string> out;
    while (ds.Fetch()) out.push_back(Show(ds.ValueByName(field)));
    return out;
}

TEST(DatasetLink, KeyTextsMatchNumbersByValueAndOthersByKindAndText) {
    struct Case {
        TRptValue value;
        std::string key;
    };
    // Integers, floats and dates share the prefix "n:", so 5, 5.0 and the date with serial 5 all
    // give "n:5". The other kinds put a number for the kind before the text, which keeps the
    // string "5" ("5:5") apart from the integer 5.
    const std::vector<Case> cases = {
        {RVInt(5), "n:5"},        {RVFloat(5.0), "n:5"},   {RVDate(5), "n:5"},
        {RVFloat(0.2), "n:0.2"},  {RVInt(-3), "n:-3"},     {RVNull(), "0:"},
        {RVBool(true), "1:True"}, {RVStr("Abc"), "5:Abc"}, {RVStr("5"), "5:5"},
    };
    for (const Case& c : cases) EXPECT_EQ(TRptDataset::KeyOf(c.value), c.key) << Show(c.value);
}

TEST(DatasetLink, DetailDeliversTheRowsOfEachMasterKeyInSpoolOrder) {
    TRptDataContext ctx;
    TRptDataset* master = ctx.AddDataset("M", Csv("K\n1\n2\n3"), false);
    // The link values stand out of order on purpose: key 1 selects only b, key 2 selects a and c
    // in their source order, and key 3 selects nothing.
    TRptDataset* detail = ctx.AddDataset("D", Csv("L,Tag\n2,a\n1,b\n2,c"), false);
    detail->AddAggregate("Tags", kRptAggCount, "D.Tag");
    // The names differ in case from the CSV headers K and L, so this also shows that link fields
    // are found without regard to case.
    master->AddDetail(detail, "k", "l");

    // Once linked, a detail without a master row delivers nothing, whereas an unlinked dataset
    // would read all its rows.
    EXPECT_FALSE(detail->Fetch());  // no master row yet
    const std::vector<std::vector<std::string>> expected = {{"str:[b]"}, {"str:[a]", "str:[c]"}, {}};
    for (const std::vector<std::string>& rows : expected) {
        ASSERT_TRUE(master->Fetch());
        // The master's fetch has already reset the detail, so no Rewind is needed between master
        // rows, even though the previous partition was read to its end.
        EXPECT_EQ(detail->RowNo(), 0);
        EXPECT_EQ(Drain(*detail, "Tag"), rows) << "master row " << master->RowNo();
        EXPECT_TRUE(detail->AtEnd());
    }
    // Detail rows feed the detail's aggregates like any fetch: 1 + 2 rows.
    EXPECT_EQ(AsIntV(detail->ValueByName("Tags")), 3);
}

TEST(DatasetLink, MasterKeysMatchDetailValuesByKeyText) {
    struct Case {
        const char* what;
        TRptValue masterKey;
        std::vector<TRptValue> linkValues;
        std::vector<std::string> matched;  // Seq of the matching detail rows
    };
    // In the first case the master key is "n:7". The float and the date give the same text and
    // match as rows 0 and 2, while the string gives "5:7" and the integer 8 gives "n:8".
    const std::vector<Case> cases = {
        {"integer vs number kinds",
         RVInt(7),
         {RVFloat(7.0), RVStr("7"), RVDate(7), RVInt(8)},
         {"int:0", "int:2"}},
        {"null vs null", RVNull(), {RVStr(""), RVNull(), RVInt(0)}, {"int:1"}},
        {"text case matters", RVStr("abc"), {RVStr("ABC"), RVStr("abc")}, {"int:1"}},
        {"boolean vs its number and text", RVBool(true), {RVInt(1), RVStr("True"), RVBool(true)}, {"int:2"}},
        {"fraction vs date serial", RVFloat(0.5), {RVDate(0.5), RVStr("0.5")}, {"int:0"}},
    };
    for (const Case& c : cases) {
        TRptDataContext ctx;
        // Seq holds each row's index in linkValues, so the expected lists can name rows exactly
        // even where their link values look alike.
        std::vector<std::vector<TRptValue>> detailRows;
        for (size_t i = 0; i < c.linkValues.size(); ++i)
            detailRows.push_back({c.linkValues[i], RVInt(static_cast<int64_t>(i))});
        TRptDataset* master = ctx.AddDataset("M", Rows({"K"}, {{c.masterKey}}), false);
        TRptDataset* detail = ctx.AddDataset("D", Rows({"L", "Seq"}, detailRows), false);
        master->AddDetail(detail, "K", "L");
        ASSERT_TRUE(master->Fetch());
        EXPECT_EQ(Drain(*detail, "Seq"), c.matched) << c.what;
    }
}

TEST(DatasetLink, DetailKeepsTheLastPartitionWhenTheMasterEnds) {
    TRptDataContext ctx;
    TRptDataset* master = ctx.AddDataset("M", Csv("K\n1\n2"), false);
    TRptDataset* detail = ctx.AddDataset("D", Csv("L,Tag\n2,a\n1,b\n2,c"), false);
    master->AddDetail(detail, "K", "L");
    // The last Fetch returns false and selects no new partition, so the detail still stands before
    // the rows of key 2.
    while (master->Fetch()) {
    }
    EXPECT_EQ(Drain(*detail, "Tag"), (std::vector<std::string>{"str:[a]", "str:[c]"}));
    detail->Rewind();  // reads the same partition again
    EXPECT_EQ(Drain(*detail, "Tag"), (std::vector<std::string>{"str:[a]", "str:[c]"}));
}

TEST(DatasetLink, ASecondMasterReusesTheIndexOfTheFirstLink) {
    TRptDataContext ctx;
    TRptDataset* byA = ctx.AddDataset("M1", Csv("K\n1"), false);
    TRptDataset* byB = ctx.AddDataset("M2", Rows({"K"}, {{RVInt(2)}, {RVStr("x")}}), false);
    TRptDataset* detail =
        ctx.AddDataset("D", Rows({"A", "B"}, {{RVInt(1), RVStr("x")}, {RVInt(2), RVStr("y")}}), false);
    // The order of these two calls matters: the detail is indexed by A, the field of the first
    // link, and the keys of the second master are looked up there too.
    byA->AddDetail(detail, "K", "A");
    byB->AddDetail(detail, "K", "B");
    // The key 2 is looked up among the values of A, where it selects row 2;
    // "x" is a value of B only and so selects nothing.
    ASSERT_TRUE(byB->Fetch());
    EXPECT_EQ(Drain(*detail, "B"), (std::vector<std::string>{"str:[y]"}));
    ASSERT_TRUE(byB->Fetch());
    EXPECT_EQ(Drain(*detail, "B"), (std::vector<std::string>{}));
}

TEST(DatasetLink, LinksChainOverSeveralLevels) {
    TRptDataContext ctx;
    TRptDataset* top = ctx.AddDataset("T", Csv("K\n1\n2"), false);
    TRptDataset* mid = ctx.AddDataset("M", Csv("T,K\n2,20\n1,10\n2,21"), false);
    TRptDataset* low = ctx.AddDataset("L", Csv("M,V\n21,p\n10,q\n20,r\n21,s"), false);
    // Top key 1 selects mid row 10, which selects q. Top key 2 selects mid rows 20 and 21 in turn,
    // which select r and then p and s.
    top->AddDetail(mid, "K", "T");
    mid->AddDetail(low, "K", "M");
    std::vector<std::string> seen;
    while (top->Fetch())
        while (mid->Fetch())
            for (const std::string& v : Drain(*low, "V")) seen.push_back(v);
    EXPECT_EQ(seen, (std::vector<std::string>{"str:[q]", "str:[r]", "str:[p]", "str:[s]"}));
}

TEST(DatasetLink, LookupTakesTheFirstMatchingRowAndIsNumberedAfterAggregates) {
    TRptDataContext ctx;
    TRptDataset* orders = ctx.AddDataset("O", Csv("Cust,Qty\n1,4\n2,5\n3,6"), false);
    TRptDataset* customers = ctx.AddDataset("C", Csv("Id,Name\n2,Bob\n1,Ann\n2,Bill"), false);
    orders->AddCalcField("Twice", "Qty * 2");
    orders->AddAggregate("Total", kRptAggSum, "Qty");
    // Cust is matched against Id. Customer 2 occurs twice and the earlier row, Bob, wins; customer
    // 3 has no row, so its name is null.
    orders->AddLookupField("CustName", "cust", customers, "ID", "name");
    // Cust and Qty are fields 0 and 1, the calculated Twice is 2, the aggregate Total is 3 and the
    // lookup is 4. Index 5 is one past the end, where FieldName returns an empty text but
    // GetFieldValue raises.
    EXPECT_EQ(orders->TotalFieldCount(), 5);
    EXPECT_EQ(orders->FieldIndex("custname"), 4);
    EXPECT_EQ(orders->FieldName(4), "CustName");
    EXPECT_EQ(orders->FieldName(5), "");
    ExpectDataError([&] { orders->GetFieldValue(5); }, 4004, "Field index out of range");

    EXPECT_EQ(Show(orders->GetFieldValue(4)), "null");  // no row yet
    EXPECT_EQ(Drain(*orders, "CustName"), (std::vector<std::string>{"str:[Ann]", "str:[Bob]", "null"}));
    // The lookup dataset's own position plays no part.
    EXPECT_FALSE(customers->AtEnd());
    EXPECT_EQ(customers->RowNo(), 0);
}

TEST(DatasetLink, BadLinkAndLookupFieldsRaiseAndChangeNothing) {
    struct Case {
        std::function<void(TRptDataset& master, TRptDataset& detail)> call;
        std::string message;
    };
    // Net is a calculated field and Count an aggregate. Both names exist, yet link and lookup keys
    // must be base fields, so they are refused with the same message as the unknown name Nope.
    const std::vector<Case> cases = {
        {[](TRptDataset& m, TRptDataset& d) { m.AddDetail(&d, "Net", "L"); },
         "Master link field \"Net\" must be a base field"},
        {[](TRptDataset& m, TRptDataset& d) { m.AddDetail(&d, "Nope", "L"); },
         "Master link field \"Nope\" must be a base field"},
        {[](TRptDataset& m, TRptDataset& d) { m.AddDetail(&d, "K", "Count"); },
         "Detail link field \"Count\" must be a base field"},
        {[](TRptDataset& m, TRptDataset& d) { m.AddLookupField("k", "K", &d, "L", "Tag"); },
         "Duplicate field name \"k\""},
        {[](TRptDataset& m, TRptDataset& d) { m.AddLookupField("NET", "K", &d, "L", "Tag"); },
         "Duplicate field name \"NET\""},
        {[](TRptDataset& m, TRptDataset& d) { m.AddLookupField("X", "Net", &d, "L", "Tag"); },
         "Lookup local key \"Net\" must be a base field"},
        {[](TRptDataset& m, TRptDataset& d) { m.AddLookupField("X", "K", &d, "Count", "Tag"); },
         "Lookup remote fields must be base fields of the lookup dataset"},
        {[](TRptDataset& m, TRptDataset& d) { m.AddLookupField("X", "K", &d, "L", "Nope"); },
         "Lookup remote fields must be base fields of the lookup dataset"},
    };
    for (const Case& c : cases) {
        TRptDataContext ctx;
        TRptDataset* master = ctx.AddDataset("M", Csv("K\n1\n2"), false);
        TRptDataset* detail = ctx.AddDataset("D", Csv("L,Tag\n2,a\n1,b"), false);
        master->AddCalcField("Net", "K * 2");
        detail->AddAggregate("Count", kRptAggCount, "D.Tag");
        ExpectDataError([&] { c.call(*master, *detail); }, 4004, c.message);
        // Only K and Net are there, so a refused lookup has not left a field behind.
        EXPECT_EQ(master->TotalFieldCount(), 2) << c.message;
        // The detail still reads all of its own rows.
        ASSERT_TRUE(master->Fetch());
        // Had a link survived the error, master key 1 would have selected only b.
        EXPECT_EQ(Drain(*detail, "Tag"), (std::vector<std::string>{"str:[a]", "str:[b]"})) << c.message;
    }
}

}  // namespace
