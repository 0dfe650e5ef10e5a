// Placing a PostScript XObject on the current surface, and the test for
// right-to-left text.

#include <cstdint>

#include "capi/export_frame.h"
#include "content/content_query.h"
#include "document/error_codes.h"
#include "zorva/pdf.h"

using namespace zorva;

// PostScript XObjects come only from the vector import, which this engine
// does not have: the document holds none, so every number names nothing.
// Refusing them keeps pages from painting a name their file would lack.
ZORVA_API int32_t pdfDrawPostScriptXObject(void* pdf, int32_t handle) {
    (void)handle;
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return ApiBool1(RefuseHandle(doc, "DrawPostScriptXObject")); });
}

ZORVA_API int32_t pdfIsBidiText(void* pdf, const uint16_t* text) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc&) { return HasBidiUnit(WideText(text)) ? 1 : -1; });
}
