// Axial and radial ramps whose whole pixels take their colours from bounds
// on the parameter paint what their samples paint one by one, and radial
// centres found two at a time paint what they paint one at a time.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "render/render_ramp_probe.h"

namespace {

using zorva::ClipRegion;
using zorva::Mat6;
using zorva::RampWay;
using zorva::RShading;

constexpr int32_t kW = 56, kH = 44;  // output pixels; three sub-pixels a side

enum class Colours { kTwo, kTable, kFlatTable };

RShading Ramp(bool radial, std::vector<double> coords, bool extendStart, bool extendEnd, Colours colours,
              std::mt19937& rng) {
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = radial ? 3 : 2;
    s.Coords = std::move(coords);
    s.ExtendStart = extendStart;
    s.ExtendEnd = extendEnd;
    s.Color0 = {0.9, 0.1, 0.3};
    s.Color1 = {0.05, 0.8, 0.6};
    if (colours != Colours::kTwo) {
        s.Ramp.resize(768);
        std::uniform_int_distribution<int> byte(0, 255);
        const int flat[3] = {byte(rng), byte(rng), byte(rng)};
        for (size_t k = 0; k < 768; ++k)
            s.Ramp[k] = static_cast<char>(colours == Colours::kFlatTable ? flat[k % 3] : byte(rng));
    }
    return s;
}

ClipRegion WholeClip() {
    ClipRegion c;
    c.x1 = kW * 3;
    c.y1 = kH * 3;
    return c;
}

// A ring: per sub-row the runs of an ellipse less a smaller one inside it,
// cut at sub-pixels that need not fall on pixel edges.
ClipRegion RingClip() {
    ClipRegion c;
    c.x0 = 2;
    c.y0 = 4;
    c.x1 = kW * 3 - 5;
    c.y1 = kH * 3 - 1;
    const double cx = (c.x0 + c.x1) / 2.0, cy = (c.y0 + c.y1) / 2.0;
    const double ax = (c.x1 - c.x0) / 2.0, ay = (c.y1 - c.y0) / 2.0;
    for (int32_t y = c.y0; y < c.y1; ++y) {
        c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
        const double v = (y + 0.5 - cy) / ay;
        if (v * v >= 1) continue;
        const double outer = ax * std::sqrt(1 - v * v);
        const double innerV = v / 0.45;
        const double inner = innerV * innerV < 1 ? 0.45 * ax * std::sqrt(1 - innerV * innerV) : -1;
        const int32_t o0 = static_cast<int32_t>(std::lround(cx - outer)),
                      o1 = static_cast<int32_t>(std::lround(cx + outer));
        if (inner > 0) {
            const int32_t i0 = static_cast<int32_t>(std::lround(cx - inner)),
                          i1 = static_cast<int32_t>(std::lround(cx + inner));
            c.runs.insert(c.runs.end(), {o0, i0, i1, o1});
        } else {
            c.runs.insert(c.runs.end(), {o0, o1});
        }
    }
    c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
    return c;
}

// Shading space to page units: scaled, turned and skewed about the
// surface's middle.
Mat6 Placement(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const double turn = u(rng) * 6.283185307179586, sx = 0.4 + 1.6 * u(rng), sy = 0.4 + 1.6 * u(rng);
    const double skew = (u(rng) - 0.5) * 0.8;
    const double c = std::cos(turn), s = std::sin(turn);
    return {sx * c, sx * s, sy * (skew * c - s), sy * (skew * s + c), kW * 1.5, kH * 1.5};
}

// Circles in shading space around the origin, of the kinds whose roots
// behave differently: apart, one in the other, concentric, touching from
// inside, starting at a point.
std::vector<double> Circles(int kind, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(0, 1);
    const double x0 = (u(rng) - 0.5) * 60, y0 = (u(rng) - 0.5) * 50;
    const double r0 = 3 + u(rng) * 20, r1 = 10 + u(rng) * 60, turn = u(rng) * 6.283185307179586;
    switch (kind % 5) {
        case 0:  // apart: the cone ends where no circle passes
            return {x0, y0, r0, x0 + (r0 + r1 + 10) * std::cos(turn), y0 + (r0 + r1 + 10) * std::sin(turn),
                    r1};
        case 1:  // the first inside the second
            return {x0,     y0, r0 * 0.3, x0 + 0.4 * r1 * std::cos(turn), y0 + 0.4 * r1 * std::sin(turn),
                    r1 + r0};
        case 2:  // concentric
            return {x0, y0, r0, x0, y0, r1};
        case 3:  // touching from inside: the centres as far apart as the radii differ
            return {x0, y0, r0, x0 + (r1 - r0) * std::cos(turn), y0 + (r1 - r0) * std::sin(turn), r1};
        default:  // from a point
            return {x0, y0, 0, x0 + 0.5 * r1 * std::cos(turn), y0 + 0.5 * r1 * std::sin(turn), r1};
    }
}

std::string Describe(const RShading& s, const Mat6& m, bool ring, double alpha) {
    std::string d = (s.ShadingType == 3 ? "radial" : "axial") + std::string(" coords");
    for (double c : s.Coords) d += " " + std::to_string(c);
    d += " extend " + std::to_string(s.ExtendStart) + std::to_string(s.ExtendEnd);
    d += s.Ramp.empty() ? " two colours" : " table";
    d += " matrix";
    for (double v : m) d += " " + std::to_string(v);
    d += ring ? " ring clip" : " whole clip";
    d += " alpha " + std::to_string(alpha);
    return d;
}

// The first pixel where a and b differ, or -1.
long FirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    if (a.size() != b.size()) return 0;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return static_cast<long>(i / 4);
    return -1;
}

TEST(RampPixelBounds, RadialCentresInPairsPaintAsOneAtATime) {
    std::mt19937 rng(116);
    std::uniform_int_distribution<int> bit(0, 1);
    const ClipRegion clips[2] = {WholeClip(), RingClip()};
    for (int i = 0; i < 200; ++i) {
        const Colours colours = i % 3 == 0 ? Colours::kTwo : Colours::kTable;
        const RShading s = Ramp(true, Circles(i, rng), bit(rng), bit(rng), colours, rng);
        const Mat6 m = Placement(rng);
        const bool ring = i % 2 == 1;
        const double alpha = i % 4 == 3 ? 0.5 : 1;
        const auto pairs = zorva::ProbeRamp(s, m, kW, kH, clips[ring], alpha, RampWay::kPairs);
        const auto single = zorva::ProbeRamp(s, m, kW, kH, clips[ring], alpha, RampWay::kScalar);
        ASSERT_EQ(pairs.size(), static_cast<size_t>(kW) * kH * 4);
        EXPECT_EQ(FirstDifference(pairs, single), -1) << Describe(s, m, ring, alpha);
    }
}

// A two-colour mix or a table of one colour leaves no room between a whole
// pixel's colour and the sum of its samples': the bounds must decide alike
// for every sample which root it takes and whether it is painted.
TEST(RampPixelBounds, WholePixelsFromBoundsPaintAsTheirSamples) {
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> bit(0, 1);
    std::uniform_real_distribution<double> u(0, 1);
    const ClipRegion clips[2] = {WholeClip(), RingClip()};
    for (int i = 0; i < 240; ++i) {
        const bool radial = i % 4 != 0;
        const Colours colours = i % 2 == 0 ? Colours::kTwo : Colours::kFlatTable;
        std::vector<double> coords = radial ? Circles(i / 4, rng)
                                            : std::vector<double>{(u(rng) - 0.5) * 60, (u(rng) - 0.5) * 60,
                                                                  (u(rng) - 0.5) * 80, (u(rng) - 0.5) * 80};
        const RShading s = Ramp(radial, std::move(coords), bit(rng), bit(rng), colours, rng);
        const Mat6 m = Placement(rng);
        const bool ring = i % 3 == 1;
        const double alpha = i % 5 == 4 ? 0.5 : 1;
        const auto bounded = zorva::ProbeRamp(s, m, kW, kH, clips[ring], alpha, RampWay::kPairs);
        const auto samples = zorva::ProbeRamp(s, m, kW, kH, clips[ring], alpha, RampWay::kSamples);
        EXPECT_EQ(FirstDifference(bounded, samples), -1) << Describe(s, m, ring, alpha);
    }
}

// Where the ramp paints something the probe paints it over white; where
// no circle passes, the surface stays untouched.
TEST(RampPixelBounds, PixelsNoCirclePassesStayUnpainted) {
    std::mt19937 rng(3);
    // Circles apart, both ends extended: a cone with nothing outside it.
    const RShading s = Ramp(true, {-40, 0, 4, 40, 0, 12}, true, true, Colours::kTable, rng);
    const Mat6 m{1, 0, 0, 1, kW * 1.5, kH * 1.5};
    const auto bounded = zorva::ProbeRamp(s, m, kW, kH, WholeClip(), 1, RampWay::kPairs);
    const auto samples = zorva::ProbeRamp(s, m, kW, kH, WholeClip(), 1, RampWay::kSamples);
    ASSERT_EQ(bounded.size(), samples.size());
    long untouched = 0, painted = 0;
    for (size_t i = 0; i < bounded.size(); i += 4) {
        const bool a = bounded[i + 3] != 0, b = samples[i + 3] != 0;
        EXPECT_EQ(a, b) << "pixel " << i / 4;
        untouched += !a;
        painted += a;
    }
    // Both kinds of pixel are there: above and below the cone's apex
    // region nothing, along the axis the ramp.
    EXPECT_GT(untouched, 100);
    EXPECT_GT(painted, 100);
}

}  // namespace
