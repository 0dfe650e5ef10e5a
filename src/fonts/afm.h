#pragma once

// AFM font metrics: the advance of every encoded character and the header
// metrics a font descriptor needs. Kerning, boxes of single characters,
// ligatures and composites are not read.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct AFMInfo {
    std::array<int32_t, 256> widths{};  // WX by code; -1 for a code no line names
    int32_t firstChar = 256;
    int32_t lastChar = -1;
    int32_t ascender = 0;
    int32_t descender = 0;
    int32_t capHeight = 0;
    int32_t italicAngle = 0;
    std::array<int32_t, 4> fontBBox{};
    bool loaded = false;
    // WX by glyph name (the N key), encoded or not: fonts written with an
    // encoding other than the AFM's own take their widths from here.
    std::map<std::string, int32_t, std::less<>> namedWidths;
};

// Always true; the record is reset first.
bool ParseAFM(std::string_view text, AFMInfo& info);

std::vector<std::string_view> splitCh(std::string_view text, char separator);
std::vector<std::string_view> splitSpaceEx(std::string_view text);
// Stores the integer of text in target; leaves it unchanged when text is
// not an integer.
void tryStrToInt(std::string_view text, int32_t& target);

}  // namespace zorva
