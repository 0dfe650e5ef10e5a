#pragma once

// Cutting TrueType (glyf-based) programs down to the glyphs a document
// uses, and the six-letter tags that name such subsets.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zorva {

std::string MakeSubsetTag(const std::vector<uint16_t>& glyphs);
std::string MakeSubsetTagFromBytes(std::string_view bytes);
// Glyph ids stay; glyphs not kept become empty. Empty on failure, also
// when the result would need offsets past 32 bits.
std::string SubsetTrueTypeFont(std::string_view program, const std::vector<uint16_t>& glyphs);
// Kept glyphs renumbered densely from 0; oldToNew gets one entry per input
// glyph (0 for glyphs not kept). Empty result and map on failure.
std::string SubsetTrueTypeFontCompact(std::string_view program, const std::vector<uint16_t>& glyphs,
                                      std::vector<uint16_t>& oldToNew);
// The name table with only the family, style, unique, full and PostScript
// names, the family, full and PostScript names prefixed by tag + "+".
std::string RetagNameTable(std::string_view nameTable, std::string_view tag);

}  // namespace zorva
