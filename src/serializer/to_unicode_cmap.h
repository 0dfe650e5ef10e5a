#pragma once

// The /ToUnicode CMap of a composite font whose codes are glyph ids.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace zorva {

// bfchar entries for glyphs in the given order, 100 per block; a glyph
// missing from the map (or mapped to 0) maps to "?".
std::string BuildToUnicodeCMap(const std::vector<uint16_t>& glyphs, const std::map<uint16_t, uint32_t>* map);

}  // namespace zorva
