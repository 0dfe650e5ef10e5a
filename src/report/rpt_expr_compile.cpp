/*
 * Compiles a report expression into a linear program for a stack machine. RptCompileExpr parses
 * the text and hands the tree to a TEmitter, whose Build walks it with CompileNode and ends the
 * program with OpHalt. CompileNode first asks TryFold for a constant and emits a single push if
 * there is one, otherwise it emits operands before their operator. Forward jumps are emitted with
 * target 0 and patched once the target index is known. Aggregate arguments become separate
 * programs, each built by its own emitter and offered to the aggregate resolver.
 */
#include "report/rpt_expr_compile.h"

#include <cstddef>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "report/rpt_error.h"
#include "report/rpt_expr_ast.h"
#include "report/rpt_expr_parse.h"

namespace zorva {

namespace {

constexpr int32_t kErrSyntax = 3001;
constexpr int32_t kErrUnknown = 3002;
constexpr int32_t kErrArgCount = 3003;

// The length test comes first, so most names are turned down without building an upper-case copy.
bool IsSetVarName(const std::string& name) { return name.size() == 6 && AnsiUpperCase(name) == "SETVAR"; }

// Same kind and same payload; numbers compare as doubles, so 0.0 and -0.0
// share a slot and a NaN never matches.
bool SameConst(const TRptValue& x, const TRptValue& y) {
    // The kind is part of the identity: integer 1 and float 1.0 get separate slots, so sharing a
    // slot cannot change a constant's type.
    if (x.kind != y.kind) return false;
    switch (x.kind) {
        case kRptVNull:
            return true;
        case kRptVBool:
            return x.boolean == y.boolean;
        case kRptVInt:
            return x.integer == y.integer;
        case kRptVFloat:
        case kRptVDate:
            return x.number == y.number;
        case kRptVStr:
            return x.text == y.text;
    }
    return false;
}

// Must cover the same arithmetic and comparison operators as ApplyBinary, or an expression could
// compile with constants and fail with fields. AND and OR are absent because CompileNode emits
// them with a jump.
TRptOp BinaryOp(TRptTokenKind op) {
    switch (op) {
        case kRptTkPlus:
            return OpAdd;
        case kRptTkMinus:
            return OpSub;
        case kRptTkTimes:
            return OpMul;
        case kRptTkDivide:
            return OpDiv;
        case kRptTkPercent:
        case kRptTkMod:
            return OpMod;
        case kRptTkPower:
            return OpPow;
        case kRptTkEq:
            return OpEq;
        case kRptTkNe:
            return OpNe;
        case kRptTkLt:
            return OpLt;
        case kRptTkLe:
            return OpLe;
        case kRptTkGt:
            return OpGt;
        case kRptTkGe:
            return OpGe;
        default:
            // Only the operator code is at hand here, so the position is given as 0, unknown.
            ExprErr(kErrSyntax, 0, "Unsupported binary operator");
    }
}

// The value operation of a binary operator other than AND and OR.
TRptValue ApplyBinary(TRptTokenKind op, const TRptValue& l, const TRptValue& r) {
    switch (op) {
        case kRptTkPlus:
            return ValAdd(l, r);
        case kRptTkMinus:
            return ValSub(l, r);
        case kRptTkTimes:
            return ValMul(l, r);
        case kRptTkDivide:
            return ValDivide(l, r);
        case kRptTkPercent:
        case kRptTkMod:
            return ValMod(l, r);
        case kRptTkPower:
            return ValPow(l, r);
        case kRptTkEq:
            return ValCompare(kRptCmpEq, l, r);
        case kRptTkNe:
            return ValCompare(kRptCmpNe, l, r);
        case kRptTkLt:
            return ValCompare(kRptCmpLt, l, r);
        case kRptTkLe:
            return ValCompare(kRptCmpLe, l, r);
        case kRptTkGt:
            return ValCompare(kRptCmpGt, l, r);
        case kRptTkGe:
            return ValCompare(kRptCmpGe, l, r);
        // Reached from TryFold when both sides are constant; in other cases CompileNode emits the
        // jump form.
        case kRptTkAnd:
            return ValAnd3(l, r);
        case kRptTkOr:
            return ValOr3(l, r);
        default:
            // TryFold catches this error and leaves the node unfolded, so the user sees the one
            // BinaryOp raises when the node is compiled.
            ExprErr(kErrSyntax, 0, "Unsupported binary operator");
    }
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// Name and argument count decide together: MAX(x) qualifies, but MAX(x, y) does not and is looked
// up as an ordinary function. COUNT is the one name also accepted without arguments.
bool RptIsAggregateCall(const std::string& name, int32_t argumentCount) {
    const std::string upper = AnsiUpperCase(name);
    if (upper == "COUNT") return argumentCount == 0 || argumentCount == 1;
    if (argumentCount != 1) return false;
    return upper == "SUM" || upper == "AVG" || upper == "MIN" || upper == "MAX" || upper == "FIRST" ||
           upper == "LAST" || upper == "DISTINCT" || upper == "COUNTDISTINCT";
}

TEmitter::TEmitter(IRptExprResolver* resolver, IRptAggResolver* aggResolver, IRptFuncTable* userFuncs,
                   IRptFuncTable* builtins)
    : resolver_(resolver), aggResolver_(aggResolver), userFuncs_(userFuncs), builtins_(builtins) {}

// Use a fresh emitter for each program, as the callers here do: instructions are appended to what
// the emitter already holds, and jump targets are indexes from its start. The tree must stay alive
// meanwhile, because folds_ is keyed by node address.
std::unique_ptr<TRptExprProgram> TEmitter::Build(const TRptAstNode& tree, const std::string& source) {
    CompileNode(tree);
    Emit(OpHalt, 0, 0);
    auto program = std::make_unique<TRptExprProgram>();
    program->instructions = instructions_;
    program->constants = constants_;
    program->source = source;
    return program;
}

int32_t TEmitter::Here() const { return static_cast<int32_t>(instructions_.size()); }

int32_t TEmitter::Emit(TRptOp op, int32_t a, int32_t b) {
    // Every node emits a bounded number of instructions and the parser
    // bounds the text's nodes by its length, so this cannot overflow int32.
    const int32_t index = Here();
    instructions_.push_back(TRptInstr{op, a, b});
    return index;
}

// Returns the slot of an equal constant if there is one, so a value used repeatedly is stored
// once. The search is linear in the number of distinct constants.
int32_t TEmitter::AddConst(const TRptValue& v) {
    for (size_t i = 0; i < constants_.size(); ++i) {
        if (SameConst(constants_[i], v)) return static_cast<int32_t>(i);
    }
    constants_.push_back(v);
    return static_cast<int32_t>(constants_.size() - 1);
}

// Recurses once per tree level; the parser keeps trees at most
// kRptMaxTreeHeight tall, and each node's result is kept so that the
// repeated asks of CompileNode cost nothing.
bool TEmitter::TryFold(const TRptAstNode& node, TRptValue& v) {
    // An empty optional records that the node was tried and is not constant, which differs from a
    // stored null value. On a false return v is left as it was.
    const auto known = folds_.find(&node);
    if (known != folds_.end()) {
        if (!known->second) return false;
        v = *known->second;
        return true;
    }
    std::optional<TRptValue> result;
    if (node.kind == kRptAstLiteral) {
        result = node.value;
    } else if (node.kind == kRptAstUnary && node.children.size() == 1) {
        TRptValue operand;
        if (TryFold(*node.children[0], operand)) {
            try {
                result = node.op == kRptTkNot ? ValNot(operand) : ValNeg(operand);
            } catch (const ERptExprError&) {
                // Left to run time: the error surfaces only if this code runs.
            }
        }
    } else if (node.kind == kRptAstBinary && node.children.size() == 2) {
        TRptValue left;
        TRptValue right;
        // Both sides must be constant. In (2*3)+x the product folds to 6, but the sum does not, so
        // the program pushes 6, loads x and adds.
        if (TryFold(*node.children[0], left) && TryFold(*node.children[1], right)) {
            try {
                // A failing operation leaves result empty, so CompileNode emits the operands and
                // the operator instead and the error waits for run time.
                result = ApplyBinary(node.op, left, right);
            } catch (const ERptExprError&) {
            }
        }
    }
    const bool folded = result.has_value();
    // The value is copied out before the next line moves result into the cache.
    if (folded) v = *result;
    folds_.emplace(&node, std::move(result));
    return folded;
}

// Recurses once per tree level (at most kRptMaxTreeHeight, bounded by the
// parser); argument programs of aggregates continue on the same bound.
void TEmitter::CompileNode(const TRptAstNode& node) {
    TRptValue folded;
    if (TryFold(node, folded)) {
        Emit(OpPushConst, AddConst(folded), 0);
        return;
    }
    switch (node.kind) {
        case kRptAstLiteral:
            Emit(OpPushConst, AddConst(node.value), 0);
            return;
        case kRptAstIdent: {
            bool isField = false;
            int32_t slot = 0;
            // Without a resolver no identifier can be known, so an expression that names one is
            // refused with 3002.
            if (resolver_ == nullptr || !resolver_->Resolve(node.name, isField, slot)) {
                ExprErr(kErrUnknown, node.position, "Unknown identifier " + Quoted(node.name));
            }
            Emit(isField ? OpLoadField : OpLoadVar, slot, 0);
            return;
        }
        case kRptAstUnary:
            // Child access through at() makes a node with too few children raise std::out_of_range
            // instead of reading past the vector.
            CompileNode(*node.children.at(0));
            Emit(node.op == kRptTkNot ? OpNot : OpNeg, 0, 0);
            return;
        case kRptAstBinary: {
            if (node.op == kRptTkAnd || node.op == kRptTkOr) {
                const bool isAnd = node.op == kRptTkAnd;
                CompileNode(*node.children.at(0));
                // The jump lets the left value settle the result without running the right side.
                // For a and b with two fields the code is 0 load a, 1 OpAndJump to 4, 2 load b, 3
                // OpAnd, 4 OpHalt; the target lies past OpAnd because that instruction needs both
                // operands.
                const int32_t jump = Emit(isAnd ? OpAndJump : OpOrJump, 0, 0);
                CompileNode(*node.children.at(1));
                Emit(isAnd ? OpAnd : OpOr, 0, 0);
                instructions_[jump].a = Here();
                return;
            }
            CompileNode(*node.children.at(0));
            CompileNode(*node.children.at(1));
            Emit(BinaryOp(node.op), 0, 0);
            return;
        }
        case kRptAstIf: {
            CompileNode(*node.children.at(0));
            // For if(x, 1, 2) the code is 0 load x, 1 OpJumpIfFalse to 4, 2 push 1, 3 OpJump to 5,
            // 4 push 2, 5 OpHalt. One branch runs, so one value is left, and an error in the other
            // branch does not surface.
            const int32_t toElse = Emit(OpJumpIfFalse, 0, 0);
            CompileNode(*node.children.at(1));
            const int32_t toEnd = Emit(OpJump, 0, 0);
            instructions_[toElse].a = Here();
            CompileNode(*node.children.at(2));
            instructions_[toEnd].a = Here();
            return;
        }
        case kRptAstCase:
            CompileCase(node);
            return;
        case kRptAstCall:
            CompileCall(node);
            return;
    }
    ExprErr(kErrSyntax, node.position, "Unsupported expression node");
}

// For case x when 1 then 'a' end the code is 0 load x, 1 OpDup, 2 push 1, 3 OpEq, 4 OpJumpIfFalse
// to 8, 5 OpPop, 6 push 'a', 7 OpJump to 10, 8 OpPop, 9 push null, 10 OpHalt. The subject is
// popped once on either path, so just the result stays on the stack.
void TEmitter::CompileCase(const TRptAstNode& node) {
    const size_t count = node.children.size();
    size_t first = node.hasSubject ? 1 : 0;
    const size_t extra = first + (node.hasElse ? 1 : 0);
    if (count < extra) ExprErr(kErrSyntax, node.position, "Malformed CASE");
    // With a subject, two branches and an ELSE there are 6 children, 2 of them extra, which leaves
    // 2 pairs. The check above keeps this unsigned subtraction from wrapping around.
    const size_t pairs = (count - extra) / 2;
    std::vector<int32_t> exits;
    exits.reserve(pairs);
    if (node.hasSubject) CompileNode(*node.children[0]);
    for (size_t i = 0; i < pairs; ++i, first += 2) {
        if (node.hasSubject) {
            // The subject is evaluated once and compared with OpEq, so a
            // null on either side never matches.
            Emit(OpDup, 0, 0);
            CompileNode(*node.children[first]);
            Emit(OpEq, 0, 0);
            const int32_t next = Emit(OpJumpIfFalse, 0, 0);
            // The subject is dropped before the THEN value is pushed; popping afterwards would
            // remove the result instead.
            Emit(OpPop, 0, 0);
            CompileNode(*node.children[first + 1]);
            exits.push_back(Emit(OpJump, 0, 0));
            instructions_[next].a = Here();
        } else {
            CompileNode(*node.children[first]);
            const int32_t next = Emit(OpJumpIfFalse, 0, 0);
            CompileNode(*node.children[first + 1]);
            exits.push_back(Emit(OpJump, 0, 0));
            instructions_[next].a = Here();
        }
    }
    // Reached when no branch matched, with the subject still on the stack.
    if (node.hasSubject) Emit(OpPop, 0, 0);
    if (node.hasElse) {
        CompileNode(*node.children[count - 1]);
    } else {
        // A CASE without ELSE must still leave one value, and that value is null.
        Emit(OpPushConst, AddConst(RVNull()), 0);
    }
    // The end is known only now, after the ELSE part, so the exits of the branches are patched
    // together.
    for (const int32_t exit : exits) instructions_[exit].a = Here();
}

// The lookup order settles name clashes: SetVar, then aggregates, then built-in functions, then
// user functions. A user function that shares its name with a built-in one is therefore not
// reached while a built-in table is present.
void TEmitter::CompileCall(const TRptAstNode& node) {
    if (IsSetVarName(node.name)) {
        CompileSetVar(node);
        return;
    }
    if (TryAggregate(node)) return;
    if (builtins_ != nullptr) {
        const int32_t id = builtins_->Find(node.name);
        if (id >= 0) {
            CompileFuncCall(node, *builtins_, id, OpCallBuiltin);
            return;
        }
    }
    const int32_t id = userFuncs_ != nullptr ? userFuncs_->Find(node.name) : -1;
    if (id < 0) ExprErr(kErrUnknown, node.position, "Unknown function " + Quoted(node.name));
    CompileFuncCall(node, *userFuncs_, id, OpCallUser);
}

void TEmitter::CompileSetVar(const TRptAstNode& node) {
    if (node.children.size() != 2) ExprErr(kErrArgCount, node.position, "SetVar expects (name, value)");
    const TRptAstNode& nameNode = *node.children[0];
    // Only a literal: a name that folds to a string would still be an
    // expression, and the variable must be known at compile time.
    if (nameNode.kind != kRptAstLiteral || nameNode.value.kind != kRptVStr) {
        ExprErr(kErrSyntax, node.position, "SetVar name must be a string literal");
    }
    const std::string& name = nameNode.value.text;
    bool isField = false;
    int32_t slot = 0;
    // The name must resolve to a variable; a field of that name is refused too, since the store
    // below takes a variable slot.
    if (resolver_ == nullptr || !resolver_->Resolve(name, isField, slot) || isField) {
        ExprErr(kErrUnknown, node.position, "Unknown variable " + Quoted(name) + " in SetVar");
    }
    CompileNode(*node.children[1]);
    Emit(OpStoreVar, slot, 0);
}

// Returns false when the call is no aggregate or the resolver declines it, and CompileCall then
// tries the function tables. The argument is compiled before the resolver is asked, so an unknown
// name inside it raises at once.
bool TEmitter::TryAggregate(const TRptAstNode& node) {
    const auto count = static_cast<int32_t>(node.children.size());
    if (aggResolver_ == nullptr || !RptIsAggregateCall(node.name, count)) return false;
    std::string text;
    std::unique_ptr<TRptExprProgram> program;
    if (count == 1) {
        text = UnparseAst(node.children[0].get());
        program = CompileArgProgram(*node.children[0]);
    } else {
        // COUNT() counts rows: its argument is the constant 1.
        TRptAstNode one;
        one.kind = kRptAstLiteral;
        one.value = RVInt(1);
        text = "1";
        TEmitter emitter(resolver_, aggResolver_, userFuncs_, builtins_);
        program = emitter.Build(one, text);
    }
    int32_t slot = 0;
    if (!aggResolver_->ResolveAggregate(AnsiUpperCase(node.name), text, program, slot)) return false;
    // At run time an aggregate is just a field load: its value is read from the slot the resolver
    // assigned, and the argument program is not part of this one.
    Emit(OpLoadField, slot, 0);
    return true;
}

void TEmitter::CompileFuncCall(const TRptAstNode& node, IRptFuncTable& table, int32_t id, TRptOp op) {
    const auto count = static_cast<int32_t>(node.children.size());
    int32_t minArgs = 0;
    int32_t maxArgs = -1;
    table.GetDef(id, minArgs, maxArgs);
    // A negative maxArgs means no upper limit. With limits 1 and 2, a call with 3 arguments raises
    // 3003 and the text "expects 1..2 arguments, got 3".
    if (count < minArgs || (maxArgs >= 0 && count > maxArgs)) {
        ExprErr(kErrArgCount, node.position,
                node.name + " expects " + IntToStr(minArgs) + ".." + IntToStr(maxArgs) + " arguments, got " +
                    IntToStr(count));
    }
    // Arguments are pushed from left to right, and the call instruction carries their count
    // because functions may accept a range of counts.
    for (const auto& argument : node.children) CompileNode(*argument);
    Emit(op, id, count);
}

std::unique_ptr<TRptExprProgram> TEmitter::CompileArgProgram(const TRptAstNode& node) {
    // A separate emitter gives the argument its own constants and instruction indexes, so its jump
    // targets count from 0 and the outer program is not disturbed.
    TEmitter emitter(resolver_, aggResolver_, userFuncs_, builtins_);
    return emitter.Build(node, UnparseAst(&node));
}

std::unique_ptr<TRptExprProgram> RptCompileExpr(const std::string& text, IRptExprResolver* resolver,
                                                IRptFuncTable* userFuncs, IRptFuncTable* builtins) {
    const std::unique_ptr<TRptAstNode> tree = RptParseExpr(text);
    // With no resolver there is no aggregate resolver either, so a name such as SUM goes straight
    // to the function tables.
    IRptAggResolver* aggResolver = resolver != nullptr ? resolver->AsAggResolver() : nullptr;
    TEmitter emitter(resolver, aggResolver, userFuncs, builtins);
    // The program keeps the original text as its source, while aggregate arguments keep their
    // canonical text. The tree is freed on return.
    return emitter.Build(*tree, text);
}

}  // namespace zorva
