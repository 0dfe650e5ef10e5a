// Font programs from outside: the loader, then both subsetters over the
// glyphs the program maps, and the loader again over their output.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    zorva::ZorvaTTFont font;
    const bool loaded = zorva::LoadTTFontFromMemory(program, font);
    std::vector<uint16_t> glyphs;
    if (loaded) {
        (void)zorva::CalcTextWidthTTW(font, u"Hello \xD83D\xDE00", 12);
        (void)zorva::GetKerningTTF(font, 1, 2);
        for (char16_t c : std::u16string_view(u"AVa0"))
            glyphs.push_back(zorva::GetCharGlyphID(font, static_cast<uint16_t>(c)));
    }
    // Glyph ids from the tail of the input reach the subsetter even when the
    // loader refused the program.
    for (size_t i = 0; i + 1 < size && i < 16; i += 2)
        glyphs.push_back(static_cast<uint16_t>((data[size - 1 - i] << 8) | data[size - 2 - i]));
    const std::string plain = zorva::SubsetTrueTypeFont(program, glyphs);
    std::vector<uint16_t> map;
    const std::string compact = zorva::SubsetTrueTypeFontCompact(program, glyphs, map);
    zorva::ZorvaTTFont again;
    if (!plain.empty()) (void)zorva::LoadTTFontFromMemory(plain, again);
    if (!compact.empty()) (void)zorva::LoadTTFontFromMemory(compact, again);
    return 0;
}
