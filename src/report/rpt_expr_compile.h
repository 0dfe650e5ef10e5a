#pragma once

// The expression compiler: turns a report expression into a flat stack
// program for TRptExprVM. Names are bound once here through the resolver
// interfaces, constant subtrees are folded with the value operations, and
// inline aggregate calls become separately compiled argument programs that
// an aggregate resolver takes over.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/rpt_value.h"

namespace zorva {

struct TRptAstNode;

enum TRptOp : int32_t {
    OpPushConst = 0,
    OpLoadField = 1,
    OpLoadVar = 2,
    OpStoreVar = 3,
    OpAdd = 4,
    OpSub = 5,
    OpMul = 6,
    OpDiv = 7,
    OpMod = 8,
    OpPow = 9,
    OpNeg = 10,
    OpEq = 11,
    OpNe = 12,
    OpLt = 13,
    OpLe = 14,
    OpGt = 15,
    OpGe = 16,
    OpNot = 17,
    OpAnd = 18,
    OpOr = 19,
    OpJump = 20,
    OpJumpIfFalse = 21,
    OpAndJump = 22,
    OpOrJump = 23,
    OpDup = 24,
    OpPop = 25,
    OpCallBuiltin = 26,
    OpCallUser = 27,
    OpHalt = 28,
};

struct TRptInstr {
    TRptOp op = OpHalt;
    int32_t a = 0;  // pool index, slot, jump target (absolute) or function id
    int32_t b = 0;  // argument count of a call
};

struct TRptExprProgram {
    std::vector<TRptInstr> instructions;  // always ends with OpHalt
    std::vector<TRptValue> constants;     // the pool OpPushConst indexes
    std::string source;                   // the text compiled; canonical text for an argument program
};

// Takes over inline aggregate calls: the data context turns each into an
// aggregate field whose running value the program reads as a field.
class IRptAggResolver {
public:
    virtual ~IRptAggResolver() = default;
    // name is upper-cased ("SUM", "COUNTDISTINCT"); argumentText is the
    // argument's canonical text, the aggregate's identity. To accept, move
    // the program out of argumentProgram, set slot and return true; on false
    // the compiler destroys the program.
    virtual bool ResolveAggregate(const std::string& name, const std::string& argumentText,
                                  std::unique_ptr<TRptExprProgram>& argumentProgram, int32_t& slot) = 0;
};

// Binds the names of an expression. The slot is opaque to the compiler and
// comes back unchanged at run time.
class IRptExprResolver {
public:
    virtual ~IRptExprResolver() = default;
    // name as written, dots included. isField true: read with OpLoadField;
    // false: a variable, read with OpLoadVar and written with OpStoreVar.
    virtual bool Resolve(const std::string& name, bool& isField, int32_t& slot) = 0;
    // The aggregate resolver that goes with this one, or null.
    virtual IRptAggResolver* AsAggResolver() = 0;
};

// A table of callable functions by name: the built-in functions and the
// host-function registry each provide one. The compiler only looks names
// and argument ranges up; the machine calls built-ins through Call.
class IRptFuncTable {
public:
    virtual ~IRptFuncTable() = default;
    // The function's id, or -1 when the name is unknown (ASCII case ignored).
    virtual int32_t Find(const std::string& name) = 0;
    // The argument range of an id from Find; a negative maximum means none.
    virtual void GetDef(int32_t id, int32_t& minArgs, int32_t& maxArgs) = 0;
    virtual TRptValue Call(int32_t id, const std::vector<TRptValue>& args) = 0;
};

// Compiles text; resolver, userFuncs and builtins may each be null. A call
// that is no SetVar, no accepted aggregate, no built-in and no host function
// is a 3002 "Unknown function" error. Raises ERptExprError.
std::unique_ptr<TRptExprProgram> RptCompileExpr(const std::string& text, IRptExprResolver* resolver,
                                                IRptFuncTable* userFuncs, IRptFuncTable* builtins = nullptr);

// Whether a call of this name and argument count is an inline aggregate.
bool RptIsAggregateCall(const std::string& name, int32_t argumentCount);

// One compilation. Exposed for the aggregate argument programs it builds
// and for tests; RptCompileExpr is the entry point.
class TEmitter {
public:
    TEmitter(IRptExprResolver* resolver, IRptAggResolver* aggResolver, IRptFuncTable* userFuncs,
             IRptFuncTable* builtins);

    // Compiles the tree, ends it with OpHalt and hands out the program.
    std::unique_ptr<TRptExprProgram> Build(const TRptAstNode& tree, const std::string& source);
    void CompileNode(const TRptAstNode& node);
    // Returns the index of the new instruction.
    int32_t Emit(TRptOp op, int32_t a, int32_t b);
    // Whether the node is constant; its value in v.
    bool TryFold(const TRptAstNode& node, TRptValue& v);
    // The pool index of an equal constant, appended when there is none.
    int32_t AddConst(const TRptValue& v);
    std::unique_ptr<TRptExprProgram> CompileArgProgram(const TRptAstNode& node);

private:
    void CompileCall(const TRptAstNode& node);
    void CompileSetVar(const TRptAstNode& node);
    bool TryAggregate(const TRptAstNode& node);
    void CompileFuncCall(const TRptAstNode& node, IRptFuncTable& table, int32_t id, TRptOp op);
    void CompileCase(const TRptAstNode& node);
    int32_t Here() const;

    IRptExprResolver* resolver_;
    IRptAggResolver* aggResolver_;
    IRptFuncTable* userFuncs_;
    IRptFuncTable* builtins_;
    std::vector<TRptInstr> instructions_;
    std::vector<TRptValue> constants_;
    // Fold results by node: CompileNode asks at every level, and without
    // this a tall chain would be folded again for each ancestor.
    std::unordered_map<const TRptAstNode*, std::optional<TRptValue>> folds_;
};

}  // namespace zorva
