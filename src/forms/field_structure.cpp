/*
 * Answers where a field stands: the widgets of the open page by position, and a field's parent,
 * kids and page. Created fields express these relations through group indexes and parent links,
 * imported records through stored handles, so the parent and kids lookups first settle which sort
 * a handle is. Pending imported widgets are drained before the imported table is read or a pointer
 * into it is taken, since an import can grow the table.
 */
#include "forms/field_structure.h"

#include "document/doc.h"
#include "document/field_descriptors.h"
#include "forms/field_identity.h"
#include "forms/field_ops.h"
#include "forms/form_fields.h"

namespace zorva {

namespace {

// The group whose handle this is, -1 none. A promoted field and its group
// share the handle; the record says so first.
int32_t GroupNamedBy(const FormFields& fields, uint32_t handle) {
    const int32_t at = fields.FindFieldIdxByHandle(handle);
    if (at >= 0) {
        // A created record ends the search: without a group of its own the answer is -1, even when
        // it is a further widget of some group. The roots are searched just for handles with no
        // created record.
        const int32_t g = fields.createdFields[static_cast<size_t>(at)].ownGroupIndex;
        return g >= 0 && static_cast<size_t>(g) < fields.fieldRoots.size() ? g : -1;
    }
    for (size_t g = 0; g < fields.fieldRoots.size(); ++g)
        if (fields.fieldRoots[g].handle == handle) return static_cast<int32_t>(g);
    return -1;
}

bool IsCreatedHandle(const FormFields& fields, uint32_t handle) {
    if (fields.FindFieldIdxByHandle(handle) >= 0) return true;
    for (const FieldRoot& r : fields.fieldRoots)
        if (r.handle == handle) return true;
    return false;
}

}  // namespace

uint32_t GetPageFieldHandleAt(TRuzuvAduDoc& doc, int32_t n) {
    const int32_t page = doc.content.currentPage;
    if (page < 0 || n < 0 || static_cast<size_t>(page) >= doc.content.pages.size()) return 0;
    DrainPendingFields(doc);
    const FormFields& fields = doc.Part<FormFields>();
    // The count goes down only on records that pass the page and widget tests, as && stops before
    // it otherwise. For n = 2, two matches take it to 1 and then 0, and the third is returned.
    // Created fields come before imported ones.
    int32_t left = n;
    for (const std::vector<AcroField>* table : {&fields.createdFields, &fields.importedFields})
        for (const AcroField& f : *table)
            if (f.pageIndex == page && f.hasWidget && left-- == 0) return f.handle;
    return 0;
}

std::string GetFieldFTRaw(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return {};
    return PdfGetName(fields.FieldGetInh(handle, "FT"));
}

bool FieldIsBarcodeH(TRuzuvAduDoc& doc, uint32_t handle) {
    return doc.Part<FormFields>().barcodeCaptions.count(handle) != 0;
}

bool GetFieldParentH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t& parent) {
    parent = 0;
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return false;
    DrainPendingFields(doc);
    if (IsCreatedHandle(fields, handle)) {
        // A further widget of a group: the writer makes the group its
        // /Parent. A group, a lone field or a group field: the group field
        // it is linked under.
        const int32_t at = fields.FindFieldIdxByHandle(handle);
        if (at >= 0) {
            const AcroField& f = fields.createdFields[static_cast<size_t>(at)];
            // An ownGroupIndex of 0 or more marks the field that shares its group's handle; taking
            // that group as the parent would make the field its own parent.
            if (f.ownGroupIndex < 0 && f.groupIndex >= 0 &&
                static_cast<size_t>(f.groupIndex) < fields.fieldRoots.size())
                parent = fields.fieldRoots[static_cast<size_t>(f.groupIndex)].handle;
        }
        if (parent == 0) parent = fields.LinkedParentOf(handle);
        return parent != 0;
    }
    const AcroField* rec = fields.FindImportedField(handle);
    // parentHandle is signed: below 1 means no parent, and the test keeps a negative value from
    // becoming a large handle in the cast.
    if (!rec || rec->parentHandle < 1) return false;
    parent = static_cast<uint32_t>(rec->parentHandle);
    return true;
}

bool GetFieldKidsH(TRuzuvAduDoc& doc, uint32_t handle, std::vector<uint32_t>& kids) {
    kids.clear();
    FormFields& fields = doc.Part<FormFields>();
    if (!fields.ResolveFieldDictH(handle)) return false;
    DrainPendingFields(doc);
    if (IsCreatedHandle(fields, handle)) {
        if (const int32_t g = GroupNamedBy(fields, handle); g >= 0) {
            // The writer lists every widget of the group as its /Kids.
            for (const AcroField& f : fields.createdFields)
                if (f.groupIndex == g) kids.push_back(f.handle);
        } else {
            // A link whose child no longer resolves to a dictionary is passed over.
            for (const FieldParentLink& link : fields.fieldParentLinks)
                if (link.parent == handle && fields.ResolveFieldDictH(link.child)) kids.push_back(link.child);
        }
        return !kids.empty();
    }
    if (const AcroField* rec = fields.FindImportedField(handle))
        for (int32_t kid : rec->kidHandles) kids.push_back(static_cast<uint32_t>(kid));
    return !kids.empty();
}

const std::vector<void*>& FieldKidsDescriptors(TRuzuvAduDoc& doc, uint32_t handle) {
    std::vector<void*>& buf = doc.Part<FieldQueryBuffers>().kidDescriptors;
    // The buffer is shared by all fields, so a caller must finish with one result before asking
    // for the next; a field without kids gives an empty list.
    buf.clear();
    std::vector<uint32_t> kids;
    GetFieldKidsH(doc, handle, kids);
    for (uint32_t kid : kids) buf.push_back(MintFieldDescriptor(doc, kDescFormField, kid)->Handle());
    return buf;
}

int32_t GetFieldPageNumH(TRuzuvAduDoc& doc, uint32_t handle) {
    FormFields& fields = doc.Part<FormFields>();
    if (const int32_t at = fields.FindFieldIdxByHandle(handle); at >= 0) {
        const int32_t page = fields.createdFields[static_cast<size_t>(at)].pageIndex;
        return page < 0 ? -1 : page + 1;
    }
    DrainPendingFields(doc);
    const AcroField* rec = fields.FindImportedField(handle);
    if (!rec) return -1;
    // A field without a page of its own takes that of its first kid that has one: kids with page
    // indexes -1, 4 and 2 give 5.
    if (rec->pageIndex >= 0) return rec->pageIndex + 1;
    // A copy: looking a kid up may import pending widgets, which grows the table.
    const std::vector<int32_t> kids = rec->kidHandles;
    for (int32_t kid : kids)
        if (const AcroField* k = fields.FindImportedField(static_cast<uint32_t>(kid)); k && k->pageIndex >= 0)
            return k->pageIndex + 1;
    return -1;
}

}  // namespace zorva
