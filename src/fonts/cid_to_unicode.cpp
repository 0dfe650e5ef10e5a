/*
 * Turns CMap text that maps CIDs to Unicode into a TCID2Uni and answers lookups from it.
 * LoadCID2Unicode gets the text of a built-in CMap by name and passes it to ParseCID2UnicodeText,
 * which collects single entries and ranges. The ranges must be sorted before a lookup, since
 * CID2UniText searches them by halving. CID2Uni then reduces that destination to one code point.
 */
#include "fonts/cid_to_unicode.h"

#include <algorithm>
#include <cstddef>
#include <optional>

#include "fonts/cmap_predefined.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

bool AtEntry(std::string_view text, size_t end, size_t& pos) {
    cmap_scan::SkipWhite(text, end, pos);
    return pos < end && text[pos] == '<';
}

// A CID in hex; false, which ends the block, when there is none or it
// passes 65535.
bool ReadCid(std::string_view text, size_t end, size_t& pos, uint16_t& cid) {
    uint32_t value = 0;
    int32_t bytes = 0;
    if (!AtEntry(text, end, pos) || !cmap_scan::ReadHex(text, end, pos, value, bytes)) return false;
    // The cast is checked because cutting a larger value to 16 bits would file the text under
    // another CID.
    const std::optional<uint16_t> fits = TryCast<uint16_t>(value);
    if (fits) cid = *fits;
    return fits.has_value();
}

}  // namespace

bool ParseCID2UnicodeText(std::string_view text, TCID2Uni& map) {
    map = TCID2Uni{};
    cmap_scan::ForEachBlock(text, "beginbfchar", "endbfchar", [&](size_t pos, size_t end) {
        uint16_t cid = 0;
        std::u16string dest;
        while (ReadCid(text, end, pos, cid) && cmap_scan::ReadHexUnits(text, end, pos, dest))
            map.singleCIDs.Set(cid, dest);
    });
    cmap_scan::ForEachBlock(text, "beginbfrange", "endbfrange", [&](size_t pos, size_t end) {
        uint16_t first = 0, last = 0;
        std::u16string dest;
        while (ReadCid(text, end, pos, first) && ReadCid(text, end, pos, last) && pos < end &&
               AtEntry(text, end, pos) && cmap_scan::ReadHexUnits(text, end, pos, dest))
            map.uniRanges.push_back({first, last, dest});
    });
    std::sort(map.uniRanges.begin(), map.uniRanges.end(),
              [](const TUniRange& a, const TUniRange& b) { return a.firstCID < b.firstCID; });
    map.loaded = !map.uniRanges.empty() || !map.singleCIDs.empty();
    return map.loaded;
}

bool LoadCID2Unicode(std::string_view ordering, TCID2Uni& map) {
    map = TCID2Uni{};
    const std::string text = DecompressName("Adobe-" + std::string(ordering) + "-UCS2");
    if (text.empty()) return false;
    return ParseCID2UnicodeText(text, map);
}

std::u16string CID2UniText(const TCID2Uni& map, uint16_t cid) {
    // A single entry wins over a range that covers the same CID.
    if (const auto it = map.singleCIDs.find(cid); it != map.singleCIDs.end()) return it->second;
    const auto& ranges = map.uniRanges;
    // Signed bounds let hi reach -1, as it does at once when there are no ranges.
    std::ptrdiff_t lo = 0, hi = static_cast<std::ptrdiff_t>(ranges.size()) - 1;
    while (lo <= hi) {
        const std::ptrdiff_t mid = lo + (hi - lo) / 2;
        const TUniRange& r = ranges[static_cast<size_t>(mid)];
        if (cid < r.firstCID) {
            hi = mid - 1;
        } else if (cid <= r.lastCID) {
            std::u16string text = r.firstText;
            // For CIDs 10 to 20 from "A" (0x41), CID 12 gives 0x41 + 2 = 0x43, "C".
            if (!text.empty()) text.back() = static_cast<char16_t>(text.back() + (cid - r.firstCID));
            return text;
        } else {
            lo = mid + 1;
        }
    }
    return {};
}

int32_t CID2Uni(const TCID2Uni& map, uint16_t cid) {
    const std::u16string text = CID2UniText(map, cid);
    if (text.empty()) return -1;
    const char32_t a = text[0];
    // D840 DC0B gives 0x10000 + (0x40 << 10) + 0x0B = 0x2000B. A surrogate without its partner is
    // returned as it stands.
    if (a >= 0xD800 && a <= 0xDBFF && text.size() > 1 && text[1] >= 0xDC00 && text[1] <= 0xDFFF)
        return static_cast<int32_t>(0x10000 + ((a - 0xD800) << 10) + (text[1] - 0xDC00));
    return static_cast<int32_t>(a);
}

}  // namespace zorva
