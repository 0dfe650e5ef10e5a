// The page cache's rendered pages and its painter thread: the trim rule,
// queued jobs and generations, deleting while the painter works, and
// tiles rendered on two host threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "document/doc.h"
#include "document/render_sync.h"
#include "render/cache/page_cache.h"
#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using zorva::ZorvaCachedPage;
using zorva::ZorvaPageCache;

// Appends n closed pages of w x h points, each filled with one colour.
void AddPages(void* pdf, int n, double w, double h, const std::string& colour = "1 0.2 0.6") {
    for (int i = 0; i < n; ++i) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, w), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, h), -1);
        const std::string content =
            colour + " rg 0 0 " + std::to_string(w) + " " + std::to_string(h) + " re f\n";
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

ZorvaPageCache* NewCache(void* pdf) {
    void* h = rasCreatePageCacheV3(pdf, 0, 1.0f);
    return zorva::FindPageCache(h);
}

void DeleteCache(ZorvaPageCache* cache) {
    void* h = const_cast<void*>(cache->Handle());
    rasDeletePageCache(&h);
}

ZorvaCachedPage Entry(int32_t page, size_t mib) {
    ZorvaCachedPage e;
    e.pageIndex = page;
    e.zoom = 1;
    e.width = 1;
    e.height = 1;
    e.pixels.resize(mib << 20);
    return e;
}

std::vector<int32_t> Order(const ZorvaPageCache& cache) {
    std::vector<int32_t> order;
    for (const auto& e : cache.pages) order.push_back(e.pageIndex);
    return order;
}

// The cap is 192 MiB over the entries from the fifth on; the four newest
// always stay. A hit moves its entry to the front.
TEST(PageCacheBitmaps, TrimKeepsTheNewestWithinTheCap) {
    PdfHandle doc;
    AddPages(doc.h, 1, 100, 100);
    ZorvaPageCache* cache = NewCache(doc.h);
    ASSERT_NE(cache, nullptr);
    const struct {
        const char* step;
        int32_t page;  // inserted, or -1 - page for a hit
        size_t mib;
        std::vector<int32_t> order;
    } steps[] = {
        {"four of 60 MiB stay (240 MiB)", 0, 60, {0}},
        {"", 1, 60, {1, 0}},
        {"", 2, 60, {2, 1, 0}},
        {"", 3, 60, {3, 2, 1, 0}},
        {"a fifth of 50 MiB passes 192 MiB at the fifth place", 4, 50, {4, 3, 2, 1}},
        {"a hit comes to the front", -1 - 1, 0, {1, 4, 3, 2}},
        {"the next trim takes the oldest", 5, 1, {5, 1, 4, 3}},
    };
    {
        std::lock_guard<std::recursive_mutex> guard(cache->cacheMutex);
        for (const auto& s : steps) {
            if (s.page >= 0)
                cache->CacheInsertEntry(Entry(s.page, s.mib));
            else
                EXPECT_EQ(cache->CacheFindEntry(-1 - s.page, 1, 1), 0);
            EXPECT_EQ(Order(*cache), s.order) << s.step;
        }
        EXPECT_EQ(cache->CacheFindEntry(9, 1, 1), -1);
        cache->ClearRenderCache();
        for (int32_t p = 0; p < 10; ++p) cache->CacheInsertEntry(Entry(p, 1));
        EXPECT_EQ(cache->pages.size(), 10u) << "small pages stay whatever their number";
    }
    DeleteCache(cache);
}

// A page is queued once per generation; a new generation queues it again.
// Without a painter thread nothing is queued.
TEST(PageCacheBitmaps, JobsAreQueuedOncePerGeneration) {
    PdfHandle doc;
    AddPages(doc.h, 4, 100, 100);
    ZorvaPageCache* cache = NewCache(doc.h);
    void* h = const_cast<void*>(cache->Handle());
    {
        std::lock_guard<std::recursive_mutex> guard(cache->cacheMutex);
        cache->EnqueueRender(2, 100, 100);
        EXPECT_TRUE(cache->jobs.empty());
    }
    ASSERT_EQ(rasSetAsyncPaint(h, 1), -1);
    rasLock(h);  // the painter cannot take jobs meanwhile
    cache->EnqueueRender(2, 100, 100);
    cache->EnqueueRender(2, 50, 50);
    EXPECT_EQ(cache->jobs.size(), 1u);
    cache->ClearRenderCache();
    EXPECT_TRUE(cache->jobs.empty());
    cache->EnqueueRender(2, 100, 100);
    EXPECT_EQ(cache->jobs.size(), 1u);
    EXPECT_EQ(cache->jobs.front().generation, cache->generation);
    rasUnLock(h);
    rasUnLock(h);  // without a matching rasLock: nothing
    DeleteCache(cache);
}

// Counts paint callbacks and lets a test wait for a number of them.
struct PaintLog {
    std::mutex m;
    std::condition_variable cv;
    int calls = 0;
    int32_t rect[4] = {};
    static void Proc(void* user, const int32_t* rect) {
        auto* log = static_cast<PaintLog*>(user);
        std::lock_guard<std::mutex> guard(log->m);
        ++log->calls;
        std::copy(rect, rect + 4, log->rect);
        log->cv.notify_all();
    }
    // Hangs are turned into a failure after a minute; no speed is asserted.
    bool WaitFor(int n) {
        std::unique_lock<std::mutex> lock(m);
        return cv.wait_for(lock, std::chrono::seconds(60), [&] { return calls >= n; });
    }
};

void Queue(ZorvaPageCache* cache, int pages) {
    for (int32_t p = 1; p <= pages; ++p) {
        int32_t w = 0, h = 0;
        ASSERT_TRUE(cache->VwPageSizePx(p, w, h));
        cache->EnqueueRender(p - 1, w, h);
    }
}

// Twenty pages queued at zoom 1 and the zoom changed before the painter
// sees them: it renders each page once at the new zoom, a job left from
// the old generation is dropped, and the callback comes once per page.
TEST(PageCacheThreads, PainterRendersCurrentJobsOnce) {
    PdfHandle doc;
    AddPages(doc.h, 20, 60, 40);
    ZorvaPageCache* cache = NewCache(doc.h);
    void* h = const_cast<void*>(cache->Handle());
    PaintLog log;
    cache->paintProc = &PaintLog::Proc;
    cache->paintUser = &log;
    rasResize(h, 300, 200);
    ASSERT_EQ(rasSetAsyncPaint(h, 1), -1);
    int expected = 0;
    for (float zoom : {2.0f, 1.5f}) {
        rasLock(h);
        Queue(cache, 20);
        const ZorvaPageCache::RenderJob stale = cache->jobs.front();
        ASSERT_EQ(rasZoom(h, nullptr, nullptr, zoom), -1);
        EXPECT_TRUE(cache->jobs.empty());
        cache->jobs.push_back(stale);  // a job from before the change
        Queue(cache, 20);
        rasUnLock(h);
        expected += 20;
        ASSERT_TRUE(log.WaitFor(expected)) << "zoom " << zoom;
    }
    DeleteCache(cache);  // joins the painter: no callback can follow
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(log.rect[2], 300);
    EXPECT_EQ(log.rect[3], 200);
}

// The rendered pages hold the page as drawn, at the zoom of the job.
TEST(PageCacheThreads, PainterPagesHoldThePixels) {
    PdfHandle doc;
    AddPages(doc.h, 3, 60, 40);
    ZorvaPageCache* cache = NewCache(doc.h);
    void* h = const_cast<void*>(cache->Handle());
    PaintLog log;
    cache->paintProc = &PaintLog::Proc;
    cache->paintUser = &log;
    ASSERT_EQ(rasZoom(h, nullptr, nullptr, 0.5f), -1);
    ASSERT_EQ(rasSetAsyncPaint(h, 1), -1);
    rasLock(h);
    Queue(cache, 3);
    rasUnLock(h);
    ASSERT_TRUE(log.WaitFor(3));
    rasLock(h);
    ASSERT_EQ(cache->pages.size(), 3u);
    std::set<int32_t> seen;
    for (const auto& e : cache->pages) {
        seen.insert(e.pageIndex);
        EXPECT_EQ(e.zoom, 0.5f);
        EXPECT_EQ(e.width, 30);
        EXPECT_EQ(e.height, 20);
        ASSERT_GE(e.pixels.size(), 30u * 20u * 3u);
        // 1 0.2 0.6: 255 51 153 (round(v * 255)).
        for (size_t i = 0; i < 30u * 20u; ++i)
            ASSERT_TRUE(e.pixels[i * 3] == 255 && e.pixels[i * 3 + 1] == 51 && e.pixels[i * 3 + 2] == 153)
                << i;
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 1, 2}));
    rasUnLock(h);
    DeleteCache(cache);
}

// Deleting while the painter works returns after the thread joined: the
// callback's data is freed right after, which the sanitizers would catch
// if the thread still ran.
TEST(PageCacheThreads, DeletingDuringARenderJoinsTheThread) {
    PdfHandle doc;
    AddPages(doc.h, 12, 600, 800);
    ZorvaPageCache* cache = NewCache(doc.h);
    void* h = const_cast<void*>(cache->Handle());
    auto log = std::make_unique<PaintLog>();
    cache->paintProc = &PaintLog::Proc;
    cache->paintUser = log.get();
    ASSERT_EQ(rasSetAsyncPaint(h, 1), -1);
    rasLock(h);
    Queue(cache, 12);
    rasUnLock(h);
    ASSERT_TRUE(log->WaitFor(1));
    rasDeletePageCache(&h);
    EXPECT_EQ(h, nullptr);
    log.reset();
}

// Deleting the page cache from inside its own paint callback returns at
// once; the thread frees the cache when it leaves its loop.
TEST(PageCacheThreads, DeletingFromThePaintCallbackReturns) {
    PdfHandle doc;
    AddPages(doc.h, 2, 60, 40);
    ZorvaPageCache* cache = NewCache(doc.h);
    struct Self {
        void* handle;
        std::promise<void*> after;
    } self{const_cast<void*>(cache->Handle()), {}};
    std::future<void*> after = self.after.get_future();
    cache->paintUser = &self;
    cache->paintProc = [](void* user, const int32_t*) {
        auto* s = static_cast<Self*>(user);
        rasDeletePageCache(&s->handle);
        s->after.set_value(s->handle);
    };
    void* h = self.handle;
    ASSERT_EQ(rasSetAsyncPaint(h, 1), -1);
    rasLock(h);
    Queue(cache, 1);
    rasUnLock(h);
    ASSERT_EQ(after.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(after.get(), nullptr);
    EXPECT_EQ(zorva::FindPageCache(h), nullptr);
    EXPECT_EQ(rasGetCurrPage(h), 0);
}

// Deleting the document while the painter renders from it waits for that
// render, which still draws the page; the next job finds the handle gone.
TEST(PageCacheThreads, DeletingTheDocumentWaitsForTheRender) {
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    AddPages(pdf, 2, 60, 40);
    auto* doc = zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf);
    ZorvaPageCache* cache = NewCache(pdf);
    void* h = const_cast<void*>(cache->Handle());
    PaintLog log;
    cache->paintProc = &PaintLog::Proc;
    cache->paintUser = &log;
    ASSERT_EQ(rasSetAsyncPaint(h, 1), -1);

    // Holding the process render lock stops the painter after it found the
    // document and took the document's lock shared. The cache mutex comes
    // first, as everywhere.
    rasLock(h);
    Queue(cache, 1);
    std::unique_lock<std::recursive_mutex> renderLock(zorva::VwDocRenderCS());
    rasUnLock(h);
    while (doc->renderImportLock.try_lock()) {
        doc->renderImportLock.unlock();
        std::this_thread::yield();
    }
    std::atomic<bool> deleted{false};
    std::thread deleter([&] {
        EXPECT_EQ(pdfDeletePDF(pdf), -1);
        deleted = true;
    });
    while (zorva::ResolveHandleAs<zorva::TRuzuvAduDoc>(pdf)) std::this_thread::yield();
    // The document has left the table; its deletion waits for the painter.
    EXPECT_FALSE(deleted.load());
    renderLock.unlock();
    deleter.join();
    EXPECT_TRUE(deleted.load());
    ASSERT_TRUE(log.WaitFor(1));
    rasLock(h);
    ASSERT_EQ(cache->pages.size(), 1u);
    EXPECT_EQ(cache->pages.front().pixels[1], 51);  // the page was drawn
    cache->EnqueueRender(1, 60, 40);                // the painter finds no document
    rasUnLock(h);
    DeleteCache(cache);
    EXPECT_EQ(log.calls, 1);
}

// Two host threads render tiles of one document at once, each through its
// own page cache and buffer; every pixel has its page's colour.
TEST(PageCacheThreads, TwoThreadsRenderTilesOfOneDocument) {
    PdfHandle doc;
    AddPages(doc.h, 1, 200, 200, "1 0.2 0.6");
    AddPages(doc.h, 1, 200, 200, "0 0.4 0.8");
    struct Side {
        int32_t page;
        uint8_t rgb[3];
        std::vector<uint8_t> buf = std::vector<uint8_t>(200 * 200 * 3);
        void* cache = nullptr;
        bool ok = true;
    } sides[2] = {{1, {255, 51, 153}}, {2, {0, 102, 204}}};
    for (auto& s : sides) {
        s.cache = rasCreatePageCacheV3(doc.h, 0, 1.0f);
        ASSERT_EQ(rasInitMainTile(s.cache, s.buf.data(), 200, 200, 600, ZORVA_RAS_RGB), -1);
    }
    auto work = [](Side* s) {
        for (int round = 0; round < 3; ++round)
            for (uint32_t row = 0; row < 4; ++row)
                for (uint32_t column = 0; column < 4; ++column) {
                    ZorvaRasTile tile{};
                    tile.destX = float(column * 50);
                    tile.destY = float(row * 50);
                    tile.column = column;
                    tile.row = row;
                    tile.tileWidth = 50;
                    tile.tileHeight = 50;
                    s->ok = s->ok && rasRenderTile(s->cache, s->page, 0, 0, 4, 4, &tile) == -1;
                }
    };
    std::thread a(work, &sides[0]), b(work, &sides[1]);
    a.join();
    b.join();
    for (auto& s : sides) {
        EXPECT_TRUE(s.ok) << "page " << s.page;
        size_t wrong = 0;
        for (size_t i = 0; i < s.buf.size(); ++i) wrong += s.buf[i] != s.rgb[i % 3];
        EXPECT_EQ(wrong, 0u) << "page " << s.page;
        rasDeletePageCache(&s.cache);
    }
}

}  // namespace
