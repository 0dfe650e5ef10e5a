// Annotation objects: their numbers, the pages' /Annots arrays and the
// dictionaries. A record copied from an import file is written as its
// copied dictionary; the links the import took out of it (pop-up, parent,
// reply target, page destination) are put back here by handle and landing,
// because only the writer knows the numbers they point to.

#include <algorithm>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "serializer/doc_serializer.h"

namespace zorva {

namespace {

// Pop-ups the writer makes open beside their annotation at this size.
constexpr double kPopupWidth = 180;
constexpr double kPopupHeight = 100;
constexpr uint32_t kOcMembershipBase = 1000000;

IPdfDict* AsPlainDict(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Dict ? dynamic_cast<IPdfDict*>(obj.get()) : nullptr;
}

bool IsNumber(const IPtr<IPdfObj>& obj) {
    return obj && (obj->Kind() == PdfObjKind::Int || obj->Kind() == PdfObjKind::Real);
}

bool Written(const Annot& a, int32_t pageCount) { return !a.deleted && a.page >= 0 && a.page < pageCount; }

}  // namespace

void DocSerializer::NumberAnnotations() {
    const std::vector<Annot>& table = doc_.Part<Annotations>().table;
    annotNums_.assign(table.size(), 0);
    popupNums_.assign(table.size(), 0);
    pageAnnots_.assign(static_cast<size_t>(pageCount_), {});
    annotByHandle_.clear();

    // One pass sorts the records by page, keeping table order within a page.
    std::vector<std::vector<size_t>> onPage(static_cast<size_t>(pageCount_));
    for (size_t i = 0; i < table.size(); ++i) {
        const Annot& a = table[i];
        if (!Written(a, pageCount_)) continue;
        onPage[static_cast<size_t>(a.page)].push_back(i);
    }
    for (const std::vector<size_t>& records : onPage) {
        for (size_t i : records) {
            annotNums_[i] = xref_.AllocObj();
            if (table[i].wantsPopup) popupNums_[i] = xref_.AllocObj();
        }
    }
    // The first record in table order wins a handle lookup.
    for (size_t i = 0; i < table.size(); ++i)
        if (annotNums_[i] != 0) annotByHandle_.emplace(table[i].handle, i);
    // The /Annots lists: a record on its own page and on each further page,
    // in table order; a record on no page is listed nowhere.
    for (size_t i = 0; i < table.size(); ++i) {
        if (annotNums_[i] == 0) continue;
        std::vector<int32_t> pages{table[i].page};
        for (int32_t p : table[i].furtherPages)
            if (p >= 0 && p < pageCount_ && std::find(pages.begin(), pages.end(), p) == pages.end())
                pages.push_back(p);
        for (int32_t p : pages) pageAnnots_[static_cast<size_t>(p)].push_back(i);
    }
}

uint32_t DocSerializer::AnnotNumOfHandle(uint32_t handle) const {
    const auto found = annotByHandle_.find(handle);
    return found == annotByHandle_.end() ? 0 : annotNums_[found->second];
}

int32_t DocSerializer::AnnotPageOfHandle(uint32_t handle) const {
    const auto found = annotByHandle_.find(handle);
    return found == annotByHandle_.end() ? -1 : doc_.Part<Annotations>().table[found->second].page;
}

uint32_t DocSerializer::OcNum(uint32_t handle) const {
    const OptionalContentTables& oc = doc_.Part<OptionalContent>().tables;
    if (handle >= 1 && handle < kOcMembershipBase && handle <= oc.groups.size())
        return oc.groups[handle - 1].objNum;
    if (handle > kOcMembershipBase && handle - kOcMembershipBase - 1 < oc.memberships.size())
        return oc.memberships[handle - kOcMembershipBase - 1].objNum;
    return 0;
}

IPtr<IPdfArray> DocSerializer::BuildPageAnnots(int32_t index) const {
    IPtr<IPdfArray> annots = PdfArray();
    if (index >= 0 && static_cast<size_t>(index) < pageAnnots_.size()) {
        for (size_t i : pageAnnots_[static_cast<size_t>(index)]) {
            annots->Add(PdfRef(annotNums_[i], 0));
            if (popupNums_[i] != 0) annots->Add(PdfRef(popupNums_[i], 0));
        }
    }
    // Copied annotations that stay pool objects (widget kids of copied fields).
    const TRuzuvAduPage& page = *doc_.content.pages[static_cast<size_t>(index)];
    for (uint32_t n : page.kidObjs)
        if (n != 0 && n <= importedNums_.size()) annots->Add(PdfRef(importedNums_[n - 1], 0));
    return annots;
}

IPtr<IPdfDict> DocSerializer::BuildAnnotDict(size_t index) {
    const Annot& a = doc_.Part<Annotations>().table[index];
    IPtr<IPdfDict> dict = PdfDict();
    dict->Put("Type", PdfNameObj("Annot"));
    switch (a.kind) {
        case kAnnotImported: {
            // The copied dictionary with its own keys and order.
            if (a.sourceDict) {
                IPtr<IPdfObj> copy = RemapImportedRefs(a.sourceDict, importedNums_);
                if (AsPlainDict(copy)) dict = IPtr<IPdfDict>(dynamic_cast<IPdfDict*>(copy.get()));
                // A widget that is its own field gets its button faces and layer here.
                AddFieldEntries(a.sourceDict, *dict, true);
            }
            // The destination page is where its source page landed; a link
            // into a page that did not come along keeps no destination.
            if (a.hasImportedDest) {
                const int32_t landing =
                    doc_.Part<ImportedObjects>().LandingOf(a.importSerial, a.importedDestPageObj);
                if (landing >= 0 && landing < pageCount_) {
                    IPtr<IPdfArray> dest = PdfArray();
                    dest->Add(PdfRef(pageNums_[static_cast<size_t>(landing)], 0));
                    for (const IPtr<IPdfObj>& item : a.importedDestTail)
                        dest->Add(RemapImportedRefs(item, importedNums_));
                    dict->Put("Dest", dest);
                }
            }
            dict->Put("P", PdfRef(pageNums_[static_cast<size_t>(a.page)], 0));
            break;
        }
        default:
            // The kinds made by the creators bring their entries with them.
            break;
    }
    return dict;
}

void DocSerializer::AddAnnotLinks(size_t index, const IPtr<IPdfDict>& dict) {
    Annot& a = doc_.Part<Annotations>().table[index];
    if (const uint32_t oc = OcNum(a.ocHandle); oc != 0) dict->Put("OC", PdfRef(oc, 0));
    if (a.hasInReplyTo)
        if (const uint32_t target = AnnotNumOfHandle(a.inReplyTo); target != 0)
            dict->Put("IRT", PdfRef(target, 0));
    // Links of a copied annotation, restored by handle.
    if (a.popupHandle >= 0)
        if (const uint32_t popup = AnnotNumOfHandle(static_cast<uint32_t>(a.popupHandle)); popup != 0)
            dict->Put("Popup", PdfRef(popup, 0));
    if (a.parentHandle >= 0) {
        const IPtr<IPdfObj> subtype = dict->Get("Subtype");
        const bool isPopup = a.subtype == "Popup" || (subtype && subtype->Kind() == PdfObjKind::Name &&
                                                      PdfGetName(subtype) == "Popup");
        if (isPopup)
            if (const uint32_t parent = AnnotNumOfHandle(static_cast<uint32_t>(a.parentHandle)); parent != 0)
                dict->Put("Parent", PdfRef(parent, 0));
    }
    // A generated pop-up opens at the annotation's right edge, level with its
    // bottom. It is written once: a later save of the document makes none.
    if (a.wantsPopup && popupNums_[index] != 0) {
        double x = a.rect[2];
        double y = a.rect[1];
        if (const IPtr<IPdfObj> rect = dict->Get("Rect"); rect && rect->Kind() == PdfObjKind::Array) {
            const auto* r = dynamic_cast<const IPdfArray*>(rect.get());
            if (r->Count() >= 4) {
                x = IsNumber(r->Items(2)) ? PdfGetReal(r->Items(2), 0) : 0;
                y = IsNumber(r->Items(1)) ? PdfGetReal(r->Items(1), 0) : 0;
            }
        }
        IPtr<IPdfDict> popup = PdfDict();
        popup->Put("Type", PdfNameObj("Annot"));
        popup->Put("Subtype", PdfNameObj("Popup"));
        popup->Put("Parent", PdfRef(annotNums_[index], 0));
        popup->Put("Open", PdfBool(false));
        IPtr<IPdfArray> box = PdfArray();
        for (double v : {x, y, x + kPopupWidth, y + kPopupHeight}) box->Add(PdfReal(v));
        popup->Put("Rect", box);
        WriteObj(popupNums_[index], popup);
        dict->Put("Popup", PdfRef(popupNums_[index], 0));
        a.wantsPopup = false;
    }
}

void DocSerializer::WriteAnnotations() {
    for (int32_t page = 0; page < pageCount_; ++page) {
        for (size_t i : pageAnnots_[static_cast<size_t>(page)]) {
            // Listed on a further page: written with its own page.
            if (doc_.Part<Annotations>().table[i].page != page) continue;
            const IPtr<IPdfDict> dict = BuildAnnotDict(i);
            AddAnnotLinks(i, dict);
            WriteObj(annotNums_[i], dict);
        }
    }
}

}  // namespace zorva
