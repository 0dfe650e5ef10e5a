// Document-level scripts.

#include "capi/export_frame.h"
#include "zorva/pdf.h"

using namespace zorva;

ZORVA_API int32_t pdfAddJavaScriptA(void*, const char*, const char*) { return 0; }
ZORVA_API int32_t pdfAddJavaScriptW(void*, const char*, const uint16_t*) { return 0; }
ZORVA_API int32_t pdfChangeJavaScriptA(void*, uint32_t, const char*) { return 0; }
ZORVA_API int32_t pdfChangeJavaScriptW(void*, uint32_t, const uint16_t*) { return 0; }
ZORVA_API int32_t pdfChangeJavaScriptNameA(void*, uint32_t, const char*) { return 0; }
ZORVA_API int32_t pdfChangeJavaScriptNameW(void*, uint32_t, const uint16_t*) { return 0; }
ZORVA_API void pdfDeleteJavaScripts(void*) {}
ZORVA_API int32_t pdfGetJavaScriptCount(void*) { return 0; }
ZORVA_API const char* pdfGetJavaScriptEx(void*, const char*, int32_t*, int32_t*) { return nullptr; }
ZORVA_API const char* pdfGetJavaScriptName(void*, uint32_t, int32_t*, int32_t*) { return nullptr; }
