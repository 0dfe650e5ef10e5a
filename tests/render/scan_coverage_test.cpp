// The scan conversion and the coverage accumulator judged against a direct
// count: every sub-pixel centre is tested against the path's edges by its
// winding number, with the same half-open rule the scan promises (a centre
// on a left or top edge is in, on a right or bottom edge out).

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "render/render_clip.h"
#include "render/render_compose.h"
#include "render/render_path.h"
#include "render/render_stroke.h"
#include "render/render_surface.h"

namespace zorva {
namespace {

using Cell = std::pair<int32_t, int32_t>;  // row, column

// The winding number of the centre (cx, cy) in every subpath, closed.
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

// Gathers painted sub-pixels, failing on any painted twice or rows out of
// order.
class Collect final : public SpanSink {
public:
    void Span(int32_t y, int32_t x0, int32_t x1) override {
        EXPECT_LE(x0, x1);
        EXPECT_GE(y, lastRow) << "rows come in ascending order";
        lastRow = y;
        for (int32_t x = x0; x <= x1; ++x) EXPECT_TRUE(cells.insert({y, x}).second) << y << "," << x << " twice";
    }
    std::set<Cell> cells;
    int32_t lastRow = INT32_MIN;
};

std::set<Cell> Expected(const DevPath& path, FillRule rule, int32_t r0, int32_t r1, int32_t c0, int32_t c1,
                        const DevPath* clip = nullptr) {
    std::set<Cell> out;
    for (int32_t y = r0; y < r1; ++y)
        for (int32_t x = c0; x < c1; ++x)
            if (Inside(path, rule, y, x) && (clip == nullptr || Inside(*clip, FillRule::kNonZero, y, x)))
                out.insert({y, x});
    return out;
}

SubPath Poly(std::mt19937& rng, int32_t n, double lo, double hi) {
    std::uniform_real_distribution<double> d(lo, hi);
    SubPath sp;
    for (int32_t i = 0; i < n; ++i) sp.pts.push_back({d(rng), d(rng)});
    sp.closed = true;
    return sp;
}

SubPath Rect(double x0, double y0, double x1, double y1) {
    SubPath sp;
    sp.pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    sp.closed = true;
    return sp;
}

TEST(ScanCoverage, SelfIntersectingPathsFillByTheirRule) {
    std::mt19937 rng(7);
    for (int32_t trial = 0; trial < 60; ++trial) {
        DevPath path;
        const int32_t subs = 1 + trial % 3;
        for (int32_t s = 0; s < subs; ++s) path.push_back(Poly(rng, 3 + (trial * 7 + s * 5) % 38, -4, 64));
        for (FillRule rule : {FillRule::kNonZero, FillRule::kEvenOdd}) {
            // Rows and columns narrowed on some trials, as a clip's window does.
            const int32_t lo = trial % 4 == 0 ? 10 : -8, hi = trial % 5 == 0 ? 50 : 70;
            Collect got;
            ScanPath(path, rule, lo, hi, lo, hi, got);
            EXPECT_EQ(got.cells, Expected(path, rule, lo, hi, lo, hi))
                << "trial " << trial << (rule == FillRule::kNonZero ? " nonzero" : " even-odd");
        }
    }
}

TEST(ScanCoverage, RectanglesFillTheCentresTheyHoldThroughAnyClip) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> d(-3, 40);
    // A clip of runs (a triangle) and one of a rectangle.
    DevPath tri(1);
    tri[0].pts = {{2.3, 1.1}, {37.7, 8.4}, {12.2, 38.9}};
    const DevPath box(1, Rect(4.5, 3.2, 30.6, 33.7));
    const ClipRef whole = std::make_shared<ClipRegion>(ClipRegion{-10, -10, 50, 50, {}, {}});
    for (const DevPath* clipPath : std::vector<const DevPath*>{&tri, &box}) {
        const ClipRef clip = IntersectClip(whole, *clipPath, FillRule::kNonZero);
        for (int32_t trial = 0; trial < 40; ++trial) {
            double x0 = d(rng), y0 = d(rng), x1 = d(rng), y1 = d(rng);
            if (trial % 3 == 0) std::swap(x0, x1);  // the other winding
            if (trial % 7 == 0) x1 = x0 + 0.2;      // thinner than a sub-pixel
            DevPath path(1, Rect(x0, y0, x1, y1));
            if (trial % 2 == 0) path[0].pts.push_back(path[0].pts[0]);  // closed by repeating the start
            for (FillRule rule : {FillRule::kNonZero, FillRule::kEvenOdd}) {
                Collect got;
                FillThroughClip(path, rule, *clip, got);
                EXPECT_EQ(got.cells, Expected(path, rule, -10, 50, -10, 50, clipPath)) << "trial " << trial;
            }
        }
    }
}

TEST(ScanCoverage, FourPointsOnThreeCornersEncloseNothing) {
    // Out along the top, down the right side and back up it: the shape of a
    // rectangle's corners without its area.
    DevPath path(1);
    path[0].pts = {{2, 2}, {20, 2}, {20, 20}, {20, 2}};
    const ClipRef whole = std::make_shared<ClipRegion>(ClipRegion{0, 0, 30, 30, {}, {}});
    Collect got;
    FillThroughClip(path, FillRule::kNonZero, *whole, got);
    EXPECT_TRUE(got.cells.empty());
    const ClipRef clip = IntersectClip(whole, path, FillRule::kNonZero);
    EXPECT_TRUE(clip->Empty()) << "a clip of no area shows nothing";
}

Surface WhiteSurface(int32_t w, int32_t h) {
    Surface s;
    s.w = w;
    s.h = h;
    s.overWhite = true;
    s.px.resize(s.Cells() * 4);
    for (size_t i = 0; i < s.Cells(); ++i) {
        const uint8_t clear[4] = {255, 255, 255, 0};
        std::memcpy(s.px.data() + i * 4, clear, 4);
    }
    return s;
}

TEST(ScanCoverage, PartAndWholePixelsTakeTheMeanOfTheirSubPixels) {
    Surface s = WhiteSurface(4, 2);
    PaintSource red;
    red.r = 255;
    {
        Coverage outer(s, red);
        // Pixel 0 of row 0 whole, pixel 1 one sub-pixel column of three.
        for (int32_t y = 0; y < kSub; ++y) outer.Span(y, 0, kSub);
        {
            // A second paint while the first is open keeps its own sums.
            PaintSource blue;
            blue.b = 255;
            Coverage inner(s, blue);
            for (int32_t y = kSub; y < 2 * kSub; ++y) inner.Span(y, 3 * kSub, 4 * kSub - 1);
        }
    }
    const auto px = [&](int32_t x, int32_t y) {
        const uint8_t* p = s.px.data() + (static_cast<size_t>(y) * 4 + x) * 4;
        return std::vector<int>{p[2], p[1], p[0], p[3]};  // red, green, blue, alpha
    };
    EXPECT_EQ(px(0, 0), (std::vector<int>{255, 0, 0, 255}));
    // Three of nine sub-pixels red over white: green and blue keep 6/9.
    EXPECT_EQ(px(1, 0), (std::vector<int>{255, 170, 170, 85}));
    EXPECT_EQ(px(2, 0), (std::vector<int>{255, 255, 255, 0}));
    EXPECT_EQ(px(3, 1), (std::vector<int>{0, 0, 255, 255}));
}

TEST(ScanCoverage, OpaqueRectanglesPaintTheMeanOfTheCentresTheyCover) {
    // Rectangles laid over each other on a surface that is not at the
    // device origin (a tile), half of them through a clip of runs: each
    // pixel becomes the mean of its nine sub-pixels, those whose centre is
    // inside taking the colour and the rest keeping the pixel's, truncated.
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> d(-6, 60);
    Surface s = WhiteSurface(15, 13);
    s.x0 = 2;
    s.y0 = 3;
    std::vector<int> want(s.Cells() * 4);
    for (size_t i = 0; i < s.Cells(); ++i) std::copy(s.px.begin() + i * 4, s.px.begin() + i * 4 + 4, want.begin() + i * 4);
    DevPath tri(1);
    tri[0].pts = {{8.3, 7.1}, {57.7, 20.4}, {19.2, 52.9}};
    const ClipRef whole = SurfaceClip(s);
    const ClipRef runs = IntersectClip(whole, tri, FillRule::kNonZero);
    for (int32_t k = 0; k < 24; ++k) {
        const DevPath rect(1, Rect(d(rng), d(rng), d(rng), d(rng)));
        const bool clipped = k % 2 == 1;
        PaintSource src;
        src.r = static_cast<uint8_t>(rng());
        src.g = static_cast<uint8_t>(rng());
        src.b = static_cast<uint8_t>(rng());
        {
            Coverage paint(s, src);
            FillThroughClip(rect, FillRule::kNonZero, clipped ? *runs : *whole, paint);
        }
        for (int32_t py = 0; py < s.h; ++py)
            for (int32_t px = 0; px < s.w; ++px) {
                int n = 0;
                for (int32_t j = 0; j < kSub; ++j)
                    for (int32_t i = 0; i < kSub; ++i) {
                        const int32_t y = (s.y0 + py) * kSub + j, x = (s.x0 + px) * kSub + i;
                        n += Inside(rect, FillRule::kNonZero, y, x) && (!clipped || Inside(tri, FillRule::kNonZero, y, x));
                    }
                int* p = want.data() + (static_cast<size_t>(py) * s.w + px) * 4;
                const int c[4] = {src.b, src.g, src.r, 255};
                for (int ch = 0; ch < 4; ++ch) p[ch] = (c[ch] * n + p[ch] * (kSub * kSub - n)) / (kSub * kSub);
            }
        for (size_t i = 0; i < want.size(); ++i)
            ASSERT_EQ(want[i], s.px[i]) << "paint " << k << " pixel " << i / 4 << " byte " << i % 4;
    }
}

TEST(ScanCoverage, InvisiblePaintLeavesEveryPixel) {
    Surface s = WhiteSurface(8, 8);
    const SurfacePixels before = s.px;
    PaintSource none;
    none.alpha = 0;
    for (bool varying : {false, true}) {
        Coverage paint(s, none, varying);
        for (int32_t y = 0; y < 8 * kSub; ++y) {
            paint.Span(y, 0, 8 * kSub - 1);
            paint.Weighted(y, y, 255);
            paint.Sample(y, 8 * kSub - 1 - y, 10, 20, 30, 255);
        }
    }
    EXPECT_TRUE(s.px == before);
}

TEST(ScanCoverage, SurfaceGivenAsRgbMatchesItsPixels) {
    // A small surface and one large enough to be mapped in huge pages.
    for (const auto& [w, h] : {std::pair{7, 5}, std::pair{1601, 1403}}) {
        Surface s;
        s.w = w;
        s.h = h;
        s.px.resize(s.Cells() * 4);
        for (size_t i = 0; i < s.px.size(); ++i) s.px[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
        std::string want(s.Cells() * 3, '\0');
        std::vector<uint8_t> wantAlpha(s.Cells()), gotAlpha(s.Cells());
        for (size_t c = 0; c < s.Cells(); ++c) {
            want[c * 3] = static_cast<char>(s.px[c * 4 + 2]);
            want[c * 3 + 1] = static_cast<char>(s.px[c * 4 + 1]);
            want[c * 3 + 2] = static_cast<char>(s.px[c * 4]);
            wantAlpha[c] = s.px[c * 4 + 3];
        }
        std::string direct(s.Cells() * 3, '\0');
        SurfaceToRGB(s, reinterpret_cast<uint8_t*>(direct.data()), nullptr);
        EXPECT_TRUE(direct == want) << w << "x" << h;
        std::string got;
        SurfaceIntoRGB(s, got, gotAlpha.data());
        EXPECT_TRUE(got == want) << w << "x" << h;
        EXPECT_TRUE(gotAlpha == wantAlpha) << w << "x" << h;
        EXPECT_TRUE(s.px.empty()) << "the surface's memory is given back";
    }
}

// Wide fills reach the compositor an output row at a time, the pixels that
// every sub-row covers whole as blocks: the picture must be the one their
// spans give composited one by one (which the tests above hold to the
// centres inside and to the mean of a pixel's sub-pixels).

// Keeps the spans as they come, for painting them one by one later.
class Keep final : public SpanSink {
public:
    void Span(int32_t y, int32_t x0, int32_t x1) override { spans.push_back({y, x0, x1}); }
    std::vector<std::array<int32_t, 3>> spans;
};

// Stripes, so that a pixel composited twice or left out shows.
Surface StripedSurface(int32_t w, int32_t h, int32_t x0, int32_t y0) {
    Surface s = WhiteSurface(w, h);
    s.x0 = x0;
    s.y0 = y0;
    for (size_t i = 0; i < s.Cells(); ++i) {
        const uint8_t v = static_cast<uint8_t>(i * 37 % 251);
        const uint8_t px[4] = {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v / 2), 255};
        std::memcpy(s.px.data() + i * 4, px, 4);
    }
    return s;
}

TEST(ScanCoverage, WideFillsPaintWhatTheirSpansPaintOneByOne) {
    std::mt19937 rng(11);
    // A tile away from the device origin, paths reaching past its edges.
    Surface got = StripedSurface(61, 47, 5, 4), want = got;
    const ClipRef whole = SurfaceClip(got);
    DevPath tri(1);
    tri[0].pts = {{20.4, 9.1}, {190.7, 40.3}, {60.2, 160.9}};
    const ClipRef runs = IntersectClip(whole, tri, FillRule::kNonZero);
    const DevPath box(1, Rect(31.5, 22.25, 150.5, 141.75));
    const ClipRef rect = IntersectClip(whole, box, FillRule::kNonZero);
    ASSERT_TRUE(rect->IsRect());
    const ClipRegion* clips[] = {whole.get(), runs.get(), rect.get()};
    for (int32_t k = 0; k < 36; ++k) {
        DevPath path(1, Poly(rng, 3 + k % 9, 0, 210));
        if (k % 4 == 3) {
            // A wide stroke: its outline overlaps itself, nonzero.
            StrokeStyle style;
            style.halfWidth = 4 + k % 7;
            style.join = k % 3;
            style.cap = k % 3;
            path = StrokeOutline(path, style);
        }
        const FillRule rule = k % 2 ? FillRule::kEvenOdd : FillRule::kNonZero;
        const ClipRegion& clip = *clips[k / 3 % 3];
        PaintSource src;
        src.r = static_cast<uint8_t>(rng());
        src.g = static_cast<uint8_t>(rng());
        src.b = static_cast<uint8_t>(rng());
        // Opaque, translucent and a blend mode: each compositing route.
        src.alpha = k % 3 == 1 ? 0.45 : 1.0;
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

}  // namespace
}  // namespace zorva
