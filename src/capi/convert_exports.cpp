// One-call conversions: a PDF file aimed at a conformance target, and an
// EMF file as a page.

#include "capi/export_frame.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API int32_t pdfConvertFileA(void*, const char*, const char*, int32_t, uint32_t, const char*, const char*,
                                  const char*, void*, ZorvaConformanceViolationCallback,
                                  ZorvaConformanceIntentCallback) {
    return -1;
}
ZORVA_API int32_t pdfConvertFile(void*, const char*, const char*, int32_t, uint32_t, const char*, const char*,
                                 const char*, void*, ZorvaConformanceViolationCallback,
                                 ZorvaConformanceIntentCallback) {
    return -1;
}
ZORVA_API int32_t pdfConvertFileW(void*, const uint16_t*, const uint16_t*, int32_t, uint32_t, const uint16_t*,
                                  const uint16_t*, const uint16_t*, void*, ZorvaConformanceViolationCallback,
                                  ZorvaConformanceIntentCallback) {
    return -1;
}
ZORVA_API int32_t pdfConvertEMFSpoolA(void*, const char*, double, double) { return 0; }
ZORVA_API int32_t pdfConvertEMFSpoolW(void*, const uint16_t*, double, double) { return 0; }
