// Layer exports: optional-content groups, membership dictionaries,
// configurations, the layer panel tree, usage and marked sections.

#include <array>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "annotations/actions.h"
#include "annotations/annotations.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/error_codes.h"
#include "document/optional_content.h"
#include "forms/form_fields.h"
#include "images/image_table.h"
#include "zorva/pdf.h"

using namespace zorva;

// The host passes these structs by pointer and the getters below clear and fill them by their full
// size, so their sizes are part of the interface. A field added, removed or widened on one side
// only would shift what the host reads; the assertion stops the build when a total changes. It
// does not notice two fields of equal size trading places.
static_assert(sizeof(TLayerInfo) == 48 && sizeof(TLayerConfigInfo) == 40);
static_assert(sizeof(TLayerUsage) == 96 && sizeof(TLayerTreeNode) == 48);

namespace {

// Names and labels: 8-bit text as given; UTF-16 as FE FF and each unit high
// byte first, null giving an empty text.
std::string LayerText(const char* text) { return BytesFromHost(text); }
std::string LayerText(const uint16_t* text) {
    std::string out;
    // Null returns before the mark is written, so callers that test for an empty text see one and
    // not a bare FE FF.
    if (!text) return out;
    // Neither mark byte is zero, so assigning the plain literal keeps both.
    out = "\xFE\xFF";
    for (const uint16_t* p = text; *p; ++p) {
        // One unit becomes two bytes whatever its value: 0x20AC gives 20 AC and 0x0041 gives 00
        // 41. Latin text therefore holds zero bytes, and the result must travel as a std::string
        // and not as C text. Surrogates are copied unit by unit, which is the form UTF-16BE wants.
        out.push_back(static_cast<char>(*p >> 8));
        out.push_back(static_cast<char>(*p & 0xFF));
    }
    return out;
}

// Copies the host's array, so nothing behind this call depends on how long the host keeps it. A
// null pointer with a nonzero count gives that many zeros and not an empty list; exports for which
// null is an error test it before calling.
std::vector<int32_t> HostList(const int32_t* values, uint32_t count) {
    std::vector<int32_t> list(count, 0);
    if (values) std::memcpy(list.data(), values, count * sizeof(int32_t));
    return list;
}

// A stored name handed out twice: 8-bit as the A forms read text, UTF-16
// with the characters of the PDF text string (never its bytes widened).
void NameInto(const std::string& stored, std::string& narrow, std::u16string& wide) {
    // Both buffers belong to the caller and are replaced on each call. Pointers taken from them
    // earlier are then stale, so c_str() may only be read after this has run.
    narrow = WinAnsiFromPdfText(stored);
    wide = U16FromPdfText(stored);
}

// Stored user kinds 0 Ind, 1 Title, 2 Org; host codes 0 Ind, 1 Org, 2 Title, 3 none.
int32_t UserKindFromHost(int32_t host) {
    // The two numberings differ only in that 1 and 2 trade places: host 1 (Org) is stored as 2,
    // host 2 (Title) as 1. The range test comes before the index, and everything outside 0 to 2,
    // including the host's 3 for none, becomes -1.
    static const int32_t kStored[] = {0, 2, 1};
    return host >= 0 && host <= 2 ? kStored[host] : -1;
}

// Inverse of UserKindFromHost. The swap undoes itself, so stored 2 returns as host 1, and a stored
// -1 or other unknown value returns as 3.
int32_t UserKindToHost(int32_t stored) {
    static const int32_t kHost[] = {0, 2, 1};
    return stored >= 0 && stored <= 2 ? kHost[stored] : 3;
}

// Object kinds of pdfAddObjectToLayer.
constexpr int32_t kLayerObjectAnnotation = 0;
// These values are part of the interface: pdfAddObjectToLayer compares the host's number with them
// directly, so they cannot be renumbered.
constexpr int32_t kLayerObjectField = 1;
constexpr int32_t kLayerObjectImage = 2;

// A refusal already reported: the export's failure value.
int32_t Refused(bool /*reported*/) { return 0; }

// INT_MAX is the host's mark for a state that is not set, -1 the one used by the tables; other
// values pass through unchanged in this direction. On the way back any negative state becomes
// INT_MAX, so an unset state survives a read followed by a write.
int32_t StateFromHost(int32_t state) { return state == INT_MAX ? -1 : state; }
int32_t StateToHost(int32_t state) { return state < 0 ? INT_MAX : state; }

// One body serves the A and the W export: the character type C selects the LayerText overload, and
// with it the stored form of the name. The same pattern is used by AddToTree and ChangeName.
template <class C>
int32_t CreateOcg(void* pdf, const C* name, int32_t visible) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<OptionalContent>().CreateOCG(LayerText(name), visible != 0);
    });
}

template <class C>
int32_t AddToTree(void* pdf, int32_t parent, int32_t layer, const C* label) {
    // The result of the table is handed on as it is; no refusal is added at this level.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<OptionalContent>().AddLayerToDisplayTree(parent, layer, LayerText(label));
    });
}

// A group handle that names no group: "<op>: Invalid handle!".
bool IsGroupOrRefuse(TRuzuvAduDoc& doc, int32_t layer, std::string_view op) {
    if (doc.Part<OptionalContent>().tables.IsGroup(layer)) return true;
    // The last argument is the value BadHandle returns after reporting, here false, so callers
    // only have to leave with their own failure value and must not report again.
    return BadHandle(doc, op, false);
}

template <class C>
int32_t ChangeName(void* pdf, int32_t layer, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // One operation name for both text forms, so a refusal reads the same whether the A or the
        // W export was called.
        constexpr std::string_view op = "ChangeOCGName";
        // The handle is tested before the name, so a call with both wrong reports the handle.
        if (!IsGroupOrRefuse(doc, layer, op)) return 0;
        const std::string text = LayerText(name);
        if (text.empty()) return NullString(doc, op);
        return ApiBool(doc.Part<OptionalContent>().ChangeOCGNameH(layer, text));
    });
}

// Exports that only act on one group: a bad handle is their only refusal.
template <class Body>
int32_t WithGroup(void* pdf, int32_t layer, std::string_view op, Body&& body,
                  const char* exportName = __builtin_FUNCTION()) {
    // As a default argument, __builtin_FUNCTION is evaluated where WithGroup is called and so
    // yields the name of the export. It has to be passed on explicitly, since a default taken here
    // would name this helper.
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (!IsGroupOrRefuse(doc, layer, op)) return 0;
            // The body runs only for a known group. If it answers false, the export returns its
            // failure value and nothing is reported from here.
            return ApiBool(body(doc.Part<OptionalContent>()));
        },
        exportName);
}

// These buffers are shared by pdfGetOCGContUsage and pdfGetOCGUsageUserName. A host that keeps a
// name from the latter has to copy it before it asks for the usage of another group.
void SetUsageNameBuf(OptionalContentTables& oc, const std::string& name) {
    NameInto(name, oc.usageNameBuf, oc.usageNameBufW);
}

}  // namespace

// The third parameter is unnamed and ignored; it holds its place in the signature for the callers.
ZORVA_API int32_t pdfCreateOCGA(void* pdf, const char* name, const void*, int32_t visible) {
    return CreateOcg(pdf, name, visible);
}

ZORVA_API int32_t pdfCreateOCGW(void* pdf, const uint16_t* name, const void*, int32_t visible) {
    return CreateOcg(pdf, name, visible);
}

ZORVA_API int32_t pdfCreateOCMD(void* pdf, int32_t policy, const int32_t* groups, uint32_t count) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Null has to be caught here, because HostList would turn null with a count of 3 into
        // three zero handles.
        if (!groups || count == 0) return BadValue(doc, "CreateOCMD");
        const int32_t handle = doc.Part<OptionalContent>().CreateOCMD(policy, HostList(groups, count));
        // The table answers 0 when it creates nothing, and that is reported as a bad handle. Any
        // other value is the new handle.
        return handle != 0 ? handle : BadHandle(doc, "CreateOCMD");
    });
}

ZORVA_API int32_t pdfCreateOCLayerConfigA(void* pdf, const char* name, const char* creator, uint32_t intent,
                                          int32_t baseStateOff) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The handle from the table is returned directly, without a refusal at this level. Any
        // nonzero baseStateOff counts as true.
        return doc.Part<OptionalContent>().CreateOCLayerConfigH(BytesFromHost(name), BytesFromHost(creator),
                                                                intent, baseStateOff != 0);
    });
}

ZORVA_API int32_t pdfAddOCGRadioGroup(void* pdf, int32_t config, const int32_t* handles, uint32_t count) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "AddOCGRadioGroup";
        // Tested before the table is asked, so that an empty or null list is told as a bad value
        // and not as an unknown handle.
        if (!handles || count == 0) return BadValue(doc, op);
        // Both refusals of the table are unknown handles: the configuration
        // or every listed layer.
        if (!doc.Part<OptionalContent>().AddOCGRadioGroupH(config, HostList(handles, count)))
            return BadHandle(doc, op);
        return -1;
    });
}

ZORVA_API int32_t pdfAddObjectToLayer(void* pdf, int32_t layer, int32_t objectKind, uint32_t object) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view kOp = "AddObjectToLayer";
        OptionalContentTables& oc = doc.Part<OptionalContent>().tables;
        // Unlike the exports that go through IsGroupOrRefuse, this one takes membership
        // dictionaries as well as groups, so it makes its own test. It runs before the switch and
        // therefore holds for every object kind.
        if (!oc.IsGroup(layer) && !oc.IsMembership(layer))
            return Refused(Refuse(doc, kErrInvalidHandle, kErrClassArgument, kOp, "Invalid layer handle!"));
        switch (objectKind) {
            case kLayerObjectAnnotation: {
                Annot* annot = doc.Part<Annotations>().FindAnnotH(object);
                if (!annot) return BadHandle(doc, kOp);
                // The annotation carries its layer itself, in a single field, so a later call
                // replaces the earlier layer.
                annot->ocHandle = static_cast<uint32_t>(layer);
                return -1;
            }
            case kLayerObjectField: {
                // The field is identified by its resolved dictionary and not by its handle; the
                // search below compares the dictionary pointers.
                IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(object);
                if (!dict) return BadHandle(doc, kOp);
                // One layer per field: a second assignment moves it.
                for (auto& [fieldDict, fieldLayer] : oc.fieldLayers)
                    if (fieldDict.get() == dict.get()) {
                        fieldLayer = layer;
                        return -1;
                    }
                // Reached only when no entry matched, which keeps each dictionary in the list at
                // most once. The reference is moved in, so dict must not be used after this.
                oc.fieldLayers.emplace_back(std::move(dict), layer);
                return -1;
            }
            case kLayerObjectImage:
                // Image handles are positive 32-bit numbers; larger ones name nothing.
                if (object > static_cast<uint32_t>(INT32_MAX) ||
                    !doc.Part<ImageTable>().SetImageOC(static_cast<int32_t>(object), layer))
                    return BadHandle(doc, kOp);
                return -1;
            default:
                // An unknown kind is refused as a bad value, since the layer handle has already
                // passed its test.
                return Refused(Refuse(doc, kErrInvalidValue, kErrClassArgument, kOp, "Invalid object kind!"));
        }
    });
}

ZORVA_API int32_t pdfAddLayerToDisplTreeA(void* pdf, int32_t parent, int32_t layer, const char* label) {
    return AddToTree(pdf, parent, layer, label);
}

ZORVA_API int32_t pdfAddLayerToDisplTreeW(void* pdf, int32_t parent, int32_t layer, const uint16_t* label) {
    return AddToTree(pdf, parent, layer, label);
}

ZORVA_API int32_t pdfDeleteOCUINode(void* pdf, int32_t node) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The table's false has one meaning here, a node that is not known.
        if (!doc.Part<OptionalContent>().DeleteOCUINode(node)) return BadHandle(doc, "DeleteOCUINode");
        return -1;
    });
}

ZORVA_API int32_t pdfGetOCUINode(void* pdf, int32_t node, TLayerTreeNode* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        std::string label;
        int32_t group = 0, firstChild = 0, nextSibling = 0;
        // The lookup fills locals first, so a bad node leaves the host's struct untouched.
        if (!doc.Part<OptionalContent>().GetOCUINodeInfo(node, label, group, firstChild, nextSibling))
            return BadHandle(doc, "GetOCUINode");
        // A null out is allowed: the call then only tells whether the node exists.
        if (out) {
            OptionalContentTables& oc = doc.Part<OptionalContent>().tables;
            // The label local ends with this call, so the host is given pointers into buffers kept
            // with the document's tables. The next successful read of a node into a struct
            // overwrites them.
            NameInto(label, oc.nodeLabelBuf, oc.nodeLabelBufW);
            // Clearing comes before the assignments, so fields not set below read as zero.
            std::memset(out, 0, sizeof *out);
            out->structSize = sizeof *out;
            out->label = oc.nodeLabelBuf.c_str();
            out->labelW = reinterpret_cast<const uint16_t*>(oc.nodeLabelBufW.c_str());
            out->group = group;
            // Follows the convention of -1 for true; firstChild carries the handle itself, with 0
            // for none.
            out->hasChild = firstChild != 0 ? -1 : 0;
            out->firstChild = firstChild;
            out->nextSibling = nextSibling;
        }
        // Success answers the node's own handle and not -1 as most exports here do.
        return node;
    });
}

ZORVA_API int32_t pdfDeleteOCGFromDisplayTree(void* pdf, int32_t layer) {
    return WithGroup(pdf, layer, "DeleteOCGFromDisplayTree",
                     [&](OptionalContent& oc) { return oc.DeleteOCGFromDisplayTree(layer); });
}

ZORVA_API int32_t pdfBeginLayer(void* pdf, int32_t layer) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        OptionalContent& oc = doc.Part<OptionalContent>();
        // BeginLayer has one false for several causes. Ruling out an unknown handle first, by its
        // empty alias, is what allows the failure below to be told as a missing page.
        if (oc.tables.AliasOf(layer).empty()) return BadHandle(doc, "BeginLayer");
        // With a valid handle only a missing page or canvas refuses.
        return oc.BeginLayer(layer) ? -1 : NoPage(doc, "BeginLayer");
    });
}

ZORVA_API int32_t pdfEndLayer(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // The surface is tested first, so that a call without a page is reported as that and not
        // as a layer that was never opened.
        if (!doc.CurrentSurface()) return NoPage(doc, "EndLayer");
        if (!doc.Part<OptionalContent>().EndLayer()) return WrongState(doc, "EndLayer", "No open layer!");
        return -1;
    });
}

ZORVA_API int32_t pdfChangeOCGNameA(void* pdf, int32_t layer, const char* name) {
    return ChangeName(pdf, layer, name);
}

ZORVA_API int32_t pdfChangeOCGNameW(void* pdf, int32_t layer, const uint16_t* name) {
    return ChangeName(pdf, layer, name);
}

ZORVA_API int32_t pdfAddOCGToAppEvent(void* pdf, int32_t layer, int32_t events, int32_t categories) {
    return WithGroup(pdf, layer, "AddOCGToAppEvent", [&](OptionalContent& oc) {
        // The casts keep the bits of the host's signed numbers, so a value with the top bit set
        // arrives unchanged.
        return oc.AddOCGToAppEventH(layer, static_cast<uint32_t>(events), static_cast<uint32_t>(categories));
    });
}

ZORVA_API int32_t pdfDeleteOCGFromAppEvent(void* pdf, int32_t layer, int32_t events, int32_t categories,
                                           int32_t keepEvents) {
    return WithGroup(pdf, layer, "DeleteOCGFromAppEvent", [&](OptionalContent& oc) {
        return oc.DeleteOCGFromAppEventH(layer, static_cast<uint32_t>(events),
                                         static_cast<uint32_t>(categories), keepEvents != 0);
    });
}

ZORVA_API int32_t pdfSetOCGState(void* pdf, int32_t layer, int32_t on) {
    return WithGroup(pdf, layer, "SetOCGState",
                     [&](OptionalContent& oc) { return oc.SetOCGStateH(layer, on != 0); });
}

ZORVA_API int32_t pdfUnLockLayer(void* pdf, int32_t layer) {
    // The table tells a bad handle itself, for locking and unlocking alike.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool(doc.Part<OptionalContent>().LockLayerH(layer, false));
    });
}

ZORVA_API int32_t pdfSetOCGConfigState(void* pdf, int32_t config, int32_t layer, int32_t on) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The configuration and the layer are both handles of tables.
        if (!doc.Part<OptionalContent>().SetOCGConfigStateH(config, layer, on != 0))
            return BadHandle(doc, "SetOCGConfigState");
        return -1;
    });
}

ZORVA_API int32_t pdfLoadLayerConfig(void* pdf, int32_t config) {
    // A configuration that cannot be loaded is refused as a bad value, where pdfSetOCGConfigState
    // speaks of a bad handle.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.Part<OptionalContent>().LoadLayerConfig(config)) return BadValue(doc, "LoadLayerConfig");
        return -1;
    });
}

ZORVA_API int32_t pdfGetLayerConfig(void* pdf, int32_t config, TLayerConfigInfo* out) {
    // Cleared outside WithDoc, so the host finds zeros even when the document handle itself is
    // refused. The null test has to be repeated inside, where there is a document to report on.
    if (out) std::memset(out, 0, sizeof *out);
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return BadValue(doc, "GetLayerConfig");
        uint32_t intent = 4;
        bool isDefault = false;
        const char* name = nullptr;
        if (!doc.Part<OptionalContent>().GetLayerConfigInfoH(config, intent, isDefault, name))
            return BadValue(doc, "GetLayerConfig");
        out->intent = intent;
        out->isDefault = isDefault ? -1 : 0;
        // The pointer comes from the table and is passed on without a copy; nameLength counts its
        // bytes up to the terminating zero and is 0 for a null name.
        out->name = name;
        out->nameLength = name ? static_cast<int32_t>(std::strlen(name)) : 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetOCG(void* pdf, int32_t layer, TLayerInfo* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return BadValue(doc, "GetOCG");
        std::string name;
        if (!doc.Part<OptionalContent>().GetOCGInfoH(layer, name)) return BadHandle(doc, "GetOCG");
        OptionalContentTables& oc = doc.Part<OptionalContent>().tables;
        // The local string dies with this call, so the name is copied into a buffer of the
        // document and the host gets a pointer to that. The next successful pdfGetOCG replaces it.
        oc.groupNameBuf = name;
        // Done only after the lookup succeeded: a refused call leaves the struct as the host
        // passed it, unlike pdfGetLayerConfig.
        std::memset(out, 0, sizeof *out);
        out->handle = layer;
        // This value and usage are the same for every group; neither is read from the tables.
        out->intent = 4;
        out->name = oc.groupNameBuf.c_str();
        out->usage = -1;
        return -1;
    });
}

ZORVA_API int32_t pdfSetOCGContUsage(void* pdf, int32_t layer, const TLayerUsage* usage) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The size has to match exactly, and it is checked before any other field is read, because
        // a struct of another layout would be misread. pdfGetOCGContUsage sets the field, so a
        // struct it filled can be changed and passed back.
        if (!usage || usage->structSize != static_cast<int32_t>(sizeof(TLayerUsage)))
            return BadValue(doc, "SetOCGContUsage");
        if (!IsGroupOrRefuse(doc, layer, "SetOCGContUsage")) return 0;
        // The host's codes are translated on the way in, INT_MAX to -1 and the user kinds by their
        // table. The reserved fields are not looked at.
        return ApiBool(doc.Part<OptionalContent>().SetOCGUsageH(
            layer, StateFromHost(usage->viewState), StateFromHost(usage->printState),
            StateFromHost(usage->exportState), UserKindFromHost(usage->userType), "",
            BytesFromHost(usage->creatorInfo), BytesFromHost(usage->creatorSubtype)));
    });
}

ZORVA_API int32_t pdfGetOCGContUsage(void* pdf, int32_t layer, TLayerUsage* usage) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!usage) return BadValue(doc, "GetOCGContUsage");
        // All start as not set, so whatever the lookup leaves alone reaches the host as INT_MAX,
        // or as 3 for the user kind.
        int32_t view = -1, print = -1, exportState = -1, userKind = -1;
        std::string userName, creator, subtype;
        if (!doc.Part<OptionalContent>().GetOCGUsageH(layer, view, print, exportState, userKind, userName,
                                                      creator, subtype))
            return BadHandle(doc, "GetOCGContUsage");
        OptionalContentTables& oc = doc.Part<OptionalContent>().tables;
        std::memset(usage, 0, sizeof *usage);
        // The size is written and not checked, so the host need not fill it before reading. It
        // must provide the full struct all the same, because the line above clears all of it.
        usage->structSize = sizeof *usage;
        usage->exportState = StateToHost(exportState);
        usage->printState = StateToHost(print);
        usage->viewState = StateToHost(view);
        usage->userType = UserKindToHost(userKind);
        // The reserved fields cannot stay zero from the clearing; they get the not-set mark of
        // their type.
        usage->reserved4 = INT_MAX;
        usage->reserved8 = usage->reserved9 = -1.0f;
        if (!userName.empty()) {
            SetUsageNameBuf(oc, userName);
            // Only a flag: the names themselves are fetched through pdfGetOCGUsageUserName.
            usage->hasUserNames = 1;
        }
        // Copied even when empty, so old text does not linger in the buffers. The struct's
        // pointers are set only for texts that are not empty and otherwise stay null.
        oc.usageCreatorBuf = creator;
        oc.usageSubtypeBuf = subtype;
        if (!creator.empty()) usage->creatorInfo = oc.usageCreatorBuf.c_str();
        if (!subtype.empty()) usage->creatorSubtype = oc.usageSubtypeBuf.c_str();
        return -1;
    });
}

ZORVA_API int32_t pdfGetOCGUsageUserName(void* pdf, int32_t layer, int32_t index, const char** name,
                                         const uint16_t** nameW) {
    // Each pointer is tested alone, since one may be null while the other is good. Both outputs
    // are cleared before the document is looked up, so no refusal leaves an old pointer behind.
    if (name) *name = nullptr;
    if (nameW) *nameW = nullptr;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetOCGUsageUserName";
        if (!name || !nameW) return BadValue(doc, op);
        if (!IsGroupOrRefuse(doc, layer, op)) return 0;
        std::string found;
        // The group has been verified by now, so a failed lookup is told as a bad value and not as
        // a bad handle.
        if (!doc.Part<OptionalContent>().GetOCGUserNameH(layer, index, found)) return BadValue(doc, op);
        OptionalContentTables& oc = doc.Part<OptionalContent>().tables;
        SetUsageNameBuf(oc, found);
        *name = oc.usageNameBuf.c_str();
        *nameW = reinterpret_cast<const uint16_t*>(oc.usageNameBufW.c_str());
        return -1;
    });
}

ZORVA_API int32_t pdfCreateSetOCGStateAction(void* pdf, const int32_t* on, uint32_t onCount,
                                             const int32_t* off, uint32_t offCount, const int32_t* toggle,
                                             uint32_t toggleCount) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Only groups may be switched by such an action; a membership handle does not pass the
        // test below.
        const OptionalContentTables& oc = doc.Part<OptionalContent>().tables;
        std::array<std::vector<uint32_t>, 3> lists;
        const std::array<std::vector<int32_t>, 3> given{HostList(on, onCount), HostList(off, offCount),
                                                        HostList(toggle, toggleCount)};
        // Every handle of the three lists is tested before anything is registered, so one bad
        // entry leaves no partial action. The order on, off, toggle must stay the same in given,
        // in lists and in the call below.
        for (size_t i = 0; i < given.size(); ++i)
            for (int32_t handle : given[i]) {
                // A listed handle that names no group answers -1, while the other refusals of this
                // export answer 0. Only a positive result is an action handle.
                if (!oc.IsGroup(handle)) return BadHandle(doc, "CreateSetOCGStateAction", -1);
                lists[i].push_back(static_cast<uint32_t>(handle));
            }
        const uint32_t action = doc.Part<Actions>().RegisterOcgStateAction(
            std::move(lists[0]), std::move(lists[1]), std::move(lists[2]));
        if (action == 0) return BadHandle(doc, "CreateSetOCGStateAction");
        // Action handles are unsigned in the table and signed in the interface, hence the checked
        // conversion.
        return CheckedCast<int32_t>(action);
    });
}

ZORVA_API int32_t pdfGetOCHandle(const void* descriptor) {
    // Works without a document: the descriptor alone is resolved. Here -1 means that it did not
    // resolve, not success as in most exports of this group.
    const OCDescriptor* d = ResolveHandleAs<OCDescriptor>(descriptor);
    return d ? d->ocHandle : -1;
}
