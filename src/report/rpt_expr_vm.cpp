/*
 * Runs a compiled expression program on a value stack and returns the single value left at the
 * halt. Execute fetches instructions in a loop: loads push values, operators replace their
 * operands by the result, and jumps overwrite the program counter. The stack outlives a run so
 * that its slots are reused, which is why a run is refused while another is under way. Operand
 * counts, constant indexes and the program's end are checked as the program runs.
 */
#include "report/rpt_expr_vm.h"

#include <cstddef>
#include <utility>

#include "report/rpt_error.h"

namespace zorva {

namespace {

constexpr int32_t kErrInternal = 3006;
constexpr int32_t kErrStepLimit = 3007;
constexpr size_t kMinStack = 32;

[[noreturn]] void Imbalance() { ExprErr(kErrInternal, 0, "VM stack imbalance (internal)"); }

IRptExprHost& NeedHost(IRptExprHost* host) {
    if (host == nullptr) ExprErr(kErrInternal, 0, "Field or variable access without host (internal)");
    return *host;
}

// Clears the running mark however the execution ends.
class TRunning {
public:
    // Must be built after the check for a running execution: the destructor clears the flag
    // unconditionally, so a guard of a refused inner call would clear the outer execution's mark.
    explicit TRunning(bool& flag) : flag_(flag) { flag_ = true; }
    ~TRunning() { flag_ = false; }
    TRunning(const TRunning&) = delete;
    TRunning& operator=(const TRunning&) = delete;

private:
    bool& flag_;
};

}  // namespace

TRptExprVM::TRptExprVM(IRptFuncTable* builtins) : builtins_(builtins), stack_(kMinStack) {}

// The value is taken by copy because the resize may move the stack: OpDup passes one of its own
// slots, and a reference to it would dangle. Capacity grows from 32 to 80, then 176.
void TRptExprVM::Push(TRptValue value) {
    if (sp_ == stack_.size()) stack_.resize(stack_.size() * 2 + 16);
    stack_[sp_++] = std::move(value);
}

void TRptExprVM::Need(size_t count) const {
    // Only a hand-made program can underflow; the compiler's never do.
    if (sp_ < count) Imbalance();
}

// With sp_ at 5 and a count of 2, slots 3 and 4 are moved out in that order and sp_ becomes 3. A
// negative count is refused before the cast would make it huge.
std::vector<TRptValue> TRptExprVM::PopArgs(int32_t count) {
    if (count < 0) Imbalance();
    Need(static_cast<size_t>(count));
    const size_t first = sp_ - static_cast<size_t>(count);
    std::vector<TRptValue> args;
    args.reserve(static_cast<size_t>(count));
    for (size_t i = first; i < sp_; ++i) args.push_back(std::move(stack_[i]));
    sp_ = first;
    return args;
}

TRptValue TRptExprVM::Execute(const TRptExprProgram& program, IRptExprHost* host) {
    // Reusing the stack from inside a host callback would overwrite the
    // values of the execution that made the call.
    if (running_) ExprErr(kErrInternal, 0, "Expression machine is already running (internal)");
    TRunning running(running_);
    if (stack_.size() < kMinStack) stack_.resize(kMinStack);
    // An execution ended by an exception leaves its values behind; this drops them.
    sp_ = 0;
    size_t pc = 0;
    // Starting at 1 makes the check after the millionth instruction fail, as the count is then
    // 1000001. A halt in that millionth place still returns, since it leaves before the check.
    int64_t steps = 1;
    const std::vector<TRptInstr>& code = program.instructions;
    const std::vector<TRptValue>& pool = program.constants;
    for (;;) {
        if (pc >= code.size()) ExprErr(kErrInternal, 0, "Program ends without halt (internal)");
        const TRptInstr& in = code[pc++];
        switch (in.op) {
            case OpPushConst:
                if (in.a < 0 || static_cast<size_t>(in.a) >= pool.size()) {
                    ExprErr(kErrInternal, 0, "Constant index out of range (internal)");
                }
                Push(pool[static_cast<size_t>(in.a)]);
                break;
            case OpLoadField:
                Push(NeedHost(host).GetField(in.a));
                break;
            case OpLoadVar:
                Push(NeedHost(host).GetVar(in.a));
                break;
            case OpStoreVar:
                // The value is read without being popped, so a store still yields it as its
                // result.
                Need(1);
                NeedHost(host).SetVarValue(in.a, stack_[sp_ - 1]);
                break;
            case OpAdd:
            case OpSub:
            case OpMul:
            case OpDiv:
            case OpMod:
            case OpPow:
            case OpEq:
            case OpNe:
            case OpLt:
            case OpLe:
            case OpGt:
            case OpGe:
            case OpAnd:
            case OpOr: {
                Need(2);
                // The right operand was pushed last and lies on top. The result overwrites the
                // left operand's slot, so dropping one value leaves exactly the result.
                TRptValue& left = stack_[sp_ - 2];
                const TRptValue& right = stack_[sp_ - 1];
                switch (in.op) {
                    case OpAdd:
                        left = ValAdd(left, right);
                        break;
                    case OpSub:
                        left = ValSub(left, right);
                        break;
                    case OpMul:
                        left = ValMul(left, right);
                        break;
                    case OpDiv:
                        left = ValDivide(left, right);
                        break;
                    case OpMod:
                        left = ValMod(left, right);
                        break;
                    case OpPow:
                        left = ValPow(left, right);
                        break;
                    case OpAnd:
                        left = ValAnd3(left, right);
                        break;
                    case OpOr:
                        left = ValOr3(left, right);
                        break;
                    default:  // the six comparisons, in TRptCmpOp order from OpEq
                        left = ValCompare(static_cast<TRptCmpOp>(in.op - OpEq), left, right);
                        break;
                }
                --sp_;
                break;
            }
            case OpNeg:
                Need(1);
                stack_[sp_ - 1] = ValNeg(stack_[sp_ - 1]);
                break;
            case OpNot:
                Need(1);
                stack_[sp_ - 1] = ValNot(stack_[sp_ - 1]);
                break;
            case OpJump:
                // Targets are absolute instruction indexes. A negative one turns into a very large
                // index, -1 into 4294967295, and is caught by the end-of-program check at the next
                // fetch.
                pc = static_cast<size_t>(static_cast<uint32_t>(in.a));
                break;
            case OpJumpIfFalse:
                Need(1);
                --sp_;
                if (!AsCond(stack_[sp_])) pc = static_cast<size_t>(static_cast<uint32_t>(in.a));
                break;
            case OpAndJump:
            case OpOrJump: {
                Need(1);
                // OpAndJump jumps on false and OpOrJump on true, where the left side alone settles
                // the result. The value stays on the stack as that result; null or the other
                // boolean falls through so that the right side can be evaluated.
                const TRptValue& top = stack_[sp_ - 1];
                if (top.kind == kRptVBool && top.boolean == (in.op == OpOrJump)) {
                    pc = static_cast<size_t>(static_cast<uint32_t>(in.a));
                }
                break;
            }
            case OpDup:
                Need(1);
                Push(stack_[sp_ - 1]);
                break;
            case OpPop:
                Need(1);
                --sp_;
                break;
            case OpCallBuiltin: {
                std::vector<TRptValue> args = PopArgs(in.b);
                if (builtins_ == nullptr)
                    ExprErr(kErrInternal, 0, "Built-in function call without table (internal)");
                Push(builtins_->Call(in.a, args));
                break;
            }
            case OpCallUser: {
                std::vector<TRptValue> args = PopArgs(in.b);
                if (host == nullptr) ExprErr(kErrInternal, 0, "User function call without host");
                Push(host->CallUser(in.a, args));
                break;
            }
            case OpHalt:
                // Anything but one remaining value means that pushes and pops did not match.
                if (sp_ != 1) Imbalance();
                sp_ = 0;
                return stack_[0];
            default:
                break;  // an unknown opcode does nothing
        }
        if (++steps > kRptVMStepLimit) {
            ExprErr(kErrStepLimit, 0, "Expression evaluation step limit exceeded");
        }
    }
}

}  // namespace zorva
