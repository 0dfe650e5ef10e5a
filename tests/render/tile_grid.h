#pragma once

// A page drawn through the page cache in a grid of tiles (scale mode: each
// tile a window of the one device grid), for checks that a tile grid
// assembles the whole page byte for byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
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

// Page 1 of the file at path, imported as a page and drawn through a page
// cache at scale: the whole page as one tile into whole, then in tiles of
// tw x th pixels into tiled. Returns how many bytes of the two differ.
inline size_t WholeAgainstTiles(const std::string& path, float scale, int w, int h, int tw, int th,
                                std::vector<uint8_t>& whole, std::vector<uint8_t>& tiled) {
    whole.assign(size_t(w) * h * 3, 0);
    tiled.assign(size_t(w) * h * 3, 7);
    size_t differing = whole.size();
    testsupport::PdfHandle doc;
    [&] {
        ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0);
        pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
        void* cache = rasCreatePageCacheV3(doc.h, 0, scale);
        ASSERT_NE(cache, nullptr);
        RenderInTiles(cache, scale, w, h, w, h, whole);
        RenderInTiles(cache, scale, w, h, tw, th, tiled);
        rasDeletePageCache(&cache);
        differing = 0;
        for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != tiled[i];
    }();
    return differing;
}

}  // namespace tilegrid
