#pragma once

// CID-to-Unicode maps of the four character collections, read from their
// built-in CMaps. A CID maps to a whole UTF-16 destination: one unit, a
// surrogate pair, or a sequence of several characters.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva {

// CIDs firstCID..lastCID map to firstText with its last unit raised by the
// CID's distance from firstCID.
struct TUniRange {
    uint16_t firstCID = 0;
    uint16_t lastCID = 0;
    std::u16string firstText;
};

// Destinations of single CIDs, ascending by CID: a map of tens of thousands
// of entries copies and frees as one block. Entries come in ascending order
// from every source (CMap blocks, ordered ToUnicode maps); one out of order
// is placed by moving those after it.
class CIDTexts {
public:
    using Entry = std::pair<uint16_t, std::u16string>;
    using const_iterator = std::vector<Entry>::const_iterator;
    // Adds the entry unless cid has one (as a map's emplace).
    void emplace(uint16_t cid, std::u16string text) { Put(cid, std::move(text), false); }
    // Adds the entry, replacing cid's own.
    void Set(uint16_t cid, std::u16string text) { Put(cid, std::move(text), true); }
    const_iterator find(uint16_t cid) const {
        const auto it = std::lower_bound(items_.begin(), items_.end(), cid,
                                         [](const Entry& e, uint16_t c) { return e.first < c; });
        return it != items_.end() && it->first == cid ? it : items_.end();
    }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }
    bool empty() const { return items_.empty(); }
    size_t size() const { return items_.size(); }

private:
    void Put(uint16_t cid, std::u16string text, bool replace) {
        if (items_.empty() || items_.back().first < cid) {
            items_.emplace_back(cid, std::move(text));
            return;
        }
        const auto it = std::lower_bound(items_.begin(), items_.end(), cid,
                                         [](const Entry& e, uint16_t c) { return e.first < c; });
        if (it != items_.end() && it->first == cid) {
            if (replace) it->second = std::move(text);
            return;
        }
        items_.emplace(it, cid, std::move(text));
    }
    std::vector<Entry> items_;
};

struct TCID2Uni {
    bool loaded = false;
    CIDTexts singleCIDs;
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
