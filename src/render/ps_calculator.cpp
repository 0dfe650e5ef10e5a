/*
 * Turns calculator text into instruction blocks and runs them over a stack of doubles. The parser
 * hangs each nested procedure on its parent as an instruction. The evaluator walks a block, pushes
 * numbers itself, keeps procedures on a separate stack until a conditional takes them, and hands
 * other opcodes to one switch. Integers and booleans are doubles too, converted where an operator
 * needs bits. Instructions point into the block list the parser filled, so that list must outlive
 * evaluation.
 */
#include "render/ps_calculator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <utility>

#include "foundation/number_text.h"

namespace zorva {

namespace {

struct OpName {
    std::string_view name;
    PSOp op;
};

// In opcode order, 2 to 43.
constexpr std::array<OpName, 42> kMap{{
    {"abs", kPSAbs},
    {"add", kPSAdd},
    {"atan", kPSAtan},
    {"ceiling", kPSCeiling},
    {"cos", kPSCos},
    {"cvi", kPSCvi},
    {"cvr", kPSCvr},
    {"div", kPSDiv},
    {"exp", kPSExp},
    {"floor", kPSFloor},
    {"idiv", kPSIdiv},
    {"ln", kPSLn},
    {"log", kPSLog},
    {"mod", kPSMod},
    {"mul", kPSMul},
    {"neg", kPSNeg},
    {"round", kPSRound},
    {"sin", kPSSin},
    {"sqrt", kPSSqrt},
    {"sub", kPSSub},
    {"truncate", kPSTruncate},
    {"and", kPSAnd},
    {"bitshift", kPSBitshift},
    {"eq", kPSEq},
    {"false", kPSFalse},
    {"ge", kPSGe},
    {"gt", kPSGt},
    {"le", kPSLe},
    {"lt", kPSLt},
    {"ne", kPSNe},
    {"not", kPSNot},
    {"or", kPSOr},
    {"true", kPSTrue},
    {"xor", kPSXor},
    {"if", kPSIf},
    {"ifelse", kPSIfelse},
    {"copy", kPSCopy},
    {"dup", kPSDup},
    {"exch", kPSExch},
    {"index", kPSIndex},
    {"pop", kPSPop},
    {"roll", kPSRoll},
}};

bool IsSeparator(unsigned char c) { return c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool EndsToken(unsigned char c) { return IsSeparator(c) || c == '%' || c == '{' || c == '}'; }

// Sine and cosine of whole quarter turns are exact, so that 90 sin is 1
// and 180 sin is 0 rather than a rounding residue.
double QuarterTurnValue(double degrees, bool cosine, bool& exact) {
    // fmod keeps the sign of degrees: -450 becomes -90. An infinite angle gives NaN, which leaves
    // exact false.
    const double r = std::fmod(degrees, 360.0);
    exact = false;
    if (std::isnan(r)) return r;
    const double q = r / 90.0;
    // The 0 has no meaning: callers read the value only when exact is true.
    if (q != std::trunc(q)) return 0;
    exact = true;
    // q is now whole and within -3 to 3, so one added turn makes it an index: -90 degrees gives
    // -1, then 3, and a sine of -1.
    int quarter = static_cast<int>(q);
    if (quarter < 0) quarter += 4;
    if (cosine) quarter = (quarter + 1) % 4;  // cos x = sin(x + 90)
    static constexpr double kSine[4] = {0, 1, 0, -1};
    return kSine[quarter];
}

double SinDegrees(double x) {
    bool exact = false;
    const double v = QuarterTurnValue(x, false, exact);
    return exact ? v : std::sin(x * std::numbers::pi / 180.0);
}

double CosDegrees(double x) {
    bool exact = false;
    const double v = QuarterTurnValue(x, true, exact);
    return exact ? v : std::cos(x * std::numbers::pi / 180.0);
}

// atan2 takes the quadrant from the two signs; lifting its negative half by a full turn puts the
// result in 0 up to but not including 360. For num -1 and den 0 it gives -90, returned as 270.
double AtanDegrees(double num, double den) {
    if (std::isnan(num) || std::isnan(den)) return std::numeric_limits<double>::quiet_NaN();
    double r = std::atan2(num, den) * 180.0 / std::numbers::pi;
    if (r < 0) r += 360.0;
    // A tiny negative angle plus 360 rounds to 360; the result stays below it.
    if (r >= 360.0) r = 0;
    return r + 0.0;  // no negative zero
}

// Positive s shifts left, negative s right. The work is done on unsigned bits, so a right shift
// fills with zeros and a negative a comes out as a large positive number.
double ShiftBits(int64_t a, int64_t s) {
    const uint64_t bits = static_cast<uint64_t>(a);
    // Shifting by the full width or more is undefined in C++, so those counts are answered first.
    // The left result is read back as signed: 1 shifted by 63 gives the smallest 64-bit value.
    if (s >= 0) return s >= 64 ? 0.0 : static_cast<double>(static_cast<int64_t>(bits << s));
    // This test also keeps -s below within 1 to 63; negating the smallest 64-bit value would
    // overflow.
    if (s <= -64) return 0.0;
    return static_cast<double>(bits >> -s);
}

// a / b truncated; the one quotient that leaves the 64-bit range
// (the smallest value over -1) is given as the exact double it equals.
double IntQuotient(int64_t a, int64_t b) {
    if (b == 0) return 0;
    if (b == -1) return -static_cast<double>(a);
    return static_cast<double>(a / b);
}

double IntRemainder(int64_t a, int64_t b) {
    // The remainder over -1 is 0 for every a, and computing it for the smallest 64-bit value would
    // overflow. A zero divisor gives 0, as in IntQuotient.
    if (b == 0 || b == -1) return 0;
    return static_cast<double>(a % b);
}

// The operand stack of one evaluation: the values and the bound it may not pass.
class Operands {
public:
    // The bound counts from the depth at construction: with 2 inputs on the stack the limit is
    // 1002 values.
    explicit Operands(std::vector<double>& v) : v_(v), limit_(v.size() + kPSMaxOperands) {}

    double Take() {
        if (v_.empty()) return 0;
        const double x = v_.back();
        v_.pop_back();
        return x;
    }
    int64_t TakeInt() { return TruncToInt64(Take()); }
    bool Push(double x) {
        if (v_.size() >= limit_) return false;
        v_.push_back(x);
        return true;
    }
    size_t Depth() const { return v_.size(); }
    // Adding values through this skips the check in Push, so compare with Room first, as copy
    // does; Room would wrap around if the vector ever passed limit_.
    std::vector<double>& Values() { return v_; }
    size_t Room() const { return limit_ - v_.size(); }

private:
    std::vector<double>& v_;
    size_t limit_;
};

// One operator of opcodes 2 to 35 and 39 to 43 (not the procedure ones).
bool RunOperator(PSOp op, Operands& s) {
    // An operator that pushes no more than it takes cannot reach the bound; of those here only
    // true, false, dup and copy can return false.
    switch (op) {
        case kPSAbs:
            return s.Push(std::fabs(s.Take()));
        case kPSAdd: {
            // Declarators run left to right, so b is the top of the stack and a the value below
            // it. Order matters where operands differ in role: "7 2 sub" gives 5.
            const double b = s.Take(), a = s.Take();
            return s.Push(a + b);
        }
        case kPSAtan: {
            const double den = s.Take(), num = s.Take();
            return s.Push(AtanDegrees(num, den));
        }
        case kPSCeiling:
            return s.Push(std::ceil(s.Take()));
        case kPSCos:
            return s.Push(CosDegrees(s.Take()));
        case kPSCvi:
        case kPSTruncate:
            return s.Push(static_cast<double>(s.TakeInt()));
        case kPSCvr:
            return true;
        case kPSDiv: {
            const double b = s.Take(), a = s.Take();
            return s.Push(b == 0 ? 0.0 : a / b);
        }
        case kPSExp: {
            const double e = s.Take(), base = s.Take();
            return s.Push(std::pow(base, e));
        }
        case kPSFloor:
            return s.Push(std::floor(s.Take()));
        case kPSIdiv: {
            const int64_t b = s.TakeInt(), a = s.TakeInt();
            return s.Push(IntQuotient(a, b));
        }
        case kPSLn: {
            const double x = s.Take();
            return s.Push(x > 0 ? std::log(x) : 0.0);
        }
        case kPSLog: {
            const double x = s.Take();
            return s.Push(x > 0 ? std::log10(x) : 0.0);
        }
        case kPSMod: {
            const int64_t b = s.TakeInt(), a = s.TakeInt();
            return s.Push(IntRemainder(a, b));
        }
        case kPSMul: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a * b);
        }
        case kPSNeg:
            return s.Push(-s.Take());
        case kPSRound:
            return s.Push(static_cast<double>(RoundHalfEven(s.Take())));
        case kPSSin:
            return s.Push(SinDegrees(s.Take()));
        case kPSSqrt: {
            const double x = s.Take();
            return s.Push(x >= 0 ? std::sqrt(x) : 0.0);
        }
        case kPSSub: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a - b);
        }
        case kPSAnd: {
            const int64_t b = s.TakeInt(), a = s.TakeInt();
            // Comparisons push 1 and 0, so the bitwise operators serve as logical ones on their
            // results.
            return s.Push(static_cast<double>(a & b));
        }
        case kPSBitshift: {
            const int64_t sh = s.TakeInt(), a = s.TakeInt();
            return s.Push(ShiftBits(a, sh));
        }
        case kPSEq: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a == b ? 1.0 : 0.0);
        }
        case kPSFalse:
            return s.Push(0);
        case kPSGe: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a >= b ? 1.0 : 0.0);
        }
        case kPSGt: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a > b ? 1.0 : 0.0);
        }
        case kPSLe: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a <= b ? 1.0 : 0.0);
        }
        case kPSLt: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a < b ? 1.0 : 0.0);
        }
        case kPSNe: {
            const double b = s.Take(), a = s.Take();
            return s.Push(a != b ? 1.0 : 0.0);
        }
        case kPSNot:
            return s.Push(s.Take() == 0 ? 1.0 : 0.0);
        case kPSOr: {
            const int64_t b = s.TakeInt(), a = s.TakeInt();
            return s.Push(static_cast<double>(a | b));
        }
        case kPSTrue:
            return s.Push(1);
        case kPSXor: {
            const int64_t b = s.TakeInt(), a = s.TakeInt();
            return s.Push(static_cast<double>(a ^ b));
        }
        case kPSCopy: {
            const int64_t n = s.TakeInt();
            if (n < 1 || static_cast<uint64_t>(n) > s.Depth()) return true;
            // Checked for the whole group, so a copy that does not fit adds none of its values.
            if (static_cast<uint64_t>(n) > s.Room()) return false;
            std::vector<double>& v = s.Values();
            // An index and not an iterator, because push_back may reallocate the vector.
            const size_t first = v.size() - static_cast<size_t>(n);
            for (size_t i = 0; i < static_cast<size_t>(n); ++i) v.push_back(v[first + i]);
            return true;
        }
        case kPSDup: {
            const double x = s.Take();
            return s.Push(x) && s.Push(x);
        }
        case kPSExch: {
            const double b = s.Take(), a = s.Take();
            return s.Push(b) && s.Push(a);
        }
        case kPSIndex: {
            const int64_t n = s.TakeInt();
            const std::vector<double>& v = s.Values();
            // n counts down from the top, 0 being the top itself; a position outside the stack
            // pushes 0.
            const bool inside = n >= 0 && static_cast<uint64_t>(n) < v.size();
            return s.Push(inside ? v[v.size() - 1 - static_cast<size_t>(n)] : 0.0);
        }
        case kPSPop:
            s.Take();
            return true;
        case kPSRoll: {
            const int64_t j = s.TakeInt(), n = s.TakeInt();
            if (n < 1 || static_cast<uint64_t>(n) > s.Depth()) return true;
            // The C++ remainder keeps the sign of j, so n is added to bring the shift into 0 to n
            // - 1. With n 3 and j -1 it is 2, and a b c, c on top, becomes b c a.
            const int64_t shift = ((j % n) + n) % n;
            std::vector<double>& v = s.Values();
            // Moving each value up by shift places is a right rotation of the group.
            const auto first = v.end() - n;
            std::rotate(first, v.end() - shift, v.end());
            return true;
        }
        default:
            return true;
    }
}

}  // namespace

int32_t PSOpFromName(std::string_view lowered) {
    for (const OpName& entry : kMap)
        if (entry.name == lowered) return entry.op;
    return -1;
}

bool ParsePSCalculator(std::string_view text, const PSBlock*& root,
                       std::vector<std::unique_ptr<PSBlock>>& blocks) {
    blocks.clear();
    root = nullptr;
    std::vector<PSBlock*> open;
    std::string lowered;
    size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (IsSeparator(c)) {
            ++i;
        } else if (c == '%') {
            while (i < text.size() && text[i] != '\n' && text[i] != '\r') ++i;
        } else if (c == '{') {
            // Each block has its own allocation, so the pointers in open, root and the
            // instructions stay valid when blocks grows.
            blocks.push_back(std::make_unique<PSBlock>());
            PSBlock* made = blocks.back().get();
            // The parent gets the instruction at the opening brace, which keeps its place among
            // the parent's other instructions; the new block fills up afterwards.
            if (!open.empty()) open.back()->Instrs.push_back({kPSProcedure, 0, made});
            open.push_back(made);
            ++i;
        } else if (c == '}') {
            if (open.empty()) return false;
            if (open.size() == 1) root = open.front();
            open.pop_back();
            ++i;
        } else {
            const size_t start = i;
            while (i < text.size() && !EndsToken(static_cast<unsigned char>(text[i]))) ++i;
            if (open.empty()) continue;
            const std::string_view token = text.substr(start, i - start);
            PSInstr instr;
            if (TryStrToFloatInv(token, instr.Num)) {
                instr.Op = kPSNumber;
            } else {
                // An operator carries no number, whatever the failed conversion left in Num.
                instr.Num = 0;
                lowered.assign(token);
                for (char& ch : lowered)
                    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
                const int32_t op = PSOpFromName(lowered);
                // An unknown name drops a value, as "pop" does.
                instr.Op = op < 0 ? kPSPop : static_cast<PSOp>(op);
            }
            open.back()->Instrs.push_back(instr);
        }
    }
    return root != nullptr;
}

bool EvalPSBlock(const PSBlock* block, std::vector<double>& operands,
                 std::vector<const PSBlock*>& procedures) {
    if (!block) return true;
    // Procedures run by "if" and "ifelse" become frames of this loop rather
    // than nested calls, so deep nesting in a program does not grow the stack.
    struct Frame {
        const PSBlock* block;
        size_t next;
    };
    // Shared by the calls on one thread so that its memory is reused; each call works only above
    // base and leaves the frames below it alone.
    thread_local std::vector<Frame> frames;
    const size_t base = frames.size();
    frames.push_back({block, 0});
    Operands s(operands);
    bool ok = true;
    while (ok && frames.size() > base) {
        Frame& frame = frames.back();
        if (frame.next >= frame.block->Instrs.size()) {
            frames.pop_back();
            continue;
        }
        // next moves on before the instruction runs, because a conditional may push a frame, after
        // which the reference frame may dangle. in stays valid: it refers to the block, not to
        // frames.
        const PSInstr& in = frame.block->Instrs[frame.next++];
        switch (in.Op) {
            case kPSNumber:
                ok = s.Push(in.Num);
                break;
            case kPSProcedure:
                procedures.push_back(in.Block);
                break;
            case kPSIf: {
                const PSBlock* proc = nullptr;
                // The procedure is taken even when the condition turns out false or missing, so a
                // later conditional cannot pick it up.
                if (!procedures.empty()) {
                    proc = procedures.back();
                    procedures.pop_back();
                }
                if (s.Depth() == 0) break;
                // A condition that is not a number counts as true.
                const bool cond = !(s.Take() == 0);
                if (cond && proc) frames.push_back({proc, 0});
                break;
            }
            case kPSIfelse: {
                const PSBlock* otherwise = nullptr;
                const PSBlock* then = nullptr;
                // The second procedure written is on top, so it comes off first. With just one on
                // the stack it is the alternative, and a true condition runs nothing.
                if (!procedures.empty()) {
                    otherwise = procedures.back();
                    procedures.pop_back();
                }
                if (!procedures.empty()) {
                    then = procedures.back();
                    procedures.pop_back();
                }
                // NaN is not equal to 0 and picks then; an empty operand stack gives 0 and picks
                // otherwise.
                const PSBlock* chosen = !(s.Take() == 0) ? then : otherwise;
                if (chosen) frames.push_back({chosen, 0});
                break;
            }
            default:
                ok = RunOperator(in.Op, s);
                break;
        }
    }
    // After a stop at the bound, frames of unfinished procedures remain; dropping them keeps the
    // shared vector from growing call by call.
    frames.resize(base);
    return ok;
}

}  // namespace zorva
