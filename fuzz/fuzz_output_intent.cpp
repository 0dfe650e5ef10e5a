// Output intents read the component count and the description of an ICC
// profile through its tag table.

#include <cstddef>
#include <cstdint>

#include "zorva.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, "");
    pdfAddOutputIntentEx(pdf, data, static_cast<uint32_t>(size));
    pdfDeletePDF(pdf);
    return 0;
}
