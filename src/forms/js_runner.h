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

private:
    void ArmDeadline();
    JsEvalStatus TakeException(std::string& text);
    bool NearMemoryLimit() const;

    JSRuntime* runtime_ = nullptr;
    JSContext* context_ = nullptr;
    JsInterruptState interrupt_;
    uint32_t budgetMs_;
    size_t memoryLimit_;
    std::string setupError_;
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
