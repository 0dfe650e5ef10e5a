#pragma once

// Text drawing of the page renderer: the shown strings of a content stream
// as outline paths, FreeType glyph bitmaps or Type 3 glyph procedures. The
// drawing itself is part of the renderer's pass object (renderer.h); these
// are the pieces of it that stand alone.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

// The Unicode value of each byte through code page 1252; each byte itself
// when the conversion fails.
void DecodeCp1252Codes(std::string_view s, std::vector<uint32_t>& out);

}  // namespace zorva
