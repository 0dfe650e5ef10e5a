/*
 * Compiles a regular expression over bytes and uses it to search, replace and extract. The
 * constructor parses the pattern into a tree of elements, emits a flat program from it and works
 * out which bytes can begin a match. Find and Replace reset the step counter and call Search,
 * which chooses start positions and has Run try the program at each. A successful Run leaves the
 * captures in caps_, where Replace, Extract and Cap read them. Stack, registers, captures and step
 * counter belong to the object, so each search overwrites the results of the one before.
 */
#include "report/rpt_regex.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include "report/rpt_builtins.h"
#include "report/rpt_error.h"

namespace zorva {

namespace {

// Element match attempts one call (a search, or every search of a
// replacement) may make before it gives up.
constexpr int32_t kBudget = 2000000;
// Groups nest at most this deep: the parser and the compiler recurse once per
// level, and no real pattern comes near it.
constexpr int32_t kMaxNesting = 200;

// Used for the step budget, for groups nested too deep and for subjects too long for 32-bit
// positions.
const char* const kTooComplex = "Regular expression too complex (backtracking limit)";

// Program operations. The tree is compiled once into a flat program that a
// loop runs with its own backtracking stack: the continuation of the
// recursive formulation becomes "the next instruction", and every point
// where it would try something else pushes a frame instead of a call.
enum : int32_t {
    kOpChar,       // a = byte
    kOpAny,        // any byte but a line feed
    kOpClass,      // a = class index
    kOpBol,        // position 1 only
    kOpEol,        // after the last byte only
    kOpSplit,      // try a, then b
    kOpJmp,        // go to a
    kOpGroup,      // counts the attempt of a non-capturing group
    kOpOpen,       // a = group: remembers where its attempt began (counts it too)
    kOpClose,      // a = group: records its capture
    kOpRepInit,    // a = loop: no iteration done yet
    kOpRepHead,    // a = loop, b = exit, c = loop table index
    kOpRepTail,    // a = loop, b = head
    kOpSimpleRep,  // a = single-byte matcher (kind), b = its argument, c = loop table index
    kOpMatch,
};

// Backtracking stack frames.
enum : int32_t {
    kFrChoice,     // resume at pc a, position b
    kFrUndo,       // register a had value b
    kFrGreedyRun,  // simple greedy run of instruction a: next end to give is b, lowest c
    kFrLazyRun,    // simple lazy run of instruction a at end b: may take c more bytes (-1 any)
    kFrLazyIter,   // lazy loop head a: one more iteration from position b
};

// Register layout: captures (start, end; 1-based, 0 unset) of groups 0..9,
// the position where each group's current attempt began, then for each loop
// its iteration count and where its current iteration began.
constexpr int32_t kRegOpen = 20;
// Loop n keeps its count in register 30 + 2n and its iteration start in 31 + 2n. Group 3 uses
// registers 6, 7 and 23; loop 2 uses 34 and 35.
constexpr int32_t kRegLoops = 30;

}  // namespace

TRptRegex::TRptRegex(const std::string& pattern) : pattern_(pattern) {
    std::vector<TSeq> alts;
    PParseAlts(alts, 0);
    // The top level stops only at the end of the pattern or at a ")" that no group has opened, so
    // anything left over is that parenthesis.
    if (parsePos_ < static_cast<int32_t>(pattern_.size()))
        PatternError(parsePos_ + 1, "Unexpected \")\" in pattern");
    // Top-level alternatives are wrapped in a group that is given no capture number, so the
    // emitter has a single sequence to handle and the groups the user wrote keep their numbers.
    if (alts.size() > 1) {
        auto g = std::make_unique<TElem>();
        g->kind = kGroup;
        g->alternatives = std::move(alts);
        top_.push_back(std::move(g));
    } else {
        // front() exists even for an empty pattern, because PParseAlts adds an alternative before
        // it parses anything.
        top_ = std::move(alts.front());
    }
    EmitSeq(top_);
    // Ends every program, so the instruction after a loop or a run exists even when that is the
    // last thing in the pattern.
    prog_.push_back({kOpMatch, 0, 0, 0});
    ComputeFirstBytes();
    // Has to follow EmitSeq, since loopCount_ is final only once all loops have been emitted.
    regs_.assign(static_cast<size_t>(kRegLoops + 2 * loopCount_), 0);
}

TRptRegex::~TRptRegex() = default;

// Takes a 1-based position. The parser counts on this not returning: after a failed length check
// the next statement would read past the pattern.
void TRptRegex::PatternError(int32_t pos, const std::string& message) const { ExprErr(3008, pos, message); }

// ---------------------------------------------------------------- parser

void TRptRegex::PParseAlts(std::vector<TSeq>& alts, int32_t depth) {
    for (;;) {
        // Added before parsing, so "a|" has two alternatives, the second empty, which matches
        // without taking a byte.
        alts.emplace_back();
        PParseSeq(alts.back(), depth);
        if (parsePos_ < static_cast<int32_t>(pattern_.size()) &&
            pattern_[static_cast<size_t>(parsePos_)] == '|') {
            ++parsePos_;
            continue;
        }
        // A ")" is left unread: PParseAtom consumes it for a group, and the constructor refuses it
        // at the top level.
        return;
    }
}

void TRptRegex::PParseSeq(TSeq& seq, int32_t depth) {
    const int32_t len = static_cast<int32_t>(pattern_.size());
    while (parsePos_ < len) {
        const char c = pattern_[static_cast<size_t>(parsePos_)];
        if (c == '|' || c == ')') return;
        // The quantifier is read straight after its atom, so in "ab*" it applies to b alone.
        auto atom = PParseAtom(depth);
        PParseQuant(*atom);
        seq.push_back(std::move(atom));
    }
}

// Any byte not listed stands for itself, which is how "\." becomes a plain dot and "\\" a
// backslash.
uint8_t TRptRegex::PEscChar(uint8_t c) const {
    switch (c) {
        case '0':
            return 0x00;
        case 'f':
            return 0x0C;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        case 'v':
            return 0x0B;
        default:
            return c;
    }
}

// Expects d, s or w in lower case; whatever is neither d nor s gets the ranges of w. The first
// range of s runs from tab to carriage return.
void TRptRegex::PAddClassEscape(std::vector<TRange>& ranges, uint8_t c) {
    if (c == 'd') {
        ranges.push_back({'0', '9'});
    } else if (c == 's') {
        ranges.push_back({0x09, 0x0D});
        ranges.push_back({' ', ' '});
    } else {
        ranges.push_back({'A', 'Z'});
        ranges.push_back({'a', 'z'});
        ranges.push_back({'0', '9'});
        ranges.push_back({'_', '_'});
    }
}

// Needs at least one byte left at parsePos_, which PParseSeq has checked. Positions kept here are
// 0-based and get 1 added when reported.
std::unique_ptr<TRptRegex::TElem> TRptRegex::PParseAtom(int32_t depth) {
    const int32_t len = static_cast<int32_t>(pattern_.size());
    const auto at = [&](int32_t i) { return static_cast<uint8_t>(pattern_[static_cast<size_t>(i)]); };
    auto e = std::make_unique<TElem>();
    const int32_t here = parsePos_;
    const uint8_t c = at(parsePos_++);
    switch (c) {
        case '(': {
            // Tested before recursing, so the depth of calls stays bounded here and in the later
            // passes that walk the tree.
            if (depth >= kMaxNesting) ExprErr(3007, here + 1, kTooComplex);
            e->kind = kGroup;
            // Only "(?:" is special. "(?=a)" is taken as a capturing group whose content starts
            // with "?", and that is then refused as a quantifier without an atom.
            if (parsePos_ + 1 < len && at(parsePos_) == '?' && at(parsePos_ + 1) == ':') {
                parsePos_ += 2;
            } else {
                // The number is taken before the content is parsed, so an outer group comes before
                // the groups inside it. Once nextGroup_ reaches 10 it stays there, and later
                // groups still group but capture nothing.
                if (nextGroup_ <= 9) e->capture = nextGroup_;
                if (nextGroup_ < 10) ++nextGroup_;
            }
            PParseAlts(e->alternatives, depth + 1);
            if (parsePos_ >= len) PatternError(len + 1, "Truncated pattern");
            ++parsePos_;  // the ")" that ended the last alternative
            break;
        }
        case '.':
            e->kind = kAny;
            break;
        case '^':
            e->kind = kStart;
            break;
        case '$':
            e->kind = kEnd;
            break;
        case '[': {
            e->kind = kClass;
            if (parsePos_ < len && at(parsePos_) == '^') {
                e->negated = true;
                ++parsePos_;
            }
            for (;;) {
                if (parsePos_ >= len) PatternError(len + 1, "Truncated pattern");
                const int32_t itemPos = parsePos_;
                uint8_t b = at(parsePos_++);
                // An unescaped "]" closes the class even in first place, so "[]" matches no byte
                // and "[^]" matches every byte, line feeds included.
                if (b == ']') break;
                if (b == '\\') {
                    if (parsePos_ >= len) PatternError(len + 1, "Truncated pattern");
                    const uint8_t x = at(parsePos_++);
                    // Only the lower-case forms are sets inside brackets; "[\D]" holds just the
                    // letter D.
                    if (x == 'd' || x == 's' || x == 'w') {
                        PAddClassEscape(e->ranges, x);
                        continue;  // a "-" after a class escape is a plain byte
                    }
                    b = PEscChar(x);
                }
                // A "-" makes a range only with another item behind it; in "[a-]" it is a plain
                // byte.
                if (parsePos_ + 1 < len && at(parsePos_) == '-' && at(parsePos_ + 1) != ']') {
                    ++parsePos_;
                    uint8_t hi = at(parsePos_++);
                    if (hi == '\\') {
                        if (parsePos_ >= len) PatternError(len + 1, "Truncated pattern");
                        // The upper end is read as a single byte even after a backslash, so
                        // "[a-\d]" is the range a to d.
                        hi = PEscChar(at(parsePos_++));
                    }
                    if (static_cast<int8_t>(hi) < static_cast<int8_t>(b))
                        PatternError(itemPos + 1, "Invalid class range");
                    e->ranges.push_back({b, hi});
                } else {
                    e->ranges.push_back({b, b});
                }
            }
            break;
        }
        case '\\': {
            if (parsePos_ >= len) PatternError(len + 1, "Truncated pattern");
            const uint8_t x = at(parsePos_++);
            if (x == 'd' || x == 's' || x == 'w' || x == 'D' || x == 'S' || x == 'W') {
                e->kind = kClass;
                e->negated = x == 'D' || x == 'S' || x == 'W';
                // Setting bit 0x20 turns the ASCII capital into its lower-case letter, so \D uses
                // the digit range with negated set.
                PAddClassEscape(e->ranges, static_cast<uint8_t>(x | 0x20));
            } else {
                e->kind = kLiteral;
                e->literal = PEscChar(x);
            }
            break;
        }
        // Reached only where an atom should begin, such as the start of the pattern or just after
        // "(" or "|". PParseQuant handles a quantifier that follows another.
        case '*':
        case '+':
        case '?':
            PatternError(here + 1, "Quantifier without preceding atom");
        default:
            e->kind = kLiteral;
            e->literal = c;
            break;
    }
    return e;
}

namespace {

// Reads "{m}", "{m,}" or "{m,n}" at pos. False (pos untouched) when the
// text there is no such quantifier; then the "{" is a plain byte.
bool TryBrace(const std::string& p, int32_t& pos, int64_t& lo, int64_t& hi) {
    const int32_t len = static_cast<int32_t>(p.size());
    int32_t i = pos;
    if (i >= len || p[static_cast<size_t>(i)] != '{') return false;
    ++i;
    const auto digits = [&](int64_t& out) {
        const int32_t from = i;
        out = 0;
        while (i < len && p[static_cast<size_t>(i)] >= '0' && p[static_cast<size_t>(i)] <= '9') {
            // Stops adding digits once the value is past the 32-bit maximum, so a long number
            // cannot overflow int64. 99999999999 stays at 9999999999, which PParseQuant then
            // refuses.
            if (out <= std::numeric_limits<int32_t>::max())
                out = out * 10 + (p[static_cast<size_t>(i)] - '0');
            ++i;
        }
        return i > from;
    };
    // A lower count is required, so "{,3}" is not a quantifier and is matched as text.
    if (!digits(lo)) return false;
    if (i >= len) return false;
    if (p[static_cast<size_t>(i)] == '}') {
        hi = lo;
    } else if (p[static_cast<size_t>(i)] == ',') {
        ++i;
        if (i < len && p[static_cast<size_t>(i)] == '}') {
            // -1 stands for no upper limit, here and in maxCount.
            hi = -1;
        } else {
            if (!digits(hi) || i >= len || p[static_cast<size_t>(i)] != '}') return false;
        }
    } else {
        return false;
    }
    // pos moves only on success, though lo and hi may already have been written on a failed try.
    pos = i + 1;
    return true;
}

}  // namespace

// Without a quantifier the element keeps the counts it was created with. "+" gives 1 and -1, "?"
// gives 0 and 1, "{2,5}" gives 2 and 5.
void TRptRegex::PParseQuant(TElem& e) {
    const int32_t len = static_cast<int32_t>(pattern_.size());
    if (parsePos_ >= len) return;
    const int32_t qpos = parsePos_;
    const char c = pattern_[static_cast<size_t>(parsePos_)];
    if (c == '*' || c == '+' || c == '?') {
        e.minCount = c == '+' ? 1 : 0;
        e.maxCount = c == '?' ? 1 : -1;
        ++parsePos_;
    } else if (c == '{') {
        int64_t lo = 0;
        int64_t hi = 0;
        if (!TryBrace(pattern_, parsePos_, lo, hi)) return;
        // Counts past the 32-bit range are refused like a reversed pair.
        const int64_t kMax = std::numeric_limits<int32_t>::max();
        // An open upper end, -1, passes this test, so "{3,}" is accepted while "{3,2}" is refused.
        if (lo > kMax || hi > kMax || (hi >= 0 && hi < lo))
            PatternError(qpos + 1, "Invalid {m,n} quantifier");
        e.minCount = static_cast<int32_t>(lo);
        e.maxCount = static_cast<int32_t>(hi);
    } else {
        return;
    }
    if (parsePos_ < len && pattern_[static_cast<size_t>(parsePos_)] == '?') {
        e.lazy = true;
        ++parsePos_;
    }
    // Refuses stacked quantifiers such as "a**" or "a{2}{3}". The brace is read through probe, so
    // when it is no quantifier parsePos_ has not moved and the "{" becomes the next literal.
    if (parsePos_ < len) {
        const char n = pattern_[static_cast<size_t>(parsePos_)];
        int32_t probe = parsePos_;
        int64_t lo = 0;
        int64_t hi = 0;
        if (n == '*' || n == '+' || n == '?' || TryBrace(pattern_, probe, lo, hi))
            PatternError(parsePos_ + 1, "Quantifier without preceding atom");
    }
}

// -------------------------------------------------------------- compiler

int32_t TRptRegex::ClassIndex(const TElem& e) {
    // Spreads the ranges into 256 flags so that matching is one lookup at base plus byte. The
    // tables lie end to end: the third class starts at 512.
    const size_t base = classes_.size();
    classes_.resize(base + 256, 0);
    for (int b = 0; b < 256; ++b) {
        bool in = false;
        for (const TRange& r : e.ranges)
            if (r.lo <= b && b <= r.hi) in = true;
        classes_[base + static_cast<size_t>(b)] = in != e.negated ? 1 : 0;
    }
    return static_cast<int32_t>(base);  // offset of the class's flags
}

void TRptRegex::EmitSeq(const TSeq& seq) {
    for (const auto& e : seq) EmitElem(*e);
}

void TRptRegex::EmitOne(const TElem& e) {
    switch (e.kind) {
        case kLiteral:
            prog_.push_back({kOpChar, e.literal, 0, 0});
            return;
        case kAny:
            prog_.push_back({kOpAny, 0, 0, 0});
            return;
        case kClass:
            prog_.push_back({kOpClass, ClassIndex(e), 0, 0});
            return;
        case kStart:
            prog_.push_back({kOpBol, 0, 0, 0});
            return;
        case kEnd:
            prog_.push_back({kOpEol, 0, 0, 0});
            return;
        default:
            break;
    }
    // For "(a|b)" as the whole pattern the program is: 0 open, 1 split to 2 or 4, 2 char a, 3 jump
    // to 5, 4 char b, 5 close, 6 match.
    const bool capturing = e.capture >= 1 && e.capture <= 9;
    prog_.push_back({capturing ? kOpOpen : kOpGroup, e.capture, 0, 0});
    std::vector<size_t> jumpsToEnd;
    for (size_t i = 0; i < e.alternatives.size(); ++i) {
        size_t split = 0;
        const bool last = i + 1 == e.alternatives.size();
        if (!last) {
            split = prog_.size();
            // The second target is unknown until the alternative has been emitted, so it is filled
            // in afterwards, by index because prog_ may reallocate as it grows.
            prog_.push_back({kOpSplit, static_cast<int32_t>(split + 1), 0, 0});
        }
        EmitSeq(e.alternatives[i]);
        if (!last) {
            jumpsToEnd.push_back(prog_.size());
            prog_.push_back({kOpJmp, 0, 0, 0});
            prog_[split].b = static_cast<int32_t>(prog_.size());
        }
    }
    // All alternatives meet here, on the close instruction if there is one, so the capture is
    // recorded whichever of them matched.
    for (size_t j : jumpsToEnd) prog_[j].a = static_cast<int32_t>(prog_.size());
    if (capturing) prog_.push_back({kOpClose, e.capture, 0, 0});
}

void TRptRegex::EmitElem(const TElem& e) {
    if (e.minCount == 1 && e.maxCount == 1) {
        EmitOne(e);
        return;
    }
    // Every loop gets an entry here, but only loops of the general kind below take a number from
    // loopCount_ and with it two registers.
    loopInfo_.push_back({e.minCount, e.maxCount, e.lazy});
    const int32_t info = static_cast<int32_t>(loopInfo_.size() - 1);
    if (e.kind == kLiteral || e.kind == kAny || e.kind == kClass) {
        // A run of single bytes needs no per-iteration bookkeeping: it can
        // never match empty, and giving back one byte is one position less.
        const int32_t arg = e.kind == kLiteral ? e.literal : e.kind == kClass ? ClassIndex(e) : 0;
        prog_.push_back({kOpSimpleRep, e.kind, arg, info});
        return;
    }
    // The number is taken before the body is emitted, so loops inside the body get registers of
    // their own.
    const int32_t loop = loopCount_++;
    // "(?:ab)*" becomes 0 init, 1 head with exit 6, 2 group, 3 char a, 4 char b, 5 tail back to 1,
    // 6 match. The init lies outside the cycle, so an inner loop starts again from zero each time
    // the outer one enters it.
    prog_.push_back({kOpRepInit, loop, 0, 0});
    const size_t head = prog_.size();
    prog_.push_back({kOpRepHead, loop, 0, info});
    EmitOne(e);
    prog_.push_back({kOpRepTail, loop, static_cast<int32_t>(head), 0});
    prog_[head].b = static_cast<int32_t>(prog_.size());
}

namespace {

// Bytes that can begin a match of a sequence; false when it can match empty.
bool FirstOfSeq(const TRptRegex::TSeq& seq, bool* out);

// Adds the bytes that can begin one occurrence of the element and returns true when that
// occurrence must take a byte. Quantifiers are left to FirstOfSeq.
bool FirstOfOne(const TRptRegex::TElem& e, bool* out) {
    switch (e.kind) {
        case TRptRegex::kLiteral:
            out[e.literal] = true;
            return true;
        case TRptRegex::kAny:
            for (int b = 0; b < 256; ++b)
                if (b != '\n') out[b] = true;
            return true;
        case TRptRegex::kClass:
            for (int b = 0; b < 256; ++b) {
                bool in = false;
                for (const auto& r : e.ranges)
                    if (r.lo <= b && b <= r.hi) in = true;
                if (in != e.negated) out[b] = true;
            }
            return true;
        case TRptRegex::kGroup: {
            // Every alternative is visited, even after one that can be empty, because each may add
            // first bytes.
            bool solid = true;
            for (const auto& alt : e.alternatives)
                if (!FirstOfSeq(alt, out)) solid = false;
            return solid;
        }
        default:
            return false;  // anchors take no byte
    }
}

bool FirstOfSeq(const TRptRegex::TSeq& seq, bool* out) {
    for (const auto& e : seq) {
        const bool solid = FirstOfOne(*e, out);
        // An element that may be skipped lets the next one begin the match too: "a*b" marks both a
        // and b and stops at b.
        if (solid && e->minCount > 0) return true;
    }
    return false;
}

}  // namespace

void TRptRegex::ComputeFirstBytes() {
    std::memset(firstBytes_, 0, sizeof firstBytes_);
    canBeEmpty_ = !FirstOfSeq(top_, firstBytes_);
    int32_t count = 0;
    for (int b = 0; b < 256; ++b)
        if (firstBytes_[b]) {
            ++count;
            firstOnly_ = b;
        }
    // A single possible byte lets Search use memchr. The loop leaves the last byte it found in
    // firstOnly_, so any other count has to reset it.
    if (canBeEmpty_ || count != 1) firstOnly_ = -1;
    // Only a required "^" as the first top-level element counts. "^a|^b" sits inside a group and
    // is searched from every start.
    anchoredStart_ = !top_.empty() && top_.front()->kind == kStart && top_.front()->minCount >= 1;
}

// ---------------------------------------------------------------- search

void TRptRegex::CountStep() {
    // Checked before counting, so steps_ does not go past the budget here.
    if (steps_ >= kBudget) ExprErr(3007, 0, kTooComplex);
    ++steps_;
}

// Tries for a match that begins exactly at the 0-based start and fills caps_ only on success. pc
// is the next instruction and p the next byte of the subject; a failed instruction goes to the
// fail label, which resumes the newest stored choice.
bool TRptRegex::Run(const uint8_t* s, int32_t len, int32_t start) {
    std::vector<TFrame>& st = stack_;
    int32_t* regs = regs_.data();
    const TInstr* prog = prog_.data();
    const TLoopInfo* loops = loopInfo_.data();
    st.clear();
    // Clears the 20 capture registers. The others need no clearing, since a group's open and a
    // loop's init or head write them before they are read.
    std::memset(regs, 0, sizeof(int32_t) * 20);
    int32_t pc = 0;
    int32_t p = start;

    const auto set = [&](int32_t r, int32_t v) {
        // Each register write inside the loop goes through here, so backtracking can put the old
        // value back; a direct write would leak from an abandoned path into the next.
        st.push_back({kFrUndo, r, regs[r], 0});
        regs[r] = v;
    };
    const auto hit = [&](int32_t kind, int32_t arg, uint8_t b) {
        if (kind == kLiteral) return b == static_cast<uint8_t>(arg);
        if (kind == kAny) return b != '\n';
        return classes_[static_cast<size_t>(arg) + b] != 0;
    };

    for (;;) {
        const TInstr& in = prog[pc];
        switch (in.op) {
            case kOpChar:
                CountStep();
                if (p < len && s[p] == static_cast<uint8_t>(in.a)) {
                    ++p;
                    ++pc;
                    continue;
                }
                goto fail;
            case kOpAny:
                CountStep();
                if (p < len && s[p] != '\n') {
                    ++p;
                    ++pc;
                    continue;
                }
                goto fail;
            case kOpClass:
                CountStep();
                if (p < len && classes_[static_cast<size_t>(in.a) + s[p]]) {
                    ++p;
                    ++pc;
                    continue;
                }
                goto fail;
            case kOpBol:
                CountStep();
                if (p != 0) goto fail;
                ++pc;
                continue;
            case kOpEol:
                CountStep();
                if (p != len) goto fail;
                ++pc;
                continue;
            case kOpSplit:
                // Stores the second branch with the present position and takes the first, so
                // earlier alternatives are preferred.
                st.push_back({kFrChoice, in.b, p, 0});
                pc = in.a;
                continue;
            case kOpJmp:
                pc = in.a;
                continue;
            case kOpGroup:
                CountStep();
                ++pc;
                continue;
            case kOpOpen:
                CountStep();
                set(kRegOpen + in.a, p);
                ++pc;
                continue;
            // The capture is written only when the group completes, so an unfinished later
            // iteration leaves the former capture in place. A group opened at p = 2 and closed at
            // p = 5 stores 3 and 6, the end being one past the last byte.
            case kOpClose:
                set(2 * in.a, regs[kRegOpen + in.a] + 1);
                set(2 * in.a + 1, p + 1);
                ++pc;
                continue;
            case kOpRepInit:
                set(kRegLoops + 2 * in.a, 0);
                ++pc;
                continue;
            case kOpRepHead: {
                const TLoopInfo& li = loops[in.c];
                const int32_t n = regs[kRegLoops + 2 * in.a];
                const bool more = li.maxCount < 0 || n < li.maxCount;
                if (li.lazy) {
                    // A lazy loop leaves as soon as the minimum is reached and stores one more
                    // iteration for the case that what follows fails. Below the minimum it goes on
                    // into the body.
                    if (n >= li.minCount) {
                        if (more) st.push_back({kFrLazyIter, pc, p, 0});
                        pc = in.b;
                        continue;
                    }
                } else if (more) {
                    // The way out is stored only once the minimum is reached; before that, a body
                    // that fails makes the whole loop fail.
                    if (n >= li.minCount) st.push_back({kFrChoice, in.b, p, 0});
                } else {
                    if (n < li.minCount) goto fail;
                    pc = in.b;
                    continue;
                }
                set(kRegLoops + 2 * in.a + 1, p);
                ++pc;
                continue;
            }
            // An empty iteration past the minimum fails, because "(?:a*)*" would otherwise circle
            // at one position; the failure falls back to the choices stored earlier. Up to the
            // minimum empty iterations count, so "(?:a?){3}" can match an empty subject.
            case kOpRepTail: {
                const TLoopInfo& li = loops[prog[in.b].c];
                const int32_t n = regs[kRegLoops + 2 * in.a];
                // An iteration that took nothing after the minimum ends the loop's tries here.
                if (p == regs[kRegLoops + 2 * in.a + 1] && n >= li.minCount) goto fail;
                set(kRegLoops + 2 * in.a, n + 1);
                pc = in.b;
                continue;
            }
            case kOpSimpleRep: {
                const TLoopInfo& li = loops[in.c];
                const int32_t room = len - p;
                // Capped by the bytes left, so the reads at p + m below stay inside the subject.
                const int32_t limit = li.maxCount < 0 || li.maxCount > room ? room : li.maxCount;
                if (!li.lazy) {
                    int32_t m = 0;
                    while (m < limit && hit(in.a, in.b, s[p + m])) ++m;
                    // One attempt per byte taken, and one for the try that stopped the run.
                    const int64_t tried =
                        static_cast<int64_t>(m) + (m < li.maxCount || li.maxCount < 0 ? 1 : 0);
                    if (steps_ + tried > kBudget) {
                        steps_ = kBudget;
                        ExprErr(3007, 0, kTooComplex);
                    }
                    steps_ += static_cast<int32_t>(tried);
                    if (m < li.minCount) goto fail;
                    // One frame stands for all shorter runs. "a{1,3}" on "aaa" takes three bytes
                    // and stores next end 2 and lowest end 1.
                    if (m > li.minCount) st.push_back({kFrGreedyRun, pc, p + m - 1, p + li.minCount});
                    p += m;
                    ++pc;
                    continue;
                }
                if (li.minCount > limit) {
                    // Not enough subject left: the attempts up to the end still count.
                    int32_t m = 0;
                    while (m < room && hit(in.a, in.b, s[p + m])) ++m;
                    if (steps_ + m + 1 > kBudget) ExprErr(3007, 0, kTooComplex);
                    steps_ += m + 1;
                    goto fail;
                }
                int32_t m = 0;
                while (m < li.minCount) {
                    CountStep();
                    if (!hit(in.a, in.b, s[p + m])) goto fail;
                    ++m;
                }
                // How many bytes beyond the minimum may still be taken: 3 for "a{2,5}?", -1
                // without limit. With 0 there is nothing to retry and no frame is needed.
                const int32_t rest = li.maxCount < 0 ? -1 : li.maxCount - li.minCount;
                if (rest != 0) st.push_back({kFrLazyRun, pc, p + m, rest});
                p += m;
                ++pc;
                continue;
            }
            case kOpMatch:
                // Adds 1 to both ends to make them 1-based like the group registers, which already
                // are.
                caps_[0] = {start + 1, p + 1};
                for (int g = 1; g < 10; ++g) caps_[g] = {regs[2 * g], regs[2 * g + 1]};
                return true;
        }
    fail:
        for (;;) {
            // Nothing left to retry means that no path matches from this start.
            if (st.empty()) return false;
            const TFrame f = st.back();
            st.pop_back();
            // Undo frames lie above the choice made before them, so by the time that choice is
            // popped the registers are back to what they were when it was stored.
            if (f.kind == kFrUndo) {
                regs[f.a] = f.b;
                continue;
            }
            if (f.kind == kFrChoice) {
                pc = f.a;
                p = f.b;
                break;
            }
            if (f.kind == kFrGreedyRun) {
                int32_t end = f.b;
                // ".*b" on "aabaa" first runs to the end and fails. The frame then starts at end
                // 4, skips 4 and 3 because neither holds b, counts two steps and resumes at 2.
                const TInstr& next = prog[f.a + 1];
                if (next.op == kOpChar) {
                    // The byte after the run must be this literal: positions that hold
                    // anything else fail at once, so skip them, counting their attempts.
                    const int32_t from = end;
                    while (end >= f.c && (end >= len || s[end] != static_cast<uint8_t>(next.a))) --end;
                    const int32_t skipped = from - end;
                    if (steps_ + skipped > kBudget) ExprErr(3007, 0, kTooComplex);
                    steps_ += skipped;
                    if (end < f.c) continue;
                }
                // The next shorter run is stored before this one is tried, until the lowest
                // allowed end has been used.
                if (end > f.c) st.push_back({kFrGreedyRun, f.a, end - 1, f.c});
                pc = f.a + 1;
                p = end;
                break;
            }
            if (f.kind == kFrLazyRun) {
                const TInstr& in = prog[f.a];
                CountStep();
                // A byte the matcher refuses ends the growth of the run, so the frame is dropped
                // and an older one is tried.
                if (f.b >= len || !hit(in.a, in.b, s[f.b])) continue;
                const int32_t rest = f.c < 0 ? -1 : f.c - 1;
                if (rest != 0) st.push_back({kFrLazyRun, f.a, f.b + 1, rest});
                pc = f.a + 1;
                p = f.b + 1;
                break;
            }
            // kFrLazyIter: one more iteration of a lazy loop.
            const TInstr& head = prog[f.a];
            // Starts the body directly, past the head, and so has to record the iteration's start
            // as the head does. The count goes up later, at the tail.
            p = f.b;
            set(kRegLoops + 2 * head.a + 1, p);
            pc = f.a + 1;
            break;
        }
    }
}

bool TRptRegex::Find(const std::string& subject, int32_t start, int32_t& matchStart, int32_t& matchLength) {
    // Gives each single search a full budget; Replace calls Search directly so as not to reset it
    // between matches.
    steps_ = 0;
    return Search(subject, start, matchStart, matchLength);
}

bool TRptRegex::Search(const std::string& subject, int32_t start, int32_t& matchStart, int32_t& matchLength) {
    matchStart = 0;
    matchLength = 0;
    for (TCap& c : caps_) c = TCap{};
    // Positions are 32-bit and go up to one past the end, 1-based, so the length has to stay below
    // the maximum for len + 1 to fit.
    if (subject.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        ExprErr(3007, 0, kTooComplex);
    const int32_t len = static_cast<int32_t>(subject.size());
    const uint8_t* s = reinterpret_cast<const uint8_t*>(subject.data());
    int32_t pos = start < 1 ? 0 : start - 1;
    // Start positions passed over without a Run are still charged, so the quick scan uses up the
    // budget too.
    const auto skipCost = [&](int64_t n) {
        if (steps_ + n > kBudget) {
            steps_ = kBudget;
            ExprErr(3007, 0, kTooComplex);
        }
        steps_ += static_cast<int32_t>(n);
    };
    while (pos <= len) {
        if (anchoredStart_ && pos > 0) {
            // Every later start fails on its first attempt, at the anchor.
            skipCost(static_cast<int64_t>(len) - pos + 1);
            break;
        }
        // The filter works only when a match must take a byte; a pattern that can be empty may
        // match at any position, whatever byte is there.
        if (!canBeEmpty_) {
            const int32_t from = pos;
            if (firstOnly_ >= 0) {
                const void* hit = std::memchr(s + pos, firstOnly_, static_cast<size_t>(len - pos));
                pos = hit ? static_cast<int32_t>(static_cast<const uint8_t*>(hit) - s) : len;
            } else {
                while (pos < len && !firstBytes_[s[pos]]) ++pos;
            }
            // At the end no byte is left, and this pattern needs one, so the search is over.
            if (pos == len) {
                skipCost(static_cast<int64_t>(pos) - from + 1);
                break;
            }
            skipCost(pos - from);
        }
        if (Run(s, len, pos)) {
            matchStart = caps_[0].start;
            matchLength = caps_[0].end - caps_[0].start;
            return true;
        }
        // Moves by one byte, so a match may be tried from the middle of a multi-byte UTF-8
        // character.
        ++pos;
    }
    for (TCap& c : caps_) c = TCap{};
    return false;
}

bool TRptRegex::IsMatch(const std::string& subject) {
    int32_t ms = 0;
    int32_t ml = 0;
    // Looks for a match anywhere in the subject; covering all of it takes "^" and "$" in the
    // pattern.
    return Find(subject, 1, ms, ml);
}

std::string TRptRegex::Replace(const std::string& subject, const std::string& replacement) {
    std::string out;
    // Checked before every append, so a result past the cap is refused
    // before it is built.
    const auto append = [&](const char* bytes, size_t n) {
        // out.size() stays within the cap because of this very check, so the subtraction cannot
        // wrap around.
        if (n > kRptMaxBuiltinText - out.size()) ExprErr(3006, 0, "Result text too long");
        out.append(bytes, n);
    };
    out.reserve(std::min(subject.size(), kRptMaxBuiltinText));
    const int32_t len = static_cast<int32_t>(subject.size());
    const char* s = subject.data();
    // One budget for the whole call: a fresh one per search would let a
    // runaway pattern restart it at every match.
    steps_ = 0;
    int32_t d = 1;
    // d is the 1-based position to search from; len + 1 is allowed so that an empty match at the
    // very end is found.
    while (d <= len + 1) {
        int32_t ms = 0;
        int32_t ml = 0;
        if (!Search(subject, d, ms, ml)) break;
        // Copies the text between the previous match and this one.
        append(s + (d - 1), static_cast<size_t>(ms - d));
        for (size_t i = 0; i < replacement.size(); ++i) {
            const char c = replacement[i];
            if (c == '$' && i + 1 < replacement.size()) {
                const char n = replacement[i + 1];
                if (n == '$') {
                    append("$", 1);
                    ++i;
                    continue;
                }
                if (n >= '0' && n <= '9') {
                    // Takes one digit only, so "$12" is group 1 followed by the text "2". A group
                    // that is unset or empty adds nothing.
                    const TCap& cap = caps_[n - '0'];
                    if (cap.start > 0 && cap.end > cap.start)
                        append(s + (cap.start - 1), static_cast<size_t>(cap.end - cap.start));
                    ++i;
                    continue;
                }
            }
            // A run of plain bytes up to the next "$" (or a lone "$") in one go.
            size_t run = replacement.find('$', i + 1);
            if (run == std::string::npos) run = replacement.size();
            append(&replacement[i], run - i);
            // The loop's own increment then lands on the "$". For "x-$1" the run covers indexes 0
            // and 1, i becomes 1 and the next pass begins at 2.
            i = run - 1;
        }
        if (ml > 0) {
            d = ms + ml;
        } else {
            // After an empty match one byte is copied and passed over, or the same match would be
            // found again without end. Replacing "x*" by "-" in "ab" gives "-a-b-".
            if (ms <= len) append(s + (ms - 1), 1);
            d = ms + 1;
        }
    }
    // The text after the last match, or the whole subject when nothing matched.
    if (d <= len) append(s + (d - 1), static_cast<size_t>(len - (d - 1)));
    return out;
}

TRptValue TRptRegex::Extract(const std::string& subject, int32_t group) {
    if (group < 0 || group > 9) ExprErr(3003, 0, "Regex group index out of range");
    int32_t ms = 0;
    int32_t ml = 0;
    if (!Find(subject, 1, ms, ml)) return RVNull();
    const TCap& cap = caps_[group];
    // A group that took no part gives null, while one that matched nothing gives an empty string,
    // since its start is set.
    if (cap.start == 0) return RVNull();
    return RVStr(
        subject.substr(static_cast<size_t>(cap.start - 1), static_cast<size_t>(cap.end - cap.start)));
}

// Reads the captures of the latest search; an index outside 0 to 9 gives an unset capture instead
// of an error.
TRptRegex::TCap TRptRegex::Cap(int32_t i) const {
    if (i < 0 || i > 9) return TCap{};
    return caps_[i];
}

}  // namespace zorva
