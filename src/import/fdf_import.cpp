/*
 * Reads FDF bytes as a source document, checks the way down to /Fields and writes the values found
 * there into the document's form fields. Building the walk indexes the document's fields by name;
 * Walk then descends through /Kids, joining names with dots, and each named node without kids is
 * looked up and, if found, handed to Apply. Index entries hold positions in the created and
 * imported record lists, so those lists must keep their order while a walk lives. The checks that
 * can refuse the data come before the walk is built, which is the first step to touch the
 * document.
 */
#include "import/fdf_import.h"

#include <algorithm>
#include <functional>

#include "document/doc.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/byte_stream.h"
#include "reader/source_doc.h"

namespace zorva {

namespace {

// Up to this many records up a field's parent chain make its full name, as
// the full-name query counts them.
constexpr int kMaxNameParts = 32;

// References are not followed, so callers resolve the object first.
IPtr<IPdfDict> AsDict(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Dict ? DynamicIPtrCast<IPdfDict>(obj) : nullptr;
}

IPtr<IPdfArray> AsArray(const IPtr<IPdfObj>& obj) {
    return obj && obj->Kind() == PdfObjKind::Array ? DynamicIPtrCast<IPdfArray>(obj) : nullptr;
}

// Needs the object as stored: once resolved, it no longer shows that it was reached by reference.
bool IsRef(const IPtr<IPdfObj>& obj) { return obj && obj->Kind() == PdfObjKind::Ref; }

// Names are gathered while climbing from field to root, hence the reversal. Empty names leave no
// stray dot: "zip", "", "addr" gives "addr.zip".
std::string JoinRootFirst(const std::vector<std::string>& leafFirst) {
    std::string out;
    for (auto it = leafFirst.rbegin(); it != leafFirst.rend(); ++it) {
        if (it->empty()) continue;
        if (!out.empty()) out += '.';
        out += *it;
    }
    return out;
}

}  // namespace

// Picks a power of two of at least twice the names: 100 names need 200 slots and get 256. The
// table is never made smaller.
void FdfFieldWalk::NameTable::Reserve(size_t names) {
    entries_.reserve(names);
    size_t slots = 16;
    while (slots < 2 * names && slots < (size_t{1} << 31)) slots *= 2;
    if (slots > slots_.size()) Grow(slots);
}

// Starts at the hash and steps to the next slot until it meets the name or a free slot. The mask
// works only with a power of two, and without a free slot a missing name would be searched for
// without end.
size_t FdfFieldWalk::NameTable::SlotOf(const std::string& name, size_t hash) const {
    const size_t mask = slots_.size() - 1;
    const uint32_t tag = TagOf(hash);
    for (size_t at = hash & mask;; at = (at + 1) & mask) {
        const Slot& slot = slots_[at];
        if (slot.held == 0) return at;
        // Settles nearly all mismatches without touching the entries. Different hashes can share a
        // tag, so the full hash and the name are compared after it.
        if (slot.tag != tag) continue;
        const Entry& e = entries_[slot.held - 1];
        if (e.hash == hash && e.name == name) return at;
    }
}

// Drops the old slots and files each entry again by its stored hash. The entries stay where they
// are, but slot positions taken earlier are void.
void FdfFieldWalk::NameTable::Grow(size_t slots) {
    slots_.assign(slots, Slot{});
    for (size_t i = 0; i < entries_.size(); ++i)
        slots_[SlotOf(entries_[i].name, entries_[i].hash)] = {static_cast<uint32_t>(i + 1), TagOf(entries_[i].hash)};
}

FdfFieldWalk::Named& FdfFieldWalk::NameTable::At(const std::string& name) {
    // Half the slots stay free, so every probe ends at a free slot soon.
    if (2 * (entries_.size() + 1) > slots_.size()) Grow(std::max<size_t>(16, 2 * slots_.size()));
    // Computed after the growth check, since growing moves the slots. With 16 slots, the call made
    // at 8 entries grows the table to 32, as 2 * 9 exceeds 16.
    const size_t hash = std::hash<std::string>{}(name);
    const size_t at = SlotOf(name, hash);
    if (slots_[at].held == 0) {
        // Added before the slot is filled, so that the new size is the entry's number counted from
        // 1; 0 stays the mark of a free slot.
        entries_.push_back({hash, name, {}});
        slots_[at] = {static_cast<uint32_t>(entries_.size()), TagOf(hash)};
    }
    return entries_[slots_[at].held - 1].named;
}

const FdfFieldWalk::Named* FdfFieldWalk::NameTable::Find(const std::string& name) const {
    // SlotOf cannot work on a table without slots: its mask would wrap round and it would read
    // past the end.
    if (slots_.empty()) return nullptr;
    const uint32_t held = slots_[SlotOf(name, std::hash<std::string>{}(name))].held;
    return held == 0 ? nullptr : &entries_[held - 1].named;
}

FdfFieldWalk::FdfFieldWalk(TRuzuvAduDoc& doc, PdfSourceDoc& source, size_t listed)
    : doc_(doc), source_(source) {
    visited_.reserve(listed);
    held_.reserve(listed);
    BuildIndex();
}

// Files created fields before imported ones. The first field of a full name keeps it, so a created
// field wins over an imported one of the same name.
void FdfFieldWalk::BuildIndex() {
    // Has to come first: the sizes and positions taken below describe the lists as they stand
    // after it.
    DrainPendingFields(doc_);
    FormFields& fields = doc_.Part<FormFields>();
    // Sized once: rehashing a map of thousands of names costs more than
    // filling it.
    byName_.Reserve(fields.createdFields.size() + fields.importedFields.size());
    // Handle 0 marks a name not yet taken. With "home.zip" and "work.zip", the second field finds
    // "zip" taken and marks it shared, which bars it from lookup by partial name.
    const auto add = [&](const std::string& partial, const std::string& full, const Target& target) {
        if (Named& byFull = byName_.At(full); byFull.full.handle == 0) byFull.full = target;
        // Looked up after the full name's entry is done with: an add may move entries.
        Named& byPartial = byName_.At(partial);
        if (byPartial.partial.handle == 0)
            byPartial.partial = target;
        else
            byPartial.partialShared = true;
    };
    uint64_t& read = fields.nameIndex.recordsRead;

    // The fields the lookup by name knows, in its order, each under the
    // names the full-name query gives them. Parents are found through the
    // form's own handle indexes, which outlive the call.
    const auto groupDict = [&](int32_t g) -> IPtr<IPdfDict> {
        return g >= 0 && static_cast<size_t>(g) < fields.fieldRoots.size()
                   ? fields.fieldRoots[static_cast<size_t>(g)].groupDict
                   : nullptr;
    };
    std::vector<std::string> parts;
    for (size_t i = 0; i < fields.createdFields.size(); ++i) {
        const AcroField& f = fields.createdFields[i];
        ++read;
        const IPtr<IPdfDict> own = f.ownGroupIndex >= 0 ? groupDict(f.ownGroupIndex) : f.fieldDict;
        const std::string partial = own ? PdfGetStr(own->Get("T")) : std::string();
        // A field without a name of its own gets no entry, even if its parents have names.
        if (partial.empty()) continue;
        parts.clear();
        const AcroField* rec = &f;
        uint32_t h = f.handle;
        // The cap also ends a climb through parents that form a loop.
        for (int step = 0; step < kMaxNameParts && rec; ++step) {
            const IPtr<IPdfDict> dict = rec->groupIndex >= 0 ? groupDict(rec->groupIndex) : rec->fieldDict;
            if (!dict) break;
            parts.push_back(PdfGetStr(dict->Get("T")));
            // A root field's full name is its own name: only linked fields climb.
            h = fields.LinkedParentOf(h);
            if (h == 0) break;
            ++read;
            const int32_t at = fields.FindFieldIdxByHandle(h);
            rec = at >= 0 ? &fields.createdFields[static_cast<size_t>(at)] : nullptr;
        }
        add(partial, JoinRootFirst(parts), {f.handle, false, i});
    }
    for (size_t i = 0; i < fields.importedFields.size(); ++i) {
        const AcroField& f = fields.importedFields[i];
        ++read;
        // Widget kids get no entry of their own; the value goes to their parent, which reaches
        // them through kidHandles.
        if (f.widgetKid || !f.fieldDict) continue;
        const std::string partial = PdfGetStr(fields.ImpDerefLocal(f.fieldDict->Get("T")));
        if (partial.empty()) continue;
        parts.clear();
        const AcroField* rec = &f;
        for (int step = 0; step < kMaxNameParts && rec; ++step) {
            // A record without a dictionary adds no name, but the climb goes on to its parent.
            if (rec->fieldDict) parts.push_back(PdfGetStr(fields.ImpDerefLocal(rec->fieldDict->Get("T"))));
            if (rec->parentHandle < 1) break;
            ++read;
            rec = fields.FindImportedField(static_cast<uint32_t>(rec->parentHandle));
        }
        add(partial, JoinRootFirst(parts), {f.handle, true, i});
    }
}

// With "addr.zip" as the form's sole "zip", an FDF field "form.zip" misses by full name and still
// finds it by partial name. If two fields share "zip", the result is an empty target and the value
// is dropped.
FdfFieldWalk::Target FdfFieldWalk::Lookup(const std::string& fullName, const std::string& partial) const {
    const Named* named = byName_.Find(fullName);
    if (named && named->full.handle != 0) return named->full;
    if (partial.empty()) return {};
    // When both names are equal, the entry found above already holds the partial name's answer.
    if (partial != fullName) named = byName_.Find(partial);
    if (!named || named->partialShared) return {};
    return named->partial;
}

void FdfFieldWalk::Walk(const IPtr<IPdfObj>& node, const std::string& prefix, int depth, bool shared) {
    const IPtr<IPdfDict> dict = AsDict(source_.Deref(node));
    if (!dict) return;
    if (shared || IsRef(node)) {
        // Recorded before the kids are walked, so a cycle leading back here stops at once.
        if (!visited_.insert(dict.get()).second) return;
        // visited_ compares bare addresses. Holding the dictionary keeps it alive, so its address
        // cannot pass to another object during the walk.
        held_.push_back(dict);
    }

    const std::string partial = PdfGetStr(source_.DerefKey(dict, "T"));
    // A node without a name adds no level: below "addr", a kid "zip" becomes "addr.zip" and an
    // unnamed kid stays "addr".
    const std::string fullName = partial.empty() ? prefix : prefix.empty() ? partial : prefix + "." + partial;
    if (const IPtr<IPdfArray> kids = AsArray(source_.DerefKey(dict, "Kids"))) {
        // A node with kids is a name only: its own /V is not applied.
        if (depth >= kMaxDepth) return;
        // Asks for the entry as stored, since DerefKey above has already followed the reference.
        const bool kidsShared = IsRef(dict->Get("Kids"));
        for (int32_t i = 0; i < kids->Count(); ++i) Walk(kids->Items(i), fullName, depth + 1, kidsShared);
        return;
    }
    if (fullName.empty()) return;
    // The value as stored: a reference gives no text.
    const IPtr<IPdfObj> value = dict->Get("V");
    std::string text = PdfGetStr(value);
    // Button states are stored as names rather than strings, so a name serves as text too.
    if (text.empty()) text = PdfGetName(value);
    if (const Target target = Lookup(fullName, partial); target.handle != 0) Apply(target, value, text);
}

IPtr<IPdfDict> FdfFieldWalk::ValueDict(const Target& target) {
    FormFields& fields = doc_.Part<FormFields>();
    ++fields.nameIndex.recordsRead;
    if (!target.imported) {
        // A widget of a group keeps its value in the group.
        const AcroField& f = fields.createdFields[target.pos];
        const int32_t g = f.groupIndex;
        if (g >= 0 && static_cast<size_t>(g) < fields.fieldRoots.size())
            return fields.fieldRoots[static_cast<size_t>(g)].groupDict;
        return f.fieldDict;
    }
    // Imported records in the index are never widget kids: each holds its own value.
    return fields.importedFields[target.pos].fieldDict;
}

// Gives the /FT name, or an empty string if none is found, which Apply treats like a text field.
// For an imported field the nearest record up the parent chain that has the entry decides.
std::string FdfFieldWalk::FieldType(const Target& target) {
    if (!target.imported) {
        const IPtr<IPdfDict> dict = ValueDict(target);
        return dict ? PdfGetName(dict->Get("FT")) : std::string();
    }
    // The type may sit on a parent field, as any inheritable entry may.
    FormFields& fields = doc_.Part<FormFields>();
    const AcroField* rec = &fields.importedFields[target.pos];
    for (int step = 0; step < kMaxNameParts && rec; ++step) {
        if (rec->fieldDict)
            if (const IPtr<IPdfObj> ft = rec->fieldDict->Get("FT")) return PdfGetName(fields.ImpDerefLocal(ft));
        if (rec->parentHandle < 1) break;
        ++fields.nameIndex.recordsRead;
        rec = fields.FindImportedField(static_cast<uint32_t>(rec->parentHandle));
    }
    return {};
}

// An array is written as a list of strings whatever the field's type; other values are handled by
// type.
void FdfFieldWalk::Apply(const Target& target, const IPtr<IPdfObj>& value, const std::string& text) {
    const IPtr<IPdfDict> dict = ValueDict(target);
    if (!dict) return;
    if (const IPtr<IPdfArray> items = AsArray(value)) {
        // A new array with new strings is built, so the field's value holds no reference into the
        // FDF source, whose object numbers mean nothing in the document.
        IPtr<IPdfArray> strings = PdfArray();
        for (int32_t i = 0; i < items->Count(); ++i)
            strings->Add(PdfLitStr(PdfGetStr(source_.Deref(items->Items(i)))));
        dict->Put("V", strings);
        return;
    }
    const std::string type = FieldType(target);
    if (type == "Btn") {
        ApplyButton(target, text);
        return;
    }
    // Signature values are no text.
    if (type == "Sig") return;
    dict->Put("V", PdfLitStr(text));
    // A changed imported field gets new appearances at save, for each of its widgets.
    if (target.imported) {
        FormFields& fields = doc_.Part<FormFields>();
        fields.importedFields[target.pos].apDirty = true;
        const std::vector<int32_t> kids = fields.importedFields[target.pos].kidHandles;
        for (int32_t kid : kids)
            if (AcroField* k = fields.FindImportedField(static_cast<uint32_t>(kid))) k->apDirty = true;
    }
}

// A created button takes the state name as it is. An imported one without kids is switched on by
// any text but "Off" or an empty one. With kids, the text selects the widget whose on state has
// that name.
void FdfFieldWalk::ApplyButton(const Target& target, const std::string& text) {
    if (!target.imported) {
        SetCreatedBtnValueH(doc_, target.handle, text);
        return;
    }
    FormFields& fields = doc_.Part<FormFields>();
    const std::vector<int32_t> kids = fields.importedFields[target.pos].kidHandles;
    if (kids.empty()) {
        SetImportedBtnState(doc_, target.handle, !text.empty() && text != "Off");
        return;
    }
    for (int32_t kid : kids) {
        const AcroField* k = fields.FindImportedField(static_cast<uint32_t>(kid));
        if (!k) continue;
        ++fields.nameIndex.recordsRead;
        // For a group whose widgets are named "1" and "2", the text "2" switches on the second
        // through its own handle, and the search ends there.
        if (WidgetOnStateName(doc_, k->fieldDict) == text) {
            SetImportedBtnState(doc_, static_cast<uint32_t>(kid), true);
            return;
        }
    }
    // No widget has this state name, as is usual for "Off", so the field itself is switched off.
    SetImportedBtnState(doc_, target.handle, false);
}

bool ImportFDFData(TRuzuvAduDoc& doc, const std::string& bytes, std::string& reason) {
    if (bytes.empty()) {
        reason = "The FDF data is empty!";
        return false;
    }
    PdfSourceDoc source(NewMemoryStreamFrom(bytes.data(), bytes.size()), "", false);
    // Tested before the trailer is used, as the trailer is read below without a null check.
    if (!source.usable) {
        reason = "The data is no FDF file: it holds no readable objects!";
        return false;
    }
    if (source.cryptRefusal != CryptRefusal::None) {
        reason = "The FDF data is encrypted and does not open with the empty password!";
        return false;
    }
    const IPtr<IPdfDict> catalog = AsDict(source.Deref(source.Trailer()->Get("Root")));
    if (!catalog) {
        reason = "The FDF data has no catalog!";
        return false;
    }
    const IPtr<IPdfDict> fdf = AsDict(source.DerefKey(catalog, "FDF"));
    if (!fdf) {
        reason = "The FDF data has no /FDF dictionary!";
        return false;
    }
    const IPtr<IPdfArray> list = AsArray(source.DerefKey(fdf, "Fields"));
    if (!list) {
        reason = "The /FDF dictionary has no /Fields array!";
        return false;
    }
    // The count is held at 0 or above because a negative one would turn into a huge size_t. The
    // walk keeps a reference to source, and being declared later it is destroyed first.
    FdfFieldWalk walk(doc, source, static_cast<size_t>(std::max<int32_t>(list->Count(), 0)));
    // If /Fields is an object of its own, a /Kids entry could refer to the same array, so its
    // direct dictionaries must be tracked as well.
    const bool listShared = IsRef(fdf->Get("Fields"));
    for (int32_t i = 0; i < list->Count(); ++i) walk.Walk(list->Items(i), std::string(), 0, listShared);
    return true;
}

}  // namespace zorva
