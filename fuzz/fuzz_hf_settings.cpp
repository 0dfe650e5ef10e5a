// Reads arbitrary bytes as header and footer settings XML.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/header_footer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zorva::HdrFtrLoadedCpp out;
    zorva::HFHasBates(text);
    zorva::HFReadSettingsXml(text, out);
    return 0;
}
