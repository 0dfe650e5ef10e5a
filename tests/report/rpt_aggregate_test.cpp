/*
 * Feeds short lists of values into TRptAggregator and compares what it returns, turned into
 * "kind:content" text by the shared Show, with literal strings. Because the kind is part of the
 * text, an integer 3 and a float 3.0 count as different results. The tests go from null, numeric
 * and text input, through rows whose kinds do not mix, to Reset and repeated reads of Value. An
 * aggregator keeps its state between Update calls, so the tests build a new one wherever a clean
 * start matters.
 */
#include "report/rpt_aggregate.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "report/rpt_error.h"

#include "report/report_support.h"

namespace {

using namespace zorva;

using rpttest::Show;

// The order is a contract with ResultsOfEveryKind, whose expected lists are matched by position. A
// kind added here needs a further entry in every one of those lists, or the vectors differ in
// length and all rows fail.
constexpr TRptAggKind kAllKinds[] = {kRptAggSum,   kRptAggMin,   kRptAggMax,  kRptAggAvg,
                                     kRptAggCount, kRptAggFirst, kRptAggLast, kRptAggDistinct};

// Results of every kind over one list of values, in the order of kAllKinds.
std::vector<std::string> AllResults(const std::vector<TRptValue>& values) {
    std::vector<std::string> out;
    for (TRptAggKind kind : kAllKinds) {
        // Each kind gets its own aggregator and sees the whole list again, so no result depends on
        // the kinds before it.
        TRptAggregator agg(kind);
        for (const auto& v : values) agg.Update(v);
        out.push_back(Show(agg.Value()));
    }
    return out;
}

TEST(Aggregator, ResultsOfEveryKind) {
    struct Case {
        const char* name;
        std::vector<TRptValue> values;
        // SUM, MIN, MAX, AVG, COUNT, FIRST, LAST, DISTINCT
        std::vector<std::string> expected;
    };
    // Nulls are not counted: 1, null, 2 gives COUNT 2 and AVG 3 / 2 = 1.5, a float although the
    // inputs are integers. With nothing counted, AVG is null and not a division by zero. DISTINCT
    // separates kinds that compare equal: 1, 1.0, 1 gives 2, while MIN and MAX both keep the
    // integer that came first.
    const Case cases[] = {
        {"no rows", {}, {"null", "null", "null", "null", "int:0", "null", "null", "int:0"}},
        {"only nulls",
         {RVNull(), RVNull()},
         {"null", "null", "null", "null", "int:0", "null", "null", "int:0"}},
        {"integers around a null",
         {RVInt(1), RVNull(), RVInt(2)},
         {"int:3", "int:1", "int:2", "float:1.500000", "int:2", "int:1", "int:2", "int:2"}},
        {"integer then float",
         {RVInt(1), RVFloat(2.5)},
         {"float:3.500000", "int:1", "float:2.500000", "float:1.750000", "int:2", "int:1", "float:2.500000",
          "int:2"}},
        {"integer and float one apart in kind",
         {RVInt(1), RVFloat(1.0), RVInt(1)},
         {"float:3.000000", "int:1", "int:1", "float:1.000000", "int:3", "int:1", "int:1", "int:2"}},
        {"ties keep the earlier value",
         {RVInt(5), RVFloat(5.0), RVInt(2), RVFloat(2.0)},
         {"float:14.000000", "int:2", "int:5", "float:3.500000", "int:4", "int:5", "float:2.000000",
          "int:4"}},
    };
    for (const Case& c : cases) EXPECT_EQ(AllResults(c.values), c.expected) << c.name;
}

TEST(Aggregator, TextsConcatenateAndCompareBytewise) {
    // "B" is byte 66 and "b" is 98, so MIN must give "B". A comparison that ignored case would see
    // a tie and keep the first "b", and DISTINCT would be 1.
    const std::vector<TRptValue> texts = {RVStr("b"), RVStr("B"), RVStr("b")};
    const std::pair<TRptAggKind, const char*> cases[] = {{kRptAggSum, "str:[bBb]"},
                                                         {kRptAggMin, "str:[B]"},
                                                         {kRptAggMax, "str:[b]"},
                                                         {kRptAggDistinct, "int:2"}};
    for (const auto& [kind, expected] : cases) {
        TRptAggregator agg(kind);
        for (const auto& v : texts) agg.Update(v);
        EXPECT_EQ(Show(agg.Value()), expected) << "kind " << kind;
    }
    // "bBb" does not read as a number, so the average cannot be formed.
    TRptAggregator avg(kRptAggAvg);
    // These calls stand outside EXPECT_THROW on purpose: adding texts must succeed, and only
    // reading the average may raise.
    for (const auto& v : texts) avg.Update(v);
    EXPECT_THROW(avg.Value(), ERptExprError);
}

TEST(Aggregator, AverageOfNumericTextsReadsTheConcatenatedSum) {
    // Converting each text before adding would give (1 + 2) / 2 = 1.5, so 6 shows that the texts
    // are joined first and read as a number later.
    TRptAggregator avg(kRptAggAvg);
    avg.Update(RVStr("1"));
    avg.Update(RVStr("2"));
    EXPECT_EQ(Show(avg.Value()), "float:6.000000");  // "12" over two values
}

TEST(Aggregator, MixingKindsRaisesAtTheFirstMixedRow) {
    for (TRptAggKind kind : {kRptAggMin, kRptAggMax, kRptAggSum}) {
        TRptAggregator agg(kind);
        agg.Update(RVInt(3));
        // A try block is used because the error code is checked too. ADD_FAILURE is reached only
        // when Update accepts the text.
        try {
            agg.Update(RVStr("x"));
            ADD_FAILURE() << "kind " << kind;
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, 3004);
        }
        // The refused row leaves the result alone, so the aggregator still answers with the 3 it
        // held.
        EXPECT_EQ(Show(agg.Value()), "int:3") << "kind " << kind;
    }
    // The failed row is already counted: the sum of 3 over two values.
    TRptAggregator avg(kRptAggAvg);
    avg.Update(RVInt(3));
    EXPECT_THROW(avg.Update(RVStr("x")), ERptExprError);
    EXPECT_EQ(Show(avg.Value()), "float:1.500000");
    // Kinds that neither add nor compare take any mixture.
    const std::vector<TRptValue> mixed = {RVInt(3), RVStr("x"), RVBool(true), RVStr("x")};
    const std::pair<TRptAggKind, const char*> calm[] = {{kRptAggCount, "int:4"},
                                                        {kRptAggFirst, "int:3"},
                                                        {kRptAggLast, "str:[x]"},
                                                        {kRptAggDistinct, "int:3"}};
    for (const auto& [kind, expected] : calm) {
        TRptAggregator agg(kind);
        for (const auto& v : mixed) agg.Update(v);
        EXPECT_EQ(Show(agg.Value()), expected) << "kind " << kind;
    }
}

TEST(Aggregator, ResetForgetsEverything) {
    for (TRptAggKind kind : kAllKinds) {
        TRptAggregator agg(kind);
        agg.Update(RVInt(4));
        agg.Update(RVInt(6));
        agg.Reset();
        TRptAggregator fresh(kind);
        EXPECT_EQ(Show(agg.Value()), Show(fresh.Value())) << "kind " << kind;
    }
    // FIRST must also forget that it already has a value, or "new" would be ignored after Reset.
    // The null fed next must not take the place of the first value.
    TRptAggregator first(kRptAggFirst);
    first.Update(RVStr("old"));
    first.Reset();
    EXPECT_EQ(Show(first.Value()), "null");
    first.Update(RVNull());
    first.Update(RVStr("new"));
    first.Update(RVStr("later"));
    EXPECT_EQ(Show(first.Value()), "str:[new]");
}

TEST(Aggregator, ValueDoesNotChangeTheState) {
    TRptAggregator sum(kRptAggSum);
    sum.Update(RVInt(2));
    EXPECT_EQ(Show(sum.Value()), "int:2");
    EXPECT_EQ(Show(sum.Value()), "int:2");
    // Adding after two reads must continue from 2 and reach 5, so Value can serve for running
    // totals.
    sum.Update(RVInt(3));
    EXPECT_EQ(Show(sum.Value()), "int:5");
}

}  // namespace
