#include "annotations/annotations.h"

#include <algorithm>
#include <iterator>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/imported_objects.h"
#include "document/page.h"

namespace zorva {

void Annot::pushMut(int32_t id) {
    if (std::find(changes.begin(), changes.end(), id) == changes.end()) changes.push_back(id);
}

Annotations::Annotations(TRuzuvAduDoc& doc) : doc_(doc) {}

void Annotations::OnReset() {
    table.clear();
    nextHandle = 1;
    currentAnnot = 0;
    importCounter = 0;
    sourceAnnots.clear();
    destPatches.clear();
    index_.clear();
    indexed_ = 0;
    // Answers about records that are gone go with them.
    authorBuf.clear();
    contentsBuf.clear();
    nameBuf.clear();
    subjectBuf.clear();
    linkUriBuf.clear();
    for (std::u16string& slot : wideSlots) slot.clear();
    soundBuf = std::string();
    quadPointsBuf.clear();
    verticesBuf.clear();
}

void Annotations::FollowPages(const std::vector<int32_t>& newIndex) {
    const auto follow = [&newIndex](int32_t page) {
        return page >= 0 && static_cast<size_t>(page) < newIndex.size() ? newIndex[page] : page;
    };
    // A deleted page takes the records that sit on it along.
    const size_t before = table.size();
    table.erase(std::remove_if(table.begin(), table.end(),
                               [&](const Annot& a) { return a.page >= 0 && follow(a.page) < 0; }),
                table.end());
    if (table.size() != before) {
        index_.clear();
        indexed_ = 0;
        // A source annotation whose copy went with its page has no
        // counterpart any more.
        for (auto it = sourceAnnots.begin(); it != sourceAnnots.end();)
            it = Lookup(it->second) ? std::next(it) : sourceAnnots.erase(it);
    }
    for (Annot& a : table) {
        a.page = follow(a.page);
        a.pageBeforeDeletion = follow(a.pageBeforeDeletion);
        std::vector<int32_t>& more = a.furtherPages;
        for (int32_t& p : more) p = follow(p);
        more.erase(std::remove(more.begin(), more.end(), -1), more.end());
    }
}

Annot* Annotations::Lookup(uint32_t handle) {
    const size_t n = table.size();
    // Records taken out behind the index's back move the last one it
    // holds (or shrink the table): then it starts again.
    if (n < indexed_ || (indexed_ > 0 && table[indexed_ - 1].handle != lastIndexed_)) {
        index_.clear();
        indexed_ = 0;
    }
    // The first record with a handle wins, in the index as in the scan
    // below and in the delete operations, so an entry is never overwritten.
    for (size_t i = indexed_; i < n; ++i) index_.try_emplace(table[i].handle, i);
    indexed_ = n;
    if (n > 0) lastIndexed_ = table[n - 1].handle;
    const auto found = index_.find(handle);
    // Records keep their handles, and a table changed other than at its
    // end was indexed again above: a handle the index lacks is in no
    // record, and scanning for it would make every fresh handle cost the
    // whole table.
    if (found == index_.end()) return nullptr;
    const size_t p = found->second;
    if (p < n && table[p].handle == handle) return &table[p];
    // A stale position is repaired by the scan.
    for (size_t i = 0; i < n; ++i) {
        if (table[i].handle == handle) {
            index_[handle] = i;
            return &table[i];
        }
    }
    return nullptr;
}

void Annotations::NotePages(const Annot& a) {
    const auto note = [this](int32_t page) {
        if (page >= 0 && static_cast<size_t>(page) < doc_.content.pages.size())
            if (TRuzuvAduPage* p = doc_.content.pages[static_cast<size_t>(page)].get()) p->NoteChange();
    };
    note(a.page);
    for (int32_t page : a.furtherPages) note(page);
}

// A record handed out for writing may be edited: its pages count a change.
Annot* Annotations::FindAnnotH(uint32_t handle) {
    if (AnnotDrainDue(doc_)) ImportPendingAnnotations(doc_, 0);
    Annot* a = Lookup(handle);
    if (a) NotePages(*a);
    return a;
}

Annot* Annotations::FindAnnotNoDrain(uint32_t handle) {
    Annot* a = Lookup(handle);
    if (a) NotePages(*a);
    return a;
}

size_t Annotations::Append(Annot&& record) {
    NotePages(record);
    table.push_back(std::move(record));
    return table.size() - 1;
}

uint32_t Annotations::AddCreated(Annot&& record) {
    const uint32_t handle = nextHandle;
    record.handle = handle;
    NotePages(record);
    table.push_back(std::move(record));
    currentAnnot = handle;
    nextHandle = handle + 1;
    return handle;
}

uint32_t Annotations::TakeImportHandle() {
    // Created and imported records share one handle space; the first record
    // with a handle wins a lookup, so a handle in use is never given again.
    while (Lookup(importCounter)) ++importCounter;
    return importCounter++;
}

void Annotations::SyncCreationCounter() {
    if (nextHandle < importCounter) nextHandle = importCounter;
}

bool Annotations::AddAnnotToPageH(uint32_t page, uint32_t handle) {
    if (page == 0 || page > doc_.content.pages.size()) return false;
    Annot* a = FindAnnotH(handle);
    if (!a) return false;
    const int32_t index = static_cast<int32_t>(page - 1);
    if (a->page == index ||
        std::find(a->furtherPages.begin(), a->furtherPages.end(), index) != a->furtherPages.end())
        return true;
    a->furtherPages.push_back(index);
    NotePages(*a);
    return true;
}

bool Annotations::DeleteAnnotH(uint32_t handle) {
    const auto detach = [](Annot& a) {
        a.deleted = true;
        a.pageBeforeDeletion = a.page;
        a.page = -1;
    };
    Annot* a = nullptr;
    for (Annot& r : table)
        if (r.handle == handle) {
            a = &r;
            break;
        }
    if (!a || a->deleted) return false;
    NotePages(*a);
    detach(*a);
    a->furtherPages.clear();
    if (a->popupHandle >= 0) {
        const auto popup = static_cast<uint32_t>(a->popupHandle);
        for (Annot& r : table)
            if (r.handle == popup && !r.deleted) detach(r);
    }
    return true;
}

bool Annotations::DeleteAnnotFromPageH(uint32_t page, uint32_t handle) {
    if (page == 0 || page > doc_.content.pages.size()) return false;
    for (Annot& r : table) {
        if (r.handle != handle) continue;
        if (r.page + 1 != static_cast<int64_t>(page)) return false;
        NotePages(r);
        r.page = -1;
        return true;
    }
    return false;
}

Annot NewAnnotRecord(const TRuzuvAduDoc& doc, AnnotKind kind, std::string_view subtype) {
    Annot a;
    a.kind = kind;
    a.page = doc.content.currentPage;
    a.subtype = subtype;
    return a;
}

bool CanCreateAnnot(const TRuzuvAduDoc& doc) { return doc.content.open && doc.content.currentPage >= 0; }

double CurrentPageHeight(const TRuzuvAduDoc& doc) {
    const int index = doc.content.currentPage;
    if (index >= 0 && static_cast<size_t>(index) < doc.content.pages.size())
        return doc.content.pages[static_cast<size_t>(index)]->height;
    return doc.output.pendingPageHeight;
}

std::array<double, 4> ComputeAnnotRect(const TRuzuvAduDoc& doc, double x, double y, double width,
                                       double height) {
    double top = CurrentPageHeight(doc);
    double ox = 0;
    double oy = 0;
    const TRuzuvAduPage* page = doc.CurrentPagePtr();
    if (doc.Part<Drawing>().state.useVisibleCoords && !doc.content.currentCanvas && page &&
        page->HasBox(kCropBox)) {
        const auto& crop = page->boxes[kCropBox];
        ox = crop[0];
        oy = crop[1];
        top = crop[3];
    }
    const double y1 = doc.Part<Drawing>().state.pageCoordMode == 1 ? top - y - height : oy + y;
    const double x1 = ox + x;
    return {x1, y1, x1 + width, y1 + height};
}

std::array<double, 4> EffectiveAnnotRect(const Annot& annot) {
    std::array<double, 4> rect = annot.rect;
    for (const auto& [key, value] : annot.extras) {
        if (key != "Rect" || !value || value->Kind() != PdfObjKind::Array) continue;
        const auto* items = dynamic_cast<const IPdfArray*>(value.get());
        if (!items || items->Count() < 4) continue;
        for (int32_t i = 0; i < 4; ++i) rect[static_cast<size_t>(i)] = PdfGetReal(items->Items(i), 0);
    }
    return rect;
}

}  // namespace zorva
