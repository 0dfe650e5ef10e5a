/*
 * Runs expression programs on TRptExprVM and compares the result, written as kind and value, or
 * the error with an expected string. Eval compiles a text and runs it; Hand builds programs
 * instruction by instruction, for the unbalanced, looping or damaged ones. TTestHost serves both
 * stages: as resolver it turns names into slots for the compiler, and as host it supplies the
 * values for these slots during execution. The later tests check that a machine can be used again
 * after errors, keeps its grown stack and refuses to run inside itself.
 */
#include "report/rpt_expr_vm.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_error.h"

namespace {

using namespace zorva;

// Fields i (slot 1, integer 7), s (2, 'abc'), n (3, null), t (4, true) and
// the variable total (slot 10). Host function JOIN (id 0) joins its
// arguments' texts with "|"; CallUser also records the arguments.
class TTestHost : public IRptExprHost, public IRptExprResolver {
public:
    // A slot missing from the map makes at() throw std::out_of_range. Exec does not catch that
    // type, so the test fails.
    TRptValue GetField(int32_t slot) override { return fields.at(slot); }
    TRptValue GetVar(int32_t slot) override { return vars.at(slot); }
    void SetVarValue(int32_t slot, const TRptValue& value) override {
        // Counted so that a test can see that each SetVar stores exactly once.
        ++stores;
        vars.at(slot) = value;
    }
    TRptValue CallUser(int32_t id, const std::vector<TRptValue>& arguments) override {
        EXPECT_EQ(id, 0);
        // With a nested machine set, the call ignores its arguments and runs the other program
        // against this same host.
        if (nested != nullptr) return nested->Execute(*nestedProgram, this);
        std::string joined;
        for (const TRptValue& v : arguments) joined += (joined.empty() ? "" : "|") + AsStrV(v);
        return RVStr(joined);
    }
    bool Resolve(const std::string& name, bool& isField, int32_t& slot) override {
        // These slots must agree with the keys of the fields map below, because the compiler puts
        // them into the program and GetField looks them up.
        static const std::map<std::string, int32_t> kFields = {{"i", 1}, {"s", 2}, {"n", 3}, {"t", 4}};
        if (name == "total") {
            isField = false;
            slot = 10;
            return true;
        }
        const auto it = kFields.find(name);
        if (it == kFields.end()) return false;
        isField = true;
        slot = it->second;
        return true;
    }
    // No aggregates here, so function names go straight to the function tables.
    IRptAggResolver* AsAggResolver() override { return nullptr; }

    std::map<int32_t, TRptValue> fields = {
        {1, RVInt(7)}, {2, RVStr("abc")}, {3, RVNull()}, {4, RVBool(true)}};
    std::map<int32_t, TRptValue> vars = {{10, RVInt(100)}};
    int stores = 0;
    // Neither pointer is owned; the test keeps the machine and the program alive while calls run.
    TRptExprVM* nested = nullptr;
    const TRptExprProgram* nestedProgram = nullptr;
};

// JOIN for the host's registry; SUMALL (built-in 0, any count) adds its
// arguments in order, so a misordered or lost argument shows.
class TFuncs : public IRptFuncTable {
public:
    // One class plays both tables; the flag decides which single name it knows.
    explicit TFuncs(bool builtins) : builtins_(builtins) {}
    int32_t Find(const std::string& name) override {
        return name == (builtins_ ? "SUMALL" : "JOIN") ? 0 : -1;
    }
    void GetDef(int32_t, int32_t& minArgs, int32_t& maxArgs) override {
        minArgs = 0;
        // From 0 to -1 means any number of arguments.
        maxArgs = -1;
    }
    TRptValue Call(int32_t id, const std::vector<TRptValue>& args) override {
        EXPECT_EQ(id, 0);
        TRptValue sum = RVInt(0);
        // Each step multiplies by ten before adding, so the order shows in the digits: SUMALL(1,
        // i, 3) with i = 7 goes 1, 17, 173.
        for (const TRptValue& v : args) sum = ValAdd(ValMul(sum, RVInt(10)), v);
        return sum;
    }

private:
    bool builtins_;
};

TFuncs gBuiltins(true);
// Needed for compiling only: the machine passes calls of JOIN to the host's CallUser, not to this
// table.
TFuncs gUserFuncs(false);

// The kind comes first so that an integer 128 and a float 128 differ. A null prints as "null "
// with the blank left in, and the expected texts include it.
std::string Show(const TRptValue& v) {
    return std::string(RptValueKindName(v.kind)) + " " + (v.kind == kRptVNull ? "" : AsStrV(v));
}

// "kind value" of the result, or "error CODE: MESSAGE".
std::string Exec(TRptExprVM& vm, const TRptExprProgram& program, IRptExprHost* host) {
    try {
        return Show(vm.Execute(program, host));
    } catch (const ERptExprError& e) {
        return "error " + std::to_string(e.code) + ": " + e.what();
    }
}

std::string Eval(const std::string& text, TTestHost* host = nullptr) {
    TTestHost fallback;
    TTestHost& h = host ? *host : fallback;
    // This is outside the try block of Exec, so a text that does not compile ends the test with an
    // exception instead of giving a result string.
    const auto program = RptCompileExpr(text, &h, &gUserFuncs, &gBuiltins);
    TRptExprVM vm(&gBuiltins);
    return Exec(vm, *program, &h);
}

// The default pool holds just the integer 1, which {OpPushConst, 0, 0} pushes.
TRptExprProgram Hand(std::vector<TRptInstr> code, std::vector<TRptValue> constants = {RVInt(1)}) {
    TRptExprProgram p;
    p.instructions = std::move(code);
    p.constants = std::move(constants);
    return p;
}

TEST(RptExprVM, EvaluatesCompiledExpressions) {
    // The skipped 1/0 shows which side was run: it raises 3005 as soon as it is evaluated.
    // Compiling does not raise that error itself, since a failing fold stays in the program. In "2
    // ^ i MOD 5" the power is 128, and the remainder 3 comes back as an integer.
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"arithmetic on a field", "i * 2 + 1", "integer 15"},
        {"FALSE AND skips a division by zero", "FALSE AND 1/0", "boolean False"},
        {"TRUE AND evaluates it", "TRUE AND 1/0", "error 3005: Division by zero"},
        {"TRUE OR skips it", "TRUE OR 1/0", "boolean True"},
        {"NULL OR TRUE is true", "NULL OR TRUE", "boolean True"},
        {"null OR false is null", "n OR FALSE", "null "},
        {"a field false skips the right side", "NOT t AND 1/0", "boolean False"},
        {"a non-boolean left side reaches OpAnd", "i AND t", "error 3004: "},
        {"IF on a string fails", "IF(s, 1, 2)",
         "error 3004: Condition must be boolean or numeric, got string"},
        {"IF on null takes the else branch", "IF(n, 1, 2)", "integer 2"},
        {"IF on a number", "IIF(i, 'yes', 'no')", "string yes"},
        {"IF does not run the other branch", "IF(t, 1, 1/0)", "integer 1"},
        {"CASE picks the matching WHEN", "CASE i WHEN 1 THEN 'one' WHEN 7 THEN 'seven' ELSE 'other' END",
         "string seven"},
        {"CASE without a match and without ELSE is null", "CASE i WHEN 1 THEN 'one' END", "null "},
        {"CASE compares with equality, so null never matches", "CASE n WHEN n THEN 1 ELSE 2 END",
         "integer 2"},
        {"CASE without subject takes the first true WHEN",
         "CASE WHEN i < 0 THEN 'neg' WHEN i > 5 THEN 'big' WHEN TRUE THEN 'never' END", "string big"},
        {"CASE without subject and no match", "CASE WHEN FALSE THEN 1 WHEN n THEN 2 END", "null "},
        {"comparisons", "(i >= 7) AND (i <> 6) AND (s < 'abd') AND NOT (i <= 6)", "boolean True"},
        {"power gives a float", "2 ^ i", "float 128"},
        {"modulo gives an integer", "2 ^ i MOD 5", "integer 3"},
        {"a built-in gets its arguments in order", "SUMALL(1, i, 3)", "integer 173"},
        {"a host function gets its arguments in order", "JOIN(s, i, 'z')", "string abc|7|z"},
        {"integers wrap as the value rules say", "9223372036854775807 + i - i",
         "integer 9223372036854775807"},
    };
    for (const Case& c : cases) {
        const std::string got = Eval(c.text);
        // For this one case just the start of the message is compared, so its wording is left
        // open.
        if (std::string(c.expected) == "error 3004: ") {
            EXPECT_EQ(got.rfind("error 3004: ", 0), 0u) << c.what << ": " << got;
        } else {
            EXPECT_EQ(got, c.expected) << c.what;
        }
    }
}

TEST(RptExprVM, SetVarAssignsAndKeepsTheValue) {
    TTestHost host;
    // total starts at 100, so 107 is stored, and the value left on the stack is doubled to 214.
    EXPECT_EQ(Eval("SetVar('total', total + i) * 2", &host), "integer 214");
    EXPECT_EQ(host.vars[10].integer, 107);
    // An error later in the same execution keeps the assignment.
    EXPECT_EQ(Eval("SetVar('total', 5) + 1 / (i - 7)", &host), "error 3005: Division by zero");
    EXPECT_EQ(host.vars[10].integer, 5);
    // One store for each of the two runs, the failed one included.
    EXPECT_EQ(host.stores, 2);
}

TEST(RptExprVM, RefusesUnbalancedProgramsAndMissingHosts) {
    // One machine without a function table serves all the cases, so each failure must also leave
    // it fit for the next one.
    TRptExprVM vm;
    struct Case {
        const char* what;
        TRptExprProgram program;
        std::string expected;
    } cases[] = {
        {"only a halt", Hand({{OpHalt, 0, 0}}), "error 3006: VM stack imbalance (internal)"},
        {"two values left", Hand({{OpPushConst, 0, 0}, {OpPushConst, 0, 0}, {OpHalt, 0, 0}}),
         "error 3006: VM stack imbalance (internal)"},
        {"an operator without operands", Hand({{OpPushConst, 0, 0}, {OpAdd, 0, 0}, {OpHalt, 0, 0}}),
         "error 3006: VM stack imbalance (internal)"},
        {"a host call without host", Hand({{OpPushConst, 0, 0}, {OpCallUser, 0, 1}, {OpHalt, 0, 0}}),
         "error 3006: User function call without host"},
        {"an unknown opcode does nothing",
         Hand({{OpPushConst, 0, 0},
               {static_cast<TRptOp>(29), 5, 5},
               {static_cast<TRptOp>(-1), 0, 0},
               {OpHalt, 0, 0}}),
         "integer 1"},
        {"a constant outside the pool", Hand({{OpPushConst, 3, 0}, {OpHalt, 0, 0}}),
         "error 3006: Constant index out of range (internal)"},
        {"running off the end", Hand({{OpPushConst, 0, 0}, {OpJump, 40, 0}}),
         "error 3006: Program ends without halt (internal)"},
        {"a field without host", Hand({{OpLoadField, 0, 0}, {OpHalt, 0, 0}}),
         "error 3006: Field or variable access without host (internal)"},
        {"a built-in without table", Hand({{OpCallBuiltin, 0, 0}, {OpHalt, 0, 0}}),
         "error 3006: Built-in function call without table (internal)"},
    };
    // The programs run without a host. Opcode 29 is one past OpHalt, index 3 lies outside a pool
    // of one, and the jump to 40 leaves a program of two instructions.
    for (const Case& c : cases) EXPECT_EQ(Exec(vm, c.program, nullptr), c.expected) << c.what;
    // Still usable after all those failures.
    EXPECT_EQ(Exec(vm, Hand({{OpPushConst, 0, 0}, {OpHalt, 0, 0}}), nullptr), "integer 1");
}

TEST(RptExprVM, StopsAfterAMillionSteps) {
    TRptExprVM vm;
    // A loop that goes back forever.
    EXPECT_EQ(Exec(vm, Hand({{OpPushConst, 0, 0}, {OpPop, 0, 0}, {OpJump, 0, 0}, {OpHalt, 0, 0}}), nullptr),
              "error 3007: Expression evaluation step limit exceeded");

    // A push, then negations: 999,999 instructions before the halt run;
    // one more does not.
    std::vector<TRptInstr> code(999999, TRptInstr{OpNeg, 0, 0});
    code[0] = TRptInstr{OpPushConst, 0, 0};
    code.push_back(TRptInstr{OpHalt, 0, 0});
    EXPECT_EQ(Exec(vm, Hand(code), nullptr), "integer 1")
        << "an odd number of negations of 1, minus the push";
    // With the halt, the first program has 1,000,000 instructions and still ends. This one more
    // negation, put after the push, makes 1,000,001 and exceeds the limit.
    code.insert(code.begin() + 1, TRptInstr{OpNeg, 0, 0});
    EXPECT_EQ(Exec(vm, Hand(code), nullptr), "error 3007: Expression evaluation step limit exceeded");
}

TEST(RptExprVM, ManyArgumentsGrowTheStackForGood) {
    std::string text = "SUMALL(";
    // Forty arguments are all on the stack before the call, more than the 32 places a new machine
    // has.
    for (int i = 0; i < 40; ++i) text += i == 0 ? "0" : ", 0";
    text += ")";
    TTestHost host;
    const auto program = RptCompileExpr(text, &host, nullptr, &gBuiltins);
    TRptExprVM vm(&gBuiltins);
    EXPECT_EQ(vm.StackCapacity(), 32u);
    EXPECT_EQ(Exec(vm, *program, &host), "integer 0");
    const size_t grown = vm.StackCapacity();
    // Only the lower bound is fixed; how far the stack grows beyond it is left to the machine.
    EXPECT_GE(grown, 40u);
    // A program that needs two places must not shrink the stack again.
    EXPECT_EQ(Exec(vm, *RptCompileExpr("1 + i", &host, nullptr, nullptr), &host), "integer 8");
    EXPECT_EQ(vm.StackCapacity(), grown);
}

TEST(RptExprVM, ANestedEvaluationNeedsItsOwnMachine) {
    TTestHost host;
    // Gives 7 + 1 = 8. The outer program reaches it through JOIN, whose CallUser starts the nested
    // run.
    const auto inner = RptCompileExpr("i + 1", &host, nullptr, nullptr);
    const auto outer = RptCompileExpr("JOIN('a')", &host, &gUserFuncs, nullptr);
    TRptExprVM vm;
    TRptExprVM other;
    host.nestedProgram = inner.get();
    host.nested = &other;
    EXPECT_EQ(Exec(vm, *outer, &host), "integer 8");
    // The host now calls Execute on the machine that is in the middle of calling it. The refusal
    // passes through CallUser and ends the outer run too.
    host.nested = &vm;
    EXPECT_EQ(Exec(vm, *outer, &host), "error 3006: Expression machine is already running (internal)");
    // With nested null again, CallUser joins its arguments, so the result shows that the refusal
    // did not leave the machine marked as running.
    host.nested = nullptr;
    EXPECT_EQ(Exec(vm, *outer, &host), "string a") << "the machine is usable again";
}

}  // namespace
