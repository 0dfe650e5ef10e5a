#pragma once

// Lexer and recursive-descent parser of report expressions. Positions are
// 1-based byte offsets into the text as given, leading blanks included.
// Every error is an ERptExprError with code 3001 at the offending token.

#include <cstdint>
#include <memory>
#include <string>

#include "report/rpt_expr_ast.h"

namespace zorva {

// Cuts the text into tokens; the current token is in the public fields.
// Constructing the lexer scans the first token.
class TRptExprLexer {
public:
    explicit TRptExprLexer(const std::string& text);

    void Next();
    void Scan();

    TRptTokenKind kind = kRptTkEof;
    int32_t start = 1;  // where the current token begins
    std::string text;   // a string's content or an identifier's spelling
    bool isInteger = false;
    int64_t intValue = 0;
    double floatValue = 0.0;

private:
    void ScanNumber();
    void ScanString();
    void ScanBracketed();
    void ScanWord();
    void ScanOperator();

    // The byte at a 1-based position; 0 past the end.
    unsigned char At(int32_t position) const;

    std::string source_;
    int32_t pos_ = 1;
};

// Nesting of parentheses, calls, IF, CASE and NOT, minus and power chains
// may reach kRptMaxNesting levels, and no tree may grow taller than
// kRptMaxTreeHeight (left-associative chains grow it without nesting):
// the parser, the tree's destructor, UnparseAst and the compiler all
// recurse once per level, and these bounds keep them far from the stack's
// end. Either excess is a 3001 "Expression nested too deeply" at the token
// that would cross it.
inline constexpr int32_t kRptMaxNesting = 256;
inline constexpr int32_t kRptMaxTreeHeight = 1024;

class TParser {
public:
    explicit TParser(TRptExprLexer& lexer) : lex_(lexer) {}

    std::unique_ptr<TRptAstNode> ParseOr();
    std::unique_ptr<TRptAstNode> ParseAnd();
    std::unique_ptr<TRptAstNode> ParseNot();
    std::unique_ptr<TRptAstNode> ParseAdd();
    std::unique_ptr<TRptAstNode> ParseMul();
    std::unique_ptr<TRptAstNode> ParseUnary();
    std::unique_ptr<TRptAstNode> ParsePrimary();

private:
    class Level;

    std::unique_ptr<TRptAstNode> ParseName();
    std::unique_ptr<TRptAstNode> ParseIf();
    std::unique_ptr<TRptAstNode> ParseCase();
    std::unique_ptr<TRptAstNode> Binary(TRptTokenKind op, int32_t position, std::unique_ptr<TRptAstNode> left,
                                        std::unique_ptr<TRptAstNode> right);
    std::unique_ptr<TRptAstNode> Unary(TRptTokenKind op, int32_t position,
                                       std::unique_ptr<TRptAstNode> operand);
    // Consumes a token of the given kind, else raises "Expected " + what.
    void Expect(TRptTokenKind kind, const char* what);

    TRptExprLexer& lex_;
    int32_t depth_ = 0;
};

// The owned root of the whole text's tree; raises ERptExprError.
std::unique_ptr<TRptAstNode> RptParseExpr(const std::string& text);

}  // namespace zorva
