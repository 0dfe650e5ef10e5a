// Flowing text, the text rectangle, wrapped text and flow-text height exports.

#include <string>

#include "capi/export_frame.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API int32_t pdfWriteFTextA(void* pdf, int32_t align, const char* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.EnsureDefaultTextRect();
        return ApiBool(doc.WriteFlowText(align, BytesFromHost(text)) > 0);
    });
}

ZORVA_API int32_t pdfWriteFTextExA(void* pdf, int32_t align, const char* text, double x, double y,
                                   double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.SetTextRect(x, y, width, height);
        return ApiBool(doc.WriteFlowText(align, BytesFromHost(text)) > 0);
    });
}

ZORVA_API int32_t pdfSetTextRect(void* pdf, double x, double y, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.SetTextRect(x, y, width, height);
        return -1;
    });
}

ZORVA_API int32_t pdfGetTextRect(void* pdf, double* x, double* y, double* width, double* height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const auto& r = doc.misc.textRect;
        if (x) *x = r[0];
        if (y) *y = r[1];
        if (width) *width = r[2];
        if (height) *height = r[3];
        return -1;
    });
}
