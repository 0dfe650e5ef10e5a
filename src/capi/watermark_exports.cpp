// Exports of the user watermark settings.

#include "capi/export_frame.h"
#include "text/decorations.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

template <class C>
int32_t SetStr(void* pdf, int32_t id, const C* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(WmkSetStr(doc.Part<Decorations>().settings.watermark, id, DrawnText(text)));
    });
}

}  // namespace

ZORVA_API int32_t pdfSetWatermarkIntProperty(void* pdf, int32_t id, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(WmkSetInt(doc.Part<Decorations>().settings.watermark, id, value));
    });
}

ZORVA_API int32_t pdfSetWatermarkDblProperty(void* pdf, int32_t id, double value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(WmkSetDbl(doc.Part<Decorations>().settings.watermark, id, value));
    });
}

ZORVA_API int32_t pdfSetWatermarkClrProperty(void* pdf, int32_t id, int32_t colorSpace, uint32_t color) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(WmkSetClr(doc.Part<Decorations>().settings.watermark, id, colorSpace, color));
    });
}

ZORVA_API int32_t pdfSetWatermarkStrPropertyA(void* pdf, int32_t id, const char* text) {
    return SetStr(pdf, id, text);
}

ZORVA_API int32_t pdfSetWatermarkStrPropertyW(void* pdf, int32_t id, const uint16_t* text) {
    return SetStr(pdf, id, text);
}

ZORVA_API int32_t pdfSetWatermarkStrProperty(void* pdf, int32_t id, const char* text) {
    return pdfSetWatermarkStrPropertyA(pdf, id, text);
}

ZORVA_API int32_t pdfResetWatermark(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        doc.Part<Decorations>().ResetWatermarkH();
        return 1;
    });
}

ZORVA_API int32_t pdfDeleteWatermark(void* pdf, int32_t page, int32_t withAnnots) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        return doc.Part<Decorations>().DeleteWatermarkH(page, withAnnots != 0);
    });
}
