/*
 * Keeps a document's actions in a growing table and reads them back by handle. Creators append a
 * record and return its one-based position; a binding then ties that handle to an owner and an
 * event, and the queries resolve it through ActionAt, checking the kind before they read the
 * shared param, values and text slots. Deleting removes bindings, not records, so a handle keeps
 * its meaning until OnReset, while binding indexes shift down. Text results are copies in member
 * buffers, valid until the next query that uses the same buffer. Application events work instead
 * on the optional-content groups of the same document.
 */
#include "annotations/actions.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "document/navigation.h"
#include "document/optional_content.h"

namespace zorva {

namespace {

constexpr int32_t kErrInvalidActionHandle = 135;

// The text of a query that hands out "null when empty": the buffer's start,
// or null when the action's text is empty.
const char* FillOrNull(std::string& buffer, const std::string& text) {
    // Copying detaches the result from the table, so registering more actions cannot move text
    // already handed out; the next query through the same buffer can.
    buffer = text;
    return buffer.empty() ? nullptr : buffer.c_str();
}

// Host codes of the named actions, by name; any other name reads as NextPage.
int32_t NamedActionCode(const std::string& name) {
    // These result codes are numbered differently from the codes CreateNamedAction accepts, so the
    // two sets must not be mixed.
    if (name == "FirstPage") return 0;
    if (name == "LastPage") return 1;
    if (name == "PrevPage") return 3;
    return 2;
}

}  // namespace

int32_t ActionTypeCode(int32_t kind) {
    // The host's action-type codes, by action kind 0..10.
    static constexpr int32_t kCodes[] = {0, 4, 7, 15, 1, 5, 2, 12, 9, 3, 10};
    // Kinds 11 to 14 lie past the table's end and give -1, as negative kinds do. Kind 3 (URI), for
    // example, gives 15.
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kCodes))) return -1;
    return kCodes[kind];
}

Actions::Actions(TRuzuvAduDoc& doc) : doc_(doc) {}

// A new document in the same object starts clean: bindings kept across a
// reset would name objects of the previous document.
void Actions::OnReset() {
    // The field lists and layer lists are indexed by handle, and handles restart at 1 after this,
    // so they have to be emptied together with the table. Otherwise an old list would attach
    // itself to a new action.
    actions.clear();
    actionFieldLists.clear();
    ocgStateActions.clear();
    actionBindings.clear();
    // Zero is no action's handle, so ActionAt yields null and the open-action queries report that
    // there is none.
    openActionHandle = 0;
    calcOrder.clear();
}

void Actions::AddToCalcOrder(uint32_t handle) {
    // A handle that is already listed keeps its first position; adding it again does not move it
    // to the end.
    if (std::find(calcOrder.begin(), calcOrder.end(), handle) == calcOrder.end()) calcOrder.push_back(handle);
}

// ---------------------------------------------------------------- table

uint32_t Actions::RegisterAction(int32_t kind, int32_t param1, int32_t param2,
                                 const std::array<double, 4>& values, std::string text) {
    Action record;
    record.kind = kind;
    record.param1 = param1;
    record.param2 = param2;
    record.values = values;
    record.text = std::move(text);
    // Appending may reallocate the table, so a pointer obtained from ActionAt must not be kept
    // across a registration.
    actions.push_back(std::move(record));
    // The size after the append is the handle: the first action gets 1 and sits in slot 0, which
    // leaves 0 free to mean "no action".
    return static_cast<uint32_t>(actions.size());
}

uint32_t Actions::AddActionRec(int32_t kind, int32_t param1, int32_t param2,
                               const std::array<double, 4>& values, std::string text) {
    return RegisterAction(kind, param1, param2, values, std::move(text));
}

void Actions::SetActionDestNameH(int32_t handle, std::string name) {
    // Zero, negative and out-of-range handles are ignored silently. The action's kind is not
    // checked either, so the name is stored on whatever record the handle selects.
    if (handle <= 0) return;
    if (Action* a = ActionAt(static_cast<uint32_t>(handle))) a->destName = std::move(name);
}

int32_t Actions::ActionKindOf(uint32_t handle) const {
    const Action* a = ActionAt(handle);
    return a ? a->kind : -1;
}

int32_t Actions::ActionCount() const { return static_cast<int32_t>(actions.size()); }

const Action* Actions::ActionAt(uint32_t handle) const {
    // Zero needs its own test, because handle - 1 would wrap around to a huge index.
    if (handle == 0 || handle > actions.size()) return nullptr;
    return &actions[handle - 1];
}

Action* Actions::ActionAt(uint32_t handle) {
    if (handle == 0 || handle > actions.size()) return nullptr;
    return &actions[handle - 1];
}

// ------------------------------------------------------------- bindings

bool Actions::AddActionToObj(int32_t objKind, int32_t event, uint32_t actionHandle, uint32_t objHandle) {
    // Checked before anything changes, so a refused call leaves the open action, the calculation
    // order and the bindings as they were. The owner handle is not checked.
    if (!ActionAt(actionHandle))
        return Refuse(doc_, kErrInvalidActionHandle, kErrClassArgument, "AddActionToObj",
                      "Invalid action handle!");
    if (objKind == kActObjOpenAction) {
        // The earlier open-action binding stays in the array; the handle decides.
        openActionHandle = actionHandle;
    } else if (objKind == kActObjField && event == 11) {
        AddToCalcOrder(objHandle);
    }
    // Equal bindings are not merged: binding the same action twice to one owner and event counts
    // as two and takes two deletions to undo.
    actionBindings.push_back(ObjActionBinding{objKind, objHandle, event, actionHandle});
    return true;
}

int32_t Actions::GetObjActionCountFor(int32_t objKind, uint32_t objHandle) const {
    return static_cast<int32_t>(
        std::count_if(actionBindings.begin(), actionBindings.end(),
                      [&](const auto& b) { return b.objKind == objKind && b.objHandle == objHandle; }));
}

namespace {

// Position of the index-th binding of an owner, or the array's size.
size_t NthBinding(const std::vector<ObjActionBinding>& bindings, int32_t objKind, uint32_t objHandle,
                  uint32_t index) {
    // Counts the owner's own bindings from zero, in the order they were added. With owners A, B,
    // A, index 1 of A gives position 2, and index 2 gives the size, 3, meaning not found.
    uint32_t seen = 0;
    for (size_t i = 0; i < bindings.size(); ++i) {
        if (bindings[i].objKind != objKind || bindings[i].objHandle != objHandle) continue;
        if (seen++ == index) return i;
    }
    return bindings.size();
}

}  // namespace

bool Actions::GetObjActionAt(int32_t objKind, uint32_t objHandle, uint32_t index, uint32_t& actionHandle,
                             int32_t& event) const {
    actionHandle = 0;
    event = 0;
    size_t at = NthBinding(actionBindings, objKind, objHandle, index);
    if (at == actionBindings.size()) return false;
    actionHandle = actionBindings[at].actionHandle;
    event = actionBindings[at].event;
    return true;
}

const char* Actions::GetObjJSActionAt(int32_t objKind, uint32_t objHandle, uint32_t index, uint32_t& length,
                                      int32_t& event) {
    length = 0;
    event = 0;
    size_t at = NthBinding(actionBindings, objKind, objHandle, index);
    if (at == actionBindings.size()) return nullptr;
    // Set before the kind is tested, so a null result for a binding of another kind still reports
    // that binding's event.
    event = actionBindings[at].event;
    const Action* a = ActionAt(actionBindings[at].actionHandle);
    if (!a || a->kind != kActionJavaScript) return nullptr;
    // QueryJSActionText fills this same buffer, so either call replaces the text the other
    // returned. An empty script gives a non-null pointer with length 0.
    jsBuf_ = a->text;
    length = static_cast<uint32_t>(jsBuf_.size());
    return jsBuf_.c_str();
}

uint32_t Actions::GetAttachedActionHandle(int32_t objKind, int32_t index) const {
    // Answers from the open-action handle rather than from the bindings, so older open-action
    // bindings are not reported.
    return objKind == 0 && index == 0 ? openActionHandle : 0;
}

void Actions::RemoveObjActAt(size_t position) {
    if (position >= actionBindings.size()) return;
    // Later bindings move down one place, so positions and per-owner indexes taken earlier no
    // longer fit. This call leaves openActionHandle alone; RemoveBindingAt settles that first.
    actionBindings.erase(actionBindings.begin() + static_cast<std::ptrdiff_t>(position));
}

namespace {

// The removal of both deleting operations: the open action goes with its
// binding even when an older open-action binding remains; the calculation
// order is never changed.
void RemoveBindingAt(Actions& actions, size_t position) {
    const ObjActionBinding& b = actions.actionBindings[position];
    // Must run before the erase, since b refers into the array. With open-action bindings to 3 and
    // then 5, deleting the one to 5 leaves no open action, while deleting the one to 3 keeps 5.
    if (b.objKind == kActObjOpenAction && b.actionHandle == actions.openActionHandle)
        actions.openActionHandle = 0;
    actions.RemoveObjActAt(position);
}

}  // namespace

bool Actions::DeleteObjActionByHandleH(int32_t objKind, uint32_t actionHandle, uint32_t objHandle) {
    for (size_t i = 0; i < actionBindings.size(); ++i) {
        const ObjActionBinding& b = actionBindings[i];
        if (b.objKind == objKind && b.objHandle == objHandle && b.actionHandle == actionHandle) {
            // The erase invalidates b and shifts the array, so the loop ends here. Of several
            // equal bindings, the first goes and the others stay.
            RemoveBindingAt(*this, i);
            return true;
        }
    }
    return false;
}

bool Actions::DeleteObjActionByIndexH(int32_t objKind, uint32_t objHandle, uint32_t index) {
    size_t at = NthBinding(actionBindings, objKind, objHandle, index);
    if (at == actionBindings.size()) return false;
    // To delete several bindings of one owner by index, work from the highest down, or the
    // remaining indexes slip by one after each deletion.
    RemoveBindingAt(*this, at);
    return true;
}

// ----------------------------------------------------- application events

bool Actions::ApplyAppEventH(uint32_t flags) {
    for (OcgEntry& g : doc_.Part<OptionalContent>().tables.groups) {
        // A group takes part when it shares at least one bit with flags. Which state it then takes
        // depends on flags alone, not on its mask.
        if ((g.eventMask & flags) == 0) continue;
        // View wins over print, print over export.
        int32_t state = (flags & 4) ? g.viewState : (flags & 2) ? g.printState : g.exportState;
        // A state other than 0 or 1 leaves the group as it is.
        if (state == 1) g.state = true;
        if (state == 0) g.state = false;
    }
    return true;
}

uint32_t Actions::ClearAppEventH(uint32_t flags) {
    uint32_t changed = 0;
    for (OcgEntry& g : doc_.Part<OptionalContent>().tables.groups) {
        if ((g.eventMask & flags) == 0) continue;
        // Drops just the given bits, so the group still responds to its other events. The result
        // counts groups, not bits.
        g.eventMask &= ~flags;
        ++changed;
    }
    return changed;
}

uint32_t Actions::RegisterOcgStateAction(std::vector<uint32_t> on, std::vector<uint32_t> off,
                                         std::vector<uint32_t> toggle) {
    uint32_t handle = RegisterAction(kActionSetOCGState, 0, 0, {}, {});
    // The layer lists sit at the same index as their action. If the first such action has handle
    // 5, the vector grows to 5 and slots 0 to 3 stay empty for the actions before it.
    if (ocgStateActions.size() < handle) ocgStateActions.resize(handle);
    OcgStateAction& entry = ocgStateActions[handle - 1];
    entry.onList = std::move(on);
    entry.offList = std::move(off);
    entry.toggleList = std::move(toggle);
    return handle;
}

// ------------------------------------------------------------- creators

uint32_t Actions::CreateGoToAction(int32_t destType, int32_t page, const std::array<double, 4>& values) {
    // The record holds the page in param1 and the destination type in param2, the reverse of this
    // parameter order; GetGoToActionData and GetOpenActionDestPage rely on that layout.
    return RegisterAction(kActionGoTo, page, destType, values, {});
}

uint32_t Actions::CreateNamedAction(int32_t code) {
    // Code 1 stores "PrevPage", which GetNamedActionInfo later reports as 3.
    static constexpr const char* kNames[] = {"NextPage", "PrevPage", "FirstPage", "LastPage"};
    // Taken as unsigned, so negative codes fall to NextPage with the others.
    uint32_t c = static_cast<uint32_t>(code);
    return RegisterAction(kActionNamed, 0, 0, {}, c < std::size(kNames) ? kNames[c] : kNames[0]);
}

uint32_t Actions::CreateURIAction(std::string uri) {
    return RegisterAction(kActionURI, 0, 0, {}, std::move(uri));
}

uint32_t Actions::CloneBookmarkAction(int32_t position) {
    const std::vector<Bookmark>& items = doc_.Part<Navigation>().tables.outlines.items;
    // Positions count from 1. A result of 0 means nothing was created, since no action has that
    // handle.
    if (position < 1 || static_cast<size_t>(position) > items.size()) return 0;
    const Bookmark& item = items[static_cast<size_t>(position) - 1];
    if (item.destPage == 0) return 0;
    // The item's destination rectangle is not copied.
    return RegisterAction(kActionGoTo, static_cast<int32_t>(item.destPage), item.destType, {}, {});
}

uint32_t Actions::Create3DGotoViewActionH(uint32_t annotHandle, int32_t viewIndex) {
    const Annot* annot = doc_.Part<Annotations>().FindAnnotH(annotHandle);
    if (!annot || viewIndex < 0 || annot->kind != kAnnot3D) return 0;
    // An annotation without a name is referred to by its handle: handle 7 gives "3D7". The name
    // goes into the text and the view index into param2.
    std::string name = annot->nm.empty() ? "3D" + std::to_string(annotHandle) : annot->nm;
    return RegisterAction(kActionGoTo3DView, 0, viewIndex, {}, std::move(name));
}

bool Actions::ChangeJSActionScript(uint32_t handle, std::string script) {
    Action* a = ActionAt(handle);
    if (!a || a->kind != kActionJavaScript) return false;
    // The record is edited in place, so its handle and existing bindings pick up the new script.
    // Text returned earlier is a copy and does not change.
    a->text = std::move(script);
    return true;
}

// -------------------------------------------------------------- queries

uint32_t Actions::QueryJSActionText(uint32_t handle, const char*& text) {
    text = nullptr;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionJavaScript) return 0;
    jsBuf_ = a->text;
    text = jsBuf_.c_str();
    // Zero is returned both for failure and for an empty script; the text pointer, null on failure
    // alone, tells them apart. Go by the length rather than the terminator, because a UTF-16
    // script can contain zero bytes.
    return static_cast<uint32_t>(jsBuf_.size());
}

bool Actions::GetJavaScriptActionExH(uint32_t handle, const char*& text, uint32_t& length) {
    length = QueryJSActionText(handle, text);
    return text != nullptr;
}

bool Actions::GetGoToActionData(uint32_t handle, int32_t& page, int32_t& destType) {
    page = 0;
    destType = 0;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionGoTo) return false;
    page = a->param1;
    destType = a->param2;
    // Three of the four stored values fit the position buffer, narrowed to float. GoToDestPosPtr
    // exposes it, and a failed query leaves the previous position there.
    for (size_t i = 0; i < goToPos_.size(); ++i) goToPos_[i] = static_cast<float>(a->values[i]);
    return true;
}

bool Actions::GetGoToRActionH(uint32_t handle, int32_t& page, int32_t& destType) const {
    page = 0;
    destType = 0;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionGoToR) return false;
    page = a->param1;
    destType = a->param2;
    return true;
}

bool Actions::GetHideActionH(uint32_t handle, bool& hide) const {
    hide = false;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionHide) return false;
    hide = a->values[0] != 0;
    return true;
}

bool Actions::GetImportDataActionInfo(uint32_t handle, const char*& file) {
    file = nullptr;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionImportData) return false;
    // An empty file name still counts as success, so a true result does not promise a non-null
    // pointer.
    file = FillOrNull(importBuf_, a->text);
    return true;
}

bool Actions::GetLaunchActionInfo(uint32_t handle, const char*& file, bool& newWindow) {
    file = nullptr;
    newWindow = false;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionLaunch) return false;
    file = FillOrNull(launchBuf_, a->text);
    newWindow = a->values[0] != 0;
    return true;
}

bool Actions::GetMovieActionInfo(uint32_t handle, const char*& title, int32_t& operation) {
    title = nullptr;
    operation = 0;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionMovie) return false;
    title = FillOrNull(movieBuf_, a->text);
    // Truncated toward zero; a value outside int32 (or NaN) is no operation
    // a host can name, so it reads as Play.
    double op = std::trunc(a->values[0]);
    // The range test has to come before the cast, which is undefined for values int32 cannot hold;
    // NaN fails both comparisons. So 2.9 becomes 2 and 3e9 becomes 0.
    operation = (op >= -2147483648.0 && op <= 2147483647.0) ? static_cast<int32_t>(op) : 0;
    return true;
}

bool Actions::GetNamedActionInfo(uint32_t handle, const char*& name, int32_t& code) {
    // On failure the code is still 2, the same as for NextPage, so callers have to look at the
    // result.
    code = 2;
    name = nullptr;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionNamed) return false;
    name = FillOrNull(namedBuf_, a->text);
    code = NamedActionCode(a->text);
    return true;
}

bool Actions::GetResetActionInfo(uint32_t handle, const int32_t*& fields, uint32_t& count,
                                 bool& exclude) const {
    fields = nullptr;
    count = 0;
    exclude = false;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionResetForm) return false;
    // The list vector can be shorter than the action table, hence the size test. An action without
    // fields succeeds with null and a count of 0.
    if (handle <= actionFieldLists.size() && !actionFieldLists[handle - 1].empty()) {
        // Points into the stored list itself, not a copy, so it lasts only until that list is
        // changed or the lists are cleared.
        fields = actionFieldLists[handle - 1].data();
        count = static_cast<uint32_t>(actionFieldLists[handle - 1].size());
    }
    exclude = a->values[0] != 0;
    return true;
}

bool Actions::GetSubmitActionInfo(uint32_t handle, const char*& url, uint32_t& flags) {
    url = nullptr;
    flags = 0;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionSubmitForm) return false;
    url = FillOrNull(submitBuf_, a->text);
    flags = static_cast<uint32_t>(a->param1);
    return true;
}

bool Actions::GetURIActionInfo(uint32_t handle, const char*& uri) {
    uri = nullptr;
    const Action* a = ActionAt(handle);
    if (!a || a->kind != kActionURI) return false;
    uri = FillOrNull(uriBuf_, a->text);
    return true;
}

int32_t Actions::GetOpenActionDestPage() const {
    const Action* a = ActionAt(openActionHandle);
    // A result of -1 covers both no open action and one of another kind.
    return a && a->kind == kActionGoTo ? a->param1 : -1;
}

bool Actions::GetOpenActionJS(std::u16string& script) const {
    script.clear();
    const Action* a = ActionAt(openActionHandle);
    if (!a || a->kind != kActionJavaScript) return false;
    const std::string& t = a->text;
    // The casts matter where char is signed: a byte 0xFE would otherwise compare as a negative
    // number and the marker would never match.
    if (t.size() >= 2 && static_cast<uint8_t>(t[0]) == 0xFE && static_cast<uint8_t>(t[1]) == 0xFF) {
        // UTF-16BE after the marker; an odd trailing byte is dropped.
        size_t units = (t.size() - 2) / 2;
        script.reserve(units);
        for (size_t i = 0; i < units; ++i) {
            auto hi = static_cast<uint8_t>(t[2 + 2 * i]);
            auto lo = static_cast<uint8_t>(t[3 + 2 * i]);
            // Bytes FE FF 00 41 give the single unit 0x0041. Surrogate pairs pass through as two
            // units.
            script.push_back(static_cast<char16_t>((hi << 8) | lo));
        }
    } else {
        script.reserve(t.size());
        // Without a marker each byte becomes one unit of the same value; UTF-8 sequences are not
        // decoded. The inner cast prevents sign extension, which would turn 0xE9 into 0xFFE9.
        for (char c : t) script.push_back(static_cast<char16_t>(static_cast<uint8_t>(c)));
    }
    return true;
}

const uint16_t* Actions::GetOpenActionJSW() {
    if (!GetOpenActionJS(openJsW_)) return nullptr;
    // An empty script returns a pointer to its terminator, so null means there is no JavaScript
    // open action.
    return reinterpret_cast<const uint16_t*>(openJsW_.c_str());
}

const char* Actions::GetOpenActionJSA() {
    std::u16string script;
    if (!GetOpenActionJS(script)) return nullptr;
    openJsA_.clear();
    openJsA_.reserve(script.size());
    // Keeps the low byte of each unit. Scripts stored without a marker come back unchanged, while
    // a unit such as 0x0141 is reduced to 0x41.
    for (char16_t u : script) openJsA_.push_back(static_cast<char>(u & 0xFF));
    return openJsA_.c_str();
}

const void* const* Actions::BuildResetFieldPtrBuf(const int32_t* handles, uint32_t count) {
    resetFieldBuf_.clear();
    // With null handles the buffer stays empty whatever count says, so the result must not be read
    // in that case.
    if (handles) {
        resetFieldBuf_.reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            resetFieldBuf_.push_back(
                MintFieldDescriptor(doc_, kDescFormField, static_cast<uint32_t>(handles[i]))->Handle());
    }
    return resetFieldBuf_.data();
}

}  // namespace zorva
