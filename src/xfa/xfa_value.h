#pragma once

// What the scripting stages of XFA forms share: script values, the one
// error type of FormCalc, the syntax tree, compiled SOM references and the
// host a script reaches the form through.

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

class XfaNode;

// Kinds of TXfaValue.
inline constexpr int32_t kXfaVNull = 0;
inline constexpr int32_t kXfaVInteger = 1;
inline constexpr int32_t kXfaVFloat = 2;
inline constexpr int32_t kXfaVString = 3;
inline constexpr int32_t kXfaVDate = 4;  // number: a FormCalc day number
inline constexpr int32_t kXfaVTime = 5;  // number: a FormCalc time value

// A dynamically typed script value. Only the slot of its kind is ever set;
// the others stay zero or empty, so comparing all fields compares values.
struct TXfaValue {
    int32_t kind = kXfaVNull;
    int64_t integer = 0;
    double number = 0;
    std::string text;  // UTF-8 as the script gave it

    // All four fields; numbers by bit pattern, so that pooled constants keep
    // -0 apart from 0 and a NaN matches itself.
    bool operator==(const TXfaValue& o) const;
};

TXfaValue XfaVNull();
TXfaValue XfaVInt(int64_t v);
TXfaValue XfaVFloat(double v);
TXfaValue XfaVStr(std::string v);
TXfaValue XfaVDate(double v);
TXfaValue XfaVTime(double v);
bool XfaIsNullV(const TXfaValue& v);
// Integer, float, date and time.
bool XfaIsNumericV(const TXfaValue& v);

// Error kinds of EXfaFcError.
inline constexpr int32_t kXfaFcErrSyntax = 1;      // syntax and compile errors
inline constexpr int32_t kXfaFcErrFunction = 2;    // a function nobody implements
inline constexpr int32_t kXfaFcErrNumber = 3;      // a value that cannot become a number
inline constexpr int32_t kXfaFcErrArgCount = 4;    // wrong argument count, found at compile time
inline constexpr int32_t kXfaFcErrDivZero = 5;     // division or remainder by zero
inline constexpr int32_t kXfaFcErrStepLimit = 6;   // evaluation step limit
inline constexpr int32_t kXfaFcErrInternal = 7;    // run-time failure inside the engine
inline constexpr int32_t kXfaFcErrSomMissing = 8;  // a SOM reference that designates no node

// Every failure of FormCalc. The position is the 1-based byte offset of the
// token where a syntax or compile error was found; 0 at run time.
class EXfaFcError : public std::runtime_error {
public:
    EXfaFcError(int32_t errKind, int32_t errPosition, const std::string& message)
        : std::runtime_error(message), kind(errKind), position(errPosition) {}

    int32_t kind;
    int32_t position;
};

// Throws EXfaFcError.
[[noreturn]] void XfaFcErr(int32_t kind, int32_t position, const std::string& message);

// One step of a SOM reference.
struct TXfaSomStep {
    int32_t descendant = 0;  // 1 when written after "..": searched below, not only among children
    std::string name;        // as written
    bool hasIndex = false;
    bool all = false;     // the index was "*"
    int8_t relative = 0;  // +1 for "[+n]", -1 for "[-n]", 0 for an absolute index
    int32_t index = 0;

    bool operator==(const TXfaSomStep&) const = default;
};

// A compiled SOM reference. Empty root, no class filter and no steps is the
// script's own node.
struct TXfaSomDescriptor {
    std::string root;  // "", "$", "$data", "$form" or "$record"
    bool classFilter = false;
    std::string className;
    std::vector<TXfaSomStep> steps;

    bool operator==(const TXfaSomDescriptor&) const = default;
};

TXfaSomDescriptor XfaSelfSomDescriptor();

// Kinds of TXfaFcNode.
enum TXfaFcNodeKind : int32_t {
    kFcLiteral = 0,   // no children
    kFcSomRef = 1,    // SOM reference or variable name; no children
    kFcUnary = 2,     // operand
    kFcBinary = 3,    // left, right
    kFcCall = 4,      // arguments
    kFcAssign = 5,    // target (a kFcSomRef), value
    kFcVar = 6,       // initial value when given
    kFcIf = 7,        // condition, block pairs, then the else block when hasElse
    kFcFor = 8,       // start, end, step when hasStep, body
    kFcWhile = 9,     // condition, body
    kFcForeach = 10,  // one child per list expression, then the body
    kFcFunc = 11,     // body
    kFcBlock = 12,    // statements
    kFcBreak = 13,
    kFcContinue = 14,
};

// A node of the FormCalc syntax tree. Owns its children.
struct TXfaFcNode {
    TXfaFcNode() = default;
    TXfaFcNode(int32_t nodeKind, int32_t nodePosition) : kind(nodeKind), position(nodePosition) {}
    // Frees the subtree without recursion, however deep it is.
    ~TXfaFcNode();
    TXfaFcNode(const TXfaFcNode&) = delete;
    TXfaFcNode& operator=(const TXfaFcNode&) = delete;

    // Appends and takes ownership; null is ignored.
    void Add(std::unique_ptr<TXfaFcNode> child);

    // Nodes come from a small per-thread pool: a form compiles many short
    // scripts, and each makes and frees hundreds of these large nodes.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    int32_t kind = 0;
    int32_t position = 0;  // 1-based byte offset of the construct's first token
    TXfaValue value;
    std::string name;
    int32_t op = 0;  // token kind of a unary or binary operator
    std::string somRoot;
    bool classFilter = false;
    std::string className;
    std::vector<TXfaSomStep> somSteps;
    bool upward = false;  // "upto" rather than "downto"
    bool hasStep = false;
    bool hasElse = false;
    std::vector<std::string> paramNames;
    std::vector<std::unique_ptr<TXfaFcNode>> children;
};

// Instructions of the FormCalc machine.
enum class TXfaFcOp : int32_t {
    PUSHC,
    SOMGET,
    SOMSET,
    LOADVAR,
    STOREVAR,
    ADD,
    SUB,
    MUL,
    DIV,
    MOD,
    NEG,
    EQ,
    NE,
    LT,
    LE,
    GT,
    GE,
    NOT,
    AND,
    OR,
    JMP,
    JF,
    JFSC,
    JTSC,
    DUP,
    POP,
    CALL,
    UCALL,
    HCALL,
    FUNCRET,
    RET,
};

inline constexpr std::array<std::string_view, 31> XfaFcOpNames = {
    "PUSHC", "SOMGET", "SOMSET", "LOADVAR", "STOREVAR", "ADD",   "SUB",   "MUL",     "DIV", "MOD", "NEG",
    "EQ",    "NE",     "LT",     "LE",      "GT",       "GE",    "NOT",   "AND",     "OR",  "JMP", "JF",
    "JFSC",  "JTSC",   "DUP",    "POP",     "CALL",     "UCALL", "HCALL", "FUNCRET", "RET",
};

// The instruction's name for diagnostics; empty text outside 0..30.
std::string XfaFcOpName(TXfaFcOp op);

// The form as a script run sees it; implemented by the data binding.
class IXfaScriptHost {
public:
    virtual ~IXfaScriptHost() = default;
    // A non-negative handle of the node the descriptor designates, read
    // relative to `context` (the script's node, may be null); false when it
    // designates none. Handles stay valid for the life of the host.
    virtual bool ResolveSom(const TXfaSomDescriptor& descriptor, const XfaNode* context, int& handle) = 0;
    virtual TXfaValue GetNodeValue(int handle) = 0;
    virtual void SetNodeValue(int handle, const TXfaValue& value) = 0;
    // A function that is neither built in nor declared by the script; the
    // host sets `handled` to false when it does not know `name` either.
    virtual TXfaValue CallBuiltin(const std::string& name, const std::vector<TXfaValue>& args,
                                  bool& handled) = 0;
};

}  // namespace zorva
