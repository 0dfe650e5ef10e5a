// Font programs from outside through the table copier and the assembler,
// the character-map repair and synthesis, and family renaming; each
// rebuilt program is loaded again so a copy's own tables are read too.

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fonts/sfnt_assemble.h"
#include "fonts/sfnt_repair.h"
#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    std::vector<std::pair<uint32_t, std::string>> tables;
    if (zorva::CopySfntTables(program, tables)) {
        try {
            const std::string assembled = zorva::AssembleSfnt(0x00010000u, std::move(tables));
            zorva::ZorvaTTFont font;
            (void)zorva::LoadTTFontFromMemory(assembled, font);
        } catch (const std::range_error&) {
        }
    }
    (void)zorva::TTFHasWinUnicodeCmap(program);
    const std::string repaired = zorva::EnsureTTFCmap(program);
    const std::string renamed = zorva::RetagTTFFamily(repaired, "ABCDEF");
    zorva::ZorvaTTFont font;
    (void)zorva::LoadTTFontFromMemory(renamed, font);
    // The input read as a bare name table, and the cmap made for a
    // renumbered program of as many glyphs as its first two bytes say.
    (void)zorva::RetagNameTable(program, "ABCDEF");
    if (size >= 2) (void)zorva::CompactSubsetCmap(static_cast<uint32_t>((data[0] << 8) | data[1]));
    return 0;
}
