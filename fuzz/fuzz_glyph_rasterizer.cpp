// Font program bytes through FreeType by way of the face cache: the first
// two bytes choose a glyph and a character, the rest is the program. Every
// call must end, and a bitmap must hold the pixels its size says.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "render/glyph_rasterizer.h"

namespace {

void CheckBitmap(const zorva::FtGlyphBitmap& g) {
    if (!g.ok) return;
    if (g.width < 0 || g.rows < 0) std::abort();
    if (g.pixels.size() != static_cast<size_t>(g.width) * static_cast<size_t>(g.rows)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint32_t glyph = data[0];
    const uint32_t ch = 0x20u + data[1];
    const zorva::FontProgram program =
        zorva::MakeFontProgram(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    CheckBitmap(zorva::RasterizeGlyphByIndex(program, glyph, 24, 0));
    CheckBitmap(zorva::RasterizeGlyphByChar(program, ch, zorva::kNoRawCode, 13.5, 0.5));
    zorva::MeasureRunAdvanceByChar(program, "Hello", 12);
    return 0;
}
