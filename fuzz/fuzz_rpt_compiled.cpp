// Runs arbitrary bytes as a compiled report file through the container
// reader, the definition XML reader and the compiler, as rptOpenReportMem
// does for bytes that begin with "ZRPC" (which the input gets when it lacks
// it, so every input reaches the chunk table). Each stage either succeeds
// or fails with a report definition code: 2001 to 2007 or 2101 to 2104.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/rpt_compiler.h"
#include "report/rpt_error.h"

namespace {

bool DefinitionCode(int32_t code) { return (code >= 2001 && code <= 2007) || (code >= 2101 && code <= 2104); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.compare(0, 4, "ZRPC") != 0) bytes.insert(0, "ZRPC");
    try {
        const auto compiled = zorva::RptCompileFromBlob(bytes);
        if (!compiled || !compiled->report) std::abort();
        for (const zorva::TRptTextSegs& t : compiled->texts)
            if (t.segs.size() % 2 != 1) std::abort();
    } catch (const zorva::ERptFormatError& e) {
        if (!DefinitionCode(e.code)) std::abort();
    } catch (const zorva::ERptExprError& e) {
        // Only the tag splitter's own refusal of a blank tag leaves as it is.
        if (e.code != 2102) std::abort();
    }
    return 0;
}
