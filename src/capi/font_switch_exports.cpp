// Font switches the host stores (standard fonts, host fonts, font origin,
// the host-font clearing request) and the font of form fields.

#include <cstdint>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "document/doc_settings.h"
#include "document/error_codes.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// The document holds no form fields yet, so every field handle names
// nothing; a size that no file can hold is refused before that.
int32_t RefuseFieldFont(void* pdf, const char* op, double size, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (!CheckTextNumbers(doc, op, size)) return 0;
            RefuseHandle(doc, op);
            return 0;
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfSetUseStdFonts(void* pdf, int32_t use) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.settings.useStdFonts = use != 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetUseStdFonts(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.settings.useStdFonts); });
}

ZORVA_API int32_t pdfSetUseSystemFonts(void* pdf, int32_t use) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.misc.useSystemFonts = use != 0;
        return -1;
    });
}

ZORVA_API int32_t pdfGetUseSystemFonts(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(doc.misc.useSystemFonts); });
}

ZORVA_API int32_t pdfSetFontOrigin(void* pdf, int32_t origin) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.misc.fontOrigin = origin;
        return -1;
    });
}

ZORVA_API int32_t pdfGetFontOrigin(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.misc.fontOrigin); });
}

ZORVA_API int32_t pdfClearHostFonts(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.Part<DocSetup>().hostSettings.clearHostFonts = true;
        return -1;
    });
}

ZORVA_API int32_t pdfSetFieldFontA(void* pdf, int32_t field, const char* fontName, double size) {
    (void)field;
    (void)fontName;
    return RefuseFieldFont(pdf, "SetFieldFont", size, __func__);
}

ZORVA_API int32_t pdfSetFieldFontW(void* pdf, int32_t field, const uint16_t* fontName, double size) {
    (void)field;
    (void)fontName;
    return RefuseFieldFont(pdf, "SetFieldFont", size, __func__);
}

ZORVA_API int32_t pdfSetFieldFontEx(void* pdf, int32_t field, double size) {
    (void)field;
    return RefuseFieldFont(pdf, "SetFieldFontEx", size, __func__);
}

ZORVA_API int32_t pdfSetFieldFontSize(void* pdf, int32_t field, double size) {
    (void)field;
    return RefuseFieldFont(pdf, "SetFieldFontSize", size, __func__);
}
