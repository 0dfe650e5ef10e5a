// Exports that end the created fields: flattening the form, flattening one
// annotation or field by index, deleting the form. Every refusal tells the
// error channel why; a bad document handle is told to the calling thread.

#include <cstdint>

#include "capi/export_frame.h"
#include "capi/handleless_errors.h"
#include "content/flatten_by_index.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "forms/field_flatten.h"
#include "foundation/zorva_memory.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// False, with the reason kept for pdfGetErrorMessage(NULL), when pdf names
// no document.
bool KnownDocument(const void* pdf, const char* op) noexcept {
    return Guarded(false, [&] {
        if (ResolveHandleAs<TRuzuvAduDoc>(pdf)) return true;
        ReportWithoutDocument(op, "Invalid document handle!");
        return false;
    });
}

}  // namespace

ZORVA_API int32_t pdfFlattenForm(void* pdf) {
    if (!KnownDocument(pdf, "FlattenForm")) return 0;
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        FlattenFormFieldsH(doc);
        return -1;
    });
}

ZORVA_API int32_t pdfFlattenAnnotOrField(void* pdf, int32_t index) {
    if (!KnownDocument(pdf, "FlattenAnnotOrField")) return 0;
    return WithDoc(pdf, 0, [index](TRuzuvAduDoc& doc) {
        if (FlattenByIndex(doc, index)) return -1;
        RefuseIndex(doc, "FlattenAnnotOrField");
        return 0;
    });
}

ZORVA_API void pdfDeleteAcroForm(void* pdf) {
    if (!KnownDocument(pdf, "DeleteAcroForm")) return;
    WithDocVoid(pdf, [](TRuzuvAduDoc& doc) { DeleteAcroFormH(doc); });
}
