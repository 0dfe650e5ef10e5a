#pragma once

// Character-map subtables of a font program, read into the flat table of
// the font record (and its list of code points above U+FFFF).

#include <cstdint>

#include "fonts/sfnt_bytes.h"
#include "fonts/tt_font.h"

namespace zorva {

// Chooses and reads the subtables of the cmap table; false when the table
// itself is unusable (too short for its record count).
bool ReadCmapTable(const SfntBytes& in, const SfntTable& cmap, ZorvaTTFont& font);

}  // namespace zorva
