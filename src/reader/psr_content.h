#pragma once

// Content streams as programs: each operator with the operands before it,
// inline images as one pseudo-operator carrying their dictionary and bytes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"

namespace zorva {

class CosLexer;
struct Token;

enum PsrOperandKind : int32_t {
    kPsrNumber = 0,
    kPsrString = 1,
    kPsrName = 2,
    kPsrBool = 3,
    kPsrNull = 4,
    kPsrArray = 5,
    kPsrDict = 6,
};

struct PsrOperand {
    int32_t kind = kPsrNull;
    double num = 0;
    std::string str;  // string bytes (decoded), or a name without "/"
    bool boolValue = false;
    // An array or dictionary read past kPsrMaxItems items (see there):
    // those past the bound were read and left out.
    bool cut = false;
    // The items of an array; of a dictionary its keys (names) and values
    // alternating, in the order written.
    std::vector<PsrOperand> items;
};

struct PsrOp {
    std::string op;  // the keyword as written, or "INLINE_IMAGE"
    std::vector<PsrOperand> operands;
    // The integer under /MCID of the last dictionary operand holding one.
    int32_t mcid = -1;
    std::string inlineData;  // bytes between ID and EI of an inline image
    // True for an inline image read from BI ... EI; content may also spell
    // "INLINE_IMAGE" as a plain operator, which stays one.
    bool inlineImage = false;
};

// [a b c d e f] under the row-vector convention.
struct PsrMatrix {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};

class PsrContentParser {
public:
    explicit PsrContentParser(const std::string& content);
    // Reads content where it lies, without a copy: it must outlive the
    // parser.
    struct InPlace {};
    PsrContentParser(const std::string& content, InPlace);
    ~PsrContentParser();
    PsrContentParser(const PsrContentParser&) = delete;
    PsrContentParser& operator=(const PsrContentParser&) = delete;

    // The program from the current position to the end; never fails on bad
    // syntax: a token the lexer cannot read (a lone ">") is skipped and the
    // program goes on, as readers of content do.
    std::vector<PsrOp> Parse();
    // At most limit operators from the current position (fewer only at the
    // end of the content), so a long program can be run piece by piece in
    // bounded memory. Parse() after ParseSome() reads on from where it
    // stopped.
    std::vector<PsrOp> ParseSome(size_t limit);
    bool AtEnd() const { return ended_; }

private:
    void PushOperand(const PsrOperand& operand);
    void PushOperand(PsrOperand&& operand);
    void ResetPending();
    // After "BI": appends the image as one "INLINE_IMAGE" operator.
    void ParseInlineImage(std::vector<PsrOp>& program);
    // Arrays and dictionaries are read after their opening token; both count
    // towards the nesting bound.
    // keepLiterals: true, false and null stay items, as dictionary values
    // and inline-image parameters need them to keep their places.
    PsrOperand ParseArray(bool keepLiterals = false);
    // recordMcid: a dictionary operand of an operator (not one nested in
    // another value) gives the pending MCID.
    PsrOperand ParseDict(bool recordMcid);
    // One value inside an array or dictionary; false when the token gives
    // none. Arrays take no keywords, so only dictionaries keep true, false
    // and null.
    bool ReadValue(Token& t, PsrOperand& out, bool inDict);
    bool EnterNesting();
    void CaptureInlineImageBinary(std::string& out);

    IPtr<IPdfStream> source_;
    std::unique_ptr<CosLexer> lexer_;
    std::vector<PsrOperand> stack_;
    int32_t pending_ = 0;
    int32_t pendingMcid_ = -1;
    // Items of the arrays and dictionaries among the pending operands.
    size_t held_ = 0;
    // Arrays and dictionaries open around the current token; past
    // kPsrMaxArrayDepth the program ends there, so hostile nesting cannot
    // exhaust the stack.
    int32_t depth_ = 0;
    // Dictionaries open around the current token. Inside one, ">>" closes it
    // together with any arrays still open in it; dictClosed_ carries that
    // out of the arrays.
    int32_t dictDepth_ = 0;
    bool dictClosed_ = false;
    // Set by too deep nesting: nothing after it becomes part of the program.
    bool stopped_ = false;
    // The lexer has reached the end (or parsing stopped for good).
    bool ended_ = false;
};

// Deepest nesting of arrays and dictionaries a content program may hold.
constexpr int32_t kPsrMaxArrayDepth = 1000;
// Items the arrays and dictionaries among one operator's operands keep: an
// item takes about 80 bytes, so a hostile array of millions would take
// hundreds of megabytes. Content's longest honest arrays (text with kerning,
// dash patterns) hold hundreds.
constexpr size_t kPsrMaxItems = size_t{1} << 16;

// Operand i of op when it is a number, else def.
double PsrNum(const PsrOp& op, int i, double def);
PsrMatrix PsrIdentity();
// m applied first, then n.
PsrMatrix PsrMul(const PsrMatrix& m, const PsrMatrix& n);

}  // namespace zorva
