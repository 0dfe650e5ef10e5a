// Field record exports: the short and the full description of a field, by
// handle, by descriptor or by position on the open page. Every refusal
// tells the error channel why.

#include <cstring>
#include <string_view>

#include "capi/export_frame.h"
#include "capi/handleless_errors.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "document/field_descriptors.h"
#include "forms/field_records.h"
#include "forms/form_fields.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Returns 0 so that an export can refuse and leave in one statement. It needs a document to carry
// the reason, so the null test sits inside the WithDoc body.
int32_t NullRecord(TRuzuvAduDoc& doc, std::string_view op) {
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "The record is null!");
    return 0;
}

// An unknown handle, or a field the record cannot describe.
int32_t NotDescribed(TRuzuvAduDoc& doc, std::string_view op, uint32_t field) {
    // The handle is resolved again only after filling has failed, to tell an unknown handle from a
    // field whose type is not known.
    if (!doc.Part<FormFields>().ResolveFieldDictH(field)) return BadHandle(doc, op);
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "The field has no known field type!");
    return 0;
}

int32_t NoWidgetAt(TRuzuvAduDoc& doc, std::string_view op) {
    // An index means nothing without an open page, so this is tested first: index 3 with
    // currentPage at -1 is reported as a missing page, not as a bad index.
    if (doc.content.currentPage < 0) return NoPage(doc, op);
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "The page has no field widget at that index!");
    return 0;
}

void Publish(const FieldSummary& s, ZorvaField& out) {
    // Members not assigned below therefore read as zero instead of keeping the host's old bytes.
    std::memset(&out, 0, sizeof out);
    out.fieldType = s.type;
    // The byte count comes from the destination, so s.rect must have the same element type and at
    // least as many elements.
    std::memcpy(out.bbox, s.rect, sizeof out.bbox);
    out.handle = s.handle;
    // Names, values and tooltips are passed on as pointers with their lengths. No text is copied
    // into the record.
    out.name = s.name;
    out.nameLength = s.nameLength;
    out.backColorSpace = s.backColorSpace;
    out.textColorSpace = s.textColorSpace;
    out.backColor = s.backColor;
    out.borderColor = s.borderColor;
    out.textColor = s.textColor;
    out.checked = s.checked;
    out.fontSize = s.fontSize;
    out.value = s.value;
    out.valueLength = s.valueLength;
    out.toolTip = s.toolTip;
    out.toolTipLength = s.toolTipLength;
}

// A record that was only zeroed keeps its size.
void Blank(ZorvaFieldEx& out) {
    std::memset(&out, 0, sizeof out);
    // Must follow the memset, which would otherwise wipe the size.
    out.structSize = sizeof(ZorvaFieldEx);
}

void Publish(const FieldDetails& d, ZorvaFieldEx& out) {
    Blank(out);
    std::memcpy(out.bbox, d.rect, sizeof out.bbox);
    out.handle = d.handle;
    out.kids = d.kids;
    out.kidCount = d.kidCount;
    out.parent = d.parent;
    out.barcode = d.barcode;
    out.signature = d.signature;
    // Set for incomplete records too, so a published record differs here from one that was only
    // blanked, where both are 0.
    out.reserved444 = -1;
    out.reserved448 = -1;
    // An incomplete description stops with the rectangle, handle, kids, parent, barcode and
    // signature. The type and all later members keep the zeros from Blank.
    if (!d.complete) return;
    out.fieldType = d.type;
    out.fieldType2 = d.type;
    out.backColor = d.backColor;
    out.borderColor = d.borderColor;
    out.borderStyle = d.borderStyle;
    out.borderWidth = d.borderWidth;
    out.checked = d.checked;
    out.defValue = d.defValue;
    out.expValCount = d.optionCount;
    out.fieldFlags = d.flags;
    out.fontSize = d.fontSize;
    out.name = d.name;
    out.highlightMode = d.highlightMode;
    out.mapName = d.mapName;
    out.maxLen = d.maxLen;
    out.pageNum = d.pageNum;
    out.textAlign = d.textAlign;
    out.textColor = d.textColor;
    out.reserved284 = 100.0f;
    out.toolTip = d.toolTip;
    out.value = d.value;
    out.pageIndex = d.pageIndex;
}

}  // namespace

ZORVA_API int32_t pdfGetField(void* pdf, uint32_t field, ZorvaField* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return NullRecord(doc, "GetField");
        FieldSummary s;
        const bool filled = FillField(doc, field, s);
        // Published even when filling failed, so the host's previous record is always replaced
        // before the refusal.
        Publish(s, *out);
        return filled ? -1 : NotDescribed(doc, "GetField", field);
    });
}

ZORVA_API int32_t pdfGetPageField(void* pdf, int32_t index, ZorvaField* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return NullRecord(doc, "GetPageField");
        FieldSummary s;
        const uint32_t handle = FillPageField(doc, index, s);
        Publish(s, *out);
        // Handle 0 stands for no widget found, so it can never be the handle of a described field.
        return handle != 0 ? -1 : NoWidgetAt(doc, "GetPageField");
    });
}

ZORVA_API int32_t pdfGetFieldEx(void* pdf, uint32_t field, ZorvaFieldEx* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return NullRecord(doc, "GetFieldEx");
        // Blanked before the fill, so that a refusal leaves an empty record with its size set
        // rather than old contents.
        Blank(*out);
        FieldDetails d;
        if (!FillFieldEx(doc, field, d)) return NotDescribed(doc, "GetFieldEx", field);
        // Must run after FillFieldEx has succeeded and before Publish, which copies d member by
        // member. The other two Ex exports do not take this step.
        AddFieldExDescriptors(doc, field, d);
        Publish(d, *out);
        return -1;
    });
}

ZORVA_API int32_t pdfGetFieldEx2(void* descriptor, ZorvaFieldEx* out) {
    // The host passes a descriptor, not a document, so the document is unknown until the
    // descriptor resolves. Guarded covers that first stage.
    return Guarded(0, [&]() -> int32_t {
        TRuzuvAduDoc* doc = nullptr;
        int32_t kind = 0;
        uint32_t field = 0;
        if (!ResolveFieldDescriptorH(descriptor, doc, kind, field)) {
            ReportWithoutDocument("GetFieldEx2", "Invalid descriptor handle!");
            return 0;
        }
        // Enters the normal frame with the document the descriptor belongs to, so later refusals
        // are reported there.
        return WithDoc(
            doc->Handle(), 0,
            [&](TRuzuvAduDoc& owner) {
                if (!out) return NullRecord(owner, "GetFieldEx2");
                // Tested before Blank, so a descriptor of another kind leaves the host's record
                // untouched, whereas a failed fill further down leaves it blanked.
                if (kind != kDescFormField) {
                    Refuse(owner, kErrInvalidHandle, kErrClassArgument, "GetFieldEx2",
                           "The descriptor names no form field!");
                    return 0;
                }
                Blank(*out);
                FieldDetails d;
                if (!FillFieldEx(owner, field, d)) return NotDescribed(owner, "GetFieldEx2", field);
                Publish(d, *out);
                return -1;
            },
            "pdfGetFieldEx2");
    });
}

ZORVA_API int32_t pdfGetPageFieldEx(void* pdf, int32_t index, ZorvaFieldEx* out) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!out) return NullRecord(doc, "GetPageFieldEx");
        Blank(*out);
        FieldDetails d;
        if (FillPageFieldEx(doc, index, d) == 0) return NoWidgetAt(doc, "GetPageFieldEx");
        Publish(d, *out);
        return -1;
    });
}
