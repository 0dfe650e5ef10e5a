// Font switches the host stores (standard fonts, host fonts, font origin,
// the host-font clearing request) and the font of form fields.

#include <cstdint>

#include "capi/export_frame.h"
#include "capi/text_checks.h"
#include "document/doc_settings.h"
#include "document/error_codes.h"
#include "forms/field_font.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// A size that no file can hold is refused before the field is looked up;
// a handle that names no created or imported field is refused after.
// success is what the export answers when the field took the font.
template <class Rewrite>
int32_t SetFieldFont(void* pdf, const char* op, double size, int32_t success, Rewrite&& rewrite,
                     const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            if (!CheckTextNumbers(doc, op, size)) return 0;
            // A false from rewrite is reported as a bad handle, so the rewrite functions fold
            // their own test for a positive field number into their result.
            if (rewrite(doc)) return success;
            RefuseHandle(doc, op);
            return 0;
        },
        exportName);
}

template <class C>
int32_t SetFieldFontName(void* pdf, int32_t field, const C* fontName, double size, const char* exportName) {
    // Both character widths share this path, since NarrowText turns either into the one form
    // SetFieldFontNameH takes. Success answers 1 here but -1 in SetFieldFontSize.
    return SetFieldFont(
        pdf, "SetFieldFont", size, 1,
        [&](TRuzuvAduDoc& doc) {
            // The test for a positive number comes first, so 0 or -1 reaches neither the name
            // conversion nor the cast, which would make 4294967295 of -1.
            return field > 0 &&
                   SetFieldFontNameH(doc, static_cast<uint32_t>(field), NarrowText(fontName), size);
        },
        exportName);
}

// Two exports share this function, so op is passed in and a refusal names the call the host made.
int32_t SetFieldFontSize(void* pdf, const char* op, int32_t field, double size, const char* exportName) {
    return SetFieldFont(
        pdf, op, size, -1,
        [&](TRuzuvAduDoc& doc) {
            return field > 0 && SetFieldFontSizeH(doc, static_cast<uint32_t>(field), size);
        },
        exportName);
}

}  // namespace

ZORVA_API int32_t pdfSetUseStdFonts(void* pdf, int32_t use) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Any nonzero value switches this on, and the getter reads the same field. This switch
        // sits in doc.settings, the one for system fonts in doc.misc.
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
        // The number is stored without being interpreted here.
        doc.misc.fontOrigin = origin;
        return -1;
    });
}

ZORVA_API int32_t pdfGetFontOrigin(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.misc.fontOrigin); });
}

ZORVA_API int32_t pdfClearHostFonts(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // This only records the request; no font is released during the call.
        doc.Part<DocSetup>().hostSettings.clearHostFonts = true;
        return -1;
    });
}

ZORVA_API int32_t pdfSetFieldFontA(void* pdf, int32_t field, const char* fontName, double size) {
    // __func__ has to be taken here, in the export itself, because inside the shared helper it
    // would give the helper's name.
    return SetFieldFontName(pdf, field, fontName, size, __func__);
}

ZORVA_API int32_t pdfSetFieldFontW(void* pdf, int32_t field, const uint16_t* fontName, double size) {
    return SetFieldFontName(pdf, field, fontName, size, __func__);
}

ZORVA_API int32_t pdfSetFieldFontEx(void* pdf, int32_t field, double size) {
    return SetFieldFontSize(pdf, "SetFieldFontEx", field, size, __func__);
}

// Does the same work as pdfSetFieldFontEx; only the names handed on for reporting differ.
ZORVA_API int32_t pdfSetFieldFontSize(void* pdf, int32_t field, double size) {
    return SetFieldFontSize(pdf, "SetFieldFontSize", field, size, __func__);
}
