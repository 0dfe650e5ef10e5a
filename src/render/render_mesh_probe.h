// Mesh shadings painted on a bare grid of cells, by a chosen way of
// filling patch grids, for tests that hold the ways to the same pixels and
// counts.
#pragma once

#include <cstdint>
#include <vector>

#include "render/render_clip.h"
#include "render/render_gstate.h"
#include "render/render_resources.h"

namespace zorva {

enum class MeshFill {
    kCellRows,        // patch grids a row of cells at a time
    kCellRowsScalar,  // the same by the scalar reference of its two-lane kernels
    kGridTriangles,   // patch grids one triangle at a time, corners snapped once
    kTriangles,       // every triangle on its own, as a free-form mesh's
};

struct MeshProbe {
    int64_t triangles = 0;
    int64_t work = 0;
    // Per cell of the w x h grid, rows from the top: red, green, blue and
    // 1 where painted, all 0 elsewhere.
    std::vector<uint8_t> cells;
    // The box the painted triangles were charged for (empty: min > max).
    int32_t minX = 0, maxX = -1, minY = 0, maxY = -1;
};

// Paints s under ctm (page units to sub-pixels, y downwards from 3 h)
// through clip onto w x h cells, output pixels of three sub-pixels a side
// as a page is painted, with a budget of 128 visits per cell of
// budgetArea. Nothing when s fails validation.
MeshProbe ProbeMesh(const RShading& s, int32_t w, int32_t h, const Mat6& ctm, const ClipRegion& clip,
                    int64_t budgetArea, MeshFill fill);

// The grid of the last patch ProbeMesh would paint on w x h cells (all
// patches on the cells, its grid within reach of the fixed grid): per
// vertex x, y, r, g, b, and per vertex its fixed x and y and the floor and
// ceiling of x and of y.
struct MeshGridProbe {
    std::vector<double> values;
    std::vector<int32_t> snaps;
};
MeshGridProbe ProbeMeshGrid(const RShading& s, int32_t w, int32_t h, const Mat6& ctm, MeshFill fill);

}  // namespace zorva
