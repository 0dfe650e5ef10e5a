// Reading and replacing page content, balancing it and cloning pages.

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API int32_t pdfGetContent(void* pdf, const uint8_t** buffer) {
    if (buffer) *buffer = nullptr;
    return WithDoc(pdf, 0, [buffer](TRuzuvAduDoc& doc) {
        if (!buffer) return BadValue(doc, "GetContent");
        // An open page without content answers 0 too, without complaint.
        if (!doc.CurrentPagePtr()) return NoPage(doc, "GetContent");
        const auto length = TryCast<int32_t>(doc.GetContentH(buffer));
        if (!length) *buffer = nullptr;
        return length.value_or(0);
    });
}

ZORVA_API int32_t pdfSetContent(void* pdf, const uint8_t* buffer, uint32_t bufSize) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!doc.CurrentPagePtr()) return NoPage(doc, "SetContent");
        return doc.SetPageContent(buffer, bufSize) ? -1 : BadValue(doc, "SetContent");
    });
}

ZORVA_API int32_t pdfNewContentStream(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        const int32_t count = doc.NewContentStreamH();
        return count != 0 ? count : NoPage(doc, "NewContentStream");
    });
}

ZORVA_API int32_t pdfBalanceContentStream(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        return doc.BalanceContent() ? 1 : NoPage(doc, "BalanceContentStream");
    });
}

ZORVA_API int32_t pdfClonePages(void* pdf, int32_t startPage, int32_t endPage, int32_t insertAt) {
    return WithDoc(pdf, 0, [=](TRuzuvAduDoc& doc) {
        // Only a page range outside the document or a negative position
        // refuses, and the cloning says why.
        return doc.ClonePagesH(startPage, endPage, insertAt);
    });
}
