/*
 * Copies the form fields above an imported page's widgets into the document's object pool, so the
 * source field hierarchy survives the import. BeginPage comes first for a page, then PlaceWidget
 * for its widgets; PlaceWidget climbs the source parents through Ancestor, and Attach links,
 * stores and registers each new copy. Finished copies live in the import state, keyed by file
 * serial, generation and source object number, so widgets of one field on several pages meet under
 * the same copy.
 */
#include "import/imported_field_tree.h"

#include <algorithm>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "import/import_state.h"

namespace zorva {

namespace {

// Parent chains deeper than this are damage; the field above is cut off.
constexpr int kMaxFieldDepth = 32;

}  // namespace

// Holds references only: callNames and calcPairs belong to the caller and must outlive this
// object, while the copies outlive it in the import state.
ImportedFieldTree::ImportedFieldTree(ImportState& state, TRuzuvAduDoc& doc, bool registerFields,
                                     std::vector<std::string>& callNames,
                                     std::vector<std::pair<uint32_t, uint32_t>>& calcPairs)
    : state_(state),
      doc_(doc),
      fields_(doc.Part<FormFields>()),
      pool_(doc.Part<ImportedObjects>()),
      copies_(state.fieldCopies),
      registerFields_(registerFields),
      callNames_(callNames),
      calcPairs_(calcPairs) {}

// A serial without an entry counts as generation 0; the lookup adds none.
ImportedFieldKey ImportedFieldTree::Key(uint32_t objNum) const {
    const uint32_t serial = state_.ctx.serial;
    const auto gen = copies_.generation.find(serial);
    return {serial, gen == copies_.generation.end() ? 0u : gen->second, objNum};
}

bool ImportedFieldTree::StandsAlone(const IPtr<IPdfDict>& widget) {
    PdfSourceDoc& source = *state_.ctx.source;
    const IPtr<IPdfDict> parent = source.DerefDict(widget->Get("Parent"));
    if (!parent) return true;
    // Two names would make one, and a parent above would be lost.
    if (!PdfGetStr(source.Deref(widget->Get("T"))).empty() &&
        !PdfGetStr(source.Deref(parent->Get("T"))).empty())
        return false;
    if (parent->HasKey("Parent")) return false;
    // A missing or malformed /Kids counts as not standing alone, so the parent gets a copy of its
    // own.
    const IPtr<IPdfArray> kids = DynamicIPtrCast<IPdfArray>(source.Deref(parent->Get("Kids")));
    return kids && kids->Count() == 1;
}

// If annotation 12 was placed under generation 0, importing its page again finds that key and
// raises the generation to 1. Ancestor then misses the generation 0 copies and makes new ones. One
// raise covers the whole page, hence the early return; direct annotations have no number and are
// skipped.
void ImportedFieldTree::BeginPage(const IPtr<IPdfArray>& annots) {
    if (!annots) return;
    for (int32_t i = 0; i < annots->Count(); ++i) {
        const uint32_t own = PdfGetRefNum(annots->Items(i));
        if (own != 0 && copies_.placed.count(Key(own)) != 0) {
            ++copies_.generation[state_.ctx.serial];
            return;
        }
    }
}

bool ImportedFieldTree::StillListed(const ImportedFieldCopy& copy) const {
    // The pool must still hold this very dictionary under the number; otherwise kids would be
    // added to a dictionary that is no longer the stored object.
    if (copy.objNum == 0 || pool_.PoolAt(copy.objNum) != copy.dict) return false;
    if (copy.handle == 0) return true;
    // A deleted field leaves the records; its copy must not gather kids.
    return std::any_of(fields_.importedFields.begin(), fields_.importedFields.end(),
                       [&copy](const AcroField& f) { return f.handle == copy.handle; });
}

uint32_t ImportedFieldTree::Attach(const IPtr<IPdfDict>& copy, uint32_t objNum,
                                   const ImportedFieldCopy& parent, int32_t pageIndex, bool widget,
                                   bool kid) {
    // An ancestor that was cut off arrives here with objNum 0, which turns the field below it into
    // a root.
    if (parent.objNum != 0) {
        copy->Put("Parent", PdfRef(parent.objNum, 0));
        if (const IPtr<IPdfArray> kids = DynamicIPtrCast<IPdfArray>(parent.dict->Get("Kids")))
            kids->Add(PdfRef(objNum, 0));
    } else {
        const std::string name = PdfGetStr(copy->Get("T"));
        if (!name.empty()) copy->Put("T", PdfLitStr(fields_.UniqueImportedFieldName(name, callNames_)));
        fields_.AddImportedFieldRef(1, objNum);
    }
    pool_.StoreObject(objNum, copy);
    state_.ImportFormFontOfField(copy);
    if (!registerFields_) return 0;
    // A kid joins its parent's field record; anything else gets a record of its own, linked below
    // the parent's if there is one.
    if (kid && parent.handle != 0) return fields_.RegisterImportedKid(copy, pageIndex, objNum, parent.handle);
    const uint32_t handle = fields_.RegisterImportedField(copy, pageIndex, widget, false, objNum, -1);
    if (parent.handle != 0) fields_.LinkImportedChild(handle, parent.handle);
    return handle;
}

ImportedFieldCopy ImportedFieldTree::Ancestor(const IPtr<IPdfObj>& ref, int depth) {
    PdfSourceDoc& source = *state_.ctx.source;
    const uint32_t sourceNum = PdfGetRefNum(ref);
    // Depths 0 to 31 are copied, so a 33rd ancestor is dropped. The list of numbers catches loops
    // among numbered objects, the depth those it cannot see.
    if (depth >= kMaxFieldDepth ||
        std::find(climbing_.begin(), climbing_.end(), sourceNum) != climbing_.end())
        return {};
    if (sourceNum != 0)
        if (const auto found = copies_.copies.find(Key(sourceNum));
            found != copies_.copies.end() && StillListed(found->second))
            return found->second;
    const IPtr<IPdfDict> dict = source.DerefDict(ref);
    if (!dict) return {};

    IPtr<IPdfDict> copy = PdfDict();
    for (int32_t i = 0; i < dict->Count(); ++i) {
        const std::string key = dict->KeyAt(i);
        // /Parent and /Kids are rebuilt from the copies made here, and /P would name a page of the
        // source.
        if (key == "Parent" || key == "Kids" || key == "P") continue;
        copy->Put(key, state_.ctx.importer->ImportDirect(dict->ValAt(i)));
    }
    // Attach adds kids only to an array that already exists.
    copy->Put("Kids", PdfArray());
    const uint32_t objNum = pool_.AllocObjNum();
    ImportedFieldCopy parent;
    if (sourceNum != 0) climbing_.push_back(sourceNum);
    // The parent is copied first because Attach needs its number, dictionary and handle.
    if (dict->HasKey("Parent")) parent = Ancestor(dict->Get("Parent"), depth + 1);
    if (sourceNum != 0) climbing_.pop_back();

    ImportedFieldCopy made{objNum, Attach(copy, objNum, parent, -1, false, false), copy};
    // A direct dictionary has no number to be found by, so it is copied anew for each reference.
    // Storing here also replaces an entry that StillListed refused.
    if (sourceNum != 0) {
        copies_.copies[Key(sourceNum)] = made;
        if (made.handle != 0) calcPairs_.emplace_back(sourceNum, made.handle);
    }
    return made;
}

uint32_t ImportedFieldTree::PlaceWidget(const IPtr<IPdfDict>& widget, uint32_t own,
                                        const IPtr<IPdfDict>& copy, int32_t pageIndex, TRuzuvAduPage* page,
                                        int32_t position) {
    PdfSourceDoc& source = *state_.ctx.source;
    // A widget with a name of its own is a field under its parent
    // (name.first beside name.last); one without is a widget of its parent.
    const bool named = !PdfGetStr(source.Deref(widget->Get("T"))).empty();
    // An empty /T would otherwise stay on a dictionary that is treated as nameless.
    if (!named) copy->Drop("T");
    // Stops a parent chain that leads back to the widget itself.
    if (own != 0) climbing_.push_back(own);
    const ImportedFieldCopy parent = Ancestor(widget->Get("Parent"), 0);
    climbing_.clear();

    const uint32_t objNum = pool_.AllocObjNum();
    const uint32_t handle = Attach(copy, objNum, parent, pageIndex, true, !named && parent.objNum != 0);
    if (own != 0) {
        copies_.placed.insert(Key(own));
        fields_.sourceKids[SourceObjKey(state_.ctx.serial, own)] = objNum;
        // A nameless widget adds no pair, since Ancestor adds the one for its field.
        if (named && handle != 0) calcPairs_.emplace_back(own, handle);
    }
    if (page) {
        // Both lists grow together, so equal indexes describe the same widget.
        page->kidObjs.push_back(objNum);
        page->kidObjSourcePos.push_back(position);
    }
    return objNum;
}

}  // namespace zorva
