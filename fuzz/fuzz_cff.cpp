// CFF programs from outside, bare or in an OpenType wrapper: both parsers,
// then every glyph through the Type 2 interpreter and the lookups.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "fonts/cff_parser.h"
#include "fonts/type2_charstring.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view program(reinterpret_cast<const char*>(data), size);
    for (bool cid : {false, true}) {
        zorva::CFFReadFont font;
        if (!(cid ? zorva::CFFParseCIDFont(program, font) : zorva::CFFParseFont(program, font))) continue;
        std::vector<zorva::CFFContour> contours;
        int32_t advance = 0;
        const size_t n = std::min<size_t>(font.charStrings.size(), 2000);
        for (size_t g = 0; g < n; ++g)
            (void)zorva::CFFGlyphContours(font, static_cast<int32_t>(g), contours, advance);
        (void)zorva::CFFGIDForName(font, "A");
        for (int32_t cid = 0; cid < 4; ++cid) (void)zorva::CFFGIDForCID(font, cid);
    }
    return 0;
}
