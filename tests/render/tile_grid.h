#pragma once

// A page drawn through the page cache in a grid of tiles (scale mode: each
// tile a window of the one device grid), for checks that a tile grid
// assembles the whole page byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "zorva.h"

namespace tilegrid {

// Page 1 of the cache at scale, w x h pixels of RGB, drawn in tiles of
// tw x th pixels into buf (w * h * 3 bytes).
inline void RenderInTiles(void* cache, float scale, int w, int h, int tw, int th, std::vector<uint8_t>& buf) {
    ASSERT_EQ(rasInitMainTile(cache, buf.data(), w, h, w * 3, ZORVA_RAS_RGB), -1);
    for (int ty = 0; ty < h; ty += th)
        for (int tx = 0; tx < w; tx += tw) {
            ZorvaRasTile tile{};
            tile.destX = float(tx);
            tile.destY = float(ty);
            tile.scale = scale;
            tile.tileWidth = std::min(tw, w - tx);
            tile.tileHeight = std::min(th, h - ty);
            tile.originX = float(tx / scale);
            tile.originY = float((h - ty - tile.tileHeight) / scale);
            ASSERT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, &tile), -1) << tx << "," << ty;
        }
}

}  // namespace tilegrid
