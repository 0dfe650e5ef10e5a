#pragma once

// Compositing of painted pixels: constant alpha, soft mask, the sixteen
// blend modes and knockout against the pass's starting surface. Paint
// arrives as sub-pixel samples; Coverage sums them per output pixel and
// composites each pixel once, by how much of it was covered.

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "foundation/number_text.h"
#include "render/render_clip_region.h"
#include "render/render_path.h"
#include "render/render_scratch.h"
#include "render/render_surface.h"

namespace zorva {

struct PaintSource {
    uint8_t r = 0, g = 0, b = 0;
    double alpha = 1;
    int32_t blend = 1;                               // ordinal, 1 Normal to 16 SoftLight
    const SoftMaskBytes* softMask = nullptr;  // null: none
    bool knockout = false;
    const std::vector<uint8_t>* backdrop = nullptr;  // w * h * 4 bytes or ignored
};

// The separable blend of one channel (modes 9, 11 and 14 return s).
uint8_t BlendChan(int32_t mode, uint8_t s, uint8_t d);
// Moves the colour to luminosity l, clipped into [0, 1].
void NS_SetLum(double colour[3], double l);
// Composites the source in colour (r, g, b) over surface cell `cell`
// (row * w + column), covering weight / kFullWeight of the pixel. On a
// surface over white a blend sees the backdrop's own colour and alpha: over
// untouched pixels the result is the source colour.
void ComposePx(Surface& surf, size_t cell, const PaintSource& src, uint8_t r, uint8_t g, uint8_t b,
               uint32_t weight);

// Whether ComposePx paints src over the pixel itself by the Normal mode (no
// blend, no knockout backdrop): the case ComposeNormalPx takes.
bool ComposesPlainNormal(const Surface& surf, const PaintSource& src);

// Round half to even of a value in [0, 2^51), inline: adding and taking off
// 1.5 * 2^52 leaves the nearest integer under the default rounding.
inline double RoundNonNegative(double x) {
    constexpr double kShift = 6755399441055744.0;
    return (x + kShift) - kShift;
}

// b / 255.0 for every byte b, as the division gives it.
inline constexpr std::array<double, 256> kByteFraction = [] {
    std::array<double, 256> t{};
    for (int i = 0; i < 256; ++i) t[static_cast<size_t>(i)] = i / 255.0;
    return t;
}();

// What ComposePx does to pixel (row, col) when ComposesPlainNormal holds,
// without its per-pixel tests and calls: pixels at full or no alpha take
// the colour or stay, the rest blend at the covered share of the alpha.
inline void ComposeNormalPx(Surface& surf, int32_t row, int32_t col, const PaintSource& src, uint8_t r,
                            uint8_t g, uint8_t b, uint32_t weight) {
    if (weight == 0 || row < 0 || col < 0 || row >= surf.h || col >= surf.w) return;
    weight = std::min(weight, kFullWeight);
    double alpha = src.alpha;
    if (src.softMask != nullptr) {
        const uint8_t m = src.softMask->At(int64_t{surf.x0} + col, int64_t{surf.y0} + row);
        alpha = alpha == 1 ? kByteFraction[m] : m * alpha / 255.0;
    }
    const double a = weight == kFullWeight ? alpha : alpha * (static_cast<double>(weight) / kFullWeight);
    if (a <= 0.001 / kSub / kSub) return;
    uint8_t* out = surf.px.data() +
                   (static_cast<size_t>(row) * static_cast<size_t>(surf.w) + static_cast<size_t>(col)) * 4;
    if (a == 1) {
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = 255;
        return;
    }
    if (!(a < 1)) {
        ComposePx(surf, static_cast<size_t>(row) * static_cast<size_t>(surf.w) + static_cast<size_t>(col),
                  src, r, g, b, weight);
        return;
    }
    const double rest = 1 - a;
    out[0] = static_cast<uint8_t>(RoundNonNegative(b * a + out[0] * rest));
    out[1] = static_cast<uint8_t>(RoundNonNegative(g * a + out[1] * rest));
    out[2] = static_cast<uint8_t>(RoundNonNegative(r * a + out[2] * rest));
    out[3] = static_cast<uint8_t>(std::min(RoundNonNegative((out[3] / 255.0 * rest + a) * 255.0), 255.0));
}

// Opaque Normal paint over the part w / kFullWeight of pixel p (blue, green,
// red, alpha), the colour given as its sums over that part: each painted
// sub-pixel takes the colour and the rest keep the pixel's, truncated, so a
// pixel covered alike over a plain backdrop comes out as the mean of its
// nine sub-pixels would.
inline void CoverOpaque(uint8_t* p, uint32_t sumR, uint32_t sumG, uint32_t sumB, uint32_t w) {
    const uint32_t rest = kFullWeight - w;
    p[0] = static_cast<uint8_t>((sumB + rest * p[0]) / kFullWeight);
    p[1] = static_cast<uint8_t>((sumG + rest * p[1]) / kFullWeight);
    p[2] = static_cast<uint8_t>((sumR + rest * p[2]) / kFullWeight);
    p[3] = static_cast<uint8_t>((255 * w + rest * p[3]) / kFullWeight);
}

// Normal paint in colour (r, g, b) at alpha a over pixel p.
inline void CoverTranslucent(uint8_t* p, uint8_t r, uint8_t g, uint8_t b, double a) {
    p[0] = static_cast<uint8_t>(RoundHalfEven(b * a + p[0] * (1 - a)));
    p[1] = static_cast<uint8_t>(RoundHalfEven(g * a + p[1] * (1 - a)));
    p[2] = static_cast<uint8_t>(RoundHalfEven(r * a + p[2] * (1 - a)));
    p[3] = static_cast<uint8_t>(std::clamp<int64_t>(RoundHalfEven((p[3] / 255.0 * (1 - a) + a) * 255.0), 0, 255));
}

// Collects the sub-pixel samples of one paint (device sub-pixel positions,
// rows in ascending order) and composites each output pixel once when its
// row is done. Spans paint in the source's colour at full weight; samples
// bring a weight (0 to 255) and, when the paint's colour varies, their own
// colour. Pixels outside the surface are left alone.
class Coverage final : public SpanSink {
public:
    Coverage(Surface& surf, const PaintSource& src, bool varying = false);
    ~Coverage() override;
    Coverage(const Coverage&) = delete;
    Coverage& operator=(const Coverage&) = delete;

    void Span(int32_t y, int32_t x0, int32_t x1) override;
    // Opaque paint writes the pixels a block covers whole at once.
    void Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) override;
    void Weighted(int32_t y, int32_t x, uint32_t weight) {
        if (weight == 0 || nothing_ || !Row(y)) return;
        const int64_t sx = int64_t{x} - subX0_;
        if (sx < 0 || sx >= subW_) return;
        Add(static_cast<int32_t>(sx / kSub), weight);
    }
    void Sample(int32_t y, int32_t x, uint8_t r, uint8_t g, uint8_t b, uint32_t weight) {
        if (weight == 0 || nothing_ || !Row(y)) return;
        const int64_t sx = int64_t{x} - subX0_;
        if (sx < 0 || sx >= subW_) return;
        const int32_t c = static_cast<int32_t>(sx / kSub);
        Add(c, weight);
        uint32_t* s = sums_ + static_cast<size_t>(c) * 3;
        s[0] += r * weight;
        s[1] += g * weight;
        s[2] += b * weight;
    }
    // A whole output pixel (row, col) of the device at once, for paints
    // whose colour varies: weight is the sum of its samples' weights and
    // sumR, sumG, sumB their colours times their weights, as the samples
    // would have summed one by one.
    void Sums(int32_t row, int32_t col, uint32_t weight, uint32_t sumR, uint32_t sumG, uint32_t sumB) {
        if (weight == 0 || nothing_ || !Row(static_cast<int32_t>(int64_t{row} * kSub))) return;
        const int64_t c = int64_t{col} - surf_.x0;
        if (c < 0 || c * kSub >= subW_) return;
        Add(static_cast<int32_t>(c), weight);
        uint32_t* s = sums_ + static_cast<size_t>(c) * 3;
        s[0] += sumR;
        s[1] += sumG;
        s[2] += sumB;
    }
    // Whether a pixel this paint covers whole comes out as the paint's
    // colour itself, opaque (Normal paint at full alpha, no soft mask, no
    // knockout): such pixels may be written directly.
    bool WholeIsColour() const { return opaqueNormal_; }
    // Composites the row in progress; later samples start afresh.
    void Finish() { FlushRow(); }

    // Per-column sums of one paint, all zero between paints.
    struct Rows {
        std::vector<uint32_t> weight;  // per surface column
        std::vector<uint32_t> sums;    // colour times weight, 3 per column
        // A very wide surface's rows go back; ordinary pages keep theirs.
        void Trim() {
            if (weight.size() <= (size_t{1} << 16)) return;
            std::vector<uint32_t>().swap(weight);
            std::vector<uint32_t>().swap(sums);
        }
    };

private:
    // Moves to the output row of sub-row y; false when it is off the surface.
    bool Row(int32_t y) {
        const int64_t r = FloorDivSub(int64_t{y}) - surf_.y0;
        if (r != row_) {
            FlushRow();
            row_ = r;
        }
        return r >= 0 && r < surf_.h;
    }
    void Add(int32_t c, uint32_t weight) {
        weight_[c] += weight;
        lo_ = std::min(lo_, c);
        hi_ = std::max(hi_, c);
    }
    void FlushRow();
    // Sub-pixel columns a..b-1 of the surface, painted on rows sub-rows of
    // the current row.
    void AddRun(int64_t a, int64_t b, uint32_t rows);
    void FlushOpaque(uint8_t* px, int32_t lo, int32_t hi);

    Surface& surf_;
    PaintSource src_;
    bool varying_ = false;
    bool nothing_ = false;
    bool opaqueNormal_ = false;
    bool simpleNormal_ = false;  // Normal, constant alpha, no mask, no knockout
    int64_t subX0_ = 0, subW_ = 0;
    int64_t row_ = INT64_MIN;
    int32_t lo_ = INT32_MAX, hi_ = INT32_MIN;
    ScratchLease<Rows> rows_;
    uint32_t* weight_ = nullptr;
    uint32_t* sums_ = nullptr;  // when varying
};

// Adds amount to counts[c] for every sub-pixel of columns a..b-1 (sub-pixel
// columns counted from the start of column 0 of counts).
template <class T>
void AddSubRun(T* counts, int64_t a, int64_t b, uint32_t amount) {
    if (a >= b) return;
    int64_t c = a / kSub;
    const int64_t last = (b - 1) / kSub;
    if (c == last) {
        counts[c] += static_cast<T>((b - a) * amount);
        return;
    }
    counts[c] += static_cast<T>(((c + 1) * kSub - a) * amount);
    const T full = static_cast<T>(kSub * amount);
    for (++c; c < last; ++c) counts[c] += full;
    counts[last] += static_cast<T>((b - last * kSub) * amount);
}

// Calls fn(row, column, count) for each surface pixel the region shows,
// row by row: count is how many of its kSub * kSub sub-pixels show.
template <class Fn>
void ForEachCoveredPixel(const ClipRegion& region, const Surface& surf, Fn fn) {
    if (region.Empty() || surf.w <= 0 || surf.h <= 0) return;
    const int64_t sx0 = std::max<int64_t>(region.x0, surf.SubX0()), sx1 = std::min<int64_t>(region.x1, surf.SubX1());
    const int64_t sy0 = std::max<int64_t>(region.y0, surf.SubY0()), sy1 = std::min<int64_t>(region.y1, surf.SubY1());
    if (sx0 >= sx1 || sy0 >= sy1) return;
    const int64_t base = FloorDivSub(sx0) * kSub;  // sub-pixel column of counts[0]
    const int64_t c0 = FloorDivSub(sx0) - surf.x0;
    std::vector<uint8_t> count(static_cast<size_t>(CeilDivSub(sx1) - FloorDivSub(sx0)));
    // A rectangle covers every sub-row alike: one sub-row's counts times
    // the row's sub-rows.
    std::vector<uint8_t> once;
    if (region.IsRect()) {
        once.assign(count.size(), 0);
        AddSubRun(once.data(), sx0 - base, sx1 - base, 1);
    }
    for (int64_t r = FloorDivSub(sy0); r < CeilDivSub(sy1); ++r) {
        const int64_t ya = std::max(r * kSub, sy0), yb = std::min(r * kSub + kSub, sy1);
        if (region.IsRect()) {
            const uint8_t rows = static_cast<uint8_t>(yb - ya);
            for (size_t i = 0; i < count.size(); ++i) count[i] = static_cast<uint8_t>(once[i] * rows);
        } else {
            std::fill(count.begin(), count.end(), uint8_t{0});
        }
        for (int64_t y = ya; y < yb && !region.IsRect(); ++y) {
            const size_t k = static_cast<size_t>(y - region.y0);
            for (uint32_t i = region.rowStart[k]; i < region.rowStart[k + 1]; i += 2) {
                const int64_t a = std::max<int64_t>(region.runs[i], sx0), b = std::min<int64_t>(region.runs[i + 1], sx1);
                AddSubRun(count.data(), a - base, b - base, 1);
            }
        }
        for (size_t i = 0; i < count.size(); ++i)
            if (count[i] != 0)
                fn(static_cast<int32_t>(r - surf.y0), static_cast<int32_t>(c0 + static_cast<int64_t>(i)), count[i]);
    }
}

}  // namespace zorva
