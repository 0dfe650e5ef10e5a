// The page cache's view through its exports: rotation, current page,
// page geometry, pixel sizes, conversions, and the handles it refuses.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// Appends closed pages of the given sizes in points, each with a fill.
void AddPages(void* pdf, const std::vector<std::pair<double, double>>& sizes) {
    for (const auto& [w, h] : sizes) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, w), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, h), -1);
        const std::string content = "0 0 1 rg 10 10 50 50 re f\n";
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

struct Cache {
    explicit Cache(void* pdf) : h(rasCreatePageCache(pdf, 0, 0, 0, 0)) {}
    ~Cache() { rasDeletePageCache(&h); }
    void* h;
};

TEST(PageCacheView, RotationIsReducedIntoOneTurn) {
    PdfHandle doc;
    AddPages(doc.h, {{612, 792}});
    Cache cache(doc.h);
    ASSERT_NE(cache.h, nullptr);
    const struct {
        int32_t given, stored;
    } cases[] = {{-90, 270}, {450, 90}, {45, 45}, {720, 0}, {-450, 270}, {359, 359}};
    for (const auto& c : cases) {
        rasSetRotate(cache.h, c.given);
        EXPECT_EQ(rasGetRotate(cache.h), c.stored) << "angle " << c.given;
    }
}

// The current page is clamped to the pages there are, and setting it
// always scrolls to the top-left corner.
TEST(PageCacheView, CurrentPageStaysWithinThePages) {
    PdfHandle doc;
    AddPages(doc.h, {{612, 792}, {612, 792}, {612, 792}});
    PdfHandle empty;
    Cache cache(doc.h), none(empty.h);
    const struct {
        void* cache;
        int32_t page, expected;
    } cases[] = {{cache.h, 0, 1}, {cache.h, -4, 1}, {cache.h, 2, 2},
                 {cache.h, 3, 3}, {cache.h, 9, 3},  {none.h, 5, 1}};
    rasResize(cache.h, 100, 100);
    for (const auto& c : cases) {
        int32_t x = 30, y = 500;
        ASSERT_EQ(rasScroll(c.cache, 1, 5, &x, &y), 1);
        rasSetCurrPage(c.cache, c.page);
        EXPECT_EQ(rasGetCurrPage(c.cache), c.expected) << "page " << c.page;
        EXPECT_EQ(rasGetScrollPos(c.cache, 1, 0), 0);
        EXPECT_EQ(rasGetScrollPos(c.cache, 0, 0), 0);
    }
}

// 612 x 792 points at zoom 1.5: 918 x 1188 pixels. Offsets and values as
// the page-information record lays them out.
TEST(PageCacheView, PageInfoPutsTheSizeAtItsOffsets) {
    PdfHandle doc;
    AddPages(doc.h, {{612, 792}});
    void* cache = rasCreatePageCacheV3(doc.h, 0, 1.5f);
    ASSERT_NE(cache, nullptr);
    uint8_t record[88];
    std::memset(record, 0xAB, sizeof record);
    ASSERT_EQ(rasGetPageInfo(cache, 1, reinterpret_cast<ZorvaRasTile*>(record)), -1);
    auto i32 = [&](size_t at) {
        int32_t v;
        std::memcpy(&v, record + at, 4);
        return v;
    };
    auto f32 = [&](size_t at) {
        float v;
        std::memcpy(&v, record + at, 4);
        return v;
    };
    EXPECT_EQ(i32(0), 88);
    EXPECT_EQ(f32(20), 1188.0f);
    EXPECT_EQ(f32(24), 918.0f);
    EXPECT_EQ(i32(44), 1188);
    EXPECT_EQ(i32(68), 1188);
    EXPECT_EQ(i32(48), 918);
    EXPECT_EQ(i32(80), 918);
    EXPECT_EQ(i32(84), 150);
    for (size_t at : {4u, 8u, 12u, 16u, 28u, 32u, 36u, 40u, 52u, 56u, 60u, 64u, 72u, 76u})
        EXPECT_EQ(i32(at), 0) << "offset " << at;
    EXPECT_EQ(rasGetPageInfo(cache, 2, reinterpret_cast<ZorvaRasTile*>(record)), 0);
    EXPECT_EQ(rasGetPageInfo(cache, 0, reinterpret_cast<ZorvaRasTile*>(record)), 0);
    EXPECT_EQ(rasGetPageInfo(cache, 1, nullptr), 0);
    rasDeletePageCache(&cache);
    EXPECT_EQ(cache, nullptr);
}

// Fitting 612 x 792 into 306 x 306 scales by 306 / 792: 236.45... and 306.
TEST(PageCacheView, PagePixelSizeFollowsTheMode) {
    PdfHandle doc;
    AddPages(doc.h, {{612, 792}});
    void* page = pdfGetPageObject(doc.h, 1);
    ASSERT_NE(page, nullptr);
    const struct {
        int32_t mode, width, height;
        float zoom;
        int32_t w, h;
    } cases[] = {
        {2, 306, 306, 0, 236, 306},   // the smaller of 306/612 and 306/792
        {0, 306, 0, 0, 306, 396},     // fit width: 0.5
        {1, 0, 396, 0, 306, 396},     // fit height: 0.5
        {2, 306, 0, 2, 1224, 1584},   // a missing side keeps the zoom
        {7, 306, 306, -1, 612, 792},  // no zoom: 1
    };
    for (const auto& c : cases) {
        int32_t w = -1, h = -1;
        rasCalcPagePixelSize(page, c.mode, c.width, c.height, 0, &w, c.zoom, &h);
        EXPECT_EQ(w, c.w) << "mode " << c.mode;
        EXPECT_EQ(h, c.h) << "mode " << c.mode;
    }
    int32_t w = 5, h = 5;
    rasCalcPagePixelSize(doc.h, 2, 306, 306, 0, &w, 0, &h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

// Two pages of 200 x 100 and 300 x 400 points with a gap of 10 and a
// margin of 5 at zoom 1 in a control 400 wide: page 1 is centred at x =
// (400 - 200) / 2 = 100, page 2 at 50; tops at 10 and 10 + 100 + 10.
TEST(PageCacheView, ClientPointsMapThroughTheDisplayedLayout) {
    PdfHandle doc;
    AddPages(doc.h, {{200, 100}, {300, 400}});
    void* cache = rasCreatePageCache(doc.h, 0, 5, 10, 0);
    ASSERT_NE(cache, nullptr);
    ASSERT_EQ(rasZoom(cache, nullptr, nullptr, 1.0f), -1);
    rasResize(cache, 400, 300);
    const struct {
        int32_t rotation, x, y, page;
        double px, py;
    } cases[] = {
        {0, 100, 10, 1, 0, 100},    // top-left pixel of page 1: (0, H)
        {0, 299, 109, 1, 199, 1},   // bottom-right pixel
        {0, 50, 120, 2, 0, 400},    // top-left of page 2
        {0, 99, 10, 0, 0, 0},       // left of page 1, in the centring space
        {0, 100, 115, 0, 0, 0},     // in the gap
        {180, 100, 10, 1, 199, 1},  // turned half: top-left shows the far corner
        {90, 150, 10, 1, 0, 1},     // page 1 is 100 x 200 on screen, at x 150
    };
    for (const auto& c : cases) {
        rasSetRotate(cache, c.rotation);
        int32_t page = -1;
        double px = -1, py = -1;
        EXPECT_EQ(rasClientToPage(cache, c.x, c.y, &page, &px, &py), c.page ? -1 : 0)
            << c.x << "," << c.y << " rot " << c.rotation;
        EXPECT_EQ(page, c.page);
        EXPECT_DOUBLE_EQ(px, c.px);
        EXPECT_DOUBLE_EQ(py, c.py);
    }
    rasSetRotate(cache, 0);
    double px = -1, py = -1;
    EXPECT_EQ(rasPixToPDF(cache, 0, 0, &px, &py), 1);
    EXPECT_EQ(px, 0);
    EXPECT_EQ(py, 100);
    int32_t x = -1, y = -1;
    EXPECT_EQ(rasGetPagePos(cache, 2, &x, &y), -1);
    EXPECT_EQ(x, 5);
    EXPECT_EQ(y, 120);
    EXPECT_EQ(rasGetPageAt(cache, 0, 125, 0, 0), 2);
    EXPECT_EQ(rasGetPageAt(cache, 0, 115, 0, 0), 0);
    EXPECT_EQ(rasGetScrollPos(cache, 1, 3), 10 + 110 + 410);
    rasDeletePageCache(&cache);
}

// Fit width divides the control less both margins by the widest page;
// fit page takes the smaller of that and the height fit.
TEST(PageCacheView, FitZoomComesFromTheControlSize) {
    PdfHandle doc;
    AddPages(doc.h, {{400, 200}, {200, 800}});
    void* cache = rasCreatePageCache(doc.h, 0, 50, 100, 0);
    const struct {
        int32_t mode;
        float zoom;
    } cases[] = {{0, 0.75f}, {1, 4.0f}, {2, 0.75f}};
    for (const auto& c : cases) {
        rasSetPageScale(cache, c.mode);
        EXPECT_EQ(rasGetCurrZoom(cache), 0.0f);
        EXPECT_EQ(rasInitBaseObjects(cache, 400, 1000, 0), 1);
        EXPECT_FLOAT_EQ(rasGetCurrZoom(cache), c.zoom) << "mode " << c.mode;
    }
    rasDeletePageCache(&cache);
}

// A null handle, a document, a rasterizer and a deleted page cache are no
// page cache; once the document is gone the exports that need it fail
// and the plain getters still answer.
TEST(PageCacheView, WrongHandlesGiveTheFailureValue) {
    PdfHandle doc;
    AddPages(doc.h, {{612, 792}});
    std::vector<uint8_t> bits(30);
    void* ras = rasCreateRasterizer(doc.h, 0, bits.data(), 2, 2, 6, 2);
    ASSERT_NE(ras, nullptr);
    void* dead = rasCreatePageCache(doc.h, 0, 0, 0, 0);
    void* deadCopy = dead;
    rasDeletePageCache(&dead);
    for (void* h : {static_cast<void*>(nullptr), doc.h, ras, deadCopy}) {
        int32_t v = 7, page = 7;
        double px = 7;
        EXPECT_EQ(rasGetCurrPage(h), 0);
        EXPECT_EQ(rasZoom(h, &v, &v, 2), 0);
        EXPECT_EQ(v, 7);
        EXPECT_EQ(rasGetCurrZoom(h), 0.0f);
        EXPECT_EQ(rasScroll(h, 1, 1, &v, &v), 0);
        EXPECT_EQ(rasSetOption(h, 0, 1), 0);
        EXPECT_EQ(rasClientToPage(h, 0, 0, &page, &px, &px), 0);
        EXPECT_EQ(page, 7);
        EXPECT_EQ(rasInitMainTile(h, bits.data(), 2, 2, 6, 2), 0);
        EXPECT_EQ(rasSetAsyncPaint(h, 1), 0);
        rasLock(h);
        rasUnLock(h);
        void* copy = h;
        if (h == doc.h || h == ras) {
            rasDeletePageCache(&copy);
            EXPECT_EQ(copy, nullptr);
        }
    }
    EXPECT_EQ(pdfGetPageCount(doc.h), 1);
    rasDeleteRasterizer(&ras);

    void* orphan = rasCreatePageCache(doc.h, 0, 0, 0, 0);
    rasSetCurrPage(orphan, 1);
    rasSetRotate(orphan, 90);
    ASSERT_EQ(pdfDeletePDF(doc.h), -1);
    doc.h = nullptr;
    int32_t x = 0, y = 0;
    rasSetCurrPage(orphan, 5);
    EXPECT_EQ(rasGetCurrPage(orphan), 1);
    EXPECT_EQ(rasGetRotate(orphan), 90);
    EXPECT_EQ(rasGetPagePos(orphan, 1, &x, &y), 0);
    EXPECT_EQ(rasInitBaseObjects(orphan, 100, 100, 0), 0);
    ZorvaRasTile tile{};
    EXPECT_EQ(rasRenderTile(orphan, 1, 0, 0, 1, 1, &tile), 0);
    rasDeletePageCache(&orphan);
}

}  // namespace
