#include "forms/field_delete.h"

#include <algorithm>
#include <iterator>

#include "document/doc.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"

namespace zorva {

namespace {

// Whether a created record or a live group still answers to the handle.
bool Answers(FormFields& fields, uint32_t handle) {
    return fields.FindFieldIdxByHandle(handle) >= 0 || fields.LiveGroupHas(handle);
}

}  // namespace

void EraseCreatedField(TRuzuvAduDoc& doc, size_t position) {
    FormFields& fields = doc.Part<FormFields>();
    const uint32_t handle = fields.createdFields[position].handle;
    const int32_t group = fields.createdFields[position].groupIndex;
    // A group without widgets would still answer to the handle it shares
    // with its first widget and be written with empty /Kids.
    bool widgetsLeft = false;
    if (group >= 0 && static_cast<size_t>(group) < fields.fieldRoots.size()) {
        const std::vector<size_t>& members = fields.GroupMembers(group);
        widgetsLeft = members.size() > 1 || (members.size() == 1 && members.front() != position);
    }
    fields.createdFields.erase(fields.createdFields.begin() + static_cast<std::ptrdiff_t>(position));
    if (fields.lastFieldHandle == handle) fields.lastFieldHandle = 0;
    fields.barcodeCaptions.erase(handle);

    if (group >= 0 && static_cast<size_t>(group) < fields.fieldRoots.size() && !widgetsLeft)
        fields.fieldRoots[static_cast<size_t>(group)].dropped = true;
    // Links are kept by handle; one whose end answers no more would hide
    // its other end from /Fields or name nothing.
    std::erase_if(fields.fieldParentLinks, [&fields](const FieldParentLink& link) {
        return !Answers(fields, link.parent) || !Answers(fields, link.child);
    });
    fields.InvalidateNameIndex();
}

bool DeleteFieldH(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (const int32_t at = fields.FindFieldIdxByHandle(handle); at >= 0) {
        EraseCreatedField(doc, static_cast<size_t>(at));
        return true;
    }
    DrainPendingFields(doc);
    return fields.FindImportedField(handle) && fields.DeleteImportedFieldH(handle);
}

bool DeleteFieldByNameH(TRuzuvAduDoc& doc, const std::string& name) {
    FormFields& fields = doc.Part<FormFields>();
    // The lookup index names the records of the name while it covers every
    // created record; after a deletion it is stale, and one walk costs less
    // than building it again.
    const int64_t at = fields.nameIndex.FirstCreatedWithBytes(fields, name);
    if (at >= 0) return DeleteFieldH(doc, fields.createdFields[static_cast<size_t>(at)].handle);
    if (at == FieldNameIndex::kNone) return false;
    for (const AcroField& f : fields.createdFields) {
        const IPtr<IPdfDict> dict = CreatedNameDict(fields, f);
        if (dict && PdfGetStr(dict->Get("T")) == name) return DeleteFieldH(doc, f.handle);
    }
    return false;
}

}  // namespace zorva
