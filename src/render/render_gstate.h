#pragma once

// The graphics state of one render pass. Saving it with q is cheap: the
// clip, the soft mask, the knockout backdrop and the dash array are shared,
// immutable buffers, replaced (never changed) when the state changes.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "render/render_clip.h"
#include "render/render_surface.h"

namespace zorva {

using Mat6 = std::array<double, 6>;

// m applied first, then n.
inline Mat6 MatMul(const Mat6& m, const Mat6& n) {
    return {m[0] * n[0] + m[1] * n[2], m[0] * n[1] + m[1] * n[3],        m[2] * n[0] + m[3] * n[2],
            m[2] * n[1] + m[3] * n[3], m[4] * n[0] + m[5] * n[2] + n[4], m[4] * n[1] + m[5] * n[3] + n[5]};
}

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
};

struct GState {
    Mat6 ctm{1, 0, 0, 1, 0, 0};
    double lineWidth = 1;
    Rgb8 fill;
    Rgb8 stroke;
    double fillAlpha = 1;
    double strokeAlpha = 1;
    int32_t textRender = 0;
    double hScale = 1;
    int32_t blend = 1;
    ClipRef clip;          // never null within a pass
    SharedMask softMask;  // null: none
    int32_t fillCS = -1;   // -1 device, -2 Pattern, n >= 0 a colour-space record
    int32_t strokeCS = -1;
    bool fillPatMissing = false;
    bool strokePatMissing = false;
    int32_t fillPat = -1;
    int32_t strokePat = -1;
    bool knockout = false;
    SharedBytes backdrop;  // null unless knockout
    // Stroke parameters (user-space lengths).
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    double miterLimit = 10;
    std::shared_ptr<const std::vector<double>> dash;  // null: solid
    double dashPhase = 0;
    // Text spacing kept for text drawing.
    double charSpacing = 0;
    double wordSpacing = 0;
    double rise = 0;
};

}  // namespace zorva
