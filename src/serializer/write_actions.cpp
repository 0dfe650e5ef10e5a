// Where bound actions land: the catalog's open action and document events,
// pages' open and close events, annotations' own and additional actions,
// outline items. Each written binding gets a fresh copy of its dictionary.

#include <string_view>

#include "annotations/actions.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "forms/form_fields.h"
#include "serializer/action_dicts.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

uint64_t OwnerKey(int32_t objKind, uint32_t objHandle) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(objKind)) << 32) | objHandle;
}

// The additional-actions key of an event, per owner; null where the owner
// has no such trigger and the binding stays unwritten.
const char* PageEventKey(int32_t event) {
    switch (event) {
        case 1:
        case 15:
            return "O";
        case 2:
        case 16:
            return "C";
        default:
            return nullptr;
    }
}

const char* DocumentEventKey(int32_t event) {
    static const char* const kKeys[] = {"WC", "WS", "DS", "WP", "DP"};
    return event >= 17 && event <= 21 ? kKeys[event - 17] : nullptr;
}

// Event 3 is the annotation's own action, not an additional one.
const char* AnnotEventKey(int32_t event) {
    switch (event) {
        case 4:
            return "E";
        case 5:
            return "X";
        case 6:
            return "D";
        case 7:
            return "Fo";
        case 8:
            return "Bl";
        case 15:
            return "PO";
        case 16:
            return "PC";
        default:
            return nullptr;
    }
}

// Event 3 is the field's own action (/A), events 4 to 16 its additional ones.
const char* FieldEventKey(int32_t event) {
    static const char* const kKeys[] = {"E", "X", "D", "Fo", "Bl", "K", "F", "C", "V", "PV", "PI", "PO", "PC"};
    if (event == 3) return "A";
    return event >= 4 && event <= 16 ? kKeys[event - 4] : nullptr;
}

}  // namespace

const std::vector<uint32_t>& DocSerializer::BindingsOf(int32_t objKind, uint32_t objHandle) {
    // One pass over the bindings per save, so each owner's lookup is constant
    // time however many bindings the document holds.
    if (!bindingsIndexed_) {
        const std::vector<ObjActionBinding>& bindings = doc_.Part<Actions>().actionBindings;
        for (size_t i = 0; i < bindings.size(); ++i) {
            const ObjActionBinding& b = bindings[i];
            int32_t kind = b.objKind;
            uint32_t handle = b.objHandle;
            if (kind == kActObjAnnotAlt) kind = kActObjAnnot;
            if (kind == kActObjOpenAction || kind == kActObjDocument) handle = 0;
            bindingsByOwner_[OwnerKey(kind, handle)].push_back(static_cast<uint32_t>(i));
        }
        bindingsIndexed_ = true;
    }
    static const std::vector<uint32_t> kNone;
    if (objKind == kActObjAnnotAlt) objKind = kActObjAnnot;
    if (objKind == kActObjOpenAction || objKind == kActObjDocument) objHandle = 0;
    const auto found = bindingsByOwner_.find(OwnerKey(objKind, objHandle));
    return found == bindingsByOwner_.end() ? kNone : found->second;
}

IPtr<IPdfDict> DocSerializer::ActionDictOf(uint32_t actionHandle) {
    if (actionHandle == 0 || actionHandle > 0x7FFFFFFFu) return nullptr;
    return BuildActionDict(doc_, static_cast<int32_t>(actionHandle - 1), pageNums_, pageCount_);
}

void DocSerializer::AddCatalogActions(IPdfDict& catalog) {
    Actions& actions = doc_.Part<Actions>();
    if (IPtr<IPdfDict> open = ActionDictOf(actions.openActionHandle)) catalog.Put("OpenAction", open);
    IPtr<IPdfDict> aa = PdfDict();
    for (uint32_t i : BindingsOf(kActObjDocument, 0)) {
        const ObjActionBinding& b = actions.actionBindings[i];
        if (const char* key = DocumentEventKey(b.event))
            if (IPtr<IPdfDict> action = ActionDictOf(b.actionHandle)) aa->Put(key, action);
    }
    if (aa->Count() > 0) catalog.Put("AA", aa);
}

void DocSerializer::AddPageActions(int32_t pageNumber, IPdfDict& dict) {
    const Actions& actions = doc_.Part<Actions>();
    IPtr<IPdfDict> aa = PdfDict();
    for (uint32_t i : BindingsOf(kActObjPage, static_cast<uint32_t>(pageNumber))) {
        const ObjActionBinding& b = actions.actionBindings[i];
        if (const char* key = PageEventKey(b.event))
            if (IPtr<IPdfDict> action = ActionDictOf(b.actionHandle)) aa->Put(key, action);
    }
    if (aa->Count() > 0) dict.Put("AA", aa);
}

void DocSerializer::AddLinkDestination(const Annot& a, IPdfDict& dict) const {
    if (a.kind != kAnnotLink || a.linkKind != 0 || a.destPage < 1 || a.destPage > pageCount_) return;
    dict.Put("Dest", DestinationArray(PdfRef(pageNums_[static_cast<size_t>(a.destPage) - 1], 0), a.destType,
                                      a.destValues.data(), false));
}

void DocSerializer::AddAnnotActions(const Annot& a, IPdfDict& dict) {
    const Actions& actions = doc_.Part<Actions>();
    IPtr<IPdfDict> aa = PdfDict();
    for (uint32_t i : BindingsOf(kActObjAnnot, a.handle)) {
        const ObjActionBinding& b = actions.actionBindings[i];
        const char* key = b.event == 3 ? "A" : AnnotEventKey(b.event);
        if (!key) continue;
        IPtr<IPdfDict> action = ActionDictOf(b.actionHandle);
        if (!action) continue;
        if (b.event == 3) {
            dict.Put("A", action);
            // A link acts either by its destination or by its action.
            dict.Drop("Dest");
        } else {
            aa->Put(key, action);
        }
    }
    if (aa->Count() > 0) dict.Put("AA", aa);
}

void DocSerializer::CollectFieldActions() {
    const Actions& actions = doc_.Part<Actions>();
    FormFields& fields = doc_.Part<FormFields>();
    for (const ObjActionBinding& b : actions.actionBindings) {
        if (b.objKind != kActObjField) continue;
        const char* key = FieldEventKey(b.event);
        if (!key) continue;
        // Created fields and imported ones alike: the dictionary the field
        // holds, whose written copy takes the entry.
        const IPtr<IPdfDict> field = fields.ResolveFieldDictH(b.objHandle);
        if (!field) continue;
        if (IPtr<IPdfDict> action = ActionDictOf(b.actionHandle))
            fieldEntries_[field.get()].actions.emplace_back(key, action);
    }
}

void DocSerializer::AddFieldActions(const FieldEntries& entries, const IPtr<IPdfObj>& source, IPdfDict& written,
                                    bool pooled) const {
    if (entries.actions.empty()) return;
    // The copy's own /AA, a copy of the pooled one it refers to, or a new one.
    IPtr<IPdfDict> aa;
    const IPtr<IPdfObj> own = written.Get("AA");
    if (own && own->Kind() == PdfObjKind::Dict) {
        aa = DynamicIPtrCast<IPdfDict>(own);
    } else if (pooled && own && own->Kind() == PdfObjKind::Ref) {
        const auto* sourceDict = dynamic_cast<const IPdfDict*>(source.get());
        const IPtr<IPdfObj> target = sourceDict ? ResolvePooled(sourceDict->Get("AA")) : IPtr<IPdfObj>();
        if (target && target->Kind() == PdfObjKind::Dict)
            aa = DynamicIPtrCast<IPdfDict>(RemapImportedRefs(target, importedNums_));
    }
    if (!aa) aa = PdfDict();
    for (const auto& [key, action] : entries.actions) {
        if (std::string_view(key) == "A")
            written.Put("A", action);
        else
            aa->Put(key, action);
    }
    if (aa->Count() > 0) written.Put("AA", aa);
}

IPtr<IPdfDict> DocSerializer::OutlineAction(int32_t itemHandle) {
    if (itemHandle <= 0) return nullptr;
    const std::vector<uint32_t>& bound = BindingsOf(kActObjOutline, static_cast<uint32_t>(itemHandle));
    if (bound.empty()) return nullptr;
    return ActionDictOf(doc_.Part<Actions>().actionBindings[bound.front()].actionHandle);
}

}  // namespace zorva
