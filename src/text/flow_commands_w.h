#pragma once

// The inline command language of UTF-16 flowing text: the text becomes one
// list of characters, each with the font index and colour it is drawn in.
// A pure function over bounded input, so it can be fuzzed alone.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

struct FlowCharList {
    std::vector<uint16_t> units;  // line feeds end paragraphs
    std::vector<int32_t> fonts;   // font-table index per unit
    std::vector<uint32_t> colors;
};

// Resolves a font switch by family and style; negative when not found.
using FlowFontResolver = std::function<int32_t(const std::string& family, bool bold, bool italic)>;

FlowCharList ParseFlowTextW(std::u16string_view text, int32_t startFont, uint32_t startColor,
                            const FlowFontResolver& resolve);

// Whole hexadecimal number (leading blanks, a sign and "0x" allowed); 0 when
// anything is left over or the text is empty.
int32_t FlowParseHexColor(std::string_view text);

}  // namespace zorva
