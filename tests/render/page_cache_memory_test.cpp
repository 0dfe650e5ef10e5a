// What a page cache holds while a host scrolls a long document at zoom 2:
// the rendered pages stay within their byte cap (the four newest aside),
// and the document's cache of page bundles within 96 MiB. The process's
// peak resident memory is printed at the end.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "render/cache/page_cache.h"
#include "render/cache/render_cache.h"
#include "support/doc_access.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;

constexpr int kPages = 200;
constexpr float kZoom = 2.0f;
constexpr uint64_t kBitmapCap = 0xC000000;
constexpr uint64_t kBundleCap = 96ull << 20;
constexpr int kTile = 96;

// Two manuals (fonts, a few images), four pages of 5100 x 6600 scans (33.66
// million pixels each, so that a few bundles pass the cap), and single
// pages of images, a radial shading and a tiling pattern; the single pages
// are imported again and again until the document has kPages pages.
const char* const kManuals[] = {"podofo/XMPSpecificationPart3.pdf", "qpdf/numeric-and-string-2.pdf",
                                "podofo/DC-010-2012_E.pdf"};
const char* const kSingles[] = {"podofo/TestImage1.pdf", "podofo/TestType3RadialShadingRef.pdf",
                                "podofo/TestColouredPatternRef.pdf", "podofo/TestImageSeparation.pdf",
                                "podofo/YCbCr-jpeg.pdf"};

bool ImportAll(void* pdf, const std::string& path) {
    if (pdfOpenImportFileA(pdf, path.c_str(), 0, "") != 0) return false;
    pdfSetImportFlags(pdf, pdfGetImportFlags(pdf) | ZORVA_IMPORT_AS_PAGE);
    const bool ok = pdfImportPDFFile(pdf) > 0;
    return pdfCloseImportFile(pdf) == -1 && ok;
}

uint64_t BitmapBytes(const zorva::ZorvaPageCache& cache) {
    uint64_t sum = 0;
    for (const zorva::ZorvaCachedPage& page : cache.pages) sum += page.pixels.size();
    return sum;
}

// Long by design (200 pages rendered whole at zoom 2): labelled slow.
TEST(PageCacheMemorySlow, ScrollingKeepsBothCachesWithinTheirCaps) {
    std::vector<std::string> files;
    for (const char* f : kManuals) files.push_back(f);
    for (const char* f : kSingles) files.push_back(f);
    for (std::string& f : files) {
        ZORVA_NEED_CORPUS(f);
        f = testsupport::CorpusPath(f);
    }

    PdfHandle doc;
    for (size_t i = 0; i < std::size(kManuals); ++i) ASSERT_TRUE(ImportAll(doc.h, files[i])) << files[i];
    for (size_t i = 0; pdfGetPageCount(doc.h) < kPages; ++i) {
        const std::string& f = files[std::size(kManuals) + i % std::size(kSingles)];
        ASSERT_TRUE(ImportAll(doc.h, f)) << f;
    }
    ASSERT_EQ(pdfGetPageCount(doc.h), kPages);

    void* handle = rasCreatePageCacheV3(doc.h, 0, kZoom);
    ASSERT_NE(handle, nullptr);
    ASSERT_EQ(rasSetAsyncPaint(handle, 0), -1);
    zorva::ZorvaPageCache* cache = zorva::FindPageCache(handle);
    ASSERT_NE(cache, nullptr);
    const zorva::RenderResourceCache& bundles = testsupport::DocOf(doc.h).Part<zorva::RenderResourceCache>();
    std::vector<uint8_t> buf(size_t(kTile) * kTile * 3);
    ASSERT_EQ(rasInitMainTile(handle, buf.data(), kTile, kTile, kTile * 3, ZORVA_RAS_RGB), -1);

    uint64_t bitmapPeak = 0, bundlePeak = 0;
    for (int page = 1; page <= kPages; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        void* pageObj = pdfGetPageObject(doc.h, page);
        float box[4] = {0, 0, 0, 0};
        ASSERT_EQ(pdfGetPageBBox(pageObj, ZORVA_BOX_MEDIA, box), -1);
        const double wPt = std::fabs(box[2] - box[0]), hPt = std::fabs(box[3] - box[1]);
        // Three small tiles down the page's diagonal.
        for (int k = 0; k < 3; ++k) {
            ZorvaRasTile tile{};
            tile.scale = kZoom;
            tile.tileWidth = kTile;
            tile.tileHeight = kTile;
            tile.originX = float(wPt * k / 3);
            tile.originY = float(hPt * k / 3);
            ASSERT_EQ(rasRenderTile(handle, page, 0, 0, 0, 0, &tile), -1) << "tile " << k;
        }
        {
            const int w = int(std::lround(wPt * kZoom)), h = int(std::lround(hPt * kZoom));
            int outW = 0, outH = 0;
            const uint8_t* pixels = nullptr;
            std::lock_guard<std::recursive_mutex> guard(cache->cacheMutex);
            ASSERT_TRUE(cache->CacheRenderPage(page - 1, w, h, outW, outH, pixels));
            const uint64_t held = BitmapBytes(*cache);
            bitmapPeak = std::max(bitmapPeak, held);
            EXPECT_TRUE(cache->pages.size() <= 4 || held <= kBitmapCap)
                << cache->pages.size() << " pages of " << held << " bytes";
        }
        const uint64_t bundleBytes = bundles.Bytes();
        bundlePeak = std::max(bundlePeak, bundleBytes);
        EXPECT_GE(bundles.EntryCount(), 1u) << "the page's bundle was kept";
        EXPECT_LE(bundleBytes, kBundleCap);
    }
    rasDeletePageCache(&handle);

    rusage usage{};
    ASSERT_EQ(getrusage(RUSAGE_SELF, &usage), 0);
    std::printf(
        "[ memory   ] %d pages at zoom %.0f: bitmap cache peak %.1f MiB, bundle cache peak %.1f MiB, "
        "process peak RSS %.1f MiB\n",
        kPages, double(kZoom), bitmapPeak / 1048576.0, bundlePeak / 1048576.0, usage.ru_maxrss / 1024.0);
    ::testing::Test::RecordProperty("peak_rss_kib", std::to_string(usage.ru_maxrss));
}

}  // namespace
