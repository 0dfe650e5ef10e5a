#pragma once

// The /ToUnicode CMap of a composite font whose codes are glyph ids.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorva {

// bfchar entries for glyphs in the given order, 100 per block; a glyph
// missing from the map (or mapped to 0) maps to "?". A glyph in texts (a
// ligature) maps to all of its characters.
std::string BuildToUnicodeCMap(const std::vector<uint16_t>& glyphs, const std::map<uint16_t, uint32_t>* map,
                               const std::map<uint16_t, std::u16string>* texts = nullptr);

}  // namespace zorva
