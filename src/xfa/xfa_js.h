#pragma once

// JavaScript scripts of XFA forms. Every evaluation runs in a session of its
// own, so nothing a script builds survives into the next one; the script
// reaches the form only through the host it is given: `this.rawValue` (and
// `this.value`) for its own node and `xfa.resolveNode(path)` for others.

#include <cstddef>
#include <cstdint>
#include <string>

#include "xfa/xfa_value.h"

namespace zorva {

class XfaNode;

inline constexpr uint32_t kXfaJsBudgetMs = 250;
inline constexpr size_t kXfaJsStackBytes = 256 * 1024;
inline constexpr size_t kXfaJsMemoryBytes = 64 * 1024 * 1024;

// The error of a script stopped by its time budget.
std::string XfaJsBudgetError();

// The script's completion value. Every failure gives null and a text in
// `error` beginning "XFA JS: "; `error` is cleared first. A script with no
// byte above a blank gives null and no error. Never throws. `host` may be
// null, in which case the script sees no nodes; `node` is the context of
// every path the script resolves. `budgetMs` (at most kXfaJsBudgetMs) is
// the time the script may run: less when it shares a form's budget.
TXfaValue XfaEvalJS(const std::string& script, IXfaScriptHost* host, const XfaNode* node, std::string& error,
                    uint32_t budgetMs = kXfaJsBudgetMs);

}  // namespace zorva
