// A fill handed to the compositor goes an output row at a time, the pixels
// that every sub-row covers whole as blocks: the picture must be the one
// its spans give when composited one by one, and for opaque paint the mean
// of the sub-pixel centres inside the path and the clip.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <utility>
#include <vector>

#include "render/render_clip.h"
#include "render/render_compose.h"
#include "render/render_path.h"
#include "render/render_stroke.h"
#include "render/render_surface.h"

namespace zorva {
namespace {

// Keeps the spans as they come, for painting them one by one later.
class Keep final : public SpanSink {
public:
    void Span(int32_t y, int32_t x0, int32_t x1) override { spans.push_back({y, x0, x1}); }
    std::vector<std::array<int32_t, 3>> spans;
};

Surface Backdrop(int32_t w, int32_t h, int32_t x0, int32_t y0) {
    Surface s;
    s.w = w;
    s.h = h;
    s.x0 = x0;
    s.y0 = y0;
    s.overWhite = true;
    s.px.resize(s.Cells() * 4);
    // Stripes, so that a pixel composited twice or left out shows.
    for (size_t i = 0; i < s.Cells(); ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 37 % 251);
        const uint8_t px[4] = {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2), 255};
        std::memcpy(s.px.data() + i * 4, px, 4);
    }
    return s;
}

int32_t WindingAt(const DevPath& path, double cx, double cy) {
    int32_t wind = 0;
    for (const SubPath& sp : path) {
        const size_t n = sp.pts.size();
        for (size_t k = 0; n >= 2 && k < n; ++k) {
            Pt a = sp.pts[k], b = sp.pts[(k + 1) % n];
            if (a.y == b.y) continue;
            int32_t dir = 1;
            if (a.y > b.y) {
                std::swap(a, b);
                dir = -1;
            }
            if (cy < a.y || cy >= b.y) continue;
            const double x = a.x + (cy - a.y) * ((b.x - a.x) / (b.y - a.y));
            if (x <= cx) wind += dir;
        }
    }
    return wind;
}

bool Inside(const DevPath& path, FillRule rule, int32_t row, int32_t col) {
    const int32_t w = WindingAt(path, col + 0.5, row + 0.5);
    return rule == FillRule::kNonZero ? w != 0 : (w & 1) != 0;
}

DevPath Star(std::mt19937& rng, double lo, double hi, int32_t points) {
    std::uniform_real_distribution<double> d(lo, hi);
    DevPath p(1);
    for (int32_t i = 0; i < points; ++i) p[0].pts.push_back({d(rng), d(rng)});
    p[0].closed = true;
    return p;
}

TEST(FillPixelRows, PaintsWhatItsSpansPaintOneByOne) {
    std::mt19937 rng(11);
    // A tile away from the device origin, paths reaching past its edges.
    const int32_t w = 61, h = 47, x0 = 5, y0 = 4;
    Surface got = Backdrop(w, h, x0, y0), want = got;
    const ClipRef whole = SurfaceClip(got);
    DevPath tri(1);
    tri[0].pts = {{20.4, 9.1}, {190.7, 40.3}, {60.2, 160.9}};
    const ClipRef runs = IntersectClip(whole, tri, FillRule::kNonZero);
    DevPath box(1);
    box[0].pts = {{31.5, 22.25}, {150.5, 22.25}, {150.5, 141.75}, {31.5, 141.75}};
    const ClipRef rect = IntersectClip(whole, box, FillRule::kNonZero);
    ASSERT_TRUE(rect->IsRect());
    const ClipRegion* clips[] = {whole.get(), runs.get(), rect.get()};
    for (int32_t k = 0; k < 36; ++k) {
        DevPath path = Star(rng, 0, 210, 3 + k % 9);
        if (k % 4 == 3) {
            // A wide stroke: its outline overlaps itself, nonzero.
            StrokeStyle style;
            style.halfWidth = 4 + k % 7;
            style.join = k % 3;
            style.cap = k % 3;
            path = StrokeOutline(path, style);
        }
        const FillRule rule = k % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;
        const ClipRegion& clip = *clips[k % 3];
        PaintSource src;
        src.r = static_cast<uint8_t>(rng());
        src.g = static_cast<uint8_t>(rng());
        src.b = static_cast<uint8_t>(rng());
        // Opaque, translucent and a blend mode: each compositing route.
        src.alpha = k % 3 == 0 ? 1.0 : k % 3 == 1 ? 0.45 : 1.0;
        src.blend = k % 6 == 2 ? 12 : 1;
        {
            Coverage paint(got, src);
            FillThroughClip(path, rule, clip, paint);
        }
        Keep spans;
        FillThroughClip(path, rule, clip, spans);
        {
            Coverage paint(want, src);
            for (const std::array<int32_t, 3>& s : spans.spans) paint.Span(s[0], s[1], s[2]);
        }
        for (size_t i = 0; i < got.px.size(); ++i)
            ASSERT_EQ(want.px[i], got.px[i]) << "paint " << k << " pixel " << i / 4 << " byte " << i % 4;
    }
}

TEST(FillPixelRows, OpaquePaintTakesTheMeanOfTheCentresInside) {
    // Self-intersecting shapes by both rules, through a clip of runs and
    // without: every pixel is the mean of its nine sub-pixels, those whose
    // centre is inside taking the colour, truncated.
    std::mt19937 rng(3);
    Surface s = Backdrop(40, 36, 2, 1);
    std::vector<int> want(s.px.begin(), s.px.end());
    const ClipRef whole = SurfaceClip(s);
    DevPath ring(1);
    for (int32_t i = 0; i < 40; ++i) {
        const double a = i * 6.283185307179586 / 40, r = i % 2 ? 40 : 52;
        ring[0].pts.push_back({66 + r * std::cos(a), 58 + r * std::sin(a)});
    }
    const ClipRef runs = IntersectClip(whole, ring, FillRule::kNonZero);
    for (int32_t k = 0; k < 12; ++k) {
        const DevPath path = Star(rng, -10, 140, 5 + k);
        const FillRule rule = k % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;
        const bool clipped = k % 3 == 2;
        PaintSource src;
        src.r = static_cast<uint8_t>(rng());
        src.g = static_cast<uint8_t>(rng());
        src.b = static_cast<uint8_t>(rng());
        {
            Coverage paint(s, src);
            FillThroughClip(path, rule, clipped ? *runs : *whole, paint);
        }
        for (int32_t py = 0; py < s.h; ++py)
            for (int32_t px = 0; px < s.w; ++px) {
                int n = 0;
                for (int32_t j = 0; j < kSub; ++j)
                    for (int32_t i = 0; i < kSub; ++i) {
                        const int32_t y = (s.y0 + py) * kSub + j, x = (s.x0 + px) * kSub + i;
                        n += Inside(path, rule, y, x) && (!clipped || Inside(ring, FillRule::kNonZero, y, x));
                    }
                int* p = want.data() + (static_cast<size_t>(py) * s.w + px) * 4;
                const int c[4] = {src.b, src.g, src.r, 255};
                for (int ch = 0; ch < 4; ++ch) p[ch] = (c[ch] * n + p[ch] * (kSub * kSub - n)) / (kSub * kSub);
            }
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(want[i], s.px[i]) << "paint " << k << " pixel " << i / 4 << " byte " << i % 4;
    }
}

}  // namespace
}  // namespace zorva
