#pragma once

// The document's actions: every action in creation order (handles from 1,
// never removed), the bindings that tie actions to owners and events, the
// per-action field and layer lists, the open action and the calculation
// order. Actions reach the file only through bindings.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"
#include "foundation/zorva_memory.h"

namespace zorva {

class TRuzuvAduDoc;

// Action kinds (the record's kind).
enum ActionKind : int32_t {
    kActionGoTo = 0,
    kActionJavaScript = 1,
    kActionNamed = 2,
    kActionURI = 3,
    kActionGoToR = 4,
    kActionLaunch = 5,
    kActionHide = 6,
    kActionSubmitForm = 7,
    kActionResetForm = 8,
    kActionImportData = 9,
    kActionNone = 10,  // never created
    kActionGoToE = 11,
    kActionSetOCGState = 12,
    kActionMovie = 13,
    kActionGoTo3DView = 14,
};

// Owner kinds of a binding.
enum ActionObjKind : int32_t {
    kActObjOpenAction = 0,
    kActObjAnnot = 1,
    kActObjOutline = 2,
    kActObjDocument = 3,
    kActObjField = 4,
    kActObjPage = 5,
    kActObjAnnotAlt = 6,  // treated as an annotation
};

struct Action {
    int32_t kind = 0;
    int32_t param1 = 0;
    int32_t param2 = 0;
    std::array<double, 4> values{};
    std::string text;      // stored as given
    std::string destName;  // GoToR / GoToE target inside the other file
};

struct ObjActionBinding {
    int32_t objKind = 0;
    uint32_t objHandle = 0;
    int32_t event = 0;
    uint32_t actionHandle = 0;  // always in range
};

// Layer handles of a SetOCGState action: 1..999999 groups, from 1000001
// membership dictionaries.
struct OcgStateAction {
    std::vector<uint32_t> onList;
    std::vector<uint32_t> offList;
    std::vector<uint32_t> toggleList;
};

// The second and later bindings of one owner, as handle objects the host
// walks; the engine keeps none of them.
class ObjEvtNode final : public ZObject {
public:
    uint32_t actionHandle = 0;
    int32_t actionType = -1;  // the interface action-type code
    int32_t event = 0;
    ObjEvtNode* next = nullptr;
};

// The interface action-type code of an action kind; -1 for kinds without one.
int32_t ActionTypeCode(int32_t kind);

class Actions final : public DocComponent {
public:
    explicit Actions(TRuzuvAduDoc& doc);
    // A new document starts without actions, bindings or open action.
    void OnReset() override;

    // -- table and bindings --
    // Appends a record (empty destName); returns its handle = the new size.
    uint32_t RegisterAction(int32_t kind, int32_t param1, int32_t param2, const std::array<double, 4>& values,
                            std::string text);
    uint32_t AddActionRec(int32_t kind, int32_t param1, int32_t param2, const std::array<double, 4>& values,
                          std::string text);
    void SetActionDestNameH(int32_t handle, std::string name);
    int32_t ActionKindOf(uint32_t handle) const;
    int32_t ActionCount() const;
    // The record of an in-range handle, else null.
    const Action* ActionAt(uint32_t handle) const;
    Action* ActionAt(uint32_t handle);
    // Binds; an out-of-range action handle raises code 135 and binds
    // nothing (result false). Owner kind 4 with event 11 joins calcOrder.
    bool AddActionToObj(int32_t objKind, int32_t event, uint32_t actionHandle, uint32_t objHandle);
    int32_t GetObjActionCountFor(int32_t objKind, uint32_t objHandle) const;
    bool GetObjActionAt(int32_t objKind, uint32_t objHandle, uint32_t index, uint32_t& actionHandle,
                        int32_t& event) const;
    // The script of the index-th binding's JavaScript action, in the
    // JavaScript text buffer; null for other kinds or no binding.
    const char* GetObjJSActionAt(int32_t objKind, uint32_t objHandle, uint32_t index, uint32_t& length,
                                 int32_t& event);
    uint32_t GetAttachedActionHandle(int32_t objKind, int32_t index) const;
    void RemoveObjActAt(size_t position);
    bool DeleteObjActionByHandleH(int32_t objKind, uint32_t actionHandle, uint32_t objHandle);
    bool DeleteObjActionByIndexH(int32_t objKind, uint32_t objHandle, uint32_t index);
    // Application events of optional-content groups.
    bool ApplyAppEventH(uint32_t flags);
    uint32_t ClearAppEventH(uint32_t flags);
    // A SetOCGState action with its three layer lists; its handle.
    uint32_t RegisterOcgStateAction(std::vector<uint32_t> on, std::vector<uint32_t> off,
                                    std::vector<uint32_t> toggle);

    // -- creators --
    uint32_t CreateGoToAction(int32_t destType, int32_t page, const std::array<double, 4>& values);
    uint32_t CreateNamedAction(int32_t code);
    uint32_t CreateURIAction(std::string uri);
    uint32_t CloneBookmarkAction(int32_t position);
    uint32_t Create3DGotoViewActionH(uint32_t annotHandle, int32_t viewIndex);
    bool ChangeJSActionScript(uint32_t handle, std::string script);

    // -- queries: each checks handle and kind, clears its outputs on failure --
    uint32_t QueryJSActionText(uint32_t handle, const char*& text);
    bool GetJavaScriptActionExH(uint32_t handle, const char*& text, uint32_t& length);
    bool GetGoToActionData(uint32_t handle, int32_t& page, int32_t& destType);
    const float* GoToDestPosPtr() const { return goToPos_.data(); }
    bool GetGoToRActionH(uint32_t handle, int32_t& page, int32_t& destType) const;
    bool GetHideActionH(uint32_t handle, bool& hide) const;
    bool GetImportDataActionInfo(uint32_t handle, const char*& file);
    bool GetLaunchActionInfo(uint32_t handle, const char*& file, bool& newWindow);
    bool GetMovieActionInfo(uint32_t handle, const char*& title, int32_t& operation);
    bool GetNamedActionInfo(uint32_t handle, const char*& name, int32_t& code);
    bool GetResetActionInfo(uint32_t handle, const int32_t*& fields, uint32_t& count, bool& exclude) const;
    bool GetSubmitActionInfo(uint32_t handle, const char*& url, uint32_t& flags);
    bool GetURIActionInfo(uint32_t handle, const char*& uri);
    int32_t GetOpenActionDestPage() const;
    bool GetOpenActionJS(std::u16string& script) const;
    const uint16_t* GetOpenActionJSW();
    const char* GetOpenActionJSA();
    // The host handles of the form-field descriptors of the given field
    // handles, in order, in the reset-field buffer; its start.
    const void* const* BuildResetFieldPtrBuf(const int32_t* handles, uint32_t count);

    std::vector<Action> actions;
    std::vector<std::vector<int32_t>> actionFieldLists;
    std::vector<OcgStateAction> ocgStateActions;
    std::vector<ObjActionBinding> actionBindings;
    uint32_t openActionHandle = 0;
    // Form-field handles in calculation order; the form writer lists them.
    std::vector<uint32_t> calcOrder;
    // Appends handle to calcOrder unless it holds it.
    void AddToCalcOrder(uint32_t handle);

private:
    TRuzuvAduDoc& doc_;
    std::string jsBuf_;
    std::string uriBuf_;
    std::string namedBuf_;
    std::string launchBuf_;
    std::string submitBuf_;
    std::string importBuf_;
    std::string movieBuf_;
    std::array<float, 3> goToPos_{};
    std::vector<const void*> resetFieldBuf_;
    std::u16string openJsW_;
    std::string openJsA_;
};

}  // namespace zorva
