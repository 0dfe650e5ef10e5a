#pragma once

// The UTF-16 unit of each single byte through code page 1252, worked out
// once per process: text drawing reads shown bytes through the code page
// glyph by glyph, and a converter opened for every string or byte cost
// more than drawing the glyphs.

#include <cstdint>

namespace zorva {

// The unit of byte b; false when the code page has none for it (a whole
// string holding such a byte does not convert).
bool Cp1252Unit(uint8_t b, char16_t& unit);

}  // namespace zorva
