/*
 * Runs form scripts in QuickJS and lets them reach host objects. ZorvaRunJS makes a fresh session
 * per call, loads the prelude, puts the parsed field values in place of its empty table, evaluates
 * the script, then reads fields and console lines back from the same globals. The session owns
 * runtime and context, arms a new time budget before each evaluation or JSON parse, and turns
 * engine exceptions into a status and a text. Host classes become script objects whose members are
 * native callbacks; a number in each callback leads back to the class and member.
 */
#include "forms/js_runner.h"

#include <quickjs.h>

#include <chrono>
#include <exception>
#include <mutex>

namespace zorva {

namespace {

constexpr size_t kFormScriptMemory = 64 * 1024 * 1024;

// Read from the steady clock, so a change of the system time neither shortens nor extends a
// running budget. The division drops the fraction: 1999999 ns gives 1 ms.
uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) /
           1000000u;
}

// The engine's text of a value, up to its first NUL; empty, and *ok false,
// when the conversion itself fails.
std::string ToCppString(JSContext* ctx, JSValueConst value, bool* ok = nullptr) {
    // Converting an object calls its toString, so this can run script and throw.
    const char* text = JS_ToCStringLen2(ctx, nullptr, value, 0);
    if (ok) *ok = text != nullptr;
    if (!text) {
        // A failed conversion leaves its own exception behind.
        JS_FreeValue(ctx, JS_GetException(ctx));
        return {};
    }
    std::string out(text);
    JS_FreeCString(ctx, text);
    return out;
}

// The form-scripting object model that form scripts expect. Everything is an
// ordinary global, so a script may replace any of it. The keystroke and date
// functions are those the library writes into fields itself: keystrokes are
// all accepted and dates keep their text.
constexpr const char kPrelude[] = R"JS(
var __OUT = [];
var __F = {};
var console = {
  log: function () { __OUT.push(Array.prototype.join.call(arguments, ' ')); },
  println: function (s) { __OUT.push(String(s)); }
};
var util = {
  printf: function (fmt) {
    var args = arguments, next = 1;
    return String(fmt).replace(/%(-?\d+)?(?:\.(\d+))?([dsfxX%])/g, function (m, w, p, c) {
      if (c === '%') return '%';
      var v = args[next++], s;
      if (c === 'd') s = String(parseInt(v, 10));
      else if (c === 'x' || c === 'X') {
        s = (parseInt(v, 10) >>> 0).toString(16);
        if (c === 'X') s = s.toUpperCase();
      } else if (c === 'f') s = Number(v).toFixed(p === undefined ? 6 : Number(p));
      else s = String(v);
      if (w !== undefined) {
        var width = Number(w), pad = Math.abs(width) - s.length;
        if (pad > 0) {
          var blanks = ' '.repeat(pad);
          s = width < 0 ? s + blanks : blanks + s;
        }
      }
      return s;
    });
  },
  printd: function (fmt, d) { return String(fmt); },
  printx: function (mask, s) { return String(s); }
};
var event = { value: '', target: null, rc: true };
function getField(n) {
  var field = { name: n };
  Object.defineProperty(field, 'value', {
    get: function () { return (n in __F) ? __F[n] : ''; },
    set: function (v) { __F[n] = String(v); },
    enumerable: true,
    configurable: true
  });
  return field;
}
var app = {
  alert: function (m) { __OUT.push('[alert] ' + m); },
  beep: function () {}
};
function AFSimple_Calculate(op, names) {
  var values = [];
  for (var i = 0; i < names.length; i++) {
    var v = parseFloat(getField(names[i]).value);
    if (!isNaN(v)) values.push(v);
  }
  var r = 0, k;
  if (op == 'SUM' || op == 'AVG') {
    for (k = 0; k < values.length; k++) r += values[k];
    if (op == 'AVG' && values.length) r /= values.length;
  } else if (op == 'PRD') {
    r = 1;
    for (k = 0; k < values.length; k++) r *= values[k];
  } else if ((op == 'MIN' || op == 'MAX') && values.length) {
    r = values[0];
    for (k = 1; k < values.length; k++)
      if (op == 'MIN' ? values[k] < r : values[k] > r) r = values[k];
  }
  event.value = r;
  return r;
}
function AFNumber_Format(nDec, sepStyle, negStyle, currStyle, strCurrency, bCurrencyPrepend) {
  var n = parseFloat(event.value);
  if (isNaN(n)) return;
  var s = n.toFixed(nDec);
  if (strCurrency) s = bCurrencyPrepend ? strCurrency + s : s + strCurrency;
  event.value = s;
}
function AFPercent_Format(nDec, sepStyle) {
  var n = parseFloat(event.value);
  if (isNaN(n)) return;
  event.value = (n * 100).toFixed(nDec) + '%';
}
function AFRange_Validate(lo, loVal, hi, hiVal) {
  var n = parseFloat(event.value);
  if (isNaN(n)) return;
  if ((lo && n < loVal) || (hi && n > hiVal)) event.rc = false;
}
function AFNumber_Keystroke() {}
function AFDate_FormatEx(fmt) {}
function AFDate_KeystrokeEx(fmt) {}
)JS";

// Field text made only of blanks and control bytes stands for no fields.
bool IsBlank(const std::string& text) {
    // Bytes are read as unsigned so that UTF-8 bytes from 0x80 up count as text; as signed values
    // they would be negative and pass for blanks.
    for (unsigned char c : text)
        if (c > 0x20) return false;
    return true;
}

// The engine's class-id counter is process-wide and unguarded.
std::mutex classIdMutex;

}  // namespace

// The engine calls this from time to time while script runs, and a nonzero answer aborts the
// script. Reaching the deadline exactly already counts as late. The flag is what later tells a
// timeout from an ordinary exception. Time spent in a host callback counts, but the callback
// itself is not cut short.
int PdfJsInterruptCB(JSRuntime*, void* state) {
    auto* interrupt = static_cast<JsInterruptState*>(state);
    if (MonotonicMs() < interrupt->deadlineMs) return 0;
    interrupt->timedOut = true;
    return 1;
}

// A failed setup leaves context_ null and the reason in setupError_; the evaluating methods test
// context_ first and answer with that text. The engine keeps the addresses of interrupt_ and of
// the session, so a session must stay where it was built.
JsSession::JsSession(const JsLimits& limits) : budgetMs_(limits.budgetMs), memoryLimit_(limits.memoryBytes) {
    runtime_ = JS_NewRuntime();
    if (!runtime_) {
        setupError_ = "failed to create QuickJS runtime";
        return;
    }
    JS_SetMaxStackSize(runtime_, limits.stackBytes);
    if (limits.memoryBytes != 0) JS_SetMemoryLimit(runtime_, limits.memoryBytes);
    JS_SetInterruptHandler(runtime_, PdfJsInterruptCB, &interrupt_);
    context_ = JS_NewContext(runtime_);
    if (!context_) {
        JS_FreeRuntime(runtime_);
        runtime_ = nullptr;
        setupError_ = "failed to create QuickJS context";
        return;
    }
    JS_SetContextOpaque(context_, this);
}

// The context goes first, since the engine expects it gone before its runtime is freed.
JsSession::~JsSession() {
    if (context_) JS_FreeContext(context_);
    if (runtime_) JS_FreeRuntime(runtime_);
}

// Grants the full budget again and forgets an earlier timeout, so timedOut must be read before the
// next arming. A budget of 500 ms armed at 10000 ends at the first check at or after 10500.
void JsSession::ArmDeadline() {
    interrupt_.deadlineMs = MonotonicMs() + budgetMs_;
    interrupt_.timedOut = false;
}

// Takes the pending exception out of the context, and must run while timedOut still belongs to the
// failed step. A timeout gives an empty text, leaving the wording to the caller. converted stays
// true when no conversion was tried.
JsEvalStatus JsSession::TakeException(std::string& text, bool* converted) {
    if (converted) *converted = true;
    JSValue exception = JS_GetException(context_);
    if (interrupt_.timedOut) {
        text.clear();
        JS_FreeValue(context_, exception);
        return JsEvalStatus::TimedOut;
    }
    // With the memory used up, the engine cannot even make its error object
    // and leaves no exception at all; say what happened rather than "null".
    if (JS_IsNull(exception) && NearMemoryLimit())
        text = "InternalError: out of memory";
    else
        text = ToCppString(context_, exception, converted);
    JS_FreeValue(context_, exception);
    return JsEvalStatus::Failed;
}

// The 64 KiB margin allows for an allocation refused before the total reached the limit: with
// 67108864 bytes allowed, the answer is true from 67043328 in use.
bool JsSession::NearMemoryLimit() const {
    if (memoryLimit_ == 0) return false;
    JSMemoryUsage usage{};
    JS_ComputeMemoryUsage(runtime_, &usage);
    constexpr int64_t kErrorObjectRoom = 64 * 1024;
    return usage.malloc_size + kErrorObjectRoom >= static_cast<int64_t>(memoryLimit_);
}

// On success text is the completion value as text: a script ending in 2 + 3 gives 5, one without a
// value gives undefined. Globals stay in the context, so one call's definitions serve the next.
JsEvalStatus JsSession::Eval(std::string_view source, const char* fileName, std::string& text) {
    if (!context_) {
        text = setupError_;
        return JsEvalStatus::Failed;
    }
    // The engine reads one byte past the source, which must be a NUL.
    const std::string zeroEnded(source);
    ArmDeadline();
    JSValue value = JS_Eval(context_, zeroEnded.c_str(), zeroEnded.size(), fileName, JS_EVAL_TYPE_GLOBAL);
    if (JS_IsException(value)) return TakeException(text);
    text = ToCppString(context_, value);
    JS_FreeValue(context_, value);
    return JsEvalStatus::Ok;
}

JsEvalStatus JsSession::SetGlobalFromJson(std::string_view json, const char* name, const char* fileName,
                                          std::string& text) {
    if (!context_) {
        text = setupError_;
        return JsEvalStatus::Failed;
    }
    const std::string zeroEnded(json);
    ArmDeadline();
    JSValue value = JS_ParseJSON(context_, zeroEnded.c_str(), zeroEnded.size(), fileName);
    if (JS_IsException(value)) return TakeException(text);
    // null, 3 and [1,2] are valid JSON but are turned away here, and the old global stays.
    // JS_IsArray can also answer below 0 for an error, which is rejected too.
    if (!JS_IsObject(value) || JS_IsArray(context_, value) != 0) {
        JS_FreeValue(context_, value);
        text = "field values must be a JSON object";
        return JsEvalStatus::Failed;
    }
    JSValue global = JS_GetGlobalObject(context_);
    const int stored = JS_SetPropertyStr(context_, global, name, value);  // takes the value
    JS_FreeValue(context_, global);
    if (stored < 0) return TakeException(text);
    text.clear();
    return JsEvalStatus::Ok;
}

namespace {

// Native callbacks carry their class slot and member index in the engine's
// 16-bit magic number.
constexpr int kMaxClassSlots = 127;
constexpr int kMaxMembers = 256;

// Slot 2, member 5 gives 517; 517 / 256 and 517 % 256 give them back. The largest value, slot 126
// with member 255, is 32511, which still fits a signed 16-bit number.
int Magic(int slot, size_t member) { return slot * kMaxMembers + static_cast<int>(member); }

// The engine's text of a value with every byte, zeros included; false when
// the conversion fails.
bool ToWholeString(JSContext* ctx, JSValueConst value, std::string& out) {
    size_t length = 0;
    const char* text = JS_ToCStringLen2(ctx, &length, value, 0);
    if (!text) {
        JS_FreeValue(ctx, JS_GetException(ctx));
        out.clear();
        return false;
    }
    out.assign(text, length);
    JS_FreeCString(ctx, text);
    return true;
}

// Other values, such as objects and big integers, arrive as text, which may run their toString.
// When that fails, as for a symbol, the answer is an empty text, not undefined.
JsScalar ToScalar(JSContext* ctx, JSValueConst value) {
    if (JS_IsUndefined(value)) return JsScalar{};
    if (JS_IsNull(value)) return JsScalar::Null();
    if (JS_IsBool(value)) return JsScalar::Bool(JS_ToBool(ctx, value) > 0);
    if (JS_IsNumber(value)) {
        double number = 0;
        JS_ToFloat64(ctx, &number, value);
        return JsScalar::Num(number);
    }
    JsScalar text = JsScalar::Str({});
    ToWholeString(ctx, value, text.text);
    return text;
}

JSValue FromScalar(JSContext* ctx, const JsScalar& value) {
    switch (value.kind) {
        case JsScalarKind::Null:
            return JS_NULL;
        case JsScalarKind::Boolean:
            return JS_NewBool(ctx, value.boolean);
        case JsScalarKind::Number:
            return JS_NewFloat64(ctx, value.number);
        case JsScalarKind::Text:
            return JS_NewStringLen(ctx, value.text.data(), value.text.size());
        case JsScalarKind::Undefined:
            break;
    }
    return JS_UNDEFINED;
}

}  // namespace

// A missing argument reads as undefined, as in script functions. The argument array is borrowed
// from the engine, so a callback has to read it before returning.
JsScalar JsCallArgs::Value(int index) const {
    if (index < 0 || index >= count_) return JsScalar{};
    return ToScalar(static_cast<JSContext*>(context_), static_cast<JSValueConst*>(values_)[index]);
}

// False means the argument is missing or has no text form. An argument passed as undefined is
// present and gives true with the word undefined.
bool JsCallArgs::Text(int index, std::string& text) const {
    text.clear();
    if (index < 0 || index >= count_) return false;
    return ToWholeString(static_cast<JSContext*>(context_), static_cast<JSValueConst*>(values_)[index], text);
}

struct JsTrampolines {
    static JsSession* Session(JSContext* ctx) { return static_cast<JsSession*>(JS_GetContextOpaque(ctx)); }

    // The class of the magic's slot and the opaque pointer of this_val when
    // it is an object of that class; null otherwise.
    static void* Opaque(JSContext* ctx, JSValueConst thisVal, int magic, JsHostClass*& cls) {
        JsSession* session = Session(ctx);
        const size_t slot = static_cast<size_t>(magic / kMaxMembers);
        if (!session || slot >= session->classes_.size()) return nullptr;
        // The pointer to the host's class is copied out, so it stays usable if a callback
        // registers another class and classes_ reallocates.
        cls = session->classes_[slot].cls;
        // JS_GetOpaque compares the class id, so a getter applied to another kind of object yields
        // null, not a foreign pointer.
        return JS_GetOpaque(thisVal, session->classes_[slot].id);
    }

    // C++ exceptions must not unwind through the engine's C frames, so the callbacks catch them
    // and throw this script error instead. The message is passed as an argument, not as the
    // format, so percent signs in it stay as they are.
    static JSValue HostError(JSContext* ctx, const char* what) {
        return JS_ThrowInternalError(ctx, "host callback failed: %s", what);
    }

    // Reading through the wrong object, or one whose opaque pointer is null, gives null and calls
    // no host code.
    static JSValue Get(JSContext* ctx, JSValueConst thisVal, int magic) {
        JsHostClass* cls = nullptr;
        void* opaque = Opaque(ctx, thisVal, magic, cls);
        if (!opaque) return JS_NULL;
        try {
            return FromScalar(ctx, cls->properties[static_cast<size_t>(magic % kMaxMembers)].get(opaque));
        } catch (const std::exception& e) {
            return HostError(ctx, e.what());
        } catch (...) {
            return HostError(ctx, "unknown exception");
        }
    }

    static JSValue Set(JSContext* ctx, JSValueConst thisVal, JSValueConst value, int magic) {
        JsHostClass* cls = nullptr;
        void* opaque = Opaque(ctx, thisVal, magic, cls);
        if (!opaque) return JS_UNDEFINED;
        const JsScalar scalar = ToScalar(ctx, value);
        try {
            cls->properties[static_cast<size_t>(magic % kMaxMembers)].set(opaque, scalar);
        } catch (const std::exception& e) {
            return HostError(ctx, e.what());
        } catch (...) {
            return HostError(ctx, "unknown exception");
        }
        return JS_UNDEFINED;
    }

    // When the host names a class in its answer, a new script object is built around the pointer,
    // so returning the same pointer twice gives two objects that do not compare equal.
    static JSValue Call(JSContext* ctx, JSValueConst thisVal, int argc, JSValueConst* argv, int magic) {
        JsHostClass* cls = nullptr;
        void* opaque = Opaque(ctx, thisVal, magic, cls);
        if (!opaque) return JS_NULL;
        JsHostReturn answer;
        try {
            const JsCallArgs args(ctx, argc, argv);
            answer = cls->methods[static_cast<size_t>(magic % kMaxMembers)].call(opaque, args);
        } catch (const std::exception& e) {
            return HostError(ctx, e.what());
        } catch (...) {
            return HostError(ctx, "unknown exception");
        }
        if (!answer.objectClass) return FromScalar(ctx, answer.value);
        return NewObject(ctx, *answer.objectClass, answer.objectOpaque);
    }

    // A new object of the class with its members as own properties, or an
    // exception.
    static JSValue NewObject(JSContext* ctx, JsHostClass& cls, void* opaque) {
        JsSession* session = Session(ctx);
        const int slot = session ? session->ClassSlot(cls) : -1;
        if (slot < 0) return JS_ThrowInternalError(ctx, "cannot register class %s", cls.name);
        JSValue object =
            JS_NewObjectClass(ctx, static_cast<int>(session->classes_[static_cast<size_t>(slot)].id));
        if (JS_IsException(object)) return object;
        // The class has no finalizer, so the engine does not free this pointer: the host must keep
        // its target alive for as long as script can reach the object.
        JS_SetOpaque(object, opaque);
        for (size_t i = 0; i < cls.properties.size(); ++i) {
            JSCFunctionType getter{};
            getter.getter_magic = Get;
            JSCFunctionType setter{};
            setter.setter_magic = Set;
            JSValue get =
                JS_NewCFunction2(ctx, getter.generic, "get", 0, JS_CFUNC_getter_magic, Magic(slot, i));
            JSValue set =
                JS_NewCFunction2(ctx, setter.generic, "set", 1, JS_CFUNC_setter_magic, Magic(slot, i));
            // JS_PROP_CONFIGURABLE alone keeps the accessors out of for-in and JSON.stringify,
            // while script may still delete or redefine them.
            const JSAtom atom = JS_NewAtom(ctx, cls.properties[i].name);
            // Takes both functions, also when it fails.
            const int defined = JS_DefinePropertyGetSet(ctx, object, atom, get, set, JS_PROP_CONFIGURABLE);
            JS_FreeAtom(ctx, atom);
            if (defined < 0 || JS_IsException(get) || JS_IsException(set)) {
                JS_FreeValue(ctx, object);
                return JS_EXCEPTION;
            }
        }
        for (size_t i = 0; i < cls.methods.size(); ++i) {
            const JsHostMethod& method = cls.methods[i];
            JSValue fn = JS_NewCFunctionMagic(ctx, Call, method.name, method.length, JS_CFUNC_generic_magic,
                                              Magic(slot, i));
            if (JS_IsException(fn) || JS_SetPropertyStr(ctx, object, method.name, fn) < 0) {
                JS_FreeValue(ctx, object);
                return JS_EXCEPTION;
            }
        }
        return object;
    }
};

// Classes are matched by address, so the host must pass the same JsHostClass each time and keep it
// alive while the session is used. Entries must keep their position, as existing callbacks carry
// their slot number. -1 stands for too many classes or members, or a refused registration.
int JsSession::ClassSlot(JsHostClass& cls) {
    for (size_t i = 0; i < classes_.size(); ++i)
        if (classes_[i].cls == &cls) return static_cast<int>(i);
    if (classes_.size() >= static_cast<size_t>(kMaxClassSlots) ||
        cls.properties.size() > static_cast<size_t>(kMaxMembers) ||
        cls.methods.size() > static_cast<size_t>(kMaxMembers))
        return -1;
    // The id is shared by the sessions of the process, but the class has to be registered in each
    // runtime.
    const JSClassID id = TakeJsClassId(cls.id);
    if (!JS_IsRegisteredClass(runtime_, id)) {
        JSClassDef def{};
        def.class_name = cls.name;
        if (JS_NewClass(runtime_, id, &def) < 0) return -1;
    }
    classes_.push_back(ClassSlotEntry{&cls, id});
    return static_cast<int>(classes_.size() - 1);
}

bool JsSession::SetGlobalObject(const char* name, JsHostClass& cls, void* opaque, std::string& error) {
    error.clear();
    if (!context_) {
        error = setupError_;
        return false;
    }
    JSValue object = JsTrampolines::NewObject(context_, cls, opaque);
    if (JS_IsException(object)) {
        TakeException(error);
        return false;
    }
    JSValue global = JS_GetGlobalObject(context_);
    const int stored = JS_SetPropertyStr(context_, global, name, object);  // takes the object
    JS_FreeValue(context_, global);
    if (stored < 0) {
        TakeException(error);
        return false;
    }
    return true;
}

// thrownText turns false in one case: the script threw a value that could not be made into text,
// so error is empty although the status is Failed.
JsEvalStatus JsSession::EvalWithThis(std::string_view source, const char* fileName, JsHostClass* thisClass,
                                     void* thisOpaque, JsScalar& result, std::string& error,
                                     bool& thrownText) {
    result = JsScalar{};
    error.clear();
    thrownText = true;
    if (!context_) {
        error = setupError_;
        return JsEvalStatus::Failed;
    }
    JSValue thisObject =
        thisClass ? JsTrampolines::NewObject(context_, *thisClass, thisOpaque) : JS_GetGlobalObject(context_);
    if (JS_IsException(thisObject)) return TakeException(error);
    // The engine reads one byte past the source, which must be a NUL.
    const std::string zeroEnded(source);
    ArmDeadline();
    JSValue value =
        JS_EvalThis(context_, thisObject, zeroEnded.c_str(), zeroEnded.size(), fileName, JS_EVAL_TYPE_GLOBAL);
    JS_FreeValue(context_, thisObject);
    if (JS_IsException(value)) {
        return TakeException(error, &thrownText);
    }
    // The conversion may run script (toString), so the budget still counts.
    result = ToScalar(context_, value);
    JS_FreeValue(context_, value);
    // ToScalar swallows a timeout as a failed conversion, which would otherwise look like a script
    // that returned an empty text.
    if (interrupt_.timedOut) {
        result = JsScalar{};
        return JsEvalStatus::TimedOut;
    }
    return JsEvalStatus::Ok;
}

// A zero id gets a new number and a nonzero one is kept. The lock also covers reading and storing
// *id, so two threads starting the same class agree on its number.
uint32_t TakeJsClassId(uint32_t* id) {
    std::lock_guard<std::mutex> lock(classIdMutex);
    JSClassID classId = *id;
    JS_NewClassID(&classId);
    *id = classId;
    return classId;
}

bool ZorvaRunJS(const std::string& script, const std::string& fieldsJson, std::string& result,
                std::string& fields, std::string& console) {
    result.clear();
    fields = "{}";
    console.clear();
    JsLimits limits;
    limits.memoryBytes = kFormScriptMemory;
    JsSession session(limits);
    if (!session.SetupError().empty()) {
        result = "JSERROR: " + session.SetupError();
        return false;
    }

    std::string text;
    // Answers true when the run must stop, having written the reason into result. text is captured
    // by reference and holds the error of the step just made.
    auto failed = [&](JsEvalStatus status) {
        if (status == JsEvalStatus::Ok) return false;
        result = status == JsEvalStatus::TimedOut
                     ? "JSERROR: script exceeded the " + std::to_string(limits.budgetMs) +
                           "ms execution budget (aborted, not evaluated)"
                     : "JSERROR: " + text;
        return true;
    };
    // The prelude comes before the field values, since it sets __F to an empty object and would
    // wipe them. getField reads __F at each access, so it sees the replacement.
    if (failed(session.Eval(kPrelude, "<prelude>", text))) return false;
    // Field values are data: parsed as JSON, never run as script.
    const std::string_view source =
        IsBlank(fieldsJson) ? std::string_view("{}") : std::string_view(fieldsJson);
    if (failed(session.SetGlobalFromJson(source, "__F", "<fields>", text))) return false;
    if (failed(session.Eval(script, "<script>", text))) return false;
    // Kept now because the evaluations below reuse text. If one of them fails, its error replaces
    // this value.
    result = text;
    // Each step arms its own budget, so the whole call may last longer than budgetMs.
    if (failed(session.Eval("JSON.stringify(__F)", "<fields-out>", text))) return false;
    fields = text;
    if (failed(session.Eval("__OUT.join(String.fromCharCode(10))", "<console-out>", text))) return false;
    console = text;
    return true;
}

}  // namespace zorva
