#pragma once

// The region a clip shows, on its own: the compositor walks it
// (render_compose.h) without the clipping that makes it (render_clip.h).

#include <cstdint>
#include <memory>
#include <vector>

namespace zorva {

struct ClipRegion {
    // Visible sub-pixels lie in columns x0..x1-1 and rows y0..y1-1 (device).
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    // A clip path that is not a rectangle keeps its visible runs: for row y,
    // runs[rowStart[y - y0]] up to runs[rowStart[y - y0 + 1]] are pairs of
    // columns (first, one past last), ascending. Empty rowStart: the whole
    // rectangle shows.
    std::vector<uint32_t> rowStart;
    std::vector<int32_t> runs;

    bool Empty() const { return x0 >= x1 || y0 >= y1; }
    bool IsRect() const { return rowStart.empty(); }
};

using ClipRef = std::shared_ptr<const ClipRegion>;

}  // namespace zorva
