// Reads arbitrary bytes as an inline XML document. A first line starting with
// "#" carries the row path (else "a/b"). The text either gives a cursor whose
// rows all have the schema's width and read again after a rewind, or fails
// with one of the provider's own data errors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "report/rpt_error.h"
#include "report/rpt_xml_provider.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    std::string query = "a/b";
    if (!text.empty() && text[0] == '#') {
        const size_t end = text.find('\n');
        query = text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
        text.erase(0, end == std::string::npos ? text.size() : end + 1);
    }
    try {
        zorva::TRptXmlProvider provider;
        zorva::IPtr<zorva::IRptCursor> cursor = provider.Open("text:" + text, query, {});
        const auto schema = cursor->Schema();
        if (schema.empty()) std::abort();
        size_t rows = 0;
        for (int pass = 0; pass < 2; ++pass) {
            size_t seen = 0;
            while (cursor->Fetch()) {
                for (size_t c = 0; c < schema.size(); ++c) {
                    const zorva::TRptValue v = cursor->GetValue(static_cast<int32_t>(c));
                    if (v.kind < zorva::kRptVNull || v.kind > zorva::kRptVStr) std::abort();
                }
                ++seen;
            }
            if (pass == 1 && seen != rows) std::abort();
            rows = seen;
            cursor->Rewind();
        }
    } catch (const zorva::ERptDataError& e) {
        if (e.code != 4003 && e.code != 4008) std::abort();
    }
    return 0;
}
