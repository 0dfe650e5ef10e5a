/*
 * Each test feeds a short FormCalc script to XfaFcCompile and inspects the program that comes
 * back, or the error raised instead; no program is run here. Instruction sequences are compared as
 * text through Listing, while constants, slot counts, references and function entries are read
 * straight from the program. The remaining tests cover error kinds, texts and positions, and two
 * stress inputs: very long operator chains and deeply nested foreach loops.
 */
#include "xfa/xfa_fc_compile.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace zorva {
namespace {

// "OP a" for instructions with one operand, "OP a b" for calls, "OP" else.
std::string Listing(const TXfaFcProgram& p) {
    // Operands are printed as stored, so the number after a jump is an index into the code and the
    // number after PUSHC an index into the constant pool. An opcode not listed in the switch
    // prints no operand even if it carries one.
    std::string out;
    for (const TXfaFcInstr& in : p.code) {
        if (!out.empty()) out += "; ";
        out += XfaFcOpName(in.op);
        switch (in.op) {
            case TXfaFcOp::PUSHC:
            case TXfaFcOp::SOMGET:
            case TXfaFcOp::SOMSET:
            case TXfaFcOp::LOADVAR:
            case TXfaFcOp::STOREVAR:
            case TXfaFcOp::JMP:
            case TXfaFcOp::JF:
            case TXfaFcOp::JFSC:
            case TXfaFcOp::JTSC:
                out += " " + std::to_string(in.a);
                break;
            case TXfaFcOp::CALL:
            case TXfaFcOp::UCALL:
            case TXfaFcOp::HCALL:
                out += " " + std::to_string(in.a) + " " + std::to_string(in.b);
                break;
            default:
                break;
        }
    }
    return out;
}

const TXfaValue N = XfaVNull();
TXfaValue I(int64_t v) { return XfaVInt(v); }
TXfaValue S(const char* v) { return XfaVStr(v); }

// The constants are expected in pool order and without repeats: "x" == "x" pushes index 0 twice
// and pools one string. The slots count covers variables, loop temporaries and function parameters
// together.
struct ListingCase {
    const char* source;
    const char* code;
    std::vector<TXfaValue> constants;
    int32_t slots;
};

// Listings follow the emission rules: every statement leaves one value, a
// block pops all but its last, forward jumps are patched to the next index.
TEST(XfaFcCompile, EmitsTheDocumentedInstructionSequences) {
    // To check a jump, count instructions from 0. In the while loop with break, both JF 5 and the
    // break's JMP 5 land on PUSHC 1, which supplies the loop's null value. A continue goes back to
    // the condition at 0 in a while loop, but in the downto loop it goes to 15, the step code,
    // because jumping to the test at 9 would leave the counter unchanged. Function bodies are
    // emitted in place, so a JMP in front carries the main flow past FUNCRET.
    const std::vector<ListingCase> cases = {
        {"1", "PUSHC 0; RET", {I(1)}, 0},
        {"var x = 1 x + 1", "PUSHC 0; STOREVAR 0; POP; LOADVAR 0; PUSHC 0; ADD; RET", {I(1)}, 1},
        {"1 + 1.0", "PUSHC 0; PUSHC 1; ADD; RET", {I(1), XfaVFloat(1.0)}, 0},
        {"a = 1", "PUSHC 0; SOMSET 0; RET", {I(1)}, 0},
        {"var x = x", "SOMGET 0; STOREVAR 0; RET", {}, 1},
        {"a and b", "SOMGET 0; JFSC 4; SOMGET 1; AND; RET", {}, 0},
        {"a or b", "SOMGET 0; JTSC 4; SOMGET 1; OR; RET", {}, 0},
        {"not -a", "SOMGET 0; NEG; NOT; RET", {}, 0},
        {"if (a) then 1 else 2 endif", "SOMGET 0; JF 4; PUSHC 0; JMP 5; PUSHC 1; RET", {I(1), I(2)}, 0},
        {"if (a) then 1 endif", "SOMGET 0; JF 4; PUSHC 0; JMP 5; PUSHC 1; RET", {I(1), N}, 0},
        {"if (a) then elseif (b) then 2 endif",
         "SOMGET 0; JF 4; PUSHC 0; JMP 9; SOMGET 1; JF 8; PUSHC 1; JMP 9; PUSHC 0; RET",
         {N, I(2)},
         0},
        {"while (1) do break endwhile", "PUSHC 0; JF 5; JMP 5; POP; JMP 0; PUSHC 1; RET", {I(1), N}, 0},
        {"while (a) do continue endwhile", "SOMGET 0; JF 5; JMP 0; POP; JMP 0; PUSHC 0; RET", {N}, 0},
        // The start, bound and step go to slots 0, 1, 2 before the first
        // test; the default step is the pooled integer 1.
        {"for i = 1 upto 3 do i endfor",
         "PUSHC 0; STOREVAR 0; POP; PUSHC 1; STOREVAR 1; POP; PUSHC 0; STOREVAR 2; POP; "
         "LOADVAR 0; LOADVAR 1; LE; JF 21; LOADVAR 0; POP; "
         "LOADVAR 0; LOADVAR 2; ADD; STOREVAR 0; POP; JMP 9; PUSHC 2; RET",
         {I(1), I(3), N},
         3},
        {"for i = 3 downto 1 step 2 do continue endfor",
         "PUSHC 0; STOREVAR 0; POP; PUSHC 1; STOREVAR 1; POP; PUSHC 2; STOREVAR 2; POP; "
         "LOADVAR 0; LOADVAR 1; GE; JF 21; JMP 15; POP; "
         "LOADVAR 0; LOADVAR 2; SUB; STOREVAR 0; POP; JMP 9; PUSHC 3; RET",
         {I(3), I(1), I(2), N},
         3},
        {"foreach v in (1, 2, 3) do v endfor",
         "PUSHC 0; STOREVAR 0; POP; LOADVAR 0; POP; PUSHC 1; STOREVAR 0; POP; LOADVAR 0; POP; "
         "PUSHC 2; STOREVAR 0; POP; LOADVAR 0; POP; PUSHC 3; RET",
         {I(1), I(2), I(3), N},
         1},
        {"foreach v in () do v endfor", "PUSHC 0; RET", {N}, 1},
        {"func f(p) do p endfunc f(1)",
         "JMP 3; LOADVAR 0; FUNCRET; PUSHC 0; POP; PUSHC 1; UCALL 0 1; RET",
         {N, I(1)},
         1},
        // Inside the body the script's x is a SOM reference.
        {"var x = 1 func f() do x endfunc f()",
         "PUSHC 0; STOREVAR 0; POP; JMP 6; SOMGET 0; FUNCRET; PUSHC 1; POP; UCALL 0 0; RET",
         {I(1), N},
         1},
        {"Sum(1, 2)", "PUSHC 0; PUSHC 1; CALL 5 2; RET", {I(1), I(2)}, 0},
        {"undefinedFn(1)", "PUSHC 0; HCALL 1 1; RET", {I(1), S("undefinedFn")}, 0},
        // Built-ins shadow a script function of the same name.
        {"func sum(a) do a endfunc SUM(1)",
         "JMP 3; LOADVAR 0; FUNCRET; PUSHC 0; POP; PUSHC 1; CALL 5 1; RET",
         {N, I(1)},
         1},
        {"\"x\" == \"x\"", "PUSHC 0; PUSHC 0; EQ; RET", {S("x")}, 0},
    };
    for (const ListingCase& c : cases) {
        SCOPED_TRACE(c.source);
        // Catching the error inside the loop turns it into a failure of this one case, and the
        // remaining cases still run.
        try {
            std::unique_ptr<TXfaFcProgram> p = XfaFcCompile(c.source);
            EXPECT_EQ(Listing(*p), c.code);
            EXPECT_TRUE(p->constants == c.constants) << "constants differ";
            EXPECT_EQ(p->slotCount, c.slots);
            EXPECT_EQ(p->source, c.source);
        } catch (const EXfaFcError& e) {
            ADD_FAILURE() << "raised " << e.what();
        }
    }
}

TEST(XfaFcCompile, ReferencesAreCopiedNotSharedAndFunctionsArePreScanned) {
    std::unique_ptr<TXfaFcProgram> p = XfaFcCompile("a.b + a.b");
    ASSERT_EQ(p->somRefs.size(), 2u);
    TXfaSomDescriptor want;
    // Fields left at their defaults take part in the comparison, so the descriptors must also
    // carry no root, index or class filter.
    want.steps.resize(2);
    want.steps[0].name = "a";
    want.steps[1].name = "b";
    EXPECT_TRUE(p->somRefs[0] == want);
    EXPECT_TRUE(p->somRefs[1] == want);

    // The root is kept apart from the steps, so this path has a single step, x. The double dot and
    // the [*] are both recorded on that step.
    p = XfaFcCompile("$data..x[*] + #field");
    ASSERT_EQ(p->somRefs.size(), 2u);
    EXPECT_EQ(p->somRefs[0].root, "$data");
    ASSERT_EQ(p->somRefs[0].steps.size(), 1u);
    EXPECT_EQ(p->somRefs[0].steps[0].descendant, 1);
    EXPECT_TRUE(p->somRefs[0].steps[0].all);
    EXPECT_TRUE(p->somRefs[1].classFilter);
    EXPECT_EQ(p->somRefs[1].className, "field");

    // An indexed or multi-step name is never a variable, even when bound.
    p = XfaFcCompile("var a = 1 a[0] + a.b");
    EXPECT_EQ(Listing(*p), "PUSHC 0; STOREVAR 0; POP; SOMGET 0; SOMGET 1; ADD; RET");

    // The call precedes the declaration; both functions get entries in
    // order, with their entry and first parameter slot.
    p = XfaFcCompile("var r = G(2, 3) func f(p) do p endfunc func g(a, b) do a endfunc r");
    // Slot numbers run on across the whole script: r takes 0, the parameter of f takes 1 and those
    // of g take 2 and 3, which makes four.
    ASSERT_EQ(p->functions.size(), 2u);
    EXPECT_EQ(p->functions[0].name, "f");
    EXPECT_EQ(p->functions[0].paramCount, 1);
    EXPECT_EQ(p->functions[1].name, "g");
    EXPECT_EQ(p->functions[1].paramCount, 2);
    EXPECT_EQ(p->functions[0].firstSlot, 1);
    EXPECT_EQ(p->functions[1].firstSlot, 2);
    EXPECT_EQ(p->slotCount, 4);
    // Two PUSHC instructions for the arguments come first, so the call is at index 2. Its operand
    // 1 is the position of g in the function table, found although the script writes G.
    EXPECT_EQ(p->code[2].op, TXfaFcOp::UCALL);
    EXPECT_EQ(p->code[2].a, 1);

    // The loop variable rebinds a name of the same scope to the loop's slot.
    p = XfaFcCompile("var i = 5 for i = 1 upto 2 do endfor i");
    // The last instruction is RET, so the one before it loads the final i. The var statement took
    // slot 0 and the loop slot 1, and the name still means slot 1 after endfor.
    EXPECT_EQ(p->code[p->code.size() - 2].op, TXfaFcOp::LOADVAR);
    EXPECT_EQ(p->code[p->code.size() - 2].a, 1);
}

// Positions count from 1 and point at the offending word: in "1 continue" the keyword starts at 3.
// For a wrong argument count it is the start of the called name.
struct ErrorCase {
    const char* source;
    int32_t kind;
    const char* message;
    int32_t position;
};

TEST(XfaFcCompile, RejectsMisplacedConstructsAndWrongArgumentCounts) {
    // Messages repeat the name as the call spells it, hence fN for a function declared as Fn. In
    // the range 1..-1 the -1 stands for no upper limit. A function body starts outside any loop,
    // and a func nested in an if or a loop is refused unless a top-level one has the same name.
    const std::vector<ErrorCase> cases = {
        {"break", 1, "\"break\" outside a loop", 1},
        {"1 continue", 1, "\"continue\" outside a loop", 3},
        {"func f() do break endfunc", 1, "\"break\" outside a loop", 13},
        {"func f(p) do p endfunc f(1, 2)", 4, "f expects 1 arguments, got 2", 24},
        {"FUNC Fn(a) do a endfunc fN()", 4, "fN expects 1 arguments, got 0", 25},
        {"Sum()", 4, "Sum expects 1..-1 arguments, got 0", 1},
        {"1 + aBs(1, 2)", 4, "aBs expects 1..1 arguments, got 2", 5},
        // The inner call is compiled first, so its error wins.
        {"Abs(Sum())", 4, "Sum expects 1..-1 arguments, got 0", 5},
        {"if (1) then func g() do 1 endfunc endif", 1, "Internal: func \"g\" not pre-scanned", 13},
        {"while (1) do func w() do 1 endfunc endwhile", 1, "Internal: func \"w\" not pre-scanned", 14},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.source);
        try {
            XfaFcCompile(c.source);
            ADD_FAILURE() << "compiled";
        } catch (const EXfaFcError& e) {
            EXPECT_EQ(e.kind, c.kind);
            EXPECT_STREQ(e.what(), c.message);
            EXPECT_EQ(e.position, c.position);
        }
    }
    // An empty foreach list never compiles its body.
    EXPECT_NO_THROW(XfaFcCompile("foreach v in () do break endfor"));
    // A nested declaration takes over a top-level function of the same name.
    std::unique_ptr<TXfaFcProgram> p =
        XfaFcCompile("func g() do 1 endfunc if (1) then func G() do 2 endfunc endif");
    EXPECT_EQ(p->functions.size(), 1u);
    // The first body would have its entry at 1, since JMP 3 sits at 0 and FUNCRET at 2. An entry
    // beyond 3 therefore shows that the table now points at the nested body.
    EXPECT_GT(p->functions[0].entry, 3);
}

TEST(XfaFcCompile, LongOperatorChainsCompileWithoutDeepRecursion) {
    for (const char* op : {"+", " and ", " or ", "*"}) {
        SCOPED_TRACE(op);
        std::string source = "1";
        // With 200000 operators, a compiler that recursed once per operator could run out of
        // stack. All the operands are the same literal, which is why a single pooled constant is
        // expected below.
        for (int i = 0; i < 200000; ++i) (source += op) += "1";
        std::unique_ptr<TXfaFcProgram> p = XfaFcCompile(source);
        EXPECT_EQ(p->constants.size(), 1u);
        EXPECT_EQ(p->code.back().op, TXfaFcOp::RET);
    }
}

TEST(XfaFcCompile, NestedForeachCopiesStopAtTheSizeBound) {
    std::string source;
    // A foreach body is emitted once per list item, so eight nested loops over ten items ask for
    // 10^8 copies of the innermost statement. The compiler has to give up while emitting, before
    // the code grows that far.
    for (int i = 0; i < 8; ++i) source += "foreach v" + std::to_string(i) + " in (1,2,3,4,5,6,7,8,9,10) do ";
    source += "1 ";
    for (int i = 0; i < 8; ++i) source += "endfor ";
    try {
        XfaFcCompile(source);
        ADD_FAILURE() << "compiled 10^8 body copies";
    } catch (const EXfaFcError& e) {
        // The size limit is reported as a syntax error, so the message is what tells it apart from
        // a malformed script.
        EXPECT_EQ(e.kind, kXfaFcErrSyntax);
        EXPECT_STREQ(e.what(), kXfaFcTooLargeMessage);
    }
}

}  // namespace
}  // namespace zorva
