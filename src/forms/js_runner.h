#pragma once

// Running JavaScript. The engine is reached only through this header: a
// session owns one runtime and one context with its limits, and every
// evaluation gets a fresh time budget. Form scripts run through `ZorvaRunJS`;
// other script users open their own session and register their classes on
// its context.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct JSRuntime;
struct JSContext;

namespace zorva {

struct JsLimits {
    size_t stackBytes = 256 * 1024;
    size_t memoryBytes = 0;  // 0: no limit
    uint32_t budgetMs = 3000;
};

// What the interrupt handler sees: the deadline of the evaluation under way
// (monotonic milliseconds) and whether it passed.
struct JsInterruptState {
    uint64_t deadlineMs = 0;
    bool timedOut = false;
};

// The engine's interrupt handler: 1 (stop) once the deadline has passed.
int PdfJsInterruptCB(JSRuntime* runtime, void* state);

enum class JsEvalStatus { Ok, Failed, TimedOut };

// A plain value crossing between script and C++. Whatever else a script
// gives (objects, arrays, functions, symbols) arrives as Text holding its
// string conversion, empty when that conversion fails.
enum class JsScalarKind { Undefined, Null, Boolean, Number, Text };

struct JsScalar {
    JsScalarKind kind = JsScalarKind::Undefined;
    bool boolean = false;
    double number = 0;
    std::string text;  // UTF-8

    static JsScalar Null() { return JsScalar{JsScalarKind::Null, false, 0, {}}; }
    static JsScalar Bool(bool v) { return JsScalar{JsScalarKind::Boolean, v, 0, {}}; }
    static JsScalar Num(double v) { return JsScalar{JsScalarKind::Number, false, v, {}}; }
    static JsScalar Str(std::string v) { return JsScalar{JsScalarKind::Text, false, 0, std::move(v)}; }
};

struct JsHostClass;

// The arguments of a native method, valid during the call only.
class JsCallArgs {
public:
    JsCallArgs(void* context, int count, void* values) : context_(context), count_(count), values_(values) {}
    int Count() const { return count_; }
    // Undefined past the last argument.
    JsScalar Value(int index) const;
    // The script's string conversion of the argument; false (and empty text)
    // past the last argument or when the conversion fails.
    bool Text(int index, std::string& text) const;

private:
    void* context_;
    int count_;
    void* values_;
};

// What a native method answers: a plain value, or, when objectClass is set,
// a new object of that class over objectOpaque.
struct JsHostReturn {
    JsScalar value;
    JsHostClass* objectClass = nullptr;
    void* objectOpaque = nullptr;
};

// Native callbacks get the opaque pointer of the object they were called
// on. Called on an object of another class, a getter and a method give null
// and a setter does nothing, without reaching the callback. Callbacks must
// not throw: an exception that escapes one becomes a script exception.
using JsGetterFn = JsScalar (*)(void* opaque);
using JsSetterFn = void (*)(void* opaque, const JsScalar& value);
using JsMethodFn = JsHostReturn (*)(void* opaque, const JsCallArgs& args);

// An accessor property: configurable, not enumerable; a getter named "get"
// of length 0 and a setter named "set" of length 1.
struct JsHostProperty {
    const char* name;
    JsGetterFn get;
    JsSetterFn set;
};

struct JsHostMethod {
    const char* name;
    int length;  // the function's declared length
    JsMethodFn call;
};

// A native class. Its objects carry the properties and methods as their own
// and have no finalizer: the opaque pointer stays owned by the caller and
// must outlive the session. The id is taken through TakeJsClassId at the
// first object made; descriptions that share an id variable are one class
// whose objects carry different members.
struct JsHostClass {
    const char* name;
    uint32_t* id;
    std::vector<JsHostProperty> properties;
    std::vector<JsHostMethod> methods;
};

class JsSession {
public:
    explicit JsSession(const JsLimits& limits);
    ~JsSession();
    JsSession(const JsSession&) = delete;
    JsSession& operator=(const JsSession&) = delete;

    // Empty when the runtime and context exist; otherwise why not.
    const std::string& SetupError() const { return setupError_; }
    // For a caller that adds its own classes and globals before evaluating.
    JSContext* Context() const { return context_; }

    // Evaluates source as a global script under a fresh deadline. Ok: text
    // holds the completion value converted to text. Failed: text holds the
    // pending exception as text. TimedOut: the budget ran out.
    JsEvalStatus Eval(std::string_view source, const char* fileName, std::string& text);
    // Parses JSON text under a fresh deadline and stores the value as the
    // global name; refuses a value that is not a plain object.
    JsEvalStatus SetGlobalFromJson(std::string_view json, const char* name, const char* fileName,
                                   std::string& text);

    // Stores a new object of `cls` over `opaque` as the global name. False,
    // with the reason in error, when the object cannot be made.
    bool SetGlobalObject(const char* name, JsHostClass& cls, void* opaque, std::string& error);
    // Evaluates source as a global script under a fresh deadline, with this
    // bound to a new object of thisClass over thisOpaque (the global object
    // when thisClass is null). Ok: result holds the completion value.
    // Failed: error holds the exception as text, and thrownText tells
    // whether that conversion worked. TimedOut: the budget ran out, also
    // while the result was being converted.
    JsEvalStatus EvalWithThis(std::string_view source, const char* fileName, JsHostClass* thisClass,
                              void* thisOpaque, JsScalar& result, std::string& error, bool& thrownText);

private:
    void ArmDeadline();
    JsEvalStatus TakeException(std::string& text, bool* converted = nullptr);
    bool NearMemoryLimit() const;
    // The session's slot of the class, registered in the runtime on first
    // use; -1 when the runtime refused it.
    int ClassSlot(JsHostClass& cls);
    // The native callbacks find the session through the context.
    friend struct JsTrampolines;

    JSRuntime* runtime_ = nullptr;
    JSContext* context_ = nullptr;
    JsInterruptState interrupt_;
    uint32_t budgetMs_;
    size_t memoryLimit_;
    std::string setupError_;
    struct ClassSlotEntry {
        JsHostClass* cls;
        uint32_t id;
    };
    std::vector<ClassSlotEntry> classes_;
};

// A class id for a native class, taken once per process: the engine's own
// counter is not thread-safe. A second call with the same variable returns
// the id it already holds.
uint32_t TakeJsClassId(uint32_t* id);

// Runs a form script against field values given as a JSON object. result is
// the completion value as text or "JSERROR: " and why; fields the values
// after the run as JSON ("{}" when the run did not get that far); console
// the console lines joined by line feeds. True when everything ran.
bool ZorvaRunJS(const std::string& script, const std::string& fieldsJson, std::string& result,
                std::string& fields, std::string& console);

}  // namespace zorva
