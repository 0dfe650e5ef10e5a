// JavaScript scripts of XFA forms: completion values as script values, the
// failure texts, the time, stack and memory limits, and the two ways a
// script reaches the form (its own node through `this`, others through
// xfa.resolveNode) against a host that records what reaches it.

#include "xfa/xfa_js.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zorva {
namespace {

// A negative index means the step has none, so Step("b") stands for "b" and Step("b", 1) for
// "b[1]". Index 0 is a real index and sets hasIndex.
TXfaSomStep Step(const char* name, int32_t index = -1) {
    TXfaSomStep step;
    step.name = name;
    if (index >= 0) {
        step.hasIndex = true;
        step.index = index;
    }
    return step;
}

// Handle 0 is the script's own node; the others are the descriptors given.
class RecordingHost : public IXfaScriptHost {
public:
    // Puts the script's own value at position 0 before any Add, which is what keeps handle 0
    // reserved. With selfResolves false the value is still there, but the script cannot reach it.
    explicit RecordingHost(bool selfResolves = true) : selfResolves_(selfResolves) {
        values.push_back(XfaVStr("own"));
    }

    // Returns the handle, which is the position in values. The own node fills position 0, so
    // nodes_[i] always belongs to values[i + 1]: the first Add returns 1, the second 2. Both
    // vectors must grow together, and ResolveSom relies on that offset.
    int Add(TXfaSomDescriptor descriptor, TXfaValue value) {
        nodes_.push_back(std::move(descriptor));
        values.push_back(std::move(value));
        return static_cast<int>(values.size() - 1);
    }

    // The script's own node is checked first and never searched for in nodes_. Other paths must
    // equal a stored descriptor, and the first match wins. The return value decides whether the
    // handle counts: for a refused own node it is set to 0 but the result is false.
    bool ResolveSom(const TXfaSomDescriptor& descriptor, const XfaNode*, int& handle) override {
        if (descriptor == XfaSelfSomDescriptor()) {
            handle = 0;
            return selfResolves_;
        }
        for (size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i] == descriptor) {
                handle = static_cast<int>(i + 1);
                return true;
            }
        return false;
    }
    // at() throws for a handle that was never given out, where plain indexing would read outside
    // the vector.
    TXfaValue GetNodeValue(int handle) override { return values.at(static_cast<size_t>(handle)); }
    void SetNodeValue(int handle, const TXfaValue& value) override {
        values.at(static_cast<size_t>(handle)) = value;
        // Counted even when the new value equals the old one, so a test can prove that a script
        // wrote nothing at all.
        ++writes;
    }
    TXfaValue CallBuiltin(const std::string&, const std::vector<TXfaValue>&, bool& handled) override {
        // Tells the caller that this host has no function of that name. The null returned is only
        // a placeholder.
        handled = false;
        return XfaVNull();
    }

    std::vector<TXfaValue> values;
    int writes = 0;

private:
    bool selfResolves_;
    std::vector<TXfaSomDescriptor> nodes_;
};

const char* const kBudgetText = "XFA JS: script exceeded the 250ms execution budget (aborted, not evaluated)";

TEST(XfaJs, CompletionValuesAndFailureTexts) {
    struct Case {
        const char* script;
        // Numbers that fit a 64-bit integer exactly become integers, so 1 + 1 gives 2 and -0 gives
        // 0, while 1.5, infinity and 2^63 stay floating point. Booleans become 1 or 0, undefined
        // and null become null, and objects become their string form. A script that fails gives
        // null.
        TXfaValue result;
        // Empty means success. An error starts with "XFA JS: " even when the thrown value is an
        // empty string, so a failure can still be told from a success.
        const char* error;
    } cases[] = {
        {"", XfaVNull(), ""},
        {" \t\r\n", XfaVNull(), ""},
        {"1 + 1", XfaVInt(2), ""},
        {"1.5", XfaVFloat(1.5), ""},
        {"1e300", XfaVFloat(1e300), ""},
        {"true", XfaVInt(1), ""},
        {"false", XfaVInt(0), ""},
        {"'caf\\u00e9'", XfaVStr("caf\xc3\xa9"), ""},
        {"({})", XfaVStr("[object Object]"), ""},
        {"[1, 2]", XfaVStr("1,2"), ""},
        {"undefined", XfaVNull(), ""},
        {"null", XfaVNull(), ""},
        {"var x = 1;", XfaVNull(), ""},
        // 2^63 is past the integers; -2^63 is the smallest of them.
        {"Math.pow(2, 63)", XfaVFloat(9223372036854775808.0), ""},
        {"-Math.pow(2, 63)", XfaVInt(INT64_MIN), ""},
        {"-0", XfaVInt(0), ""},
        {"1 / 0", XfaVFloat(HUGE_VAL), ""},
        {"throw 5", XfaVNull(), "XFA JS: 5"},
        {"throw new TypeError('bad')", XfaVNull(), "XFA JS: TypeError: bad"},
        {"throw ''", XfaVNull(), "XFA JS: "},
        {"throw { toString: function () { throw 1; } }", XfaVNull(), "XFA JS: unknown error"},
        {"1 +", XfaVNull(), "XFA JS: SyntaxError: unexpected token in expression: ''"},
        {"function f() { return f(); } f()", XfaVNull(), "XFA JS: InternalError: stack overflow"},
        // The memory cap: the repeated string needs more than 64 MiB.
        {"'x'.repeat(1e8)", XfaVNull(), "XFA JS: InternalError: out of memory"},
        {"while (true) {}", XfaVNull(), kBudgetText},
        {"try { while (true) {} } catch (e) {} 1", XfaVNull(), kBudgetText},
        // Catastrophic backtracking inside the regular-expression matcher.
        {"/^(a+)+$/.test('a'.repeat(40) + 'b')", XfaVNull(), kBudgetText},
        // A completion value whose conversion never ends.
        {"({ toString: function () { for (;;) {} } })", XfaVNull(), kBudgetText},
    };
    for (const Case& c : cases) {
        RecordingHost host;
        // Filled beforehand, so the cases that expect "" prove that a successful run clears the
        // text.
        std::string error = "stale";
        const auto start = std::chrono::steady_clock::now();
        const TXfaValue result = XfaEvalJS(c.script, &host, nullptr, error);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count();
        EXPECT_TRUE(result == c.result) << c.script << " kind " << result.kind << " " << result.text;
        EXPECT_EQ(error, c.error) << c.script;
        // Wrapped in std::string so that the characters are compared and not the two pointers.
        if (std::string(c.error) == kBudgetText) {
            // The lower bound leaves 10 ms below the 250 ms budget for rounding and clock
            // differences. The upper one is wide, as a loaded machine may stop the script late.
            EXPECT_GE(ms, 240) << c.script;
            EXPECT_LT(ms, 5000) << c.script;
        }
        EXPECT_EQ(host.writes, 0) << c.script;
    }
}

TEST(XfaJs, ThisReadsAndWritesTheScriptsOwnNode) {
    struct Case {
        const char* script;
        // When false, the host refuses the script's own node. Reads then give null and writes do
        // nothing, both without an error.
        bool selfResolves;
        // The value of an assignment in JavaScript is its right-hand side, whether or not anything
        // was stored. That is why the refused write is followed by a second read, which gives
        // null.
        TXfaValue result;
        TXfaValue ownAfter;
    } cases[] = {
        {"this.rawValue = 7", true, XfaVInt(7), XfaVInt(7)},
        {"this.value = 'a'; this.rawValue", true, XfaVStr("a"), XfaVStr("a")},
        {"this.rawValue = 2.25", true, XfaVFloat(2.25), XfaVFloat(2.25)},
        {"this.rawValue = null; this.rawValue", true, XfaVNull(), XfaVNull()},
        {"this.rawValue = true", true, XfaVInt(1), XfaVInt(1)},
        {"this.rawValue + '!'", true, XfaVStr("own!"), XfaVStr("own")},
        // Accessors: not enumerable, configurable.
        {"Object.keys(this).length + ',' + Object.getOwnPropertyDescriptor(this, 'value').configurable", true,
         XfaVStr("0,true"), XfaVStr("own")},
        // The getter taken off `this` and called on another object reads null.
        {"Object.getOwnPropertyDescriptor(this, 'rawValue').get.call({})", true, XfaVNull(), XfaVStr("own")},
        {"this.rawValue", false, XfaVNull(), XfaVStr("own")},
        {"this.rawValue = 7; this.rawValue", false, XfaVNull(), XfaVStr("own")},
    };
    for (const Case& c : cases) {
        RecordingHost host(c.selfResolves);
        std::string error;
        const TXfaValue result = XfaEvalJS(c.script, &host, nullptr, error);
        EXPECT_EQ(error, "") << c.script;
        EXPECT_TRUE(result == c.result) << c.script << " kind " << result.kind << " " << result.text;
        EXPECT_TRUE(host.values[0] == c.ownAfter) << c.script << " kind " << host.values[0].kind;
    }
}

TEST(XfaJs, ResolveNodeReadsFormCalcPathsAndGivesNullForTheRest) {
    TXfaSomDescriptor ab;
    // The four descriptors match the paths "a.b", "a.b[1]", "$data.x" and "a". In the third,
    // "$data" is the root and not a step.
    ab.steps = {Step("a"), Step("b")};
    TXfaSomDescriptor ab1;
    ab1.steps = {Step("a"), Step("b", 1)};
    TXfaSomDescriptor dataX;
    dataX.root = "$data";
    dataX.steps = {Step("x")};
    TXfaSomDescriptor a;
    a.steps = {Step("a")};

    struct Case {
        const char* script;
        TXfaValue result;
        // The handle equals the position in host.values, and the nodes are added in a fixed order
        // below, so 1 is "a.b".
        int writtenHandle;  // -1: nothing written
        TXfaValue written;
    } cases[] = {
        {"xfa.resolveNode('a.b').rawValue = 5", XfaVInt(5), 1, XfaVInt(5)},
        {"xfa.resolveNode('a.b').value", XfaVStr("ab"), -1, {}},
        {"xfa.resolveNode('a.b[1]').value", XfaVStr("ab1"), -1, {}},
        {"xfa.resolveNode('$data.x').rawValue", XfaVInt(3), -1, {}},
        {"xfa.resolveNode('a.b') !== xfa.resolveNode('a.b')", XfaVInt(1), -1, {}},
        {"xfa.resolveNode.length", XfaVInt(1), -1, {}},
        // Only the path's first reference counts.
        {"xfa.resolveNode('a.b + q').value", XfaVStr("ab"), -1, {}},
        {"xfa.resolveNode('var a = 1 a.b').value", XfaVStr("ab"), -1, {}},
        {"xfa.resolveNode()", XfaVNull(), -1, {}},
        {"xfa.resolveNode('')", XfaVNull(), -1, {}},
        {"xfa.resolveNode(' \\n ')", XfaVNull(), -1, {}},
        {"xfa.resolveNode('1 + 2')", XfaVNull(), -1, {}},
        {"xfa.resolveNode('a.(')", XfaVNull(), -1, {}},
        {"xfa.resolveNode('a.c')", XfaVNull(), -1, {}},
        {"xfa.resolveNode('var q = 1 q')", XfaVNull(), -1, {}},
        {"xfa.resolveNode({ toString: function () { throw 1; } })", XfaVNull(), -1, {}},
        {"xfa.resolveNode.call({}, 'a.b')", XfaVNull(), -1, {}},
        // The path is compiled, not only parsed: a parameter or variable is
        // a variable inside its own function body only, and a path the
        // compiler refuses gives null even when it holds a reference.
        {"xfa.resolveNode('func f(a) do 1 endfunc a').value", XfaVStr("a"), -1, {}},
        {"xfa.resolveNode('var a = 1 func f() do a endfunc').value", XfaVStr("a"), -1, {}},
        {"xfa.resolveNode('a.b break')", XfaVNull(), -1, {}},
        {"xfa.resolveNode('Abs(a.b, 1)')", XfaVNull(), -1, {}},
        {"xfa.resolveNode('if (1) then func g() do a.b endfunc endif')", XfaVNull(), -1, {}},
    };
    for (const Case& c : cases) {
        // A fresh host for each case, so the write in the first one cannot change what a later
        // case reads.
        RecordingHost host;
        host.Add(ab, XfaVStr("ab"));
        host.Add(ab1, XfaVStr("ab1"));
        host.Add(dataX, XfaVInt(3));
        host.Add(a, XfaVStr("a"));
        const std::vector<TXfaValue> before = host.values;
        std::string error;
        const TXfaValue result = XfaEvalJS(c.script, &host, nullptr, error);
        EXPECT_EQ(error, "") << c.script;
        EXPECT_TRUE(result == c.result) << c.script << " kind " << result.kind << " " << result.text;
        std::vector<TXfaValue> expected = before;
        // Only the node the case names may differ from the snapshot. Comparing the whole vector
        // also catches a write that went to the wrong node, the script's own included.
        if (c.writtenHandle >= 0) expected[static_cast<size_t>(c.writtenHandle)] = c.written;
        EXPECT_TRUE(host.values == expected) << c.script;
    }
}

TEST(XfaJs, NothingSurvivesIntoTheNextScriptAndNoHostIsNoNodes) {
    std::string error;
    RecordingHost host;
    // Leaves one variable made with var and one property set on the global object. The next script
    // must find neither, so each evaluation has to start with a new global object.
    EXPECT_TRUE(XfaEvalJS("var kept = 1; globalThis.other = 2", &host, nullptr, error) == XfaVInt(2));
    EXPECT_TRUE(XfaEvalJS("typeof kept + typeof other", &host, nullptr, error) ==
                XfaVStr("undefinedundefined"));
    // Without a host both lookups give null. Joining an array writes null as nothing, so two of
    // them leave just the comma.
    EXPECT_TRUE(XfaEvalJS("[this.rawValue, xfa.resolveNode('a')] + ''", nullptr, nullptr, error) ==
                XfaVStr(","));
    EXPECT_EQ(error, "");
}

TEST(XfaJs, TwoThreadsEvaluateAtOnce) {
    // Each thread has its own host and error text, so the only state the two could share is inside
    // the evaluator.
    RecordingHost hosts[2];
    std::string errors[2];
    std::thread a(
        [&] { XfaEvalJS("for (var i = 0; i < 1000; i++) this.rawValue = i", &hosts[0], nullptr, errors[0]); });
    std::thread b([&] {
        XfaEvalJS("this.rawValue = xfa.resolveNode('q') === null ? 'b' : 'x'", &hosts[1], nullptr, errors[1]);
    });
    // Both threads must have ended before the hosts and error texts are read, because the lambdas
    // write to them by reference.
    a.join();
    b.join();
    EXPECT_EQ(errors[0] + errors[1], "");
    // Few enough writes to stay inside the time budget under ThreadSanitizer.
    EXPECT_TRUE(hosts[0].values[0] == XfaVInt(999));
    // The second host has no nodes besides its own, so the path "q" resolves to null and the
    // script picks "b". An "x" would mean that a node was found where none exists.
    EXPECT_TRUE(hosts[1].values[0] == XfaVStr("b"));
}

}  // namespace
}  // namespace zorva
