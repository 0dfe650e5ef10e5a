// Form scripts over hostile bytes: the input is the script, then a NUL, then
// the field values as JSON (no NUL: the whole input is the field text and
// the script sums two fields). Both reach the engine as the exports pass
// them, and the three texts of the run are read back.
//
// Seeds are in fuzz/js/, for example:
//   mkdir -p /tmp/js-found && cp fuzz/js/* /tmp/js-found/
//   build-fuzz/fuzz/fuzz_js -max_total_time=300 -timeout=30 /tmp/js-found
// Inputs that once crashed go into fuzz/js/, replayed by the test suite.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "zorva.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* bytes = reinterpret_cast<const char*>(data);
    const void* nul = std::memchr(bytes, 0, size);
    std::string script = "AFSimple_Calculate('SUM', ['a', 'b'])";
    std::string fields(bytes, size);
    if (nul) {
        const size_t split = static_cast<size_t>(static_cast<const char*>(nul) - bytes);
        script.assign(bytes, split);
        fields.assign(bytes + split + 1, size - split - 1);
    }
    void* pdf = pdfNewPDF();
    if (!pdf) return 0;
    pdfExecuteJavaScriptA(pdf, script.c_str(), fields.c_str());
    const char* out = pdfGetJSFields(pdf);
    const char* console = pdfGetJSConsole(pdf);
    volatile size_t seen = (out ? std::strlen(out) : 0) + (console ? std::strlen(console) : 0);
    (void)seen;
    pdfDeletePDF(pdf);
    return 0;
}
