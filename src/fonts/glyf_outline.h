#pragma once

// Glyph outlines and character lookup read straight from a TrueType
// program's bytes, for hosts that draw or measure glyphs themselves. The
// directory is always read at the start of the data (no collections).

#include <cstdint>
#include <string_view>
#include <vector>

namespace zorva {

struct GlyfPointF {
    float x = 0;
    float y = 0;
};
// A closed polygon: the last point connects back to the first.
using GlyfContour = std::vector<GlyfPointF>;

// The first directory record with the four-character tag; both outs 0
// unless found with an offset inside the data.
bool FindTable(std::string_view program, std::string_view tag, uint32_t& offset, uint32_t& length);
bool HasGlyfOutlines(std::string_view program);

struct GlyfOutlineResult {
    std::vector<GlyfContour> contours;
    int unitsPerEm = 1000;
    int advance = 0;
    int xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};
// Quadratic curves are flattened into 8 points each. Contours emitted before
// a failure stay in the result.
bool GlyfOutline(std::string_view program, int gid, GlyfOutlineResult& out);
bool GlyfAdvanceTable(std::string_view program, int& unitsPerEm, std::vector<uint16_t>& advances);
// Through the best character map; 0 when unmapped or unreadable.
int CmapUnicodeToGID(std::string_view program, uint16_t code);

}  // namespace zorva
