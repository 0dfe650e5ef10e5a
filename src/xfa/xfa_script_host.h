#pragma once

// The script host every script of a static XFA run talks to, the initialize
// pass that runs before layout, and the script seam of the engine run. The
// FormCalc machine and the JavaScript bridge reach the form only through
// the host: a reference becomes a handle, and the handle reads or writes a
// data element's text, a sibling field's value or the script node's own
// literal. Nothing here is process-wide; every evaluation makes its own
// host, so two runs may evaluate scripts on two threads at once.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_tree.h"
#include "xfa/xfa_node.h"
#include "xfa/xfa_script_seam.h"
#include "xfa/xfa_value.h"

namespace zorva {

// Kinds of TXfaHostTarget.
inline constexpr int32_t kXfaTargetData = 0;
inline constexpr int32_t kXfaTargetTemplate = 1;
inline constexpr int32_t kXfaTargetLiteral = 2;

// What one handle stands for. Both pointers are borrowed.
struct TXfaHostTarget {
    int32_t kind = kXfaTargetData;
    XmlNode* dataNode = nullptr;            // data target
    const XfaNode* templateNode = nullptr;  // template target
};

// Matches a FormCalc "[*]" reference may expand to inside one call; past it
// the script fails as too large, so a hostile data packet cannot make one
// call take millions of arguments.
inline constexpr size_t kXfaMaxExpandedMatches = 100000;

// The host of one script evaluation: made on the stack with the data root,
// the data context of the script's node and the evaluation depth that reads
// of other fields use, and destroyed when the evaluation ends. Handles are
// positions in its target table and mean nothing to another host.
class TXfaBindScriptHost : public IXfaScriptHost {
public:
    // `run` is handed to the field values read through template targets.
    TXfaBindScriptHost(XmlNode* root, XmlNode* context, int32_t evalDepth, const XfaRunSettings& run)
        : dataRoot(root), dataContext(context), depth(evalDepth), run_(run) {}

    // "$data", "$record" and "$" walk the data from the root; a relative
    // reference with no step is the node's bound element (else its literal),
    // with one step a sibling field by name, otherwise a walk of the data
    // from the context. Every step is a direct-child lookup; "[*]",
    // relative indexes, class filters and "$form" resolve to nothing.
    bool ResolveSom(const TXfaSomDescriptor& descriptor, const XfaNode* context, int& handle) override;
    // Null for a bad handle.
    TXfaValue GetNodeValue(int handle) override;
    // A data element takes the value's display text; a literal keeps the
    // value for this host only; writes to sibling fields and bad handles are
    // dropped.
    void SetNodeValue(int handle, const TXfaValue& value) override;
    // The host adds no functions: `handled` is always false.
    TXfaValue CallBuiltin(const std::string& name, const std::vector<TXfaValue>& args,
                          bool& handled) override;

    // Appends without looking for an equal entry; the new handle.
    int AddTarget(const TXfaHostTarget& target);

    XmlNode* dataRoot = nullptr;
    XmlNode* dataContext = nullptr;
    int32_t depth = 0;
    std::vector<TXfaHostTarget> targets;
    TXfaValue literal;
    bool literalSet = false;

private:
    const XfaRunSettings& run_;
};

// The time all scripts of one engine run share, on top of each JavaScript
// script's own kXfaJsBudgetMs: a form of many slow scripts then ends in
// seconds rather than minutes. Scripts left when it is spent are not run.
inline constexpr uint32_t kXfaFormScriptBudgetMs = 2000;

// The script time of one run. Only the outermost script is charged, so the
// calculations a script reads through other fields count once.
class TXfaScriptBudget {
public:
    using Clock = std::chrono::steady_clock;

    explicit TXfaScriptBudget(
        std::chrono::milliseconds total = std::chrono::milliseconds(kXfaFormScriptBudgetMs))
        : total_(total) {}

    // When the script running now (or the next one) must end.
    Clock::time_point Deadline() const;
    // Whole milliseconds left, 0 once spent.
    uint32_t RemainingMs() const;
    bool Spent() const { return RemainingMs() == 0; }

    // Marks the time from construction to destruction as script time.
    class Scope {
    public:
        explicit Scope(TXfaScriptBudget& budget);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        TXfaScriptBudget& budget_;
    };

    // Scripts stopped or not run because the budget was spent.
    int64_t stopped = 0;
    // A JavaScript script ran out of its own time while budget was left.
    bool scriptTimedOut = false;

private:
    std::chrono::milliseconds total_;
    Clock::duration used_{};
    Clock::time_point outerStart_{};
    int32_t nesting_ = 0;
};

// The element `steps` lead to from `start`, each step a direct child (by
// index when it has a plain one, else the first of that name); null when a
// step finds nothing, is "[*]" or relative, or `start` is null.
XmlNode* ResolveSomStepsAgainstXml(XmlNode* start, const std::vector<TXfaSomStep>& steps);

// The first child of `parent` whose name equals `name` byte for byte; null
// when none or `parent` is null.
const XfaNode* FindSiblingByName(const XfaNode* parent, std::string_view name);

// Runs every initialize event script of the form under `root` (a template
// root or a subform) once, in document order, against the data under
// `datasets`; nothing when `run` does not run scripts. A script that fails
// is passed over without effect on the others; only data texts change.
// With a budget, scripts share it and those past it are not run.
void XfaRunInitializeScripts(const XfaNode* root, XmlNode* datasets, const XfaRunSettings& run,
                             TXfaScriptBudget* budget = nullptr);

// The pass from `node` down: its own initialize script first, then those of
// its children in order, each container handing its bound element (or no
// context) to its children. Walks with an explicit stack.
void XfaRunInitNode(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext, const XfaRunSettings& run,
                    TXfaScriptBudget* budget = nullptr);

// The scripts of one engine run: calculate, validate and initialize scripts
// evaluated through a fresh TXfaBindScriptHost each, all within one
// TXfaScriptBudget. Once it is spent, the scripts left are not run: a
// calculation falls back to the data and the literal, a validation gives no
// verdict (the field stays valid). Holds the settings it hands to the hosts,
// which name itself as the seam; neither copied nor moved for that reason.
class TXfaBoundScripts final : public XfaScriptSeam {
public:
    TXfaBoundScripts();
    TXfaBoundScripts(const TXfaBoundScripts&) = delete;
    TXfaBoundScripts& operator=(const TXfaBoundScripts&) = delete;

    bool EvaluateCalculate(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext, int32_t depth,
                           TXfaValue& out) override;
    bool EvaluateValidate(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext,
                          int32_t depth) override;
    void RunInitializeScripts(const XfaNode& root, XmlNode* dataTree) override;

    // What the run tells the host about its scripts' time: "script exceeded
    // the <n>ms execution budget ..." for a JavaScript script that ran out
    // of its own time and for the form's budget; empty when neither ran out.
    std::vector<std::string> BudgetWarnings() const;

private:
    // Runs a calculate or validate script's text; FormCalc errors pass
    // through, except a stop by the budget, which gives false.
    bool Evaluate(const XfaNode& node, const std::string& text, bool isJS, TXfaBindScriptHost& host,
                  TXfaValue& out);

    XfaRunSettings run_;
    TXfaScriptBudget budget_;
};

}  // namespace zorva
