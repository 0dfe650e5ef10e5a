#pragma once

// The tier-1 code-block decoder behind T1Decode and T1DecodeSegments: every
// code-block style, one flags word per coefficient and the arithmetic
// decoder's registers kept local, so that a block costs no allocation.

#include <cstdint>
#include <span>
#include <string_view>

#include "images/j2k_entropy.h"

namespace zorva {

// Decodes the block's segments, in order, into width * height signed
// coefficients in rows at out. The geometry must pass the tier-1 limits
// (kT1MaxSide, kT1MaxArea); segments outside data read as markers. Returns
// the number of coding passes decoded, which is less than the segments
// carry when a segmentation symbol shows damage (what came before is kept).
int T1DecodeBlock(std::string_view data, std::span<const T1Segment> segments, int width, int height,
                  int orientation, int bitPlanes, int style, int32_t* out);

}  // namespace zorva
