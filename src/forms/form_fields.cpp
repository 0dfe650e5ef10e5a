#include "forms/form_fields.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// The /T a dictionary holds itself; inherited or referenced names do not count.
std::string OwnName(const IPtr<IPdfDict>& dict) { return dict ? PdfGetStr(dict->Get("T")) : std::string(); }

bool ListedIn(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Replaces the dictionary's /Kids by a direct array without the references
// to pool number kidNum; a referenced array is not edited in place, since
// other objects may share it.
void DropKidRef(IPdfDict& parent, uint32_t kidNum, const ImportedObjects& pool) {
    const IPtr<IPdfArray> kids = DynamicIPtrCast<IPdfArray>(pool.Lookup(parent.Get("Kids")));
    if (!kids) return;
    IPtr<IPdfArray> kept = PdfArray();
    bool found = false;
    for (int32_t i = 0; i < kids->Count(); ++i) {
        const IPtr<IPdfObj> item = kids->Items(i);
        if (PdfGetRefNum(item) == kidNum) {
            found = true;
            continue;
        }
        kept->Add(item);
    }
    if (found) parent.Put("Kids", kept);
}

// name_k; a name in UTF-16 or UTF-8 gets the suffix in its own encoding.
std::string SuffixedName(const std::string& name, uint32_t k) {
    const std::string suffix = "_" + std::to_string(k);
    if (!IsMarkedPdfText(name)) return name + suffix;
    std::u16string text = U16FromPdfText(name);
    for (char c : suffix) text.push_back(static_cast<char16_t>(c));
    return PdfTextFromUnicode(text);
}

}  // namespace

void WidgetSize(const IPdfDict& field, double& w, double& h) {
    w = 0;
    h = 0;
    const IPtr<IPdfObj> rect = field.Get("Rect");
    if (rect && rect->Kind() == PdfObjKind::Array) {
        const IPdfArray& r = dynamic_cast<const IPdfArray&>(*rect);
        if (r.Count() >= 4) {
            w = std::fabs(PdfGetReal(r.Items(2), 0) - PdfGetReal(r.Items(0), 0));
            h = std::fabs(PdfGetReal(r.Items(3), 0) - PdfGetReal(r.Items(1), 0));
        }
    }
    // A rectangle from a file may be anything; a box must stay drawable.
    if (!(w > 0) || !std::isfinite(w)) w = 1;
    if (!(h > 0) || !std::isfinite(h)) h = 1;
}

IPtr<IPdfDict> CreatedNameDict(const FormFields& fields, const AcroField& f) {
    if (f.ownGroupIndex >= 0 && static_cast<size_t>(f.ownGroupIndex) < fields.fieldRoots.size())
        return fields.fieldRoots[static_cast<size_t>(f.ownGroupIndex)].groupDict;
    return f.groupIndex >= 0 ? nullptr : f.fieldDict;
}

int32_t FieldHandleIndex::Find(const std::vector<AcroField>& list, uint32_t handle) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        Follow(list);
        const auto it = at_.find(handle);
        if (it == at_.end()) return -1;
        if (it->second < list.size() && list[it->second].handle == handle)
            return static_cast<int32_t>(it->second);
        Forget();  // the list changed under the index
    }
    return -1;
}

void FieldHandleIndex::Forget() {
    at_.clear();
    seen_ = 0;
}

void FieldHandleIndex::Follow(const std::vector<AcroField>& list) {
    if (seen_ > list.size() ||
        (seen_ > 0 && (list.front().handle != firstHandle_ || list[seen_ - 1].handle != lastHandle_)))
        Forget();
    for (; seen_ < list.size(); ++seen_) at_.emplace(list[seen_].handle, seen_);
    if (!list.empty()) {
        firstHandle_ = list.front().handle;
        lastHandle_ = list.back().handle;
    }
}

uint32_t FieldLinkIndex::Find(const std::vector<FieldParentLink>& links, uint32_t child) {
    if (seen_ > links.size() ||
        (seen_ > 0 && (links[seen_ - 1].parent != last_.parent || links[seen_ - 1].child != last_.child)))
        Forget();
    for (; seen_ < links.size(); ++seen_) at_.emplace(links[seen_].child, seen_);
    if (!links.empty()) last_ = links.back();
    const auto it = at_.find(child);
    // The list is edited elsewhere only with InvalidateNameIndex; a position
    // that no longer holds the child answers no link rather than a wrong one.
    if (it == at_.end() || it->second >= links.size() || links[it->second].child != child) return 0;
    return links[it->second].parent;
}

void FieldLinkIndex::Forget() {
    at_.clear();
    seen_ = 0;
}

void GroupHandleIndex::Follow(const std::vector<FieldRoot>& roots) {
    if (seen_ > roots.size()) Forget();
    for (; seen_ < roots.size(); ++seen_) at_[roots[seen_].handle].push_back(seen_);
}

int32_t GroupHandleIndex::Find(const std::vector<FieldRoot>& roots, uint32_t handle) {
    Follow(roots);
    const auto it = at_.find(handle);
    if (it == at_.end()) return -1;
    for (size_t at : it->second)
        if (at < roots.size() && roots[at].handle == handle && !roots[at].dropped)
            return static_cast<int32_t>(at);
    return -1;
}

bool GroupHandleIndex::Holds(const std::vector<FieldRoot>& roots, uint32_t handle) {
    Follow(roots);
    const auto it = at_.find(handle);
    if (it == at_.end()) return false;
    for (size_t at : it->second)
        if (at < roots.size() && roots[at].handle == handle) return true;
    return false;
}

void GroupHandleIndex::Forget() {
    at_.clear();
    seen_ = 0;
}

void GroupMemberIndex::Follow(const std::vector<AcroField>& list) {
    if (seen_ > list.size() || (seen_ > 0 && list[seen_ - 1].handle != lastHandle_)) Forget();
    for (; seen_ < list.size(); ++seen_)
        if (list[seen_].groupIndex >= 0) at_[list[seen_].groupIndex].push_back(seen_);
    if (seen_ > 0) lastHandle_ = list[seen_ - 1].handle;
}

const std::vector<size_t>& GroupMemberIndex::Members(const std::vector<AcroField>& list, int32_t g) {
    static const std::vector<size_t> kNone;
    for (int attempt = 0; attempt < 2; ++attempt) {
        Follow(list);
        const auto it = at_.find(g);
        if (it == at_.end()) return kNone;
        // A record that left the group where the index did not see it
        // means the list changed under the index.
        if (std::all_of(it->second.begin(), it->second.end(),
                        [&](size_t at) { return at < list.size() && list[at].groupIndex == g; }))
            return it->second;
        Forget();
    }
    return kNone;
}

void GroupMemberIndex::Joined(const std::vector<AcroField>& list, size_t pos) {
    // A record not seen yet is read with its group when the index follows.
    if (pos >= seen_ || pos >= list.size() || list[pos].groupIndex < 0) return;
    std::vector<size_t>& members = at_[list[pos].groupIndex];
    members.insert(std::lower_bound(members.begin(), members.end(), pos), pos);
}

void GroupMemberIndex::Forget() {
    at_.clear();
    seen_ = 0;
    lastHandle_ = 0;
}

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
    fieldParentLinks.clear();
    lastFieldHandle = 0;
    barcodeCaptions.clear();
    qualifiedNameBuf.clear();
    calcOrderBuf.clear();
    impFieldCursor = 1;
    impKidCursor = static_cast<int32_t>(kImportedKidHandleBase);
    importedFieldList.clear();
    formFontNames.clear();
    formFontObjs.clear();
    sourceKids.clear();
    regenFontObjNum = 0;
    // Handles start again at 1: a template or mark asked for the old
    // document must not land on the new one's field of the same number.
    hasSigField = false;
    sigAPRequested = false;
    sigAPField = 0;
    sigAPTemplate = 0;
    std::fill(std::begin(sigIconRect), std::end(sigIconRect), 0.0);
    sigIconPending = false;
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
        return FindFieldIdxByHandle(h) >= 0 || groupAt_.Holds(fieldRoots, h) ||
               (meetsOtherRange(h) && importedAt_.Find(importedFields, h) >= 0);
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

void FormFields::LinkImportedChild(uint32_t child, uint32_t parent) {
    if (child == 0 || parent == 0 || child == parent) return;
    AcroField* childRec = nullptr;
    AcroField* parentRec = nullptr;
    for (auto it = importedFields.rbegin(); it != importedFields.rend(); ++it) {
        if (it->handle == child) childRec = &*it;
        if (it->handle == parent) parentRec = &*it;
    }
    if (!childRec || !parentRec) return;
    childRec->parentHandle = static_cast<int32_t>(parent);
    parentRec->kidHandles.push_back(static_cast<int32_t>(child));
    // The child's full name now starts with its parent's.
    if (nameIndex.Covers(true, static_cast<size_t>(childRec - importedFields.data()))) nameIndex.Forget();
}

AcroField* FormFields::FindImportedField(uint32_t handle) {
    if (AnnotDrainDue(doc_)) ImportPendingAnnotations(doc_, 0);
    // Handles of imported records are unique (see AllocImportedFieldHandle).
    const int32_t at = importedAt_.Find(importedFields, handle);
    return at >= 0 ? &importedFields[static_cast<size_t>(at)] : nullptr;
}

bool FormFields::DeleteImportedFieldH(uint32_t handle) {
    const AcroField* field = FindImportedField(handle);
    if (!field) return false;
    // The field goes with everything below it; a kid listed twice goes once.
    std::vector<uint32_t> doomed{handle};
    for (size_t at = 0; at < doomed.size() && doomed.size() < importedFields.size() + 1; ++at) {
        const AcroField* rec = FindImportedField(doomed[at]);
        if (!rec || rec->widgetKid) continue;
        for (int32_t kid : rec->kidHandles)
            if (std::find(doomed.begin(), doomed.end(), static_cast<uint32_t>(kid)) == doomed.end())
                doomed.push_back(static_cast<uint32_t>(kid));
    }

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
        // A field under an imported parent leaves its parent's /Kids too.
        if (rec->parentHandle >= 1) {
            const uint32_t kidHandle = rec->handle;
            const uint32_t kidNum = rec->poolObjNum;
            if (AcroField* parent = FindImportedField(static_cast<uint32_t>(rec->parentHandle))) {
                auto& kids = parent->kidHandles;
                const auto at = std::find(kids.begin(), kids.end(), static_cast<int32_t>(kidHandle));
                if (at != kids.end()) kids.erase(at);
                // The writer follows the pooled parent's /Kids: a reference
                // left there would write the deleted widget again.
                if (kidNum != 0 && parent->fieldDict)
                    DropKidRef(*parent->fieldDict, kidNum, doc_.Part<ImportedObjects>());
            }
        }
    }
    for (uint32_t h : doomed) {
        const auto at = std::find_if(importedFields.begin(), importedFields.end(),
                                     [h](const AcroField& f) { return f.handle == h; });
        if (at != importedFields.end()) importedFields.erase(at);
    }
    if (lastFieldHandle == handle) lastFieldHandle = 0;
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
            winner = SuffixedName(name, k);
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
    nameIndex.Forget();
    createdAt_.Forget();
    importedAt_.Forget();
    linkedParent_.Forget();
    groupAt_.Forget();
    groupMembers_.Forget();
    names_.clear();
    namedCreated_ = 0;
    namedImported_ = 0;
    suffixHint_.clear();
}

IPtr<IPdfDict> FormFields::ResolveFieldDictH(uint32_t handle) {
    if (AnnotDrainDue(doc_)) ImportPendingAnnotations(doc_, 0);
    if (const int32_t at = FindFieldIdxByHandle(handle); at >= 0) {
        const AcroField& f = createdFields[static_cast<size_t>(at)];
        if (f.ownGroupIndex >= 0 && static_cast<size_t>(f.ownGroupIndex) < fieldRoots.size())
            return fieldRoots[static_cast<size_t>(f.ownGroupIndex)].groupDict;
        return f.fieldDict;
    }
    if (const int32_t g = groupAt_.Find(fieldRoots, handle); g >= 0)
        return fieldRoots[static_cast<size_t>(g)].groupDict;
    if (AcroField* f = FindImportedField(handle)) return f->fieldDict;
    return nullptr;
}

IPtr<IPdfObj> FormFields::ImpDerefLocal(const IPtr<IPdfObj>& obj) const {
    return doc_.Part<ImportedObjects>().Lookup(obj);
}

IPtr<IPdfObj> FormFields::FieldGetInh(uint32_t handle, const char* key) {
    if (AcroField* rec = FindImportedField(handle)) {
        // A parent cycle ends here too.
        for (int step = 0; step < 32 && rec; ++step) {
            if (rec->fieldDict)
                if (IPtr<IPdfObj> v = rec->fieldDict->Get(key)) return ImpDerefLocal(v);
            if (rec->parentHandle < 1) return nullptr;
            rec = FindImportedField(static_cast<uint32_t>(rec->parentHandle));
        }
        return nullptr;
    }
    const IPtr<IPdfDict> dict = ResolveFieldDictH(handle);
    if (!dict) return nullptr;
    if (IPtr<IPdfObj> v = dict->Get(key)) return v;
    // A further widget of a group takes the field entries of its group,
    // which the writer makes its parent.
    const int32_t at = FindFieldIdxByHandle(handle);
    if (at < 0) return nullptr;
    const int32_t g = createdFields[static_cast<size_t>(at)].groupIndex;
    if (g < 0 || static_cast<size_t>(g) >= fieldRoots.size()) return nullptr;
    return fieldRoots[static_cast<size_t>(g)].groupDict->Get(key);
}

AcroField* FormFields::FindFieldSlot(uint32_t handle) {
    if (const int32_t at = FindFieldIdxByHandle(handle); at >= 0)
        return &createdFields[static_cast<size_t>(at)];
    return FindImportedField(handle);
}

int32_t FormFields::FindFieldIdxByHandle(uint32_t handle) const {
    return createdAt_.Find(createdFields, handle);
}

int32_t FieldKindOf(const std::string& ft, int64_t flags) {
    if (ft == "Btn") {
        if (flags & kFfPushButton) return kFieldPushButton;
        return (flags & kFfRadio) ? kFieldRadioButton : kFieldCheckBox;
    }
    if (ft == "Ch") return (flags & kFfCombo) ? kFieldComboBox : kFieldListBox;
    if (ft == "Tx") return kFieldText;
    if (ft == "Sig") return kFieldSignature;
    return kFieldUnknown;
}

int32_t FormFields::FieldKindH(uint32_t handle) {
    if (!ResolveFieldDictH(handle)) return kFieldUnknown;
    const IPtr<IPdfObj> flags = FieldGetInh(handle, "Ff");
    return FieldKindOf(PdfGetName(FieldGetInh(handle, "FT")), PdfGetInt(flags, 0));
}

uint32_t FormFields::LinkedParentOf(uint32_t handle) const {
    return linkedParent_.Find(fieldParentLinks, handle);
}

const std::vector<size_t>& FormFields::GroupMembers(int32_t g) { return groupMembers_.Members(createdFields, g); }

bool FormFields::LiveGroupHas(uint32_t handle) { return groupAt_.Find(fieldRoots, handle) >= 0; }

namespace {

// Whether a dictionary holding field entries names a field of that kind.
bool SameKind(const IPdfDict& dict, const std::string& type, int32_t kind) {
    const IPtr<IPdfObj> flags = dict.Get("Ff");
    return PdfGetName(dict.Get("FT")) == type && FieldKindOf(type, PdfGetInt(flags, 0)) == kind;
}

}  // namespace

int32_t FormFields::ResolveFieldGroup(const std::string& name, int32_t parent, const std::string& type,
                                      int32_t kind) {
    if (parent >= 1) {
        const int32_t at = FindFieldIdxByHandle(static_cast<uint32_t>(parent));
        if (at < 0) return -1;
        const AcroField& f = createdFields[static_cast<size_t>(at)];
        if (f.ownGroupIndex >= 0) return f.ownGroupIndex;
        if (!f.fieldDict || !SameKind(*f.fieldDict, type, kind)) return -1;
        return PromoteFieldToGroup(static_cast<size_t>(at));
    }
    if (name.empty()) return -1;
    // A field under a group field lives in another name space.
    const NamedInScope named = FieldsNamedIn(0, name);
    for (size_t i : named.groups) {
        const FieldRoot& g = fieldRoots[i];
        if (!g.dropped && SameKind(*g.groupDict, type, kind)) return static_cast<int32_t>(i);
    }
    for (size_t i : named.created) {
        const AcroField& f = createdFields[i];
        if (f.ownGroupIndex >= 0 || !f.hasWidget || !f.fieldDict) continue;
        if (SameKind(*f.fieldDict, type, kind)) return PromoteFieldToGroup(i);
    }
    return -1;
}

FormFields::NamedInScope FormFields::FieldsNamedIn(uint32_t scope, const std::string& name) {
    NamedInScope out;
    std::string own;
    const auto holds = [&](const FieldNameIndex::Entry& e) {
        ++nameIndex.recordsRead;
        return FieldNameIndex::OwnName(*this, e, own) && own == name;
    };
    // An answer that no longer holds the name or the scope means the lists
    // changed where the index did not see it: it is built again once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        nameIndex.FollowPlaces(*this);
        out = {};
        bool stale = false;
        if (const auto* entries = nameIndex.CreatedInScope(scope, name))
            for (const FieldNameIndex::Entry& e : *entries) {
                if (holds(e) && LinkedParentOf(e.handle) == scope)
                    out.created.push_back(e.pos);
                else
                    stale = true;
            }
        if (const auto* groups = nameIndex.GroupsInScope(scope, name))
            for (size_t i : *groups) {
                ++nameIndex.recordsRead;
                const FieldRoot& g = fieldRoots[i];
                if (g.groupDict && PdfGetStr(g.groupDict->Get("T")) == name &&
                    LinkedParentOf(g.handle) == scope)
                    out.groups.push_back(i);
                else
                    stale = true;
            }
        if (const auto* roots = scope == 0 ? nameIndex.ImportedRoots(name) : nullptr)
            for (const FieldNameIndex::Entry& e : *roots) {
                if (holds(e) && importedFields[e.pos].parentHandle < 1)
                    out.importedRoot = true;
                else
                    stale = true;
            }
        if (!stale) break;
        nameIndex.Forget();
    }
    // First match in list order, as a walk of the lists finds it.
    std::sort(out.created.begin(), out.created.end());
    std::sort(out.groups.begin(), out.groups.end());
    return out;
}

int32_t FormFields::PromoteFieldToGroup(size_t index) {
    AcroField& f = createdFields[index];
    IPtr<IPdfDict> group = PdfDict();
    for (const char* key : {"T", "FT", "V", "DV", "Ff", "MaxLen"}) {
        if (IPtr<IPdfObj> v = f.fieldDict->Get(key)) {
            group->Put(key, v);
            f.fieldDict->Drop(key);
        }
    }
    fieldRoots.push_back({group, 0, f.handle});
    const auto at = static_cast<int32_t>(fieldRoots.size() - 1);
    f.groupIndex = at;
    f.ownGroupIndex = at;
    groupMembers_.Joined(createdFields, index);
    return at;
}

}  // namespace zorva
