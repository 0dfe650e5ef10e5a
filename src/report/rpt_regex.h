#pragma once

// The report functions' own small regular-expression engine: bytes, Perl-style
// leftmost-first backtracking, greedy and lazy quantifiers, groups 1..9.
// Matching runs on an explicit backtracking stack, so the length of the
// subject never reaches the thread's stack.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "report/rpt_value.h"

namespace zorva {

class TRptRegex {
public:
    // Compiles the pattern; raises ERptExprError 3008 for a malformed one.
    explicit TRptRegex(const std::string& pattern);
    ~TRptRegex();
    TRptRegex(const TRptRegex&) = delete;
    TRptRegex& operator=(const TRptRegex&) = delete;

    // Leftmost match from byte position start (1-based; below 1 counts as 1).
    // False sets both outputs to 0. Raises 3007 past the attempt budget.
    // Each public call has one budget, however many searches it makes.
    bool Find(const std::string& subject, int32_t start, int32_t& matchStart, int32_t& matchLength);
    bool IsMatch(const std::string& subject);
    // Every non-overlapping match replaced; $0..$9 and $$ in the replacement.
    // Raises 3006 before the result grows past kRptMaxBuiltinText.
    std::string Replace(const std::string& subject, const std::string& replacement);
    // Text of capture group 0..9 of the first match, or null; 3003 for another group.
    TRptValue Extract(const std::string& subject, int32_t group);

    struct TCap {
        int32_t start = 0;  // 1-based; (0, 0) means not set
        int32_t end = 0;    // position after the last byte
    };
    // Capture i (0..9) of the last search; (0, 0) for any other i.
    TCap Cap(int32_t i) const;

    struct TRange {
        uint8_t lo = 0;
        uint8_t hi = 0;
    };

    enum : int32_t { kLiteral = 0, kAny = 1, kClass = 2, kGroup = 3, kStart = 4, kEnd = 5 };

    struct TElem;
    using TSeq = std::vector<std::unique_ptr<TElem>>;
    struct TElem {
        int32_t kind = kLiteral;
        uint8_t literal = 0;
        bool negated = false;
        std::vector<TRange> ranges;
        std::vector<TSeq> alternatives;
        int32_t capture = -1;  // 1..9, -1 for none
        int32_t minCount = 1;
        int32_t maxCount = 1;  // -1 for no limit
        bool lazy = false;
    };

    // One step of the compiled program; see rpt_regex.cpp.
    struct TInstr {
        int32_t op = 0;
        int32_t a = 0;
        int32_t b = 0;
        int32_t c = 0;
    };

private:
    // Parser over the pattern text.
    void PParseAlts(std::vector<TSeq>& alts, int32_t depth);
    void PParseSeq(TSeq& seq, int32_t depth);
    std::unique_ptr<TElem> PParseAtom(int32_t depth);
    void PParseQuant(TElem& e);
    uint8_t PEscChar(uint8_t c) const;
    static void PAddClassEscape(std::vector<TRange>& ranges, uint8_t c);
    [[noreturn]] void PatternError(int32_t pos, const std::string& message) const;

    // Compiler from the element tree to the program.
    void EmitSeq(const TSeq& seq);
    void EmitElem(const TElem& e);
    void EmitOne(const TElem& e);
    int32_t ClassIndex(const TElem& e);
    void ComputeFirstBytes();

    // Find without resetting the budget.
    bool Search(const std::string& subject, int32_t start, int32_t& matchStart, int32_t& matchLength);
    // Runs the program from one start position (0-based); true on a match.
    bool Run(const uint8_t* s, int32_t len, int32_t start);
    void CountStep();

    std::string pattern_;
    int32_t parsePos_ = 0;  // 0-based
    int32_t nextGroup_ = 1;
    TSeq top_;

    std::vector<TInstr> prog_;
    std::vector<uint8_t> classes_;  // 256 flags per class, one class after another
    struct TLoopInfo {
        int32_t minCount;
        int32_t maxCount;  // -1 for no limit
        bool lazy;
    };
    std::vector<TLoopInfo> loopInfo_;
    int32_t loopCount_ = 0;
    bool anchoredStart_ = false;  // every match begins at position 1
    bool canBeEmpty_ = true;      // first-byte filter off
    bool firstBytes_[256] = {};
    int32_t firstOnly_ = -1;  // the one byte every match begins with, if there is one

    TCap caps_[10];
    int32_t steps_ = 0;

    // Search state kept between searches so a search allocates nothing once warm.
    struct TFrame {
        int32_t kind;
        int32_t a;
        int32_t b;
        int32_t c;
    };
    std::vector<TFrame> stack_;
    std::vector<int32_t> regs_;
};

}  // namespace zorva
