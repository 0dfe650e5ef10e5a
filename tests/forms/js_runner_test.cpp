// Form scripts run against field values given as JSON: results, console and
// fields as the host reads them back, field text treated as data, the
// engine's limits, and runs on two threads at once.

#include "forms/js_runner.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "forms/field_formats.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "zorva.h"

namespace {

using Doc = testsupport::PdfHandle;

// Compared whole, so both the 3000ms figure and the wording must match what the library answers.
// The logged form of this message is spelled out separately in TextsBeforeAndAfterRunsAndRefusals
// and has to change along with it.
const char* const kBudgetText =
    "JSERROR: script exceeded the 3000ms execution budget (aborted, not evaluated)";

// Building a std::string from a null pointer is undefined, so null gets a visible text of its own.
// That also keeps "no text" apart from an empty text in the comparisons.
std::string Text(const char* p) { return p ? p : "<null>"; }

// Owned copies, so one run's texts can be compared or joined after further library calls on the
// same document.
struct RunTexts {
    std::string result, fields, console;
};

// The script has to run first, because the two getters answer for the latest run on this document.
// Each answer is copied before the next call is made.
RunTexts RunOn(void* pdf, const char* script, const char* fields) {
    RunTexts run;
    run.result = Text(pdfExecuteJavaScriptA(pdf, script, fields));
    run.fields = Text(pdfGetJSFields(pdf));
    run.console = Text(pdfGetJSConsole(pdf));
    return run;
}

// One row of the table. The script and fields pointers may be null and are passed on as they are;
// the expected texts are compared exactly.
struct RunCase {
    const char* what;
    const char* script;
    const char* fields;
    const char* result;
    const char* fieldsAfter;
    const char* console;  // "<null>" for no console lines
};

// Some rows pin down rules that are easy to break. AVG over "4" and "x" is 4, not 2, so text
// counts neither in the sum nor in the divisor. PRD with no numbers is 1, the empty product.
// Assigning 5 to a yields "5", while the untouched b and c keep their JSON types. A run that
// throws answers "{}" for the fields even though a was passed in.
TEST(JsRunner, ResultsFieldsAndConsole) {
    const RunCase cases[] = {
        {"expression", "1+2", "{}", "3", "{}", "<null>"},
        {"declaration last", "var x = 1;", "{}", "undefined", "{}", "<null>"},
        {"null script", nullptr, nullptr, "undefined", "{}", "<null>"},
        {"console and alert", "console.log(1, 'a'); app.alert('x'); console.println(2)", "{}", "undefined",
         "{}", "1 a\n[alert] x\n2"},
        {"log of null and undefined", "console.log(null, 'b', undefined)", "{}", "undefined", "{}", " b "},
        {"assigned values become strings", "getField('a').value = 5", R"({"a":1,"b":true,"c":null})", "5",
         R"({"a":"5","b":true,"c":null})", "<null>"},
        {"new field appended", "getField('z').value = 'q'; getField('a').value", R"({"a":1})", "1",
         R"({"a":1,"z":"q"})", "<null>"},
        {"missing field reads empty", "'[' + getField('nope').value + ']'", "{}", "[]", "{}", "<null>"},
        {"field object", "getField('a').name", R"({"a":1})", "a", R"({"a":1})", "<null>"},
        {"printf", "util.printf('%5.2f|%-4d|%x', 3.14159, 7, 255)", "{}", " 3.14|7   |ff", "{}", "<null>"},
        {"printf others", "util.printf('%X %s %% %3%|%f|%q %d', 255, 'hi', 2, 'x', 9)", "{}",
         "FF hi % %|2.000000|%q NaN", "{}", "<null>"},
        {"printd and printx", "util.printd('mm/dd', new Date(0)) + util.printx('99', 'ab')", "{}", "mm/ddab",
         "{}", "<null>"},
        {"SUM", R"(AFSimple_Calculate("SUM", ["a","b"]))", R"({"a":"2","b":"3"})", "5",
         R"({"a":"2","b":"3"})", "<null>"},
        {"AVG skips text", "AFSimple_Calculate('AVG', ['a','b']); event.value", R"({"a":"4","b":"x"})", "4",
         R"({"a":"4","b":"x"})", "<null>"},
        {"PRD of nothing", "AFSimple_Calculate('PRD', ['a'])", R"({"a":"x"})", "1", R"({"a":"x"})", "<null>"},
        {"MIN and MAX",
         "AFSimple_Calculate('MIN', ['a','b','c']) + '/' + AFSimple_Calculate('MAX', ['a','b','c'])",
         R"({"a":"4","b":"-2.5","c":9})", "-2.5/9", R"({"a":"4","b":"-2.5","c":9})", "<null>"},
        {"unknown op", "AFSimple_Calculate('MEDIAN', ['a'])", R"({"a":"4"})", "0", R"({"a":"4"})", "<null>"},
        {"number format", "event.value = '1234.5'; AFNumber_Format(2, 0, 0, 0, '$', true); event.value", "{}",
         "$1234.50", "{}", "<null>"},
        {"number format appended",
         "event.value = '-3'; AFNumber_Format(1, 0, 0, 0, ' EUR', false); event.value", "{}", "-3.0 EUR",
         "{}", "<null>"},
        {"number format of text", "event.value = 'abc'; AFNumber_Format(2, 0, 0, 0, '', true); event.value",
         "{}", "abc", "{}", "<null>"},
        {"percent", "event.value = '0.125'; AFPercent_Format(1, 0); event.value", "{}", "12.5%", "{}",
         "<null>"},
        {"range refuses", "event.value = '7'; AFRange_Validate(true, 0, true, 5); event.rc", "{}", "false",
         "{}", "<null>"},
        {"range keeps", "event.value = '3'; AFRange_Validate(true, 0, true, 5); event.rc", "{}", "true", "{}",
         "<null>"},
        {"blank field text", "JSON.stringify(__F)", " \n\t\r ", "{}", "{}", "<null>"},
        {"field named console is a field", "console.log('y'); getField('console').value",
         R"({"console":"x"})", "x", R"({"console":"x"})", "y"},
        {"throw", "throw new Error('boom')", R"({"a":1})", "JSERROR: Error: boom", "{}", "<null>"},
        {"throw null", "throw null", "{}", "JSERROR: null", "{}", "<null>"},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new document for each row, so no fields or console lines of an earlier row can satisfy
        // a later one.
        Doc doc;
        const RunTexts run = RunOn(doc.h, c.script, c.fields);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.fields, c.fieldsAfter);
        EXPECT_EQ(run.console, c.console);
    }
}

// The first three texts would be accepted if they were evaluated as JavaScript: one loops forever,
// one overwrites console on its way to an object, and one is an object literal with an unquoted
// key. Strict JSON refuses them all. The other four are valid JSON with something other than an
// object at the top, including null and an array, which typeof would also call "object".
TEST(JsRunner, FieldTextIsDataNeverScript) {
    struct {
        const char* fields;
        const char* result;  // exact, or the start of it when prefix is set
        bool prefix;
    } const cases[] = {
        {"{}; while(1){}", "JSERROR: SyntaxError", true},
        {"(console = null, {})", "JSERROR: SyntaxError", true},
        {"{a: 1}", "JSERROR: SyntaxError", true},
        {"null", "JSERROR: field values must be a JSON object", false},
        {"5", "JSERROR: field values must be a JSON object", false},
        {"[1]", "JSERROR: field values must be a JSON object", false},
        {"\"text\"", "JSERROR: field values must be a JSON object", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        Doc doc;
        const RunTexts run = RunOn(doc.h, "console.log('ran'); 1", c.fields);
        // rfind with position 0 can only match at the start, so a result of 0 means "begins with".
        // The parser's words after "SyntaxError" are left open.
        if (c.prefix)
            EXPECT_EQ(run.result.rfind(c.result, 0), 0u) << run.result;
        else
            EXPECT_EQ(run.result, c.result);
        EXPECT_NE(run.result, kBudgetText) << "field text is parsed, not run";
        EXPECT_EQ(run.fields, "{}");
        EXPECT_EQ(run.console, "<null>") << "the script never ran";
    }
}

TEST(JsRunner, DeeplyNestedFieldTextStopsAtTheStackLimit) {
    // The brackets balance, so this is valid JSON of 400006 characters and its depth is the only
    // ground for refusing it.
    const std::string deep = "{\"a\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    Doc doc;
    const std::string result = Text(pdfExecuteJavaScriptA(doc.h, "1", deep.c_str()));
    // Overflow while parsing field text is a SyntaxError, whereas a script that recurses too
    // deeply gets an InternalError, as LimitsEndTheRunCleanly expects.
    EXPECT_EQ(result, "JSERROR: SyntaxError: stack overflow");
    EXPECT_EQ(Text(pdfGetJSFields(doc.h)), "{}");
}

// The number and date formats the library writes into fields call these
// functions; each must exist.
TEST(JsRunner, TheLibrarysOwnFieldFormatScriptsRun) {
    // Three number formats and the three date kinds added below make six pairs, so twelve scripts
    // are run.
    std::vector<zorva::FormatScripts> written = {
        zorva::NumberFormatScripts(0, 2, 0, "", false),
        zorva::NumberFormatScripts(1, 0, 2, "$", true),
        zorva::NumberFormatScripts(3, 3, 1, " EUR", false),
    };
    for (int32_t kind : {1, 2, 3}) written.push_back(zorva::DateFormatScripts(kind));
    for (const zorva::FormatScripts& scripts : written) {
        // The braces make a temporary list holding copies of both strings, which lives until the
        // inner loop ends.
        for (const std::string& script : {scripts.format, scripts.keystroke}) {
            SCOPED_TRACE(script);
            Doc doc;
            // The generated script is pasted between two statements on one line, so it must end
            // its own statement; without a closing semicolon the text after it would be a syntax
            // error. The last expression gives event.rc and the value as one text.
            const std::string run = "event.value = '12.5'; " + script + " event.rc + ' ' + event.value";
            const std::string result = Text(pdfExecuteJavaScriptA(doc.h, run.c_str(), "{}"));
            EXPECT_EQ(result.rfind("JSERROR", 0), std::string::npos) << result;
            // Only event.rc is checked, since the value after the space depends on which format
            // ran.
            EXPECT_EQ(result.rfind("true ", 0), 0u) << result;
        }
    }
    Doc doc;
    // The value is in year-month-day order while the format asks for mm/dd/yyyy, so any
    // reformatting by either function would show in the result.
    EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h,
                                         "event.value = '2026-12-16'; AFDate_FormatEx('mm/dd/yyyy'); "
                                         "AFDate_KeystrokeEx('mm/dd/yyyy'); event.value",
                                         "{}")),
              "2026-12-16")
        << "a date keeps its text";
}

// Each limit ends the run with a "JSERROR: " text and leaves the process
// and the next run intact.
TEST(JsRunner, LimitsEndTheRunCleanly) {
    // The rows cover time, memory and stack. A script must not outlive its time budget by catching
    // the interruption: if it could, the second row would answer 'caught'. The regular expression
    // rows have 30 x's and no y, so the nested repeats try exponentially many splits inside a
    // single match.
    struct {
        const char* what;
        const char* script;
        const char* result;
    } const cases[] = {
        {"endless loop", "while(1){}", kBudgetText},
        {"endless loop caught", "try { while(1){} } catch (e) {} 'caught'", kBudgetText},
        {"backtracking regular expression", "/(x+x+)+y/.test('x'.repeat(30))", kBudgetText},
        {"regular expression in replace", "'x'.repeat(30).replace(/(x+x+)+y/, '')", kBudgetText},
        {"search of a built-in over an array's largest length", "var a = []; a.length = 2**32 - 1; a.lastIndexOf(5)",
         kBudgetText},
        {"join of a built-in over an array's largest length", "Array(2**32 - 1).join('x')", kBudgetText},
        {"string beyond the memory limit", "'x'.repeat(1e8)", "JSERROR: InternalError: out of memory"},
        {"memory used up to the last bytes",
         "var a = []; for (var size = 1 << 20; size >= 8; size >>= 1) "
         "try { for (;;) a.push('x'.repeat(size)); } catch (e) {} "
         "for (;;) a.push([a.length]);",
         "JSERROR: InternalError: out of memory"},
        {"live strings beyond the memory limit", "var a = []; for (;;) a.push('x'.repeat(1 << 20));",
         "JSERROR: InternalError: out of memory"},
        {"unbounded recursion", "function f(n) { return f(n + 1) + 1; } f(0)",
         "JSERROR: InternalError: stack overflow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Doc doc;
        // The field a is passed in, so the "{}" expected next shows that a stopped run does not
        // hand its input back.
        EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h, c.script, R"({"a":1})")), c.result);
        EXPECT_EQ(Text(pdfGetJSFields(doc.h)), "{}");
        // Runs on the same document as the stopped script, so memory, stack or time used up there
        // must not count against this run.
        EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h, "getField('a').value", R"({"a":1})")), "1")
            << "the next run starts afresh";
    }
}

// Names with letters past ASCII go through the engine's Unicode tables,
// whose 3-byte entries a sanitizer build once stopped on.
TEST(JsRunner, NamesWithLettersPastAsciiRun) {
    // The first two rows spell the same letter, once as a JavaScript escape and once as UTF-8
    // bytes. When adding rows, note that a C++ \x escape swallows every hex digit after it, so a
    // name letter from a to f cannot directly follow one in the same literal.
    struct {
        const char* script;
        const char* result;
    } const cases[] = {
        {"var a\\u4e00 = 1; a\\u4e00 + 1", "2"},  // the escape of the same name
        {"var a\xe4\xb8\x80 = 1; a\xe4\xb8\x80 + 1", "2"},
        {"var \xc3\xa9t\xc3\xa9 = 3; \xc3\xa9t\xc3\xa9 * 2", "6"},
        {"var x\xcc\x81 = 4; x\xcc\x81", "4"},  // a combining accent continues a name
        {"var \xce\xb1\xce\xb2\xce\xb3 = 'ok'; \xce\xb1\xce\xb2\xce\xb3", "ok"},
        {"var a\xe2\x82\xac = 1",
         "JSERROR: SyntaxError: unexpected character"},  // the euro sign is no letter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Doc doc;
        EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h, c.script, "{}")), c.result);
    }
}

// Numbers without a value of the integer type the engine wants (NaN, the
// infinities, values past its range) once went through an undefined
// float-to-int conversion on the way, which a sanitizer build stops on.
TEST(JsRunner, NumbersWithoutAnIntValueStayNumbers) {
    // The values sit at the edges of the integer types: 4294967296 is one past the unsigned 32-bit
    // range, -2147483649 one below the signed range, and 2147483647 its top. Math.round(-0.4) is
    // negative zero, which equals 0, so dividing 1 by it is what reveals the kept sign. An array
    // length of 2**32 is refused, while 2**32 - 1 is the largest accepted.
    struct {
        const char* script;
        const char* result;
    } const cases[] = {
        {"+'x'", "NaN"},
        {"Number('Infinity')", "Infinity"},
        {"-Number('1e999')", "-Infinity"},
        {"+'4294967296'", "4294967296"},
        {"+'-2147483649'", "-2147483649"},
        {"+'2147483647' + 0", "2147483647"},
        {"Math.round(-0.4) === 0 && 1 / Math.round(-0.4)", "-Infinity"},
        {"String(1e300)", "1e+300"},
        {"String(-(2**53))", "-9007199254740992"},
        {"[1, 2, 3].slice(0, 2**63).join()", "1,2,3"},
        {"try { [].length = 2**32 } catch (e) { e.name }", "RangeError"},
        {"try { [].length = 4**32 - 1 } catch (e) { e.name }", "RangeError"},
        {"var a = []; a.length = 2**32 - 1; a.length", "4294967295"},
        // A script cannot block: the timeout is read before that is said.
        {"try { Atomics.wait(new Int32Array(new SharedArrayBuffer(4)), 0, 0, 2**63) } catch (e) { e.name }",
         "TypeError"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Doc doc;
        EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h, c.script, "{}")), c.result);
    }
}

// Where exactly the limit falls decides which allocation fails: inside
// the stack trace of an error being thrown, a failure once freed that error
// and wrote into it. Sweep the limit in small steps over a small runtime so
// every kind of allocation is the one that fails somewhere.
TEST(JsRunner, RunningOutOfMemoryAnywhereEndsInAnError) {
    // The first loop fills memory with strings of 1 MiB, then halves the size after each caught
    // failure down to 8 characters, leaving only scraps free. The last loop allocates outside any
    // try, so its failure must leave the script as an error.
    const char* script =
        "var a = []; for (var size = 1 << 20; size >= 8; size >>= 1) "
        "try { for (;;) a.push('x'.repeat(size)); } catch (e) {} "
        "for (;;) a.push([a.length]);";
    // The limits run from 4194304 to 4195896 bytes, 8 bytes apart.
    for (size_t step = 0; step < 200; ++step) {
        zorva::JsLimits limits;
        limits.memoryBytes = (size_t{4} << 20) + step * 8;
        // A new session for each step, so every sweep starts from an equally empty runtime and
        // only the limit differs.
        zorva::JsSession session(limits);
        std::string text;
        // The session is used directly because it takes a memory limit. Its error text lacks the
        // "JSERROR: " prefix that pdfExecuteJavaScriptA puts in its result.
        ASSERT_EQ(session.Eval(script, "<script>", text), zorva::JsEvalStatus::Failed)
            << "limit step " << step;
        EXPECT_EQ(text, "InternalError: out of memory") << "limit step " << step;
    }
}

// The order matters: the null answers come from a document that has not run anything, and each
// later step relies on the state the one before it left.
TEST(JsRunner, TextsBeforeAndAfterRunsAndRefusals) {
    Doc doc;
    EXPECT_EQ(pdfGetJSFields(doc.h), nullptr) << "no run yet";
    EXPECT_EQ(pdfGetJSConsole(doc.h), nullptr);
    EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h, "console.log('x'); throw new Error('boom')", "{}")),
              "JSERROR: Error: boom");
    // The log names the function where the returned text has "JSERROR: "; the rest of the message
    // is the same.
    EXPECT_EQ(testsupport::LastMessage(doc.h), "ExecuteJavaScript: Error: boom");
    EXPECT_EQ(Text(pdfGetJSFields(doc.h)), "{}") << "a failed run still answers {}";
    EXPECT_EQ(pdfGetJSConsole(doc.h), nullptr) << "the console of a failed run is not read back";

    // The message from the failed run would otherwise still be counted below.
    pdfClearErrorLog(doc.h);
    EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h, "2*3", "{}")), "6");
    EXPECT_EQ(pdfGetErrLogMessageCount(doc.h), 0) << "a run that succeeds reports nothing";

    EXPECT_EQ(Text(pdfExecuteJavaScriptA(doc.h, "while(1){}", "{}")), kBudgetText);
    EXPECT_EQ(testsupport::LastMessage(doc.h),
              "ExecuteJavaScript: script exceeded the 3000ms execution budget (aborted, not evaluated)");

    // A readable address that is no document handle. Such a call answers null rather than a
    // "JSERROR: " text, so a caller can tell a refused handle from a failed script.
    int notADocument = 0;
    EXPECT_EQ(pdfExecuteJavaScriptA(&notADocument, "1", "{}"), nullptr);
    EXPECT_EQ(pdfGetJSFields(&notADocument), nullptr);
    EXPECT_EQ(pdfGetJSConsole(nullptr), nullptr);
}

// With seed 7 and i = 3 the field starts as "3", the script stores 3 + 7 and logs 703, and SUM
// gives 10, so the line is 10|{"n":"10"}|703. The seeds keep the logged numbers in separate
// ranges, 100 to 119 and 700 to 719, so text leaking from one thread to the other would show.
TEST(JsRunner, TwoThreadsRunOnTwoDocumentsAtOnce) {
    Doc first, second;
    std::vector<std::string> results[2];
    auto work = [](void* pdf, int seed, std::vector<std::string>& out) {
        for (int i = 0; i < 20; ++i) {
            const std::string script = "getField('n').value = Number(getField('n').value) + " +
                                       std::to_string(seed) + "; console.log(" +
                                       std::to_string(seed * 100 + i) + "); AFSimple_Calculate('SUM', ['n'])";
            const std::string fields = "{\"n\":\"" + std::to_string(i) + "\"}";
            const RunTexts run = RunOn(pdf, script.c_str(), fields.c_str());
            out.push_back(run.result + "|" + run.fields + "|" + run.console);
        }
    };
    // Each thread has its own document and its own vector, so the test needs no lock. std::ref is
    // needed because std::thread copies its arguments.
    std::thread a(work, first.h, 1, std::ref(results[0]));
    std::thread b(work, second.h, 7, std::ref(results[1]));
    // Both joins must come before the results are read, and a std::thread still joinable when
    // destroyed ends the process.
    a.join();
    b.join();
    for (int t = 0; t < 2; ++t) {
        const int seed = t == 0 ? 1 : 7;
        ASSERT_EQ(results[t].size(), 20u);
        for (int i = 0; i < 20; ++i) {
            const std::string n = std::to_string(i + seed);
            EXPECT_EQ(results[t][i], n + "|{\"n\":\"" + n + "\"}|" + std::to_string(seed * 100 + i));
        }
    }
}

// Two threads race to fill one variable that starts at 0. Both must come back with the same
// nonzero id, the one left in the variable, while a second variable gets a different id.
TEST(JsRunner, ClassIdsAreTakenOncePerVariable) {
    uint32_t shared = 0;
    uint32_t seen[2] = {};
    std::thread a([&] { seen[0] = zorva::TakeJsClassId(&shared); });
    std::thread b([&] { seen[1] = zorva::TakeJsClassId(&shared); });
    a.join();
    b.join();
    EXPECT_NE(seen[0], 0u);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_EQ(shared, seen[0]);
    uint32_t other = 0;
    EXPECT_NE(zorva::TakeJsClassId(&other), shared);
}

// A host class over a plain C++ struct: what its callbacks see and answer.
struct Counter {
    double value = 0;
    std::string last;
};

// Starts at 0 like the variables in the class id test. The class description keeps its address, so
// it needs static storage.
uint32_t counterClassId = 0;

// The cast is unchecked, so each opaque pointer handed over with this class must point to a
// Counter. The rows that call the getter or child on a foreign receiver expect null, not a call
// with a wrong pointer.
zorva::JsScalar CounterGet(void* opaque) {
    return zorva::JsScalar::Num(static_cast<Counter*>(opaque)->value);
}
void CounterSet(void* opaque, const zorva::JsScalar& v) {
    auto* counter = static_cast<Counter*>(opaque);
    // Anything but a number is stored as -1, which lets the test see that the setter ran and what
    // kind it was given.
    counter->value = v.kind == zorva::JsScalarKind::Number ? v.number : -1;
}
// The script sees this C++ exception as an ordinary error it can catch, with the message "host
// callback failed: no way".
zorva::JsHostReturn CounterThrow(void*, const zorva::JsCallArgs&) { throw std::runtime_error("no way"); }
// Declared ahead because the class description names this callback while the callback itself
// returns objects of that class.
zorva::JsHostReturn CounterChild(void* opaque, const zorva::JsCallArgs& args);

zorva::JsHostClass& CounterClass() {
    // Built on the first call and the same object from then on, so the global, this and the child
    // objects all share one class description.
    static zorva::JsHostClass cls{"Counter",
                                  &counterClassId,
                                  {{"n", CounterGet, CounterSet}},
                                  {{"child", 1, CounterChild}, {"fail", 0, CounterThrow}}};
    return cls;
}

// A child object carries this address after the callback has returned, so it cannot be a local of
// the callback.
Counter childCounter;

// Keeps the text of its first argument; answers the shared child object, or
// false when the argument cannot be read as text.
zorva::JsHostReturn CounterChild(void* opaque, const zorva::JsCallArgs& args) {
    zorva::JsHostReturn out;
    // The text goes straight into the receiving Counter. A number such as 12 reads as text, but a
    // Symbol does not, and then the script gets false in place of an object.
    if (!args.Text(0, static_cast<Counter*>(opaque)->last)) {
        out.value = zorva::JsScalar::Bool(false);
        return out;
    }
    // Class and pointer are set together: the pointer says which Counter the new object stands
    // for, and the class says which callbacks will cast it back.
    out.objectClass = &CounterClass();
    out.objectOpaque = &childCounter;
    return out;
}

// In the child row, 3 is written through one child object and read through a second, which works
// because both stand for childCounter; the global stays 0. In the keys row n is absent, though a
// descriptor for it can be fetched, so it is an own property that is not enumerable.
TEST(JsRunner, HostObjectsReachCppThroughTheirCallbacks) {
    struct Case {
        const char* script;
        zorva::JsScalarKind kind;
        std::string text;  // the value as the test prints it
        double globalAfter;
    } cases[] = {
        {"g.n = 4.5; g.n * 2", zorva::JsScalarKind::Number, "9", 4.5},
        {"g.n = 'x'", zorva::JsScalarKind::Text, "x", -1},
        {"this.n + 1", zorva::JsScalarKind::Number, "8", 0},
        {"g.child(12).n = 3; g.child('').n", zorva::JsScalarKind::Number, "3", 0},
        {"g.child(Symbol())", zorva::JsScalarKind::Boolean, "false", 0},
        {"Object.getOwnPropertyDescriptor(g, 'n').get.call({})", zorva::JsScalarKind::Null, "", 0},
        {"g.child.call(1, 'a')", zorva::JsScalarKind::Null, "", 0},
        {"Object.keys(g).join()", zorva::JsScalarKind::Text, "child,fail", 0},
        {"try { g.fail() } catch (e) { e.message }", zorva::JsScalarKind::Text,
         "host callback failed: no way", 0},
        {"[1, [2, 3]]", zorva::JsScalarKind::Text, "1,2,3", 0},
        {"'a\\u0000b'", zorva::JsScalarKind::Text, std::string("a\0b", 3), 0},
        {"undefined", zorva::JsScalarKind::Undefined, "", 0},
    };
    for (const Case& c : cases) {
        // global stands behind g and self behind this, so "this.n + 1" gives 8 from self while
        // global stays 0.
        Counter global, self;
        self.value = 7;
        // Shared by all rows, so the 3 one of them stores has to be cleared.
        childCounter = Counter{};
        // Declared after the two Counters and so destroyed before them, which keeps the pointers
        // it holds valid for its whole life.
        zorva::JsSession session(zorva::JsLimits{});
        std::string error;
        ASSERT_TRUE(session.SetGlobalObject("g", CounterClass(), &global, error)) << error;
        zorva::JsScalar result;
        bool thrownText = false;
        ASSERT_EQ(session.EvalWithThis(c.script, "<t>", &CounterClass(), &self, result, error, thrownText),
                  zorva::JsEvalStatus::Ok)
            << c.script << ": " << error;
        EXPECT_EQ(result.kind, c.kind) << c.script;
        std::string text = result.text;
        // std::to_string on the double would give "9.000000", so the number is cut to an int
        // first. Number rows therefore need whole results, such as 4.5 * 2 = 9.
        if (result.kind == zorva::JsScalarKind::Number)
            text = std::to_string(static_cast<int>(result.number));
        if (result.kind == zorva::JsScalarKind::Boolean) text = result.boolean ? "true" : "false";
        EXPECT_EQ(text, c.text) << c.script;
        // Read from the C++ side: "g.n = 'x'" yields the text x as the value of the assignment,
        // yet leaves -1 here.
        EXPECT_EQ(global.value, c.globalAfter) << c.script;
    }
}

}  // namespace
