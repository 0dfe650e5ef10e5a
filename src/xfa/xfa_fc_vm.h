#pragma once

// The FormCalc machine: the value operators of the language with their null
// and coercion rules, the routing of built-in ids to their groups, and the
// stack machine that runs a compiled program against a script host.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "xfa/xfa_fc_builtin.h"
#include "xfa/xfa_fc_compile.h"
#include "xfa/xfa_value.h"

namespace zorva {

class XfaNode;

// Instructions one run may execute, the final RET included.
inline constexpr int64_t kXfaFcMaxSteps = 1000000;
// The failure of a run stopped by its deadline (see TXfaFcVM::SetDeadline).
inline constexpr const char* kXfaFcBudgetMessage = "FormCalc script exceeded its execution budget";
// Script functions may be active this deep at once; one more call fails
// with kind 7 and kXfaFcCallDepthMessage, so runaway recursion ends early
// with a message that names it.
inline constexpr size_t kXfaFcMaxCallDepth = 10000;
inline constexpr const char* kXfaFcCallDepthMessage = "FormCalc call depth exceeded";

// Number of a value: numbers as they are, a string's trimmed text when it
// reads as a decimal number, everything else 0.
double XfaAsNum(const TXfaValue& v);
// Not null and a number other than 0; NaN is true.
bool XfaValTruthy(const TXfaValue& v);

// Operators. Integers wrap in 64 bits; see the rules in the source.
TXfaValue XfaValAdd(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValSub(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValMul(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValDiv(const TXfaValue& a, const TXfaValue& b);  // kind 5 on a zero divisor
TXfaValue XfaValMod(const TXfaValue& a, const TXfaValue& b);  // kind 5 on a zero divisor
TXfaValue XfaValNeg(const TXfaValue& a);
TXfaValue XfaValNot(const TXfaValue& a);
TXfaValue XfaValEq(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValNe(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValLT(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValLE(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValGT(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValGE(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValAndCoerce(const TXfaValue& a, const TXfaValue& b);
TXfaValue XfaValOrCoerce(const TXfaValue& a, const TXfaValue& b);
// -1, 0 or 1 for two non-null values: strings by unsigned bytes, anything
// else by number (0 when either is NaN).
int XfaRelCompare(const TXfaValue& a, const TXfaValue& b);

// Calls built-in `id` of XfaFcBuiltins with evaluated arguments; kind 2
// "Unknown builtin id <id>" outside the table.
TXfaValue XfaFcCallBuiltin(int id, XfaFcArgs args);

class TXfaFcVM {
public:
    // Runs `program` for the form node `node` (passed to the host with every
    // SOM reference) and returns the script's value. `host` may be null,
    // and then every SOM read or write fails. Throws EXfaFcError at position
    // 0; writes already made through the host stay made. Program and host
    // are borrowed for the run only.
    TXfaValue Execute(const TXfaFcProgram& program, IXfaScriptHost* host, const XfaNode* node);

    // Runs after this also end, with kind 6, once the monotonic clock passes
    // `deadline`: the step limit bounds one script, this the time a caller
    // shares between many.
    void SetDeadline(std::chrono::steady_clock::time_point deadline) {
        deadline_ = deadline;
        hasDeadline_ = true;
    }

private:
    // Kept from run to run, so a machine that runs many scripts allocates
    // its stack once.
    std::vector<TXfaValue> stack_;
    std::vector<TXfaValue> slots_;
    std::vector<int32_t> returns_;
    std::chrono::steady_clock::time_point deadline_{};
    bool hasDeadline_ = false;
};

}  // namespace zorva
