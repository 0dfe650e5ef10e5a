// Mesh triangles paint exactly the cells whose centres they hold by the
// top-left rule, on the 1/256 grid their corners are snapped to, each in
// the colour of the last triangle over it: narrow and wide triangles,
// slivers, edges through centres, level and upright edges, corners far out
// on the grid, clips of runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "render/mesh_stream_writer.h"
#include "render/render_mesh_probe.h"

namespace {

using zorva::ClipRegion;
using zorva::MeshFill;
using zorva::MeshProbe;
using zorva::RShading;
using zorva::test::BitWriter;

// A corner on the 1/256 grid of cells (x, y in 256ths, y downwards) with
// its colour.
struct Corner {
    int64_t x, y;
    std::array<uint8_t, 3> rgb;
};
using Triangle = std::array<Corner, 3>;

// Coordinates of 24 bits over 65536 cells from -32768: each value decodes
// to a whole number of 256ths exactly, and the matrix below keeps it so.
constexpr int64_t kOrigin = 32768;

// Free-form triangles (type 4), each on its own.
RShading Triangles(const std::vector<Triangle>& tris) {
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = 4;
    s.BitsPerCoordinate = 24;
    s.BitsPerComponent = 8;
    s.BitsPerFlag = 8;
    s.ValuesPerVertex = 3;
    const double span = 16777215.0 / 256;
    s.MeshDecode = {-double(kOrigin),
                    -double(kOrigin) + span,
                    -double(kOrigin),
                    -double(kOrigin) + span,
                    0,
                    1,
                    0,
                    1,
                    0,
                    1};
    BitWriter b;
    for (const Triangle& t : tris) {
        for (const Corner& c : t) {
            b.Put(0, 8);
            b.Put(static_cast<uint64_t>(c.x + kOrigin * 256), 24);
            b.Put(static_cast<uint64_t>(c.y + kOrigin * 256), 24);
            for (uint8_t v : c.rgb) b.Put(v, 8);
        }
    }
    s.MeshData = b.bytes;
    return s;
}

// Page units to cells one to one, y downwards: three sub-pixels a cell,
// from the top of h cells.
zorva::Mat6 Matrix(int32_t h) { return {3, 0, 0, -3, 0, 3.0 * h}; }

ClipRegion Whole(int32_t w, int32_t h) {
    ClipRegion c;
    c.x1 = w;
    c.y1 = h;
    return c;
}

bool Shows(const ClipRegion& c, int32_t x, int32_t y) {
    if (x < c.x0 || x >= c.x1 || y < c.y0 || y >= c.y1) return false;
    if (c.IsRect()) return true;
    const size_t r = static_cast<size_t>(y - c.y0);
    for (uint32_t i = c.rowStart[r]; i < c.rowStart[r + 1]; i += 2)
        if (x >= c.runs[i] && x < c.runs[i + 1]) return true;
    return false;
}

// Whether the triangle holds the point (px, py) in 256ths: inside every
// edge of the positively turned triangle, or on an edge that is a top edge
// (level, the inside below) or a left edge (the inside to its right).
bool Holds(const Triangle& t, int64_t px, int64_t py) {
    const Corner* c[3] = {&t[0], &t[1], &t[2]};
    const int64_t area =
        (c[1]->x - c[0]->x) * (c[2]->y - c[0]->y) - (c[1]->y - c[0]->y) * (c[2]->x - c[0]->x);
    if (area == 0) return false;
    if (area < 0) std::swap(c[1], c[2]);
    for (int k = 0; k < 3; ++k) {
        const Corner& S = *c[k];
        const Corner& T = *c[(k + 1) % 3];
        const int64_t v = (T.x - S.x) * (py - S.y) - (px - S.x) * (T.y - S.y);
        const bool topLeft = T.y < S.y || (T.y == S.y && T.x > S.x);
        if (v < 0 || (v == 0 && !topLeft)) return false;
    }
    return true;
}

// The barycentric colour of the triangle at (px, py), channel ch.
double Shade(const Triangle& t, int64_t px, int64_t py, int ch) {
    auto cross = [](const Corner& a, const Corner& b, int64_t x, int64_t y) {
        return double((b.x - a.x) * (y - a.y) - (x - a.x) * (b.y - a.y));
    };
    const double area = cross(t[0], t[1], t[2].x, t[2].y);
    const double w0 = cross(t[1], t[2], px, py) / area, w1 = cross(t[2], t[0], px, py) / area;
    return w0 * t[0].rgb[ch] + w1 * t[1].rgb[ch] + (1 - w0 - w1) * t[2].rgb[ch];
}

// Paints the triangles on w x h cells through clip and holds every cell to
// the rule: painted where the last triangle holding its centre is, in that
// triangle's colour (within one step of the exact blend for a smooth one,
// exactly for a flat one), untouched elsewhere.
void ExpectCells(const std::vector<Triangle>& tris, int32_t w, int32_t h, const ClipRegion& clip,
                 const char* what) {
    SCOPED_TRACE(what);
    const MeshProbe p =
        zorva::ProbeMesh(Triangles(tris), w, h, Matrix(h), clip, int64_t{1} << 40, MeshFill::kTriangles);
    ASSERT_EQ(p.cells.size(), static_cast<size_t>(w) * h * 4);
    EXPECT_EQ(p.triangles, static_cast<int64_t>(tris.size()));
    int64_t painted = 0, wrong = 0;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const int64_t px = int64_t{x} * 256 + 128, py = int64_t{y} * 256 + 128;
            const Triangle* last = nullptr;
            if (Shows(clip, x, y))
                for (const Triangle& t : tris)
                    if (Holds(t, px, py)) last = &t;
            const uint8_t* cell = &p.cells[(static_cast<size_t>(y) * w + x) * 4];
            if (!last) {
                if (cell[3] != 0 && wrong++ < 8) ADD_FAILURE() << "cell " << x << "," << y << " painted";
                continue;
            }
            ++painted;
            if (cell[3] == 0) {
                if (wrong++ < 8) ADD_FAILURE() << "cell " << x << "," << y << " not painted";
                continue;
            }
            const Triangle& t = *last;
            const bool flat = t[0].rgb == t[1].rgb && t[1].rgb == t[2].rgb;
            for (int ch = 0; ch < 3; ++ch) {
                const double want = flat ? t[0].rgb[ch] : Shade(t, px, py, ch);
                if (std::fabs(cell[ch] - want) > (flat ? 0 : 1) && wrong++ < 8)
                    ADD_FAILURE() << "cell " << x << "," << y << " channel " << ch << " is " << int(cell[ch])
                                  << ", want " << want;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(painted, 0);
}

Corner At(double x, double y, std::array<uint8_t, 3> rgb) {
    return {std::llround(x * 256), std::llround(y * 256), rgb};
}

constexpr std::array<uint8_t, 3> kRed{220, 30, 40}, kGreen{20, 200, 60}, kBlue{30, 40, 230};

TEST(MeshTriangleSpan, RandomTrianglesOfEverySizeMatchTheRule) {
    std::mt19937 rng(116);
    constexpr int32_t kW = 97, kH = 61;
    std::vector<Triangle> tris;
    for (int i = 0; i < 400; ++i) {
        // Up to 2, 6, 20 or 90 cells across: narrow boxes and wide ones.
        static constexpr double kSizes[4] = {2, 6, 20, 90};
        const double size = kSizes[i % 4];
        std::uniform_real_distribution<double> cx(-5, kW + 5), cy(-5, kH + 5), d(-size, size);
        const double x = cx(rng), y = cy(rng);
        std::uniform_int_distribution<int> c(0, 255);
        Triangle t;
        for (Corner& k : t) {
            k = At(x + d(rng), y + d(rng), {});
            for (uint8_t& v : k.rgb) v = static_cast<uint8_t>(c(rng));
        }
        if (i % 3 == 0) t[1].rgb = t[2].rgb = t[0].rgb;  // flat
        tris.push_back(t);
    }
    ExpectCells(tris, kW, kH, Whole(kW, kH), "random");
}

TEST(MeshTriangleSpan, EdgesThroughCentresFollowTheTopLeftRule) {
    constexpr int32_t kW = 40, kH = 30;
    const std::vector<std::pair<const char*, std::vector<Triangle>>> cases = {
        // Level and upright edges on rows and columns of centres, each
        // square split along a diagonal through centres: every centre is
        // painted once.
        {"squares",
         {{At(2.5, 2.5, kRed), At(20.5, 2.5, kRed), At(20.5, 20.5, kRed)},
          {At(2.5, 2.5, kGreen), At(20.5, 20.5, kGreen), At(2.5, 20.5, kGreen)},
          {At(20.5, 2.5, kBlue), At(38.5, 2.5, kBlue), At(38.5, 20.5, kBlue)},
          {At(20.5, 2.5, kRed), At(38.5, 20.5, kRed), At(20.5, 20.5, kGreen)}}},
        // Corners on centres, edges of every slope through them.
        {"fans",
         {{At(10.5, 10.5, kRed), At(30.5, 4.5, kGreen), At(25.5, 25.5, kBlue)},
          {At(10.5, 10.5, kBlue), At(25.5, 25.5, kBlue), At(3.5, 27.5, kBlue)},
          {At(10.5, 10.5, kGreen), At(3.5, 27.5, kRed), At(1.5, 1.5, kBlue)},
          {At(10.5, 10.5, kRed), At(1.5, 1.5, kRed), At(30.5, 4.5, kRed)}}},
        // One cell wide, one row high, and slivers along rows and columns.
        {"slivers",
         {{At(5.5, 1.5, kRed), At(5.5, 28.5, kGreen), At(6.4, 28.5, kBlue)},
          {At(1.2, 12.5, kGreen), At(38.7, 12.5, kGreen), At(38.7, 13.1, kGreen)},
          {At(2.1, 20.3, kBlue), At(37.9, 22.7, kRed), At(2.1, 20.35, kGreen)},
          {At(30.1, 1.1, kRed), At(30.9, 28.9, kBlue), At(30.2, 1.1, kBlue)},
          {At(8.5, 8.5, kRed), At(9.5, 8.5, kRed), At(9.5, 9.5, kRed)}}},
        // Corners turned either way, and a triangle of no area.
        {"turned",
         {{At(2.5, 25.5, kRed), At(15.5, 2.5, kGreen), At(36.5, 26.5, kBlue)},
          {At(36.5, 3.5, kBlue), At(20.5, 27.5, kGreen), At(4.5, 3.5, kRed)},
          {At(1.5, 1.5, kRed), At(10.5, 10.5, kRed), At(20.5, 20.5, kRed)}}},
    };
    for (const auto& [what, tris] : cases) ExpectCells(tris, kW, kH, Whole(kW, kH), what);

    // Right edges (not painted on) through a centre of a wide row, of
    // heights whose quotients of column by step come out just above the
    // whole column in doubles: the centre stays out.
    std::vector<Triangle> exact;
    const int64_t heights[3][2] = {{150, 29}, {182, 25}, {198, 22}};  // 256ths, column
    for (int i = 0; i < 3; ++i) {
        const int64_t b = heights[i][0] / 2, cx = heights[i][1] * 256 + 128, cy = (4 + 8 * i) * 256 + 128;
        for (int64_t a : {int64_t{0}, int64_t{37}, int64_t{-53}}) {
            const std::array<uint8_t, 3> rgb{uint8_t(40 + 60 * i), uint8_t(100 + a), 90};
            exact.push_back(
                {Corner{cx - 15 * 256, cy, rgb}, Corner{cx - a, cy - b, rgb}, Corner{cx + a, cy + b, rgb}});
        }
    }
    ExpectCells(exact, kW, kH, Whole(kW, kH), "exact quotients");
}

TEST(MeshTriangleSpan, CornersFarOutOnTheGridAndOffTheCells) {
    // Cells at the grid's far reach (16384 cells from the origin), and
    // triangles reaching past the cells on every side.
    constexpr int32_t kW = 16384, kH = 6;
    const std::vector<Triangle> far = {
        {At(16360.25, 0.5, kRed), At(16383.99, 1.5, kGreen), At(16370.5, 5.5, kBlue)},
        {At(16300.5, -40.25, kBlue), At(16383.99, 4.5, kBlue), At(16340.5, 50.75, kBlue)},
        {At(-30.5, -3.5, kGreen), At(25.5, 2.5, kRed), At(3.5, 40.5, kBlue)},
        {At(8000.5, 2.5, kRed), At(8100.5, 2.5, kRed), At(8050.5, 3.5, kGreen)},
    };
    ExpectCells(far, kW, kH, Whole(kW, kH), "far");
}

TEST(MeshTriangleSpan, ClipsOfRunsShowOnlyTheirCells) {
    constexpr int32_t kW = 64, kH = 48;
    // A staircase of runs, two runs on odd rows, one row empty.
    ClipRegion stairs;
    stairs.x0 = 3;
    stairs.x1 = 60;
    stairs.y0 = 2;
    stairs.y1 = 45;
    for (int32_t y = stairs.y0; y < stairs.y1; ++y) {
        stairs.rowStart.push_back(static_cast<uint32_t>(stairs.runs.size()));
        if (y == 20) continue;
        const int32_t a = 3 + (y % 17), b = std::min(60, a + 9 + y);
        if (y % 2) {
            const int32_t mid = (a + b) / 2;
            stairs.runs.insert(stairs.runs.end(), {a, mid - 1, mid + 1, b});
        } else {
            stairs.runs.insert(stairs.runs.end(), {a, b});
        }
    }
    stairs.rowStart.push_back(static_cast<uint32_t>(stairs.runs.size()));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> cx(-4, kW + 4), cy(-4, kH + 4), d(-25, 25);
    std::vector<Triangle> tris;
    for (int i = 0; i < 60; ++i) {
        const double x = cx(rng), y = cy(rng);
        tris.push_back({At(x + d(rng), y + d(rng), kRed), At(x + d(rng), y + d(rng), kGreen),
                        At(x + d(rng), y + d(rng), i % 2 ? kBlue : kRed)});
    }
    ExpectCells(tris, kW, kH, stairs, "stairs");
}

}  // namespace
