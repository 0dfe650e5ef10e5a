// The shortcuts of the compositor held to the general routes they stand for:
// plain Normal paint (under a soft mask, at any constant alpha and share of
// a pixel) against ComposePx itself, and the rectangle walk of
// ForEachCoveredPixel against the same rectangle given as runs.

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "render/render_clip_region.h"
#include "render/render_compose.h"
#include "render/render_surface.h"

namespace zorva {
namespace {

// Composes every combination of mask, alpha, colour, weight and backdrop twice, once through
// ComposeNormalPx and once through ComposePx, from identical starting pixels. The bytes must match
// exactly, with no rounding tolerance: 2 x 7 x 4 x 7 x 7 = 2744 combinations of eight pixels each.
TEST(NormalCompose, MatchesTheGeneralRouteOverATableOfPixels) {
    // Backdrops from untouched to opaque, with colours that round both ways.
    const uint8_t backdrops[][4] = {{0, 0, 0, 0},     {255, 255, 255, 255}, {10, 200, 77, 128},
                                    {254, 1, 128, 1}, {93, 94, 95, 254},    {0, 255, 0, 255},
                                    {17, 34, 51, 64}};
    const uint8_t colours[][3] = {{0, 0, 0}, {255, 255, 255}, {1, 127, 254}, {200, 13, 99}};
    // One byte step is 1/255, about 0.0039, so 0.0011 and 0.0001 are nonzero alphas smaller than a
    // single step.
    const double alphas[] = {1.0, 0.999, 0.5, 1 / 3.0, 0.0011, 0.0001, 0.0};
    const uint8_t maskBytes[] = {255, 254, 128, 1, 0};
    // The last weight exceeds kFullWeight, so both routes must also agree on an over-full pixel.
    const uint32_t weights[] = {kFullWeight, kFullWeight - 1, 255 * 5, 255, 1, 0, kFullWeight + 10};
    SoftMaskBytes mask;
    mask.w = 5;
    mask.h = 1;
    mask.x0 = 2;  // the surface's column 2 onwards; others read outside
    // Differs from every byte in the mask, so a read that took an edge byte in place of the
    // outside value would show up.
    mask.outside = 77;
    mask.bytes.assign(std::begin(maskBytes), std::end(maskBytes));

    for (const bool masked : {false, true}) {
        for (const double alpha : alphas) {
            for (const auto& colour : colours) {
                for (const uint32_t weight : weights) {
                    for (const auto& backdrop : backdrops) {
                        Surface fast, general;
                        fast.w = general.w = 8;
                        fast.h = general.h = 1;
                        // The eight columns are device columns 1 to 8 and the mask covers 2 to 6,
                        // so one pixel on the left and two on the right take the outside value.
                        fast.x0 = general.x0 = 1;  // masks address device columns
                        fast.px.resize(8 * 4);
                        for (size_t i = 0; i < fast.px.size(); ++i) fast.px[i] = backdrop[i % 4];
                        // Copied only after the fill, and both surfaces are new for each
                        // combination, so no earlier result carries over.
                        general.px = fast.px;
                        PaintSource src;
                        src.alpha = alpha;
                        src.softMask = masked ? &mask : nullptr;
                        ASSERT_TRUE(ComposesPlainNormal(fast, src));
                        for (int32_t col = 0; col < 8; ++col) {
                            ComposeNormalPx(fast, 0, col, src, colour[0], colour[1], colour[2], weight);
                            // ComposePx takes a pixel index where the shortcut takes row and
                            // column; with a single row the index equals the column.
                            ComposePx(general, static_cast<size_t>(col), src, colour[0], colour[1], colour[2],
                                      weight);
                        }
                        ASSERT_EQ(std::vector<uint8_t>(fast.px.begin(), fast.px.end()),
                                  std::vector<uint8_t>(general.px.begin(), general.px.end()))
                            << "masked " << masked << " alpha " << alpha << " weight " << weight << " colour "
                            << int{colour[0]} << "," << int{colour[1]} << "," << int{colour[2]}
                            << " backdrop " << int{backdrop[0]} << "," << int{backdrop[1]} << ","
                            << int{backdrop[2]} << "," << int{backdrop[3]};
                    }
                }
            }
        }
    }
}

TEST(NormalCompose, NotTakenForBlendsOrKnockout) {
    Surface surf;
    surf.w = surf.h = 2;
    surf.px.assign(16, 0);
    PaintSource src;
    src.blend = 12;
    EXPECT_FALSE(ComposesPlainNormal(surf, src));
    // Moves off the value just refused, so that the refusal below has to come from the knockout
    // setting.
    src.blend = 1;
    const std::vector<uint8_t> backdrop(16, 9);
    src.knockout = true;
    // The source keeps only a pointer, so the vector must outlive the call.
    src.backdrop = &backdrop;
    EXPECT_FALSE(ComposesPlainNormal(surf, src));
}

TEST(CoveredPixels, RectangleWalksAsItsRuns) {
    Surface surf;
    surf.w = 7;
    surf.h = 6;
    surf.x0 = -1;
    surf.y0 = 2;
    // Rectangles on and off the sub-pixel grid, inside and across the edges.
    const ClipRegion rects[] = {
        {0, 6, 21, 24, {}, {}}, {1, 7, 20, 23, {}, {}}, {-5, 4, 30, 40, {}, {}},
        {4, 11, 5, 12, {}, {}}, {-3, 6, -1, 9, {}, {}}, {2, 9, 17, 10, {}, {}},
    };
    for (const ClipRegion& rect : rects) {
        ClipRegion runs = rect;
        for (int32_t y = rect.y0; y < rect.y1; ++y) {
            // Offsets count single values, not pairs: the one-row rectangle 4, 11, 5, 12 gives
            // runs {4, 5} and rowStart {0, 2}.
            runs.rowStart.push_back(static_cast<uint32_t>(runs.runs.size()));
            runs.runs.push_back(rect.x0);
            runs.runs.push_back(rect.x1);
        }
        // The closing entry marks where the last row's runs end.
        runs.rowStart.push_back(static_cast<uint32_t>(runs.runs.size()));
        using Hit = std::tuple<int32_t, int32_t, uint32_t>;
        std::vector<Hit> a, b;
        ForEachCoveredPixel(rect, surf, [&](int32_t r, int32_t c, uint32_t n) { a.emplace_back(r, c, n); });
        ForEachCoveredPixel(runs, surf, [&](int32_t r, int32_t c, uint32_t n) { b.emplace_back(r, c, n); });
        // Comparing the lists checks the order of the visits as well as the pixels and their third
        // value.
        EXPECT_EQ(a, b) << rect.x0 << " " << rect.y0 << " " << rect.x1 << " " << rect.y1;
    }
}

}  // namespace
}  // namespace zorva
