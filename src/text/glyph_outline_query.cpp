/*
 * Flattens the outline of one Type 1 glyph into a float buffer the caller owns. The active font
 * entry leads by index to a parsed font program, whose charstrings are turned into contours, and
 * these are copied as x, y pairs. The outputs are cleared first and the buffer is resized only
 * after the last check, so a refusal leaves it alone.
 */
#include "text/glyph_outline_query.h"

#include <optional>
#include <string>

#include "fonts/glyph_outline_type1.h"
#include "fonts/type1_program.h"
#include "foundation/checked_int.h"
#include "text/doc_fonts.h"

namespace zorva {

bool ActiveType1GlyphOutline(const DocFonts& fonts, uint32_t code, std::vector<float>& buffer,
                             const float*& points, uint32_t& count, int32_t& width) {
    points = nullptr;
    count = 0;
    width = 0;
    const FontEntry* entry = fonts.ActiveFontEntry();
    const auto& programs = fonts.tables.type1Fonts;
    if (!entry || entry->type1Index < 0 || static_cast<size_t>(entry->type1Index) >= programs.size())
        return false;
    const Type1FontEntry& font = programs[static_cast<size_t>(entry->type1Index)];
    // Codes past 255 are refused by the reader; keep them from wrapping.
    if (code > 255) return false;
    std::vector<std::string> standard;
    FillStandardEncoding(standard);
    std::vector<RGlyphContour> contours;
    int32_t advance = 0;
    if (!Type1GlyphContoursH(font.glyphNames, font.charStrings, font.subrs, font.encoding, standard,
                             static_cast<int32_t>(code), contours, advance))
        return false;
    size_t total = 0;
    for (const RGlyphContour& c : contours) total += c.size();
    const std::optional<uint32_t> total32 = TryCast<uint32_t>(total);
    if (total == 0 || !total32) return false;
    // Two floats per point: contours of 4 and 3 points give a total of 7 and 14 floats. The
    // returned pointer addresses this storage, so it holds until the buffer is next resized or
    // destroyed.
    buffer.resize(CheckedMul(total, size_t{2}));
    size_t i = 0;
    for (const RGlyphContour& c : contours)
        for (const RGlyphPt& p : c) {
            buffer[i++] = p.x;
            buffer[i++] = p.y;
        }
    points = buffer.data();
    count = *total32;
    width = advance;
    return true;
}

}  // namespace zorva
