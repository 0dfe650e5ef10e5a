// Creating, resetting, emptying and deleting documents.

#include <memory>

#include "capi/export_frame.h"
#include "document/render_sync.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API void* pdfNewPDF(void) {
    return Guarded(static_cast<void*>(nullptr), []() -> void* {
        auto doc = std::make_unique<TRuzuvAduDoc>();
        GHandleTable()->Register(doc.get());
        return doc.release()->Handle();
    });
}

ZORVA_API int32_t pdfDeletePDF(void* pdf) {
    return WithDoc(pdf, 0, [pdf](TRuzuvAduDoc& doc) {
        // Leave the table first: a concurrent lookup must never find a
        // half-destroyed document; a render running on a page cache's
        // painter thread ends before the document goes.
        DeleteDocWhenIdle(pdf, doc);
        return -1;
    });
}

ZORVA_API int32_t pdfCreateNewPDFA(void* pdf, const char* outPDF) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(doc.ResetNewDocument(BytesFromHost(outPDF))); });
}

ZORVA_API int32_t pdfCreateNewPDFW(void* pdf, const uint16_t* outPDF) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool(doc.ResetNewDocumentW(U16FromHost(outPDF))); });
}

ZORVA_API int32_t pdfFreePDF(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool(doc.FreePDFReset()); });
}

ZORVA_API int32_t pdfHaveOpenDoc(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) { return ApiBool(doc.content.open); });
}

ZORVA_API int32_t pdfSelectDocument(void* pdf, int32_t number) {
    return WithDoc(pdf, 0, [number](TRuzuvAduDoc&) { return ApiBool1(number == 1); });
}

ZORVA_API int32_t pdfSelectedDocument(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc&) { return 1; });
}

ZORVA_API int32_t pdfDocumentCount(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc&) { return 1; });
}
