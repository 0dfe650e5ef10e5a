// CFF programs from outside rebuilt as CID-keyed subsets of a collection,
// with CID and glyph pairs taken from the tail of the input, and the parser
// over the output.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/cff_parser.h"
#include "fonts/cff_subset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view cff(reinterpret_cast<const char*>(data), size);
    std::vector<zorva::CFFCIDGlyph> glyphs{{1, 1}, {700, 2}, {3, 3}};
    for (size_t i = 0; i + 3 < size && i < 32; i += 4)
        glyphs.push_back({static_cast<uint16_t>((data[size - 1 - i] << 8) | data[size - 2 - i]),
                          static_cast<uint16_t>((data[size - 3 - i] << 8) | data[size - 4 - i])});
    const std::string out = zorva::RebuildCFFSubsetAsCID(cff, glyphs, "Adobe", "Japan1", 6);
    zorva::CFFReadFont font;
    if (!out.empty()) (void)zorva::CFFParseCIDFont(out, font);
    return 0;
}
