#include "forms/form_fields.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"

namespace zorva {

namespace {

// The /T a dictionary holds itself; inherited or referenced names do not count.
std::string OwnName(const IPtr<IPdfDict>& dict) { return dict ? PdfGetStr(dict->Get("T")) : std::string(); }

bool ListedIn(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

FormFields::FormFields(TRuzuvAduDoc& doc) : doc_(doc) {
    // Made first, the annotation table follows page changes before the
    // fields do, so a widget record gone with its page is already gone here.
    doc.Part<Annotations>();
    OnReset();
}

void FormFields::FollowPages(const std::vector<int32_t>& newIndex) {
    const auto follow = [&newIndex](int32_t page) {
        return page >= 0 && static_cast<size_t>(page) < newIndex.size() ? newIndex[page] : page;
    };
    for (AcroField& f : createdFields) f.pageIndex = follow(f.pageIndex);
    for (AcroField& f : importedFields) f.pageIndex = follow(f.pageIndex);
    // A widget that was field and annotation at once left with its page.
    Annotations& annots = doc_.Part<Annotations>();
    const size_t before = importedFieldList.size();
    std::erase_if(importedFieldList, [&annots](const ImportedFieldRef& r) {
        return r.kind == 0 && !annots.FindAnnotNoDrain(r.value);
    });
    if (importedFieldList.size() != before) InvalidateNameIndex();
}

void FormFields::OnReset() {
    createdFields.clear();
    importedFields.clear();
    fieldRoots.clear();
    impFieldCursor = 1;
    impKidCursor = static_cast<int32_t>(kImportedKidHandleBase);
    importedFieldList.clear();
    formFontNames.clear();
    formFontObjs.clear();
    sourceKids.clear();
    InvalidateNameIndex();
}

uint32_t FormFields::AllocImportedFieldHandle(bool kid) {
    uint32_t candidate = 0;
    if (kid) {
        const auto cursor = static_cast<uint32_t>(impKidCursor);
        candidate = cursor > kImportedKidHandleBase ? cursor : kImportedKidHandleBase;
    } else {
        candidate = impFieldCursor != 0 ? static_cast<uint32_t>(impFieldCursor) : 1;
    }
    // Imported records take their handles only here, and a cursor only grows,
    // so every imported handle of the candidate's range lies below it: only
    // created fields and groups, which take handles from the shared counter,
    // can hold a candidate. Imported records are searched only where the two
    // ranges meet, which no real form reaches.
    const auto meetsOtherRange = [&](uint32_t h) {
        return kid ? h < kImportedKidHandleBase ||
                         static_cast<uint32_t>(impFieldCursor) > kImportedKidHandleBase
                   : h >= kImportedKidHandleBase;
    };
    const auto inUse = [&](uint32_t h) {
        for (const AcroField& f : createdFields)
            if (f.handle == h) return true;
        for (const FieldRoot& r : fieldRoots)
            if (r.handle == h) return true;
        if (meetsOtherRange(h))
            for (const AcroField& f : importedFields)
                if (f.handle == h) return true;
        return false;
    };
    while (inUse(candidate) || candidate == 0) ++candidate;
    // Unsigned values stored in the signed cursors wrap by design; the
    // cursors are always read back unsigned.
    if (kid) {
        impKidCursor = static_cast<int32_t>(candidate + 1);
    } else {
        impFieldCursor = static_cast<int32_t>(candidate + 1);
        Annotations& annots = doc_.Part<Annotations>();
        if (static_cast<int32_t>(annots.nextHandle) <= static_cast<int32_t>(candidate))
            annots.nextHandle = candidate + 1;
    }
    return candidate;
}

uint32_t FormFields::RegisterImportedField(const IPtr<IPdfDict>& dict, int32_t page, bool widget, bool kid,
                                           uint32_t poolObjNum, int32_t annotHandle) {
    if (!dict) return 0;
    AcroField field;
    field.fieldDict = dict;
    field.handle = AllocImportedFieldHandle(kid);
    field.pageIndex = page;
    field.hasWidget = widget;
    field.imported = true;
    field.widgetKid = kid;
    field.poolObjNum = poolObjNum;
    field.widgetAnnotHandle = annotHandle;
    importedFields.push_back(std::move(field));
    return importedFields.back().handle;
}

uint32_t FormFields::RegisterImportedKid(const IPtr<IPdfDict>& dict, int32_t page, uint32_t poolObjNum,
                                         uint32_t parentHandle) {
    const uint32_t handle = RegisterImportedField(dict, page, true, true, poolObjNum, -1);
    if (handle == 0) return 0;
    if (AcroField* record = FindImportedField(handle))
        record->parentHandle = static_cast<int32_t>(parentHandle);
    if (AcroField* parent = FindImportedField(parentHandle))
        parent->kidHandles.push_back(static_cast<int32_t>(handle));
    return handle;
}

AcroField* FormFields::FindImportedField(uint32_t handle) {
    if (AnnotDrainDue(doc_)) ImportPendingAnnotations(doc_, 0);
    // Handles of imported records are unique (see AllocImportedFieldHandle),
    // so searching from the end finds the same record as from the start,
    // and the importer's lookups of records it has just registered stay short.
    for (auto it = importedFields.rbegin(); it != importedFields.rend(); ++it)
        if (it->handle == handle) return &*it;
    return nullptr;
}

bool FormFields::DeleteImportedFieldH(uint32_t handle) {
    const AcroField* field = FindImportedField(handle);
    if (!field) return false;
    std::vector<uint32_t> doomed{handle};
    if (!field->widgetKid)
        for (int32_t kid : field->kidHandles) doomed.push_back(static_cast<uint32_t>(kid));

    const auto dropListEntry = [this](int32_t kind, uint32_t value) {
        auto& list = importedFieldList;
        const auto at = std::find_if(list.begin(), list.end(), [&](const ImportedFieldRef& r) {
            return r.kind == kind && r.value == value;
        });
        if (at != list.end()) list.erase(at);
    };
    for (uint32_t h : doomed) {
        AcroField* rec = FindImportedField(h);
        if (!rec) continue;
        if (rec->widgetAnnotHandle >= 0) {
            const auto annotHandle = static_cast<uint32_t>(rec->widgetAnnotHandle);
            for (Annot& a : doc_.Part<Annotations>().table) {
                if (a.handle != annotHandle || a.kind != kAnnotImported) continue;
                a.deleted = true;
                a.pageBeforeDeletion = a.page;
                a.page = -1;
                a.furtherPages.clear();
            }
            dropListEntry(0, annotHandle);
        }
        if (rec->poolObjNum != 0) {
            dropListEntry(1, rec->poolObjNum);
            for (const auto& page : doc_.content.pages) {
                if (!page) continue;
                auto& objs = page->kidObjs;
                const auto at = std::find(objs.begin(), objs.end(), rec->poolObjNum);
                if (at == objs.end()) continue;
                const auto pos = static_cast<size_t>(at - objs.begin());
                objs.erase(at);
                if (pos < page->kidObjSourcePos.size())
                    page->kidObjSourcePos.erase(page->kidObjSourcePos.begin() +
                                                static_cast<std::ptrdiff_t>(pos));
            }
        }
        if (rec->widgetKid && rec->parentHandle >= 1) {
            const uint32_t kidHandle = rec->handle;
            if (AcroField* parent = FindImportedField(static_cast<uint32_t>(rec->parentHandle))) {
                auto& kids = parent->kidHandles;
                const auto at = std::find(kids.begin(), kids.end(), static_cast<int32_t>(kidHandle));
                if (at != kids.end()) kids.erase(at);
            }
        }
    }
    for (uint32_t h : doomed) {
        const auto at = std::find_if(importedFields.begin(), importedFields.end(),
                                     [h](const AcroField& f) { return f.handle == h; });
        if (at != importedFields.end()) importedFields.erase(at);
    }
    // The freed names may be given again.
    InvalidateNameIndex();
    return true;
}

std::string FormFields::UniqueImportedFieldName(const std::string& name,
                                                std::vector<std::string>& callNames) {
    if (name.empty()) return name;
    // The index follows the two lists by their sizes; a list that shrank
    // may have lost any name, so it is built again.
    if (createdFields.size() < namedCreated_ || importedFieldList.size() < namedImported_)
        InvalidateNameIndex();
    for (; namedCreated_ < createdFields.size(); ++namedCreated_) {
        std::string t = OwnName(createdFields[namedCreated_].fieldDict);
        if (!t.empty()) names_.insert(std::move(t));
    }
    Annotations& annots = doc_.Part<Annotations>();
    const ImportedObjects& pool = doc_.Part<ImportedObjects>();
    for (; namedImported_ < importedFieldList.size(); ++namedImported_) {
        const ImportedFieldRef& ref = importedFieldList[namedImported_];
        IPtr<IPdfDict> dict;
        if (ref.kind == 0) {
            // No drain here: the name check runs inside an import.
            if (const Annot* a = annots.FindAnnotNoDrain(ref.value))
                dict = DynamicIPtrCast<IPdfDict>(a->sourceDict);
        } else {
            dict = DynamicIPtrCast<IPdfDict>(pool.PoolAt(ref.value));
        }
        std::string t = OwnName(dict);
        if (!t.empty()) names_.insert(std::move(t));
    }
    const auto taken = [&](const std::string& candidate) {
        return names_.count(candidate) != 0 || ListedIn(callNames, candidate);
    };
    std::string winner = name;
    if (taken(winner)) {
        // name_1 ... name_hint are known to be in the index, so the search
        // for the next copy of one form starts after them.
        uint32_t& hint = suffixHint_[name];
        bool contiguous = true;
        for (uint32_t k = hint + 1;; ++k) {
            winner = name + "_" + std::to_string(k);
            const bool indexed = names_.count(winner) != 0;
            if (!indexed && !ListedIn(callNames, winner)) {
                if (contiguous) hint = k;
                break;
            }
            if (contiguous && indexed)
                hint = k;
            else
                contiguous = false;
        }
    }
    callNames.push_back(winner);
    names_.insert(winner);  // it is listed right after
    return winner;
}

void FormFields::AddImportedFieldRef(int32_t kind, uint32_t value) {
    importedFieldList.push_back({kind, value});
}

void FormFields::InvalidateNameIndex() {
    names_.clear();
    namedCreated_ = 0;
    namedImported_ = 0;
    suffixHint_.clear();
}

IPtr<IPdfDict> FormFields::ResolveFieldDictH(uint32_t handle) {
    for (const AcroField& f : createdFields)
        if (f.handle == handle) return f.fieldDict;
    if (AcroField* f = FindImportedField(handle)) return f->fieldDict;
    return nullptr;
}

}  // namespace zorva
