#pragma once

// Scanning and parsing of FormCalc scripts into the syntax tree the
// compiler reads. Every failure is an EXfaFcError of kind 1 positioned at
// the first byte of the offending token.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xfa/xfa_value.h"

namespace zorva {

// Token kinds. Operator nodes of the tree store these as their operator.
enum TXfaFcTokKind : int32_t {
    kFcTokEnd = 0,
    kFcTokNumber = 1,
    kFcTokString = 2,
    kFcTokIdent = 3,
    kFcTokLParen = 4,
    kFcTokRParen = 5,
    kFcTokLBracket = 6,
    kFcTokRBracket = 7,
    kFcTokComma = 8,
    kFcTokDot = 9,
    kFcTokDotDot = 10,
    kFcTokHash = 11,
    kFcTokPlus = 12,
    kFcTokMinus = 13,
    kFcTokStar = 14,
    kFcTokSlash = 15,
    kFcTokEq = 16,  // ==
    kFcTokNe = 17,  // <>
    kFcTokLt = 18,
    kFcTokLe = 19,
    kFcTokGt = 20,
    kFcTokGe = 21,
    kFcTokAssign = 22,
    // Keywords, in any mix of cases.
    kFcTokAnd = 23,
    kFcTokOr = 24,
    kFcTokNot = 25,
    kFcTokNull = 26,
    kFcTokIf = 27,
    kFcTokThen = 28,
    kFcTokElseIf = 29,
    kFcTokElse = 30,
    kFcTokEndIf = 31,
    kFcTokFor = 32,
    kFcTokUpTo = 33,
    kFcTokDownTo = 34,
    kFcTokStep = 35,
    kFcTokDo = 36,
    kFcTokEndFor = 37,
    kFcTokWhile = 38,
    kFcTokEndWhile = 39,
    kFcTokForeach = 40,
    kFcTokIn = 41,
    kFcTokFunc = 42,
    kFcTokEndFunc = 43,
    kFcTokVar = 44,
    kFcTokBreak = 45,
    kFcTokContinue = 46,
};

// Parentheses, call argument lists, unary operators and compound
// statements may nest this deep; one more fails with kXfaFcNestingMessage
// at the token that opens it, so no script can exhaust the stack.
inline constexpr int32_t kXfaFcMaxNesting = 256;
inline constexpr const char* kXfaFcNestingMessage = "Script nested deeper than 256 levels";

// Scans one token ahead over a whole script.
class TXfaFcLexer {
public:
    // Scans the first token, so it may throw a lexical error.
    explicit TXfaFcLexer(std::string_view text);

    void Next() { Scan(); }
    void Scan();

    std::string source;    // as given, not trimmed
    int32_t position = 1;  // 1-based index of the next byte to read
    int32_t tokenKind = kFcTokEnd;
    int32_t tokenStart = 1;  // 1-based index of the token's first byte
    std::string tokenText;   // name as written, or a string literal's contents
    bool isInteger = false;
    int64_t integerValue = 0;
    double floatValue = 0;

private:
    void ScanString();
    void ScanNumber();
};

// The root block of the script's syntax tree, owned by the caller. Throws
// EXfaFcError of kind 1 on the first error, having freed what it built.
std::unique_ptr<TXfaFcNode> XfaFcParse(std::string_view source);

}  // namespace zorva
