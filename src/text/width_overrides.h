#pragma once

// Width overrides of the font table, turned into the keys each kind of
// font writes its widths by, so that measurement and the written width
// arrays read the same numbers.

#include <cstddef>
#include <cstdint>
#include <map>

#include "text/font_table.h"

namespace zorva {

// Code -> width in 1/1000 em set for the entry at table position index.
// Codes are what the font shows: bytes of a simple font, character codes
// (UTF-16 units) of a program font, CMap codes of a CID font.
std::map<uint32_t, int32_t> EntryWidthOverrides(const FontTables& tables, size_t index);

// Glyph -> width of a program font: each code goes through the program's
// character map; a code without a glyph changes nothing. When two codes
// reach one glyph, the higher code's width holds.
std::map<uint16_t, int32_t> GlyphWidthOverrides(const FontTables& tables, size_t index);

// CID -> width of a CID font, through its CMap; the same rule for codes
// that share a CID.
std::map<uint16_t, int32_t> CIDWidthOverrides(const FontTables& tables, size_t index);

}  // namespace zorva
