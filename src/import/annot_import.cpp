// The annotations of one page of the import file copied onto a document
// page: every annotation becomes an imported record carrying its copied
// dictionary, except widgets whose field has parents or further widgets,
// which are pooled under copies of their fields (see imported_field_tree.h). Destinations into
// the import file are taken out of the copies and bound at save to the page
// where their target landed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "forms/form_fields.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/imported_field_tree.h"

namespace zorva {

namespace {

bool IsKind(const IPtr<IPdfObj>& obj, PdfObjKind kind) { return obj && obj->Kind() == kind; }

// A destination taken out of a copy: the source page it points at and the
// copied items after the page.
struct TakenDest {
    bool taken = false;
    uint32_t pageObj = 0;
    std::vector<IPtr<IPdfObj>> operands;
};

// The destination array when value is one whose first item names a page of
// the import file; pageObj gets that page's object number.
IPtr<IPdfArray> ImpDestArrayPage(ImportState& state, const IPtr<IPdfObj>& value, uint32_t& pageObj) {
    PdfSourceDoc& source = *state.ctx.source;
    IPtr<IPdfArray> array = DynamicIPtrCast<IPdfArray>(source.Deref(value));
    if (!array || array->Count() < 1) return {};
    const int32_t page = state.ImpDestPageOfFirst(array->Items(0));
    const std::vector<uint32_t>& numbers = source.GetPageObjNums();
    if (page < 1 || static_cast<size_t>(page) > numbers.size()) return {};
    const uint32_t objNum = numbers[static_cast<size_t>(page) - 1];
    if (objNum == 0) return {};
    pageObj = objNum;
    return array;
}

// An explicit destination, or a named one the import file defines.
IPtr<IPdfArray> ImpResolveAnnotDest(ImportState& state, const IPtr<IPdfObj>& value, uint32_t& pageObj) {
    if (IPtr<IPdfArray> array = ImpDestArrayPage(state, value, pageObj)) return array;
    const IPtr<IPdfObj> target = state.ctx.source->Deref(value);
    std::string name;
    if (IsKind(target, PdfObjKind::String))
        name = PdfGetStr(target);
    else if (IsKind(target, PdfObjKind::Name))
        name = PdfGetName(target);
    else
        return {};
    const IPtr<IPdfObj> named = state.ResolveSourceNamedDestH(name);
    return named ? ImpDestArrayPage(state, named, pageObj) : IPtr<IPdfArray>();
}

class PageAnnotImport {
public:
    PageAnnotImport(ImportState& state, TRuzuvAduDoc& doc, int32_t target)
        : state_(state),
          source_(*state.ctx.source),
          importer_(*state.ctx.importer),
          annots_(doc.Part<Annotations>()),
          fields_(doc.Part<FormFields>()),
          pool_(doc.Part<ImportedObjects>()),
          target_(target),
          serial_(state.ctx.serial),
          registerFields_((static_cast<uint32_t>(doc.settings.importFlags) & kImportFields) != 0),
          doc_(doc) {
        const int32_t pageCount = static_cast<int32_t>(doc.content.pages.size());
        if (target >= 0 && target < pageCount)
            targetPage_ = doc.content.pages[static_cast<size_t>(target)].get();
    }

    void Run(const IPtr<IPdfArray>& annots) {
        annots_in_ = annots;
        const std::vector<uint32_t>& numbers = source_.GetPageObjNums();
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != 0) sourcePages_.emplace(numbers[i], static_cast<int32_t>(i));
        tree_.BeginPage(annots);
        // An annotation the array lists again is the same annotation: it is
        // imported once, at its first place.
        std::unordered_set<uint32_t> listed;
        for (int32_t i = 0; i < annots_in_->Count(); ++i) {
            if (const uint32_t own = PdfGetRefNum(Item(i)); own != 0 && !listed.insert(own).second) continue;
            const IPtr<IPdfDict> dict = source_.DerefDict(Item(i));
            if (!dict) continue;
            if (IsWidget(dict) && !tree_.StandsAlone(dict))
                WidgetInTree(i);
            else
                OneAnnotation(i);
        }
        if (registerFields_) state_.ImportSourceFieldCalcOrder(calcPairs_);
        LinkPass();
        annots_.SyncCreationCounter();
    }

private:
    IPtr<IPdfObj> Item(int32_t position) const { return annots_in_->Items(position); }
    IPtr<IPdfObj> Key(const IPtr<IPdfDict>& dict, const char* key) { return source_.DerefKey(dict, key); }
    bool IsWidget(const IPtr<IPdfDict>& dict) { return PdfGetName(Key(dict, "Subtype")) == "Widget"; }
    uint64_t SourceKey(uint32_t objNum) const { return SourceObjKey(serial_, objNum); }

    // Copies a /Dest or /A value, or takes the destination out when it
    // points into the import file; true when it was taken out.
    bool TakeDestination(const std::string& key, const IPtr<IPdfObj>& value, TakenDest& dest) {
        IPtr<IPdfObj> target = value;
        if (key == "A") {
            const IPtr<IPdfDict> action = source_.DerefDict(value);
            if (!action || PdfGetName(Key(action, "S")) != "GoTo") return false;
            target = action->Get("D");
        }
        uint32_t pageObj = 0;
        const IPtr<IPdfArray> array = ImpResolveAnnotDest(state_, target, pageObj);
        if (!array) return false;
        // The later of /Dest and a GoTo /A wins.
        dest.taken = true;
        dest.pageObj = pageObj;
        dest.operands.clear();
        for (int32_t i = 1; i < array->Count(); ++i)
            dest.operands.push_back(importer_.ImportDirect(array->Items(i)));
        return true;
    }

    // The record of a one-member group: a single annotation, or a widget
    // that stands for its field on this page.
    void OneAnnotation(int32_t position) {
        const IPtr<IPdfObj> item = Item(position);
        const uint32_t own = PdfGetRefNum(item);
        const IPtr<IPdfDict> dict = source_.DerefDict(item);
        if (!dict) return;

        IPtr<IPdfDict> copy = PdfDict();
        uint32_t irt = 0;
        TakenDest dest;
        for (int32_t i = 0; i < dict->Count(); ++i) {
            const std::string key = dict->KeyAt(i);
            const IPtr<IPdfObj> value = dict->ValAt(i);
            // Links between annotations come back by handle in the link pass.
            if (key == "P" || key == "Parent" || key == "Popup") continue;
            if (key == "IRT") {
                irt = PdfGetRefNum(value);
                continue;
            }
            if ((key == "Dest" || key == "A") && TakeDestination(key, value, dest)) continue;
            copy->Put(key, importer_.ImportDirect(value));
        }

        const std::string subtype = PdfGetName(Key(dict, "Subtype"));
        const bool widget = subtype == "Widget";
        const IPtr<IPdfObj> parentRef = dict->Get("Parent");
        if (widget) MergeParentInto(dict, copy);

        Annot record;
        record.kind = kAnnotImported;
        record.page = target_;
        record.imported = true;
        record.sourceDict = copy;
        record.sourcePosition = position;
        record.subtype = subtype;
        record.importSerial = serial_;
        if (const IPtr<IPdfArray> rect = DynamicIPtrCast<IPdfArray>(source_.Deref(dict->Get("Rect")));
            rect && rect->Count() >= 4) {
            for (int32_t i = 0; i < 4; ++i)
                record.rect[static_cast<size_t>(i)] = PdfGetReal(source_.Deref(rect->Items(i)), 0);
        }
        if (irt != 0) {
            if (const auto found = handles_.find(irt); found != handles_.end()) {
                record.inReplyTo = found->second;
                record.hasInReplyTo = true;
            }
        }
        state_.HarvestImportedAnnotMetaH(dict, record);
        if (widget) record.fieldName = PdfGetStr(copy->Get("T"));
        if (dest.taken) {
            record.hasImportedDest = true;
            record.importedDestPageObj = dest.pageObj;
            const auto page = sourcePages_.find(dest.pageObj);
            record.importedDestPage = page != sourcePages_.end() ? page->second + 1 : 0;
            record.importedDestTail = std::move(dest.operands);
        }
        const uint32_t handle = annots_.TakeImportHandle();
        record.handle = handle;
        annots_.Append(std::move(record));

        if (widget) {
            fields_.AddImportedFieldRef(0, handle);
            if (registerFields_) {
                const uint32_t field = fields_.RegisterImportedField(copy, target_, true, false, 0,
                                                                     static_cast<int32_t>(handle));
                if (field != 0) {
                    // Either source number names the field in the source's /CO.
                    if (own != 0) calcPairs_.emplace_back(own, field);
                    if (const uint32_t parent = PdfGetRefNum(parentRef); parent != 0)
                        calcPairs_.emplace_back(parent, field);
                }
            }
        }
        if (own != 0) {
            handles_[own] = handle;
            annots_.sourceAnnots[SourceKey(own)] = handle;
        }
    }

    // A widget alone on the page stands for its whole field: the parent's
    // entries it lacks are copied in, and it gets the field's unique name.
    void MergeParentInto(const IPtr<IPdfDict>& widget, const IPtr<IPdfDict>& copy) {
        const IPtr<IPdfDict> parent = source_.DerefDict(widget->Get("Parent"));
        if (parent) {
            for (int32_t i = 0; i < parent->Count(); ++i) {
                const std::string key = parent->KeyAt(i);
                if (key == "Parent" || key == "Kids" || key == "P" || copy->HasKey(key)) continue;
                copy->Put(key, importer_.ImportDirect(parent->ValAt(i)));
            }
        }
        std::string name = PdfGetStr(source_.Deref(widget->Get("T")));
        if (name.empty() && parent) name = PdfGetStr(source_.Deref(parent->Get("T")));
        if (!name.empty()) copy->Put("T", PdfLitStr(fields_.UniqueImportedFieldName(name, callNames_)));
        state_.ImportFormFontOfField(copy);
    }

    // A widget of a field that has parents or further widgets: a pooled copy
    // under the copies of its fields, so every name above it stays.
    void WidgetInTree(int32_t position) {
        const IPtr<IPdfObj> item = Item(position);
        const IPtr<IPdfDict> dict = source_.DerefDict(item);
        IPtr<IPdfDict> copy = PdfDict();
        TakenDest dest;
        for (int32_t i = 0; i < dict->Count(); ++i) {
            const std::string key = dict->KeyAt(i);
            const IPtr<IPdfObj> value = dict->ValAt(i);
            if (key == "P" || key == "Popup" || key == "Parent") continue;
            if ((key == "Dest" || key == "A") && TakeDestination(key, value, dest)) continue;
            copy->Put(key, importer_.ImportDirect(value));
        }
        const uint32_t kidNum =
            tree_.PlaceWidget(dict, PdfGetRefNum(item), copy, target_, targetPage_, position);
        if (dest.taken)
            annots_.destPatches.push_back({kidNum, dest.pageObj, std::move(dest.operands), serial_});
    }

    // The mapped handle of a referenced annotation of this page, or -1.
    int64_t MappedHandle(const IPtr<IPdfObj>& value) const {
        const uint32_t n = PdfGetRefNum(value);
        if (n == 0) return -1;
        const auto found = handles_.find(n);
        return found == handles_.end() ? -1 : found->second;
    }

    // Popups, their parents and replies are tied by handle once every
    // record exists, so their order in /Annots does not matter. An
    // annotation is never tied to itself.
    void LinkPass() {
        for (int32_t i = 0; i < annots_in_->Count(); ++i) {
            const IPtr<IPdfObj> item = Item(i);
            const int64_t self = MappedHandle(item);
            if (self < 0) continue;
            const IPtr<IPdfDict> dict = source_.DerefDict(item);
            if (!dict) continue;
            const int64_t popup = MappedHandle(dict->Get("Popup"));
            const int64_t parent = MappedHandle(dict->Get("Parent"));
            const int64_t irt = MappedHandle(dict->Get("IRT"));
            Annot* record = annots_.FindAnnotH(static_cast<uint32_t>(self));
            if (!record || !record->imported) continue;
            if (popup >= 0 && popup != self) record->popupHandle = static_cast<int32_t>(popup);
            if (record->subtype == "Popup" && parent >= 0 && parent != self)
                record->parentHandle = static_cast<int32_t>(parent);
            // A reply listed before its note found no handle in the first pass.
            if (!record->hasInReplyTo && irt >= 0 && irt != self) {
                record->inReplyTo = static_cast<uint32_t>(irt);
                record->hasInReplyTo = true;
            }
            if (record->hasInReplyTo && record->parentHandle < 0)
                record->parentHandle = static_cast<int32_t>(record->inReplyTo);
        }
    }

    ImportState& state_;
    PdfSourceDoc& source_;
    TPdfObjectImporter& importer_;
    Annotations& annots_;
    FormFields& fields_;
    ImportedObjects& pool_;
    const int32_t target_;
    const uint32_t serial_;
    const bool registerFields_;
    TRuzuvAduDoc& doc_;
    TRuzuvAduPage* targetPage_ = nullptr;
    IPtr<IPdfArray> annots_in_;
    std::unordered_map<uint32_t, int32_t> sourcePages_;  // page object number -> 0-based index
    std::unordered_map<uint32_t, uint32_t> handles_;     // source object number -> handle
    std::vector<std::string> callNames_;
    std::vector<std::pair<uint32_t, uint32_t>> calcPairs_;
    ImportedFieldTree tree_{state_, doc_, registerFields_, callNames_, calcPairs_};
};

}  // namespace

void ImportState::ImportPageAnnotsRawH(int32_t src, int32_t dst) {
    if (!ctx.importer || !ctx.source) return;
    const IPtr<IPdfDict> page = ctx.source->GetPage(src);
    if (!page) return;
    RegisterImportPageLanding(src, dst);
    const IPtr<IPdfArray> annots = DynamicIPtrCast<IPdfArray>(ctx.source->Deref(page->Get("Annots")));
    if (!annots) return;
    PageAnnotImport(*this, doc_, dst).Run(annots);
}

}  // namespace zorva
