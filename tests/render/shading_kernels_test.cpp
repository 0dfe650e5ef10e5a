// Each two-lane kernel of the shading painters gives, bit for bit, what its
// scalar reference gives, over tables of inputs: lengths that are not a
// multiple of the lanes and zero, extreme and non-finite values, and
// buffers off their natural alignment. The kernels are meant to be exact,
// so no tolerance is allowed anywhere.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "render/mesh_stream_writer.h"
#include "render/render_mesh_probe.h"
#include "render/render_shading_kernels.h"

namespace {

using namespace zorva::shading;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal to the bit, or both NaN (a NaN's payload carries no meaning here).
bool Same(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) || (std::isnan(a) && std::isnan(b));
}

std::string Show(const RadialCentre& c) {
    char text[400];
    std::snprintf(text, sizeof text, "b %a disc %a root %a perRoot %a sHi %a slack %a lo %a hi %a greater %d",
                  c.b, c.disc, c.root, c.perRoot, c.sHi, c.slack, c.lo, c.hi, c.greater);
    return text;
}

// The bounds lo, hi are read only where greater is not 0.
bool Same(const RadialCentre& a, const RadialCentre& b) {
    return Same(a.b, b.b) && Same(a.disc, b.disc) && Same(a.root, b.root) && Same(a.perRoot, b.perRoot) &&
           Same(a.sHi, b.sHi) && Same(a.slack, b.slack) && a.greater == b.greater &&
           (a.greater == 0 || (Same(a.lo, b.lo) && Same(a.hi, b.hi)));
}

// The terms of a radial ramp from centre (x0, y0) radius r0 to (x1, y1) r1
// under a device-to-shading matrix of scale k, as the ramp painter sets
// them for a row.
RadialTerms Terms(double x0, double y0, double r0, double x1, double y1, double r1, double k, double rowX,
                  double rowY, bool extendStart, bool extendEnd) {
    RadialTerms t;
    t.inv0 = k;
    t.inv1 = k * 0.25;
    t.inv4 = -3 * k;
    t.inv5 = 7 * k;
    t.rowX = rowX;
    t.rowY = rowY;
    t.x0 = x0;
    t.y0 = y0;
    t.dx = x1 - x0;
    t.dy = y1 - y0;
    t.r0 = r0;
    t.dr = r1 - r0;
    const double len2 = t.dx * t.dx + t.dy * t.dy;
    t.a = len2 - t.dr * t.dr;
    t.perA = 1 / t.a;
    t.dLen = std::sqrt(len2);
    t.spread = std::sqrt(2 * (t.inv0 * t.inv0 + t.inv1 * t.inv1 + 2 * k * k));
    t.extendStart = extendStart;
    t.extendEnd = extendEnd;
    return t;
}

TEST(ShadingKernels, RadialCentresInPairsEqualTheirReference) {
#ifndef ZORVA_SHADING_SSE2
    GTEST_SKIP() << "built without two-lane kernels";
#else
    struct Case {
        const char* what;
        RadialTerms t;
    };
    const Case cases[] = {
        {"nested circles, both ends extended", Terms(40, 30, 5, 44, 33, 60, 0.4, 1.5, -2, true, true)},
        {"cone, a > 0, ends cut", Terms(10, 10, 2, 90, 70, 12, 0.5, 0.2, 3, false, false)},
        {"start extended only", Terms(10, 10, 2, 90, 70, 12, 0.5, 0.2, 3, true, false)},
        {"circles apart, radius falling to 0", Terms(0, 0, 30, 50, 0, 0, 1, 0, 0, false, true)},
        {"concentric", Terms(20, 20, 1, 20, 20, 80, 0.3, -4, 9, true, true)},
        {"large coordinates", Terms(1e9, -1e9, 5e8, -2e9, 3e9, 1e7, 1e6, 1e12, -1e12, true, true)},
        {"tiny scale", Terms(0.001, 0.002, 1e-6, 0.003, 0.001, 2e-3, 1e-9, 1e-7, 2e-7, true, true)},
        {"huge values overflow to infinity",
         Terms(1e200, 1e200, 1e199, -1e200, 1e200, 1e201, 1e100, 0, 0, true, true)},
        {"a near zero", Terms(0, 0, 10, 30, 40, 60, 0.7, 1, 1, true, true)},
        // Pixels as wide as the rings: the bounds hold at some centres and
        // fail at others, by every one of their tests.
        {"wide pixels", Terms(40, 30, 5, 44, 33, 60, 3, 1.5, -2, true, true)},
        {"wide pixels, a cone", Terms(10, 10, 2, 90, 70, 12, 4, 0.2, 3, false, true)},
        {"non-finite row term", Terms(10, 10, 2, 90, 70, 12, 0.5, kNaN, 3, true, true)},
        {"infinite row term", Terms(10, 10, 2, 90, 70, 12, 0.5, kInf, -kInf, true, true)},
    };
    // Columns of first sub-pixels: ordinary, negative, far out, and a
    // discriminant that falls to zero and below over the row.
    std::vector<int64_t> columns;
    for (int64_t x = -300; x < 300; x += 7) columns.push_back(x);
    for (int64_t x = -40; x < 40; ++x) columns.push_back(x * 3);
    for (int64_t x :
         {int64_t{0}, int64_t{1} << 40, -(int64_t{1} << 40), int64_t{INT32_MAX}, int64_t{INT32_MIN}})
        columns.push_back(x);
    for (const Case& c : cases) {
        // Lengths around the lanes and the batches the painter hands in; an
        // offset of one element leaves both buffers off 16-byte alignment.
        for (size_t n : {size_t{0}, size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{63}, size_t{64}}) {
            for (size_t offset : {size_t{0}, size_t{1}}) {
                for (size_t from = 0; from + n <= columns.size();
                     from += n == 0 ? columns.size() + 1 : n * 3 + 1) {
                    std::vector<int64_t> xs(offset + n);
                    std::copy(columns.begin() + static_cast<std::ptrdiff_t>(from),
                              columns.begin() + static_cast<std::ptrdiff_t>(from + n), xs.begin() + offset);
                    RadialCentre sentinel{};
                    sentinel.greater = 77;
                    std::vector<RadialCentre> ref(offset + n + 1, sentinel), pairs(offset + n + 1, sentinel);
                    RadialCentresScalar(c.t, xs.data() + offset, n, ref.data() + offset);
                    RadialCentresPairs(c.t, xs.data() + offset, n, pairs.data() + offset);
                    for (size_t i = 0; i < ref.size(); ++i)
                        ASSERT_TRUE(Same(ref[i], pairs[i]))
                            << c.what << ", n " << n << ", offset " << offset << ", element " << i
                            << "\n  reference " << Show(ref[i]) << "\n  pairs     " << Show(pairs[i]);
                }
            }
        }
    }
#endif
}

// A patch of control points P (device cells) and corner colours.
struct GridCase {
    const char* what;
    std::array<std::array<zorva::Pt, 4>, 4> P;
    int n;
};

GridCase Square(const char* what, double x, double y, double w, double h, double bend, int n) {
    GridCase g{what, {}, n};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            g.P[r][c] = {x + w * c / 3 +
                             bend * (r == 1   ? 1
                                     : r == 2 ? -1
                                              : 0),
                         y + h * r / 3 +
                             bend * (c == 1   ? -1
                                     : c == 2 ? 1
                                              : 0)};
    return g;
}

TEST(ShadingKernels, PatchGridsInPairsEqualTheirReference) {
#ifndef ZORVA_SHADING_SSE2
    GTEST_SKIP() << "built without two-lane kernels";
#else
    std::vector<GridCase> cases = {
        Square("small square, the fewest rows", 10.25, 20.75, 7, 5, 0, 8),
        Square("odd cut", -40, 33, 90, 70, 12, 9),
        Square("finest cut", -500, -300, 1300, 900, 200, 64),
        Square("negative corner, rounding half away from zero", -12.5 / 256, -0.5, 64, 64, 0, 16),
        // A cut of 64 over a side of 64 cells puts the vertices on whole
        // cells, where the floor and ceiling come from the coordinate.
        Square("vertices on whole cells", 3, -7, 64, 64, 0, 64),
        Square("vertices on exact half steps", 1.0 / 512, 3.0 / 512, 32.0 / 256, 64.0 / 256, 0, 32),
        Square("reaching past the fixed grid half way", kFixedReach - 50, 0, 100, 100, 0, 20),
        Square("starting past the fixed grid", kFixedReach, -kFixedReach - 1, 30, 30, 0, 8),
        Square("far outside", 1e12, -1e15, 1e13, 1e13, 1e12, 13),
        Square("folded", 100, 100, -60, 50, 90, 11),
        Square("flat", 5, 5, 40, 0, 0, 10),
    };
    GridCase nan = Square("a NaN control point", 0, 0, 20, 20, 0, 12);
    nan.P[2][1].x = kNaN;
    cases.push_back(nan);
    GridCase inf = Square("an infinite control point", 0, 0, 20, 20, 0, 12);
    inf.P[0][3].y = -kInf;
    cases.push_back(inf);
    const MeshVtx colours[4] = {
        {0, 0, 250, 10, 30}, {0, 0, 20, 240.5, 60}, {0, 0, 40, 50, 230}, {0, 0, 200, 0, 255}};
    for (const GridCase& c : cases) {
        double bvs[65][4], vs[65];
        for (int k = 0; k <= c.n; ++k) {
            vs[k] = static_cast<double>(k) / c.n;
            Bern(vs[k], bvs[k]);
        }
        zorva::Pt P[4][4];
        for (int r = 0; r < 4; ++r)
            for (int k = 0; k < 4; ++k) P[r][k] = c.P[r][k];
        const PatchGridIn in{P, colours, c.n, bvs, vs};
        const size_t count = static_cast<size_t>(c.n + 1) * static_cast<size_t>(c.n + 1);
        // The grid off 16-byte alignment by one vertex; fixed vertices and
        // bounds not written stay as the same filler in both.
        for (size_t offset : {size_t{0}, size_t{1}}) {
            std::vector<MeshVtx> g1(count + offset), g2(count + offset);
            std::vector<GridFixed> f1(count), f2(count);
            std::vector<GridBounds> b1(count), b2(count);
            std::memset(f1.data(), 0xa5, count * sizeof(GridFixed));
            std::memset(f2.data(), 0xa5, count * sizeof(GridFixed));
            std::memset(b1.data(), 0x5a, count * sizeof(GridBounds));
            std::memset(b2.data(), 0x5a, count * sizeof(GridBounds));
            const bool ref = PatchGridScalar(in, g1.data() + offset, f1.data(), b1.data());
            const bool pairs = PatchGridPairs(in, g2.data() + offset, f2.data(), b2.data());
            EXPECT_EQ(ref, pairs) << c.what;
            for (size_t i = 0; i < count; ++i) {
                const MeshVtx &a = g1[i + offset], &b = g2[i + offset];
                ASSERT_TRUE(Same(a.x, b.x) && Same(a.y, b.y) && Same(a.r, b.r) && Same(a.g, b.g) &&
                            Same(a.b, b.b))
                    << c.what << ": vertex " << i << " (" << a.x << ", " << a.y << ") against (" << b.x
                    << ", " << b.y << ")";
                ASSERT_EQ(0, std::memcmp(&f1[i], &f2[i], sizeof(GridFixed)))
                    << c.what << ": snap of vertex " << i << ": " << f1[i].qx << " " << f1[i].qy << " "
                    << f1[i].fx << " " << f1[i].cx << " " << f1[i].fy << " " << f1[i].cy << " against "
                    << f2[i].qx << " " << f2[i].qy << " " << f2[i].fx << " " << f2[i].cx << " " << f2[i].fy
                    << " " << f2[i].cy;
                ASSERT_EQ(0, std::memcmp(&b1[i], &b2[i], sizeof(GridBounds)))
                    << c.what << ": bounds of vertex " << i;
            }
        }
    }
#endif
}

TEST(ShadingKernels, GouraudCellsInLanesEqualTheirReference) {
#ifndef ZORVA_SHADING_SSE2
    GTEST_SKIP() << "built without two-lane kernels";
#else
    struct Case {
        const char* what;
        MeshVtx c0, c1, c2;
        int64_t area;
    };
    const Case cases[] = {
        {"a flat triangle", {0, 0, 17, 200, 99}, {0, 0, 17, 200, 99}, {0, 0, 17, 200, 99}, 5000},
        {"full ramps", {0, 0, 255, 0, 0}, {0, 0, 0, 255, 0}, {0, 0, 0, 0, 255}, 65536},
        {"halves, rounded to even",
         {0, 0, 0.5, 1.5, 2.5},
         {0, 0, 254.5, 253.5, 127.5},
         {0, 0, 0.5, 1.5, 2.5},
         2},
        {"beyond the channel's range",
         {0, 0, -400, 700, 1e12},
         {0, 0, 600, -900, -1e12},
         {0, 0, 128, 128, 128},
         3},
        {"an area of one", {0, 0, 10, 20, 30}, {0, 0, 250, 240, 230}, {0, 0, 100, 110, 120}, 1},
        {"an area near the grid's limit",
         {0, 0, 10, 20, 30},
         {0, 0, 250, 240, 230},
         {0, 0, 100, 110, 120},
         int64_t{1} << 47},
        {"non-finite colours", {0, 0, kNaN, kInf, -kInf}, {0, 0, 1, 2, 3}, {0, 0, 4, 5, 6}, 10},
    };
    std::mt19937 rng(135);
    std::uniform_real_distribution<double> weight(-2, 3);
    for (const Case& c : cases) {
        const Gouraud shade(c.c0, c.c1, c.c2, c.area);
        const double a = static_cast<double>(c.area);
        // The weights are edge values: whole numbers, far below 2^53.
        std::vector<std::array<double, 2>> weights = {
            {0, 0}, {a, 0}, {0, a}, {a / 2, a / 2}, {a / 3, a / 7}, {-a, 2 * a}, {1e15, -1e15}, {-1, 1}};
        for (int k = 0; k < 64; ++k) weights.push_back({weight(rng) * a, weight(rng) * a});
        for (auto& w : weights) w = {std::round(w[0]), std::round(w[1])};
        for (const auto& w : weights) {
            EXPECT_EQ(shade.CellScalar(w[0], w[1]), shade.sse.Cell(w[0], w[1]))
                << c.what << " at weights " << w[0] << ", " << w[1];
            // Two cells at x and x + 1 of a row, on and off 8-byte
            // alignment; the cells beside them untouched.
            for (int32_t x : {0, 1, 2}) {
                for (double step : {0.0, 1.0, std::round(a / 5), -std::round(a / 3)}) {
                    uint8_t ref[20], lanes[20];
                    std::memset(ref, 0xc3, sizeof ref);
                    std::memset(lanes, 0xc3, sizeof lanes);
                    shade.Put2Scalar(ref, x, w[0], w[1], step, -step);
                    shade.Put2(lanes, x, w[0], w[1], step, -step);
                    ASSERT_EQ(0, std::memcmp(ref, lanes, sizeof ref))
                        << c.what << " at weights " << w[0] << ", " << w[1] << ", step " << step << ", cell "
                        << x;
                }
            }
        }
    }
#endif
}

TEST(ShadingKernels, OpaqueCellsInQuadsEqualTheirReference) {
#ifndef ZORVA_SHADING_SSE2
    GTEST_SKIP() << "built without two-lane kernels";
#else
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> byte(0, 255);
    for (size_t n : {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 63, 64, 65}) {
        for (size_t inOffset : {0, 1, 3, 4}) {
            for (size_t outOffset : {0, 2, 5}) {
                std::vector<uint8_t> cells(n * 4 + inOffset), ref(n * 4 + outOffset + 8), quads;
                for (uint8_t& b : cells) b = static_cast<uint8_t>(byte(rng));
                // Painted and unpainted cells mixed, the mark 0, 1 or a
                // stray value.
                for (size_t i = 0; i < n; ++i)
                    cells[inOffset + i * 4 + 3] = static_cast<uint8_t>(i % 3 == 0   ? 0
                                                                       : i % 3 == 1 ? 1
                                                                                    : byte(rng));
                for (uint8_t& b : ref) b = static_cast<uint8_t>(byte(rng));
                quads = ref;
                OpaqueCellsScalar(cells.data() + inOffset, ref.data() + outOffset, n);
                OpaqueCellsQuads(cells.data() + inOffset, quads.data() + outOffset, n);
                ASSERT_EQ(ref, quads) << n << " cells, offsets " << inOffset << " and " << outOffset;
            }
        }
    }
#endif
}

// Patches of type 7 in page units, each on its own (flag 0), coordinates
// of 16 bits over lo..lo + span (a span of 65535 keeps whole numbers
// exact).
zorva::RShading TensorPatches(const std::vector<GridCase>& patches, double lo = -600, double span = 2400) {
    static constexpr int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                           {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    static constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    const double hi = lo + span;
    zorva::RShading s;
    s.Name = "Sh0";
    s.ShadingType = 7;
    s.BitsPerCoordinate = 16;
    s.BitsPerComponent = 8;
    s.BitsPerFlag = 8;
    s.ValuesPerVertex = 3;
    s.MeshDecode = {lo, hi, lo, hi, 0, 1, 0, 1, 0, 1};
    zorva::test::BitWriter b;
    auto point = [&](const zorva::Pt& q) {
        b.Put(static_cast<uint64_t>(std::lround((q.x - lo) / (hi - lo) * 65535)), 16);
        b.Put(static_cast<uint64_t>(std::lround((q.y - lo) / (hi - lo) * 65535)), 16);
    };
    const uint8_t rgb[4][3] = {{250, 10, 30}, {20, 240, 60}, {40, 50, 230}, {200, 200, 5}};
    for (const GridCase& p : patches) {
        b.Put(0, 8);
        for (const auto& k : kBorder) point(p.P[k[0]][k[1]]);
        for (const auto& k : kInner) point(p.P[k[0]][k[1]]);
        for (const auto& c : rgb)
            for (uint8_t v : c) b.Put(v, 8);
        b.Align();
    }
    s.MeshData = b.bytes;
    return s;
}

zorva::ClipRegion Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    zorva::ClipRegion c;
    c.x0 = x0;
    c.y0 = y0;
    c.x1 = x1;
    c.y1 = y1;
    return c;
}

// A ring of runs, two a row where it is wide, as a clip keeps them.
zorva::ClipRegion Ring(int32_t cx, int32_t cy, int32_t rad) {
    zorva::ClipRegion c = Rect(cx - rad, cy - rad, cx + rad, cy + rad);
    for (int32_t y = c.y0; y < c.y1; ++y) {
        c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
        const double dy = y + 0.5 - cy;
        const int32_t half = static_cast<int32_t>(std::sqrt(std::max(0.0, double(rad) * rad - dy * dy)));
        if (half > 6) {
            c.runs.insert(c.runs.end(), {cx - half, cx - half / 3, cx + half / 3, cx + half});
        } else if (half > 0) {
            c.runs.insert(c.runs.end(), {cx - half, cx + half});
        }
    }
    c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
    return c;
}

TEST(ShadingKernels, PatchCellRowsInPairsEqualTheirReference) {
    constexpr int32_t kW = 420, kH = 320;
    // Patch sides in page units: the cut makes cells of about a third of a
    // cell (many cells, no centre), one or two centres (the 2 x 2 test),
    // three to eight (blocks of 2 x 2) and more (filled by spans).
    const std::vector<std::vector<GridCase>> meshes = {
        {Square("tiny", 30.5, 40.25, 8, 8, 0, 0)},
        {Square("a centre a cell", 20, 30, 190, 150, 20, 0)},
        {Square("five centres a cell", 40, 60, 960, 900, 90, 0)},
        {Square("wide cells", -300, -200, 1900, 1500, 300, 0)},
        {Square("folded", 900, 100, -700, 600, 400, 0), Square("over it", 100, 300, 500, 400, -60, 0)},
        {Square("flat", 50, 500, 600, 0, 0, 0)},
        {Square("partly off the target", -500, 800, 1200, 600, 100, 0)},
        {Square("off the target", -590, -590, 100, 100, 0, 0)},
    };
    const zorva::Mat6 identity{1, 0, 0, 1, 0, 0};
    const zorva::Mat6 turned{0.8, 0.55, -0.55, 0.8, 300, -100};
    // Two page units a cell, y downwards from the top: patches of odd whole
    // coordinates cut into whole cells put their vertices on centres, so
    // that edges pass through centres and the rule for centres on an edge
    // decides.
    const zorva::Mat6 onCentres{1.5, 0, 0, 1.5, 0, 0};
    const std::vector<std::pair<const char*, zorva::ClipRegion>> clips = {
        {"whole", Rect(0, 0, kW, kH)}, {"window", Rect(37, 21, 301, 250)}, {"ring", Ring(200, 150, 130)}};
    const int64_t whole = int64_t{kW} * kH;
    std::vector<std::pair<zorva::RShading, const zorva::Mat6*>> shadings;
    for (const auto& patches : meshes)
        for (const zorva::Mat6* m : {&identity, &turned}) shadings.push_back({TensorPatches(patches), m});
    // Sides of 16 and 512 units: eight cuts of one cell, 64 of four.
    for (double side : {16.0, 512.0})
        for (double bend : {0.0, 3.0 * side / 16}) {
            GridCase g = Square("on centres", 101, 99, side, side, 0, 0);
            // A bend of whole units keeps the inner points whole; the
            // border stays straight, so its vertices stay on centres.
            for (int r = 1; r < 3; ++r)
                for (int c = 1; c < 3; ++c) g.P[r][c].x += (r + c == 3 ? bend : -bend);
            shadings.push_back({TensorPatches({g}, 0, 65535), &onCentres});
        }
    for (size_t k = 0; k < shadings.size(); ++k) {
        const zorva::RShading& s = shadings[k].first;
        const zorva::Mat6* m = shadings[k].second;
        for (const auto& [clipName, clip] : clips)
            // A budget that runs out part of the way through a row.
            for (int64_t budget : {whole, whole / 1000, int64_t{3}}) {
                const std::string label = "shading " + std::to_string(k) + ", " + clipName +
                                          " clip, budget " + std::to_string(budget);
                const zorva::MeshProbe pairs =
                    zorva::ProbeMesh(s, kW, kH, *m, clip, budget, zorva::MeshFill::kCellRows);
                const zorva::MeshProbe ref =
                    zorva::ProbeMesh(s, kW, kH, *m, clip, budget, zorva::MeshFill::kCellRowsScalar);
                ASSERT_GT(ref.triangles, 0) << label;
                EXPECT_EQ(ref.triangles, pairs.triangles) << label;
                EXPECT_EQ(ref.work, pairs.work) << label;
                EXPECT_EQ(ref.minX, pairs.minX) << label;
                EXPECT_EQ(ref.maxX, pairs.maxX) << label;
                EXPECT_EQ(ref.minY, pairs.minY) << label;
                EXPECT_EQ(ref.maxY, pairs.maxY) << label;
                size_t differ = 0, first = 0;
                for (size_t i = ref.cells.size(); i-- > 0;)
                    if (ref.cells[i] != pairs.cells[i]) {
                        ++differ;
                        first = i;
                    }
                EXPECT_EQ(0u, differ)
                    << label << ": first at cell " << first / 4 % kW << ", " << first / 4 / kW;
            }
    }
}

}  // namespace
