// An XFA form over hostile bytes, as a host reaches it through the exports:
// the input up to its first NUL is the template packet and the rest the
// datasets packet; the form's pages are counted and drawn, with FormCalc
// scripts on (the budget of one rendering bounds them), and its fields are
// listed, read and written back. Every call either succeeds or fails with
// its code; none may crash, leak or run without bound.
//
// Seeds are template and datasets joined by a NUL byte, for example:
//   for f in tests/xfa/forms/*.template.xml; do d=${f%.template.xml}.datasets.xml;
//     { cat $f; printf '\0'; [ -f $d ] && cat $d; } > /tmp/xfa-seeds/$(basename $f .template.xml); done
//   build-fuzz/fuzz/fuzz_xfa_form -max_total_time=300 /tmp/xfa-found /tmp/xfa-seeds
// Inputs that once crashed go into fuzz/xfa_form/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "zorva.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 20)) return 0;
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    const size_t templateSize = nul ? static_cast<size_t>(static_cast<const char*>(nul) - bytes) : size;
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    pdfCreateNewPDFA(pdf, "");
    pdfCreateXFAStreamA(pdf, "template", bytes, static_cast<uint32_t>(templateSize));
    if (nul)
        pdfCreateXFAStreamA(pdf, "datasets", bytes + templateSize + 1,
                            static_cast<uint32_t>(size - templateSize - 1));
    pdfSetXFAScriptEnabled(pdf, 1);
    pdfXFAFormPageCount(pdf);
    pdfRenderXFAForm(pdf);
    const int32_t fields = pdfGetXFAFormFieldCount(pdf);
    for (int32_t i = 0; i < fields && i < 64; ++i) {
        const char* name = pdfGetXFAFormFieldNameA(pdf, i);
        if (!name) continue;
        const std::string kept = name;
        const char* value = pdfGetXFAFormFieldValueA(pdf, kept.c_str());
        const std::string old = value ? value : "";
        pdfSetXFAFormFieldValueA(pdf, kept.c_str(), (old + "x").c_str());
        pdfGetXFAFormFieldAccessA(pdf, kept.c_str());
    }
    pdfGetXFAFormFieldNamesA(pdf);
    pdfCloseFile(pdf);
    pdfDeletePDF(pdf);
    return 0;
}
