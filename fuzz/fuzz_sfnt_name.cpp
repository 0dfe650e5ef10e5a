// The family name of an sfnt program over arbitrary bytes: it must end, stay
// within the data, and give no more bytes than the program has.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "render/assembly/std_font_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string family =
        zorva::TTNameTableFamilyH(std::string_view(reinterpret_cast<const char*>(data), size));
    if (family.size() > size) std::abort();
    return 0;
}
