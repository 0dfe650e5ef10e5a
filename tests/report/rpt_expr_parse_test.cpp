/*
 * Checks how expression text is split into tokens and built into a tree. Parse sends a text
 * through RptParseExpr and writes the tree back as canonical text with UnparseAst, so that one
 * string shows both grouping and operator; a refused text becomes its code, position and message.
 * Tokens drives the lexer directly, and a further test reads node fields that the canonical text
 * does not show. The last tests pin the depth limits, with the largest inputs parsed in a child
 * process.
 */
#include "report/rpt_expr_parse.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "report/rpt_error.h"
#include "support/child_process.h"

namespace {

using namespace zorva;

// The canonical text of the parsed tree, or "error CODE@POSITION: MESSAGE".
std::string Parse(const std::string& text) {
    try {
        const auto root = RptParseExpr(text);
        return UnparseAst(root.get());
    } catch (const ERptExprError& e) {
        // The position is a byte count starting at 1. Exceptions of other types are not caught and
        // fail the test.
        return "error " + std::to_string(e.code) + "@" + std::to_string(e.position) + ": " + e.what();
    }
}

// Each binary operation is written in its own parentheses, which makes the grouping visible: "-2 ^
// 2" gives "-(2^2)", so the power is taken first and then negated. The result is meant for
// comparison, not for parsing again, because quotes inside strings are not doubled and names lose
// their brackets.
TEST(RptExprParse, TreesAsCanonicalText) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"precedence of + * ^", "1 + 2 * 3 ^ 2", "(1+(2*(3^2)))"},
        {"power is right-associative", "2 ^ 3 ^ 2", "(2^(3^2))"},
        {"power binds tighter than a minus on its left", "-2 ^ 2", "-(2^2)"},
        {"a minus may follow power", "2^-1", "(2^-1)"},
        {"minus chains nest", "- - 3", "--3"},
        {"leading plus signs vanish", "+ +3", "3"},
        {"subtraction is left-associative", "8 - 2 - 1", "((8-2)-1)"},
        {"NOT takes a whole comparison", "NOT a = b", "not (a=b)"},
        {"AND binds tighter than OR", "a OR b AND c", "(a or (b and c))"},
        {"!= and <> are one operator", "a != b", "(a<>b)"},
        {"<> itself", "a <> b", "(a<>b)"},
        {"% is MOD", "7 % 2", "(7%2)"},
        {"mod in any case", "7 mod 2", "(7%2)"},
        {"a doubled single quote", "'it''s'", "'it's'"},
        {"a doubled double quote", "\"say \"\"hi\"\"\"", "'say \"hi\"'"},
        {"a double quote inside single quotes", "'a\"b'", "'a\"b'"},
        {"float literal", "1.5e3", "1500"},
        {"the largest integer literal", "9223372036854775807", "9223372036854775807"},
        {"bracketed identifier keeps blanks", "[Order Date]", "Order Date"},
        {"a bracketed keyword is a name", "[End] + 1", "(End+1)"},
        {"dotted name", "orders.total", "orders.total"},
        {"blanks around the dot", "orders . total", "orders.total"},
        {"a call without arguments", "count()", "COUNT()"},
        {"call names upper-cased", "sum( Amount*2 )", "SUM((Amount*2))"},
        {"IIF is IF", "iif(x>1,'a',NULL)", "if((x>1),'a',null)"},
        {"CASE with subject, no ELSE", "CASE x WHEN 1 THEN 'a' END", "case:x:1:'a'"},
        {"CASE without subject, with ELSE", "CASE WHEN x > 1 THEN 'a' ELSE 'b' END", "case:(x>1):'a':'b'"},
        {"keywords are case-insensitive", "true And FALSE or Null", "((true and false) or null)"},
        {"parentheses leave no node", "((a))", "a"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.what << ": " << c.text;
}

// An error at the end of the text is placed one past the last byte: " 1 +" has four bytes and
// fails at 5. An empty or blank text is reported at 1 instead.
TEST(RptExprParse, SyntaxErrorsWithPositions) {
    struct Case {
        const char* what;
        std::string text;
        // The minus is not part of a number. "-9223372036854775808" is a minus followed by a
        // literal one above the largest 64-bit integer, so the error stands at the digits,
        // position 2.
        std::string expected;
    } cases[] = {
        {"two blanks", "  ", "error 3001@1: Empty expression"},
        {"nothing", "", "error 3001@1: Empty expression"},
        {"end of text starts after the last byte", " 1 +", "error 3001@5: Unexpected token"},
        {"NOT after a comparison", "a = NOT b", "error 3001@5: Unexpected token"},
        {"one comparison only", "a < b < c", "error 3001@7: Unexpected input after expression"},
        {"1. is a number and a dot", "1.", "error 3001@2: Unexpected input after expression"},
        {"2e is a number and a name", "2e", "error 3001@2: Unexpected input after expression"},
        {"two operands", "1 2", "error 3001@3: Unexpected input after expression"},
        {"twenty nines", "x + 99999999999999999999",
         "error 3001@5: Integer literal out of range \"99999999999999999999\""},
        {"the smallest integer has no literal", "-9223372036854775808",
         "error 3001@2: Integer literal out of range \"9223372036854775808\""},
        {"an exponent sign without digits", "1e+x", "error 3001@1: Invalid number \"1e+\""},
        {"a & b", "a & b", "error 3001@3: Unexpected character \"&\""},
        {"a lone !", "a ! b", "error 3001@3: Unexpected \"!\""},
        {"a byte above 0x7F", "\xC3\xA9", "error 3001@1: Unexpected character \"\xC3\""},
        {"unterminated string", "1 + 'abc", "error 3001@5: Unterminated string literal"},
        {"a doubled quote does not close", "'abc''", "error 3001@1: Unterminated string literal"},
        {"unterminated bracket", "x + [abc", "error 3001@5: Unterminated [identifier]"},
        {"empty bracket", "[]", "error 3001@1: Empty [identifier]"},
        {"keyword after a dot", "orders.End", "error 3001@8: Expected identifier after \".\""},
        {"nothing after a dot", "orders.", "error 3001@8: Expected identifier after \".\""},
        {"unclosed parenthesis", "(1", "error 3001@3: Expected \")\""},
        {"unclosed argument list", "f(1 2)", "error 3001@5: Expected \")\" to close argument list"},
        {"empty argument", "f(1,)", "error 3001@5: Unexpected token"},
        {"IF without (", "IF a", "error 3001@4: Expected \"(\" after IF/IIF"},
        {"iif with two arguments", "iif(a, 1)", "error 3001@9: Expected \",\""},
        {"IF with four arguments", "IF(a,1,2,3)", "error 3001@9: Expected \")\""},
        {"CASE without WHEN", "CASE x END", "error 3001@8: Expected WHEN in CASE"},
        {"WHEN without THEN", "CASE WHEN 1 'a' END", "error 3001@13: Expected THEN"},
        {"CASE without END", "CASE WHEN 1 THEN 2", "error 3001@19: Expected END to close CASE"},
        {"a keyword cannot start an operand", "END", "error 3001@1: Unexpected token"},
    };
    // "1e+x" and "2e" differ on purpose. A sign followed by another byte is taken into the number,
    // which then fails for want of digits, while an "e" with nothing after it is left over as a
    // name.
    for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.expected) << c.what << ": " << c.text;
}

// Every token up to the end as "kind@start", with the value of numbers,
// strings and names.
std::string Tokens(const std::string& text) {
    // The constructor already reads the first token, so the loop looks at lex.kind before it calls
    // Next. A lexer error is not caught here, so the cases below must consist of valid tokens.
    TRptExprLexer lex(text);
    std::string out;
    for (; lex.kind != kRptTkEof; lex.Next()) {
        if (!out.empty()) out += ' ';
        // Floats go through std::to_string, which prints six decimals: 1.5 becomes "1.500000".
        // Kinds without a value are shown by their enum number.
        if (lex.kind == kRptTkNumber)
            out += lex.isInteger ? "int:" + std::to_string(lex.intValue)
                                 : "float:" + std::to_string(lex.floatValue);
        else if (lex.kind == kRptTkString)
            out += "str:" + lex.text;
        else if (lex.kind == kRptTkIdent)
            out += "id:" + lex.text;
        else
            out += "#" + std::to_string(lex.kind);
        out += "@" + std::to_string(lex.start);
    }
    // The start of the end token is one past the last byte, trailing blanks included: "\t1\n" ends
    // at 4.
    return out + " eof@" + std::to_string(lex.start);
}

// The numbers after "#" are values of the token enum, so inserting a kind there changes these
// texts. Spellings with one meaning share a number: "!=" and "<>" are both 15, "MOD" and "mod"
// both 33.
TEST(RptExprLexer, TokensAndStarts) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    } cases[] = {
        {"1. is an integer and a dot", "1.", "int:1@1 #7@2 eof@3"},
        {"2e is an integer and a name", "2e", "int:2@1 id:e@2 eof@3"},
        {"an exponent sign at the end is not taken", "2e+", "int:2@1 id:e@2 #8@3 eof@4"},
        {"exponent with sign", "2e+5", "float:200000.000000@1 eof@5"},
        {"one decimal point only", "1.5.2", "float:1.500000@1 #7@4 int:2@5 eof@6"},
        {"two-byte operators", "a!=b<>c<=d>=e",
         "id:a@1 #15@2 id:b@4 #15@5 id:c@7 #17@8 id:d@10 #19@11 id:e@13 eof@14"},
        {"brackets keep a keyword a name", "[End] End end", "id:End@1 #29@7 #29@11 eof@14"},
        {"quotes", "'it''s' \"a\"\"b\" 'x\"y'", "str:it's@1 str:a\"b@9 str:x\"y@16 eof@21"},
        {"words and keywords", "_x1 MOD mod Iif", "id:_x1@1 #33@5 #33@9 #24@13 eof@16"},
        {"control bytes are blanks", "\t1\n", "int:1@2 eof@4"},
    };
    // In "1.5.2" the first number stops at the second point: the float starts at 1, the point
    // stands at 4, the integer 2 at 5 and the end at 6.
    for (const Case& c : cases) EXPECT_EQ(Tokens(c.text), c.expected) << c.what;
}

TEST(RptExprParse, NodeFieldsAndPositions) {
    auto sum = RptParseExpr("  x + y");
    EXPECT_EQ(sum->kind, kRptAstBinary);
    EXPECT_EQ(sum->op, kRptTkPlus);
    EXPECT_EQ(sum->position, 5) << "a binary node stands at its operator";
    EXPECT_EQ(sum->children.at(0)->position, 3) << "leading blanks count";

    // Both spellings give the same operator, so code that reads the tree has one case to handle.
    EXPECT_EQ(RptParseExpr("7 % 2")->op, kRptTkMod);
    EXPECT_EQ(RptParseExpr("7 MOD 2")->op, kRptTkMod);

    auto integer = RptParseExpr("15");
    EXPECT_EQ(integer->value.kind, kRptVInt);
    EXPECT_EQ(integer->value.integer, 15);
    // The canonical text of this literal is "1500", the same as for an integer. Only the value's
    // kind shows that the point or exponent made it a float.
    auto real = RptParseExpr("1.5e3");
    EXPECT_EQ(real->value.kind, kRptVFloat);
    EXPECT_EQ(real->value.number, 1500.0);

    // The children are the subject, the WHEN and the THEN.
    auto withSubject = RptParseExpr("CASE x WHEN 1 THEN 'a' END");
    EXPECT_EQ(withSubject->kind, kRptAstCase);
    EXPECT_TRUE(withSubject->hasSubject);
    EXPECT_FALSE(withSubject->hasElse);
    EXPECT_EQ(withSubject->children.size(), 3u);

    // Here the three children are WHEN, THEN and ELSE. The count is the same as above, so code
    // that walks a CASE must read hasSubject and hasElse to know what each child is.
    auto withElse = RptParseExpr("CASE WHEN x > 1 THEN 'a' ELSE 'b' END");
    EXPECT_FALSE(withElse->hasSubject);
    EXPECT_TRUE(withElse->hasElse);
    EXPECT_EQ(withElse->children.size(), 3u);

    // Only UnparseAst writes call names in upper case; the node itself keeps the spelling.
    auto call = RptParseExpr(" Sum(a, b)");
    EXPECT_EQ(call->kind, kRptAstCall);
    EXPECT_EQ(call->name, "Sum") << "the name is kept as written";
    EXPECT_EQ(call->position, 2);

    // IIF leaves no call node: it becomes the same kind as IF and stands at its keyword.
    auto iif = RptParseExpr("1 + IIF(a, 1, 2)");
    EXPECT_EQ(iif->children.at(1)->kind, kRptAstIf);
    EXPECT_EQ(iif->children.at(1)->position, 5);

    auto neg = RptParseExpr("-x");
    EXPECT_EQ(neg->kind, kRptAstUnary);
    EXPECT_EQ(neg->op, kRptTkMinus);

    // UnparseAst must give an answer even for a null node, and for a kind it does not know, which
    // is set by hand below.
    EXPECT_EQ(UnparseAst(nullptr), "");
    TRptAstNode odd;
    odd.kind = static_cast<TRptAstKind>(42);
    EXPECT_EQ(UnparseAst(&odd), "?");
}

// Zero or fewer repetitions give an empty string.
std::string Repeat(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// 256 levels of nesting parse; the 257th is refused at its opening token.
// A left-associative chain may grow the tree to 1024 levels; the operator
// that would add the 1025th is refused.
TEST(RptExprParse, NestingAndHeightLimits) {
    const std::string deep = "Expression nested too deeply";
    struct Case {
        const char* what;
        std::string text;
        // Empty means that the text must simply parse, since its canonical form would be too long
        // to write here. A sum with n plus signs has n + 1 levels, so 1,023 of them reach exactly
        // 1,024.
        std::string expected;
    } cases[] = {
        {"256 parentheses", Repeat("(", 256) + "1" + Repeat(")", 256), "1"},
        {"257 parentheses", Repeat("(", 257) + "1" + Repeat(")", 257), "error 3001@257: " + deep},
        {"257 minus signs", Repeat("-", 257) + "1", "error 3001@257: " + deep},
        {"257 NOTs", Repeat("NOT ", 257) + "a", "error 3001@1025: " + deep},
        {"257 powers", Repeat("2^", 257) + "2", "error 3001@514: " + deep},
        {"calls count", Repeat("f(", 257) + Repeat(")", 257), "error 3001@514: " + deep},
        {"IFs count", Repeat("IF(", 257), "error 3001@769: " + deep},
        {"levels mix", Repeat("(-", 129), "error 3001@257: " + deep},
        {"1024 levels of sum", "1" + Repeat("+1", 1023), ""},
        {"1025 levels of sum", "1" + Repeat("+1", 1024), "error 3001@2048: " + deep},
    };
    for (const Case& c : cases) {
        const std::string got = Parse(c.text);
        // rfind with position 0 looks only at the start of the text, so npos means that it does
        // not begin with "error".
        if (c.expected.empty())
            EXPECT_EQ(got.rfind("error", 0), std::string::npos) << c.what << ": " << got;
        else
            EXPECT_EQ(got, c.expected) << c.what;
    }
}

// Texts far beyond the limits must fail with 3001, never exhaust the stack.
TEST(RptExprParse, HugeNestingFailsWithoutCrash) {
    // These cover both ways to grow deep: nested constructs, and long chains of "+" or OR that
    // nest nothing in the text but build a tall tree.
    const std::string inputs[] = {
        Repeat("(", 100000),          "1" + Repeat("+1", 99999),  Repeat("-", 100000) + "1",
        Repeat("NOT ", 100000) + "a", Repeat("2^", 100000) + "2", "a" + Repeat(" OR a", 99999),
    };
    for (const std::string& text : inputs) {
        // Each text gets its own child process, and the lambda's number is the result: 1 for the
        // expected refusal, 2 for another expression error, 0 if the text was accepted.
        const int result = testsupport::RunInChild([&] {
            try {
                RptParseExpr(text);
            } catch (const ERptExprError& e) {
                // The conditional binds more loosely than &&, so 1 needs both the code and the
                // message to match.
                return e.code == 3001 && std::string(e.what()) == "Expression nested too deeply" ? 1 : 2;
            }
            return 0;
        });
        // Only the first 12 bytes go into the failure message, as the texts run to 100,000 bytes
        // and more.
        EXPECT_EQ(result, 1) << text.substr(0, 12) << "...";
    }
}

}  // namespace
