#pragma once

// The polygon clipper: contour pairs clipped with the Greiner-Hormann
// method, one pair at a time, with no merging between pairs. Contours are
// simple polygons; a pair whose boundaries share vertices or edges is
// clipped with the clip contour moved inward by a hair.

#include <cstdint>
#include <vector>

namespace zorva {

struct GpcPoint {
    double x = 0, y = 0;
};
using GpcContour = std::vector<GpcPoint>;

enum class GpcOp : int32_t { Difference = 0, Intersection = 1, ExclusiveOr = 2, Union = 3 };

// The operation a host's code names; unknown codes are differences.
GpcOp GpcOpFromCode(int32_t code);

// Drops a last vertex that repeats the first within 1e-9 (one only).
void NormaliseContour(GpcContour& contour);

// Even-odd test of p against the contour; fewer than three vertices
// enclose nothing.
bool GpcPointInside(const GpcPoint& p, const GpcContour& contour);

// True when two edges of the contour that are not neighbours cross in
// their interiors (touching at a vertex is not a crossing).
bool GpcCrossesItself(const GpcContour& contour);

// Appends to out the pieces of a op b for two normalised contours: the
// inversion flags pick the operation (false, false intersection; true,
// true union; true, false difference). A contour of fewer than three
// vertices encloses nothing: a union keeps the other contour, a difference
// keeps a of a short b, and an intersection gives nothing. Throws
// std::length_error when the rings would outgrow 32-bit links.
void GHClipContour(const GpcContour& a, const GpcContour& b, bool invertA, bool invertB,
                   std::vector<GpcContour>& out);

// The whole clip of normalised contours. clipCount is the host's contour
// count of the clip polygon: 0 copies the subject for every operation but
// intersection, a negative count gives nothing.
std::vector<GpcContour> GpcClipPolygons(GpcOp op, const std::vector<GpcContour>& subject,
                                        const std::vector<GpcContour>& clip, int64_t clipCount);

}  // namespace zorva
