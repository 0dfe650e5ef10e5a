// Patch grids filled a row of cells at a time paint the same cells in the
// same colours, and count and charge the same triangles, as the same grids
// filled one triangle at a time.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "render/mesh_stream_writer.h"
#include "render/render_mesh_probe.h"

namespace {

using zorva::MeshFill;
using zorva::MeshProbe;
using zorva::RShading;

using zorva::test::BitWriter;

struct Pt {
    double x, y;
};

// A patch's 16 control points (rows of the 4 x 4 grid) and corner colours.
struct Patch {
    Pt p[4][4];
    uint8_t rgb[4][3];
};

constexpr double kSpan = 400;  // coordinates -kSpan..kSpan in 16 bits

// Patches of type 6 (border points only) or 7, each on its own (flag 0),
// RGB colours, coordinates from -kSpan to kSpan.
RShading Patches(int type, const std::vector<Patch>& patches) {
    static constexpr int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                           {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    static constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = type;
    s.BitsPerCoordinate = 16;
    s.BitsPerComponent = 8;
    s.BitsPerFlag = 8;
    s.ValuesPerVertex = 3;
    s.MeshDecode = {-kSpan, kSpan, -kSpan, kSpan, 0, 1, 0, 1, 0, 1};
    BitWriter b;
    auto point = [&](const Pt& q) {
        b.Put(static_cast<uint64_t>(std::lround((q.x + kSpan) / (2 * kSpan) * 65535)), 16);
        b.Put(static_cast<uint64_t>(std::lround((q.y + kSpan) / (2 * kSpan) * 65535)), 16);
    };
    for (const Patch& p : patches) {
        b.Put(0, 8);
        for (const auto& k : kBorder) point(p.p[k[0]][k[1]]);
        if (type == 7)
            for (const auto& k : kInner) point(p.p[k[0]][k[1]]);
        for (const auto& c : p.rgb)
            for (uint8_t v : c) b.Put(v, 8);
        b.Align();
    }
    s.MeshData = b.bytes;
    return s;
}

// A w x h patch at (x, y), its sides bent by `bend`, its inner points moved
// by (ix, iy).
Patch Square(double x, double y, double w, double h, double bend = 0, double ix = 0, double iy = 0) {
    Patch p{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            const bool inner = r > 0 && r < 3 && c > 0 && c < 3;
            const double side = (r == 0 || r == 3) ? bend * (c == 1   ? 1
                                                             : c == 2 ? -1
                                                                      : 0)
                                                   : bend * (r == 1   ? -1
                                                             : r == 2 ? 1
                                                                      : 0);
            p.p[r][c] = {x + w * c / 3 + (inner ? ix : side), y + h * r / 3 + (inner ? iy : side)};
        }
    const uint8_t rgb[4][3] = {{250, 10, 30}, {20, 240, 60}, {40, 50, 230}, {200, 200, 5}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) p.rgb[i][k] = rgb[i][k];
    return p;
}

// The rows of a disc of radius rad about (cx, cy), as a clip keeps them.
zorva::ClipRegion Disc(int32_t cx, int32_t cy, int32_t rad) {
    zorva::ClipRegion c;
    c.x0 = cx - rad;
    c.x1 = cx + rad;
    c.y0 = cy - rad;
    c.y1 = cy + rad;
    for (int32_t y = c.y0; y < c.y1; ++y) {
        c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
        const double dy = y + 0.5 - cy;
        const int32_t half = static_cast<int32_t>(std::sqrt(std::max(0.0, double(rad) * rad - dy * dy)));
        if (half > 0) {
            c.runs.push_back(cx - half);
            c.runs.push_back(cx + half);
        }
        // A second run in the lower half: two runs a row.
        if (y > cy && half > 8) {
            c.runs.back() = cx - 2;
            c.runs.push_back(cx + 2);
            c.runs.push_back(cx + half);
        }
    }
    c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
    return c;
}

zorva::ClipRegion Rect(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    zorva::ClipRegion c;
    c.x0 = x0;
    c.y0 = y0;
    c.x1 = x1;
    c.y1 = y1;
    return c;
}

// The same rectangle as a clip of one run a row.
zorva::ClipRegion RectRuns(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    zorva::ClipRegion c = Rect(x0, y0, x1, y1);
    for (int32_t y = y0; y < y1; ++y) {
        c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
        c.runs.push_back(x0);
        c.runs.push_back(x1);
    }
    c.rowStart.push_back(static_cast<uint32_t>(c.runs.size()));
    return c;
}

// Free-form triangles, each on its own (flag 0), corners in page units.
RShading Triangles(const std::vector<std::array<Pt, 3>>& tris) {
    RShading s = Patches(6, {});
    s.ShadingType = 4;
    BitWriter b;
    uint8_t shade = 7;
    for (const auto& t : tris)
        for (const Pt& q : t) {
            b.Put(0, 8);
            b.Put(static_cast<uint64_t>(std::lround((q.x + kSpan) / (2 * kSpan) * 65535)), 16);
            b.Put(static_cast<uint64_t>(std::lround((q.y + kSpan) / (2 * kSpan) * 65535)), 16);
            for (int k = 0; k < 3; ++k) b.Put(shade = static_cast<uint8_t>(shade * 37 + 11), 8);
            b.Align();
        }
    s.MeshData = b.bytes;
    return s;
}

constexpr int32_t kW = 160, kH = 120;

void ExpectSameWays(const RShading& s, const zorva::Mat6& m, const zorva::ClipRegion& clip,
                    int64_t budgetArea, const std::string& label) {
    const MeshProbe cells = zorva::ProbeMesh(s, kW, kH, m, clip, budgetArea, MeshFill::kCellRows);
    ASSERT_GT(cells.triangles, 0) << label;
    for (MeshFill other : {MeshFill::kGridTriangles, MeshFill::kTriangles}) {
        const MeshProbe one = zorva::ProbeMesh(s, kW, kH, m, clip, budgetArea, other);
        const std::string way =
            label + (other == MeshFill::kTriangles ? " against triangles" : " against grid");
        EXPECT_EQ(cells.triangles, one.triangles) << way;
        EXPECT_EQ(cells.work, one.work) << way;
        EXPECT_EQ(cells.minX, one.minX) << way;
        EXPECT_EQ(cells.maxX, one.maxX) << way;
        EXPECT_EQ(cells.minY, one.minY) << way;
        EXPECT_EQ(cells.maxY, one.maxY) << way;
        size_t differ = 0, first = cells.cells.size();
        for (size_t i = 0; i < cells.cells.size(); ++i)
            if (cells.cells[i] != one.cells[i]) {
                ++differ;
                first = std::min(first, i);
            }
        EXPECT_EQ(differ, 0u) << way << ": first at cell " << first / 4;
    }
}

struct Shape {
    const char* label;
    std::vector<Patch> patches;
};

std::vector<Shape> Shapes() {
    Patch folded = Square(20, 15, 90, 80, 10);
    // Border turned back over itself: the far column crosses the near one.
    for (int r = 0; r < 4; ++r) std::swap(folded.p[r][1], folded.p[r][2]);
    folded.p[0][3].x = 10;
    folded.p[3][3].x = 15;
    Patch bow = Square(30, 10, 100, 90);
    // Corners crossed: the patch is a bow tie, turned over in one half.
    std::swap(bow.p[3][0], bow.p[3][3]);
    Patch mirrored = Square(25, 12, 110, 95);
    // The far edge runs back the other way: the middle rows' cells turn
    // over, each one's two triangles lying over each other.
    for (int c = 0; c < 2; ++c) std::swap(mirrored.p[3][c], mirrored.p[3][3 - c]);
    // Small patches of 8 x 8 cells each turned over the same way: the
    // row where they turn has cells whose two triangles overlap widely.
    std::vector<Patch> twisted;
    for (int i = 0; i < 80; ++i) {
        Patch p = Square(3 + (i % 10) * 15.3, 2 + (i / 10) * 14.1, 12 + (i % 3), 10 + (i % 4));
        for (int c = 0; c < 2; ++c) std::swap(p.p[3][c], p.p[3][3 - c]);
        twisted.push_back(p);
    }
    return {
        {"mirrored far edge", {mirrored}},
        {"small patches turned over", twisted},
        {"fine patches", {Square(10, 10, 60, 50, 4), Square(70, 10, 60, 50, -3), Square(10, 60, 120, 50, 7)}},
        {"coarse patches of several centres a cell", {Square(5, 5, 150, 110, 12, 9, -14)}},
        {"patches of under one cell a cell", {Square(40, 40, 20, 20, 2), Square(60, 40, 5, 7, 1)}},
        {"folded patch", {folded}},
        {"bow-tie patch", {bow}},
        {"twisted inner points", {Square(20, 20, 110, 90, 0, 70, -60)}},
        {"off every edge", {Square(-40, -30, 240, 180, 25, 30, 20)}},
        {"mostly off the page", {Square(-300, -200, 320, 230, 5), Square(150, 110, 240, 200, -5)}},
        // Wholly beside each edge, some within a cell of it, and one
        // across an edge: off rows and off patches count alike.
        {"beside every edge",
         {Square(-60, 20, 58.6, 40, 3), Square(160.7, 30, 40, 40, -2), Square(30, -50, 60, 49.2, 4),
          Square(40, 120.4, 50, 30, 2), Square(-500, -400, 90, 80), Square(100, 95, 40, 40, 6)}},
    };
}

TEST(MeshCellFill, PatchGridsPaintAsTheirTrianglesOneByOne) {
    // Three sub-pixels a page unit: a unit is one cell. Shifts by parts of
    // a cell and a turn move the corners off whole cells.
    const zorva::Mat6 identity{3, 0, 0, 3, 0, 0};
    const zorva::Mat6 turned{2.82, 1.02, -1.02, 2.82, 61.1, -31.8};
    const zorva::ClipRegion whole = Rect(0, 0, kW, kH), window = Rect(17, 9, 131, 103);
    const zorva::ClipRegion disc = Disc(80, 60, 50);
    for (const Shape& shape : Shapes())
        for (int type : {6, 7}) {
            const RShading s = Patches(type, shape.patches);
            for (const zorva::Mat6* m : {&identity, &turned}) {
                const std::string label = std::string(shape.label) + " type " + std::to_string(type) +
                                          (m == &turned ? " turned" : "");
                ExpectSameWays(s, *m, whole, int64_t{kW} * kH, label + " whole");
                ExpectSameWays(s, *m, window, int64_t{kW} * kH, label + " window");
                ExpectSameWays(s, *m, disc, int64_t{kW} * kH, label + " disc");
            }
        }
}

TEST(MeshCellFill, BudgetStopsCellRowsWhereTrianglesStop) {
    // Budgets that run out inside a row of cells, at every place of it: the
    // same triangles counted, the same work charged, the same cells shown.
    const zorva::Mat6 identity{3, 0, 0, 3, 0, 0};
    const zorva::ClipRegion whole = Rect(0, 0, kW, kH);
    const RShading s = Patches(6, {Square(5, 5, 150, 110, 6), Square(20, 20, 100, 80, -9, 0, 0)});
    const MeshProbe full =
        zorva::ProbeMesh(s, kW, kH, identity, whole, int64_t{kW} * kH, MeshFill::kCellRows);
    ASSERT_GT(full.work, 0);
    // Budget = 128 visits per cell of the area: areas of 1 to a few cells
    // cut the grid after a few rows, in mid-row.
    for (int64_t area : {1, 2, 3, 5, 8, 13, 21, 34, 55})
        ExpectSameWays(s, identity, whole, area, "budget area " + std::to_string(area));
}

TEST(MeshCellFill, TriangleLimitStopsPatchGridsAtTheSameTriangle) {
    // 63,000 small patches of 8 x 8 cells, 128 triangles each: the limit
    // ends the stream once 8,000,000 triangles have been passed, by either
    // way of filling the grids.
    // The patches lie on the page, or past its right edge from the
    // 40,000th on, so that the limit is passed off the page.
    for (int offFrom : {63000, 40000}) {
        std::vector<Patch> many;
        for (int i = 0; i < 63000; ++i)
            many.push_back(Square(i % 150 + (i >= offFrom ? 200 : 0), (i / 150) % 110, 4, 3));
        const RShading s = Patches(6, many);
        const zorva::Mat6 identity{3, 0, 0, 3, 0, 0};
        const zorva::ClipRegion whole = Rect(0, 0, kW, kH);
        const int64_t area = int64_t{1} << 30;
        const MeshProbe cells = zorva::ProbeMesh(s, kW, kH, identity, whole, area, MeshFill::kCellRows);
        const MeshProbe one = zorva::ProbeMesh(s, kW, kH, identity, whole, area, MeshFill::kGridTriangles);
        const std::string label = "off from patch " + std::to_string(offFrom);
        EXPECT_EQ(cells.triangles, 8000001) << label;
        EXPECT_EQ(cells.triangles, one.triangles) << label;
        EXPECT_EQ(cells.work, one.work) << label;
        EXPECT_TRUE(cells.cells == one.cells) << label;
    }
}

TEST(MeshCellFill, WideSpansPaintTheSameThroughRectangleAndRunClips) {
    // Spans of even and odd widths, whole and cut by the window's sides: a
    // rectangular clip fills them two cells at a time, a clip of runs one
    // cell at a time, in the same colours.
    const std::vector<std::array<Pt, 3>> tris = {{{{2, 3}, {150, 20}, {40, 115}}},
                                                 {{{158, 1}, {100.3, 60.7}, {155.5, 118}}},
                                                 {{{-30, -20}, {190, 10}, {70, 140}}},
                                                 {{{10.2, 100.1}, {60.9, 99.4}, {35.5, 119.8}}}};
    const RShading s = Triangles(tris);
    const zorva::Mat6 identity{3, 0, 0, 3, 0, 0};
    const zorva::Mat6 turned{2.82, 1.02, -1.02, 2.82, 61.1, -31.8};
    for (const zorva::Mat6* m : {&identity, &turned})
        for (const auto& box :
             {std::array<int32_t, 4>{0, 0, kW, kH}, std::array<int32_t, 4>{17, 9, 130, 104}}) {
            const MeshProbe rect = zorva::ProbeMesh(s, kW, kH, *m, Rect(box[0], box[1], box[2], box[3]),
                                                    int64_t{kW} * kH, MeshFill::kCellRows);
            const MeshProbe runs = zorva::ProbeMesh(s, kW, kH, *m, RectRuns(box[0], box[1], box[2], box[3]),
                                                    int64_t{kW} * kH, MeshFill::kCellRows);
            const std::string label =
                std::string(m == &turned ? "turned" : "upright") + " window at " + std::to_string(box[0]);
            EXPECT_EQ(rect.triangles, 4) << label;
            EXPECT_EQ(rect.work, runs.work) << label;
            EXPECT_TRUE(rect.cells == runs.cells) << label;
            // Painted cells are marked 1, and there are many.
            size_t painted = 0, badMarks = 0;
            for (size_t i = 3; i < rect.cells.size(); i += 4) {
                painted += rect.cells[i] == 1;
                badMarks += rect.cells[i] > 1;
            }
            EXPECT_GT(painted, 2000u) << label;
            EXPECT_EQ(badMarks, 0u) << label;
        }
}

TEST(MeshCellFill, PatchGridVerticesComeOutTheSameToTheBit) {
    // The grid evaluated two coordinates at a time against one at a time:
    // every vertex, colour, snap and cell bit for bit, upright and turned,
    // coarse and fine, on and across whole cells and below zero.
    const zorva::Mat6 identity{3, 0, 0, 3, 0, 0};
    const zorva::Mat6 turned{2.82, 1.02, -1.02, 2.82, 61.1, -31.8};
    for (const Shape& shape : Shapes())
        for (int type : {6, 7})
            for (const zorva::Mat6* m : {&identity, &turned}) {
                const RShading s = Patches(type, {shape.patches.back()});
                const std::string label = std::string(shape.label) + " type " + std::to_string(type) +
                                          (m == &turned ? " turned" : "");
                const zorva::MeshGridProbe pairs = zorva::ProbeMeshGrid(s, kW, kH, *m, MeshFill::kCellRows);
                const zorva::MeshGridProbe one =
                    zorva::ProbeMeshGrid(s, kW, kH, *m, MeshFill::kGridTriangles);
                // Patches wholly off the cells are counted without a grid.
                if (pairs.values.empty()) continue;
                ASSERT_EQ(pairs.values.size(), one.values.size()) << label;
                EXPECT_EQ(
                    std::memcmp(pairs.values.data(), one.values.data(), pairs.values.size() * sizeof(double)),
                    0)
                    << label;
                EXPECT_TRUE(pairs.snaps == one.snaps) << label;
            }
}

}  // namespace
