/*
 * Compiles expression texts and compares a readable listing of the resulting program, or the
 * formatted error, with an expected string; none of the programs is run. Compile is the shared
 * path: it hands RptCompileExpr a resolver, an optional host function table and the shared
 * built-ins, then renders the instructions with Listing. Names and aggregates come back from the
 * resolver as slot numbers, function names from the tables as ids, and both numbers show up in the
 * listing. The resolver also records aggregate requests, so tests that inspect them pass in their
 * own.
 */
#include "report/rpt_expr_compile.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "report/rpt_error.h"

namespace {

using namespace zorva;

// Fields Amount (slot 10), Qty (11), Price (12), x (13), a (14), b (15) and
// the variable total (slot 20); aggregates are accepted or declined as the
// test says and recorded.
class TTestResolver : public IRptExprResolver, public IRptAggResolver {
public:
    // An accepted aggregate. It owns the program of its argument, so a test can still list that
    // program after the outer compile has returned.
    struct TAggCall {
        std::string name;
        std::string text;
        std::unique_ptr<TRptExprProgram> program;
    };

    // Matches the exact spelling, case included. On a miss the two output arguments stay as they
    // were, so a caller may read them only after true.
    bool Resolve(const std::string& name, bool& isField, int32_t& slot) override {
        const auto it = names.find(name);
        if (it == names.end()) return false;
        isField = it->second.first;
        slot = it->second.second;
        return true;
    }
    // With null here the compiler has nobody to ask, and a call such as SUM(x) is looked up as an
    // ordinary function.
    IRptAggResolver* AsAggResolver() override { return withAggregates ? this : nullptr; }
    bool ResolveAggregate(const std::string& name, const std::string& argumentText,
                          std::unique_ptr<TRptExprProgram>& argumentProgram, int32_t& slot) override {
        // Recorded before the accept check, so declined requests are counted as well.
        asked.push_back(name + "|" + argumentText);
        if (!accept) return false;
        // The argument program is taken over only on acceptance; after a refusal the caller still
        // holds it.
        aggregates.push_back(TAggCall{name, argumentText, std::move(argumentProgram)});
        // Slots count up from 100 in order of acceptance. The entry is already in the list, so the
        // first one gets 100 + 1 - 1 = 100. That is clear of the name slots 10 to 20, and
        // "LoadField 100" in a listing can only be an aggregate.
        slot = 100 + static_cast<int32_t>(aggregates.size()) - 1;
        return true;
    }

    // The bool is true for a field and false for a variable. It decides between LoadField and
    // LoadVar, and SetVar accepts just the variable.
    std::map<std::string, std::pair<bool, int32_t>> names = {
        {"Amount", {true, 10}}, {"Qty", {true, 11}}, {"Price", {true, 12}}, {"x", {true, 13}},
        {"a", {true, 14}},      {"b", {true, 15}},   {"total", {false, 20}}};
    bool withAggregates = true;
    // Has an effect only while withAggregates is true: the resolver is then still asked, but
    // answers no.
    bool accept = true;
    // "NAME|argument text" in the order of the requests.
    std::vector<std::string> asked;
    std::vector<TAggCall> aggregates;
};

// A function table of given names and ranges; ids are positions.
class TTestFuncs : public IRptFuncTable {
public:
    struct TDef {
        std::string name;
        int32_t minArgs;
        // A value of -1 means no upper limit: MIN with {2, -1} takes three arguments in the cases
        // below.
        int32_t maxArgs;
    };
    explicit TTestFuncs(std::vector<TDef> defs) : defs_(std::move(defs)) {}
    // Compares the exact spelling and returns the position as the id, or -1 when the name is not
    // in the table. UPPER stands at position 1, which is why its call is listed as "CallBuiltin
    // 1/1".
    int32_t Find(const std::string& name) override {
        for (size_t i = 0; i < defs_.size(); ++i) {
            if (defs_[i].name == name) return static_cast<int32_t>(i);
        }
        return -1;
    }
    void GetDef(int32_t id, int32_t& minArgs, int32_t& maxArgs) override {
        // An id that Find did not return, -1 included, makes at() throw instead of reading outside
        // the table.
        minArgs = defs_.at(static_cast<size_t>(id)).minArgs;
        maxArgs = defs_.at(static_cast<size_t>(id)).maxArgs;
    }
    // The value does not matter to these tests. UPPER('a' + 'b') is expected to stay a call even
    // though its argument folds to a constant.
    TRptValue Call(int32_t, const std::vector<TRptValue>&) override { return RVNull(); }

private:
    std::vector<TDef> defs_;
};

const char* OpName(TRptOp op) {
    // Indexed by the opcode's value, so the order must be that of TRptOp. A new opcode needs its
    // name at the same position, or the names after it shift.
    static const char* const kNames[] = {
        "PushConst", "LoadField", "LoadVar",     "StoreVar", "Add",  "Sub",         "Mul",     "Div",
        "Mod",       "Pow",       "Neg",         "Eq",       "Ne",   "Lt",          "Le",      "Gt",
        "Ge",        "Not",       "And",         "Or",       "Jump", "JumpIfFalse", "AndJump", "OrJump",
        "Dup",       "Pop",       "CallBuiltin", "CallUser", "Halt"};
    // The range check comes before the table access, so an opcode outside the enum is shown as
    // "?".
    return op >= 0 && op <= OpHalt ? kNames[op] : "?";
}

// Strings are put in quotes so that the text '1' and the integer 1 look different in a listing.
// Quotes inside the text are not doubled.
std::string ConstText(const TRptValue& v) {
    switch (v.kind) {
        case kRptVNull:
            return "null";
        case kRptVBool:
            return v.boolean ? "true" : "false";
        case kRptVInt:
            return std::to_string(v.integer);
        case kRptVStr:
            return "'" + v.text + "'";
        default:
            return AsStrV(v);
    }
}

// The program as "Op arg; ..." with constants shown by value, jumps and
// slots by number, calls as id/count.
std::string Listing(const TRptExprProgram& p) {
    std::string out;
    // The separator is added before each instruction but the first, so the text has no trailing ";
    // ".
    for (const TRptInstr& in : p.instructions) {
        if (!out.empty()) out += "; ";
        out += OpName(in.op);
        switch (in.op) {
            case OpPushConst:
                // The operand is an index into the constant pool. Showing the value keeps the
                // expected texts independent of the pool order; at() throws if the index is
                // outside the pool.
                out += " " + ConstText(p.constants.at(static_cast<size_t>(in.a)));
                break;
            case OpLoadField:
            case OpLoadVar:
            case OpStoreVar:
            case OpJump:
            case OpJumpIfFalse:
            case OpAndJump:
            case OpOrJump:
                // Jump targets are absolute instruction numbers counted from 0. In the listing of
                // IF(TRUE, 1, 2), "JumpIfFalse 4" leads to "PushConst 2" and "Jump 5" to the Halt.
                out += " " + std::to_string(in.a);
                break;
            case OpCallBuiltin:
            case OpCallUser:
                // For calls, a is the function id and b the number of arguments.
                out += " " + std::to_string(in.a) + "/" + std::to_string(in.b);
                break;
            default:
                break;
        }
    }
    return out;
}

TTestFuncs& Builtins() {
    // The position in this list is the id in the expected listings: MIN 0, UPPER 1, CONCAT 2, PI
    // 3. Append new entries at the end, or the "CallBuiltin" numbers change.
    static TTestFuncs funcs({{"MIN", 2, -1}, {"UPPER", 1, 1}, {"CONCAT", 1, -1}, {"PI", 0, 0}});
    return funcs;
}

// The listing of text compiled against a fresh resolver and the test's
// built-ins, or "error CODE@POSITION: MESSAGE".
std::string Compile(const std::string& text, TTestResolver* resolver = nullptr,
                    IRptFuncTable* userFuncs = nullptr) {
    // A new resolver for each call, so aggregate slots start at 100 again and no record carries
    // over.
    TTestResolver fallback;
    try {
        const auto program = RptCompileExpr(text, resolver ? resolver : &fallback, userFuncs, &Builtins());
        // The program must keep the text exactly as it was passed, leading blanks included.
        EXPECT_EQ(program->source, text);
        return Listing(*program);
    } catch (const ERptExprError& e) {
        return "error " + std::to_string(e.code) + "@" + std::to_string(e.position) + ": " + e.what();
    }
}

// An operation folds when its operands are constants. "x + 1 + 2" is (x + 1) + 2, where neither
// addition has two constants, but "x + (1 + 2)" has one that does. If computing the value fails,
// as in 1 / 0, the instructions are kept and the error is raised when the program runs.
TEST(RptExprCompile, FoldsConstantsAndCompilesTheRest) {
    // The short-circuit jumps lead past the operator. For "a AND b", AndJump at 1 goes to 4, the
    // Halt, and skips both the load of b and the And at 3; the left value is then the result.
    struct Case {
        const char* what;
        std::string text;
        // The whole listing must match, so an added instruction also changes the jump targets
        // after it. In the CASE with a subject, x stays on the stack and Dup copies it for each
        // Eq. A match pops x at 5 or 12 before pushing its result and jumps to the Halt at 17;
        // without a match the Pop at 15 removes x before 'many' is pushed.
        std::string expected;
    } cases[] = {
        {"arithmetic folds to one constant", "1 + 2 * 3", "PushConst 7; Halt"},
        {"strings fold", "'a' + 'b'", "PushConst 'ab'; Halt"},
        {"a failing fold is left to run time", "1 / 0", "PushConst 1; PushConst 0; Div; Halt"},
        {"a left-associative chain with a name does not fold", "x + 1 + 2",
         "LoadField 13; PushConst 1; Add; PushConst 2; Add; Halt"},
        {"a constant right side folds", "x + (1 + 2)", "LoadField 13; PushConst 3; Add; Halt"},
        {"comparisons fold", "2 + 2 = 4", "PushConst true; Halt"},
        {"logic folds three-valued", "NULL AND FALSE", "PushConst false; Halt"},
        {"NOT and minus fold", "NOT (-1 < 0)", "PushConst false; Halt"},
        {"IF never folds", "IF(TRUE, 1, 2)",
         "PushConst true; JumpIfFalse 4; PushConst 1; Jump 5; PushConst 2; Halt"},
        {"a call's arguments fold", "UPPER('a' + 'b')", "PushConst 'ab'; CallBuiltin 1/1; Halt"},
        {"unary operators compile", "-x", "LoadField 13; Neg; Halt"},
        {"NOT compiles", "NOT x", "LoadField 13; Not; Halt"},
        {"MOD and % are one operator", "x MOD 2 + x % 3",
         "LoadField 13; PushConst 2; Mod; LoadField 13; PushConst 3; Mod; Add; Halt"},
        {"AND short-circuits", "a AND b", "LoadField 14; AndJump 4; LoadField 15; And; Halt"},
        {"OR short-circuits", "a OR b", "LoadField 14; OrJump 4; LoadField 15; Or; Halt"},
        {"a failing fold inside AND", "FALSE AND 1/0",
         "PushConst false; AndJump 6; PushConst 1; PushConst 0; Div; And; Halt"},
        {"a variable loads by slot", "total", "LoadVar 20; Halt"},
        {"dotted names resolve whole", "Qty * Price", "LoadField 11; LoadField 12; Mul; Halt"},
        {"CASE with a subject", "CASE x WHEN 1 THEN 'one' WHEN 2 THEN 'two' ELSE 'many' END",
         "LoadField 13; Dup; PushConst 1; Eq; JumpIfFalse 8; Pop; PushConst 'one'; Jump 17; "
         "Dup; PushConst 2; Eq; JumpIfFalse 15; Pop; PushConst 'two'; Jump 17; Pop; PushConst 'many'; Halt"},
        {"CASE without ELSE pushes null", "CASE WHEN a THEN 1 END",
         "LoadField 14; JumpIfFalse 4; PushConst 1; Jump 5; PushConst null; Halt"},
        {"SetVar stores and keeps the value", "SetVar('total', total + Amount)",
         "LoadVar 20; LoadField 10; Add; StoreVar 20; Halt"},
        {"setvar ignores case", "SETVAR('total', 1)", "PushConst 1; StoreVar 20; Halt"},
        {"a built-in with its range", "MIN(a, b, 1)",
         "LoadField 14; LoadField 15; PushConst 1; CallBuiltin 0/3; Halt"},
    };
    for (const Case& c : cases) EXPECT_EQ(Compile(c.text), c.expected) << c.what;
}

TEST(RptExprCompile, PoolsEqualConstantsOnce) {
    TTestResolver resolver;
    // Each operation has x somewhere below it, so nothing folds and the three fives reach the pool
    // separately.
    const auto program = RptCompileExpr("x + 5 + 5 * x + 5", &resolver, nullptr, nullptr);
    ASSERT_EQ(program->constants.size(), 1u);
    EXPECT_EQ(program->constants[0].integer, 5);

    // AddConst works on the emitter's own pool, so null is enough for all four arguments. The
    // expected indexes build on each other, so the order of the calls below matters.
    TEmitter emitter(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(emitter.AddConst(RVFloat(0.0)), 0);
    EXPECT_EQ(emitter.AddConst(RVFloat(-0.0)), 0) << "numbers compare as doubles";
    EXPECT_EQ(emitter.AddConst(RVInt(0)), 1) << "an integer is another kind";
    EXPECT_EQ(emitter.AddConst(RVFloat(std::numeric_limits<double>::quiet_NaN())), 2);
    EXPECT_EQ(emitter.AddConst(RVFloat(std::numeric_limits<double>::quiet_NaN())), 3) << "NaN never matches";
    // The kind is compared as well as the value: the text "0" gets its own entry beside the float
    // and the integer zero.
    EXPECT_EQ(emitter.AddConst(RVStr("0")), 4);
    EXPECT_EQ(emitter.AddConst(RVNull()), 5);
    // Two nulls match on their kind alone, so the second one reuses index 5.
    EXPECT_EQ(emitter.AddConst(RVNull()), 5);
}

// Code 3001 covers syntax and a SetVar name that is not a literal, 3002 unknown names, and 3003 a
// wrong number of arguments. Positions count from 1 and include leading blanks, so "  Frob(1)"
// fails at 3. Both branches of an IF are compiled, so a bad name is refused even where it could
// not run.
TEST(RptExprCompile, RefusesUnknownNamesAndBadCalls) {
    TTestFuncs host({{"TWICE", 1, 1}, {"SUM", 1, 1}});
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
        // Null means that the host offers no functions.
        IRptFuncTable* userFuncs;
    } cases[] = {
        {"unknown identifier", "1 + nope", "error 3002@5: Unknown identifier \"nope\"", nullptr},
        {"unknown identifier in a branch that never runs", "IF(TRUE, 1, nope)",
         "error 3002@13: Unknown identifier \"nope\"", nullptr},
        {"unknown function", "  Frob(1)", "error 3002@3: Unknown function \"Frob\"", nullptr},
        {"unknown function keeps its spelling", "frob()", "error 3002@1: Unknown function \"frob\"", nullptr},
        {"too few for an open range", "CONCAT()", "error 3003@1: CONCAT expects 1..-1 arguments, got 0",
         nullptr},
        {"too many for a closed range", "UPPER(1, 2)", "error 3003@1: UPPER expects 1..1 arguments, got 2",
         nullptr},
        {"none expected", "PI(1)", "error 3003@1: PI expects 0..0 arguments, got 1", nullptr},
        {"MIN of one argument is an aggregate only with an aggregate resolver", "x + MIN(x)",
         "LoadField 13; LoadField 100; Add; Halt", nullptr},
        {"a host function", "TWICE(x)", "LoadField 13; CallUser 0/1; Halt", &host},
        {"a host function's count", "TWICE()", "error 3003@1: TWICE expects 1..1 arguments, got 0", &host},
        {"a built-in hides a host function", "UPPER(x)", "LoadField 13; CallBuiltin 1/1; Halt", &host},
        {"SetVar needs two arguments", "setvar('x')", "error 3003@1: SetVar expects (name, value)", nullptr},
        {"SetVar with three arguments", "SetVar('total', 1, 2)", "error 3003@1: SetVar expects (name, value)",
         nullptr},
        {"SetVar name from an expression", "SetVar(x, 1)",
         "error 3001@1: SetVar name must be a string literal", nullptr},
        {"SetVar name that folds to a string", "SetVar('to' + 'tal', 1)",
         "error 3001@1: SetVar name must be a string literal", nullptr},
        {"SetVar of a field", "1 + SetVar('Amount', 1)",
         "error 3002@5: Unknown variable \"Amount\" in SetVar", nullptr},
        {"SetVar of an unknown name", "SetVar('nope', 1)",
         "error 3002@1: Unknown variable \"nope\" in SetVar", nullptr},
        {"a name like SetVar is an ordinary call", "SetVars('total', 1)",
         "error 3002@1: Unknown function \"SetVars\"", nullptr},
        {"syntax errors pass through", "1 +", "error 3001@4: Unexpected token", nullptr},
    };
    for (const Case& c : cases) {
        // One resolver per case, so the aggregate in "x + MIN(x)" gets slot 100 whatever cases ran
        // before it.
        TTestResolver resolver;
        EXPECT_EQ(Compile(c.text, &resolver, c.userFuncs), c.expected) << c.what;
    }
}

TEST(RptExprCompile, HandsInlineAggregatesToTheResolver) {
    TTestResolver resolver;
    // The four calls are numbered 100 to 103 from left to right. Names reach the resolver in upper
    // case and arguments as canonical text, so " Qty * Price " arrives as "(Qty*Price)".
    EXPECT_EQ(Compile("COUNT() + count(x) + sum( Qty * Price ) + CountDistinct(a)", &resolver),
              "LoadField 100; LoadField 101; Add; LoadField 102; Add; LoadField 103; Add; Halt");
    ASSERT_EQ(resolver.aggregates.size(), 4u);
    EXPECT_EQ(resolver.asked,
              (std::vector<std::string>{"COUNT|1", "COUNT|x", "SUM|(Qty*Price)", "COUNTDISTINCT|a"}));
    // COUNT() has no argument, so the compiler supplies the constant 1 as both text and program.
    EXPECT_EQ(Listing(*resolver.aggregates[0].program), "PushConst 1; Halt");
    EXPECT_EQ(resolver.aggregates[0].program->source, "1");
    EXPECT_EQ(Listing(*resolver.aggregates[2].program), "LoadField 11; LoadField 12; Mul; Halt");
    EXPECT_EQ(resolver.aggregates[2].program->source, "(Qty*Price)");

    // An aggregate inside an aggregate's argument is resolved the same way.
    TTestResolver nested;
    // The argument is compiled before its own aggregate is resolved: AVG gets slot 100, MAX then
    // gets 101, and the outer program is left with a single load.
    EXPECT_EQ(Compile("MAX(x - AVG(x))", &nested), "LoadField 101; Halt");
    EXPECT_EQ(nested.asked, (std::vector<std::string>{"AVG|x", "MAX|(x-AVG(x))"}));
    // MAX's argument reads the result of AVG from slot 100, so the inner aggregate must already
    // have its slot at this point.
    EXPECT_EQ(Listing(*nested.aggregates[1].program), "LoadField 13; LoadField 100; Sub; Halt");

    // Two arguments make MIN and SUM ordinary calls.
    TTestResolver ordinary;
    EXPECT_EQ(Compile("MIN(a, b)", &ordinary), "LoadField 14; LoadField 15; CallBuiltin 0/2; Halt");
    EXPECT_EQ(Compile("sum(a, b)", &ordinary), "error 3002@1: Unknown function \"sum\"");
    // The argument count is checked first; with two arguments the resolver is not even asked.
    EXPECT_TRUE(ordinary.asked.empty());
}

TEST(RptExprCompile, DeclinedOrMissingAggregatesFallThroughToFunctions) {
    TTestFuncs host({{"SUM", 1, 1}});
    // Both ways must lead to the same results; only the record of requests differs.
    for (const bool withAggregates : {false, true}) {
        TTestResolver resolver;
        resolver.withAggregates = withAggregates;
        resolver.accept = false;
        const std::string how = withAggregates ? "declined" : "no aggregate resolver";
        EXPECT_EQ(Compile("SUM(x)", &resolver), "error 3002@1: Unknown function \"SUM\"") << how;
        EXPECT_EQ(Compile("SUM(x)", &resolver, &host), "LoadField 13; CallUser 0/1; Halt") << how;
        // MIN exists as a built-in, so the fall-through ends at its range of two or more arguments
        // and not at an unknown function.
        EXPECT_EQ(Compile("MIN(x)", &resolver), "error 3003@1: MIN expects 2..-1 arguments, got 1") << how;
        // Declined: SUM twice and MIN once, each asked before the functions.
        EXPECT_EQ(resolver.asked.size(), withAggregates ? 3u : 0u) << how;
    }
}

TEST(RptExprCompile, WithoutResolverEveryNameIsUnknown) {
    // Folding needs neither names nor tables, so pure constants compile with everything null.
    EXPECT_EQ(Listing(*RptCompileExpr("2 ^ 10", nullptr, nullptr, nullptr)), "PushConst 1024; Halt");
    for (const char* text : {"x", "SetVar('total', 1)", "COUNT()", "UPPER('a')"}) {
        try {
            RptCompileExpr(text, nullptr, nullptr, nullptr);
            // Without this, a text that compiled by mistake would pass unnoticed, as the only
            // check sits in the catch block.
            ADD_FAILURE() << text << " compiled";
        } catch (const ERptExprError& e) {
            EXPECT_EQ(e.code, 3002) << text;
        }
    }
}

// Case does not matter. The names take exactly one argument, except COUNT, which may also have
// none.
TEST(RptExprCompile, RecognisesAggregateCalls) {
    struct Case {
        const char* name;
        int32_t count;
        bool expected;
    } cases[] = {
        {"SUM", 1, true},
        {"sum", 1, true},
        {"Avg", 1, true},
        {"MIN", 1, true},
        {"max", 1, true},
        {"FIRST", 1, true},
        {"last", 1, true},
        {"Distinct", 1, true},
        {"COUNTDISTINCT", 1, true},
        {"COUNT", 0, true},
        {"count", 1, true},
        {"COUNT", 2, false},
        {"SUM", 0, false},
        {"MIN", 2, false},
        {"MAX", 2, false},
        {"TOTAL", 1, false},
        {"COUNTDISTINCT", 0, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RptIsAggregateCall(c.name, c.count), c.expected) << c.name << "/" << c.count;
}

TEST(RptExprCompile, DeepTreesCompileWithinTheParserBounds) {
    // 1,000 additions of a field: as tall as the parser admits, folded
    // nowhere, so every level compiles.
    std::string text = "x";
    for (int i = 0; i < 1000; ++i) text += " + 1";
    TTestResolver resolver;
    const auto program = RptCompileExpr(text, &resolver, nullptr, nullptr);
    // One load of x, 1,000 pairs of PushConst and Add, and the Halt: 1 + 2 * 1,000 + 1 = 2,002.
    // All the ones share a single pool entry.
    EXPECT_EQ(program->instructions.size(), 2002u);
    EXPECT_EQ(program->constants.size(), 1u);
}

}  // namespace
