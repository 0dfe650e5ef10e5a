#pragma once

// Outlines of Type 1 glyphs as polygons: the glyph a program's encoding
// gives a code is interpreted (accented characters composed from their base
// and accent) and its curves flattened, for drawing and for hosts that ask
// for a glyph's shape.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

// A point of a flattened outline in glyph units (1/1000 em for the usual
// font matrix).
struct RGlyphPt {
    float x = 0;
    float y = 0;
};

using RGlyphContour = std::vector<RGlyphPt>;

// Every cubic curve becomes this many points, its end point the last.
constexpr int32_t kCurveSteps = 8;

// The contours and advance width (rounded half to even) of the glyph that
// encoding names for code, found among glyphNames (charStrings parallel to
// them); standardEncoding names the parts of an accented character. False,
// with no contours and advance 0, when code is outside 0..255 or beyond the
// encoding, has no name there, or no glyph carries the name. A glyph that
// draws nothing (a space) is true with no contours.
bool Type1GlyphContoursH(const std::vector<std::string>& glyphNames,
                         const std::vector<std::string>& charStrings, const std::vector<std::string>& subrs,
                         const std::vector<std::string>& encoding,
                         const std::vector<std::string>& standardEncoding, int32_t code,
                         std::vector<RGlyphContour>& contours, int32_t& advance);

}  // namespace zorva
