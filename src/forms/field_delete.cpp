#include "forms/field_delete.h"

#include <algorithm>
#include <iterator>

#include "document/doc.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"

namespace zorva {

namespace {

// Whether a created record or a live group still answers to the handle.
bool Answers(const FormFields& fields, uint32_t handle) {
    if (fields.FindFieldIdxByHandle(handle) >= 0) return true;
    return std::any_of(fields.fieldRoots.begin(), fields.fieldRoots.end(),
                       [handle](const FieldRoot& r) { return r.handle == handle && !r.dropped; });
}

}  // namespace

void EraseCreatedField(TRuzuvAduDoc& doc, size_t position) {
    FormFields& fields = doc.Part<FormFields>();
    const uint32_t handle = fields.createdFields[position].handle;
    const int32_t group = fields.createdFields[position].groupIndex;
    fields.createdFields.erase(fields.createdFields.begin() + static_cast<std::ptrdiff_t>(position));
    if (fields.lastFieldHandle == handle) fields.lastFieldHandle = 0;
    fields.barcodeCaptions.erase(handle);

    // A group without widgets would still answer to the handle it shares
    // with its first widget and be written with empty /Kids.
    if (group >= 0 && static_cast<size_t>(group) < fields.fieldRoots.size()) {
        const bool widgetsLeft = std::any_of(fields.createdFields.begin(), fields.createdFields.end(),
                                             [group](const AcroField& f) { return f.groupIndex == group; });
        if (!widgetsLeft) fields.fieldRoots[static_cast<size_t>(group)].dropped = true;
    }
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
    for (const AcroField& f : fields.createdFields) {
        const IPtr<IPdfDict> dict = CreatedNameDict(fields, f);
        if (dict && PdfGetStr(dict->Get("T")) == name) return DeleteFieldH(doc, f.handle);
    }
    return false;
}

}  // namespace zorva
