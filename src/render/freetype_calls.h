#pragma once

// Whether FreeType, which the glyph rasterizer calls, could be opened (it is
// opened on the first call that needs it).

namespace zorva {

// The library's file name, also in the reason a glyph is not drawn.
#define ZORVA_FREETYPE_SONAME "libfreetype.so.6"

bool FreeTypeAvailable();

}  // namespace zorva
