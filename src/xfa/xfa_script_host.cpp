/*
 * Runs the FormCalc and JavaScript scripts attached to form nodes against the form's XML data,
 * under a time budget the scripts share when one is given. A script reaches the data through a
 * host made for that one run: ResolveSom turns a reference into a handle, and GetNodeValue and
 * SetNodeValue work on the handle. A FormCalc program is compiled, has its "[*]" arguments
 * expanded against the current data, and only then executes. Initialize scripts count for their
 * writes alone, while calculate and validate scripts hand back a value or a verdict. Nested runs
 * share one budget scope, so their time is charged once.
 */
#include "xfa/xfa_script_host.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/strings.h"
#include "xfa/xfa_bind.h"
#include "xfa/xfa_fc_builtin.h"
#include "xfa/xfa_fc_compile.h"
#include "xfa/xfa_fc_vm.h"
#include "xfa/xfa_js.h"

namespace zorva {
namespace {

// ExpandAllOccurrences and ResolveSom both ask this function, so a reference is expanded from the
// same root it is later resolved from.
bool IsDataRootName(const std::string& root) { return root == "$data" || root == "$record" || root == "$"; }

bool HasAllStep(const TXfaSomDescriptor& d) {
    for (const TXfaSomStep& s : d.steps)
        if (s.all) return true;
    return false;
}

// --- "[*]" in the arguments of FormCalc functions ---------------------------
//
// A reference such as item[*].price stands for every matching element, and a
// function that takes any number of arguments (Sum, Count, Avg, Min, Max,
// Concat, Choose, Oneof) receives one argument per match. The machine reads
// one value per reference, so before a run the program is rewritten: an
// argument that is nothing but such a reference becomes one read per element
// the data holds now, each with plain indexes, and the call's argument count
// grows to match. References elsewhere, or inside larger expressions, stay as
// they are and resolve to nothing.

// Values an instruction takes from and leaves on the stack; false for
// instructions that jump or end the program.
bool StraightEffect(const TXfaFcInstr& in, int64_t& pops, int64_t& pushes) {
    using Op = TXfaFcOp;
    switch (in.op) {
        case Op::PUSHC:
        case Op::SOMGET:
        case Op::LOADVAR:
            pops = 0, pushes = 1;
            return true;
        // An assignment leaves its value on the stack, so it counts as one value taken and one
        // left.
        case Op::SOMSET:
        case Op::STOREVAR:
        case Op::NEG:
        case Op::NOT:
            pops = 1, pushes = 1;
            return true;
        case Op::ADD:
        case Op::SUB:
        case Op::MUL:
        case Op::DIV:
        case Op::MOD:
        case Op::EQ:
        case Op::NE:
        case Op::LT:
        case Op::LE:
        case Op::GT:
        case Op::GE:
        case Op::AND:
        case Op::OR:
            pops = 2, pushes = 1;
            return true;
        case Op::DUP:
            pops = 1, pushes = 2;
            return true;
        case Op::POP:
            pops = 1, pushes = 0;
            return true;
        case Op::CALL:
        case Op::UCALL:
        case Op::HCALL:
            // The operand b is the argument count; a negative one would corrupt the height
            // arithmetic of the callers, so it is refused like a jump.
            if (in.b < 0) return false;
            pops = in.b, pushes = 1;
            return true;
        default:
            return false;
    }
}

bool IsJump(TXfaFcOp op) {
    return op == TXfaFcOp::JMP || op == TXfaFcOp::JF || op == TXfaFcOp::JFSC || op == TXfaFcOp::JTSC;
}

[[noreturn]] void TooLarge() { XfaFcErr(kXfaFcErrSyntax, 0, kXfaFcTooLargeMessage); }

// Every concrete step list that `steps` stands for under `start`, in document
// order, each "[*]" replaced by the plain index of one match. False when a
// step is relative, which no expansion can make concrete.
bool ExpandSteps(XmlNode* start, const std::vector<TXfaSomStep>& steps,
                 std::vector<std::vector<TXfaSomStep>>& out) {
    // Checked for all steps up front, so that `out` is untouched when the answer is false.
    for (const TXfaSomStep& s : steps)
        if (s.hasIndex && !s.all && s.relative != 0) return false;
    std::vector<std::pair<XmlNode*, std::vector<TXfaSomStep>>> current;
    // A null start leaves nothing to walk: the result is true with no matches, and the caller then
    // passes a null argument.
    if (start) current.emplace_back(start, std::vector<TXfaSomStep>{});
    for (const TXfaSomStep& step : steps) {
        std::vector<std::pair<XmlNode*, std::vector<TXfaSomStep>>> next;
        for (auto& [element, path] : current) {
            if (step.all) {
                // The index counts same-named children of this one parent and starts again at 0
                // for the next parent, which is how XfaFindChildByIndex will be asked for it
                // later.
                int32_t index = 0;
                for (const auto& child : element->children) {
                    if (!dstr::SameText(child->LocalName(), step.name)) continue;
                    TXfaSomStep concrete = step;
                    concrete.all = false;
                    concrete.hasIndex = true;
                    concrete.index = index++;
                    next.emplace_back(child.get(), path);
                    next.back().second.push_back(std::move(concrete));
                    if (next.size() > kXfaMaxExpandedMatches) TooLarge();
                }
                continue;
            }
            XmlNode* child = step.hasIndex ? XfaFindChildByIndex(element, step.name, step.index)
                                           : element->FindChild(step.name);
            // A match that lacks a later step drops out without shifting the others: with three
            // items of which the second has no price, item[*].price gives item[0].price and
            // item[2].price.
            if (!child) continue;
            next.emplace_back(child, path);
            next.back().second.push_back(step);
        }
        current = std::move(next);
    }
    for (auto& entry : current) out.push_back(std::move(entry.second));
    return true;
}

// The first instruction of the arguments of the call at `call`, when they are
// straight-line code no jump lands inside; -1 otherwise.
int64_t ArgumentsStart(const TXfaFcProgram& p, size_t call, const std::vector<bool>& landed) {
    // Walks backwards from the call, with `height` the number of values still to be accounted for.
    // For Sum(a + b, c) it starts at 2; reading c makes it 1, ADD leaves one and takes two so it
    // is 2 again, and reading b and a brings it to 0 at the first argument. A call without
    // arguments yields its own index.
    int64_t height = p.code[call].b;
    size_t i = call;
    while (height > 0) {
        if (i == 0) return -1;
        --i;
        int64_t pops = 0, pushes = 0;
        // An instruction that leaves more values than are still wanted would mean the arguments
        // share its result with code before them, so the walk gives up.
        if (!StraightEffect(p.code[i], pops, pushes) || height < pushes) return -1;
        height = height - pushes + pops;
    }
    // A jump to the first argument itself is fine, since the whole argument list then still runs;
    // one landing later would arrive with a stack height this walk cannot know.
    for (size_t j = i + 1; j <= call; ++j)
        if (landed[j]) return -1;
    return static_cast<int64_t>(i);
}

void ExpandAllOccurrences(TXfaFcProgram& p, const TXfaBindScriptHost& host) {
    bool any = false;
    // References with a class filter are passed over here and below because ResolveSom refuses
    // them anyway.
    for (const TXfaSomDescriptor& d : p.somRefs) any = any || (HasAllStep(d) && !d.classFilter);
    if (!any) return;

    const size_t n = p.code.size();
    // One slot more than there are instructions, because a jump may target the position just past
    // the last one.
    std::vector<bool> landed(n + 1, false);
    for (const TXfaFcInstr& in : p.code)
        if (IsJump(in.op) && in.a >= 0 && static_cast<size_t>(in.a) <= n)
            landed[static_cast<size_t>(in.a)] = true;
    for (const TXfaFcFuncEntry& f : p.functions)
        if (f.entry >= 0 && static_cast<size_t>(f.entry) <= n) landed[static_cast<size_t>(f.entry)] = true;

    // Replacement reads per instruction, and the argument count each call gains.
    std::vector<std::vector<int32_t>> reads(n);
    std::vector<bool> replaced(n, false);
    std::vector<int64_t> extraArgs(n, 0);
    int32_t nullConstant = -1;
    size_t total = n;
    for (size_t call = 0; call < n; ++call) {
        const TXfaFcInstr& c = p.code[call];
        // A negative maxArgs marks a builtin without an upper limit on its arguments; a call to
        // any other function could not take the extra ones.
        if (c.op != TXfaFcOp::CALL || c.a < 0 || static_cast<size_t>(c.a) >= XfaFcBuiltins.size() ||
            XfaFcBuiltins[static_cast<size_t>(c.a)].maxArgs >= 0)
            continue;
        const int64_t start = ArgumentsStart(p, call, landed);
        if (start < 0) continue;
        // Stack height before each instruction, counted from the first argument.
        std::vector<int64_t> before(call - static_cast<size_t>(start));
        std::vector<int64_t> lowest(before.size());  // lowest slot the instruction touches
        int64_t height = 0;
        for (size_t j = static_cast<size_t>(start); j < call; ++j) {
            int64_t pops = 0, pushes = 0;
            StraightEffect(p.code[j], pops, pushes);
            // Heights are relative to the first argument, so a value pushed by an instruction that
            // takes nothing lands in slot before[j].
            before[j - static_cast<size_t>(start)] = height;
            lowest[j - static_cast<size_t>(start)] = height - pops;
            height += pushes - pops;
        }
        for (size_t j = static_cast<size_t>(start); j < call; ++j) {
            const TXfaFcInstr& in = p.code[j];
            if (in.op != TXfaFcOp::SOMGET || in.a < 0 || static_cast<size_t>(in.a) >= p.somRefs.size())
                continue;
            // A copy, not a reference: the push_back into p.somRefs below may reallocate the
            // vector while `d` is still being read.
            const TXfaSomDescriptor d = p.somRefs[static_cast<size_t>(in.a)];
            if (!HasAllStep(d) || d.classFilter || !(d.root.empty() || IsDataRootName(d.root))) continue;
            // A whole argument: no later instruction before the call takes its value.
            const int64_t slot = before[j - static_cast<size_t>(start)];
            // The read is a whole argument if its slot is never touched again before the call. In
            // Sum(item[*].p, 3) the constant works from slot 1, above the read in slot 0. In
            // Sum(item[*].p + 1) the ADD starts at height 2 and takes two, reaching slot 0, so the
            // read stays as it is. A nested call touches the slots of its own arguments in the
            // same way, so a read is expanded for one call at most.
            bool whole = true;
            for (size_t m = j + 1; m < call && whole; ++m)
                whole = lowest[m - static_cast<size_t>(start)] > slot;
            if (!whole) continue;
            std::vector<std::vector<TXfaSomStep>> matches;
            if (!ExpandSteps(d.root.empty() ? host.dataContext : host.dataRoot, d.steps, matches)) continue;
            std::vector<int32_t>& refs = reads[j];
            if (matches.empty()) {
                // No element: the argument is null, as an empty field would be.
                if (nullConstant < 0) {
                    if (p.constants.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
                        TooLarge();
                    nullConstant = static_cast<int32_t>(p.constants.size());
                    p.constants.push_back(XfaVNull());
                }
            }
            for (std::vector<TXfaSomStep>& steps : matches) {
                if (p.somRefs.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max())) TooLarge();
                TXfaSomDescriptor concrete = d;
                concrete.steps = std::move(steps);
                // The new descriptor's index is taken before it is appended, and existing ones
                // keep their places, so instructions that are not replaced still refer to the
                // right entries.
                refs.push_back(static_cast<int32_t>(p.somRefs.size()));
                p.somRefs.push_back(std::move(concrete));
            }
            replaced[j] = true;
            // The original read already counted as one argument and one instruction, so three
            // matches add two of each. No match adds nothing, because a single null push takes the
            // read's place.
            if (!refs.empty()) extraArgs[call] += static_cast<int64_t>(refs.size()) - 1;
            total += refs.empty() ? 0 : refs.size() - 1;
            if (total > kXfaFcMaxInstructions) TooLarge();
        }
    }

    // The code is rebuilt only after every call has been examined, since the positions in
    // `landed`, `reads` and `extraArgs` all refer to the old program.
    std::vector<TXfaFcInstr> code;
    code.reserve(total);
    // Maps each old position to its new one, the end included. If the read at 4 becomes three
    // reads, the instruction at 5 moves to 7 and a jump to 5 has to become a jump to 7.
    std::vector<int32_t> moved(n + 1, 0);
    for (size_t j = 0; j < n; ++j) {
        // Recorded before anything is emitted, so a jump to a replaced read arrives at the first
        // of its replacements.
        moved[j] = static_cast<int32_t>(code.size());
        TXfaFcInstr in = p.code[j];
        if (replaced[j]) {
            if (reads[j].empty()) code.push_back({TXfaFcOp::PUSHC, nullConstant, 0});
            for (const int32_t ref : reads[j]) code.push_back({TXfaFcOp::SOMGET, ref, 0});
            continue;
        }
        if (extraArgs[j] > 0) {
            const int64_t count = static_cast<int64_t>(in.b) + extraArgs[j];
            if (count > std::numeric_limits<int32_t>::max()) TooLarge();
            in.b = static_cast<int32_t>(count);
        }
        code.push_back(in);
    }
    moved[n] = static_cast<int32_t>(code.size());
    // Copied jumps still hold old positions here, and each is translated exactly once; the
    // inserted instructions are never jumps.
    for (TXfaFcInstr& in : code)
        if (IsJump(in.op) && in.a >= 0 && static_cast<size_t>(in.a) <= n)
            in.a = moved[static_cast<size_t>(in.a)];
    for (TXfaFcFuncEntry& f : p.functions)
        if (f.entry >= 0 && static_cast<size_t>(f.entry) <= n) f.entry = moved[static_cast<size_t>(f.entry)];
    p.code = std::move(code);
}

// Compiles and runs one FormCalc script, stopped at the budget's deadline
// when one is given; errors pass through.
TXfaValue RunFormCalc(const std::string& text, TXfaBindScriptHost& host, const XfaNode& node,
                      const TXfaScriptBudget* budget) {
    const std::unique_ptr<TXfaFcProgram> program = XfaFcCompile(text);
    // The expansion reflects the elements present at this moment, so it belongs to this run and
    // cannot be kept for another one.
    ExpandAllOccurrences(*program, host);
    TXfaFcVM vm;
    // Inside a scope the deadline counts from the outermost scope's start, so time spent compiling
    // and expanding has already been deducted.
    if (budget) vm.SetDeadline(budget->Deadline());
    return vm.Execute(*program, &host, &node);
}

// The error kind alone does not identify a budget stop, so the message is compared too. Other
// errors of the same kind count as ordinary script failures.
bool IsBudgetStop(const EXfaFcError& e) {
    return e.kind == kXfaFcErrStepLimit && std::string_view(e.what()) == kXfaFcBudgetMessage;
}

// The node's initialize script: the first child event whose activity is
// "initialize" (any ASCII case) and that holds a script.
const XfaNode* InitializeScriptOf(const XfaNode& node) {
    for (const auto& child : node.children) {
        if (child->cls != TXfaClass::Event || !dstr::SameText(child->AttrOr("activity", ""), "initialize"))
            continue;
        if (const XfaNode* script = child->FindChildCls(TXfaClass::Script)) return script;
    }
    return nullptr;
}

void RunInitializeScript(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext,
                         const XfaRunSettings& run, TXfaScriptBudget* budget) {
    const XfaNode* script = InitializeScriptOf(node);
    if (!script || dstr::Trim(script->text).empty()) return;
    // A script that is skipped because no time is left is counted as stopped too, and no scope is
    // opened for it.
    if (budget && budget->Spent()) {
        ++budget->stopped;
        return;
    }
    // Declared outside the try block so that the time is charged however the script ends, by a
    // normal return or by an exception.
    std::optional<TXfaScriptBudget::Scope> charged;
    if (budget) charged.emplace(*budget);
    TXfaBindScriptHost host(dataRoot, dataContext, 1, run);
    try {
        if (dstr::SameText(script->AttrOr("contentType", ""), "application/x-javascript")) {
            std::string error;
            XfaEvalJS(script->text, &host, &node, error, budget ? budget->RemainingMs() : kXfaJsBudgetMs);
            if (budget && error == XfaJsBudgetError()) {
                // A time-out is put down to the whole form once its budget is spent, and otherwise
                // to this one script having run too long; the two lead to different warnings.
                if (budget->Spent())
                    ++budget->stopped;
                else
                    budget->scriptTimedOut = true;
            }
        } else {
            RunFormCalc(script->text, host, node, budget);
        }
    } catch (const EXfaFcError& e) {
        if (budget && IsBudgetStop(e)) ++budget->stopped;
    } catch (...) {
        // An initialize script that fails changes nothing more and never
        // stops the pass: its writes so far stay, the next script runs.
    }
}

}  // namespace

// --- the host ---------------------------------------------------------------

bool TXfaBindScriptHost::ResolveSom(const TXfaSomDescriptor& descriptor, const XfaNode* context,
                                    int& handle) {
    // The handle stays -1 on every path that returns false. A data root name starts at dataRoot,
    // any other named root fails, and an unrooted reference means the node itself when it has no
    // steps, or else a sibling or an element under dataContext.
    handle = -1;
    if (descriptor.classFilter) return false;
    TXfaHostTarget target;
    if (IsDataRootName(descriptor.root)) {
        if (!dataRoot) return false;
        target.dataNode =
            descriptor.steps.empty() ? dataRoot : ResolveSomStepsAgainstXml(dataRoot, descriptor.steps);
        if (!target.dataNode) return false;
    } else if (!descriptor.root.empty()) {
        return false;
    } else if (descriptor.steps.empty()) {
        target.dataNode = XfaResolveBindNode(context, dataRoot, dataContext);
        if (!target.dataNode) {
            target.kind = kXfaTargetLiteral;
            // Filled once per host, so a value the script has assigned to an unbound node is not
            // overwritten when the node is referenced again.
            if (!literalSet) {
                literal = XfaTextToValue(XfaLiteralValueText(context ? context->value : nullptr));
                literalSet = true;
            }
        }
    } else {
        const XfaNode* sibling = nullptr;
        // For a single name a template sibling wins over a data element of the same name; longer
        // paths go straight to the data.
        if (descriptor.steps.size() == 1 && context && context->parent)
            sibling = FindSiblingByName(context->parent, descriptor.steps[0].name);
        if (sibling) {
            target.kind = kXfaTargetTemplate;
            target.templateNode = sibling;
        } else {
            target.dataNode = ResolveSomStepsAgainstXml(dataContext, descriptor.steps);
            if (!target.dataNode) return false;
        }
    }
    handle = AddTarget(target);
    return true;
}

TXfaValue TXfaBindScriptHost::GetNodeValue(int handle) {
    if (handle < 0 || static_cast<size_t>(handle) >= targets.size()) return XfaVNull();
    const TXfaHostTarget& t = targets[static_cast<size_t>(handle)];
    switch (t.kind) {
        case kXfaTargetData:
            return t.dataNode ? XfaTextToValue(t.dataNode->text) : XfaVNull();
        case kXfaTargetTemplate:
            // Depth and run settings are handed on, so resolving the other field works under the
            // same conditions as this script.
            return XfaResolveFieldValue(t.templateNode, dataRoot, dataContext, depth, run_);
        case kXfaTargetLiteral:
            return literal;
    }
    return XfaVNull();
}

// Only a data node or this host's literal can change. A write to a template target or an unknown
// handle is dropped without an error, and a written literal lasts only as long as the host.
void TXfaBindScriptHost::SetNodeValue(int handle, const TXfaValue& value) {
    if (handle < 0 || static_cast<size_t>(handle) >= targets.size()) return;
    const TXfaHostTarget& t = targets[static_cast<size_t>(handle)];
    if (t.kind == kXfaTargetData && t.dataNode) {
        // The element stores display text, not the typed value; a later read derives its type
        // again through XfaTextToValue.
        t.dataNode->text = XfaValueDisplayText(value);
    } else if (t.kind == kXfaTargetLiteral) {
        literal = value;
        literalSet = true;
    }
}

TXfaValue TXfaBindScriptHost::CallBuiltin(const std::string&, const std::vector<TXfaValue>&, bool& handled) {
    // This host supplies no functions of its own, and `handled` tells the caller so.
    handled = false;
    return XfaVNull();
}

// The handle is the target's index, and since targets are only appended here, handles given out
// earlier keep their meaning.
int TXfaBindScriptHost::AddTarget(const TXfaHostTarget& target) {
    // A script makes at most one target per executed reference, which the
    // machine's step limit bounds far below this.
    if (targets.size() >= static_cast<size_t>(std::numeric_limits<int>::max())) return -1;
    targets.push_back(target);
    return static_cast<int>(targets.size() - 1);
}

// Follows one child per step and gives null at the first step that finds nothing. "[*]" and
// relative steps have no single answer here and also give null, while an empty step list gives
// `start` itself.
XmlNode* ResolveSomStepsAgainstXml(XmlNode* start, const std::vector<TXfaSomStep>& steps) {
    XmlNode* current = start;
    for (const TXfaSomStep& step : steps) {
        if (!current) return nullptr;
        if (step.all || (step.hasIndex && step.relative != 0)) return nullptr;
        current = step.hasIndex ? XfaFindChildByIndex(current, step.name, step.index)
                                : current->FindChild(step.name);
    }
    return current;
}

// The comparison is exact, unlike the SameText match used for data elements in ExpandSteps. The
// children of `parent` include the node that asks, so a node can find itself by name.
const XfaNode* FindSiblingByName(const XfaNode* parent, std::string_view name) {
    if (!parent) return nullptr;
    for (const auto& child : parent->children)
        if (child->name == name) return child.get();
    return nullptr;
}

// --- the initialize pass ----------------------------------------------------

void XfaRunInitializeScripts(const XfaNode* root, XmlNode* datasets, const XfaRunSettings& run,
                             TXfaScriptBudget* budget) {
    if (!root || !run.RunsScripts()) return;
    // A template node is only a wrapper: the walk begins at its subform child, and without one
    // there is nothing to run.
    if (root->cls == TXfaClass::Template) root = root->FindChildCls(TXfaClass::Subform);
    if (!root) return;
    XmlNode* dataRoot = XfaDataRootOf(datasets);
    XfaRunInitNode(root, dataRoot, dataRoot, run, budget);
}

// Visits the tree depth first in document order, a parent's script before those of its children.
// The explicit stack keeps deeply nested forms from using up the call stack.
void XfaRunInitNode(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext, const XfaRunSettings& run,
                    TXfaScriptBudget* budget) {
    struct TFrame {
        const XfaNode* node;
        XmlNode* context;
    };
    std::vector<TFrame> work;
    if (node) work.push_back({node, dataContext});
    while (!work.empty()) {
        // Copied before the pop, because the frame's storage is reused by the pushes below.
        const TFrame f = work.back();
        work.pop_back();
        RunInitializeScript(*f.node, dataRoot, f.context, run, budget);
        // Unlike layout, a container that binds nothing gives its children no
        // context at all here.
        XmlNode* childContext = f.context;
        // Only these containers move the data context; children of other nodes inherit it as it
        // is. Under a null context, unrooted data paths find nothing, while $data references still
        // work because they start at dataRoot.
        if (f.node->cls == TXfaClass::Subform || f.node->cls == TXfaClass::SubformSet ||
            f.node->cls == TXfaClass::ExclGroup)
            childContext = XfaResolveBindNode(f.node, dataRoot, f.context);
        // Pushed in reverse so that the first child is popped first: with children A and B, all of
        // A's subtree runs before B.
        for (auto it = f.node->children.rbegin(); it != f.node->children.rend(); ++it)
            work.push_back({it->get(), childContext});
    }
}

// --- the seam of an engine run ----------------------------------------------

TXfaBoundScripts::TXfaBoundScripts() {
    run_.scriptsEnabled = true;
    // Hosts receive run_, and through it this very object, so fields evaluated from inside a
    // script can come back to the same budget. The pointer holds only while this object stays
    // where it is.
    run_.scripts = this;
}

// False means there is no value and `out` is left alone: the budget ran out or a JavaScript script
// failed. FormCalc errors other than a budget stop are thrown to the caller.
bool TXfaBoundScripts::Evaluate(const XfaNode& node, const std::string& text, bool isJS,
                                TXfaBindScriptHost& host, TXfaValue& out) {
    if (budget_.Spent()) {
        ++budget_.stopped;
        return false;
    }
    // Opened after the check above, so a script that is refused costs no time.
    const TXfaScriptBudget::Scope charged(budget_);
    if (!isJS) {
        try {
            out = RunFormCalc(text, host, node, &budget_);
            return true;
        } catch (const EXfaFcError& e) {
            if (!IsBudgetStop(e)) throw;
            ++budget_.stopped;
            return false;
        }
    }
    try {
        std::string error;
        TXfaValue value = XfaEvalJS(text, &host, &node, error, budget_.RemainingMs());
        if (error.empty()) {
            out = std::move(value);
            return true;
        }
        if (error == XfaJsBudgetError()) {
            if (budget_.Spent())
                ++budget_.stopped;
            else
                budget_.scriptTimedOut = true;
        }
    } catch (...) {
    }
    return false;
}

bool TXfaBoundScripts::EvaluateCalculate(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext,
                                         int32_t depth, TXfaValue& out) {
    // An empty script counts as evaluated, with null as its value.
    out = XfaVNull();
    if (dstr::Trim(node.calculateScript).empty()) return true;
    TXfaBindScriptHost host(dataRoot, dataContext, depth, run_);
    // A failed JavaScript calculation and one the budget stopped give
    // false: the binding falls back to the data and the literal.
    return Evaluate(node, node.calculateScript, node.calculateIsJS, host, out);
}

bool TXfaBoundScripts::EvaluateValidate(const XfaNode& node, XmlNode* dataRoot, XmlNode* dataContext,
                                        int32_t depth) {
    if (dstr::Trim(node.validateScript).empty()) return true;
    TXfaBindScriptHost host(dataRoot, dataContext, depth, run_);
    // The counter runs on over the whole form, so only its change says anything about this script.
    // If it goes from 3 to 4 the field passes for lack of a verdict; if it stays at 3 the script
    // itself failed and so does the field.
    const int64_t stoppedBefore = budget_.stopped;
    TXfaValue verdict;
    if (Evaluate(node, node.validateScript, node.validateIsJS, host, verdict)) return XfaValTruthy(verdict);
    // A failed script returns null, which fails; one not run gives no verdict.
    return budget_.stopped != stoppedBefore;
}

void TXfaBoundScripts::RunInitializeScripts(const XfaNode& root, XmlNode* dataTree) {
    XfaRunInitializeScripts(&root, dataTree, run_, &budget_);
}

// A single script's time-out is reported once, however many scripts it happened to, while the
// form-wide warning carries the number stopped.
std::vector<std::string> TXfaBoundScripts::BudgetWarnings() const {
    std::vector<std::string> warnings;
    if (budget_.scriptTimedOut)
        warnings.push_back("script exceeded the " + std::to_string(kXfaJsBudgetMs) +
                           "ms execution budget (aborted, not evaluated)");
    if (budget_.stopped > 0)
        warnings.push_back("scripts exceeded the form's " + std::to_string(kXfaFormScriptBudgetMs) +
                           "ms execution budget (" + std::to_string(budget_.stopped) +
                           " aborted, not evaluated)");
    return warnings;
}

// --- the budget -------------------------------------------------------------

TXfaScriptBudget::Clock::time_point TXfaScriptBudget::Deadline() const {
    // used_ grows only when the outermost scope closes, so while one is open the time left must be
    // counted from its start. With 1000 ms in total, 400 used and a scope opened 250 ms ago, the
    // deadline is 600 ms after that start, 350 ms from now. Counting from now would give each
    // nested script the full 600 again.
    const Clock::time_point start = nesting_ > 0 ? outerStart_ : Clock::now();
    const Clock::duration left = total_ - used_;
    // With nothing left the deadline is the start itself, never a moment before it.
    return left > Clock::duration::zero() ? start + left : start;
}

uint32_t TXfaScriptBudget::RemainingMs() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(Deadline() - Clock::now()).count();
    // The conversion drops fractions, so less than a whole millisecond already reads as 0.
    if (left <= 0) return 0;
    return left > static_cast<int64_t>(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(left);
}

TXfaScriptBudget::Scope::Scope(TXfaScriptBudget& budget) : budget_(budget) {
    // Only the outermost scope notes the time; inner ones just raise the count.
    if (budget_.nesting_++ == 0) budget_.outerStart_ = Clock::now();
}

TXfaScriptBudget::Scope::~Scope() {
    // Must mirror the constructor, one decrement per increment. If a script takes 50 ms, 20 of
    // them in a nested one, used_ grows by 50 and not by 70.
    if (--budget_.nesting_ == 0) budget_.used_ += Clock::now() - budget_.outerStart_;
}

}  // namespace zorva
