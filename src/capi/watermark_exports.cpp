// Exports of the user watermark settings.

#include "annotations/watermark_annots.h"
#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "text/decorations.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// A property id the watermark does not have, or a value its check
// refuses, leaves the property as it was.
int32_t Stored(TRuzuvAduDoc& doc, std::string_view op, bool ok) {
    // The setter has already run when this is called, as its result is the ok argument, so only
    // the refusal and the host's answer are left to do here.
    if (!ok) RefuseInvalid(doc, op);
    return ApiBool1(ok);
}

// One body for both text widths: C is char or uint16_t, and the pointer type alone selects how
// DrawnText reads the text. The text is converted inside the WithDoc call, not before it.
template <class C>
int32_t SetStr(void* pdf, int32_t id, const C* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Stored(doc, "SetWatermarkStrProperty",
                      WmkSetStr(doc.Part<Decorations>().settings.watermark, id, DrawnText(text)));
    });
}

}  // namespace

ZORVA_API int32_t pdfSetWatermarkIntProperty(void* pdf, int32_t id, int32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Stored(doc, "SetWatermarkIntProperty",
                      WmkSetInt(doc.Part<Decorations>().settings.watermark, id, value));
    });
}

ZORVA_API int32_t pdfSetWatermarkDblProperty(void* pdf, int32_t id, double value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Stored(doc, "SetWatermarkDblProperty",
                      WmkSetDbl(doc.Part<Decorations>().settings.watermark, id, value));
    });
}

ZORVA_API int32_t pdfSetWatermarkClrProperty(void* pdf, int32_t id, int32_t colorSpace, uint32_t color) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return Stored(doc, "SetWatermarkClrProperty",
                      WmkSetClr(doc.Part<Decorations>().settings.watermark, id, colorSpace, color));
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
    // Answers 1 whenever the reset returns, so the host cannot tell whether any setting differed
    // before.
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        doc.Part<Decorations>().ResetWatermarkH();
        return 1;
    });
}

ZORVA_API int32_t pdfDeleteWatermark(void* pdf, int32_t page, int32_t withAnnots) {
    // Failure is -1 here, not 0 as in the setters, because 0 is a valid result of
    // DeleteWatermarkH.
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        if (!CheckOpenDocument(doc, "DeleteWatermark")) return -1;
        // A negative result is taken as a refused page, and the annotations are then left alone.
        // They are deleted only after the page was accepted, and only when withAnnots is not 0.
        const int32_t result = doc.Part<Decorations>().DeleteWatermarkH(page);
        if (result < 0)
            RefusePage(doc, "DeleteWatermark");
        else if (withAnnots != 0)
            DeleteWatermarkAnnots(doc, page);  // not counted
        return result;
    });
}
