// Pages a page cache shows: corpus pages assembled from its tiles at 108 dpi
// meet the fidelity rule against `mutool draw -N` and pdftoppm, and an
// imported page with a tiling pattern, a Separation colour, a template and
// an own annotation comes out alike from the page painter, the tile
// renderer and pdfRenderPage.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "render/cache/page_cache.h"
#include "render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Picture;

constexpr float kZoom = 1.5f;
constexpr int kDpi = 108;  // 1.5 pixels per point

// The media box of page (from 1) at zoom, in pixels, rounded as the
// whole-page renders round it.
bool PagePixels(void* pdf, int page, float zoom, int& w, int& h) {
    void* handle = pdfGetPageObject(pdf, page);
    float box[4] = {0, 0, 0, 0};
    if (!handle || pdfGetPageBBox(handle, ZORVA_BOX_MEDIA, box) != -1) return false;
    w = int(std::lround(std::fabs(box[2] - box[0]) * zoom));
    h = int(std::lround(std::fabs(box[3] - box[1]) * zoom));
    return w > 0 && h > 0;
}

// Page (from 1) of the document's page cache as scale-mode tiles of side x
// side pixels, assembled into one picture of its media box.
bool TiledPage(void* pdf, int page, float zoom, int side, Picture& out) {
    int W = 0, H = 0;
    if (!PagePixels(pdf, page, zoom, W, H)) return false;
    void* cache = rasCreatePageCacheV3(pdf, 0, zoom);
    if (!cache) return false;
    std::vector<uint8_t> buf(size_t(W) * size_t(H) * 3, 0);
    bool ok = rasInitMainTile(cache, buf.data(), W, H, W * 3, ZORVA_RAS_RGB) == -1;
    for (int ty = 0; ok && ty < H; ty += side)
        for (int tx = 0; ok && tx < W; tx += side) {
            ZorvaRasTile tile{};
            tile.destX = float(tx);
            tile.destY = float(ty);
            tile.scale = zoom;
            tile.tileWidth = std::min(side, W - tx);
            tile.tileHeight = std::min(side, H - ty);
            // The tile's lower-left corner in points from the page's.
            tile.originX = float(tx / zoom);
            tile.originY = float((H - ty - tile.tileHeight) / zoom);
            ok = rasRenderTile(cache, page, 0, 0, 0, 0, &tile) == -1;
        }
    rasDeletePageCache(&cache);
    out.width = W;
    out.height = H;
    out.rgb = std::move(buf);
    return ok;
}

std::array<int, 3> PixelAt(const Picture& p, int x, int y) {
    const size_t at = (size_t(y) * size_t(p.width) + size_t(x)) * 3;
    return {p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]};
}

// Corpus pages of text, a tiling pattern, a radial shading and images,
// each imported as a page of a new document and shown through 256 x 256
// tiles at zoom 1.5, judged over the crop box the readers show.
TEST(PageCacheFidelity, TiledCorpusPagesMeetTheRule) {
    const struct {
        const char* file;
        int page;
    } rows[] = {
        {"podofo/adobe_supplement_iso32000.pdf", 9},
        {"podofo/TestColouredPatternRef.pdf", 1},
        {"podofo/TestType3RadialShadingRef.pdf", 1},
        {"podofo/TestImageSeparation.pdf", 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.file) + " p" + std::to_string(row.page));
        ZORVA_NEED_CORPUS(row.file);
        const std::string path = testsupport::CorpusPath(row.file);
        std::string missing;
        for (const std::string& need : {std::string("/usr/bin/mutool"),
                                        std::string("/usr/bin/pdftoppm"), std::string("/usr/bin/pdfinfo")})
            if (missing.empty() && !std::filesystem::exists(need)) missing = need;
        if (!missing.empty()) {
            if (testsupport::UnderCi()) FAIL() << "missing under CI: " << missing;
            GTEST_SKIP() << "missing: " << missing;
        }
        const std::vector<testsupport::PageGeometry> pages = testsupport::PageGeometries(path);
        ASSERT_GE(pages.size(), size_t(row.page)) << "pdfinfo reads too few pages";
        const testsupport::PageGeometry& g = pages[size_t(row.page - 1)];

        PdfHandle doc;
        ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
        pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_EQ(pdfImportPage(doc.h, row.page), 1) << pdfGetErrorMessage(doc.h);
        ASSERT_EQ(pdfEndPage(doc.h), -1);

        Picture media;
        ASSERT_TRUE(TiledPage(doc.h, 1, kZoom, 256, media));
        const Picture ours = testsupport::CutMediaToCrop(media, g, kDpi);
        testsupport::Figures f;
        ASSERT_TRUE(testsupport::JudgePage(path, row.page, kDpi, ours, g.rotate, f))
            << "a reader drew nothing";
        std::printf(
            "[ figures  ] %s\n",
            testsupport::FiguresLine(std::string(row.file) + " p" + std::to_string(row.page) + " (tiles)", f)
                .c_str());
        EXPECT_TRUE(f.meets) << f.why;
    }
}

// A 200 x 200 page with a coloured tiling pattern (a blue square in each
// 20-point cell) over the left half and a Separation fill at full tint,
// (0, 0.4, 1) in its alternate space, over the lower right quarter.
std::string PatternAndSpotPage() {
    using testsupport::StreamObj;
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R /Resources << "
        "/Pattern << /P0 5 0 R >> /ColorSpace << /CS0 [/Separation /Spot /DeviceRGB << /FunctionType 2 "
        "/Domain [0 1] /C0 [1 1 1] /C1 [0 0.4 1] /N 1 >>] >> >> >>",
        StreamObj("", "/Pattern cs /P0 scn 0 0 100 200 re f /CS0 cs 1 scn 110 10 80 80 re f"),
        StreamObj("/Type /Pattern /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 20 20] /XStep 20 "
                  "/YStep 20 /Resources << >>",
                  "0 0 1 rg 0 0 10 10 re f"),
    });
}

// The page painter once rendered pages without imported patterns,
// Separation colours, templates and own annotations: all three routes must
// show them, and show them alike.
TEST(PageCacheFidelity, PainterTilesAndPageRenderAgree) {
    PdfHandle doc;
    const std::string source = PatternAndSpotPage();
    ASSERT_EQ(pdfOpenImportBuffer(doc.h, source.data(), uint32_t(source.size())), 0);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPage(doc.h, 1), 1) << pdfGetErrorMessage(doc.h);
    // A green template at (120, 110), 30 x 30 points.
    const int32_t tpl = pdfBeginTemplate(doc.h, 30, 30);
    ASSERT_GT(tpl, 0);
    ASSERT_EQ(pdfSetFillColor(doc.h, 0x00A000), -1);
    ASSERT_EQ(pdfRectangle(doc.h, ZORVA_FILL, 0, 0, 30, 30), -1);
    ASSERT_EQ(pdfEndTemplate(doc.h), -1);
    ASSERT_EQ(pdfPlaceTemplate(doc.h, tpl, 120, 110, 30, 30), -1);
    // A square annotation at (160, 110), 30 x 30 points, whose appearance
    // is a red fill.
    const uint32_t square = pdfSquareAnnotA(doc.h, 0x0000FF, 0x0000FF, 0, "", "", "", 160, 110, 30, 30, 1);
    ASSERT_GT(square, 0u);
    ASSERT_GT(pdfCreateAnnotAP(doc.h, square), 0);
    ASSERT_EQ(pdfSetFillColor(doc.h, 0x0000FF), -1);
    ASSERT_EQ(pdfRectangle(doc.h, ZORVA_FILL, 0, 0, 30, 30), -1);
    ASSERT_EQ(pdfEndTemplate(doc.h), -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);

    const int side = 300;  // 200 points at zoom 1.5
    Picture whole;
    ASSERT_TRUE(testsupport::RenderDocumentPage(doc.h, 1, kDpi, whole));
    ASSERT_EQ(whole.width, side);
    ASSERT_EQ(whole.height, side);

    Picture tiled;
    ASSERT_TRUE(TiledPage(doc.h, 1, kZoom, 128, tiled));

    Picture painted;
    void* handle = rasCreatePageCacheV3(doc.h, 0, kZoom);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(rasSetAsyncPaint(handle, 0), -1);
    zorva::ZorvaPageCache* cache = zorva::FindPageCache(handle);
    ASSERT_NE(cache, nullptr);
    {
        int w = 0, h = 0;
        const uint8_t* pixels = nullptr;
        std::lock_guard<std::recursive_mutex> guard(cache->cacheMutex);
        ASSERT_TRUE(cache->CacheRenderPage(0, side, side, w, h, pixels));
        ASSERT_EQ(w, side);
        ASSERT_EQ(h, side);
        painted.width = w;
        painted.height = h;
        painted.rgb.assign(pixels, pixels + size_t(w) * size_t(h) * 3);
    }
    rasDeletePageCache(&handle);

    // What was drawn, at the middle of each part (pixels from the top).
    const struct {
        const char* what;
        int x, y;
        std::array<int, 3> rgb;
    } marks[] = {
        {"a pattern cell's blue square", 8, 293, {0, 0, 255}},
        {"a pattern cell's empty quarter", 22, 278, {255, 255, 255}},
        {"the spot colour at full tint", 225, 225, {0, 102, 255}},
        {"the template", 202, 112, {0, 160, 0}},
        {"the annotation", 262, 112, {255, 0, 0}},
    };
    const struct {
        const char* route;
        const Picture* picture;
    } routes[] = {{"pdfRenderPage", &whole}, {"tiles", &tiled}, {"painter", &painted}};
    for (const auto& r : routes) {
        for (const auto& m : marks) {
            const std::array<int, 3> got = PixelAt(*r.picture, m.x, m.y);
            for (size_t c = 0; c < 3; ++c)
                EXPECT_NEAR(got[c], m.rgb[c], 2) << r.route << ": " << m.what << ", channel " << c;
        }
    }
    EXPECT_GE(renderpictures::ShareWithin2(tiled, whole), 0.999) << "tiles against pdfRenderPage";
    EXPECT_GE(renderpictures::ShareWithin2(painted, whole), 0.999) << "painter against pdfRenderPage";
    EXPECT_GE(renderpictures::ShareWithin2(painted, tiled), 0.999) << "painter against tiles";
}

}  // namespace
