// The calculator of type 4 functions: what the parser builds from a text,
// the operators at the edges of their domains, and programs written to
// exhaust the stack, the heap or the evaluator.
#include "render/ps_calculator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "render/pdf_function.h"

namespace {

using zorva::PdfFunction;
using zorva::PSBlock;
using Values = std::vector<double>;

// A block as text: numbers as themselves, opcodes as #n, procedures as
// P and the index of the block they push.
std::string Describe(const PSBlock& block, const std::vector<std::unique_ptr<PSBlock>>& blocks) {
    std::string s;
    for (const zorva::PSInstr& in : block.Instrs) {
        if (!s.empty()) s += ' ';
        if (in.Op == zorva::kPSNumber) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "%g", in.Num);
            s += buf;
        } else if (in.Op == zorva::kPSProcedure) {
            size_t index = 0;
            while (index < blocks.size() && blocks[index].get() != in.Block) ++index;
            s += "P" + std::to_string(index);
        } else {
            s += "#" + std::to_string(in.Op);
        }
    }
    return s;
}

TEST(CalculatorParser, BuildsBlocksInBraceOrder) {
    const struct {
        const char* what;
        std::string text;
        bool ok;
        int root;  // index into the blocks, -1 for none
        std::vector<std::string> blocks;
    } cases[] = {
        {"numbers and names", "{ 1 2.5 add }", true, 0, {"1 2.5 #3"}},
        {"nested procedures in brace order",
         "{ 1 { 2 } { 3 { 4 } if } ifelse }",
         true,
         0,
         {"1 P1 P2 #37", "2", "3 P3 #36", "4"}},
        {"the last outermost procedure is the root", "{ 1 } { 2 }", true, 1, {"1", "2"}},
        {"a stray closing brace stops the parse", "{ 1 } } { 2 }", false, 0, {"1"}},
        {"a closing brace first", "} { 1 }", false, -1, {}},
        {"no braces", "1 2 add", false, -1, {}},
        {"tokens outside procedures are ignored", "abs { 1 } mul 7", true, 0, {"1"}},
        {"unclosed procedures stay in the list", "{ 1 { 2", false, -1, {"1 P1", "2"}},
        {"a comment to the end of the text", "{ 1 % }", false, -1, {"1"}},
        {"a comment ends at a carriage return", "{ 1 %x}\r2 }", true, 0, {"1 2"}},
        {"tab, form feed, CR and LF separate", "{1\t2\f3\r4\n5}", true, 0, {"1 2 3 4 5"}},
        // Byte 0 and byte 11 belong to tokens: "\0abs" and "abs\v" are unknown names.
        {"control bytes are token bytes", std::string("{ \0abs abs\v 9 }", 15), true, 0, {"#42 #42 9"}},
        {"names match in any case", "{ IfElse TRUE Bitshift }", true, 0, {"#37 #34 #24"}},
        {"an unknown name is pop", "{ frob }", true, 0, {"#42"}},
        {"number forms", "{ -.5 +3 1e2 4. }", true, 0, {"-0.5 3 100 4"}},
        {"braces end tokens", "{1{2}3}", true, 0, {"1 P1 3", "2"}},
        {"no hexadecimal or radix numbers", "{ 0x10 16#10 }", true, 0, {"#42 #42"}},
    };
    for (const auto& c : cases) {
        const PSBlock* root = reinterpret_cast<const PSBlock*>(1);
        std::vector<std::unique_ptr<PSBlock>> blocks;
        blocks.push_back(std::make_unique<PSBlock>());  // the parse empties the list first
        EXPECT_EQ(zorva::ParsePSCalculator(c.text, root, blocks), c.ok) << c.what;
        std::vector<std::string> got;
        for (const auto& b : blocks) got.push_back(Describe(*b, blocks));
        EXPECT_EQ(got, c.blocks) << c.what;
        EXPECT_EQ(root, c.root < 0 ? nullptr : blocks.at(static_cast<size_t>(c.root)).get()) << c.what;
    }
}

TEST(CalculatorParser, NamesMapToOpcodesInTableOrder) {
    const char* names[] = {
        "abs",      "add", "atan",   "ceiling", "cos", "cvi",   "cvr",   "div",  "exp", "floor",    "idiv",
        "ln",       "log", "mod",    "mul",     "neg", "round", "sin",   "sqrt", "sub", "truncate", "and",
        "bitshift", "eq",  "false",  "ge",      "gt",  "le",    "lt",    "ne",   "not", "or",       "true",
        "xor",      "if",  "ifelse", "copy",    "dup", "exch",  "index", "pop",  "roll"};
    ASSERT_EQ(std::size(names), 42u);
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(zorva::PSOpFromName(names[i]), int32_t(i + 2)) << names[i];
    EXPECT_EQ(zorva::PSOpFromName("ADD"), -1) << "the lookup takes lowered names";
    EXPECT_EQ(zorva::PSOpFromName("count"), -1);
    EXPECT_EQ(zorva::PSOpFromName(""), -1);
}

struct Run {
    const char* program;
    Values inputs;
    Values expected;
};

Values Eval(const std::string& program, const Values& inputs) {
    return PdfFunction::NewType4({}, {}, program)->Eval(inputs);
}

bool SameValues(const Values& a, const Values& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
    return true;
}

void ExpectRuns(const std::vector<Run>& runs) {
    for (const Run& r : runs) {
        const Values got = Eval(r.program, r.inputs);
        std::string shown;
        for (double v : got) shown += std::to_string(v) + " ";
        EXPECT_TRUE(SameValues(got, r.expected)) << r.program << " gave " << shown;
    }
}

constexpr double kTwo63 = 9223372036854775808.0;  // 2^63, also 2^63 - 1 as a double

TEST(CalculatorOperators, ArithmeticAtTheEdges) {
    ExpectRuns({
        {"{ -3 abs 3 neg -2.5 ceiling -2.5 floor -2.7 truncate }", {}, {3, -3, -2, -3, -2}},
        {"{ 7 2 div 2.5 2 mul 9 4 sub 2 10 exp 100 log 1 ln 4 sqrt }", {}, {3.5, 5, 5, 1024, 2, 0, 2}},
        {"{ 1 cvr }", {}, {1}},
        {"{ -0.5 round 0.5 round 1.5 round -2.5 round }", {}, {0, 0, 2, -2}},
        // int conversions saturate; NaN truncates to 0.
        {"{ 1e30 cvi -1e30 truncate -1 0.5 exp cvi }", {}, {kTwo63, -kTwo63, 0}},
        // The one quotient beyond 64 bits, and its remainder.
        {"{ -9223372036854775808 -1 idiv -9223372036854775808 -1 mod }", {}, {kTwo63, 0}},
        {"{ 7 -2 idiv 7 -2 mod -7 -2 mod }", {}, {-3, 1, -1}},
        {"{ 1 63 bitshift 1 64 bitshift -1 -1 bitshift -1 -64 bitshift 5 -9223372036854775808 bitshift }",
         {},
         {-kTwo63, 0, kTwo63, 0, 0}},
        {"{ 12 10 and 12 10 or 12 10 xor true false and }", {}, {8, 14, 6, 0}},
        {"{ -1 0.5 exp dup ne -1 0.5 exp dup eq 3 3 eq 1 2 ne }", {}, {1, 0, 1, 1}},
        {"{ 3 2 ge 3 2 gt 3 2 le 3 2 lt 2 2 ge 2 2 le }", {}, {1, 1, 0, 0, 1, 1}},
        {"{ -1 0.5 exp not 0.0 not }", {}, {0, 1}},
        // Whole quarter turns are exact, in either direction.
        {"{ 180 sin 270 sin -90 cos 360 cos 450 sin -180 cos }", {}, {0, -1, 0, 1, 1, -1}},
        {"{ 30 sin 60 cos }",
         {},
         {std::sin(30 * std::numbers::pi / 180), std::cos(60 * std::numbers::pi / 180)}},
        // A tiny negative angle would round to 360; the result stays below 360.
        {"{ -1e-20 1 atan 0 -1 atan -1 -1 atan 1 0 atan }", {}, {0, 180, 225, 90}},
        {"{ -1 0.5 exp 1 atan }", {}, {std::numeric_limits<double>::quiet_NaN()}},
        {"{ 1e400 -1e400 }",
         {},
         {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}},
    });
}

TEST(CalculatorOperators, StackOperatorsAtTheEdges) {
    ExpectRuns({
        {"{ pop pop }", {}, {}},
        {"{ exch }", {}, {0, 0}},
        {"{ add }", {}, {0}},
        {"{ 1 2 3 3 4 roll }", {}, {3, 1, 2}},
        {"{ 1 2 3 3 0 roll }", {}, {1, 2, 3}},
        {"{ 1 2 3 0 1 roll }", {}, {1, 2, 3}},
        {"{ 1 2 3 -3 1 roll }", {}, {1, 2, 3}},
        // j mod n of the smallest integer: ((-2) + 3) mod 3 = 1.
        {"{ 1 2 3 3 -9223372036854775808 roll }", {}, {3, 1, 2}},
        {"{ 1 2 3 2.9 1.9 roll }", {}, {1, 3, 2}},
        {"{ 1 2 -1 index }", {}, {1, 2, 0}},
        {"{ 1 2 1e300 index }", {}, {1, 2, 0}},
        {"{ 1 2 0 copy 1 2 -1 copy }", {}, {1, 2, 1, 2}},
        {"{ 1 2 3 3 1 roll }", {5}, {5, 3, 1, 2}},
    });
}

TEST(CalculatorOperators, ProceduresRunOnlyWhenTaken) {
    ExpectRuns({
        {"{ 1 { 2 { 3 } if } if }", {}, {3}},
        {"{ 0 { 2 { 3 } if } if }", {}, {}},
        // "if" takes its procedure even when there is no condition.
        {"{ { 10 } if 1 { 20 } if }", {}, {20}},
        {"{ -1 0.5 exp { 5 } if }", {}, {5}},
        // ifelse with one procedure: it is the else branch.
        {"{ 1 { 10 } ifelse }", {}, {}},
        {"{ 0 { 10 } ifelse }", {}, {10}},
        {"{ { 10 } ifelse }", {}, {10}},
        {"{ ifelse if 7 }", {}, {7}},
        {"{ { 10 } 1 { 20 } { 30 } ifelse }", {}, {20}},
        // "if" takes the top procedure; the one below it never runs.
        {"{ 3 { 1 add } 1 { 2 mul } if }", {}, {6}},
        {"{ dup 0.5 gt { 1 exch sub } if }", {0.75}, {0.25}},
        {"{ dup 0.5 gt { 1 exch sub } if }", {0.25}, {0.25}},
    });
}

std::string Repeat(const std::string& piece, size_t times) {
    std::string s;
    s.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) s += piece;
    return s;
}

// The operand stack may grow by the bound above the inputs, no further:
// past it the evaluation stops and the function has no value.
TEST(CalculatorBounds, OperandStackGrowthIsBounded) {
    const size_t bound = zorva::kPSMaxOperands;
    EXPECT_EQ(Eval("{" + Repeat(" 1", bound) + " }", {}).size(), bound);
    EXPECT_TRUE(Eval("{" + Repeat(" 1", bound + 1) + " }", {}).empty());
    EXPECT_EQ(Eval("{" + Repeat(" 1", bound) + " }", Values(5000, 0.5)).size(), 5000 + bound);
    EXPECT_TRUE(Eval("{" + Repeat(" dup", bound + 1) + " }", {}).empty());
    // Doubling by copy would reach 2^60 values.
    std::string doubling = "{ 1";
    for (int i = 0; i < 60; ++i) doubling += " " + std::to_string(1ull << i) + " copy";
    EXPECT_TRUE(Eval(doubling + " }", {}).empty());
    // A program that fills the stack and takes it down again is fine.
    EXPECT_EQ(Eval("{" + Repeat(" 1", bound) + Repeat(" add", bound - 1) + " }", {}),
              (Values{double(bound)}));
}

// Procedures nested 200,000 deep parse, run and are freed without deep
// recursion; unbalanced texts build what they opened.
TEST(CalculatorBounds, DeepAndUnbalancedNesting) {
    const size_t depth = 200000;
    const std::string nested = "{ " + Repeat("1 { ", depth) + "5" + Repeat(" } if", depth) + " }";
    EXPECT_EQ(Eval(nested, {}), (Values{5}));
    const auto f = PdfFunction::NewType4({}, {}, nested);
    EXPECT_EQ(f->Program.size(), depth + 1);

    EXPECT_EQ(Eval(Repeat("{ ", depth), {7}), (Values{7})) << "only procedure pushes ran";
    EXPECT_EQ(Eval(Repeat("} ", depth) + "{ 1 }", {7}), (Values{7})) << "no program at all";
    EXPECT_EQ(Eval("{ 1 { 2 } if", {}), (Values{2}));
    // Every procedure pushed and never taken.
    EXPECT_EQ(Eval("{" + Repeat(" { 1 }", depth) + " 3 }", {}), (Values{3}));
}

// Programs of every byte still parse, run and keep their bounds.
TEST(CalculatorBounds, ArbitraryBytesEvaluate) {
    std::string all;
    for (int round = 0; round < 4; ++round)
        for (int c = 0; c < 256; ++c) all += static_cast<char>((c * 37 + round * 11) & 0xff);
    for (size_t start = 0; start < all.size(); start += 97) {
        const std::string text = "{ " + all.substr(start, 300) + " }";
        const auto f = PdfFunction::NewType4({0, 1}, {0, 1, 0, 1}, text);
        const Values got = f->Eval({0.5, 2});
        EXPECT_LE(got.size(), 2u);
        for (double v : got) EXPECT_TRUE(v >= 0 && v <= 1) << v;
    }
}

}  // namespace
