#pragma once

// The syntax tree of a report expression, and the token kinds that double as
// its operator codes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_value.h"

namespace zorva {

enum TRptTokenKind : int32_t {
    kRptTkEof = 0,
    kRptTkNumber = 1,
    kRptTkString = 2,
    kRptTkIdent = 3,
    kRptTkLParen = 4,
    kRptTkRParen = 5,
    kRptTkComma = 6,
    kRptTkDot = 7,
    kRptTkPlus = 8,
    kRptTkMinus = 9,
    kRptTkTimes = 10,
    kRptTkDivide = 11,
    kRptTkPercent = 12,
    kRptTkPower = 13,
    kRptTkEq = 14,
    kRptTkNe = 15,
    kRptTkLt = 16,
    kRptTkLe = 17,
    kRptTkGt = 18,
    kRptTkGe = 19,
    kRptTkAnd = 20,
    kRptTkOr = 21,
    kRptTkNot = 22,
    kRptTkIf = 23,
    kRptTkIif = 24,
    kRptTkCase = 25,
    kRptTkWhen = 26,
    kRptTkThen = 27,
    kRptTkElse = 28,
    kRptTkEnd = 29,
    kRptTkTrue = 30,
    kRptTkFalse = 31,
    kRptTkNull = 32,
    kRptTkMod = 33,  // also the operator of "%"
};

enum TRptAstKind : int32_t {
    kRptAstLiteral = 0,
    kRptAstIdent = 1,
    kRptAstUnary = 2,
    kRptAstBinary = 3,
    kRptAstCall = 4,
    kRptAstIf = 5,
    kRptAstCase = 6,
};

// Children: unary, the operand; binary, left then right; call, the
// arguments; IF, condition, then-value, else-value; CASE, the subject when
// present, WHEN and THEN value of each branch, the ELSE value when present.
struct TRptAstNode {
    TRptAstKind kind = kRptAstLiteral;
    int32_t position = 0;  // 1-based byte offset of the token that opened the node
    TRptValue value;       // a literal's constant; null otherwise
    std::string name;      // identifier or call name, dotted parts joined by "."
    TRptTokenKind op = kRptTkEof;
    bool hasSubject = false;  // CASE only
    bool hasElse = false;     // CASE only
    // Levels of the subtree (1 for a leaf), kept by Add: the parser refuses
    // trees taller than every recursive walker of them can afford.
    int32_t height = 1;
    std::vector<std::unique_ptr<TRptAstNode>> children;

    void Add(std::unique_ptr<TRptAstNode> child);
};

// The canonical text of a tree; the compiler uses it as the identity of an
// aggregate's argument. Empty for no node.
std::string UnparseAst(const TRptAstNode* node);

}  // namespace zorva
