#pragma once

// The supersampled surface a pass paints into: 3 x 3 sub-pixels per output
// pixel, 4 bytes each (blue, green, red, alpha), rows from the top.

#include <cstdint>
#include <memory>
#include <vector>

namespace zorva {

struct Surface {
    std::vector<uint8_t> px;
    int32_t w = 0;  // sub-pixels
    int32_t h = 0;
    int32_t x0 = 0;  // device position of column 0 and row 0 (tile frames)
    int32_t y0 = 0;
    // A plain page pass: it starts transparent, the colour bytes hold what
    // is painted laid over white and the alpha bytes how much is painted,
    // so blends see an empty backdrop where nothing was painted yet.
    bool overWhite = false;
};

// Shared, never changed once made: saving a state shares it, a change makes
// a new one.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The output pixels: each channel the truncated mean of its nine
// sub-pixels; alphaOut, when not null, receives outW * outH mean alphas.
void DownsampleSurface(const Surface& surf, int32_t outW, int32_t outH, uint8_t* rgbOut, uint8_t* alphaOut);

}  // namespace zorva
