// CFF programs from outside through the four subsetters, with glyph ids
// taken from the tail of the input, and the parser over their output.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fonts/cff_parser.h"
#include "fonts/cff_subset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view cff(reinterpret_cast<const char*>(data), size);
    std::vector<uint16_t> glyphs{1, 2, 3};
    for (size_t i = 0; i + 1 < size && i < 16; i += 2)
        glyphs.push_back(static_cast<uint16_t>((data[size - 1 - i] << 8) | data[size - 2 - i]));
    for (auto subset : {zorva::RebuildCFFSubset, zorva::CompactCFFCID, zorva::SubsetCFFCID, zorva::SubsetCFFSimple}) {
        const std::string out = subset(cff, glyphs);
        zorva::CFFReadFont font;
        if (!out.empty() && !zorva::CFFParseFont(out, font)) (void)zorva::CFFParseCIDFont(out, font);
    }
    return 0;
}
