#pragma once

// What flowing text, text queries and wrapping keep in the document being
// built.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

struct FlowTables {
    // Appended to each piece of a word that wrapping cuts.
    std::u16string breakString;
    // Units the last glyph test found no glyph for.
    std::vector<uint32_t> missingGlyphs;
    // Points (x, y) of the last glyph outline handed out.
    std::vector<float> outline;
    // The last UTF-16 wrapped text handed out.
    std::u16string wrapped;
};

}  // namespace zorva
