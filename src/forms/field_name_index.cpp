#include "forms/field_name_index.h"

#include "document/doc.h"
#include "document/imported_objects.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// Holds off draining the pending widgets while it lives.
class NoDrain {
public:
    explicit NoDrain(ImportedObjects& pending) : pending_(pending), was_(pending.annotDrainRunning) {
        pending_.annotDrainRunning = true;
    }
    ~NoDrain() { pending_.annotDrainRunning = was_; }
    NoDrain(const NoDrain&) = delete;
    NoDrain& operator=(const NoDrain&) = delete;

private:
    ImportedObjects& pending_;
    bool was_;
};

}  // namespace

bool FieldNameIndex::OwnName(FormFields& fields, const Entry& entry, std::string& own) {
    const std::vector<AcroField>& list = entry.imported ? fields.importedFields : fields.createdFields;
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

void FieldNameIndex::Forget() {
    byBytes_.clear();
    byText_.clear();
    byFullName_.clear();
    createdByScope_.clear();
    groupsByScope_.clear();
    importedRoots_.clear();
    seenCreated_ = 0;
    seenGroups_ = 0;
    seenImported_ = 0;
}

void FieldNameIndex::Follow(TRuzuvAduDoc& doc, FormFields& fields) {
    const auto moved = [](const std::vector<AcroField>& list, size_t seen, uint32_t last) {
        return seen > list.size() || (seen > 0 && list[seen - 1].handle != last);
    };
    if (moved(fields.createdFields, seenCreated_, lastCreated_) ||
        moved(fields.importedFields, seenImported_, lastImported_) || seenGroups_ > fields.fieldRoots.size())
        Forget();
    // Full names are read below through lookups that would drain the
    // pending widgets, handing out handles in the middle of whatever asked.
    const NoDrain noDrain(doc.Part<ImportedObjects>());
    // Positions are read afresh each round: building a full name may
    // not move records, but the lists are only borrowed here.
    std::string own;
    for (; seenCreated_ < fields.createdFields.size(); ++seenCreated_) {
        const Entry entry{false, seenCreated_, fields.createdFields[seenCreated_].handle};
        lastCreated_ = entry.handle;
        if (OwnName(fields, entry, own)) Add(doc, fields, entry, own);
    }
    for (; seenImported_ < fields.importedFields.size(); ++seenImported_) {
        const Entry entry{true, seenImported_, fields.importedFields[seenImported_].handle};
        lastImported_ = entry.handle;
        if (OwnName(fields, entry, own)) Add(doc, fields, entry, own);
    }
    for (; seenGroups_ < fields.fieldRoots.size(); ++seenGroups_) {
        ++recordsRead;
        const FieldRoot& group = fields.fieldRoots[seenGroups_];
        if (group.groupDict)
            groupsByScope_[ScopeKey(fields.LinkedParentOf(group.handle),
                                    PdfGetStr(group.groupDict->Get("T")))]
                .push_back(seenGroups_);
    }
}

void FieldNameIndex::Add(TRuzuvAduDoc& doc, FormFields& fields, const Entry& entry, const std::string& own) {
    ++recordsRead;
    byBytes_[own].push_back(entry);
    if (!entry.imported)
        createdByScope_[ScopeKey(fields.LinkedParentOf(entry.handle), own)].push_back(entry);
    else if (fields.importedFields[entry.pos].parentHandle < 1)
        importedRoots_[own].push_back(entry);
    byText_[U16FromPdfText(own)].push_back(entry);
    // Only a name of several parts can be asked for with a dot.
    std::u16string full = FullFieldName(doc, entry.handle);
    if (full.find(u'.') != std::u16string::npos) byFullName_[std::move(full)].push_back(entry);
}

}  // namespace zorva
