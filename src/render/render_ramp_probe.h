// Axial and radial shadings painted on a bare surface by a chosen way of
// finding whole pixels' colours, for tests that hold the ways to the same
// pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "render/render_clip.h"
#include "render/render_gstate.h"
#include "render/render_resources.h"

namespace zorva {

enum class RampWay {
    kPairs,    // whole pixels from bounds, radial centres two at a time
    kScalar,   // whole pixels from bounds, radial centres one at a time
    kSamples,  // every pixel from its samples' colours
};

// Paints s placed by m (shading space to page units, page units as
// sub-pixels, y downwards from 3 h) through clip onto a w x h surface over
// white at the given alpha; its bytes, four per pixel, rows from the top.
// Nothing painted when s is not an axial or radial shading.
std::vector<uint8_t> ProbeRamp(const RShading& s, const Mat6& m, int32_t w, int32_t h, const ClipRegion& clip,
                               double alpha, RampWay way);

}  // namespace zorva
