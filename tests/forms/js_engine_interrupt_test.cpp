// The script engine's built-ins that loop over a length a script chose
// poll the interrupt handler, as its interpreter does: each script below
// spends its whole run inside one built-in call, where it ran for minutes
// with no chance to stop. The handler here counts its calls and asks to
// stop at the third, so the scripts are judged by that count, not by time.

#include <quickjs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Counter {
    int calls = 0;
};

constexpr int kStopAt = 3;

int StopAtThirdCall(JSRuntime*, void* opaque) { return ++static_cast<Counter*>(opaque)->calls >= kStopAt; }

const char* const kHostileScripts[] = {
    "var a = []; a.length = 2**32 - 1; a.lastIndexOf(5)",
    "var a = []; a.length = 2**32 - 1; a.indexOf(5)",
    "var a = []; a.length = 2**32 - 1; a.includes(5)",
    "Array(2**32 - 1).join('x')",
    "Array(2**32 - 1).join('')",
    "String(Array(2**32 - 1))",
    "Array(2**32 - 1).fill(0)",
    "Array(2**32 - 1).reverse()",
    "Array(2**32 - 1).slice(0)",
    "Array(2**32 - 1).splice(0)",
    "Array(2**32 - 1).copyWithin(1, 0)",
    "Array(2**32 - 1).forEach(function () {})",
    "Array(2**32 - 1).reduce(function (s) { return s; }, 0)",
    "Array(2**32 - 1).reduceRight(function (s) { return s; }, 0)",
    "[].concat(Array(2**32 - 1))",
    "Array(2**32 - 1).flat()",
    "var a = [1]; a.length = 2**32 - 1; a.sort()",
    "Array.from({length: 2**32 - 1})",
    "Array.prototype.lastIndexOf.call({length: 2**53 - 1}, 1)",
    "Array.prototype.unshift.call({length: 2**32 - 2}, 1)",
    "Array.prototype.shift.call({length: 2**32 - 1})",
    "JSON.stringify(Array(2**32 - 1))",
    "new Uint8Array(5e7).join()",
    "new Uint8Array(5e7).sort()",
    "Uint8Array.from({length: 5e7})",
    "new Uint8Array({length: 5e7})",
    "new Uint8Array(5e7).set({length: 5e7})",
};

TEST(ScriptEngineInterrupts, BuiltinsOverHugeLengthsStopWhenTheHandlerAsks) {
    // Only a safety net: without the polls the first script runs for hours.
    alarm(600);
    for (const char* script : kHostileScripts) {
        SCOPED_TRACE(script);
        JSRuntime* rt = JS_NewRuntime();
        ASSERT_NE(rt, nullptr);
        JS_SetMemoryLimit(rt, 64 << 20);
        JS_SetMaxStackSize(rt, 256 << 10);
        Counter counter;
        JS_SetInterruptHandler(rt, StopAtThirdCall, &counter);
        JSContext* ctx = JS_NewContext(rt);
        ASSERT_NE(ctx, nullptr);

        JSValue value = JS_Eval(ctx, script, std::string(script).size(), "<script>", JS_EVAL_TYPE_GLOBAL);
        std::string text = "<no exception>";
        if (JS_IsException(value)) {
            JSValue exception = JS_GetException(ctx);
            if (const char* s = JS_ToCString(ctx, exception)) {
                text = s;
                JS_FreeCString(ctx, s);
            }
            JS_FreeValue(ctx, exception);
        }
        JS_FreeValue(ctx, value);
        EXPECT_EQ(text, "InternalError: interrupted");
        EXPECT_EQ(counter.calls, kStopAt) << "the handler stopped the script, and nothing polled it after";
        JS_FreeContext(ctx);
        JS_FreeRuntime(rt);
    }
    alarm(0);
}

}  // namespace
