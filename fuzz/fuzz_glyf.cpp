// TrueType programs from outside, read the way hosts and the renderer read
// them: outlines of the first glyphs, character lookups, and both repairs.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fonts/glyf_outline.h"
#include "fonts/sfnt_repair.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    zorva::GlyfOutlineResult outline;
    for (int gid = 0; gid < 8; ++gid) (void)zorva::GlyfOutline(program, gid, outline);
    int upem = 0;
    std::vector<uint16_t> advances;
    (void)zorva::GlyfAdvanceTable(program, upem, advances);
    for (uint16_t code : {0x20, 0x41, 0xE9, 0x20AC, 0xF041}) (void)zorva::CmapUnicodeToGID(program, code);
    (void)zorva::TTFHasWinUnicodeCmap(program);
    const std::string repaired = zorva::EnsureTTFCmap(program);
    (void)zorva::CmapUnicodeToGID(repaired, 0xF041);
    (void)zorva::RetagTTFFamily(repaired, "ABCDEF");
    return 0;
}
