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
    // Every entry of the dash array is zero: strokes draw nothing, as
    // readers do.
    bool dashBlank = false;
    // Text spacing kept for text drawing.
    double charSpacing = 0;
    double wordSpacing = 0;
    double rise = 0;
};

// Whether two states are alike in every member, so that saving the second
// over the first can be counted instead of copied.
inline bool SameState(const GState& a, const GState& b) {
    return a.ctm == b.ctm && a.lineWidth == b.lineWidth && a.fill.r == b.fill.r && a.fill.g == b.fill.g &&
           a.fill.b == b.fill.b && a.stroke.r == b.stroke.r && a.stroke.g == b.stroke.g &&
           a.stroke.b == b.stroke.b && a.fillAlpha == b.fillAlpha && a.strokeAlpha == b.strokeAlpha &&
           a.textRender == b.textRender && a.hScale == b.hScale && a.blend == b.blend && a.clip == b.clip &&
           a.softMask == b.softMask && a.fillCS == b.fillCS && a.strokeCS == b.strokeCS &&
           a.fillPatMissing == b.fillPatMissing && a.strokePatMissing == b.strokePatMissing &&
           a.fillPat == b.fillPat && a.strokePat == b.strokePat && a.knockout == b.knockout &&
           a.backdrop == b.backdrop && a.lineCap == b.lineCap && a.lineJoin == b.lineJoin &&
           a.miterLimit == b.miterLimit && a.dash == b.dash && a.dashPhase == b.dashPhase &&
           a.dashBlank == b.dashBlank && a.charSpacing == b.charSpacing && a.wordSpacing == b.wordSpacing &&
           a.rise == b.rise;
}

}  // namespace zorva
