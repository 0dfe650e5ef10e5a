#pragma once

// Widths of CID-keyed fonts over built-in CMaps, shared by measurement and
// the writer so that text is measured with the widths readers draw it with.

#include <cstdint>
#include <map>
#include <string_view>

#include "text/font_table.h"

namespace zorva {

// The glyph of the host program that shows a CID and its advance in 1/1000
// em as the font's /W array gives it; glyph 0 and the default width 1000
// when the font has no usable program or the CID's character is unknown.
struct CIDGlyph {
    uint16_t glyph = 0;
    int64_t width = 1000;
    // Vertical advance in 1/1000 em (positive, downward) as /W2 gives it:
    // the program's vertical metrics, else the em.
    int64_t height = 1000;
};

// The vertical origin's height above the baseline in 1/1000 em, the same
// for every glyph (/DW2 and each /W2 entry): the program's ascender, else
// the reader's default.
int64_t CIDVerticalOrigin1000(const CIDFontEntry& font);

// code is the CMap code that selected cid; map is the ordering's
// CID-to-Unicode map, null when not loaded (UCS2 fonts need none).
CIDGlyph CIDGlyphFor(const CIDFontEntry& font, uint32_t code, int32_t cid, const TCID2Uni* map);

// Sum of the widths of the codes of bytes, in 1/1000 em; a code the CMap
// does not map selects CID 0, which has the default width. Loads the
// font's CID-to-Unicode map on first need.
int64_t CIDTextWidth1000(CIDFontEntry& font, std::string_view bytes);
// How much the width overrides (CID -> width in 1/1000 em) change the
// width of the codes of bytes, in 1/1000 em.
int64_t CIDOverrideAdjust1000(CIDFontEntry& font, std::string_view bytes,
                              const std::map<uint16_t, int32_t>& overrides);
// As CIDTextWidth1000 with the vertical advances: how far text in a font
// that writes vertically moves down.
int64_t CIDTextHeight1000(CIDFontEntry& font, std::string_view bytes);

}  // namespace zorva
