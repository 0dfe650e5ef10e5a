/*
 * Keeps maps from field names to record positions, so that a lookup need not read every field.
 * Follow fills the maps for searching by name and FollowPlaces those keyed by parent; each has its
 * own cursor and reads just the records added since its last run. Entries are not updated when a
 * field is renamed, so whoever takes a candidate must check it with OwnName. When a list has
 * changed other than by growing at its end, Unread clears everything and reading starts over.
 */
#include "forms/field_name_index.h"

#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/unicode_text.h"

namespace zorva {

bool FieldNameIndex::OwnName(FormFields& fields, const Entry& entry, std::string& own) {
    const std::vector<AcroField>& list = entry.imported ? fields.importedFields : fields.createdFields;
    // An entry is good only while its position still holds the same handle; the bounds test must
    // come first, as the list may have become shorter.
    if (entry.pos >= list.size() || list[entry.pos].handle != entry.handle) return false;
    const AcroField& f = list[entry.pos];
    if (entry.imported) {
        if (f.widgetKid || !f.fieldDict) return false;
        own = PdfGetStr(fields.ImpDerefLocal(f.fieldDict->Get("T")));
        return true;
    }
    const IPtr<IPdfDict> dict = CreatedNameDict(fields, f);
    if (!dict) return false;
    own = PdfGetStr(dict->Get("T"));
    return true;
}

int64_t FieldNameIndex::FirstCreatedWithBytes(FormFields& fields, const std::string& bytes) {
    const std::vector<AcroField>& list = fields.createdFields;
    // Does not catch up by itself: unless the index covers the created list to its end, the answer
    // is kUnknown and the caller cannot rely on it. Moving 5 in 4, 5, 6 gives 4, 6, 5, where the
    // size is equal but the last handle shows the change.
    if (lookup_.created != list.size() || (!list.empty() && list.back().handle != lookup_.lastCreated))
        return kUnknown;
    int64_t first = kNone;
    std::string own;
    if (const std::vector<Entry>* entries = WithBytes(bytes))
        for (const Entry& e : *entries) {
            if (e.imported) continue;
            ++recordsRead;
            // One outdated candidate makes the whole answer unknown, since a renamed field may
            // also be missing under its new name.
            if (!OwnName(fields, e, own) || own != bytes) return kUnknown;
            if (first < 0 || e.pos < static_cast<size_t>(first)) first = static_cast<int64_t>(e.pos);
        }
    return first;
}

void FieldNameIndex::Forget() {
    byBytes_.clear();
    byText_.clear();
    byFullName_.clear();
    createdByScope_.clear();
    groupsByScope_.clear();
    importedRoots_.clear();
    // Both cursors go back with the maps; one left at 10 would keep the first ten records out of
    // the emptied maps.
    lookup_ = {};
    places_ = {};
}

size_t FieldNameIndex::Unread(const FormFields& fields, Cursor& cursor) {
    const auto moved = [](const std::vector<AcroField>& list, size_t seen, uint32_t last) {
        return seen > list.size() || (seen > 0 && list[seen - 1].handle != last);
    };
    if (moved(fields.createdFields, cursor.created, cursor.lastCreated) ||
        moved(fields.importedFields, cursor.imported, cursor.lastImported) ||
        cursor.groups > fields.fieldRoots.size())
        Forget();
    // The cursor is a reference to a member that Forget resets, so after clearing this counts
    // every record. Otherwise 3 read out of 5 gives 2.
    return fields.createdFields.size() - cursor.created + fields.importedFields.size() - cursor.imported;
}

template <typename AddEntry>
void FieldNameIndex::Read(FormFields& fields, Cursor& cursor, AddEntry add) {
    // Positions are read afresh each round: the lists are only borrowed here.
    std::string own;
    const auto readList = [&](const std::vector<AcroField>& list, bool imported, size_t& seen,
                              uint32_t& last) {
        for (; seen < list.size(); ++seen) {
            const Entry entry{imported, seen, list[seen].handle};
            // Noted even for records skipped below. Otherwise a widget kid at the end of the list
            // would look like a moved record to Unread, and the index would be rebuilt on each
            // call.
            last = entry.handle;
            if (!OwnName(fields, entry, own)) continue;
            ++recordsRead;
            add(entry, own);
        }
    };
    readList(fields.createdFields, false, cursor.created, cursor.lastCreated);
    readList(fields.importedFields, true, cursor.imported, cursor.lastImported);
}

void FieldNameIndex::Follow(TRuzuvAduDoc& doc, FormFields& fields) {
    // Must run before Read, as it may clear the maps and the cursor. The number includes records
    // without a name of their own, so it is an upper bound.
    const size_t coming = Unread(fields, lookup_);
    MakeRoom(byBytes_, coming);
    MakeRoom(byText_, coming);
    Read(fields, lookup_, [&](const Entry& entry, const std::string& own) {
        byBytes_[own].push_back(entry);
        byText_[U16FromPdfText(own)].push_back(entry);
        // Only a name of several parts can be asked for with a dot.
        std::u16string full = FullFieldName(doc, entry.handle);
        if (full.find(u'.') != std::u16string::npos) byFullName_[std::move(full)].push_back(entry);
    });
}

void FieldNameIndex::FollowPlaces(FormFields& fields) {
    MakeRoom(createdByScope_, Unread(fields, places_));
    Read(fields, places_, [&](const Entry& entry, const std::string& own) {
        if (!entry.imported)
            createdByScope_[ScopeKey(fields.LinkedParentOf(entry.handle), own)].push_back(entry);
        else if (fields.importedFields[entry.pos].parentHandle < 1)
            importedRoots_[own].push_back(entry);
    });
    // Groups are in neither record list, so they have a cursor of their own. One without a
    // dictionary is passed over but still counted as read.
    for (; places_.groups < fields.fieldRoots.size(); ++places_.groups) {
        ++recordsRead;
        const FieldRoot& group = fields.fieldRoots[places_.groups];
        if (group.groupDict)
            groupsByScope_[ScopeKey(fields.LinkedParentOf(group.handle),
                                    PdfGetStr(group.groupDict->Get("T")))]
                .push_back(places_.groups);
    }
}

}  // namespace zorva
