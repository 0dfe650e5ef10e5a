// Glyph substitution tables from outside: the input is a GSUB table, placed
// in a one-table program, and shaped over Arabic runs with joins, marks,
// tatweel and lam-alef pairs.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/arabic_shaping.h"
#include "fonts/tt_font.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::ZorvaTTFont font;
    const uint32_t length = static_cast<uint32_t>(size);
    font.program = std::string("\0\1\0\0\0\1\0\0\0\0\0\0GSUB\0\0\0\0\0\0\0\x1C", 24);
    for (int shift = 24; shift >= 0; shift -= 8) font.program += static_cast<char>(length >> shift);
    font.program.append(reinterpret_cast<const char*>(data), size);
    // Glyph ids small enough for tiny coverage tables to hit.
    font.charToGlyph.resize(65536);
    for (uint32_t c = 0; c < 65536; ++c) font.charToGlyph[c] = static_cast<uint16_t>(c & 0x3F);
    const std::vector<std::vector<uint16_t>> runs = {
        {0x0644, 0x0627, 0x0628, 0x064A, 0x062A},
        {0x0628, 0x064E, 0x0628, 0x0640, 0x0628, 0x0627, 0x0020, 0x0644},
    };
    for (const auto& units : runs) {
        std::vector<uint16_t> glyphs, sources, spans;
        (void)zorva::ArabicShapeRun(font, units, glyphs, sources, &spans);
    }
    (void)zorva::CovIdx(std::string_view(reinterpret_cast<const char*>(data), size), 5);
    return 0;
}
