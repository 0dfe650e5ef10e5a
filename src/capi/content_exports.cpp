// Reading the content of the current page.

#include "capi/export_frame.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API int32_t pdfGetContent(void* pdf, const uint8_t** buffer) {
    if (!buffer) return 0;
    *buffer = nullptr;
    return WithDoc(pdf, 0, [buffer](TRuzuvAduDoc& doc) {
        const uint64_t length = doc.GetContentH(buffer);
        if (length > INT32_MAX) {
            *buffer = nullptr;
            return 0;
        }
        return static_cast<int32_t>(length);
    });
}
