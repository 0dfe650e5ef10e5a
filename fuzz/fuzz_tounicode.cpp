// ToUnicode CMap text from outside: the bfchar and bfrange reader must end
// on any input with a bounded map, and decoding shown bytes through what it
// read must stay inside the map.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "content/tounicode_map.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const zorva::ToUnicodeMap map = zorva::ParseToUnicodeMapH(text);
    if (map.size() > (size_t{1} << 18)) std::abort();
    // The input's tail doubles as shown bytes of one- and two-byte codes.
    const std::string_view shown = text.substr(size / 2);
    size_t units = 0;
    for (size_t width : {size_t{1}, size_t{2}}) {
        for (size_t i = 0; i + width <= shown.size(); i += width) {
            uint32_t code = 0;
            for (size_t k = 0; k < width; ++k) code = (code << 8) | static_cast<uint8_t>(shown[i + k]);
            if (auto it = map.find(code); it != map.end()) units += it->second.size();
        }
    }
    size_t pos = 0;
    std::string bytes;
    while (zorva::TuReadHex(text, pos, bytes) && pos < size) {
        if (bytes.size() > size) std::abort();
    }
    (void)zorva::TuToUni(text);
    return units > 0 ? 0 : 0;
}
