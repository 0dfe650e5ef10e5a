// CMap text from outside: the encoding parser (codespace, CID ranges and
// single codes, usecmap parents from the built-in set, header keys), the
// lookups over what it read, and the CID-to-Unicode reader.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    zorva::TPredefCMap map;
    (void)zorva::ParseCMapText(text, "fuzz", map);
    // The input doubles as a byte string to split and decode.
    for (uint32_t code : zorva::CMapSplitCodes(map, text.substr(0, 64)))
        (void)zorva::CMapCodeToCID(map, code);
    (void)zorva::CMapDecodeToCIDs(map, text.substr(size / 2));

    zorva::TCID2Uni uni;
    (void)zorva::ParseCID2UnicodeText(text, uni);
    for (uint32_t cid = 0; cid < 70000; cid += 97) (void)zorva::CID2Uni(uni, static_cast<uint16_t>(cid));
    for (const auto& range : uni.uniRanges) (void)zorva::CID2UniText(uni, range.lastCID);
    return 0;
}
