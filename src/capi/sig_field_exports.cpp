// Signature-field exports: creating signature fields, their appearance
// template and its validation mark. Every refusal tells the error channel
// why.

#include <string>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/doc.h"
#include "forms/field_ops.h"
#include "forms/signature_fields.h"
#include "foundation/pdf_limits.h"
#include "zorva/pdf.h"

using namespace zorva;

// The result is the handle AddSigField returned, with 0 for a coordinate that is refused.
ZORVA_API uint32_t pdfCreateSigField(void* pdf, const char* name, double x, double y, double width,
                                     double height) {
    return WithDoc(pdf, 0u, [&](TRuzuvAduDoc& doc) -> uint32_t {
        // The four numbers are judged before AddSigField runs, so a bad one leaves no half-made
        // field behind.
        if (!IsPdfCoordinate(x) || !IsPdfCoordinate(y) || !IsPdfCoordinate(width) || !IsPdfCoordinate(height))
            return BadValue(doc, "CreateSigField", 0u);
        FieldRefusal why;
        const uint32_t handle = AddSigField(doc, BytesFromHost(name), x, y, width, height, why);
        // The refusal record decides whether a message goes out, not the handle, which is passed
        // back just as AddSigField gave it.
        if (why.Refused()) Refuse(doc, why.code, why.flags, "CreateSigField", why.reason);
        return handle;
    });
}

// Success is 1 here, while pdfPlaceSigFieldValidateIcon answers -1; hosts see these values, so
// neither can be changed to match the other.
ZORVA_API int32_t pdfCreateSigFieldAP(void* pdf, uint32_t field) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        FieldRefusal why;
        if (SetSigFieldAP(doc, field, why)) return 1;
        Refuse(doc, why.code, why.flags, "CreateSigFieldAP", why.reason);
        return 0;
    });
}

ZORVA_API int32_t pdfPlaceSigFieldValidateIcon(void* pdf, uint32_t field, double x, double y, double width,
                                               double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        if (!IsPdfCoordinate(x) || !IsPdfCoordinate(y) || !IsPdfCoordinate(width) || !IsPdfCoordinate(height))
            return BadValue(doc, "PlaceSigFieldValidateIcon", 0);
        // This comes after the coordinate test, so a bad number is reported as a bad value even
        // when no document is open.
        if (!doc.content.open) {
            RefuseNoDocument(doc, "PlaceSigFieldValidateIcon");
            return 0;
        }
        FieldRefusal why;
        // The helper fills why when it fails, and the message below is built from that record
        // alone.
        if (PlaceSigValidateIconH(doc, field, x, y, width, height, why)) return -1;
        Refuse(doc, why.code, why.flags, "PlaceSigFieldValidateIcon", why.reason);
        return 0;
    });
}
