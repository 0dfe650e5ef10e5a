#pragma once

// The font record of the render bundle: what the text drawing needs of one
// font the content names, in the form it paints from.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/glyph_outline_type1.h"
#include "render/glyph_rasterizer.h"

namespace zorva {

using RMatrix = std::array<double, 6>;

// Vertical metrics of one CID range of a font that writes vertically: the
// glyph's origin sits (Vx, Vy) from its horizontal origin and the pen then
// moves by W1y (negative: down), all in 1/1000 of text space.
struct RVMetric {
    uint32_t First = 0;
    uint32_t Last = 0;
    int32_t W1y = -1000;
    int32_t Vx = 0;
    int32_t Vy = 880;
};

struct RFont {
    std::string Name;
    bool HasProgram = false;
    bool SingleByte = false;
    bool HasOutlines = false;
    bool IsType3 = false;
    bool Bold = false;
    bool Italic = false;
    std::string Family;
    FontProgram Program;  // shared immutable program bytes with their hash
    int32_t FirstChar = 0;
    std::vector<int32_t> Widths;
    std::vector<uint16_t> CIDToGID;
    bool HasCMap = false;
    TPredefCMap CMap;
    bool HostCIDFont = false;
    bool HasCIDToUnicode = false;
    TCID2Uni CIDToUnicode;
    int32_t UnitsPerEm = 1000;
    std::vector<std::vector<std::vector<RGlyphPt>>> Glyphs;  // per code or CID, contours, flattened
    std::vector<int32_t> Advances;
    RMatrix FontMatrix{0.001, 0, 0, 0.001, 0, 0};
    std::vector<std::string> Type3Procs;
    // Writing mode 1. CIDs that no W2 range holds (the first range holding
    // a CID wins) sit at half their horizontal advance across and DW2[0]
    // up, and advance by DW2[1].
    bool Vertical = false;
    std::array<int32_t, 2> DW2{880, -1000};
    std::vector<RVMetric> W2;
};

}  // namespace zorva
