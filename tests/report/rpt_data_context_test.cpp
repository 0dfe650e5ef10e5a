/*
 * Exercises the context that joins datasets, variables, aggregates and host functions for report
 * expressions. Names are resolved to slots when an expression is compiled, and evaluation reads
 * those slots from the datasets' current rows. Inline aggregates become extra fields of the
 * default dataset and gather values while rows are fetched, so they have to be compiled before the
 * fetch loop. The last tests expand text tags through the same context.
 */
#include "report/rpt_data_context.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "report/rpt_csv_provider.h"
#include "report/rpt_error.h"
#include "report/rpt_tags.h"

#include "report/report_support.h"

namespace {

using namespace zorva;

using rpttest::ExpectDataError;

// The provider is gone when this returns, so the cursor has to work without it.
IPtr<IRptCursor> Csv(const std::string& text) {
    TRptCsvProvider provider;
    return provider.Open("text:" + text, "", {});
}

// Orders (the default) and Customers, as a layout run would open them.
struct TwoSources {
    // Orders is added first, which makes it dataset 0 and the default; Customers is dataset 1. Bob
    // and Dee have no amount, which gives the aggregates nulls to skip. No row is current until a
    // test calls Fetch.
    TRptDataContext ctx;
    TRptDataset* orders;
    TRptDataset* customers;
    TwoSources() {
        orders = ctx.AddDataset("Orders", Csv("Id,Name,Amount\n1,Ann,10\n2,Bob,\n3,Cid,2.5\n4,Dee,\n5,Eve,7"),
                                false);
        customers = ctx.AddDataset("Customers", Csv("Name,City\nAnn,Oslo"), false);
    }
};

struct Resolved {
    bool ok;
    bool isField;
    int32_t slot;
    bool operator==(const Resolved&) const = default;
};

Resolved ResolveName(TRptDataContext& ctx, const std::string& name) {
    // The outputs start with values that a failed lookup must not leave behind. A miss has to set
    // them to false and -1, so an untouched output shows up as true or 7.
    Resolved r{false, true, 7};
    r.ok = ctx.Resolve(name, r.isField, r.slot);
    return r;
}

// The refused dataset must leave no trace: the count stays 1 and the first one remains the target
// for aggregates.
TEST(DataContext, AliasesAreUniqueAcrossCase) {
    TRptDataContext ctx;
    ctx.AddDataset("Orders", Csv("a\n1"), false);
    ExpectDataError([&] { ctx.AddDataset("ORDERS", Csv("a\n1"), false); }, 4002,
                    "Dataset alias \"ORDERS\" already in use");
    EXPECT_EQ(ctx.DatasetCount(), 1);
    EXPECT_EQ(ctx.DatasetByAlias("oRdErS"), ctx.AggTargetDataset());
    EXPECT_EQ(ctx.DatasetByAlias("Other"), nullptr);
}

TEST(DataContext, FirstDatasetIsDefaultUnlessAnotherAsksToBe) {
    TRptDataContext ctx;
    EXPECT_EQ(ctx.AggTargetDataset(), nullptr);
    TRptDataset* a = ctx.AddDataset("A", Csv("x\n1"), false);
    ctx.AddDataset("B", Csv("x\n1"), false);
    EXPECT_EQ(ctx.AggTargetDataset(), a);
    TRptDataset* c = ctx.AddDataset("C", Csv("x\n1"), true);
    EXPECT_EQ(ctx.AggTargetDataset(), c);
}

TEST(DataContext, NamesResolveToFieldReferencesAndVariables) {
    TwoSources s;
    const int32_t city = s.ctx.DeclareVar("City", RVStr("var"));    // no field of Orders
    const int32_t shadow = s.ctx.DeclareVar("Amount", RVInt(0));    // hidden by Orders.Amount
    const int32_t dotted = s.ctx.DeclareVar("Run.Date", RVInt(1));  // a dotted name is an alias
    EXPECT_EQ(s.ctx.DeclareVar("amount", RVInt(5)), shadow);        // redeclaring replaces
    struct Case {
        const char* name;
        Resolved expected;
    } cases[] = {
        {"Name", {true, true, 1}},
        {"Customers.Name", {true, true, (1 << 16) | 0}},
        {"customers.name", {true, true, (1 << 16) | 0}},
        {"Customers.City", {true, true, (1 << 16) | 1}},
        {"Orders.Amount", {true, true, 2}},
        {"Amount", {true, true, 2}},
        {"City", {true, false, city}},
        {"Nobody.Name", {false, false, -1}},
        {"Orders.Missing", {false, false, -1}},
        {"Orders.", {false, false, -1}},
        {".Name", {false, false, -1}},
        {"Run.Date", {false, false, -1}},
        {"Missing", {false, false, -1}},
    };
    for (const Case& c : cases) EXPECT_EQ(ResolveName(s.ctx, c.name), c.expected) << c.name;
    (void)dotted;
    EXPECT_EQ(AsIntV(s.ctx.GetVar(shadow)), 5);
}

TEST(DataContext, EvaluatesFieldsVariablesAndParameters) {
    TwoSources s;
    s.ctx.DeclareVar("Rate", RVInt(3));
    ASSERT_TRUE(s.orders->Fetch());
    ASSERT_TRUE(s.customers->Fetch());
    // The current order is Ann's, so this is 10 * 3 + 1 = 31. After Rate is declared again as 4,
    // the same amount gives 40.
    EXPECT_EQ(AsIntV(s.ctx.Eval("Amount * Rate + Id")), 31);
    EXPECT_EQ(AsStrV(s.ctx.Eval("Name + ' from ' + Customers.City")), "Ann from Oslo");
    const int32_t rate = s.ctx.DeclareVar("Rate", RVInt(4));
    EXPECT_EQ(AsIntV(s.ctx.Eval("Amount * Rate")), 40);
    s.ctx.SetVarValue(rate, RVInt(1));
    EXPECT_EQ(AsIntV(s.ctx.GetVar(rate)), 1);
    EXPECT_EQ(s.ctx.EvalDepth(), 0);
}

// An aggregate is identified by function, argument text and scope, and the hidden field's name
// spells out all three. The function's case does not matter, the argument's does. Four different
// identities on top of three columns make seven fields.
TEST(DataContext, InlineSumSkipsNullsAndIsSharedWithinAScope) {
    TwoSources s;
    s.ctx.SetAggScope(1);
    std::unique_ptr<TRptExprProgram> first = s.ctx.CompileExpr("SUM(Amount)");
    std::unique_ptr<TRptExprProgram> again = s.ctx.CompileExpr("sum(Amount) + 0");
    // Taken before the next compile, to show that the second expression reused the first one's
    // field.
    const int32_t fieldsInOneScope = s.orders->TotalFieldCount();
    // The argument's text is the aggregate's identity, its case included.
    std::unique_ptr<TRptExprProgram> lower = s.ctx.CompileExpr("SUM(amount)");
    s.ctx.SetAggScope(2);
    std::unique_ptr<TRptExprProgram> other = s.ctx.CompileExpr("Sum(Amount)");
    std::unique_ptr<TRptExprProgram> count = s.ctx.CompileExpr("COUNT(Amount)");
    s.ctx.SetAggScope(-1);
    EXPECT_EQ(fieldsInOneScope, 4);  // three base fields and one aggregate
    EXPECT_EQ(s.orders->TotalFieldCount(), 7);
    EXPECT_EQ(s.orders->FieldName(3), "@SUM(Amount)#1");
    EXPECT_EQ(s.orders->FieldName(4), "@SUM(amount)#1");
    EXPECT_EQ(s.orders->FieldName(5), "@SUM(Amount)#2");
    EXPECT_EQ(s.orders->FieldName(6), "@COUNT(Amount)#2");
    EXPECT_EQ(s.customers->TotalFieldCount(), 2);  // inline aggregates go to the default dataset
    // Fetching feeds the aggregate fields, so the loop needs no body.
    while (s.orders->Fetch()) {
    }
    // 10 + 2.5 + 7 over the rows that have an amount; two are empty.
    EXPECT_DOUBLE_EQ(AsFloatV(s.ctx.EvalProgram(*first)), 19.5);
    EXPECT_DOUBLE_EQ(AsFloatV(s.ctx.EvalProgram(*again)), 19.5);
    EXPECT_DOUBLE_EQ(AsFloatV(s.ctx.EvalProgram(*lower)), 19.5);
    EXPECT_DOUBLE_EQ(AsFloatV(s.ctx.EvalProgram(*other)), 19.5);
    EXPECT_EQ(AsIntV(s.ctx.EvalProgram(*count)), 3);
    // Resets scope 2 only: the scope 1 sum keeps 19.5, while the scope 2 sum becomes null, not
    // zero.
    s.orders->ResetAggregatesScoped(2);
    EXPECT_DOUBLE_EQ(AsFloatV(s.ctx.EvalProgram(*first)), 19.5);
    EXPECT_TRUE(IsNullV(s.ctx.EvalProgram(*other)));
}

TEST(DataContext, WithoutDatasetsSumIsNoAggregate) {
    TRptDataContext ctx;
    ctx.DeclareVar("x", RVInt(1));
    auto program = std::make_unique<TRptExprProgram>();
    // Starts at a value other than -1, so the check below proves that a refusal writes the slot.
    int32_t slot = 9;
    EXPECT_FALSE(ctx.ResolveAggregate("SUM", "x", program, slot));
    EXPECT_EQ(slot, -1);
    // The compiler then looks for a function named SUM, and there is none.
    try {
        ctx.CompileExpr("SUM(x)");
        ADD_FAILURE() << "SUM compiled without a dataset";
    } catch (const ERptExprError& e) {
        EXPECT_EQ(e.code, 3002);
    }
}

TEST(DataContext, UnknownAggregateNamesAreRefused) {
    TwoSources s;
    auto program = s.ctx.CompileExpr("Amount");
    int32_t slot = 0;
    EXPECT_FALSE(s.ctx.ResolveAggregate("MEDIAN", "Amount", program, slot));
    EXPECT_EQ(slot, -1);
    // A refused name must not leave a half-made aggregate field in the dataset.
    EXPECT_EQ(s.orders->TotalFieldCount(), 3);
}

// Evaluations nest here: the aggregate's argument and the outer expression both read a calculated
// field that has its own program. The depth counter must be back at 0 afterwards, also when an
// inner evaluation or the compiler throws.
TEST(DataContext, NestedEvaluationsEachRunOnTheirOwnMachine) {
    TRptDataContext ctx;
    TRptDataset* ds = ctx.AddDataset("T", Csv("X\n1\n2\n3"), false);
    ds->AddCalcField("Double", "X * 2");
    // Adding a number to text fails only when the field is evaluated, so adding it and fetching
    // the rows raise nothing.
    ds->AddCalcField("Bad", "Double + 'text'");
    // Feeding the aggregate evaluates its program, which reads a calculated field.
    std::unique_ptr<TRptExprProgram> total = ctx.CompileExpr("Double + SUM(Double)");
    while (ds->Fetch()) {
    }
    // After the loop the last row is still current, so Double is 3 * 2 = 6 and the sum is 12,
    // together 18.
    EXPECT_EQ(AsIntV(ctx.EvalProgram(*total)), 6 + 12);  // 2 + 4 + 6 = 12
    EXPECT_THROW(ctx.Eval("1 + Bad"), ERptExprError);
    EXPECT_EQ(ctx.EvalDepth(), 0);
    EXPECT_THROW(ctx.Eval("1 +"), ERptExprError);
    EXPECT_EQ(ctx.EvalDepth(), 0);
    EXPECT_EQ(AsIntV(ctx.Eval("Double")), 6);
}

// Datasets 0 and 1 exist, so 2 << 16 is the first number past the end. Column 9 is outside the two
// of Customers, and with one variable declared, slot 1 is already too high.
TEST(DataContext, SlotsOutsideTheContextRaise) {
    TwoSources s;
    s.ctx.DeclareVar("V", RVInt(1));
    ExpectDataError([&] { s.ctx.GetField(2 << 16); }, 4004, "Invalid dataset ordinal in field reference");
    ExpectDataError([&] { s.ctx.GetField(-1); }, 4004, "Invalid dataset ordinal in field reference");
    ExpectDataError([&] { s.ctx.GetField((1 << 16) | 9); }, 4004, "Field index out of range");
    ExpectDataError([&] { s.ctx.GetVar(1); }, 4004, "Invalid variable ordinal");
    ExpectDataError([&] { s.ctx.SetVarValue(-1, RVInt(0)); }, 4004, "Invalid variable ordinal");
    ExpectDataError([&] { s.ctx.CallUser(0, {}); }, 4004, "No user functions registered on this context");
}

// One host function, Twice(n).
class TwiceTable : public IRptFuncTable {
public:
    // Returns the function's index, or -1 for an unknown name. GetDef and Call ignore the index
    // because 0 is the only one given out.
    int32_t Find(const std::string& name) override { return name == "Twice" || name == "TWICE" ? 0 : -1; }
    void GetDef(int32_t, int32_t& minArgs, int32_t& maxArgs) override { minArgs = maxArgs = 1; }
    TRptValue Call(int32_t, const std::vector<TRptValue>& args) override {
        return RVInt(AsIntV(args.at(0)) * 2);
    }
};

TEST(DataContext, HostFunctionsAreCalledThroughTheAttachedTable) {
    TRptDataContext ctx;
    TwiceTable table;
    // The table is a local object passed by address, so the context must not delete it.
    ctx.SetUserFuncs(&table);
    EXPECT_EQ(AsIntV(ctx.Eval("Twice(21)")), 42);
}

TEST(TagExpand, ReplacesEveryTagWithItsValueText) {
    TwoSources s;
    s.ctx.DeclareVar("Currency", RVStr("EUR"));
    // The layout compiles its aggregates before it reads rows; the tag's
    // own compilation then finds the same field.
    s.ctx.CompileExpr("SUM(Amount)");
    while (s.orders->Fetch()) {
    }
    // The loop ends on Eve's row, with Id 5 and Amount 7, so {{Id * 2}} gives 10. Four opening
    // braces stand for two literal ones, and closing braces outside a tag are plain text. The
    // prefixes "fields." and "var:" are accepted before a name. Customers was never fetched, so
    // its City is null.
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"Total: {{Sum(Amount)}} EUR", "Total: 19.5 EUR"},
        {"{{ fields.Name }} pays {{var:Currency}}", "Eve pays EUR"},
        {"{{{{literal}} and {{Id * 2}}", "{{literal}} and 10"},
        {"no tags", "no tags"},
        {"", ""},
        {"{{Amount}}|{{Customers.City}}|", "7||"},  // null reads as empty text
    };
    for (const Case& c : cases) EXPECT_EQ(RptTagExpand(c.text, &s.ctx, 1), c.expected) << c.text;
}

// An unclosed tag and a blank one share code 2102, an unsupported syntax version gives 2007 even
// for a valid tag, and an unknown name gives the compiler's 3002.
TEST(TagExpand, SplitterAndExpressionErrorsPassThrough) {
    TwoSources s;
    struct Case {
        const char* text;
        int version;
        int32_t code;
    } cases[] = {
        {"a {{Name", 1, 2102},
        {"{{  }}", 1, 2102},
        {"{{Name}}", 2, 2007},
        {"{{Nobody.Name}}", 1, 3002},  // unknown identifier
    };
    for (const Case& c : cases) {
        try {
            RptTagExpand(c.text, &s.ctx, c.version);
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, c.code) << c.text;
        }
    }
    EXPECT_EQ(s.ctx.EvalDepth(), 0);
    // A null context is allowed as long as the text holds no tag, since an escaped brace pair
    // needs no evaluation. The next line shows that even the constant {{1}} needs a context.
    EXPECT_EQ(RptTagExpand("plain {{{{", nullptr, 1), "plain {{");
    ExpectDataError([] { RptTagExpand("{{1}}", nullptr, 1); }, 4004, "No data context for text tags");
}

}  // namespace
