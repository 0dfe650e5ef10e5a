// Tiles of a page cache: assembled into a whole page they give what the
// whole-page render gives, each pixel format puts its bytes in its order,
// a negative stride stores rows bottom-up, and a tile past the buffer's
// edge is cut there.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Picture;
using testsupport::Start;

// Shapes with edges at fractional pixels, a curve, thin and thick strokes
// so tile seams would show.
const char* kPageContent =
    "0.9 0.2 0.1 rg 33.3 41.7 211.1 97.9 re f\n"
    "0 0.4 0.8 RG 2.5 w 50 700 m 300 420 l 560 760 l S\n"
    "0.2 0.7 0.3 rg 400 300 m 480 380 520 200 440 150 c 380 120 360 240 400 300 c f\n"
    "0 0 0 RG 0.3 w 10 10 m 602 782 l S\n";

// One 612 x 792 page written to a file, so the same page can be rendered
// whole from the file and as tiles from the document it is imported into.
std::string WriteSamplePdf(const std::string& path) {
    PdfHandle doc(Start::kDocument, path);
    EXPECT_EQ(pdfAppend(doc.h), -1);
    EXPECT_EQ(pdfSetPageWidth(doc.h, 612), -1);
    EXPECT_EQ(pdfSetPageHeight(doc.h, 792), -1);
    const std::string content = kPageContent;
    EXPECT_EQ(pdfSetContent(doc.h, reinterpret_cast<const uint8_t*>(content.data()),
                            static_cast<uint32_t>(content.size())),
              -1);
    EXPECT_EQ(pdfEndPage(doc.h), -1);
    EXPECT_EQ(pdfCloseFile(doc.h), -1);
    return path;
}

Picture FromBuffer(const std::vector<uint8_t>& buf, int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.rgb = buf;
    return p;
}

TEST(PageCacheTiles, TilesAssembleTheWholePage) {
    testsupport::TempDir dir;
    const std::string pdf = WriteSamplePdf(dir.Path("sample.pdf"));
    // 612 x 792 points at 1.5 pixels per point.
    const int W = 918, H = 1188;
    const std::string bmp = dir.Path("whole.bmp");
    {
        PdfHandle whole;
        ASSERT_EQ(pdfOpenImportFileA(whole.h, pdf.c_str(), 0, ""), 0);
        ASSERT_EQ(pdfRenderPDFFileExA(whole.h, bmp.c_str(), 0, W, H, 0, 0, 0), -1)
            << pdfGetErrorMessage(whole.h);
    }
    Picture expected;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, expected));
    ASSERT_EQ(expected.width, W);
    ASSERT_EQ(expected.height, H);

    PdfHandle doc;
    ASSERT_EQ(pdfOpenImportFileA(doc.h, pdf.c_str(), 0, ""), 0);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
    void* cache = rasCreatePageCacheV3(doc.h, 0, 1.5f);
    ASSERT_NE(cache, nullptr);
    std::vector<uint8_t> buf(size_t(W) * H * 3, 0);
    ASSERT_EQ(rasInitMainTile(cache, buf.data(), W, H, W * 3, ZORVA_RAS_RGB), -1);

    // Scale mode: 256 x 256 tiles, the bottom edge of each in points.
    for (int ty = 0; ty < H; ty += 256)
        for (int tx = 0; tx < W; tx += 256) {
            ZorvaRasTile tile{};
            tile.destX = float(tx);
            tile.destY = float(ty);
            tile.scale = 1.5f;
            tile.tileWidth = std::min(256, W - tx);
            tile.tileHeight = std::min(256, H - ty);
            tile.originX = float(tx / 1.5);
            tile.originY = float((H - ty - tile.tileHeight) / 1.5);
            ASSERT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, &tile), -1) << tx << "," << ty;
            EXPECT_EQ(tile.pageWidth, 612);
        }
    EXPECT_GE(renderpictures::ShareWithin2(FromBuffer(buf, W, H), expected), 0.999) << "scale-mode tiles";

    // Grid mode, 3 columns by 2 rows: cells of 306 x 594 pixels.
    ASSERT_EQ(rasInitMainTile(cache, buf.data(), W, H, W * 3, ZORVA_RAS_RGB), -1);
    for (uint32_t row = 0; row < 2; ++row)
        for (uint32_t column = 0; column < 3; ++column) {
            ZorvaRasTile tile{};
            tile.destX = float(column * 306);
            tile.destY = float(row * 594);
            tile.column = column;
            tile.row = row;
            tile.tileWidth = 306;
            tile.tileHeight = 594;
            ASSERT_EQ(rasRenderTile(cache, 1, 0, 0, 2, 3, &tile), -1) << column << "," << row;
        }
    EXPECT_GE(renderpictures::ShareWithin2(FromBuffer(buf, W, H), expected), 0.999) << "grid tiles";
    rasDeletePageCache(&cache);
}

// A page filled with 1 0.2 0.6 (bytes 255 51 153) in a 10 x 4 buffer: each
// format's byte order, rows bottom-up with a negative stride, and the
// bytes past a row's pixels left alone.
TEST(PageCacheTiles, FormatsAndStridesPlaceTheBytes) {
    PdfHandle doc;
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfSetPageWidth(doc.h, 100), -1);
    ASSERT_EQ(pdfSetPageHeight(doc.h, 100), -1);
    const std::string content = "1 0.2 0.6 rg 0 0 100 50 re f\n";
    ASSERT_EQ(pdfSetContent(doc.h, reinterpret_cast<const uint8_t*>(content.data()),
                            static_cast<uint32_t>(content.size())),
              -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    void* cache = rasCreatePageCacheV3(doc.h, 0, 1.0f);
    const struct {
        int32_t format;
        std::vector<uint8_t> pixel;
    } cases[] = {
        {2, {255, 51, 153}},      {3, {153, 51, 255}},      {4, {255, 51, 153, 255}},
        {5, {153, 51, 255, 255}}, {6, {255, 255, 51, 153}}, {7, {255, 153, 51, 255}},
    };
    const int w = 10, h = 4;
    for (const auto& c : cases) {
        const int bpp = int(c.pixel.size());
        const int rowBytes = w * bpp + 3;  // 3 bytes the engine must not touch
        for (int sign : {1, -1}) {
            SCOPED_TRACE("format " + std::to_string(c.format) + (sign < 0 ? " bottom-up" : " top-down"));
            std::vector<uint8_t> buf(size_t(rowBytes) * h, 7);
            ASSERT_EQ(rasInitMainTile(cache, buf.data(), w, h, sign * rowBytes, c.format), -1);
            for (uint8_t b : buf) ASSERT_EQ(b, 255);  // white and alpha, padding too
            std::fill(buf.begin(), buf.end(), 7);
            // The page's lower half at 1 pixel per point: origin (0, 0) and a
            // tile of 10 x 2 placed on image rows 2 and 3.
            ZorvaRasTile tile{};
            tile.destY = 2;
            tile.scale = 1;
            tile.tileWidth = w;
            tile.tileHeight = 2;
            ASSERT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, &tile), -1);
            for (int y = 0; y < h; ++y) {
                const size_t row = size_t(sign > 0 ? y : h - 1 - y) * rowBytes;
                for (int x = 0; x < w; ++x)
                    for (int k = 0; k < bpp; ++k) {
                        const uint8_t want = y >= 2 ? c.pixel[size_t(k)] : 7;
                        ASSERT_EQ(buf[row + size_t(x * bpp + k)], want)
                            << "x " << x << " y " << y << " byte " << k;
                    }
                for (int k = w * bpp; k < rowBytes; ++k) ASSERT_EQ(buf[row + size_t(k)], 7);
            }
        }
    }
    rasDeletePageCache(&cache);
}

// A tile reaching past the buffer is cut at its edges but reports its full
// size; width 0 runs to the right edge; the abort flag fails one render.
TEST(PageCacheTiles, EdgesSizesAndAbort) {
    PdfHandle doc;
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfSetPageWidth(doc.h, 100), -1);
    ASSERT_EQ(pdfSetPageHeight(doc.h, 100), -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    void* cache = rasCreatePageCacheV3(doc.h, 0, 1.0f);
    std::vector<uint8_t> buf(256 * 3 * 20, 0);
    const struct {
        int32_t format, width, stride;
        bool ok;
    } init[] = {{1, 10, 30, false},
                {8, 10, 40, false},
                {4, 100, 300, false},
                {4, 100, 400, true},
                {2, 10, -30, true}};
    for (const auto& c : init)
        EXPECT_EQ(rasInitMainTile(cache, buf.data(), c.width, 2, c.stride, c.format), c.ok ? -1 : 0)
            << "format " << c.format << " stride " << c.stride;
    ZorvaRasInfo info{};
    EXPECT_EQ(rasGetRasInfo(cache, &info), -1);
    EXPECT_EQ(info.structSize, 48);
    EXPECT_EQ(info.stride, -30);
    ASSERT_EQ(rasInitMainTile(cache, nullptr, 0, 0, 0, 2), -1);
    EXPECT_EQ(rasGetRasInfo(cache, &info), 0);

    ASSERT_EQ(rasInitMainTile(cache, buf.data(), 256, 20, 256 * 3, 2), -1);
    ZorvaRasTile out{};
    EXPECT_EQ(rasGetCurrTile(cache, &out), 0);
    ZorvaRasTile tile{};
    tile.destX = 30;
    tile.scale = 1;
    tile.tileHeight = 40;  // past the buffer's 20 rows
    ASSERT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, &tile), -1);
    EXPECT_EQ(tile.tileWidth, 226);
    EXPECT_EQ(tile.tileHeight, 40);
    ASSERT_EQ(rasGetCurrTile(cache, &out), -1);
    EXPECT_EQ(std::memcmp(&out, &tile, sizeof tile), 0);

    rasAbortTile(cache);
    EXPECT_EQ(rasGetCurrTile(cache, &out), 0);
    EXPECT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, &tile), 0);
    EXPECT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, &tile), -1);
    EXPECT_EQ(rasRenderTile(cache, 2, 0, 0, 0, 0, &tile), 0);
    EXPECT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, nullptr), 0);
    rasDeletePageCache(&cache);
}

}  // namespace
