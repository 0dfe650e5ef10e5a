// The logical structure of the import file, tied to the merged pages.

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "annotations/annotations.h"
#include "document/imported_objects.h"
#include "forms/form_fields.h"
#include "import/import_state.h"

namespace zorva {

namespace {

// Direct containers nest no deeper than the parser allows; this bound only
// keeps the copy's own recursion finite whatever the parser becomes.
constexpr int kMaxDirectNesting = 512;

// One copy of the import file's structure tree into the pool. References to
// pages of the import file become placeholders the writer turns into the
// document pages that received them; everything else is copied once per
// call, or shared with what page import copied already.
class StructureCopy {
public:
    StructureCopy(ImportState& state, TRuzuvAduDoc& doc, PdfSourceDoc& source)
        : state_(state),
          pool_(doc.Part<ImportedObjects>()),
          annots_(doc.Part<Annotations>()),
          fields_(doc.Part<FormFields>()),
          source_(source) {
        const std::vector<uint32_t>& numbers = source.GetPageObjNums();
        for (size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != 0) sourcePages_.emplace(numbers[i], static_cast<int32_t>(i));
    }

    // The pool number that stands for source object n.
    uint32_t Map(uint32_t n) {
        if (const auto page = sourcePages_.find(n); page != sourcePages_.end())
            return PagePlaceholder(n, page->second);
        // Annotations and widget kids imported with their pages of this
        // file are not copied again: the tree points at those copies.
        const uint64_t key = SourceObjKey(state_.ctx.serial, n);
        if (const auto annot = annots_.sourceAnnots.find(key); annot != annots_.sourceAnnots.end())
            return AnnotPlaceholder(n, annot->second);
        if (const auto kid = fields_.sourceKids.find(key); kid != fields_.sourceKids.end())
            return kid->second;
        if (const auto found = copied_.find(n); found != copied_.end()) return found->second;
        if (state_.ctx.importer) {
            if (const uint32_t shared = state_.ctx.importer->MappedNumber(n); shared != 0) {
                copied_.emplace(n, shared);
                return shared;
            }
        }
        // Numbered before anything of it is read, so references leading
        // back to it (parent links, parent-tree entries) end here.
        const uint32_t number = pool_.AllocObjNum();
        copied_.emplace(n, number);
        pending_.emplace_back(n, number);
        return number;
    }

    // A new value whose references name pool numbers. Objects behind the
    // references are queued, not copied here: Drain copies them one by one,
    // so long reference chains never deepen the stack.
    IPtr<IPdfObj> Convert(const IPtr<IPdfObj>& value, int depth = 0) {
        if (!value || depth > kMaxDirectNesting) return PdfNull();
        switch (value->Kind()) {
            case PdfObjKind::Array: {
                const auto* from = dynamic_cast<const IPdfArray*>(value.get());
                IPtr<IPdfArray> copy = PdfArray();
                for (int32_t i = 0; from && i < from->Count(); ++i)
                    copy->Add(Convert(from->Items(i), depth + 1));
                return copy;
            }
            case PdfObjKind::Dict: {
                const auto* from = dynamic_cast<const IPdfDict*>(value.get());
                IPtr<IPdfDict> copy = PdfDict();
                for (int32_t i = 0; from && i < from->Count(); ++i)
                    copy->Put(from->KeyAt(i), Convert(from->ValAt(i), depth + 1));
                return copy;
            }
            case PdfObjKind::Stream: {
                const auto* from = dynamic_cast<const IPdfStreamObj*>(value.get());
                IPtr<IPdfStreamObj> copy = PdfStreamObj();
                if (!from) return copy;
                for (int32_t i = 0; i < from->Count(); ++i) {
                    const std::string key = from->KeyAt(i);
                    if (key != "Length") copy->Put(key, Convert(from->ValAt(i), depth + 1));
                }
                // Still encoded: /Filter and /DecodeParms came along above.
                copy->SetData(from->DataPtr(), from->DataSize());
                return copy;
            }
            case PdfObjKind::Ref:
                return PdfRef(Map(PdfGetRefNum(value)), 0);
            default:
                return value;  // scalars are immutable and shared
        }
    }

    // Copies every queued object into its reserved number.
    void Drain() {
        while (!pending_.empty()) {
            const auto [n, number] = pending_.back();
            pending_.pop_back();
            // A missing object leaves its pooled null in place.
            if (IPtr<IPdfObj> loaded = source_.Resolve(n)) pool_.StoreObject(number, Convert(loaded));
        }
    }

private:
    // A source page is never copied: its placeholder becomes the document
    // page where that page landed. A page that did not land leaves the
    // placeholder null rather than pointing at an unrelated page.
    uint32_t PagePlaceholder(uint32_t n, int32_t index) {
        if (const auto found = pagePlaceholders_.find(n); found != pagePlaceholders_.end())
            return found->second;
        const uint32_t number = pool_.AllocObjNum();
        pagePlaceholders_.emplace(n, number);
        const int32_t landed = state_.LandedPageOfSource(index);
        if (landed >= 0) pool_.structPagePlaceholders.emplace_back(number, landed);
        return number;
    }

    // An imported annotation has no pool entry of its own: its placeholder
    // becomes the annotation the writer makes of the record.
    uint32_t AnnotPlaceholder(uint32_t n, uint32_t handle) {
        if (const auto found = annotPlaceholders_.find(n); found != annotPlaceholders_.end())
            return found->second;
        const uint32_t number = pool_.AllocObjNum();
        annotPlaceholders_.emplace(n, number);
        pool_.structAnnotPlaceholders.emplace_back(number, static_cast<int32_t>(handle));
        return number;
    }

    ImportState& state_;
    ImportedObjects& pool_;
    Annotations& annots_;
    FormFields& fields_;
    PdfSourceDoc& source_;
    std::unordered_map<uint32_t, int32_t> sourcePages_;  // page object number -> 0-based index
    std::unordered_map<uint32_t, uint32_t> pagePlaceholders_;
    std::unordered_map<uint32_t, uint32_t> annotPlaceholders_;
    std::unordered_map<uint32_t, uint32_t> copied_;
    std::vector<std::pair<uint32_t, uint32_t>> pending_;  // source number, pool number
};

}  // namespace

bool ImportState::ImportStructureTreeFromSource() {
    PdfSourceDoc* source = ctx.source.get();
    if (!source) return false;
    IPtr<IPdfDict> catalog = source->Catalog();
    if (!catalog) return false;
    const IPtr<IPdfObj> stored = catalog->Get("StructTreeRoot");
    IPtr<IPdfDict> root = source->DerefDict(stored);
    if (!root) return false;

    StructureCopy copy(*this, doc_, *source);
    uint32_t rootNumber = 0;
    if (const uint32_t n = PdfGetRefNum(stored); n != 0) {
        rootNumber = copy.Map(n);
    } else {
        ImportedObjects& pool = doc_.Part<ImportedObjects>();
        rootNumber = pool.AllocObjNum();
        pool.StoreObject(rootNumber, copy.Convert(root));
    }
    copy.Drain();
    if (rootNumber == 0) return false;
    doc_.Part<ImportedObjects>().importedStructRoot = rootNumber;
    return true;
}

}  // namespace zorva
