/*
 * Checks the value operators, the builtins and the machine that runs compiled scripts. Operators
 * and builtins are called directly on values, while most scripts go through XfaFcCompile and
 * TXfaFcVM::Execute, with THostDouble playing the form. RunScripts does this for tables of scripts
 * and compares either the result or the caught error. Programs that have to contain exact or
 * damaged instruction sequences are assembled by hand. Several tests reuse one machine for many
 * runs, including runs after a failure, so state left over from an earlier run would show up as a
 * wrong result.
 */
#include "xfa/xfa_fc_vm.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "xfa/xfa_fc_compile.h"

namespace zorva {
namespace {

const TXfaValue N = XfaVNull();
TXfaValue I(int64_t v) { return XfaVInt(v); }
TXfaValue F(double v) { return XfaVFloat(v); }
TXfaValue S(const char* v) { return XfaVStr(v); }

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// Prints the fields for each kind alike, so a difference in a field that the kind does not use is
// visible too.
std::string Show(const TXfaValue& v) {
    return "kind " + std::to_string(v.kind) + " int " + std::to_string(v.integer) + " num " +
           std::to_string(v.number) + " text \"" + v.text + "\"";
}

// Form nodes named by their dotted path; "Twice" is the one host function.
class THostDouble : public IXfaScriptHost {
public:
    std::map<std::string, TXfaValue> nodes;
    // A handle is an index into this list, so entries are only appended. Resolving one path twice
    // gives two handles that lead to the same node.
    std::vector<std::string> handles;
    // The context of the latest lookup, kept for comparison and not read through.
    const XfaNode* seenContext = nullptr;

    // Builds the key for the nodes map. The separator goes in only when something stands before
    // the step, so an empty root with steps a and b gives "a.b", and the root $data with a
    // descendant step gives "$data..total". An index is written as its bare number, without the
    // sign or the all flag.
    static std::string Path(const TXfaSomDescriptor& d) {
        std::string p = d.root;
        for (const TXfaSomStep& s : d.steps) {
            if (!p.empty()) p += s.descendant ? ".." : ".";
            p += s.name;
            if (s.hasIndex) p += "[" + std::to_string(s.index) + "]";
        }
        return p;
    }
    // The context is recorded before the lookup, so it is known even when the path is missing. In
    // that case the handle is left untouched and false is returned.
    bool ResolveSom(const TXfaSomDescriptor& d, const XfaNode* context, int& handle) override {
        seenContext = context;
        const std::string p = Path(d);
        if (nodes.count(p) == 0) return false;
        handles.push_back(p);
        handle = static_cast<int>(handles.size() - 1);
        return true;
    }
    // at() throws for a handle that was not given out; a negative one turns into a huge index and
    // is caught the same way. The map's operator[] would create a missing node, but ResolveSom
    // hands out handles for existing nodes only.
    TXfaValue GetNodeValue(int handle) override { return nodes[handles.at(static_cast<size_t>(handle))]; }
    void SetNodeValue(int handle, const TXfaValue& value) override {
        nodes[handles.at(static_cast<size_t>(handle))] = value;
    }
    TXfaValue CallBuiltin(const std::string& name, const std::vector<TXfaValue>& args,
                          bool& handled) override {
        // Name and argument count must match exactly. For other calls the returned text must not
        // be used, since handled is false; a script that calls "twice" must end in an error and
        // not in "ignored".
        handled = name == "Twice" && args.size() == 1;
        return handled ? XfaVInt(args[0].integer * 2) : XfaVStr("ignored");
    }
};

struct OpCase {
    TXfaValue (*op)(const TXfaValue&, const TXfaValue&);
    TXfaValue a;
    TXfaValue b;
    TXfaValue want;
    const char* note;
};

TEST(XfaFcVm, OperatorsFollowTheirNullAndCoercionRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Null counts as 0 in arithmetic with one null operand, yet it is not equal to 0, and two
    // nulls mostly stay null. Integers wrap at 64 bits: the maximum times 2 gives -2. The float
    // remainder truncates the quotient: -7.5 / 2 becomes -3, which leaves -1.5. A string against a
    // number compares as numbers, so "10" < 9 is false, while two strings compare by bytes. NaN is
    // unequal to itself but counts as 0 when ordered.
    const std::vector<OpCase> cases = {
        {XfaValAdd, N, N, N, "null + null"},
        {XfaValAdd, N, I(5), I(5), "null counts as integer 0"},
        {XfaValMul, N, F(2.5), F(0), "null * float"},
        {XfaValSub, I(5), S("2"), F(3), "digits in a string give a float"},
        {XfaValAdd, S("1"), I(2), F(3), "string 1 + 2"},
        {XfaValAdd, XfaVDate(5), I(1), F(6), "a date plus a number is a float"},
        {XfaValAdd, I(kMax), I(1), I(kMin), "wraps"},
        {XfaValSub, I(kMin), I(1), I(kMax), "wraps"},
        {XfaValMul, I(kMax), I(2), I(-2), "wraps"},
        {XfaValMul, I(kMin), I(-1), I(kMin), "wraps"},
        {XfaValDiv, I(7), I(2), F(3.5), "always float"},
        {XfaValDiv, I(6), I(3), F(2), "always float"},
        {XfaValDiv, N, N, N, "null / null"},
        {XfaValDiv, N, I(4), F(0), "null dividend is 0"},
        {XfaValMod, I(-7), I(2), I(-1), "sign follows the dividend"},
        {XfaValMod, I(7), I(-2), I(1), "sign follows the dividend"},
        {XfaValMod, I(kMin), I(-1), I(0), "no trap"},
        {XfaValMod, F(-7.5), I(2), F(-1.5), "truncated float remainder"},
        {XfaValMod, N, I(0), N, "either null"},
        {XfaValEq, S("abc"), I(0), I(1), "non-numeric text is 0"},
        {XfaValEq, S("a"), S("A"), I(0), "case counts"},
        {XfaValEq, N, N, I(1), "null == null"},
        {XfaValEq, N, I(0), I(0), "null is not 0"},
        {XfaValEq, S("1"), I(1), I(1), "string 1 == 1"},
        {XfaValEq, S("1"), S("1.0"), I(0), "two strings compare bytes"},
        {XfaValEq, XfaVDate(5), I(5), I(1), "date equals its day number"},
        {XfaValEq, F(nan), F(nan), I(0), "NaN equals nothing"},
        {XfaValNe, N, I(0), I(1), "null <> 0"},
        {XfaValLE, N, N, I(1), "null <= null"},
        {XfaValLT, N, N, I(0), "null < null"},
        {XfaValGE, N, I(1), I(0), "one null"},
        {XfaValGT, S("b"), S("abc"), I(1), "first byte decides"},
        {XfaValLT, S("ab"), S("abc"), I(1), "a proper prefix orders first"},
        {XfaValGT, S("\xC3\xA9"), S("z"), I(1), "bytes are unsigned"},
        {XfaValLT, S("10"), I(9), I(0), "mixed pair compares numbers"},
        {XfaValLE, F(nan), I(1), I(1), "NaN compares as 0"},
        {XfaValAndCoerce, S("0"), I(1), I(0), "string 0 is false"},
        {XfaValOrCoerce, S("x"), I(0), I(0), "non-numeric text is false"},
        {XfaValOrCoerce, F(nan), I(0), I(1), "NaN is true"},
    };
    for (const OpCase& c : cases) {
        const TXfaValue got = c.op(c.a, c.b);
        EXPECT_TRUE(got == c.want) << c.note << "\n got  " << Show(got) << "\n want " << Show(c.want);
    }
    EXPECT_TRUE(XfaValNot(N) == I(1));
    EXPECT_TRUE(XfaValNeg(S("5")) == F(-5));
    // The smallest integer has no positive counterpart in 64 bits, so negating it wraps back to
    // itself.
    EXPECT_TRUE(XfaValNeg(I(kMin)) == I(kMin));
    EXPECT_TRUE(XfaValNeg(N) == N);

    // The text has to be a number as a whole, apart from blanks around it. "1,5" gives 0 and not
    // 1, so a numeric beginning is not enough.
    const struct {
        const char* text;
        double want;
    } numbers[] = {{" 12\t", 12}, {"1e3", 1000}, {"abc", 0}, {"1,5", 0}, {"0x10", 0}, {"", 0}};
    for (const auto& n : numbers) EXPECT_EQ(XfaAsNum(S(n.text)), n.want) << n.text;

    // A null or non-numeric divisor counts as zero and fails, although null / null in the table
    // above gives null. The position is 0 because these functions work on bare values without a
    // place in a source.
    for (auto [a, b, message] :
         {std::tuple{I(1), I(0), "Division by zero"}, std::tuple{I(1), N, "Division by zero"},
          std::tuple{I(1), S("x"), "Division by zero"}}) {
        try {
            XfaValDiv(a, b);
            ADD_FAILURE() << Show(b);
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, kXfaFcErrDivZero);
            EXPECT_STREQ(e.what(), message);
            EXPECT_EQ(e.position, 0);
        }
    }
    // Only a non-null dividend gets this far: in the table above null mod 0 gives null instead of
    // an error.
    for (const TXfaValue& b : {I(0), F(0), S("zero")}) {
        try {
            XfaValMod(I(7), b);
            ADD_FAILURE() << Show(b);
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, kXfaFcErrDivZero);
            EXPECT_STREQ(e.what(), "Mod by zero");
        }
    }
}

// Calls go by number, so a shift in the numbering would silently reach a different function.
// Sampling ids from several groups makes such a shift visible, and -1 and 38 must be refused
// rather than used to look something up.
TEST(XfaFcVm, BuiltinIdsRouteToTheirGroups) {
    EXPECT_EQ(XfaAsNum(XfaFcCallBuiltin(0, std::vector<TXfaValue>{I(-3)})), 3);                 // Abs
    EXPECT_TRUE(XfaFcCallBuiltin(12, std::vector<TXfaValue>{I(0), S("a"), S("b")}) == S("b"));  // If
    EXPECT_EQ(XfaAsNum(XfaFcCallBuiltin(21, std::vector<TXfaValue>{S("abcd")})), 4);            // Len
    // Day 1 is 1900-01-01.
    EXPECT_EQ(XfaAsNum(XfaFcCallBuiltin(33, std::vector<TXfaValue>{S("1900-01-02"), S("YYYY-MM-DD")})), 2);
    for (int id : {-1, 38}) {
        try {
            XfaFcCallBuiltin(id, {});
            ADD_FAILURE() << id;
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, kXfaFcErrFunction);
            EXPECT_EQ(std::string(e.what()), "Unknown builtin id " + std::to_string(id));
        }
    }
}

// With errKind 0 the result is compared with want. Otherwise kind and message are compared and
// want is ignored, which is why the failing rows just carry N. The numbers in the rows are error
// kinds, such as 5 for a division by zero, 6 for the step limit and 8 for an unresolved reference.
struct RunCase {
    const char* source;
    TXfaValue want;
    int32_t errKind;  // 0: runs
    const char* message;
};

void RunScripts(const std::vector<RunCase>& cases) {
    // One machine serves the whole table, so a script also runs after others that failed halfway.
    // The host is built anew for each row, and writes to its nodes do not carry over.
    TXfaFcVM vm;
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.source);
        THostDouble host;
        host.nodes = {{"a", I(10)}, {"a.b", S("7")}, {"x", I(9)}, {"$data..total", F(1.5)}};
        try {
            // Compiling happens inside the try block, so an error from the compiler is checked
            // against the row in the same way as one from the run.
            std::unique_ptr<TXfaFcProgram> p = XfaFcCompile(c.source);
            const TXfaValue got = vm.Execute(*p, &host, nullptr);
            EXPECT_EQ(c.errKind, 0) << "ran";
            EXPECT_TRUE(got == c.want) << "\n got  " << Show(got) << "\n want " << Show(c.want);
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, c.errKind) << e.what();
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.position, 0);
        }
    }
}

TEST(XfaFcVm, ScriptsRunControlFlowAndFunctions) {
    const char* kSteps = "FormCalc evaluation step limit exceeded";
    // The result is the value of the last statement; loops and function definitions give null.
    // Counting down from 10 by 3 adds 10, 7, 4 and 1 to 22. A loop shares its variable with the
    // script and leaves it one step past the bound, hence 3 after "1 upto 2". Functions can be
    // called before their definition and ignore case, but the builtin Sum wins over a script's own
    // sum. Unknown functions fail only when the call is reached, so "0 and undefinedFn()" gives 0.
    RunScripts({
        {"var x = 1 x = 5 x", I(5), 0, ""},
        {"var r = F(2) func f(p) do p * 2 endfunc r", I(4), 0, ""},
        {"func f() do 1 endfunc", N, 0, ""},
        {"while (1) do endwhile", N, 6, kSteps},
        {"while (1) do break endwhile", N, 0, ""},
        {"while (0) do endwhile", N, 0, ""},
        {"var i = 0 while (i < 5) do i = i + 1 endwhile i", I(5), 0, ""},
        {"var s = 0 for i = 1 upto 4 do s = s + i endfor s", I(10), 0, ""},
        {"var s = 0 for i = 10 downto 1 step 3 do s = s + i endfor s", I(22), 0, ""},
        // downto subtracts the step whatever its sign: this never ends.
        {"for i = 3 downto 1 step -1 do endfor", N, 6, kSteps},
        // The bound is read once, before the first test.
        {"var e = 3 var n = 0 for i = 1 upto e do e = 10 n = n + 1 endfor n", I(3), 0, ""},
        {"var i = 5 for i = 1 upto 2 do endfor i", I(3), 0, ""},
        {"var s = 0 foreach v in (1, 2, 3) do s = s + v endfor s", I(6), 0, ""},
        {"var s = 0 foreach v in (1, 2, 3) do if (v == 2) then continue endif s = s + v endfor s", I(4), 0,
         ""},
        {"var s = 0 foreach v in (1, 2, 3) do if (v == 2) then break endif s = s + v endfor s", I(1), 0, ""},
        {"var s = 0 for i = 1 upto 5 do if (i == 2) then continue elseif (i == 4) then break endif "
         "s = s + i endfor s",
         I(4), 0, ""},
        {"if (null) then 1 else 2 endif", I(2), 0, ""},
        {"if (0) then 1 endif", N, 0, ""},
        {"if (0) then 1 elseif (\"x\") then 2 elseif (0.5) then 3 else 4 endif", I(3), 0, ""},
        {"0 and undefinedFn()", I(0), 0, ""},
        {"1 or undefinedFn()", I(1), 0, ""},
        {"2 and 3", I(1), 0, ""},
        {"null or 0", I(0), 0, ""},
        {"\"1\" + 2", F(3), 0, ""},
        {"\"b\" > \"abc\"", I(1), 0, ""},
        {"7 / 2", F(3.5), 0, ""},
        {"1 / 0", N, 5, "Division by zero"},
        {"-\"5\"", F(-5), 0, ""},
        // The left n is pushed before the recursive call overwrites its slot.
        {"func fact(n) do if (n <= 1) then 1 else n * fact(n - 1) endif endfunc fact(5)", I(120), 0, ""},
        // Here n is read after the inner calls have left 1 in the shared slot.
        {"func f(n) do if (n <= 1) then 1 else f(n - 1) * n endif endfunc f(5)", I(1), 0, ""},
        {"func f(n) do f(n + 1) endfunc f(1)", N, 7, kXfaFcCallDepthMessage},
        {"func sum(a) do 99 endfunc Sum(1, 2)", I(3), 0, ""},
        {"if (0) then undefinedFn(1) endif", N, 0, ""},
        {"undefinedFn(1)", N, 2, "Unknown function \"undefinedFn\""},
        {"Twice(21)", I(42), 0, ""},
        {"twice(21)", N, 2, "Unknown function \"twice\""},
    });
}

TEST(XfaFcVm, SomReferencesGoThroughTheHost) {
    // An assignment yields the value written, so "a = a + 1" ends with 11. In "var x = x + 1" the
    // right side still reads the node, which holds 9, because the variable hides it only
    // afterwards.
    RunScripts({
        {"a.b + 1", F(8), 0, ""},
        {"$data..total * 2", F(3), 0, ""},
        {"a = a + 1", I(11), 0, ""},
        {"missing", N, 8, "SOM path did not resolve"},
        {"missing = 1", N, 8, "SOM path did not resolve"},
        // A variable hides the node of the same name; inside a function the
        // script's variables are out of sight again.
        {"var x = 1 x", I(1), 0, ""},
        {"var x = 1 func f() do x endfunc f()", I(9), 0, ""},
        {"var x = x + 1 x", I(10), 0, ""},
    });

    // Writes stay made when a later step fails; the host sees the node.
    THostDouble host;
    host.nodes = {{"a", I(1)}};
    TXfaFcVM vm;
    // The host stores and compares this pointer without reading through it, so the address of an
    // unrelated object can serve as the context.
    const XfaNode* node = reinterpret_cast<const XfaNode*>(&host);
    // Two statements: the write to a, then a division that fails.
    std::unique_ptr<TXfaFcProgram> p = XfaFcCompile("a = 5 1 / 0");
    EXPECT_THROW(vm.Execute(*p, &host, node), EXfaFcError);
    EXPECT_TRUE(host.nodes["a"] == I(5));
    EXPECT_EQ(host.seenContext, node);

    // Without a host every reference and host call fails.
    for (const char* source : {"a", "a = 1"}) {
        p = XfaFcCompile(source);
        try {
            vm.Execute(*p, nullptr, nullptr);
            ADD_FAILURE() << source;
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, kXfaFcErrSomMissing) << source;
        }
    }
    // The function is known to the host double alone, so without a host nothing can answer the
    // call.
    p = XfaFcCompile("Twice(1)");
    EXPECT_THROW(vm.Execute(*p, nullptr, nullptr), EXfaFcError);
}

TEST(XfaFcVm, LongOperatorChainRunsAndTheMachineIsReusable) {
    std::string source = "1";
    // Makes 200,001 ones in a single expression whose tree leans left and is about 200,000 levels
    // deep. Compiling and freeing it must not use stack for each level, and the run must stay
    // within the instruction limit.
    for (int i = 0; i < 200000; ++i) source += "+1";
    std::unique_ptr<TXfaFcProgram> p = XfaFcCompile(source);
    TXfaFcVM vm;
    EXPECT_TRUE(vm.Execute(*p, nullptr, nullptr) == I(200001));
    // Each run starts with fresh slots.
    p = XfaFcCompile("var n n");
    // The variable has no initial value, so anything but null would be left over from an earlier
    // run.
    EXPECT_TRUE(vm.Execute(*p, nullptr, nullptr) == N);
    p = XfaFcCompile("var n = 0 n = n + 1 n");
    EXPECT_TRUE(vm.Execute(*p, nullptr, nullptr) == I(1));
    // Running the same program again must give the same result, so Execute may not leave changes
    // in the program or the machine.
    EXPECT_TRUE(vm.Execute(*p, nullptr, nullptr) == I(1));
}

// A deadline already passed stops a loop with kind 6 and the budget's
// words, while a script too short for the clock to be read still runs.
TEST(XfaFcVm, PassedDeadlineStopsLongRunsOnly) {
    TXfaFcVM vm;
    // Set once and already past for both runs below, so no waiting is involved and the result does
    // not depend on the speed of the host.
    vm.SetDeadline(std::chrono::steady_clock::now() - std::chrono::seconds(1));
    std::unique_ptr<TXfaFcProgram> p = XfaFcCompile("var n = 0 n = n + 1 n");
    EXPECT_TRUE(vm.Execute(*p, nullptr, nullptr) == I(1));
    p = XfaFcCompile("while (1) do endwhile");
    try {
        vm.Execute(*p, nullptr, nullptr);
        ADD_FAILURE() << "the loop ran on";
    } catch (const EXfaFcError& e) {
        EXPECT_EQ(e.kind, kXfaFcErrStepLimit);
        EXPECT_STREQ(e.what(), kXfaFcBudgetMessage);
    }
}

// Hand-built programs: exactly 1,000,000 instructions may run, and a
// damaged program fails with kind 7 instead of reading out of bounds.
TEST(XfaFcVm, StepLimitIsExactAndDamagedProgramsFailCleanly) {
    const auto filler = static_cast<TXfaFcOp>(31);  // unknown: does nothing, still counts
    TXfaFcVM vm;
    for (int64_t total : {kXfaFcMaxSteps, kXfaFcMaxSteps + 1}) {
        TXfaFcProgram p;
        p.constants = {I(7)};
        p.code.push_back({TXfaFcOp::PUSHC, 0, 0});
        // The size already includes the first instruction, so this adds total - 2 fillers and the
        // final RET brings the count to total. At the limit that is 1 + 999,998 + 1 = 1,000,000.
        p.code.resize(static_cast<size_t>(total) - 1, {filler, 0, 0});
        p.code.push_back({TXfaFcOp::RET, 0, 0});
        // At the limit RET is the last instruction allowed and still delivers 7. With one filler
        // more, RET itself is one too many and the run fails.
        if (total == kXfaFcMaxSteps) {
            EXPECT_TRUE(vm.Execute(p, nullptr, nullptr) == I(7));
        } else {
            try {
                vm.Execute(p, nullptr, nullptr);
                ADD_FAILURE() << "ran " << total << " instructions";
            } catch (const EXfaFcError& e) {
                EXPECT_EQ(e.kind, kXfaFcErrStepLimit);
            }
        }
    }

    // Only the name is set. The entry keeps its defaults, which a call must recognize as a
    // function without code.
    TXfaFcFuncEntry never;
    never.name = "g";
    // RET wants exactly one value on the stack, so none and two are both an imbalance. The other
    // rows use an operand out of range, a jump past the end, more arguments than the stack holds,
    // or code that simply stops. Where the message is null, only the kind is checked.
    const struct {
        std::vector<TXfaFcInstr> code;
        const char* message;
    } damaged[] = {
        {{{TXfaFcOp::RET, 0, 0}}, "FormCalc VM stack imbalance (internal)"},
        {{{TXfaFcOp::PUSHC, 0, 0}, {TXfaFcOp::PUSHC, 0, 0}, {TXfaFcOp::RET, 0, 0}},
         "FormCalc VM stack imbalance (internal)"},
        {{{TXfaFcOp::FUNCRET, 0, 0}}, "FormCalc call-stack underflow (internal)"},
        {{{TXfaFcOp::UCALL, 0, 0}}, "Internal: local function \"g\" was never compiled"},
        {{{TXfaFcOp::ADD, 0, 0}}, "FormCalc VM stack imbalance (internal)"},
        {{{TXfaFcOp::PUSHC, 5, 0}}, nullptr},
        {{{TXfaFcOp::LOADVAR, -1, 0}}, nullptr},
        {{{TXfaFcOp::JMP, 99, 0}}, nullptr},
        {{{TXfaFcOp::PUSHC, 0, 0}, {TXfaFcOp::CALL, 0, 2}}, nullptr},
        {{{TXfaFcOp::PUSHC, 0, 0}}, nullptr},  // runs off the end
    };
    for (const auto& d : damaged) {
        TXfaFcProgram p;
        // A single constant and a single function, so index 0 is valid for both and the 5 in the
        // PUSHC row lies outside.
        p.constants = {I(1)};
        p.functions = {never};
        p.code = d.code;
        try {
            vm.Execute(p, nullptr, nullptr);
            ADD_FAILURE() << "ran";
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, kXfaFcErrInternal) << e.what();
            if (d.message) {
                EXPECT_STREQ(e.what(), d.message);
            }
        }
    }
}

}  // namespace
}  // namespace zorva
