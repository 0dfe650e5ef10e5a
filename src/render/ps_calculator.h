#pragma once

// The calculator language of type 4 functions: numbers, the operators of
// that language and procedures in braces, which only "if" and "ifelse" run.
// A program is parsed once into blocks; evaluation (EvalPSBlock)
// never fails: a missing operand counts as 0 and operations that would be
// errors give a fixed value.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace zorva {

enum PSOp : int32_t {
    kPSNumber = 0,
    kPSProcedure = 1,
    kPSAbs = 2,
    kPSAdd,
    kPSAtan,
    kPSCeiling,
    kPSCos,
    kPSCvi,
    kPSCvr,
    kPSDiv,
    kPSExp,
    kPSFloor,
    kPSIdiv,
    kPSLn,
    kPSLog,
    kPSMod,
    kPSMul,
    kPSNeg,
    kPSRound,
    kPSSin,
    kPSSqrt,
    kPSSub,
    kPSTruncate,
    kPSAnd,
    kPSBitshift,
    kPSEq,
    kPSFalse,
    kPSGe,
    kPSGt,
    kPSLe,
    kPSLt,
    kPSNe,
    kPSNot,
    kPSOr,
    kPSTrue,
    kPSXor,
    kPSIf,
    kPSIfelse,
    kPSCopy,
    kPSDup,
    kPSExch,
    kPSIndex,
    kPSPop,
    kPSRoll = 43,
};

struct PSBlock;

struct PSInstr {
    PSOp Op = kPSNumber;
    double Num = 0;                  // the number kPSNumber pushes
    const PSBlock* Block = nullptr;  // the procedure kPSProcedure pushes; not owned
};

struct PSBlock {
    std::vector<PSInstr> Instrs;
};

// An evaluation stops, and its function gives no value, when the operand
// stack would grow more than this many values above the depth it started
// with. Real programs stay far below it.
inline constexpr size_t kPSMaxOperands = 1000;

// The opcode of an operator name already in lower case; -1 for any other name.
int32_t PSOpFromName(std::string_view lowered);

// Parses a program text in one pass. blocks receives every procedure made,
// in the order of its opening brace (the caller owns them); root the last
// outermost procedure that was closed, or null. True when an outermost
// procedure was closed and no brace was closed that was never opened.
// Nesting costs heap, not stack.
bool ParsePSCalculator(std::string_view text, const PSBlock*& root,
                       std::vector<std::unique_ptr<PSBlock>>& blocks);

// Runs one calculator procedure on the two stacks, changing them in
// place; a null block does nothing. False when the operand stack would
// outgrow its bound: the evaluation stops there and has no value.
bool EvalPSBlock(const PSBlock* block, std::vector<double>& operands,
                 std::vector<const PSBlock*>& procedures);

}  // namespace zorva
