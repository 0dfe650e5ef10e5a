// The script engine under its patches. Its built-ins that loop over a
// length a script chose poll the interrupt handler, as its interpreter does:
// each hostile script below spends its whole run inside one built-in call,
// where it ran for minutes with no chance to stop. The handler here counts
// its calls and asks to stop at the third, so the scripts are judged by that
// count, not by time. And indexing an object that is not an array reads
// only bytes the engine wrote, which valgrind judges.

#include <quickjs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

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

// Form scripts that index plain objects and the arguments object of a
// function, as the prelude's util.printf does. Run once more under
// valgrind, which fails the child on a read of an unwritten byte.
TEST(ScriptEngineMemory, IndexingObjectsReadsOnlyWrittenBytes) {
    const char* const scripts[] = {
        "util.printf('%.2f', 3.14159)",
        "var o = {}; o[0] = 1; o[1]",
        "(function (a) { return arguments[0] + arguments[1]; })(1, 2)",
    };
    const char* const results[] = {"3.14", "undefined", "3"};
    for (size_t i = 0; i < std::size(scripts); ++i) {
        void* pdf = pdfNewPDF();
        ASSERT_NE(pdf, nullptr);
        const char* result = pdfExecuteJavaScriptA(pdf, scripts[i], "{}");
        EXPECT_EQ(std::string(result ? result : "<null>"), results[i]) << scripts[i];
        pdfDeletePDF(pdf);
    }
    if (std::getenv("ZORVA_UNDER_VALGRIND")) return;
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "valgrind does not run a program built with the address sanitizer";
#else
    if (testsupport::RunTool({"valgrind", "--version"}).status != 0) {
        if (testsupport::UnderCi()) FAIL() << "valgrind is missing";
        GTEST_SKIP() << "valgrind is not installed";
    }
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    const testsupport::ToolResult run = testsupport::RunTool(
        {"env", "ZORVA_UNDER_VALGRIND=1", "valgrind", "-q", "--error-exitcode=99", std::string(self, size_t(n)),
         "--gtest_filter=ScriptEngineMemory.IndexingObjectsReadsOnlyWrittenBytes"});
    EXPECT_EQ(run.status, 0) << run.output;
#endif
}

}  // namespace
