// AFM metrics from outside: every line kind the reader knows.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fonts/afm.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::AFMInfo info;
    zorva::ParseAFM(std::string_view(reinterpret_cast<const char*>(data), size), info);
    return 0;
}
