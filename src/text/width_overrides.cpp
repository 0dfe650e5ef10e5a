/*
 * Filters the font table's width overrides down to one font and translates their codes into glyphs
 * or CIDs. The glyph and CID versions both start from the per-entry code map and return an empty
 * map when the font is of another kind or its index is out of range.
 */
#include "text/width_overrides.h"

#include "fonts/cmap_predefined.h"
#include "fonts/tt_font.h"

namespace zorva {

std::map<uint32_t, int32_t> EntryWidthOverrides(const FontTables& tables, size_t index) {
    std::map<uint32_t, int32_t> out;
    if (tables.charWidthOverrides.empty() || index >= tables.fonts.size()) return out;
    // The upper 32 bits of a key hold the font's table position, the lower 32 the code:
    // 0x0000000200000041 is code 65 of entry 2.
    for (const auto& [key, width] : tables.charWidthOverrides)
        if ((key >> 32) == index) out[static_cast<uint32_t>(key & 0xFFFFFFFFu)] = width;
    return out;
}

std::map<uint16_t, int32_t> GlyphWidthOverrides(const FontTables& tables, size_t index) {
    std::map<uint16_t, int32_t> out;
    const std::map<uint32_t, int32_t> codes = EntryWidthOverrides(tables, index);
    if (codes.empty()) return out;
    // The index is in range here, since EntryWidthOverrides returns nothing for one that is not.
    const FontEntry& entry = tables.fonts[index];
    if (!entry.isTrueType || entry.ttIndex < 0 || static_cast<size_t>(entry.ttIndex) >= tables.ttFonts.size())
        return out;
    const ZorvaTTFont& program = tables.ttFonts[static_cast<size_t>(entry.ttIndex)];
    // Codes come in ascending order, so a later assignment replaces a lower code's width.
    for (const auto& [code, width] : codes)
        if (const uint16_t glyph = GetCodePointGlyphID(program, code); glyph != 0) out[glyph] = width;
    return out;
}

std::map<uint16_t, int32_t> CIDWidthOverrides(const FontTables& tables, size_t index) {
    std::map<uint16_t, int32_t> out;
    const std::map<uint32_t, int32_t> codes = EntryWidthOverrides(tables, index);
    if (codes.empty()) return out;
    const FontEntry& entry = tables.fonts[index];
    if (!entry.isCID || entry.cidIndex < 0 || static_cast<size_t>(entry.cidIndex) >= tables.cidFonts.size())
        return out;
    const CIDFontEntry& font = tables.cidFonts[static_cast<size_t>(entry.cidIndex)];
    // The range check keeps the cast from wrapping: 0x10001 would land on CID 1.
    for (const auto& [code, width] : codes)
        if (const int32_t cid = CMapCodeToCID(font.cmap, code); cid >= 0 && cid <= 0xFFFF)
            out[static_cast<uint16_t>(cid)] = width;
    return out;
}

}  // namespace zorva
