#pragma once

// A stroke as one outline: the quadrilaterals of its segments, its caps and
// joins (and the dashes of a dash pattern), every polygon turned the same
// way so that one nonzero fill paints their union and each sub-pixel once.

#include <cstdint>
#include <vector>

#include "render/render_path.h"

namespace zorva {

struct StrokeStyle {
    double halfWidth = 0.5;  // sub-pixels
    int32_t cap = 0;         // 0 butt, 1 round, 2 projecting square
    int32_t join = 0;        // 0 miter, 1 round, 2 bevel
    double miterLimit = 10;
    std::vector<double> dash;  // device lengths; empty for a solid line
    double dashPhase = 0;      // device length
};

// Polygons whose nonzero union is the stroke of the path.
DevPath StrokeOutline(const DevPath& path, const StrokeStyle& style);

}  // namespace zorva
