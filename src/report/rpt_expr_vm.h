#pragma once

// The stack machine that runs compiled report expressions. Everything
// outside the program (fields, variables, aggregates, host functions) is
// reached through IRptExprHost with the slots the compiler bound.

#include <cstdint>
#include <vector>

#include "report/rpt_expr_compile.h"
#include "report/rpt_value.h"

namespace zorva {

// Implemented by the data context; any operation may raise, which ends the
// execution at once.
class IRptExprHost {
public:
    virtual ~IRptExprHost() = default;
    // The current value of the field or aggregate with that slot.
    virtual TRptValue GetField(int32_t slot) = 0;
    virtual TRptValue GetVar(int32_t slot) = 0;
    virtual void SetVarValue(int32_t slot, const TRptValue& value) = 0;
    virtual TRptValue CallUser(int32_t id, const std::vector<TRptValue>& arguments) = 0;
};

// After this many executed instructions without reaching OpHalt the
// machine gives up: a hand-made program may loop.
inline constexpr int64_t kRptVMStepLimit = 1000000;

// One execution at a time: the stack is state. An evaluation started from
// a host callback needs another machine. Programs are read-only here and
// may be shared by machines.
class TRptExprVM {
public:
    // builtins runs OpCallBuiltin; it must be the table the programs were
    // compiled against, and may be null for programs without such calls.
    explicit TRptExprVM(IRptFuncTable* builtins = nullptr);

    // The program's value. host may be null for programs that read no
    // field or variable and call no host function. Raises ERptExprError.
    TRptValue Execute(const TRptExprProgram& program, IRptExprHost* host);

    // Values the stack holds between executions (at least 32, never shrunk).
    size_t StackCapacity() const { return stack_.size(); }

private:
    void Push(TRptValue value);
    // Takes the top count values off the stack, deepest first.
    std::vector<TRptValue> PopArgs(int32_t count);
    void Need(size_t count) const;

    IRptFuncTable* builtins_;
    std::vector<TRptValue> stack_;
    size_t sp_ = 0;
    bool running_ = false;
};

}  // namespace zorva
