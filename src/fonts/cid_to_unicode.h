#pragma once

// CID-to-Unicode maps of the four character collections, read from their
// built-in CMaps. A CID maps to a whole UTF-16 destination: one unit, a
// surrogate pair, or a sequence of several characters.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorva {

// CIDs firstCID..lastCID map to firstText with its last unit raised by the
// CID's distance from firstCID.
struct TUniRange {
    uint16_t firstCID = 0;
    uint16_t lastCID = 0;
    std::u16string firstText;
};

struct TCID2Uni {
    bool loaded = false;
    std::unordered_map<uint16_t, std::u16string> singleCIDs;
    std::vector<TUniRange> uniRanges;  // ascending by firstCID
};

// Loads the map of an ordering ("Japan1" reads Adobe-Japan1-UCS2) into map
// (reset first). True, also stored in map.loaded, when anything was read.
bool LoadCID2Unicode(std::string_view ordering, TCID2Uni& map);
// Reads the bfchar and bfrange blocks of CMap text into map (reset first).
bool ParseCID2UnicodeText(std::string_view text, TCID2Uni& map);
// The whole destination of a CID; empty when it has none.
std::u16string CID2UniText(const TCID2Uni& map, uint16_t cid);
// The first character of a CID's destination as a code point, -1 when none.
int32_t CID2Uni(const TCID2Uni& map, uint16_t cid);

}  // namespace zorva
