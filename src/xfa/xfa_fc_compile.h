#pragma once

// Compilation of one FormCalc script into the flat instruction list of the
// FormCalc machine, with the tables its instructions index.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xfa/xfa_value.h"

namespace zorva {

struct TXfaFcInstr {
    TXfaFcOp op = TXfaFcOp::PUSHC;
    int32_t a = 0;  // constant, SOM reference, slot, jump target, built-in or function index
    int32_t b = 0;  // argument count of the calls; 0 otherwise

    bool operator==(const TXfaFcInstr&) const = default;
};

// A function declared with "func" at the top level of the script.
struct TXfaFcFuncEntry {
    std::string name;  // as written
    int32_t paramCount = 0;
    int32_t entry = -1;      // first instruction of the body; -1 until compiled
    int32_t firstSlot = -1;  // slot of the first parameter; -1 until compiled
};

// A compiled script. It keeps no link to the syntax tree and may run any
// number of times.
struct TXfaFcProgram {
    std::vector<TXfaFcInstr> code;  // runs from index 0 to a RET
    std::vector<TXfaValue> constants;
    std::vector<TXfaSomDescriptor> somRefs;
    std::vector<TXfaFcFuncEntry> functions;  // in declaration order
    int32_t slotCount = 0;
    std::string source;
};

// Bounds that keep a hostile script from making the compiler build without
// limit: "foreach" compiles its body once per list expression, so nested
// loops multiply the code. Past any of them compilation fails with kind 1
// and kXfaFcTooLargeMessage at the construct being compiled.
inline constexpr size_t kXfaFcMaxInstructions = size_t{1} << 21;
inline constexpr int32_t kXfaFcMaxSlots = int32_t{1} << 20;
inline constexpr size_t kXfaFcMaxSomBytes = size_t{64} << 20;
inline constexpr const char* kXfaFcTooLargeMessage = "Script too large to compile";

// Parses and compiles `source`. Throws EXfaFcError: the syntax errors of the
// parser, and compile errors of kind 1 (misplaced break or continue, a
// function declared below the top level) and kind 4 (argument counts), each
// positioned at the offending construct.
std::unique_ptr<TXfaFcProgram> XfaFcCompile(std::string_view source);

}  // namespace zorva
