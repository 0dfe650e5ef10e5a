#pragma once

// Linear and radial gradients as paint: every stop with its offset, colour
// and opacity, the spread methods and href inheritance. A gradient of one
// colour ramp becomes one shading pattern; any other is a tiling pattern
// whose one cell holds a shading per ramp, under a soft mask when the
// stops' opacities differ.

#include <string>

#include "vector/svg/svg_colours.h"
#include "vector/svg/svg_converter.h"

namespace zorva {

struct SvgGradientPaint {
    enum class Kind {
        None,     // paints nothing (no stops, or a gradient in error)
        Solid,    // one colour: `color`, alpha included
        Pattern,  // `patternAlias`, with `alpha` common to every stop
    };
    Kind kind = Kind::None;
    SvgColor color;
    std::string patternAlias;
    double alpha = 1;
};

// What a paint covers, in user space: the shape's box and, for a stroke,
// `outset` beyond it on every side.
struct SvgPaintArea {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double outset = 0;
};

// The paint of gradient element `index` (a linearGradient or radialGradient)
// on a shape drawn with `ctm`.
SvgGradientPaint ResolveGradientPaint(SvgConverter& conv, int index, const SvgPaintArea& area,
                                      const SvgMatrix& ctm);

// The reference box of bounding-box units; a flat side is kept just above
// zero so that the mapping stays invertible.
void SvgBoxSize(double x0, double y0, double x1, double y1, double& width, double& height);

// False when m has no usable inverse.
bool InvertSvgMatrix(const SvgMatrix& m, SvgMatrix& inverse);

}  // namespace zorva
