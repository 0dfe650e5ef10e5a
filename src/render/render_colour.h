#pragma once

// Colour values of the page renderer: components in [0, 1] to bytes, and
// the fill and stroke colours that the bundle's colour-space records give.

#include <cstddef>
#include <cstdint>

#include "render/render_gstate.h"

namespace zorva {

// v in [0, 1] to 0..255, rounded half to even; NaN and below 0 give 0.
uint8_t ColourByte(double v);
Rgb8 FromCmyk(double c, double m, double y, double k);

}  // namespace zorva
