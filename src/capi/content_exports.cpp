// Reading and replacing page content, balancing it and cloning pages.

#include "capi/export_frame.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API int32_t pdfGetContent(void* pdf, const uint8_t** buffer) {
    if (!buffer) return 0;
    *buffer = nullptr;
    return WithDoc(pdf, 0, [buffer](TRuzuvAduDoc& doc) {
        const auto length = TryCast<int32_t>(doc.GetContentH(buffer));
        if (!length) *buffer = nullptr;
        return length.value_or(0);
    });
}

ZORVA_API int32_t pdfSetContent(void* pdf, const uint8_t* buffer, uint32_t bufSize) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.SetPageContent(buffer, bufSize)); });
}

ZORVA_API int32_t pdfNewContentStream(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return doc.NewContentStreamH(); });
}

ZORVA_API int32_t pdfBalanceContentStream(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool1(doc.BalanceContent()); });
}

ZORVA_API int32_t pdfClonePages(void* pdf, int32_t startPage, int32_t endPage, int32_t insertAt) {
    return WithDoc(pdf, 0, [=](TRuzuvAduDoc& doc) { return doc.ClonePagesH(startPage, endPage, insertAt); });
}
