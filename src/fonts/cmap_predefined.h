#pragma once

// The built-in CMaps: the CJK encodings of the four character collections
// (horizontal and vertical) and their CID-to-Unicode maps, kept deflated in
// the library. Only these are ever parsed; the parser finds keywords by
// substring search and reads the values after them.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zorva {

// A codespace range: its code length, the bounds of its first byte ({2,
// 0x81, 0x9F} for the codes 8140 to 9FFC) and the whole bounds, each byte
// of which bounds the byte at its place in a code.
struct TCSRange {
    int32_t bytes = 0;
    uint8_t firstLow = 0;
    uint8_t firstHigh = 0;
    uint32_t low = 0;
    uint32_t high = 0;
};

// Codes low..high map to cid, cid + 1, ...
struct TCIDRange {
    uint32_t low = 0;
    uint32_t high = 0;
    uint16_t cid = 0;
};

struct TPredefCMap {
    bool loaded = false;
    std::string registry;
    std::string ordering;
    int32_t supplement = 0;
    int32_t wMode = 0;
    float version = 0;
    std::vector<TCSRange> codeSpaces;  // inherited ones first
    std::vector<TCIDRange> cidRanges;  // ascending by low, no two sharing a code
    std::unordered_map<uint32_t, uint16_t> singleCodes;
};

// The deflated text of a built-in CMap (exact, case-sensitive name); false
// with null data and size 0 for any other name.
bool GetPredefCMapZ(const char* name, const unsigned char** data, int32_t* size);
bool HasPredefinedCMap(std::string_view name);
// The inflated text of a built-in CMap; empty for an unknown name.
std::string DecompressName(std::string_view name);
// The names of the built-in CMaps in index order.
std::vector<std::string> PredefinedCMapNames();

// Parses a built-in CMap with its usecmap parents into map (reset first).
// True, also stored in map.loaded, when it has a codespace and a mapping.
bool LoadPredefinedCMap(std::string_view name, TPredefCMap& map);
// Parses CMap text as the built-in CMap `name` would be parsed; parents are
// taken from the built-in set. For texts from elsewhere.
bool ParseCMapText(std::string_view text, std::string_view name, TPredefCMap& map);
// Header fields of a built-in CMap's own text; false for an unknown name
// (registry and ordering empty, numbers 0, version 1.0).
bool PredefinedCMapMeta(std::string_view name, std::string& registry, std::string& ordering,
                        int32_t& supplement, int32_t& wMode, float& version);

// CID of a code, -1 when unmapped or when its range runs past 32 bits.
int32_t CMapCodeToCID(const TPredefCMap& map, uint32_t code);
// The codes of a byte string. A code is as long as the first codespace
// range whose bounds hold every one of its bytes; when none does (a stray or
// cut-off code), as long as the first range whose first byte holds the
// code's first byte says, and 1 when none holds even that. A cut-off code
// takes what is left.
std::vector<uint32_t> CMapSplitCodes(const TPredefCMap& map, std::string_view bytes);
// The CIDs of a byte string; unmapped codes, and codes whose CID passes
// 65535, are left out.
std::vector<uint16_t> CMapDecodeToCIDs(const TPredefCMap& map, std::string_view bytes);

// Text scanning shared with the CID-to-Unicode maps. Positions are byte
// offsets; `end` bounds every read. White space is every byte below '!'.
namespace cmap_scan {
// <hex> after white space: the last eight digits as value, (digits + 1) / 2
// as bytes; pos ends after '>'. False without '<' or without a digit.
bool ReadHex(std::string_view text, size_t end, size_t& pos, uint32_t& value, int32_t& bytes);
// Unsigned decimal after white space; false without a digit or when the
// number does not fit 32 bits.
bool ReadInt(std::string_view text, size_t end, size_t& pos, uint32_t& value);
void SkipWhite(std::string_view text, size_t end, size_t& pos);
// <hex> after white space as UTF-16 units, four digits each (a shorter last
// group counts as one unit); false without '<' or without a digit.
bool ReadHexUnits(std::string_view text, size_t end, size_t& pos, std::u16string& units);
std::string KeyParenStr(std::string_view text, std::string_view key);
int32_t KeyNum(std::string_view text, std::string_view key);
// Calls entry(pos, end) for the inside of each begin...end block in turn;
// a block without its end keyword runs to the end of the text.
template <class Entry>
void ForEachBlock(std::string_view text, std::string_view begin, std::string_view endKey, Entry&& entry) {
    size_t from = 0;
    while (from < text.size()) {
        size_t pos = text.find(begin, from);
        if (pos == std::string_view::npos) return;
        pos += begin.size();
        size_t end = text.find(endKey, pos);
        from = end == std::string_view::npos ? text.size() : end + endKey.size();
        if (end == std::string_view::npos) end = text.size();
        entry(pos, end);
    }
}
}  // namespace cmap_scan

}  // namespace zorva
