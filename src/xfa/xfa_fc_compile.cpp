// FormCalc compiler: one walk over the syntax tree emitting stack-machine
// instructions. Expressions are walked with an explicit work stack because
// left-chained operators make the tree as deep as the operator count;
// statements recurse, but only as deep as the parser lets them nest.
#include "xfa/xfa_fc_compile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <unordered_map>
#include <utility>

#include "foundation/number_text.h"
#include "xfa/xfa_fc_builtin.h"
#include "xfa/xfa_fc_parse.h"

namespace zorva {

namespace {

constexpr const char* kUnexpectedExpr = "Internal: unexpected node kind in expression context";

// Statements nest no deeper than the parser allows; this guard only keeps a
// tree built by other means from recursing without limit.
constexpr int kMaxStatementDepth = 4 * kXfaFcMaxNesting;

// Gives function names one spelling for the index, so calls match definitions whatever their ASCII
// case. Variable names do not pass through here and stay case-sensitive.
std::string AsciiLower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// Pooling key: all four fields, the number compared as a number (so -0
// meets 0); NaN constants are never pooled, as NaN equals nothing.
struct TConstKey {
    // The kind is part of the key, so the integer 1, the float 1 and the string "1" get three
    // separate constants.
    int32_t kind;
    int64_t integer;
    uint64_t numberBits;
    std::string text;

    bool operator==(const TConstKey&) const = default;
};

struct TConstKeyHash {
    // Works on the stored bits, so AddConst must turn -0 into 0 before building the key. A
    // collision costs time only, because the map still compares whole keys.
    size_t operator()(const TConstKey& k) const {
        size_t h = std::hash<std::string>()(k.text);
        h ^= std::hash<uint64_t>()(k.numberBits) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<int64_t>()(k.integer) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        h ^= std::hash<int32_t>()(k.kind) + (h << 6) + (h >> 2);
        return h;
    }
};

// Jumps of one loop waiting for their target.
struct TLoopCtx {
    std::vector<int32_t> continueJumps;
    std::vector<int32_t> breakJumps;
};

using TScope = std::unordered_map<std::string, int32_t>;

// Turns one syntax tree into code, constants, references and function entries. The rule that holds
// it together is stack balance: a statement that runs to its end leaves exactly one value, and
// CompileBlock pops the values nobody uses. STOREVAR keeps the stored value on the stack, which is
// why internal stores are followed by POP, while JF consumes its condition. Slots are numbered
// across the whole program and not reused. An error throws and leaves the emitter half filled, so
// it must then be discarded.
class TEmitter {
public:
    std::vector<TXfaFcInstr> code;
    std::vector<TXfaValue> constants;
    std::vector<TXfaSomDescriptor> somRefs;
    std::vector<TXfaFcFuncEntry> functions;
    int32_t nextSlot = 0;

    void PreScan(const TXfaFcNode& root);
    int32_t Emit(TXfaFcOp op, int32_t a = 0, int32_t b = 0);
    int32_t AddConst(const TXfaValue& v);
    void CompileBlock(const TXfaFcNode& block, bool discard, int depth);
    void CompileNode(const TXfaFcNode& node);
    void PushLoopCtx() { loops_.emplace_back(); }

private:
    int32_t Here() const { return static_cast<int32_t>(code.size()); }
    // Aims an emitted jump at the next instruction to be emitted, so call it right before emitting
    // the target.
    void Patch(int32_t at) { code[static_cast<size_t>(at)].a = Here(); }
    void PatchAll(const std::vector<int32_t>& jumps, int32_t target) {
        for (int32_t j : jumps) code[static_cast<size_t>(j)].a = target;
    }
    [[noreturn]] void Fail(int32_t kind, const std::string& message) const {
        XfaFcErr(kind, position_, message);
    }
    const TXfaFcNode& Child(const TXfaFcNode& n, size_t i) const;
    int32_t NewSlot();
    void Bind(const std::string& name, int32_t slot) { scope_[name] = slot; }
    bool IsVariable(const TXfaFcNode& ref, int32_t& slot) const;
    int32_t AddSomRef(const TXfaFcNode& ref);
    int32_t PushNull() { return Emit(TXfaFcOp::PUSHC, AddConst(XfaVNull())); }

    void CompileStatement(const TXfaFcNode& n, int depth);
    void CompileIf(const TXfaFcNode& n, int depth);
    void CompileFor(const TXfaFcNode& n, int depth);
    void CompileWhile(const TXfaFcNode& n, int depth);
    void CompileForeach(const TXfaFcNode& n, int depth);
    void CompileFunc(const TXfaFcNode& n, int depth);
    void CompileJumpOut(const TXfaFcNode& n);
    void CompileCall(const TXfaFcNode& n);

    int32_t position_ = 0;  // of the construct being compiled, for errors
    size_t somBytes_ = 0;
    std::unordered_map<TConstKey, int32_t, TConstKeyHash> constIndex_;
    std::unordered_map<std::string, int32_t> funcIndex_;  // lower-cased name -> first entry
    TScope scope_;
    std::vector<TScope> savedScopes_;
    std::vector<TLoopCtx> loops_;
};

// Registers functions ahead of code generation, so a call can come before the definition. Only
// direct children of the root are entered; a function nested deeper meets the "not pre-scanned"
// error in CompileFunc. The code address stays unset until the body is compiled.
void TEmitter::PreScan(const TXfaFcNode& root) {
    for (const auto& child : root.children) {
        if (child->kind != kFcFunc) continue;
        TXfaFcFuncEntry entry;
        entry.name = child->name;
        entry.paramCount = static_cast<int32_t>(std::min<size_t>(child->paramNames.size(), INT32_MAX));
        funcIndex_.emplace(AsciiLower(entry.name), static_cast<int32_t>(functions.size()));
        functions.push_back(std::move(entry));
    }
}

int32_t TEmitter::Emit(TXfaFcOp op, int32_t a, int32_t b) {
    // This is also what bounds the constants: each AddConst call here feeds one Emit, so the pool
    // cannot outgrow the instruction budget by more than one entry.
    if (code.size() >= kXfaFcMaxInstructions) Fail(kXfaFcErrSyntax, kXfaFcTooLargeMessage);
    code.push_back({op, a, b});
    return static_cast<int32_t>(code.size() - 1);
}

// Returns the pool index of an equal constant or appends a new one. The current size is offered as
// the index; if the key is already there, emplace keeps the old index and nothing is appended.
int32_t TEmitter::AddConst(const TXfaValue& v) {
    if (std::isnan(v.number)) {
        constants.push_back(v);
        return static_cast<int32_t>(constants.size() - 1);
    }
    TConstKey key{v.kind, v.integer, std::bit_cast<uint64_t>(v.number == 0 ? 0.0 : v.number), v.text};
    auto [it, added] = constIndex_.emplace(std::move(key), static_cast<int32_t>(constants.size()));
    if (added) constants.push_back(v);
    return it->second;
}

// Guards against a tree that lacks an expected child. The error is placed at the parent node,
// since there is no child to take a position from.
const TXfaFcNode& TEmitter::Child(const TXfaFcNode& n, size_t i) const {
    if (i >= n.children.size() || !n.children[i]) XfaFcErr(kXfaFcErrSyntax, n.position, kUnexpectedExpr);
    return *n.children[i];
}

int32_t TEmitter::NewSlot() {
    if (nextSlot >= kXfaFcMaxSlots) Fail(kXfaFcErrSyntax, kXfaFcTooLargeMessage);
    return nextSlot++;
}

// Only a bare name can be a variable: with a root, a class filter, a second step or an index the
// reference goes to the form instead. After "var x", x reads the slot, while x[0] and x.y are
// still resolved as references. So is a bare name that is not in scope.
bool TEmitter::IsVariable(const TXfaFcNode& ref, int32_t& slot) const {
    if (!ref.somRoot.empty() || ref.classFilter || ref.somSteps.size() != 1 || ref.somSteps[0].hasIndex)
        return false;
    auto it = scope_.find(ref.somSteps[0].name);
    if (it == scope_.end()) return false;
    slot = it->second;
    return true;
}

int32_t TEmitter::AddSomRef(const TXfaFcNode& ref) {
    // Equal references are not shared, so repeated code copies them; the
    // copies are what the byte budget counts.
    size_t bytes = sizeof(TXfaSomDescriptor) + ref.somRoot.size() + ref.className.size();
    for (const TXfaSomStep& s : ref.somSteps) bytes += sizeof(TXfaSomStep) + s.name.size();
    // Written as a subtraction because somBytes_ is at most the limit, so it cannot wrap, while
    // adding a huge size to somBytes_ could.
    if (bytes > kXfaFcMaxSomBytes - somBytes_) Fail(kXfaFcErrSyntax, kXfaFcTooLargeMessage);
    somBytes_ += bytes;
    TXfaSomDescriptor d;
    d.root = ref.somRoot;
    d.classFilter = ref.classFilter;
    d.className = ref.className;
    d.steps = ref.somSteps;
    somRefs.push_back(std::move(d));
    return static_cast<int32_t>(somRefs.size() - 1);
}

// Leaves the value of the last statement, or none when discard is set, as for loop bodies. An
// empty block counts as one statement worth null, so callers need no special case. For three
// statements with discard unset, the first two values are popped and the third stays.
void TEmitter::CompileBlock(const TXfaFcNode& block, bool discard, int depth) {
    if (depth > kMaxStatementDepth) XfaFcErr(kXfaFcErrSyntax, block.position, kXfaFcNestingMessage);
    position_ = block.position;
    if (block.children.empty()) {
        PushNull();
        if (discard) Emit(TXfaFcOp::POP);
        return;
    }
    const size_t count = block.children.size();
    for (size_t i = 0; i < count; ++i) {
        CompileStatement(Child(block, i), depth + 1);
        if (i + 1 < count || discard) Emit(TXfaFcOp::POP);
    }
}

void TEmitter::CompileStatement(const TXfaFcNode& n, int depth) {
    position_ = n.position;
    switch (n.kind) {
        case kFcAssign: {
            const TXfaFcNode& target = Child(n, 0);
            // The value's code comes before the store. Compiling it moves position_ to the last
            // node visited, so position_ is set back for errors raised by the store itself.
            CompileNode(Child(n, 1));
            position_ = n.position;
            int32_t slot = 0;
            if (target.kind == kFcSomRef && IsVariable(target, slot))
                Emit(TXfaFcOp::STOREVAR, slot);
            else if (target.kind == kFcSomRef)
                Emit(TXfaFcOp::SOMSET, AddSomRef(target));
            else
                XfaFcErr(kXfaFcErrSyntax, target.position, kUnexpectedExpr);
            return;
        }
        case kFcVar: {
            // The value comes first: "var x = x" reads the x outside.
            if (n.children.empty())
                PushNull();
            else
                CompileNode(Child(n, 0));
            position_ = n.position;
            // Each declaration takes a new slot, even for a name already in scope; later code then
            // sees the new one. The binding is not undone at the end of a block, so it lasts to
            // the end of the function or script.
            const int32_t slot = NewSlot();
            Bind(n.name, slot);
            Emit(TXfaFcOp::STOREVAR, slot);
            return;
        }
        case kFcIf:
            CompileIf(n, depth);
            return;
        case kFcFor:
            CompileFor(n, depth);
            return;
        case kFcWhile:
            CompileWhile(n, depth);
            return;
        case kFcForeach:
            CompileForeach(n, depth);
            return;
        case kFcFunc:
            CompileFunc(n, depth);
            return;
        case kFcBreak:
        case kFcContinue:
            CompileJumpOut(n);
            return;
        default:
            CompileNode(n);
            return;
    }
}

// Children are condition and block pairs, with the else block last. For if, elseif and else there
// are 5 children, so (5 - 1) / 2 = 2 pairs and the else block is child 4. Each JF leads to the
// next condition, and each finished block jumps to the common end. Without an else null is pushed,
// so all paths leave one value.
void TEmitter::CompileIf(const TXfaFcNode& n, int depth) {
    if (n.hasElse && n.children.empty()) XfaFcErr(kXfaFcErrSyntax, n.position, kUnexpectedExpr);
    const size_t pairs = (n.children.size() - (n.hasElse ? 1 : 0)) / 2;
    std::vector<int32_t> toEnd;
    for (size_t i = 0; i < pairs; ++i) {
        CompileNode(Child(n, 2 * i));
        const int32_t jf = Emit(TXfaFcOp::JF);
        CompileBlock(Child(n, 2 * i + 1), false, depth);
        toEnd.push_back(Emit(TXfaFcOp::JMP));
        Patch(jf);
    }
    if (n.hasElse)
        CompileBlock(Child(n, n.children.size() - 1), false, depth);
    else
        PushNull();
    PatchAll(toEnd, Here());
}

// Lays out start, bound and step, then test, body, increment and a jump back to the test. For 1
// upto 3 the body runs with 1, 2 and 3, and the test 4 <= 3 then ends the loop. A downward loop
// tests with GE and subtracts the step, so its step is written as a positive number.
void TEmitter::CompileFor(const TXfaFcNode& n, int depth) {
    // The children are start, bound, an optional step and the body, so the body moves from 2 to 3
    // when a step is given.
    const size_t bodyAt = n.hasStep ? 3 : 2;
    const TXfaFcNode& body = Child(n, bodyAt);

    const int32_t var = NewSlot();
    Bind(n.name, var);
    CompileNode(Child(n, 0));
    Emit(TXfaFcOp::STOREVAR, var);
    Emit(TXfaFcOp::POP);

    // The bound and the step are evaluated once, into hidden slots whose
    // names no script can spell ('%' cannot start an identifier).
    const int32_t end = NewSlot();
    Bind("%forto%" + IntToStr(var), end);
    CompileNode(Child(n, 1));
    Emit(TXfaFcOp::STOREVAR, end);
    Emit(TXfaFcOp::POP);

    const int32_t step = NewSlot();
    Bind("%forstep%" + IntToStr(var), step);
    if (n.hasStep)
        CompileNode(Child(n, 2));
    else
        Emit(TXfaFcOp::PUSHC, AddConst(XfaVInt(1)));
    Emit(TXfaFcOp::STOREVAR, step);
    Emit(TXfaFcOp::POP);

    const int32_t top = Here();
    Emit(TXfaFcOp::LOADVAR, var);
    Emit(TXfaFcOp::LOADVAR, end);
    Emit(n.upward ? TXfaFcOp::LE : TXfaFcOp::GE);
    const int32_t exit = Emit(TXfaFcOp::JF);

    PushLoopCtx();
    CompileBlock(body, true, depth);
    // "continue" lands on the increment. Jumping to the test instead would leave the counter
    // unchanged and repeat the same round.
    PatchAll(loops_.back().continueJumps, Here());

    Emit(TXfaFcOp::LOADVAR, var);
    Emit(TXfaFcOp::LOADVAR, step);
    Emit(n.upward ? TXfaFcOp::ADD : TXfaFcOp::SUB);
    Emit(TXfaFcOp::STOREVAR, var);
    Emit(TXfaFcOp::POP);
    Emit(TXfaFcOp::JMP, top);

    Patch(exit);
    // A "break" and a failed test meet at the same place, before the null that is the loop's
    // value. loops_.back() is fetched anew because a nested loop may have reallocated the vector.
    PatchAll(loops_.back().breakJumps, Here());
    loops_.pop_back();
    PushNull();
}

// There is no increment to run, so "continue" goes straight back to the condition, whose address
// is known before the body is compiled.
void TEmitter::CompileWhile(const TXfaFcNode& n, int depth) {
    const int32_t top = Here();
    CompileNode(Child(n, 0));
    const int32_t exit = Emit(TXfaFcOp::JF);
    PushLoopCtx();
    CompileBlock(Child(n, 1), true, depth);
    PatchAll(loops_.back().continueJumps, top);
    Emit(TXfaFcOp::JMP, top);
    Patch(exit);
    PatchAll(loops_.back().breakJumps, Here());
    loops_.pop_back();
    PushNull();
}

// Unrolls the loop instead of iterating at run time: two list expressions give value, store, body,
// value, store, body and then null. Nested loops multiply, so three levels of ten values each
// compile the innermost body 1000 times; the limits on instructions, slots and reference bytes
// stop such growth.
void TEmitter::CompileForeach(const TXfaFcNode& n, int depth) {
    if (n.children.empty()) XfaFcErr(kXfaFcErrSyntax, n.position, kUnexpectedExpr);
    const size_t lists = n.children.size() - 1;
    const TXfaFcNode& body = Child(n, lists);
    const int32_t var = NewSlot();
    Bind(n.name, var);
    PushLoopCtx();
    // The body is compiled once per list expression, each copy ending where
    // the next value is loaded.
    for (size_t i = 0; i < lists; ++i) {
        CompileNode(Child(n, i));
        Emit(TXfaFcOp::STOREVAR, var);
        Emit(TXfaFcOp::POP);
        CompileBlock(body, true, depth);
        PatchAll(loops_.back().continueJumps, Here());
        // The jumps of this copy are settled. If they stayed in the list, the next copy would aim
        // them at its own end and a "continue" would skip a value.
        loops_.back().continueJumps.clear();
    }
    PatchAll(loops_.back().breakJumps, Here());
    loops_.pop_back();
    PushNull();
}

// The body is emitted where the definition stands, with a jump over it so that normal flow does
// not run into it. As a statement the definition is worth null.
void TEmitter::CompileFunc(const TXfaFcNode& n, int depth) {
    const int32_t over = Emit(TXfaFcOp::JMP);
    auto it = funcIndex_.find(AsciiLower(n.name));
    if (it == funcIndex_.end())
        XfaFcErr(kXfaFcErrSyntax, n.position, "Internal: func \"" + n.name + "\" not pre-scanned");
    // The reference stays valid while the body is compiled, because functions grows in PreScan
    // alone. Calls carry the index of this entry, not an address, so recursive and earlier calls
    // need no patching.
    TXfaFcFuncEntry& entry = functions[static_cast<size_t>(it->second)];
    entry.entry = Here();
    entry.firstSlot = nextSlot;

    // A function sees only its parameters and its own variables.
    savedScopes_.push_back(std::move(scope_));
    scope_ = TScope();
    // Parameters are bound before anything else takes a slot, so they occupy consecutive slots
    // from firstSlot in their declared order.
    for (const std::string& p : n.paramNames) Bind(p, NewSlot());

    CompileBlock(Child(n, 0), false, depth);
    scope_ = std::move(savedScopes_.back());
    savedScopes_.pop_back();
    position_ = n.position;
    Emit(TXfaFcOp::FUNCRET);
    Patch(over);
    PushNull();
}

// Emits a jump with no target and files it with the innermost loop, which fills it in later.
// Unlike other statements it pushes nothing: control has left, so the POP that the block may add
// after it is not reached. Earlier statements of the block are already popped, so the stack is as
// it was when the body began.
void TEmitter::CompileJumpOut(const TXfaFcNode& n) {
    const bool isBreak = n.kind == kFcBreak;
    if (loops_.empty())
        XfaFcErr(kXfaFcErrSyntax, n.position,
                 isBreak ? "\"break\" outside a loop" : "\"continue\" outside a loop");
    const int32_t jump = Emit(TXfaFcOp::JMP);
    (isBreak ? loops_.back().breakJumps : loops_.back().continueJumps).push_back(jump);
}

// Runs after the arguments' code, so their values are already on the stack in order. Names are
// tried as a builtin, then as a script function, then left to the host, so a script function named
// like a builtin is not reached by a call.
void TEmitter::CompileCall(const TXfaFcNode& n) {
    position_ = n.position;
    if (n.children.size() > static_cast<size_t>(INT32_MAX)) Fail(kXfaFcErrSyntax, kXfaFcTooLargeMessage);
    const int32_t count = static_cast<int32_t>(n.children.size());
    const int builtin = XfaFcFindBuiltin(n.name);
    if (builtin >= 0) {
        const TXfaFcBuiltin& row = XfaFcBuiltins[static_cast<size_t>(builtin)];
        if (count < row.minArgs || (row.maxArgs >= 0 && count > row.maxArgs))
            Fail(kXfaFcErrArgCount, n.name + " expects " + IntToStr(row.minArgs) + ".." +
                                        IntToStr(row.maxArgs) + " arguments, got " + IntToStr(count));
        Emit(TXfaFcOp::CALL, builtin, count);
        return;
    }
    auto it = funcIndex_.find(AsciiLower(n.name));
    if (it != funcIndex_.end()) {
        const TXfaFcFuncEntry& f = functions[static_cast<size_t>(it->second)];
        if (count != f.paramCount)
            Fail(kXfaFcErrArgCount,
                 n.name + " expects " + IntToStr(f.paramCount) + " arguments, got " + IntToStr(count));
        Emit(TXfaFcOp::UCALL, it->second, count);
        return;
    }
    // Resolved by the host when the call is reached.
    Emit(TXfaFcOp::HCALL, AddConst(XfaVStr(n.name)), count);
}

// Walks an expression in evaluation order with a last-in, first-out list of frames. A node with
// operands puts itself back at a later stage and then its operands, the left one on top. For a - b
// * c this emits a, b, c, MUL, SUB.
void TEmitter::CompileNode(const TXfaFcNode& root) {
    // stage 0: first visit; later stages resume a node after a child is done.
    struct TFrame {
        const TXfaFcNode* node;
        int stage;
        int32_t pending;  // the short-circuit jump of "and"/"or"
    };
    std::vector<TFrame> work;
    work.push_back({&root, 0, 0});
    while (!work.empty()) {
        // Copied, not referenced: the frame is popped at once, and the pushes below may move the
        // vector's storage.
        const TFrame f = work.back();
        work.pop_back();
        const TXfaFcNode& n = *f.node;
        position_ = n.position;
        switch (n.kind) {
            case kFcLiteral:
                Emit(TXfaFcOp::PUSHC, AddConst(n.value));
                break;
            case kFcSomRef: {
                int32_t slot = 0;
                if (IsVariable(n, slot))
                    Emit(TXfaFcOp::LOADVAR, slot);
                else
                    Emit(TXfaFcOp::SOMGET, AddSomRef(n));
                break;
            }
            case kFcUnary:
                if (f.stage == 0) {
                    work.push_back({&n, 1, 0});
                    work.push_back({&Child(n, 0), 0, 0});
                } else {
                    Emit(n.op == kFcTokNot ? TXfaFcOp::NOT : TXfaFcOp::NEG);
                }
                break;
            case kFcBinary: {
                const bool shortCircuit = n.op == kFcTokAnd || n.op == kFcTokOr;
                if (f.stage == 0) {
                    work.push_back({&n, 1, 0});
                    // The right operand of "and" and "or" is held back here, because the
                    // conditional jump must stand between the two operands.
                    if (!shortCircuit) work.push_back({&Child(n, 1), 0, 0});
                    work.push_back({&Child(n, 0), 0, 0});
                } else if (shortCircuit && f.stage == 1) {
                    const int32_t jump = Emit(n.op == kFcTokAnd ? TXfaFcOp::JFSC : TXfaFcOp::JTSC);
                    work.push_back({&n, 2, jump});
                    work.push_back({&Child(n, 1), 0, 0});
                } else if (shortCircuit) {
                    Emit(n.op == kFcTokAnd ? TXfaFcOp::AND : TXfaFcOp::OR);
                    // The jump lands behind the AND or OR, so taking it skips both the right
                    // operand and the combining instruction. The expression's value then has to
                    // come from the jump instruction itself.
                    Patch(f.pending);
                } else {
                    TXfaFcOp op;
                    switch (n.op) {
                        case kFcTokPlus:
                            op = TXfaFcOp::ADD;
                            break;
                        case kFcTokMinus:
                            op = TXfaFcOp::SUB;
                            break;
                        case kFcTokStar:
                            op = TXfaFcOp::MUL;
                            break;
                        case kFcTokSlash:
                            op = TXfaFcOp::DIV;
                            break;
                        case kFcTokEq:
                            op = TXfaFcOp::EQ;
                            break;
                        case kFcTokNe:
                            op = TXfaFcOp::NE;
                            break;
                        case kFcTokLt:
                            op = TXfaFcOp::LT;
                            break;
                        case kFcTokLe:
                            op = TXfaFcOp::LE;
                            break;
                        case kFcTokGt:
                            op = TXfaFcOp::GT;
                            break;
                        case kFcTokGe:
                            op = TXfaFcOp::GE;
                            break;
                        default:
                            // Fail does not return, so op is set whenever the Emit below is
                            // reached.
                            Fail(kXfaFcErrSyntax, kUnexpectedExpr);
                    }
                    Emit(op);
                }
                break;
            }
            case kFcCall:
                if (f.stage == 0) {
                    work.push_back({&n, 1, 0});
                    // Pushed from last to first so that the first argument is compiled first.
                    // Max(1, 2) becomes two PUSHC instructions and CALL with id 9 and count 2.
                    // With no arguments the loop does not run.
                    for (size_t i = n.children.size(); i-- > 0;) work.push_back({&Child(n, i), 0, 0});
                } else {
                    CompileCall(n);
                }
                break;
            default:
                Fail(kXfaFcErrSyntax, kUnexpectedExpr);
        }
    }
}

}  // namespace

// The work frames and references point into the tree, so root must live until the last Emit. A
// syntax error throws from the parser or the emitter, before any program exists, so the caller
// gets a complete program or an exception.
std::unique_ptr<TXfaFcProgram> XfaFcCompile(std::string_view source) {
    std::unique_ptr<TXfaFcNode> root = XfaFcParse(source);
    TEmitter emitter;
    // Must come before CompileBlock: without it, script functions would not be in the index and
    // calls to them would be emitted as host calls.
    emitter.PreScan(*root);
    emitter.CompileBlock(*root, false, 0);
    // The script's value, that of its last statement, is on the stack here. RET also gives jumps
    // to the end of the last statement an instruction to land on.
    emitter.Emit(TXfaFcOp::RET);

    auto program = std::make_unique<TXfaFcProgram>();
    program->code = std::move(emitter.code);
    program->constants = std::move(emitter.constants);
    program->somRefs = std::move(emitter.somRefs);
    program->functions = std::move(emitter.functions);
    // The total over the script and its functions, as the slot counter is not reset between them.
    program->slotCount = emitter.nextSlot;
    program->source = std::string(source);
    return program;
}

}  // namespace zorva
