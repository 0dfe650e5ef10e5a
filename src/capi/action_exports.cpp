// Action exports: creators, bindings to owners, application events and the
// getters that read an action back into a host record.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include "annotations/actions.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "document/imported_objects.h"
#include "document/named_dests.h"
#include "document/navigation.h"
#include "forms/form_fields.h"
#include "zorva/pdf.h"

using namespace zorva;

// The host reads these records by byte offset, so sizes and positions are pinned at compile time:
// a field that moves or grows stops the build here. The numbers assume 8-byte pointers, as in pos
// taking bytes 8 to 15 before destType at 16.
static_assert(sizeof(ZorvaGoToAction) == 64 && offsetof(ZorvaGoToAction, page) == 4 &&
              offsetof(ZorvaGoToAction, pos) == 8 && offsetof(ZorvaGoToAction, destType) == 16 &&
              offsetof(ZorvaGoToAction, reserved48) == 48);
static_assert(sizeof(ZorvaHideAction) == 32 && offsetof(ZorvaHideAction, fields) == 8 &&
              offsetof(ZorvaHideAction, fieldCount) == 16 && offsetof(ZorvaHideAction, hide) == 20 &&
              offsetof(ZorvaHideAction, reserved24) == 24);
static_assert(sizeof(ZorvaFileSpec) == 152 && offsetof(ZorvaFileSpec, embeddedFile) == 48 &&
              offsetof(ZorvaFileSpec, fileName) == 56 && offsetof(ZorvaFileSpec, relatedFiles) == 120);
// The nested spec starts at 8 and keeps its file name at 56, so the name sits at 8 + 56 = 64 of
// this record; a change of ZorvaFileSpec therefore has to be followed here too.
static_assert(sizeof(ZorvaImportDataAction) == 168 && offsetof(ZorvaImportDataAction, fileSpec) == 8 &&
              offsetof(ZorvaImportDataAction, fileSpec.fileName) == 64);
static_assert(sizeof(ZorvaJavaScriptAction) == 40 && offsetof(ZorvaJavaScriptAction, script) == 8 &&
              offsetof(ZorvaJavaScriptAction, reserved16) == 16 &&
              offsetof(ZorvaJavaScriptAction, length) == 24 &&
              offsetof(ZorvaJavaScriptAction, reserved28) == 28);
static_assert(sizeof(ZorvaLaunchAction) == 64 && offsetof(ZorvaLaunchAction, file) == 24 &&
              offsetof(ZorvaLaunchAction, newWindow) == 32 && offsetof(ZorvaLaunchAction, reserved36) == 36);
static_assert(sizeof(ZorvaMovieAction) == 88 && offsetof(ZorvaMovieAction, reserved4) == 4 &&
              offsetof(ZorvaMovieAction, reserved32) == 32 && offsetof(ZorvaMovieAction, operation) == 40 &&
              offsetof(ZorvaMovieAction, reserved48) == 48 && offsetof(ZorvaMovieAction, title) == 64 &&
              offsetof(ZorvaMovieAction, reserved80) == 80);
static_assert(sizeof(ZorvaNamedAction) == 32 && offsetof(ZorvaNamedAction, name) == 8 &&
              offsetof(ZorvaNamedAction, reserved16) == 16 && offsetof(ZorvaNamedAction, code) == 28);
static_assert(sizeof(ZorvaResetAction) == 32 && offsetof(ZorvaResetAction, fields) == 8 &&
              offsetof(ZorvaResetAction, fieldCount) == 16 && offsetof(ZorvaResetAction, include) == 20 &&
              offsetof(ZorvaResetAction, reserved24) == 24);
static_assert(sizeof(ZorvaSubmitAction) == 48 && offsetof(ZorvaSubmitAction, flags) == 28 &&
              offsetof(ZorvaSubmitAction, url) == 32 && offsetof(ZorvaSubmitAction, reserved40) == 40);
static_assert(sizeof(ZorvaURIAction) == 40 && offsetof(ZorvaURIAction, uri) == 24 &&
              offsetof(ZorvaURIAction, reserved32) == 32);
static_assert(sizeof(ZorvaObjEvent) == 24 && offsetof(ZorvaObjEvent, action) == 4 &&
              offsetof(ZorvaObjEvent, actionType) == 8 && offsetof(ZorvaObjEvent, event) == 12 &&
              offsetof(ZorvaObjEvent, next) == 16);

namespace {

constexpr int32_t kErrInvalidActionHandle = 135;
constexpr int32_t kErrInvalidActionIndex = 155;

// Action texts keep bytes: A as given, W the low byte of each unit.
std::string ActionText(const char* text) { return BytesFromHost(text); }
std::string ActionText(const uint16_t* text) { return NarrowText(text); }

// Handles from the host are int32; a negative one names no action.
uint32_t ActionHandle(int32_t handle) { return handle > 0 ? static_cast<uint32_t>(handle) : 0; }

// The end of every creator: the new handle, or 0 with the reason told.
int32_t Created(TRuzuvAduDoc& doc, std::string_view op, uint32_t handle) {
    if (handle == 0) return BadHandle(doc, op);
    return CheckedCast<int32_t>(handle);
}

int32_t Register(TRuzuvAduDoc& doc, std::string_view op, int32_t kind, int32_t param1, int32_t param2,
                 double value, std::string text, const std::string& destName = {}) {
    Actions& actions = doc.Part<Actions>();
    // The single value goes into the first of the action's four numbers, the other three being 0.
    // Flags such as a new window travel there as 1.0 or 0.0.
    const uint32_t handle = actions.RegisterAction(kind, param1, param2, {value, 0, 0, 0}, std::move(text));
    // The name is attached in a second step because it needs the new handle. An empty name is left
    // out, and a failed registration has no record to attach it to.
    if (handle != 0 && !destName.empty()) actions.SetActionDestNameH(CheckedCast<int32_t>(handle), destName);
    return Created(doc, op, handle);
}

// File and destination have separate character types because the exports mix them, such as a
// narrow file with a wide name. A null destName turns into an empty string, which Register treats
// as no name.
template <class F, class D>
int32_t GoToR(void* pdf, const F* file, const D* destName, int32_t page) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Register(doc, "CreateGoToRAction", kActionGoToR, page, 0, 0, ActionText(file),
                        destName ? ActionText(destName) : std::string());
    });
}

template <class C>
int32_t GoToE(void* pdf, const C* embFile, const C* destName, int32_t page, int32_t newWindow) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Whatever number other than 0 the host passes for newWindow is stored as 1.0.
        return Register(doc, "CreateGoToEAction", kActionGoToE, page, 0, newWindow != 0 ? 1.0 : 0.0,
                        ActionText(embFile), ActionText(destName));
    });
}

template <class C>
int32_t Launch(void* pdf, const C* file, int32_t newWindow) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Register(doc, "CreateLaunchAction", kActionLaunch, 0, 0, newWindow != 0 ? 1.0 : 0.0,
                        ActionText(file));
    });
}

template <class C>
int32_t ImportData(void* pdf, const C* file) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Register(doc, "CreateImpDataAction", kActionImportData, 0, 0, 0, ActionText(file));
    });
}

template <class C>
int32_t ChangeScript(void* pdf, int32_t action, const C* script) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<Actions>().ChangeJSActionScript(ActionHandle(action), ActionText(script)))
            return BadHandle(doc, "ChangeJavaScriptAction");
        return -1;
    });
}

// Getters: a non-null record is zeroed and sized before the document is
// looked at; fill answers whether the action is of the getter's kind.
template <class Rec, class Fill>
int32_t GetRecord(void* pdf, Rec* out, std::string_view op, Fill&& fill,
                  const char* exportName = __builtin_FUNCTION()) {
    if (out) {
        std::memset(out, 0, sizeof *out);
        out->structSize = sizeof *out;
    }
    // A default argument is evaluated where the call is written, so exportName holds the name of
    // the exported getter and not GetRecord. It has to be passed on here, or that name would be
    // lost.
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            // A null record is refused only in here, because reporting it needs the document. fill
            // runs after this test, so it may write to out freely, and what it leaves unset stays
            // zero.
            if (!out) return BadValue(doc, op);
            if (!fill(doc.Part<Actions>(), doc)) return BadHandle(doc, op);
            return -1;
        },
        exportName);
}

// The names have static storage, so the pointer stays good after the return. pdfCreateMovieAction
// passes the code on without a range check, so codes outside 0 to 3 are caught here: 3 gives
// Resume, 4 gives null.
const char* MovieOperation(int32_t operation) {
    static constexpr const char* kNames[] = {"Play", "Stop", "Pause", "Resume"};
    return operation >= 0 && operation < 4 ? kNames[operation] : nullptr;
}

// Serves two exports, each passing its own name so that a reported error carries the function the
// host called. length and unicode may be null, and both are written only along with a script that
// is not empty; otherwise the host's values stay.
const char* ScriptOf(void* pdf, int32_t action, int32_t* length, int32_t* unicode, const char* exportName) {
    return WithDoc(
        pdf, static_cast<const char*>(nullptr),
        [&](TRuzuvAduDoc& doc) -> const char* {
            // text, not the byte count, tells failure: it stays null when the action yields no
            // script, while an empty script gives a pointer with 0 bytes.
            const char* text = nullptr;
            const uint32_t bytes = doc.Part<Actions>().QueryJSActionText(ActionHandle(action), text);
            if (!text) return BadHandle(doc, OperationName(exportName), static_cast<const char*>(nullptr));
            // An empty script is an answer: there is nothing to hand out.
            if (bytes == 0) return nullptr;
            if (length) *length = CheckedCast<int32_t>(bytes);
            if (unicode) *unicode = 0;
            return text;
        },
        exportName);
}

}  // namespace

// ---- creators ---------------------------------------------------------------

ZORVA_API int32_t pdfCreateGoToAction(void* pdf, int32_t destType, int32_t page, double a, double b, double c,
                                      double d) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Created(doc, "CreateGoToAction",
                       doc.Part<Actions>().CreateGoToAction(destType, page, {a, b, c, d}));
    });
}

ZORVA_API int32_t pdfCreateGoToActionEx(void* pdf, int32_t namedDest) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The handle is a row of the destination list; a deleted row has
        // no name left to jump to.
        const auto& rows = doc.Part<Navigation>().tables.dests.rows;
        // Handle 1 is row 0. The range tests come first so that the name is looked up only in an
        // existing row; the chain stops at the first test that holds. This refusal answers -1,
        // where pdfCreateGoToAction answers 0.
        if (namedDest <= 0 || namedDest > doc.Part<Navigation>().NamedDestCount() ||
            static_cast<size_t>(namedDest) > rows.size() || rows[namedDest - 1].name.empty())
            return BadHandle(doc, "CreateGoToAction", -1);
        // The saved /D names the destination, which is what the host chose.
        return Register(doc, "CreateGoToAction", kActionGoTo, namedDest, 1, 0, std::string(),
                        rows[namedDest - 1].name);
    });
}

// The cast gives the template a character type to deduce, which a bare nullptr cannot. The null
// means that no destination name is set and only the page is passed on.
ZORVA_API int32_t pdfCreateGoToRAction(void* pdf, const char* file, int32_t page) {
    return GoToR(pdf, file, static_cast<const char*>(nullptr), page);
}

ZORVA_API int32_t pdfCreateGoToRActionA(void* pdf, const char* file, int32_t page) {
    return GoToR(pdf, file, static_cast<const char*>(nullptr), page);
}

ZORVA_API int32_t pdfCreateGoToRActionW(void* pdf, const uint16_t* file, int32_t page) {
    return GoToR(pdf, file, static_cast<const char*>(nullptr), page);
}

ZORVA_API int32_t pdfCreateGoToRActionExA(void* pdf, const char* file, const char* destName) {
    return GoToR(pdf, file, destName, 0);
}

// Takes a narrow file with a wide destination name; pdfCreateGoToRActionExUA has it the other way
// round. Both texts end up as byte strings by way of ActionText.
ZORVA_API int32_t pdfCreateGoToRActionExW(void* pdf, const char* file, const uint16_t* destName) {
    return GoToR(pdf, file, destName, 0);
}

ZORVA_API int32_t pdfCreateGoToRActionExUA(void* pdf, const uint16_t* file, const char* destName) {
    return GoToR(pdf, file, destName, 0);
}

ZORVA_API int32_t pdfCreateGoToRActionExUW(void* pdf, const uint16_t* file, const uint16_t* destName) {
    return GoToR(pdf, file, destName, 0);
}

// The three unnamed parameters are accepted and ignored; they hold their places in the exported
// signature.
ZORVA_API int32_t pdfCreateGoToEActionA(void* pdf, int32_t, const void*, const void*, const char* embFile,
                                        const char* destName, int32_t page, int32_t newWindow) {
    return GoToE(pdf, embFile, destName, page, newWindow);
}

ZORVA_API int32_t pdfCreateGoToEActionW(void* pdf, int32_t, const void*, const void*, const uint16_t* embFile,
                                        const uint16_t* destName, int32_t page, int32_t newWindow) {
    return GoToE(pdf, embFile, destName, page, newWindow);
}

ZORVA_API int32_t pdfCreateHideAction(void* pdf, int32_t field, int32_t hide) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Handles are no positions: ask for the field itself (fields of
        // imported pages count once their annotations are in).
        if (field <= 0 || !doc.Part<FormFields>().ResolveFieldDictH(static_cast<uint32_t>(field)))
            return BadHandle(doc, "CreateHideAction", -1);
        // The field's handle goes into the first parameter and the flag into the value: a hide of
        // 5 is stored as 1.0, and pdfGetHideAction answers with -1 for true.
        return Register(doc, "CreateHideAction", kActionHide, field, 0, hide != 0 ? 1.0 : 0.0, std::string());
    });
}

ZORVA_API int32_t pdfCreateImpDataActionA(void* pdf, const char* dataFile) {
    return ImportData(pdf, dataFile);
}

ZORVA_API int32_t pdfCreateImpDataActionW(void* pdf, const uint16_t* dataFile) {
    return ImportData(pdf, dataFile);
}

ZORVA_API int32_t pdfCreateJSActionA(void* pdf, const char* script) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Register(doc, "CreateJSAction", kActionJavaScript, 0, 0, 0, ActionText(script));
    });
}

ZORVA_API int32_t pdfCreateJSActionW(void* pdf, const uint16_t* script) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Scripts keep every character: PDF text, unless there is none.
        const std::u16string wide = U16FromHost(script);
        // This bypasses ActionText, which would cut each unit to its low byte: 0x0416 would become
        // 0x16.
        return Register(doc, "CreateJSAction", kActionJavaScript, 0, 0, 0,
                        wide.empty() ? std::string() : PdfTextBEFromU16(wide));
    });
}

// The three unnamed parameters are ignored, which leaves the same call as pdfCreateLaunchActionExA
// makes.
ZORVA_API int32_t pdfCreateLaunchAction(void* pdf, int32_t, const char* file, const char*, const char*,
                                        int32_t newWindow) {
    return Launch(pdf, file, newWindow);
}

ZORVA_API int32_t pdfCreateLaunchActionExA(void* pdf, const char* file, int32_t newWindow) {
    return Launch(pdf, file, newWindow);
}

ZORVA_API int32_t pdfCreateLaunchActionExW(void* pdf, const uint16_t* file, int32_t newWindow) {
    return Launch(pdf, file, newWindow);
}

ZORVA_API int32_t pdfCreateMovieAction(void* pdf, const char* title, int32_t operation) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The operation is stored as a number in the value slot; it becomes a word only when
        // pdfGetMovieAction reads it back.
        return Register(doc, "CreateMovieAction", kActionMovie, 0, 0, operation, ActionText(title));
    });
}

ZORVA_API int32_t pdfCreateNamedAction(void* pdf, int32_t code) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Goes past Register because Actions has its own creator for this kind, which takes the
        // code itself.
        return Created(doc, "CreateNamedAction", doc.Part<Actions>().CreateNamedAction(code));
    });
}

ZORVA_API int32_t pdfCreateResetAction(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // No field list is given at creation; while there is none, pdfGetResetAction leaves fields
        // null and fieldCount 0.
        return Register(doc, "CreateResetAction", kActionResetForm, 0, 0, 0, std::string());
    });
}

ZORVA_API int32_t pdfCreateSubmitAction(void* pdf, int32_t flags, const char* url) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Register(doc, "CreateSubmitAction", kActionSubmitForm, flags, 0, 0, ActionText(url));
    });
}

ZORVA_API int32_t pdfCreateURIAction(void* pdf, const char* uri) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Created(doc, "CreateURIAction", doc.Part<Actions>().CreateURIAction(ActionText(uri)));
    });
}

ZORVA_API int32_t pdfCreate3DGotoViewAction(void* pdf, uint32_t annot, uint64_t view) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // 0 has to be caught before the subtraction: 0 - 1 wraps and the mask would make it view
        // 4095. Registry position 2 and view 5 give the handle 2 * 4096 + 5 + 1 = 8198, and (8198
        // - 1) & 0xFFF is 5 again.
        if (view == 0) return BadHandle(doc, "Create3DGotoViewAction");
        // The low twelve bits of a view handle hold the view's position.
        const auto index = static_cast<int32_t>((view - 1) & 0xFFF);
        return Created(doc, "Create3DGotoViewAction",
                       doc.Part<Actions>().Create3DGotoViewActionH(annot, index));
    });
}

ZORVA_API int32_t pdfCloneOutlineAction(void* pdf, int32_t position) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const uint32_t handle = doc.Part<Actions>().CloneBookmarkAction(position);
        // Positions count from 1. A handle ends the call; after a 0 the cause is worked out, so
        // the host can tell a position outside 1 to the number of items from an item that exists
        // but has no destination page.
        if (handle != 0) return CheckedCast<int32_t>(handle);
        const size_t items = doc.Part<Navigation>().tables.outlines.items.size();
        if (position < 1 || static_cast<size_t>(position) > items)
            return BadHandle(doc, "CloneOutlineAction");
        Refuse(doc, kErrInvalidValue, kErrClassArgument, "CloneOutlineAction",
               "The outline item has no destination page!");
        return 0;
    });
}

ZORVA_API int32_t pdfChangeJavaScriptActionA(void* pdf, int32_t action, const char* script) {
    return ChangeScript(pdf, action, script);
}

ZORVA_API int32_t pdfChangeJavaScriptActionW(void* pdf, int32_t action, const uint16_t* script) {
    return ChangeScript(pdf, action, script);
}

// ---- bindings and application events -----------------------------------------

ZORVA_API int32_t pdfAddActionToObj(void* pdf, int32_t objKind, int32_t event, int32_t action,
                                    int32_t objHandle) {
    return WithDoc(pdf, 0, OnBadHandle<int32_t>{-1}, [&](TRuzuvAduDoc& doc) {
        // A refused action handle is told by the binding itself (code 135).
        doc.Part<Actions>().AddActionToObj(objKind, event, ActionHandle(action),
                                           static_cast<uint32_t>(objHandle));
        // 0 is returned whether or not the binding was made, so the value alone does not tell the
        // host of a refusal.
        return 0;
    });
}

ZORVA_API int32_t pdfDeleteActionFromObj(void* pdf, int32_t objKind, int32_t action, int32_t objHandle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The host passes the action before the owner, the order of pdfAddActionToObj;
        // pdfDeleteActionFromObjEx has the owner first and then the index. A successful removal
        // answers 1, not the -1 of the getters.
        if (!doc.Part<Actions>().DeleteObjActionByHandleH(objKind, ActionHandle(action),
                                                          static_cast<uint32_t>(objHandle))) {
            Refuse(doc, kErrInvalidActionHandle, kErrClassArgument, "DeleteActionFromObj",
                   "Invalid action handle!");
            return 0;
        }
        return 1;
    });
}

ZORVA_API int32_t pdfDeleteActionFromObjEx(void* pdf, int32_t objKind, int32_t objHandle, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The sign is tested before the cast: -1 would turn into 4294967295. The owner is cast
        // without a test, the same way as when it was bound, so both sides agree on the number.
        if (index < 0 || !doc.Part<Actions>().DeleteObjActionByIndexH(
                             objKind, static_cast<uint32_t>(objHandle), static_cast<uint32_t>(index))) {
            Refuse(doc, kErrInvalidActionIndex, kErrClassArgument, "DeleteActionFromObjEx",
                   "Invalid action index!");
            return 0;
        }
        return 1;
    });
}

ZORVA_API int32_t pdfApplyAppEvent(void* pdf, int32_t events) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<Actions>().ApplyAppEventH(static_cast<uint32_t>(events));
        return -1;
    });
}

ZORVA_API int32_t pdfDeleteAppEvents(void* pdf, int32_t, int32_t events) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return CheckedCast<int32_t>(doc.Part<Actions>().ClearAppEventH(static_cast<uint32_t>(events)));
    });
}

// ---- queries ------------------------------------------------------------------

ZORVA_API int32_t pdfGetActionType(void* pdf, int32_t action) {
    return WithDoc(pdf, 0, OnBadHandle<int32_t>{-1}, [&](TRuzuvAduDoc& doc) {
        // A negative handle is looked up as 0. A missing record is reported as an error, which
        // sets it apart from the -1 of a kind without a code.
        const Action* record = doc.Part<Actions>().ActionAt(ActionHandle(action));
        if (!record) return BadHandle(doc, "GetActionType", -1);
        // A kind without a code answers -1; that is no failure.
        return ActionTypeCode(record->kind);
    });
}

ZORVA_API int32_t pdfGetActionTypeEx(void* pdf, int32_t objKind, int32_t objHandle, int32_t index) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        Actions& actions = doc.Part<Actions>();
        uint32_t handle = 0;
        int32_t event = 0;
        // A position without a binding gives -1 with no error told from here, so a host can step
        // the index up from 0. As a kind without a code gives -1 too, that value is no proof that
        // the list has ended.
        if (index < 0 || !actions.GetObjActionAt(objKind, static_cast<uint32_t>(objHandle),
                                                 static_cast<uint32_t>(index), handle, event))
            return -1;
        return ActionTypeCode(actions.ActionKindOf(handle));
    });
}

ZORVA_API int32_t pdfGetActionHandle(void* pdf, int32_t objKind, int32_t, int32_t index) {
    // The owner's handle is not used: the open action belongs to the document, and index 0 is the
    // one position it has.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Only the open action can be asked for this way.
        if (objKind != kActObjOpenAction || index != 0) return 0;
        return CheckedCast<int32_t>(doc.Part<Actions>().openActionHandle);
    });
}

ZORVA_API const char* pdfGetJavaScript(void* pdf, int32_t action, int32_t* length, int32_t* unicode) {
    return ScriptOf(pdf, action, length, unicode, "pdfGetJavaScript");
}

ZORVA_API const char* pdfGetJavaScriptAction(void* pdf, int32_t action, int32_t* length, int32_t* unicode) {
    return ScriptOf(pdf, action, length, unicode, "pdfGetJavaScriptAction");
}

ZORVA_API const char* pdfGetJavaScriptAction2(void* pdf, int32_t objKind, int32_t objHandle, int32_t index,
                                              int32_t* length, int32_t* unicode, int32_t* event) {
    return WithDoc(pdf, static_cast<const char*>(nullptr), [&](TRuzuvAduDoc& doc) -> const char* {
        // All three outputs are required, unlike in ScriptOf. They are cleared before the lookup
        // can fail, so a null result from there on comes with zeros.
        if (!length || !unicode || !event)
            return BadValue(doc, "GetJavaScriptAction2", static_cast<const char*>(nullptr));
        *length = 0;
        *unicode = 0;
        *event = 0;
        // From here on a missing binding or script is answered with null and no error told by this
        // function.
        if (index < 0) return nullptr;
        uint32_t bytes = 0;
        int32_t on = 0;
        const char* text = doc.Part<Actions>().GetObjJSActionAt(objKind, static_cast<uint32_t>(objHandle),
                                                                static_cast<uint32_t>(index), bytes, on);
        if (!text) return nullptr;
        *length = CheckedCast<int32_t>(bytes);
        *event = on;
        return text;
    });
}

ZORVA_API const char* pdfGetOpenActionJavaScriptA(void* pdf) {
    return WithDoc(pdf, static_cast<const char*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<Actions>().GetOpenActionJSA(); });
}

ZORVA_API const char* pdfGetOpenActionJavaScript(void* pdf) { return pdfGetOpenActionJavaScriptA(pdf); }

ZORVA_API const uint16_t* pdfGetOpenActionJavaScriptW(void* pdf) {
    return WithDoc(pdf, static_cast<const uint16_t*>(nullptr),
                   [](TRuzuvAduDoc& doc) { return doc.Part<Actions>().GetOpenActionJSW(); });
}

// ---- getters filling a record ---------------------------------------------------

ZORVA_API int32_t pdfGetGoToAction(void* pdf, int32_t action, ZorvaGoToAction* out) {
    // The only getter that leaves the record alone on failure.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return BadValue(doc, "GetGoToAction");
        Actions& actions = doc.Part<Actions>();
        // The query fills locals, since the record has to stay untouched until it has succeeded;
        // GetRecord would not do here, as it zeroes first.
        int32_t page = 0;
        int32_t type = 0;
        if (!actions.GetGoToActionData(ActionHandle(action), page, type))
            return BadHandle(doc, "GetGoToAction");
        std::memset(out, 0, sizeof *out);
        out->structSize = sizeof *out;
        out->page = page;
        // GoToDestPosPtr takes no handle: it answers from state in Actions, so the query for this
        // action has to come before it. The record holds the pointer, not the numbers.
        out->pos = actions.GoToDestPosPtr();
        out->destType = type;
        out->reserved48 = -1;
        return -1;
    });
}

ZORVA_API int32_t pdfGetGoToRAction(void* pdf, int32_t action, ZorvaGoToRAction* out) {
    return GetRecord(pdf, out, "GetGoToRAction", [&](Actions& actions, TRuzuvAduDoc&) {
        int32_t page = 0;
        int32_t type = 0;
        // A failed query returns before the record is touched, which leaves it zeroed and sized by
        // GetRecord. On success the page and the destination type are reported, and fields not
        // named here stay zero.
        if (!actions.GetGoToRActionH(ActionHandle(action), page, type)) return false;
        out->page = page;
        out->destType = type;
        out->reserved48 = -1;
        return true;
    });
}

ZORVA_API int32_t pdfGetHideAction(void* pdf, int32_t action, ZorvaHideAction* out) {
    return GetRecord(pdf, out, "GetHideAction", [&](Actions& actions, TRuzuvAduDoc&) {
        bool hide = false;
        if (!actions.GetHideActionH(ActionHandle(action), hide)) return false;
        out->fieldCount = 1;
        // This record writes true as -1, while newWindow in ZorvaLaunchAction writes it as 1.
        out->hide = hide ? -1 : 0;
        out->reserved24 = -1;
        return true;
    });
}

ZORVA_API int32_t pdfGetImportDataAction(void* pdf, int32_t action, ZorvaImportDataAction* out) {
    return GetRecord(pdf, out, "GetImportDataAction", [&](Actions& actions, TRuzuvAduDoc&) {
        const char* file = nullptr;
        if (!actions.GetImportDataActionInfo(ActionHandle(action), file)) return false;
        // GetRecord sets the size of the outer record only, so the nested spec needs its own: 152
        // inside 168.
        out->fileSpec.structSize = sizeof out->fileSpec;
        out->fileSpec.fileName = file;
        return true;
    });
}

ZORVA_API int32_t pdfGetJavaScriptActionEx(void* pdf, int32_t action, ZorvaJavaScriptAction* out) {
    return GetRecord(pdf, out, "GetJavaScriptActionEx", [&](Actions& actions, TRuzuvAduDoc&) {
        const char* script = nullptr;
        uint32_t length = 0;
        if (!actions.GetJavaScriptActionExH(ActionHandle(action), script, length)) return false;
        // The script is handed out as a pointer from Actions, not copied here; length goes with
        // it, so the host need not look for a terminating 0.
        out->script = script;
        out->length = CheckedCast<int32_t>(length);
        out->reserved28 = -1;
        return true;
    });
}

ZORVA_API int32_t pdfGetLaunchAction(void* pdf, int32_t action, ZorvaLaunchAction* out) {
    return GetRecord(pdf, out, "GetLaunchAction", [&](Actions& actions, TRuzuvAduDoc& doc) {
        const char* file = nullptr;
        bool newWindow = false;
        // The check comes before the descriptor is made, so a refused action does not leave one
        // behind.
        if (!actions.GetLaunchActionInfo(ActionHandle(action), file, newWindow)) return false;
        // The file name is read through the descriptor (pdfGetFileSpec).
        out->file = MintFieldDescriptor(doc, kDescLaunchFile, ActionHandle(action))->Handle();
        out->newWindow = newWindow ? 1 : 0;
        out->reserved36 = -1;
        return true;
    });
}

ZORVA_API int32_t pdfGetMovieAction(void* pdf, int32_t action, ZorvaMovieAction* out) {
    return GetRecord(pdf, out, "GetMovieAction", [&](Actions& actions, TRuzuvAduDoc&) {
        const char* title = nullptr;
        int32_t operation = 0;
        if (!actions.GetMovieActionInfo(ActionHandle(action), title, operation)) return false;
        out->reserved4 = -1;
        out->reserved32 = -1;
        out->operation = MovieOperation(operation);
        out->reserved48 = 1.0f;
        out->title = title;
        out->reserved80 = 1.0f;
        return true;
    });
}

ZORVA_API int32_t pdfGetNamedAction(void* pdf, int32_t action, ZorvaNamedAction* out) {
    // Prepared by hand so that reserved16 is -1 after a failure too; GetRecord would leave it 0
    // then, as its fill sets fields only on success.
    if (out) {
        std::memset(out, 0, sizeof *out);
        out->structSize = sizeof *out;
        out->reserved16 = -1;
    }
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return BadValue(doc, "GetNamedAction");
        const char* name = nullptr;
        int32_t code = 0;
        if (!doc.Part<Actions>().GetNamedActionInfo(ActionHandle(action), name, code))
            return BadHandle(doc, "GetNamedAction");
        out->name = name;
        out->code = code;
        return -1;
    });
}

ZORVA_API int32_t pdfGetResetAction(void* pdf, int32_t action, ZorvaResetAction* out) {
    return GetRecord(pdf, out, "GetResetAction", [&](Actions& actions, TRuzuvAduDoc&) {
        const int32_t* fields = nullptr;
        uint32_t count = 0;
        bool exclude = false;
        if (!actions.GetResetActionInfo(ActionHandle(action), fields, count, exclude)) return false;
        // Without fields the record keeps the null pointer and the count 0 from GetRecord.
        // Otherwise the host gets the buffer that Actions builds from fields, not fields itself.
        if (count > 0) {
            out->fields = actions.BuildResetFieldPtrBuf(fields, count);
            out->fieldCount = CheckedCast<int32_t>(count);
        }
        // The query tells the exclusion, the record the inclusion: exclude true gives 0, false
        // gives -1.
        out->include = exclude ? 0 : -1;
        out->reserved24 = -1;
        return true;
    });
}

ZORVA_API int32_t pdfGetSubmitAction(void* pdf, int32_t action, ZorvaSubmitAction* out) {
    return GetRecord(pdf, out, "GetSubmitAction", [&](Actions& actions, TRuzuvAduDoc&) {
        const char* url = nullptr;
        uint32_t flags = 0;
        if (!actions.GetSubmitActionInfo(ActionHandle(action), url, flags)) return false;
        out->flags = flags;
        out->url = url;
        out->reserved40 = -1;
        return true;
    });
}

ZORVA_API int32_t pdfGetURIAction(void* pdf, int32_t action, ZorvaURIAction* out) {
    // As in pdfGetNamedAction, the record is prepared before the document is looked at, here so
    // that reserved32 is -1 after a failure as well.
    if (out) {
        std::memset(out, 0, sizeof *out);
        out->structSize = sizeof *out;
        out->reserved32 = -1;
    }
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return BadValue(doc, "GetURIAction");
        const char* uri = nullptr;
        if (!doc.Part<Actions>().GetURIActionInfo(ActionHandle(action), uri))
            return BadHandle(doc, "GetURIAction");
        out->uri = uri;
        return -1;
    });
}

// ---- owner iteration --------------------------------------------------------------

ZORVA_API int32_t pdfGetObjActions(void* pdf, int32_t objKind, int32_t objHandle, ZorvaObjEvent* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return BadValue(doc, "GetObjActions");
        // Cleared ahead of the walk: an owner without bindings gets action 0, type -1, no next
        // node and the count 0.
        out->action = 0;
        out->actionType = -1;
        out->next = nullptr;
        Actions& actions = doc.Part<Actions>();
        const auto owner = static_cast<uint32_t>(objHandle);
        int32_t count = 0;
        ObjEvtNode* last = nullptr;
        // Matches are taken in the order of the binding table. With three of them the first fills
        // out, the second and third become nodes, out->next leads to the second, and the result is
        // 3.
        for (const ObjActionBinding& b : actions.actionBindings) {
            if (b.objKind != objKind || b.objHandle != owner) continue;
            const int32_t code = ActionTypeCode(actions.ActionKindOf(b.actionHandle));
            // The increment happens after the comparison, so just the first match goes into the
            // host's own record and needs no node.
            if (count++ == 0) {
                out->action = CheckedCast<int32_t>(b.actionHandle);
                out->actionType = code;
                out->event = b.event;
                continue;
            }
            // The host owns the nodes as it owns every handle object: the
            // engine keeps none, so each call makes new ones.
            auto* node = new ObjEvtNode;
            node->actionHandle = b.actionHandle;
            node->actionType = code;
            node->event = b.event;
            // Registered before its handle goes out, because pdfGetObjEvent finds the node again
            // by that handle.
            GHandleTable()->Register(node);
            // The first node is reached through the host's record, as a handle; later ones are
            // linked by plain pointers, which pdfGetObjEvent turns into handles.
            if (last)
                last->next = node;
            else
                out->next = node->Handle();
            last = node;
        }
        return count;
    });
}

ZORVA_API int32_t pdfGetObjEvent(const void* node, ZorvaObjEvent* out) {
    // No document is passed, so this runs under Guarded and not WithDoc. A host walks the list by
    // calling it with the next of the record before, until next is null.
    return Guarded(0, [&]() -> int32_t {
        const ObjEvtNode* n = ResolveHandleAs<ObjEvtNode>(node);
        // A handle that is no node, or a null record, gives 0 with nothing written and no error
        // told.
        if (!n || !out) return 0;
        out->structSize = sizeof *out;
        out->action = CheckedCast<int32_t>(n->actionHandle);
        out->actionType = n->actionType;
        out->event = n->event;
        // next is dereferenced here, so the following node has to exist still when this one is
        // read; nodes are to be released behind the walk, not ahead of it.
        out->next = n->next ? n->next->Handle() : nullptr;
        return -1;
    });
}
