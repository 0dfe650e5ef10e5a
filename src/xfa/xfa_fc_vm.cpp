// FormCalc value operators and the stack machine. The machine never
// recurses: script-function calls push onto a return stack, so the depth of
// a script's recursion costs heap, bounded by the call-depth limit.
#include "xfa/xfa_fc_vm.h"

#include <chrono>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "foundation/number_text.h"
#include "xfa/xfa_fc_date.h"

namespace zorva {

namespace {

// Runs compiled FormCalc programs and defines how their values combine. The XfaVal functions apply
// null and type rules to operands, and the instruction loop in TRun::Run calls them on an operand
// stack. Execute prepares the stack, the variable slots and the return stack, which live in the VM
// object, then hands them to a TRun that holds the counters of that one run. Fields and unknown
// functions are reached through the host. A run ends at RET with exactly one value left, or with
// an error thrown through XfaFcErr.
constexpr const char* kImbalance = "FormCalc VM stack imbalance (internal)";
constexpr const char* kUnderflow = "FormCalc call-stack underflow (internal)";
constexpr const char* kBadOperand = "FormCalc instruction operand out of range (internal)";
constexpr const char* kSomMissing = "SOM path did not resolve";

bool IsNull(const TXfaValue& v) { return v.kind == kXfaVNull; }
// Selects exact 64-bit arithmetic. Null counts as the integer 0 here, so null plus 5 stays an
// integer.
bool NullOrInt(const TXfaValue& v) { return v.kind == kXfaVNull || v.kind == kXfaVInteger; }

// Two's-complement wrap without signed overflow.
int64_t Wrap(uint64_t v) { return static_cast<int64_t>(v); }
// Gives the operand as unsigned, where overflow is defined to wrap; the low 64 bits of a sum,
// difference or product are the same as for signed values.
uint64_t U(const TXfaValue& v) { return static_cast<uint64_t>(v.kind == kXfaVInteger ? v.integer : 0); }

TXfaValue Bool(bool b) { return XfaVInt(b ? 1 : 0); }

}  // namespace

// The numeric reading of any value, used wherever two kinds are mixed. Null and text that does not
// parse count as 0. Integers beyond 2^53 may be rounded.
double XfaAsNum(const TXfaValue& v) {
    switch (v.kind) {
        case kXfaVInteger:
            return static_cast<double>(v.integer);
        case kXfaVFloat:
        case kXfaVDate:
        case kXfaVTime:
            return v.number;
        case kXfaVString: {
            // A view, so trimming blanks and control bytes from both ends copies nothing.
            std::string_view s = v.text;
            while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32) s.remove_prefix(1);
            while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.remove_suffix(1);
            double d = 0;
            return TryStrToFloat(s, d) ? d : 0;
        }
        default:
            return 0;
    }
}

// Text is judged by its number, so "0" and "abc" are both false and "2" is true.
bool XfaValTruthy(const TXfaValue& v) { return !IsNull(v) && XfaAsNum(v) != 0; }

// Two nulls give null. Otherwise integers and nulls add exactly and wrap, so 2^63 - 1 plus 1 is
// -2^63, and any other kind turns the sum into a float: "3" + 4 is 7.0.
TXfaValue XfaValAdd(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) && IsNull(b)) return XfaVNull();
    if (NullOrInt(a) && NullOrInt(b)) return XfaVInt(Wrap(U(a) + U(b)));
    return XfaVFloat(XfaAsNum(a) + XfaAsNum(b));
}

TXfaValue XfaValSub(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) && IsNull(b)) return XfaVNull();
    if (NullOrInt(a) && NullOrInt(b)) return XfaVInt(Wrap(U(a) - U(b)));
    return XfaVFloat(XfaAsNum(a) - XfaAsNum(b));
}

TXfaValue XfaValMul(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) && IsNull(b)) return XfaVNull();
    if (NullOrInt(a) && NullOrInt(b)) return XfaVInt(Wrap(U(a) * U(b)));
    return XfaVFloat(XfaAsNum(a) * XfaAsNum(b));
}

// The result is a float even for two integers. Two nulls give null before the divisor is looked
// at, but 5 divided by null fails, because null reads as 0.
TXfaValue XfaValDiv(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) && IsNull(b)) return XfaVNull();
    const double divisor = XfaAsNum(b);
    if (divisor == 0) XfaFcErr(kXfaFcErrDivZero, 0, "Division by zero");
    return XfaVFloat(XfaAsNum(a) / divisor);
}

// A single null operand is enough to make the result null, unlike in the other arithmetic, so 5
// mod null does not fail.
TXfaValue XfaValMod(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) || IsNull(b)) return XfaVNull();
    if (a.kind == kXfaVInteger && b.kind == kXfaVInteger) {
        if (b.integer == 0) XfaFcErr(kXfaFcErrDivZero, 0, "Mod by zero");
        // The one quotient that overflows; its remainder is 0.
        if (b.integer == -1) return XfaVInt(0);
        return XfaVInt(a.integer % b.integer);
    }
    const double x = XfaAsNum(a);
    const double y = XfaAsNum(b);
    if (y == 0) XfaFcErr(kXfaFcErrDivZero, 0, "Mod by zero");
    // Truncating toward zero gives the result the sign of the dividend, as the integer branch
    // does: for -7.5 and 2 the quotient is cut to -3, leaving -1.5.
    return XfaVFloat(x - std::trunc(x / y) * y);
}

TXfaValue XfaValNeg(const TXfaValue& a) {
    if (IsNull(a)) return XfaVNull();
    // Subtracting from unsigned zero avoids overflow; -2^63 negates to itself.
    if (a.kind == kXfaVInteger) return XfaVInt(Wrap(uint64_t{0} - U(a)));
    return XfaVFloat(-XfaAsNum(a));
}

TXfaValue XfaValNot(const TXfaValue& a) { return Bool(!XfaValTruthy(a)); }

// Null equals null and nothing else, not even 0. Two strings compare byte by byte, so "1" and
// "1.0" differ, while "1" and the integer 1 are equal as numbers.
TXfaValue XfaValEq(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) || IsNull(b)) return Bool(IsNull(a) && IsNull(b));
    if (a.kind == kXfaVString && b.kind == kXfaVString) return Bool(a.text == b.text);
    return Bool(XfaAsNum(a) == XfaAsNum(b));
}

// Works because XfaValEq returns the integer 1 or 0 in each branch.
TXfaValue XfaValNe(const TXfaValue& a, const TXfaValue& b) { return XfaVInt(1 - XfaValEq(a, b).integer); }

// Returns -1, 0 or 1. Two strings are ordered as text, so "10" comes before "9"; if either side is
// a number both are read as numbers, and "10" is greater than 9. Callers deal with nulls first.
int XfaRelCompare(const TXfaValue& a, const TXfaValue& b) {
    if (a.kind == kXfaVString && b.kind == kXfaVString) {
        // char_traits<char> compares as unsigned char; a proper prefix is less.
        const int c = std::string_view(a.text).compare(b.text);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    const double x = XfaAsNum(a);
    const double y = XfaAsNum(b);
    if (x < y) return -1;
    if (x > y) return 1;
    return 0;
}

TXfaValue XfaValLT(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) || IsNull(b)) return Bool(false);
    return Bool(XfaRelCompare(a, b) < 0);
}

// With one null the answer is false, with two it is true, in line with XfaValEq. So a null
// compared with 5 fails both LT and GE, and one must not be rewritten as the negation of the
// other.
TXfaValue XfaValLE(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) || IsNull(b)) return Bool(IsNull(a) && IsNull(b));
    return Bool(XfaRelCompare(a, b) <= 0);
}

TXfaValue XfaValGT(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) || IsNull(b)) return Bool(false);
    return Bool(XfaRelCompare(a, b) > 0);
}

TXfaValue XfaValGE(const TXfaValue& a, const TXfaValue& b) {
    if (IsNull(a) || IsNull(b)) return Bool(IsNull(a) && IsNull(b));
    return Bool(XfaRelCompare(a, b) >= 0);
}

// Both operands are already evaluated at this point; skipping the right one is the work of the
// JFSC and JTSC instructions.
TXfaValue XfaValAndCoerce(const TXfaValue& a, const TXfaValue& b) {
    return Bool(XfaValTruthy(a) && XfaValTruthy(b));
}

TXfaValue XfaValOrCoerce(const TXfaValue& a, const TXfaValue& b) {
    return Bool(XfaValTruthy(a) || XfaValTruthy(b));
}

// The id ranges join without gaps from 0 to 37, and each family function receives the full id, not
// one counted from its own start.
TXfaValue XfaFcCallBuiltin(int id, XfaFcArgs args) {
    if (id >= 0 && id <= 11) return XfaFcCallArithmetic(id, args);
    if (id >= 12 && id <= 17) return XfaFcCallLogical(id, args);
    if (id >= 18 && id <= 31) return XfaFcStringCall(id, args);
    if (id >= 32 && id <= 37) return XfaFcCallDateTime(id, args);
    XfaFcErr(kXfaFcErrFunction, 0, "Unknown builtin id " + IntToStr(id));
}

namespace {

// The state of one run. Every operand is checked against its table, so a
// damaged program fails with kind 7 instead of reading out of bounds.
class TRun {
public:
    TRun(const TXfaFcProgram& program, IXfaScriptHost* host, const XfaNode* node,
         std::vector<TXfaValue>& stack, std::vector<TXfaValue>& slots, std::vector<int32_t>& returns,
         const std::chrono::steady_clock::time_point* deadline)
        : p_(program),
          host_(host),
          node_(node),
          stack_(stack),
          slots_(slots),
          returns_(returns),
          deadline_(deadline) {}

    TXfaValue Run();

private:
    // Live values are counted by depth_, not by the vector's size; entries above it are leftovers.
    // Growing may move the storage, so a reference from Top must not be used after a Push.
    void Push(TXfaValue v) {
        if (depth_ == stack_.size()) stack_.resize(stack_.size() * 2 + 16);
        stack_[depth_++] = std::move(v);
    }
    TXfaValue Pop() {
        if (depth_ == 0) XfaFcErr(kXfaFcErrInternal, 0, kImbalance);
        return std::move(stack_[--depth_]);
    }
    TXfaValue& Top() {
        if (depth_ == 0) XfaFcErr(kXfaFcErrInternal, 0, kImbalance);
        return stack_[depth_ - 1];
    }
    // Checks an instruction operand against its table and returns it as a subscript. Negative
    // values are rejected before the cast, which would make them huge.
    template <typename T>
    static size_t Index(const std::vector<T>& table, int32_t i) {
        if (i < 0 || static_cast<size_t>(i) >= table.size()) XfaFcErr(kXfaFcErrInternal, 0, kBadOperand);
        return static_cast<size_t>(i);
    }
    // Removes the last count values and returns them in the order they were pushed: with five on
    // the stack and a count of 2, entries 3 and 4 become arguments 0 and 1.
    std::vector<TXfaValue> TakeArgs(int32_t count) {
        if (count < 0 || static_cast<size_t>(count) > depth_) XfaFcErr(kXfaFcErrInternal, 0, kImbalance);
        const size_t first = depth_ - static_cast<size_t>(count);
        std::vector<TXfaValue> args;
        args.reserve(static_cast<size_t>(count));
        for (size_t i = first; i < depth_; ++i) args.push_back(std::move(stack_[i]));
        depth_ = first;
        return args;
    }
    // Throws when there is no host, so callers may use host_ without a check once this returns.
    int Resolve(int32_t ref) {
        const TXfaSomDescriptor& d = p_.somRefs[Index(p_.somRefs, ref)];
        int handle = -1;
        if (host_ == nullptr || !host_->ResolveSom(d, node_, handle))
            XfaFcErr(kXfaFcErrSomMissing, 0, kSomMissing);
        return handle;
    }
    // The right operand was pushed last and comes off first. The result replaces the left one in
    // place, so the stack shrinks by one.
    void Binary(TXfaValue (*op)(const TXfaValue&, const TXfaValue&)) {
        TXfaValue right = Pop();
        TXfaValue& left = Top();
        left = op(left, right);
    }
    void Call(int32_t fn, int32_t count);

    const TXfaFcProgram& p_;
    IXfaScriptHost* host_;
    const XfaNode* node_;
    std::vector<TXfaValue>& stack_;
    std::vector<TXfaValue>& slots_;
    std::vector<int32_t>& returns_;
    const std::chrono::steady_clock::time_point* deadline_;
    // Number of live operands; returnDepth_ does the same for the return stack.
    size_t depth_ = 0;
    size_t returnDepth_ = 0;
    // Index of the next instruction to fetch.
    int64_t pc_ = 0;
};

// Moves the arguments from the stack into the function's slots and jumps to its entry. The slot
// range is fixed per function, not per call, so a recursive call writes to the same slots. Every
// check comes before the first move.
void TRun::Call(int32_t fn, int32_t count) {
    const TXfaFcFuncEntry& f = p_.functions[Index(p_.functions, fn)];
    if (f.entry < 0 || f.firstSlot < 0)
        XfaFcErr(kXfaFcErrInternal, 0, "Internal: local function \"" + f.name + "\" was never compiled");
    if (count < 0 || static_cast<size_t>(count) > depth_) XfaFcErr(kXfaFcErrInternal, 0, kImbalance);
    if (static_cast<size_t>(f.firstSlot) + static_cast<size_t>(count) > slots_.size())
        XfaFcErr(kXfaFcErrInternal, 0, kBadOperand);
    if (returnDepth_ >= kXfaFcMaxCallDepth) XfaFcErr(kXfaFcErrInternal, 0, kXfaFcCallDepthMessage);
    const size_t first = depth_ - static_cast<size_t>(count);
    for (size_t i = 0; i < static_cast<size_t>(count); ++i)
        slots_[static_cast<size_t>(f.firstSlot) + i] = std::move(stack_[first + i]);
    depth_ = first;
    if (returnDepth_ == returns_.size()) returns_.resize(returns_.size() * 2 + 8);
    // Run has already advanced pc_, so this is the instruction after the call: a call at 7 returns
    // to 8.
    returns_[returnDepth_++] = static_cast<int32_t>(pc_);
    pc_ = f.entry;
}

TXfaValue TRun::Run() {
    for (int64_t step = 1;; ++step) {
        // Exactly kXfaFcMaxSteps instructions may run. Together with the deadline, tested at steps
        // 1024, 2048 and so on, this ends scripts that loop forever.
        if (step > kXfaFcMaxSteps) XfaFcErr(kXfaFcErrStepLimit, 0, "FormCalc evaluation step limit exceeded");
        // The clock is read only now and then: it costs more than a step.
        if ((step & 1023) == 0 && deadline_ && std::chrono::steady_clock::now() >= *deadline_)
            XfaFcErr(kXfaFcErrStepLimit, 0, kXfaFcBudgetMessage);
        if (pc_ < 0 || static_cast<uint64_t>(pc_) >= p_.code.size())
            XfaFcErr(kXfaFcErrInternal, 0, kBadOperand);
        const TXfaFcInstr in = p_.code[static_cast<size_t>(pc_)];
        // Advanced before the instruction runs, so that a jump can simply overwrite it and a call
        // can save it.
        ++pc_;
        switch (in.op) {
            case TXfaFcOp::PUSHC:
                Push(p_.constants[Index(p_.constants, in.a)]);
                break;
            case TXfaFcOp::SOMGET: {
                const int handle = Resolve(in.a);
                Push(host_->GetNodeValue(handle));
                break;
            }
            case TXfaFcOp::SOMSET: {
                const int handle = Resolve(in.a);
                // The value is read but stays on the stack, as with STOREVAR, so an assignment
                // still yields a value; code that does not want it must pop it.
                host_->SetNodeValue(handle, Top());
                break;
            }
            case TXfaFcOp::LOADVAR:
                Push(slots_[Index(slots_, in.a)]);
                break;
            case TXfaFcOp::STOREVAR:
                slots_[Index(slots_, in.a)] = Top();
                break;
            case TXfaFcOp::ADD:
                Binary(XfaValAdd);
                break;
            case TXfaFcOp::SUB:
                Binary(XfaValSub);
                break;
            case TXfaFcOp::MUL:
                Binary(XfaValMul);
                break;
            case TXfaFcOp::DIV:
                Binary(XfaValDiv);
                break;
            case TXfaFcOp::MOD:
                Binary(XfaValMod);
                break;
            case TXfaFcOp::NEG:
                Top() = XfaValNeg(Top());
                break;
            case TXfaFcOp::EQ:
                Binary(XfaValEq);
                break;
            case TXfaFcOp::NE:
                Binary(XfaValNe);
                break;
            case TXfaFcOp::LT:
                Binary(XfaValLT);
                break;
            case TXfaFcOp::LE:
                Binary(XfaValLE);
                break;
            case TXfaFcOp::GT:
                Binary(XfaValGT);
                break;
            case TXfaFcOp::GE:
                Binary(XfaValGE);
                break;
            case TXfaFcOp::NOT:
                Top() = XfaValNot(Top());
                break;
            case TXfaFcOp::AND:
                Binary(XfaValAndCoerce);
                break;
            case TXfaFcOp::OR:
                Binary(XfaValOrCoerce);
                break;
            case TXfaFcOp::JMP:
                pc_ = in.a;
                break;
            case TXfaFcOp::JF:
                // Takes the condition off the stack whether or not it jumps, so both paths
                // continue at the same depth.
                if (!XfaValTruthy(Pop())) pc_ = in.a;
                break;
            case TXfaFcOp::JFSC:
                // Short-circuits an AND: a false left side becomes the result 0 and the right side
                // is skipped. A true one is left in place for the code that follows. JTSC mirrors
                // this for OR with 1.
                if (!XfaValTruthy(Top())) {
                    Top() = XfaVInt(0);
                    pc_ = in.a;
                }
                break;
            case TXfaFcOp::JTSC:
                if (XfaValTruthy(Top())) {
                    Top() = XfaVInt(1);
                    pc_ = in.a;
                }
                break;
            case TXfaFcOp::DUP:
                // The explicit copy is complete before Push can resize the stack and invalidate
                // the reference.
                Push(TXfaValue(Top()));
                break;
            case TXfaFcOp::POP:
                Pop();
                break;
            case TXfaFcOp::CALL: {
                std::vector<TXfaValue> args = TakeArgs(in.b);
                Push(XfaFcCallBuiltin(in.a, args));
                break;
            }
            case TXfaFcOp::UCALL:
                Call(in.a, in.b);
                break;
            case TXfaFcOp::HCALL: {
                // The operand indexes the constant table, whose entry holds the function's name as
                // text.
                const std::string& name = p_.constants[Index(p_.constants, in.a)].text;
                std::vector<TXfaValue> args = TakeArgs(in.b);
                // Stays false without a host, and a host must set it to claim the call; otherwise
                // the name is reported as unknown.
                bool handled = false;
                TXfaValue result;
                if (host_ != nullptr) result = host_->CallBuiltin(name, args, handled);
                if (!handled) XfaFcErr(kXfaFcErrFunction, 0, "Unknown function \"" + name + "\"");
                Push(std::move(result));
                break;
            }
            case TXfaFcOp::FUNCRET:
                if (returnDepth_ == 0) XfaFcErr(kXfaFcErrInternal, 0, kUnderflow);
                // Just the program counter is restored. The function's result is whatever its body
                // left on the operand stack.
                pc_ = returns_[--returnDepth_];
                break;
            case TXfaFcOp::RET:
                // One value must remain, neither more nor fewer; anything else means that pushes
                // and pops did not balance.
                if (depth_ != 1) XfaFcErr(kXfaFcErrInternal, 0, kImbalance);
                depth_ = 0;
                return std::move(stack_[0]);
            default:
                // Unknown instructions do nothing but still count as a step.
                break;
        }
    }
}

}  // namespace

// The buffers belong to the VM object and are reused, so a second Execute on the same object must
// not start while one is running, for instance from a host callback.
TXfaValue TXfaFcVM::Execute(const TXfaFcProgram& program, IXfaScriptHost* host, const XfaNode* node) {
    // The stack keeps its grown size between runs. Old values in it are out of reach, since a new
    // TRun starts at depth 0.
    if (stack_.size() < 32) stack_.resize(32);
    // Resets every variable to null, so nothing carries over from the previous run. A negative
    // slot count is treated as zero.
    slots_.assign(static_cast<size_t>(program.slotCount > 0 ? program.slotCount : 0), XfaVNull());
    returns_.assign(8, 0);
    TRun run(program, host, node, stack_, slots_, returns_, hasDeadline_ ? &deadline_ : nullptr);
    return run.Run();
}

}  // namespace zorva
