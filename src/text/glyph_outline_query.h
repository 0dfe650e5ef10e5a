#pragma once

// The outline a host asks for of one glyph of the document's active font.

#include <cstdint>
#include <vector>

namespace zorva {

class DocFonts;

// Points (x, y, glyph units) of the glyph for code in the active Type 1
// font, all contours one after another, written into buffer, which points
// then addresses; count is the number of points and width the glyph's
// advance. False, with null points, 0 count and width 0 and the buffer left
// as it was, when no Type 1 font is active, the code has no glyph or the
// glyph has no points.
bool ActiveType1GlyphOutline(const DocFonts& fonts, uint32_t code, std::vector<float>& buffer,
                             const float*& points, uint32_t& count, int32_t& width);

}  // namespace zorva
