/*
 * Feeds source strings to the script parser and compares the outcome as text. Parse turns the
 * returned tree into an s-expression through Dump, or the thrown EXfaFcError into kind, position
 * and message. CheckTrees and CheckErrors run tables of cases through it, so a new case is usually
 * one more row. The nesting tests build long inputs with Repeat, and the two largest ones run
 * through RunInChild. The last test feeds pseudo-random token streams to XfaFcParse directly and
 * checks the shape of the outcome instead of an exact tree.
 */
#include "xfa/xfa_fc_parse.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/child_process.h"

namespace zorva {
namespace {

// Gives an operator token its source spelling for the dump. An operator without a case prints as
// "op" and its number, so a mismatch still shows which value the parser stored.
std::string OpName(int32_t op) {
    switch (op) {
        case kFcTokOr:
            return "or";
        case kFcTokAnd:
            return "and";
        case kFcTokNot:
            return "not";
        case kFcTokEq:
            return "==";
        case kFcTokNe:
            return "<>";
        case kFcTokLt:
            return "<";
        case kFcTokLe:
            return "<=";
        case kFcTokGt:
            return ">";
        case kFcTokGe:
            return ">=";
        case kFcTokPlus:
            return "+";
        case kFcTokMinus:
            return "-";
        case kFcTokStar:
            return "*";
        case kFcTokSlash:
            return "/";
        default:
            return "op" + std::to_string(op);
    }
}

// Each kind has its own look, so a dump shows the type as well as the value: integer 7 prints 7,
// float 7 prints f7 and string 7 prints '7'. Strings are not escaped, which is why It's appears as
// 'It's' in the expected trees.
std::string Value(const TXfaValue& v) {
    switch (v.kind) {
        case kXfaVNull:
            return "null";
        case kXfaVInteger:
            return std::to_string(v.integer);
        case kXfaVFloat: {
            char buf[64];
            // Without a precision argument to_chars writes the shortest text that reads back as
            // the same double, so 1.5e3 prints as 1500. It also ignores the C locale, which the
            // decimal comma test depends on. The shortest form of a double fits well within 64
            // bytes.
            auto r = std::to_chars(buf, buf + sizeof buf, v.number);
            return "f" + std::string(buf, r.ptr);
        }
        case kXfaVString:
            return "'" + v.text + "'";
        default:
            return "?";
    }
}

// Writes a reference back in source form, with a bar after the root. The bar separates a
// recognized root from a step that merely looks like one: $data.a gives $data|.a, while $Data, an
// ordinary step, gives $Data.
std::string Ref(const TXfaFcNode& n) {
    std::string s = "ref(";
    if (!n.somRoot.empty()) s += n.somRoot + "|";
    if (n.classFilter) s += "#" + n.className;
    for (size_t i = 0; i < n.somSteps.size(); ++i) {
        const TXfaSomStep& st = n.somSteps[i];
        // A step gets a separator when a root, a class filter or another step stands before it, so
        // a lone name prints as a and not as .a. A first step flagged as descendant still shows
        // its two dots, so the flag cannot go unnoticed in a dump.
        if (i > 0 || n.classFilter || !n.somRoot.empty())
            s += st.descendant ? ".." : ".";
        else if (st.descendant)
            s += "..";
        s += st.name;
        if (st.hasIndex) {
            s += "[";
            // The all flag takes precedence over the number. Otherwise the sign comes from
            // relative and the index holds only the magnitude: a[-2] stores 2 with a negative
            // relative and prints as [-2]. A signed index would print two minus signs.
            if (st.all)
                s += "*";
            else
                s += (st.relative > 0 ? "+" : st.relative < 0 ? "-" : "") + std::to_string(st.index);
            s += "]";
        }
    }
    return s + ")";
}

// The tree as an s-expression; with positions, each node carries "@n".
// Test trees are a few levels deep, so plain recursion is fine here.
std::string Dump(const TXfaFcNode& n, bool positions = false) {
    std::string kids;
    // Each child brings its own leading space, so a node without children closes right after its
    // name, as in "(call g)".
    for (const auto& c : n.children) kids += " " + Dump(*c, positions);
    std::string s;
    switch (n.kind) {
        case kFcLiteral:
            s = Value(n.value);
            break;
        case kFcSomRef:
            s = Ref(n);
            break;
        case kFcUnary:
            // Unary minus is spelled "neg" to keep it apart from the subtraction that shares its
            // token.
            s = "(" + std::string(n.op == kFcTokMinus ? "neg" : OpName(n.op)) + kids + ")";
            break;
        case kFcBinary:
            s = "(" + OpName(n.op) + kids + ")";
            break;
        case kFcCall:
            s = "(call " + n.name + kids + ")";
            break;
        case kFcAssign:
            s = "(=" + kids + ")";
            break;
        case kFcVar:
            s = "(var " + n.name + kids + ")";
            break;
        case kFcIf:
            // Children are pairs of condition and block, followed by the else block if there is
            // one. The "/else" mark shows the hasElse flag itself, so a flag that disagrees with
            // the children is visible.
            s = std::string("(if") + (n.hasElse ? "/else" : "") + kids + ")";
            break;
        case kFcFor:
            // The children follow in the order start, bound, optional step, body. "for i = 1 upto
            // 10 step 2" therefore dumps as "for i upto step 1 10 2" and then the block.
            s = "(for " + n.name + (n.upward ? " upto" : " downto") + (n.hasStep ? " step" : "") + kids + ")";
            break;
        case kFcWhile:
            s = "(while" + kids + ")";
            break;
        case kFcForeach:
            s = "(foreach " + n.name + kids + ")";
            break;
        case kFcFunc: {
            std::string params;
            for (const auto& p : n.paramNames) params += (params.empty() ? "" : ",") + p;
            s = "(func " + n.name + "(" + params + ")" + kids + ")";
            break;
        }
        case kFcBlock:
            // Drops the space in front of the first child. The empty case has to be tested first,
            // because substr(1) on an empty string throws std::out_of_range.
            s = "{" + (kids.empty() ? kids : kids.substr(1)) + "}";
            break;
        case kFcBreak:
            s = "break";
            break;
        case kFcContinue:
            s = "continue";
            break;
        default:
            s = "?" + std::to_string(n.kind);
    }
    if (positions) s += "@" + std::to_string(n.position);
    return s;
}

// Holds either a tree with kind 0 or the three error fields with an empty tree. The two cannot be
// confused, since even a script without statements dumps as "{}".
struct Outcome {
    std::string tree;  // dump of the root block; empty on error
    int32_t kind = 0;
    int32_t position = 0;
    std::string message;
};

// Runs the parser once and records how it ended. The tree is assigned only after parsing and
// dumping are done, so it stays empty when the parser throws. Exceptions of other types are not
// caught here; they reach the test framework and fail the test.
Outcome Parse(const std::string& src, bool positions = false) {
    Outcome o;
    try {
        auto root = XfaFcParse(src);
        o.tree = Dump(*root, positions);
    } catch (const EXfaFcError& e) {
        o.kind = e.kind;
        o.position = e.position;
        o.message = e.what();
    }
    return o;
}

struct TreeCase {
    const char* src;
    const char* tree;
};

// A source that fails to parse has an empty tree, so the comparison fails and the printed message
// and position tell why. EXPECT lets the remaining rows run after a mismatch.
void CheckTrees(const std::vector<TreeCase>& cases) {
    for (const TreeCase& c : cases) {
        const Outcome o = Parse(c.src);
        EXPECT_EQ(o.tree, c.tree) << "source: " << c.src << " error: " << o.message << " at " << o.position;
    }
}

// The position counts bytes from 1, and the length of the source plus 1 means the end of the
// input. The source is a std::string because some rows are built at run time. The message is only
// a pointer, so text behind it must outlive the CheckErrors call.
struct ErrorCase {
    std::string src;
    int32_t position;
    const char* message;
};

// A source that parses after all leaves the message empty and fails here, with its dump in the
// output to show what the parser made of it.
void CheckErrors(const std::vector<ErrorCase>& cases) {
    for (const ErrorCase& c : cases) {
        const Outcome o = Parse(c.src);
        EXPECT_EQ(o.kind, kXfaFcErrSyntax) << "source: " << c.src << " parsed as " << o.tree;
        EXPECT_EQ(o.message, c.message) << "source: " << c.src;
        EXPECT_EQ(o.position, c.position) << "source: " << c.src;
    }
}

// A doubled delimiter stands for one quote, and a backslash is an ordinary character. A fraction
// or an exponent makes a float, plain digits make an integer even with leading zeros. A number
// simply ends where the next character cannot extend it, with no blank required, so one run of
// characters may become two statements.
TEST(XfaFcParse, LiteralsScanAsTheLanguageDefinesThem) {
    CheckTrees({
        {"'It''s'", "{'It's'}"},
        {"\"say \"\"hi\"\"\"", "{'say \"hi\"'}"},
        {"\"a\\b\"", "{'a\\b'}"},
        {"'two\nlines'", "{'two\nlines'}"},
        {"''", "{''}"},
        {"1.5e3", "{f1500}"},
        {"2E-1", "{f0.2}"},
        {"1e+2", "{f100}"},
        {"0.25", "{f0.25}"},
        {"007", "{7}"},
        {"9223372036854775807", "{9223372036854775807}"},
        // No hexadecimal form: 0 and then the name x1F.
        {"0x1F", "{0 ref(x1F)}"},
        // An exponent letter with nothing usable after it ends the number.
        {"1e", "{1 ref(e)}"},
        {"3E x", "{3 ref(E) ref(x)}"},
        {"null Null NULL", "{null null null}"},
        // Bytes above 127 separate tokens like blanks do.
        {"\xC3\xA9x\xFF", "{ref(x)}"},
        {"\x80\xFF", "{}"},
    });
}

// The reported position is where the bad text starts, not where scanning gave up: "y = 2e-z" gives
// 5, the place of the 2. An integer one past the 64-bit maximum is refused rather than turned into
// a float. In 'ab'' the last two quotes count as one escaped quote, so the literal is still open
// at the end. Blanks alone are an error, unlike the stray high bytes of the previous test, which
// give an empty block.
TEST(XfaFcParse, LexicalErrorsNameTheTextAndItsStart) {
    CheckErrors({
        {"9223372036854775808", 1, "Integer literal out of range \"9223372036854775808\""},
        {"x = 99999999999999999999", 5, "Integer literal out of range \"99999999999999999999\""},
        {"1E+x", 1, "Invalid number \"1E+\""},
        {"y = 2e-z", 5, "Invalid number \"2e-\""},
        {"'abc", 1, "Unterminated string literal"},
        {"x = '", 5, "Unterminated string literal"},
        {"'ab''", 1, "Unterminated string literal"},
        {"\"a'", 1, "Unterminated string literal"},
        {"a ; b", 3, "Unexpected character \";\""},
        {"a & b", 3, "Unexpected character \"&\""},
        {"!a", 1, "Unexpected character \"!\""},
        {"{", 1, "Unexpected character \"{\""},
        {"5 % 2", 3, "Unexpected character \"%\""},
        {"a \\ b", 3, "Unexpected character \"\\\""},
        {"   ", 1, "Empty script"},
        {"\t\r\n \n", 1, "Empty script"},
        {"", 1, "Empty script"},
    });
}

// A conversion that follows the locale would stop at the dot under a decimal comma and read 1.5 as
// 1. The locale belongs to the whole process, so the test has to put it back.
TEST(XfaFcParse, NumbersIgnoreTheHostsDecimalComma) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // The pointer from setlocale refers to storage that a later call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = old ? old : "C";
    // The skip is taken only when both calls failed, and a failed setlocale changes nothing, so
    // there is nothing to restore on that path.
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8") && !std::setlocale(LC_NUMERIC, "fr_FR.UTF-8"))
        GTEST_SKIP() << "no comma locale installed";
    const Outcome o = Parse("1.5 + 2.5e1");
    // Restored before the expectation, so the old locale is back whatever the comparison finds.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(o.tree, "{(+ f1.5 f25)}") << o.message;
}

// The position is that of the first token that does not fit. Assignments and comparisons do not
// chain, so the second "=" or "<" is refused, and "not" binds too loosely to be an operand of "+".
// At the very end of the input "1e+" reads as 1, e and a plus without operand, hence position 4,
// while "1E+x" above is an invalid number. A closing word without its opener ends the script early
// and gets a message of its own.
TEST(XfaFcParse, UnexpectedTokenCases) {
    CheckErrors({
        {"5 = 3", 3, "Unexpected token"},
        {"a = b = 1", 7, "Unexpected token"},
        {"2.x", 2, "Unexpected token"},
        {"2.", 2, "Unexpected token"},
        {".5", 1, "Unexpected token"},
        {"1..5", 2, "Unexpected token"},
        {"a < b < c", 7, "Unexpected token"},
        {"1 + not x", 5, "Unexpected token"},
        {"+1", 1, "Unexpected token"},
        {"a // b", 4, "Unexpected token"},
        {"1e+", 4, "Unexpected token"},
        {"x = ", 5, "Unexpected token"},
        {")", 1, "Unexpected token"},
        {"f(1).a", 5, "Unexpected token"},
        {"a = then", 5, "Unexpected token"},
        {"endif", 1, "Unexpected input after script"},
        {"x = 1 endfor", 7, "Unexpected input after script"},
        {"else", 1, "Unexpected input after script"},
    });
}

// Nesting in the expected trees shows the grouping: "not a == b" negates the whole comparison,
// while "-a * b" negates a before multiplying. Binary operators of equal rank group to the left,
// so a - b - c subtracts c last. Parentheses leave no node behind. Statements need no separator,
// so "x = 1 y = 2" is two assignments.
TEST(XfaFcParse, PrecedenceLoosestFirstIsOrAndNotComparisonSumProductUnary) {
    CheckTrees({
        {"a or b and c", "{(or ref(a) (and ref(b) ref(c)))}"},
        {"a and not b or c", "{(or (and ref(a) (not ref(b))) ref(c))}"},
        {"not a == b", "{(not (== ref(a) ref(b)))}"},
        {"not not a", "{(not (not ref(a)))}"},
        {"-a * b", "{(* (neg ref(a)) ref(b))}"},
        {"--a", "{(neg (neg ref(a)))}"},
        {"1 + 2 * 3 - 4", "{(- (+ 1 (* 2 3)) 4)}"},
        {"a / b / c", "{(/ (/ ref(a) ref(b)) ref(c))}"},
        {"a - b - c", "{(- (- ref(a) ref(b)) ref(c))}"},
        {"a or b or c", "{(or (or ref(a) ref(b)) ref(c))}"},
        {"(1 + 2) * 3", "{(* (+ 1 2) 3)}"},
        {"a <= b + 1", "{(<= ref(a) (+ ref(b) 1))}"},
        {"a<>b a>=b a>b a<b a==b",
         "{(<> ref(a) ref(b)) (>= ref(a) ref(b)) (> ref(a) ref(b)) (< ref(a) ref(b)) (== ref(a) ref(b))}"},
        {"a AND b Or c", "{(or (and ref(a) ref(b)) ref(c))}"},
        {"x = 1 y = 2", "{(= ref(x) 1) (= ref(y) 2)}"},
        {"x.y = -f(1, 'a')", "{(= ref(x.y) (neg (call f 1 'a')))}"},
        {"g()", "{(call g)}"},
        {"Sum(a[*])", "{(call Sum ref(a[*]))}"},
    });
}

// The word "if" opens either a statement or a call. Only "then" after the closing parenthesis
// makes it a statement, so "if (a) 1" is a call with one argument followed by the literal 1. The
// call is named If however the source spells it. Inside an expression it is a call as well. An
// empty value list and an empty body are both accepted.
TEST(XfaFcParse, StatementForms) {
    CheckTrees({
        {"if (a) then 1 endif", "{(if ref(a) {1})}"},
        {"IF (a) THEN 1 ENDIF", "{(if ref(a) {1})}"},
        {"If (a) Then EndIf", "{(if ref(a) {})}"},
        {"if (a) then 1 elseif (b) then 2 elseif (c) then else 3 endif",
         "{(if/else ref(a) {1} ref(b) {2} ref(c) {} {3})}"},
        {"if (a, 1, 2)", "{(call If ref(a) 1 2)}"},
        {"x = if (a, 1, 2)", "{(= ref(x) (call If ref(a) 1 2))}"},
        {"if (a) 1", "{(call If ref(a)) 1}"},
        {"for i = 1 upto 10 step 2 do x = i endfor", "{(for i upto step 1 10 2 {(= ref(x) ref(i))})}"},
        {"FOR i = 10 DOWNTO 1 DO ENDFOR", "{(for i downto 10 1 {})}"},
        {"while (a < 3) do a = a + 1 endwhile", "{(while (< ref(a) 3) {(= ref(a) (+ ref(a) 1))})}"},
        {"while (1) do break continue endwhile", "{(while 1 {break continue})}"},
        {"foreach v in (1, 2, a) do x = v endfor", "{(foreach v 1 2 ref(a) {(= ref(x) ref(v))})}"},
        {"foreach v in () do 1 endfor", "{(foreach v {1})}"},
        {"func f(a, b) do a + b endfunc", "{(func f(a,b) {(+ ref(a) ref(b))})}"},
        {"func f() do endfunc f()", "{(func f() {}) (call f)}"},
        {"var x", "{(var x)}"},
        {"var x = 1 + 2", "{(var x (+ 1 2))}"},
        {"Var x Break Continue", "{(var x) break continue}"},
    });
}

// Errors point at the token found in place of the expected one, or one past the end: "if (a) then
// 1" has 13 characters and reports 14. A block closed by the wrong word is reported at that word.
// The spelling tells the two forms of "if" apart, since the statement says "after if" and the call
// "after If". Keywords such as "step" and "in" are refused as names.
TEST(XfaFcParse, StatementErrorsUseTheirOwnMessages) {
    CheckErrors({
        {"if a", 4, "Expected \"(\" after if"},
        {"if (a then", 7, "Expected \")\""},
        {"if (a) then 1", 14, "Expected \"endif\""},
        {"if (a) then 1 endwhile", 15, "Expected \"endif\""},
        {"if (a) then 1 elseif a then 2 endif", 22, "Expected \"(\" after elseif"},
        {"if (a) then 1 elseif (a then 2 endif", 25, "Expected \")\""},
        {"if (a) then 1 elseif (a) 2 endif", 26, "Expected \"then\""},
        {"if (a, 1", 9, "Expected \")\""},
        {"x = if a", 8, "Expected \"(\" after If"},
        {"x = if (a, 1", 13, "Expected \")\""},
        {"f(1, 2", 7, "Expected \")\" to close argument list"},
        {"f(1 2)", 5, "Expected \")\" to close argument list"},
        {"(1", 3, "Expected \")\""},
        {"for 1", 5, "Expected loop variable after \"for\""},
        {"for i 1", 7, "Expected \"=\" after for variable"},
        {"for i = 1 to 2", 11, "Expected \"upto\" or \"downto\""},
        {"for i = 1 upto 2 x", 18, "Expected \"do\""},
        {"for i = 1 upto 2 do 1", 22, "Expected \"endfor\""},
        {"for i = 1 upto 2 do endwhile", 21, "Expected \"endfor\""},
        {"while a", 7, "Expected \"(\" after while"},
        {"while (a", 9, "Expected \")\""},
        {"while (a) 1", 11, "Expected \"do\""},
        {"while (a) do 1", 15, "Expected \"endwhile\""},
        {"foreach 1", 9, "Expected loop variable after \"foreach\""},
        {"foreach v (1)", 11, "Expected \"in\" after foreach variable"},
        {"foreach v in 1", 14, "Expected \"(\" after \"in\""},
        {"foreach v in (1", 16, "Expected \")\""},
        {"foreach v in (1) 2", 18, "Expected \"do\""},
        {"foreach v in (1) do 2", 22, "Expected \"endfor\""},
        {"func 1", 6, "Expected function name after \"func\""},
        {"func f a", 8, "Expected \"(\" after function name"},
        {"func f(1)", 8, "Expected parameter name"},
        {"func f(a,)", 10, "Expected parameter name"},
        {"func f(in) do endfunc", 8, "Expected parameter name"},
        {"func f(a b)", 10, "Expected \")\""},
        {"func f(a) a", 11, "Expected \"do\""},
        {"func f(a) do a", 15, "Expected \"endfunc\""},
        {"var 1", 5, "Expected identifier after \"var\""},
        {"var step = 1", 5, "Expected identifier after \"var\""},
    });
}

// The root is matched exactly and kept apart from the steps, as the bar in the dump shows. Blanks
// are allowed between the parts of a reference.
TEST(XfaFcParse, SomReferences) {
    CheckTrees({
        {"a..b[+1].c[*]", "{ref(a..b[+1].c[*])}"},
        {"$data.a[0]", "{ref($data|.a[0])}"},
        {"$", "{ref($|)}"},
        {"$form..x[-2]", "{ref($form|..x[-2])}"},
        {"$record", "{ref($record|)}"},
        // Roots are case-sensitive: $Data is an ordinary first step.
        {"$Data", "{ref($Data)}"},
        {"#field", "{ref(#field)}"},
        {"#subform..a[3]", "{ref(#subform..a[3])}"},
        // A later index on the same step replaces the earlier one.
        {"a[1][*]", "{ref(a[*])}"},
        {"a[*][-2]", "{ref(a[-2])}"},
        // The index keeps the low 32 bits of the number.
        {"a[4294967297]", "{ref(a[1])}"},
        {"a [ 2 ] . b", "{ref(a[2].b)}"},
        {"_x$1.$y", "{ref(_x$1.$y)}"},
    });
    // The dump prints just "*" for an index with the all flag and hides the other index fields, so
    // the raw steps are compared too.
    const auto root = XfaFcParse("a..b[+1].c[*]");
    const TXfaFcNode& ref = *root->children.at(0);
    // ASSERT ends the test here if the count is wrong; the lines below would otherwise index past
    // the end of the vector.
    ASSERT_EQ(ref.somSteps.size(), 3u);
    EXPECT_EQ(ref.somSteps[0], (TXfaSomStep{0, "a", false, false, 0, 0}));
    EXPECT_EQ(ref.somSteps[1], (TXfaSomStep{1, "b", true, false, 1, 1}));
    EXPECT_EQ(ref.somSteps[2], (TXfaSomStep{0, "c", true, true, 0, 0}));
    // A root and a class filter are not steps, so an index directly after them is refused at its
    // bracket. An index takes one sign at most: "a[--1]" fails at the second one.
    CheckErrors({
        {"$data[0]", 6, "Index \"[\" must follow a named SOM step"},
        {"#field[0]", 7, "Index \"[\" must follow a named SOM step"},
        {"#", 2, "Expected class name after \"#\""},
        {"#1", 2, "Expected class name after \"#\""},
        {"a.", 3, "Expected identifier after \".\"/\"..\""},
        {"a..1", 4, "Expected identifier after \".\"/\"..\""},
        {"a.step", 3, "Expected identifier after \".\"/\"..\""},
        {"a[x]", 3, "Expected integer index"},
        {"a[1.5]", 3, "Expected integer index"},
        {"a[+]", 4, "Expected integer index"},
        {"a[--1]", 4, "Expected integer index"},
        {"a[1", 4, "Expected \"]\""},
        {"a[* 1]", 5, "Expected \"]\""},
    });
}

// Later error reports depend on these positions being stable. Calls, "if" and "for" sit at their
// first token. A block sits at the first token inside it, or at its closing word when empty: in
// the "for" row the body gets 19, where "endfor" starts. Parentheses do not shift a node, so the 1
// in "-(1)" keeps 3.
TEST(XfaFcParse, NodesArePositionedAtTheirDefiningToken) {
    struct Case {
        const char* src;
        const char* tree;
    } cases[] = {
        // Binary operators at the operator, assignments at the "=".
        {"  x = 1 + 2", "{(= ref(x)@3 (+ 1@7 2@11)@9)@5}@3"},
        {"if (a) then x endif", "{(if ref(a)@5 {ref(x)@13}@13)@1}@1"},
        {"-(1)", "{(neg 1@3)@1}@1"},
        {"foo(1) #f", "{(call foo 1@5)@1 ref(#f)@8}@1"},
        {"for i=1 upto 2 do endfor", "{(for i upto 1@7 2@14 {}@19)@1}@1"},
        // The block of a script of stray high bytes begins at the end.
        {"\x80\x81", "{}@3"},
    };
    for (const Case& c : cases) {
        const Outcome o = Parse(c.src, true);
        EXPECT_EQ(o.tree, c.tree) << "source: " << c.src << " error: " << o.message;
    }
}

std::string Repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

TEST(XfaFcParse, NestingPastTheLimitFailsAtTheOpeningToken) {
    // 256 levels are fine; the 257th fails at the token that opens it.
    const std::string msg = kXfaFcNestingMessage;
    // Parentheses add no nodes, so this tree is a single literal and Dump does not go deep.
    EXPECT_EQ(Parse(Repeat("(", 256) + "1" + Repeat(")", 256)).tree, "{1}");
    // An opener of fixed width puts the 257th level at 1 + 256 * width, so "not " fails at 1025.
    // For "f(" and "if(" the failing token is the parenthesis, the last character of the unit,
    // which gives 2 * 257 and 3 * 257. The unit "-(f(not " opens four levels in 8 characters, so
    // 64 units use up 256 levels and the next character, 513, fails. In the last row 200 levels
    // come from "if", and the 57th parenthesis is level 257.
    CheckErrors({
        {Repeat("(", 257) + "1" + Repeat(")", 257), 257, msg.c_str()},
        {"x = " + Repeat("-", 300) + "1", 4 + 257, msg.c_str()},
        {Repeat("not ", 300) + "1", 1 + 256 * 4, msg.c_str()},
        {Repeat("f(", 300), 2 * 257, msg.c_str()},
        {Repeat("if(", 300), 3 * 257, msg.c_str()},
        {Repeat("if (1) then ", 300), 1 + 256 * 12, msg.c_str()},
        {Repeat("while (1) do ", 300), 1 + 256 * 13, msg.c_str()},
        {Repeat("func f() do ", 300), 1 + 256 * 12, msg.c_str()},
        // Levels of different kinds add up.
        {Repeat("-(f(not ", 100), 1 + 64 * 8, msg.c_str()},
        {Repeat("if (1) then ", 200) + "x = " + Repeat("(", 100), 200 * 12 + 4 + 57, msg.c_str()},
    });
    // Long flat sequences are not nesting. The chain's tree is 5,000 levels
    // deep, too deep for the recursive dump of these tests: parse it only.
    EXPECT_NO_THROW(XfaFcParse("x = 1" + Repeat(" + 1", 5000)));
    // The arguments lie side by side under one call node, so this tree is wide but shallow and can
    // be dumped.
    const Outcome args = Parse("f(" + Repeat("1, ", 5000) + "1)");
    EXPECT_EQ(args.kind, 0) << args.message;
}

TEST(XfaFcParse, HundredThousandParenthesesFailWithoutExhaustingTheStack) {
    // The result keeps the outcomes apart: 0 for the syntax error at the 257th parenthesis, 2 for
    // a different error and 1 if the source parsed.
    const int result = testsupport::RunInChild([] {
        try {
            XfaFcParse(std::string(100000, '('));
        } catch (const EXfaFcError& e) {
            return e.kind == kXfaFcErrSyntax && e.position == 257 ? 0 : 2;
        }
        return 1;
    });
    EXPECT_EQ(result, 0);
    // A long left-leaning chain builds a deep tree; freeing it must not recurse.
    const int freed = testsupport::RunInChild([] {
        // The whole chain is one statement, so the root has one child although the tree below it
        // is about 200,000 levels deep. The tree is freed as the lambda returns, so its
        // destruction happens inside the child as well.
        auto root = XfaFcParse("1" + Repeat("+1", 200000));
        return root->children.size() == 1 ? 0 : 1;
    });
    EXPECT_EQ(freed, 0);
}

TEST(XfaFcParse, RandomTokenStreamsNeverCrash) {
    // Valid tokens are mixed with broken ones, such as an exponent without digits, an integer too
    // large for 64 bits and a lone quote that opens a string.
    static const char* const kTokens[] = {
        "(",        ")",          "[",     "]",       ",",     ".",
        "..",       "#",          "+",     "-",       "*",     "/",
        "==",       "<>",         "<",     "<=",      ">",     ">=",
        "=",        "and",        "OR",    "not",     "null",  "if",
        "then",     "elseif",     "else",  "endif",   "for",   "upto",
        "downto",   "step",       "do",    "endfor",  "while", "endwhile",
        "foreach",  "in",         "func",  "endfunc", "var",   "break",
        "continue", "a",          "$data", "$",       "x1",    "Sum",
        "1",        "0",          "2.5",   "1e3",     "1E+",   "9223372036854775808",
        "'s'",      "\"q\"\"q\"", "'",     ";",       "*",     "\x80",
        "e",        "[*]",        "[+1]",  "$form",
    };
    constexpr size_t kCount = sizeof kTokens / sizeof kTokens[0];
    // The empty gap lets neighbours fuse into tokens the table does not hold, such as "1" and "e"
    // into "1e". The high byte acts as a separator.
    static const char* const kGaps[] = {" ", "", "\n", "\t", "\xC3"};
    // With a fixed seed each run tests the same sources. The output of mt19937 is set by the
    // standard, and taking remainders avoids the library's distributions, whose results may differ
    // between implementations.
    std::mt19937 rng(20240611u);
    for (int i = 0; i < 10000; ++i) {
        std::string src;
        const unsigned length = 1 + rng() % 40;
        for (unsigned t = 0; t < length; ++t) {
            src += kTokens[rng() % kCount];
            src += kGaps[rng() % 5];
        }
        try {
            auto root = XfaFcParse(src);
            // Either outcome is accepted: a root block, or a syntax error with a message and a
            // position from 1 to one past the last byte. ASSERT stops at the first bad source and
            // prints it, so it can be copied into a test of its own.
            ASSERT_EQ(root->kind, kFcBlock) << src;
        } catch (const EXfaFcError& e) {
            ASSERT_EQ(e.kind, kXfaFcErrSyntax) << src;
            ASSERT_GE(e.position, 1) << src;
            ASSERT_LE(static_cast<size_t>(e.position), src.size() + 1) << src;
            ASSERT_NE(std::string(e.what()), "") << src;
        }
    }
}

}  // namespace
}  // namespace zorva
