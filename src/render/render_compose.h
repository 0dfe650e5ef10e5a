#pragma once

// Compositing of painted sub-pixels: constant alpha, soft mask, the sixteen
// blend modes and knockout against the pass's starting surface.

#include <cstdint>
#include <vector>

#include "render/render_surface.h"

namespace zorva {

struct PaintSource {
    uint8_t r = 0, g = 0, b = 0;
    double alpha = 1;
    int32_t blend = 1;                               // ordinal, 1 Normal to 16 SoftLight
    const std::vector<uint8_t>* softMask = nullptr;  // w * h bytes or ignored
    bool knockout = false;
    const std::vector<uint8_t>* backdrop = nullptr;  // w * h * 4 bytes or ignored
};

// The separable blend of one channel (modes 9, 11 and 14 return s).
uint8_t BlendChan(int32_t mode, uint8_t s, uint8_t d);
// Moves the colour to luminosity l, clipped into [0, 1].
void NS_SetLum(double colour[3], double l);
// Composites the source over one sub-pixel; device position, positions
// outside the surface are left alone. On a surface over white a blend sees
// the backdrop's own colour and alpha: over untouched sub-pixels the result
// is the source colour.
void BlendPx(Surface& surf, int32_t x, int32_t y, const PaintSource& src);

// Paints device columns x0..x1 of device row y (already inside the surface
// and the clip) with one source; faster than BlendPx per sub-pixel.
class RunPainter {
public:
    RunPainter(Surface& surf, const PaintSource& src);
    void Run(int32_t y, int32_t x0, int32_t x1);

private:
    Surface& surf_;
    PaintSource src_;
    bool opaqueNormal_ = false;
    bool simpleNormal_ = false;  // Normal, constant alpha, no mask, no knockout
    bool nothing_ = false;
    uint8_t mix_[3][256];
    uint8_t alphaMix_[256];
};

}  // namespace zorva
