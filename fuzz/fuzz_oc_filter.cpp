// Removing hidden optional sections from page content of any origin.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "document/optional_content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> hidden{"OC1", "OM1", ""};
    const std::string out = zorva::FilterOptionalContent(content, hidden);
    // Filtering only ever removes bytes.
    if (out.size() > content.size()) std::abort();
    return 0;
}
