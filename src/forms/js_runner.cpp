#include "forms/js_runner.h"

#include <quickjs.h>

#include <chrono>
#include <mutex>

namespace zorva {

namespace {

constexpr size_t kFormScriptMemory = 64 * 1024 * 1024;

uint64_t MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count()) /
           1000000u;
}

// The engine's text of a value, up to its first NUL; empty when the
// conversion itself fails.
std::string ToCppString(JSContext* ctx, JSValueConst value) {
    const char* text = JS_ToCStringLen2(ctx, nullptr, value, 0);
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
    for (unsigned char c : text)
        if (c > 0x20) return false;
    return true;
}

// The engine's class-id counter is process-wide and unguarded.
std::mutex classIdMutex;

}  // namespace

int PdfJsInterruptCB(JSRuntime*, void* state) {
    auto* interrupt = static_cast<JsInterruptState*>(state);
    if (MonotonicMs() < interrupt->deadlineMs) return 0;
    interrupt->timedOut = true;
    return 1;
}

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
    }
}

JsSession::~JsSession() {
    if (context_) JS_FreeContext(context_);
    if (runtime_) JS_FreeRuntime(runtime_);
}

void JsSession::ArmDeadline() {
    interrupt_.deadlineMs = MonotonicMs() + budgetMs_;
    interrupt_.timedOut = false;
}

JsEvalStatus JsSession::TakeException(std::string& text) {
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
        text = ToCppString(context_, exception);
    JS_FreeValue(context_, exception);
    return JsEvalStatus::Failed;
}

bool JsSession::NearMemoryLimit() const {
    if (memoryLimit_ == 0) return false;
    JSMemoryUsage usage{};
    JS_ComputeMemoryUsage(runtime_, &usage);
    constexpr int64_t kErrorObjectRoom = 64 * 1024;
    return usage.malloc_size + kErrorObjectRoom >= static_cast<int64_t>(memoryLimit_);
}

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
    auto failed = [&](JsEvalStatus status) {
        if (status == JsEvalStatus::Ok) return false;
        result = status == JsEvalStatus::TimedOut
                     ? "JSERROR: script exceeded the " + std::to_string(limits.budgetMs) +
                           "ms execution budget (aborted, not evaluated)"
                     : "JSERROR: " + text;
        return true;
    };
    if (failed(session.Eval(kPrelude, "<prelude>", text))) return false;
    // Field values are data: parsed as JSON, never run as script.
    const std::string_view source =
        IsBlank(fieldsJson) ? std::string_view("{}") : std::string_view(fieldsJson);
    if (failed(session.SetGlobalFromJson(source, "__F", "<fields>", text))) return false;
    if (failed(session.Eval(script, "<script>", text))) return false;
    result = text;
    if (failed(session.Eval("JSON.stringify(__F)", "<fields-out>", text))) return false;
    fields = text;
    if (failed(session.Eval("__OUT.join(String.fromCharCode(10))", "<console-out>", text))) return false;
    console = text;
    return true;
}

}  // namespace zorva
