#pragma once

// A small content-stream interpreter that measures what a stream paints as
// an axis-parallel rectangle, without rendering. It knows the document's
// resources only through BBoxResources, so it can run over any bytes.

#include <array>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace zorva {

// a b c d e f: (x, y) maps to (a x + c y + e, b x + d y + f).
using BBoxMatrix = std::array<double, 6>;
inline constexpr BBoxMatrix kBBoxIdentity{1, 0, 0, 1, 0, 0};

// left, bottom, right, top
struct BBoxRect {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The union of everything added so far.
struct BBoxResult {
    bool found = false;
    BBoxRect box;
};

// What the interpreter asks about resource names met in the content.
class BBoxResources {
public:
    virtual ~BBoxResources() = default;

    // 0 gray, 1 RGB, 2 CMYK, anything else: another kind of space.
    virtual int32_t ColorSpaceKind(std::string_view name) const;
    // Width of the shown bytes in the named font with the given text state;
    // false when the font is not one of the document's.
    virtual bool TextWidth(std::string_view font, std::string_view bytes, double size, double charSpacing,
                           double wordSpacing, double& width) const;

    struct Template {
        std::array<double, 4> bbox{0, 0, 0, 0};
        BBoxMatrix matrix = kBBoxIdentity;
        const void* canvas = nullptr;  // identity of the canvas; null: no content to descend into
        std::string_view content;      // the canvas's content bytes
    };
    virtual bool FindTemplate(std::string_view name, Template& out) const;
    // A shading's type and coordinate list.
    virtual bool FindShading(std::string_view name, int32_t& type, std::vector<double>& coords) const;
    // Whether the name is one of the document's images, and which part of
    // its unit square counts: the whole square, or the painted part when
    // the caller asked to trim images of its class.
    virtual bool FindImage(std::string_view name, BBoxRect& part) const;
};

// Samples of an image as the painted-part search reads them: rows from the
// top, 1 bit per component (rows of (width + 7) / 8 bytes, first pixel in
// the high bit), 8 bits or 16 bits (high byte first) per component.
struct BBoxImageSamples {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerComponent = 8;
    int32_t components = 3;
    // 1-bit images: the bit value that paints (1 when the decode array is
    // inverted, as for a stencil drawn with 1 as ink).
    int32_t markingBit = 0;
    std::string_view data;
};

// Class of an image for the trimming flags of the bounding box: 2 for 1 bit
// per component, 4 for one component, 8 for the others.
uint32_t BBoxImageClass(int32_t bitsPerComponent, int32_t components);

// The smallest part of the unit square (x to the right, y up, the image's
// top row at y = 1) that holds every painted pixel. A 1-bit pixel paints
// when it equals the marking bit; otherwise a pixel is unpainted (white)
// when its grey is at least 254, its red, green and blue each at least 254,
// or its four CMYK components each at most 1. Pixels beyond the data are
// skipped. The whole square when nothing paints or the layout is none of
// these.
BBoxRect ImagePaintedPart(const BBoxImageSamples& image);

// Cut-off seed of a stream whose text always counts (nested templates).
inline constexpr int32_t kBBoxNoCutoff = std::numeric_limits<int32_t>::max();

// Templates are entered at most this deep.
inline constexpr int32_t kBBoxMaxDepth = 8;

// Interprets one top-level stream: clip is the surface's visible area in
// its own space, editMark the surface's edit mark (1 when never reopened).
void ScanContentBBox(std::string_view content, const BBoxResources& resources, const BBoxRect& clip,
                     int32_t editMark, BBoxResult& result);

}  // namespace zorva
