/*
 * Measures text in CID fonts from the host program's metrics, in 1/1000 em. Bytes are split into
 * codes by the font's CMap, each code leads to a CID, a Unicode character and a glyph, and the
 * glyph's advances are summed. Widths, heights and width overrides share that one loop and differ
 * only in what they take from each glyph. The loop fills the font's CID-to-Unicode map when first
 * needed, which is why the measuring functions take the font as non-const.
 */
#include "text/cid_widths.h"

#include <cmath>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/tt_font.h"

namespace zorva {

CIDGlyph CIDGlyphFor(const CIDFontEntry& font, uint32_t code, int32_t cid, const TCID2Uni* map) {
    CIDGlyph out;
    const ZorvaTTFont& program = font.ttProgram;
    if (!font.programLoaded || !program.loaded || program.unitsPerEm == 0 || cid < 0) return out;
    // A missing map gives -1, and a value below 1 leaves glyph 0 with the default advances.
    const int32_t u = font.ucs2 ? static_cast<int32_t>(code)
                      : map     ? CID2Uni(*map, static_cast<uint16_t>(cid))
                                : -1;
    if (u < 1) return out;
    out.glyph = GetCodePointGlyphID(program, static_cast<uint32_t>(u));
    // Truncated, as the width arrays are written.
    if (out.glyph != 0) {
        // An advance of 1365 in a 2048-unit em gives 666, where rounding would give 667.
        out.width = static_cast<uint32_t>(GetGlyphAdvance(program, out.glyph)) * 1000u / program.unitsPerEm;
        out.height = static_cast<uint32_t>(GetGlyphAdvanceV(program, out.glyph)) * 1000u / program.unitsPerEm;
    }
    return out;
}

int64_t CIDVerticalOrigin1000(const CIDFontEntry& font) {
    const ZorvaTTFont& program = font.ttProgram;
    if (!font.programLoaded || !program.loaded || program.unitsPerEm == 0) return 880;
    // Rounded, unlike the advances: an ascender of 1802 in a 2048-unit em gives 880.
    return std::lround(program.ascender * 1000.0 / program.unitsPerEm);
}

namespace {

// measure(glyph, cid) for each code of bytes, summed.
template <typename Measure>
int64_t SumCodes(CIDFontEntry& font, std::string_view bytes, Measure measure) {
    const bool measurable = font.programLoaded && font.ttProgram.loaded && font.ttProgram.unitsPerEm != 0;
    if (measurable && !font.ucs2 && !font.cid2uniLoaded) {
        LoadCID2Unicode(font.ordering, font.cid2uni);
        // Set whether or not the load worked, so a failed load isn't repeated for each string; the
        // map's own loaded flag decides whether it is used.
        font.cid2uniLoaded = true;
    }
    const TCID2Uni* map = font.cid2uni.loaded ? &font.cid2uni : nullptr;
    int64_t sum = 0;
    for (uint32_t code : CMapSplitCodes(font.cmap, bytes)) {
        const int32_t cid = CMapCodeToCID(font.cmap, code);
        sum += measure(CIDGlyphFor(font, code, cid, map), cid);
    }
    return sum;
}

}  // namespace

int64_t CIDTextWidth1000(CIDFontEntry& font, std::string_view bytes) {
    return SumCodes(font, bytes, [](const CIDGlyph& g, int32_t) { return g.width; });
}

int64_t CIDOverrideAdjust1000(CIDFontEntry& font, std::string_view bytes,
                              const std::map<uint16_t, int32_t>& overrides) {
    if (overrides.empty()) return 0;
    return SumCodes(font, bytes, [&](const CIDGlyph& g, int32_t cid) -> int64_t {
        if (cid < 0 || cid > 0xFFFF) return 0;
        const auto it = overrides.find(static_cast<uint16_t>(cid));
        // The difference, not the new width: an override of 500 on a glyph 600 wide adds -100.
        return it == overrides.end() ? 0 : it->second - g.width;
    });
}

int64_t CIDTextHeight1000(CIDFontEntry& font, std::string_view bytes) {
    return SumCodes(font, bytes, [](const CIDGlyph& g, int32_t) { return g.height; });
}

}  // namespace zorva
