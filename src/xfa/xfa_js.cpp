/*
 * Runs a JavaScript form script against a script host and turns its result into a TXfaValue. The
 * script sees two objects backed by one bridge per evaluation: `this` reads and writes the
 * script's own node, and `xfa` hands out boxes for nodes found by path. Reads and writes on either
 * go straight to the host through one pair of value converters. Host failures reach the script as
 * null or as nothing at all, while failures of the script itself come back as error text beside a
 * null value.
 */
#include "xfa/xfa_js.h"

#include <cmath>
#include <exception>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/js_runner.h"
#include "xfa/xfa_fc_compile.h"

namespace zorva {

namespace {

// The state of one evaluation; lives on the stack of XfaEvalJS and is the
// opaque pointer of the `this` and `xfa` objects.
struct TXfaJsBridge {
    // One node handed to the script by resolveNode.
    struct NodeBox {
        IXfaScriptHost* host;
        int handle;
    };

    IXfaScriptHost* host = nullptr;
    const XfaNode* node = nullptr;
    int selfHandle = -1;
    bool selfTried = false;
    // Owned through pointers because script objects keep the raw address of their box, which must
    // not move when the vector grows. Two lookups of one path make two boxes, and both last as
    // long as the bridge.
    std::vector<std::unique_ptr<NodeBox>> boxes;

    // Looks the script's own node up once; a failure is not retried.
    bool EnsureSelfHandle() {
        if (!selfTried) {
            // Set before the lookup, so a host that throws is not asked again either.
            selfTried = true;
            int handle = -1;
            try {
                if (!host || !host->ResolveSom(XfaSelfSomDescriptor(), node, handle)) handle = -1;
            } catch (...) {
                handle = -1;
            }
            // Folds every negative handle to -1, so the sign alone tells success from failure.
            selfHandle = handle < 0 ? -1 : handle;
        }
        return selfHandle >= 0;
    }
};

// True for empty text and for text made up of spaces and control bytes. Reading bytes as unsigned
// keeps UTF-8 bytes above 127 from counting as blank.
bool IsBlankText(std::string_view text) {
    for (unsigned char c : text)
        if (c > 32) return false;
    return true;
}

// 2^63, exactly representable.
constexpr double kTwoTo63 = 9223372036854775808.0;

TXfaValue JSToXfaValue(const JsScalar& value) {
    switch (value.kind) {
        case JsScalarKind::Undefined:
        case JsScalarKind::Null:
            return XfaVNull();
        case JsScalarKind::Boolean:
            return XfaVInt(value.boolean ? 1 : 0);
        case JsScalarKind::Number: {
            const double n = value.number;
            // A whole number in int64 range becomes an integer: 3.0 gives 3, while 2.5, NaN and
            // the infinities stay floats. The upper bound is strict because 2^63 itself does not
            // fit and casting it would be undefined; -2^63 does fit.
            if (std::isfinite(n) && std::trunc(n) == n && n >= -kTwoTo63 && n < kTwoTo63)
                return XfaVInt(static_cast<int64_t>(n));
            return XfaVFloat(n);
        }
        case JsScalarKind::Text:
            break;
    }
    return XfaVStr(value.text);
}

JsScalar XfaValueToJS(const TXfaValue& value) {
    switch (value.kind) {
        case kXfaVNull:
            return JsScalar::Null();
        case kXfaVInteger:
            // A double holds whole numbers exactly up to 2^53, so 9007199254740993 reaches the
            // script as 9007199254740992.
            return JsScalar::Num(static_cast<double>(value.integer));
        case kXfaVFloat:
        case kXfaVDate:
        case kXfaVTime:
            return JsScalar::Num(value.number);
        case kXfaVString:
            // Cuts the text at its first NUL, so "ab", NUL, "cd" arrives as "ab". Without a NUL,
            // find gives npos and the whole text is kept.
            return JsScalar::Str(value.text.substr(0, value.text.find('\0')));
        default:
            return JsScalar{};
    }
}

// A throwing host reads as null, which the script cannot tell from a node whose value is null.
JsScalar ReadNode(IXfaScriptHost* host, int handle) {
    try {
        return XfaValueToJS(host->GetNodeValue(handle));
    } catch (...) {
        return JsScalar::Null();
    }
}

void WriteNode(IXfaScriptHost* host, int handle, const JsScalar& value) {
    try {
        host->SetNodeValue(handle, JSToXfaValue(value));
    } catch (...) {
        // A failed write is ignored: bridge failures never throw into the script.
    }
}

JsScalar BridgeGetValue(void* opaque) {
    auto* bridge = static_cast<TXfaJsBridge*>(opaque);
    if (!bridge->EnsureSelfHandle()) return JsScalar::Null();
    return ReadNode(bridge->host, bridge->selfHandle);
}

void BridgeSetValue(void* opaque, const JsScalar& value) {
    auto* bridge = static_cast<TXfaJsBridge*>(opaque);
    if (bridge->EnsureSelfHandle()) WriteNode(bridge->host, bridge->selfHandle, value);
}

JsScalar NodeBoxGetValue(void* opaque) {
    auto* box = static_cast<TXfaJsBridge::NodeBox*>(opaque);
    return ReadNode(box->host, box->handle);
}

void NodeBoxSetValue(void* opaque, const JsScalar& value) {
    auto* box = static_cast<TXfaJsBridge::NodeBox*>(opaque);
    WriteNode(box->host, box->handle, value);
}

JsHostClass& NodeBoxClass();

// Compiles the path as FormCalc, resolves its first SOM reference relative to the script's node
// and wraps the handle in a box. A missing argument, blank path, absent host, compile error or
// unresolved name yields null instead of an exception.
JsHostReturn ResolveNodeFn(void* opaque, const JsCallArgs& args) {
    JsHostReturn none;
    none.value = JsScalar::Null();
    auto* bridge = static_cast<TXfaJsBridge*>(opaque);
    if (args.Count() < 1 || !bridge->host) return none;
    std::string path;
    args.Text(0, path);  // a failed conversion leaves it empty
    if (IsBlankText(path)) return none;
    int handle = -1;
    try {
        // The path is a FormCalc script like any other: the compiler decides
        // which names are variables, and its first SOM reference is the node.
        const std::unique_ptr<TXfaFcProgram> program = XfaFcCompile(path);
        // A path can compile and still name no node, as a plain number would, and front() needs a
        // non-empty list.
        if (!program || program->somRefs.empty()) return none;
        if (!bridge->host->ResolveSom(program->somRefs.front(), bridge->node, handle) || handle < 0)
            return none;
        bridge->boxes.push_back(
            std::make_unique<TXfaJsBridge::NodeBox>(TXfaJsBridge::NodeBox{bridge->host, handle}));
    } catch (...) {
        return none;
    }
    JsHostReturn found;
    found.objectClass = &NodeBoxClass();
    found.objectOpaque = bridge->boxes.back().get();
    return found;
}

// Process-wide ids of the two classes; `this` and `xfa` are one class with
// different members.
uint32_t bridgeClassId = 0;
uint32_t nodeBoxClassId = 0;

JsHostClass& ThisClass() {
    static JsHostClass cls{
        "XfaJsBridge",
        &bridgeClassId,
        {{"rawValue", BridgeGetValue, BridgeSetValue}, {"value", BridgeGetValue, BridgeSetValue}},
        {}};
    return cls;
}

JsHostClass& XfaObjectClass() {
    static JsHostClass cls{"XfaJsBridge", &bridgeClassId, {}, {{"resolveNode", 1, ResolveNodeFn}}};
    return cls;
}

JsHostClass& NodeBoxClass() {
    static JsHostClass cls{
        "XfaJsNodeBox",
        &nodeBoxClassId,
        {{"value", NodeBoxGetValue, NodeBoxSetValue}, {"rawValue", NodeBoxGetValue, NodeBoxSetValue}},
        {}};
    return cls;
}

constexpr const char kErrorPrefix[] = "XFA JS: ";

}  // namespace

std::string XfaJsBudgetError() {
    return kErrorPrefix + std::string("script exceeded the ") + std::to_string(kXfaJsBudgetMs) +
           "ms execution budget (aborted, not evaluated)";
}

// On failure the result is null and `error` holds the prefixed reason. A blank script also gives
// null but leaves `error` empty, so callers must test `error`, not the value. Host writes made
// before a failure are not rolled back here. `budgetMs` can shorten the time limit but not raise
// it above kXfaJsBudgetMs.
TXfaValue XfaEvalJS(const std::string& script, IXfaScriptHost* host, const XfaNode* node, std::string& error,
                    uint32_t budgetMs) {
    error.clear();
    if (IsBlankText(script)) return XfaVNull();
    try {
        TXfaJsBridge bridge;
        bridge.host = host;
        bridge.node = node;
        // Declared after the bridge, the session is freed first: its objects
        // point into the bridge and its boxes.
        JsSession session(JsLimits{kXfaJsStackBytes, kXfaJsMemoryBytes,
                                   budgetMs < kXfaJsBudgetMs ? budgetMs : kXfaJsBudgetMs});
        if (!session.SetupError().empty()) {
            error = kErrorPrefix + session.SetupError();
            return XfaVNull();
        }
        std::string text;
        if (!session.SetGlobalObject("xfa", XfaObjectClass(), &bridge, text)) {
            error = kErrorPrefix + text;
            return XfaVNull();
        }
        JsScalar result;
        bool thrownText = true;
        switch (
            session.EvalWithThis(script, "<xfa-script>", &ThisClass(), &bridge, result, text, thrownText)) {
            case JsEvalStatus::TimedOut:
                error = XfaJsBudgetError();
                return XfaVNull();
            case JsEvalStatus::Failed:
                error = kErrorPrefix + (thrownText ? text : std::string("unknown error"));
                return XfaVNull();
            case JsEvalStatus::Ok:
                break;
        }
        return JSToXfaValue(result);
    } catch (const std::exception& e) {
        error = kErrorPrefix + std::string(e.what());
    } catch (...) {
        error = kErrorPrefix + std::string("unknown error");
    }
    return XfaVNull();
}

}  // namespace zorva
