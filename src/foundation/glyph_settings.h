#pragma once

// Process-wide glyph rendering switches, kept low in the tree so the
// renderer reads what the exports set without reaching into the C API.

namespace zorva {

// On (the default): glyph bitmaps carry 8-bit coverage. Off: 1-bit glyphs.
bool SoftGlyphRendering();
void SetSoftGlyphRendering(bool on);

}  // namespace zorva
