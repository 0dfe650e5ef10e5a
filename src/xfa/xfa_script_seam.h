#pragma once

// The one door through which binding and layout reach the calculate and
// validate scripts of a form, and the settings of one engine run. Nothing
// here is process-wide: every run carries its own settings, so two forms can
// be bound and laid out on two threads at once.

#include <cstdint>

#include "xfa/xfa_value.h"

namespace zorva {

class XfaNode;
class XmlNode;

// Runs a field's scripts for the binding. Each call evaluates the whole
// script text of `node` with a fresh script host over `dataRoot` and
// `dataContext` (either may be null) whose field reads use `depth`; the host
// may write data element texts. Implementations live with the script engines.
class XfaScriptSeam {
public:
    virtual ~XfaScriptSeam() = default;

    // The node's calculate script, in the language `node.calculateIsJS`
    // names. True and `out` when the script gave the field's value. False
    // when a JavaScript script failed (error text or exception): the binding
    // then falls back to the data and the literal. FormCalc compile and
    // run-time errors are thrown (EXfaFcError or any other exception) and
    // pass through the binding and layout to the caller of the run; a
    // FormCalc script that runs gives true, also with a null value.
    virtual bool EvaluateCalculate(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext,
                                   int32_t depth, TXfaValue& out) = 0;

    // The node's validate script, in the language `node.validateIsJS` names:
    // true when the value it returns is truthy by the rules of the script
    // machine. A JavaScript error text is not looked at. Any exception is
    // taken by the binding as a failed validation and not passed on.
    virtual bool EvaluateValidate(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext,
                                  int32_t depth) = 0;

    // Runs the initialize scripts of the form under `root` against the data
    // tree before layout; they may rewrite data element texts. A script that
    // fails leaves the data as it was and the others still run.
    virtual void RunInitializeScripts(const XfaNode& root, XmlNode* dataTree) = 0;
};

// The settings of one engine run, handed by const reference through binding
// and layout.
struct XfaRunSettings {
    // Scripts run only when this is set and `scripts` is given; otherwise
    // every field behaves as if it had no calculate or validate script.
    bool scriptsEnabled = false;
    // Non-zero: fields and draws grow to their content (see xfa_layout.h).
    int32_t expandMode = 0;
    // Borrowed; may be null.
    XfaScriptSeam* scripts = nullptr;

    bool RunsScripts() const { return scriptsEnabled && scripts != nullptr; }
};

}  // namespace zorva
