// The page cache's rendered pages: lookup in most-recently-used order, the
// byte cap, the render generation and the painter thread.

#include <algorithm>
#include <shared_mutex>

#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "images/page_render_seam.h"
#include "render/assembly/document_page_render.h"
#include "render/cache/page_cache.h"
#include "render/cache/page_cache_assembly.h"

namespace zorva {

// A hit is moved to the front, so success is always index 0 and the order of pages is the order of
// use. Zooms are compared exactly, because entries store the very value EffZoom returned.
int32_t ZorvaPageCache::CacheFindEntry(int32_t pageIndex, int32_t width, int32_t height) {
    const float z = EffZoom();
    for (size_t i = 0; i < pages.size(); ++i) {
        const ZorvaCachedPage& e = pages[i];
        if (e.pageIndex != pageIndex || e.zoom != z || e.rotation != rotation || e.width != width ||
            e.height != height)
            continue;
        // Shifts the entries before the hit back by one and keeps their order: A B C with a hit on
        // C becomes C A B.
        std::rotate(pages.begin(), pages.begin() + static_cast<std::ptrdiff_t>(i),
                    pages.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        return 0;
    }
    return -1;
}

// Returns the real index and does not reorder, so a lookup here does not protect the entry from
// eviction. The first match is the most recently used one.
int32_t ZorvaPageCache::CacheFindAnyZoom(int32_t pageIndex, int32_t rot) const {
    for (size_t i = 0; i < pages.size(); ++i)
        if (pages[i].pageIndex == pageIndex && pages[i].rotation == rot) return static_cast<int32_t>(i);
    return -1;
}

// The page as the tiles show it: every resource stage, the view's hidden
// groups and the minimum line width, so a painted page and its tiles agree.
bool ZorvaPageCache::RenderPageForCache(int32_t pageIndex, int32_t width, int32_t height,
                                        ZorvaCachedPage& entry) {
    TRuzuvAduDoc* doc = Doc();
    return doc && RenderPageWithDoc(*doc, pageIndex, width, height, entry);
}

// Here pageIndex is 0-based, unlike the page numbers of the view geometry. The entry is filled
// only after the render succeeded, so a failure leaves it as it was.
bool ZorvaPageCache::RenderPageWithDoc(TRuzuvAduDoc& document, int32_t pageIndex, int32_t width,
                                       int32_t height, ZorvaCachedPage& entry) {
    TRuzuvAduDoc* doc = &document;
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc->content.pages.size()) return false;
    if (width < 1 || height < 1) return false;
    const TRuzuvAduPage* page = doc->content.pages[static_cast<size_t>(pageIndex)].get();
    PageAssemblyArgs args;
    args.hiddenOcgs = hiddenOcgs;
    std::shared_ptr<const std::string> content;
    std::shared_ptr<const RenderBundle> bundle;
    RenderProgram program;
    if (!AssemblePageForTile(*doc, pageIndex, args, content, bundle, program)) return false;
    RenderLineSettings lines;
    lines.minLineWidth = minLineWidth;
    const std::string rgb =
        RenderWithView(*content, page->width, page->height, width, height, *bundle,
                       WholePageView(*doc, pageIndex), nullptr, false, &lines, program.ops);
    // Three bytes per pixel, multiplied in 64 bits so large bitmaps cannot overflow. Shorter
    // output is rejected, so readers may rely on width * height * 3 bytes.
    const uint64_t need = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3;
    if (rgb.size() < need) return false;
    entry.pageIndex = pageIndex;
    entry.zoom = EffZoom();
    // The pixels are not turned; the rotation is stored as part of the lookup key.
    entry.rotation = rotation;
    entry.width = width;
    entry.height = height;
    entry.pixels.assign(rgb.begin(), rgb.end());
    return true;
}

// Adds up sizes from the newest entry and drops the tail once the cap of 201326592 bytes is
// passed. With entries of 50000000 bytes four fit and the fifth goes; four of 100000000 bytes all
// stay, since the first four are exempt.
void ZorvaPageCache::CacheInsertEntry(ZorvaCachedPage&& entry) {
    pages.insert(pages.begin(), std::move(entry));
    uint64_t sum = 0;
    for (size_t j = 0; j < pages.size(); ++j) {
        sum += pages[j].pixels.size();
        if (j >= kAlwaysKept && sum > kCacheCapBytes) {
            pages.erase(pages.begin() + static_cast<std::ptrdiff_t>(j), pages.end());
            break;
        }
    }
}

// Serves the bitmap from the cache or renders it on the calling thread. outPixels points into the
// cache's own entry and is valid only until that entry is evicted or cleared.
bool ZorvaPageCache::CacheRenderPage(int32_t pageIndex, int32_t width, int32_t height, int& outW, int& outH,
                                     const uint8_t*& outPixels) {
    // The document's render-versus-import lock comes before the cache mutex.
    TRuzuvAduDoc* doc = Doc();
    if (!doc) return false;
    // A std::shared_mutex must not be locked twice by one thread, so a nested render relies on the
    // lock its outer render already holds.
    const bool outermost = RenderDepth() == 0;
    RenderDepthScope depth;
    std::shared_lock<std::shared_mutex> docLock;
    if (outermost) docLock = std::shared_lock<std::shared_mutex>(doc->renderImportLock);
    std::lock_guard<std::recursive_mutex> guard(cacheMutex);
    if (CacheFindEntry(pageIndex, width, height) != 0) {
        ZorvaCachedPage entry;
        bool ok;
        {
            std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
            ok = RenderPageForCache(pageIndex, width, height, entry);
        }
        if (!ok) return false;
        CacheInsertEntry(std::move(entry));
    }
    // A hit was moved to the front and a new entry is inserted there, and the newest entries are
    // exempt from eviction, so the front is the requested page in both cases.
    const ZorvaCachedPage& front = pages.front();
    outW = front.width;
    outH = front.height;
    outPixels = front.pixels.data();
    return true;
}

void ZorvaPageCache::ClearRenderCache() {
    std::lock_guard<std::recursive_mutex> guard(cacheMutex);
    // A render already under way cannot be recalled; the new generation makes JobCurrent reject
    // its result when it finishes.
    ++generation;
    jobs.clear();
    // Swapping with an empty vector releases the storage at once, where clear would keep the
    // vector's capacity.
    std::vector<ZorvaCachedPage>().swap(pages);
    geoValid = false;
}

// Needs cacheMutex held, since it reads and extends jobs. Without a running painter the request is
// dropped.
void ZorvaPageCache::EnqueueRender(int32_t pageIndex, int32_t width, int32_t height) {
    if (!worker.joinable() || stopFlag.load()) return;
    // One job per page and generation is enough; ClearRenderCache raises the generation, so a page
    // can be queued again after a settings change.
    for (const RenderJob& job : jobs)
        if (job.pageIndex == pageIndex && job.generation == generation) return;
    jobs.push_back(RenderJob{pageIndex, width, height, rotation, generation, EffZoom()});
    {
        // Setting the flag under wakeMutex prevents a lost wake-up between the painter's test of
        // the flag and its going to sleep.
        std::lock_guard<std::mutex> wake(wakeMutex);
        wakeFlag = true;
    }
    wakeCond.notify_one();
}

bool ZorvaPageCache::StartAsyncPaint() {
    std::lock_guard<std::recursive_mutex> guard(cacheMutex);
    asyncPaint = true;
    if (!worker.joinable()) {
        // Cleared before the thread starts, because a flag left over from StopAsyncPaint would end
        // AsyncMain immediately.
        stopFlag.store(false);
        worker = std::thread([this] {
            AsyncMain();
            // Deleted from its own paint callback: nobody else can join or
            // free the cache now.
            if (selfDelete_.load()) {
                // Detached before the delete, or the destructor would try to join the very thread
                // it runs on. Nothing may touch the cache after the delete.
                worker.detach();
                delete this;
            }
        });
    }
    return asyncPaint;
}

// Blocks until the current render and paint callback are done. The caller must hold neither
// cacheMutex nor the render lock, which the painter may need to finish, and must not be the
// painter itself.
void ZorvaPageCache::StopAsyncPaint() {
    if (!worker.joinable()) return;
    stopFlag.store(true);
    {
        std::lock_guard<std::mutex> wake(wakeMutex);
        wakeFlag = true;
    }
    wakeCond.notify_all();
    worker.join();
}

// Needs cacheMutex held. Zoom is compared separately because InitBaseObjects changes it without
// raising the generation.
bool ZorvaPageCache::JobCurrent(const RenderJob& job) const {
    return job.generation == generation && job.zoom == EffZoom() && job.rotation == rotation;
}

// Sleeps until woken, then drains the queue: it picks a job under cacheMutex, renders under the
// document's locks, and takes cacheMutex again to insert. The mutex is free during the render, so
// the view stays responsive.
void ZorvaPageCache::AsyncMain() {
    while (!stopFlag.load()) {
        {
            std::unique_lock<std::mutex> wake(wakeMutex);
            wakeCond.wait(wake, [this] { return wakeFlag || stopFlag.load(); });
            // Cleared before draining, so a job queued during the drain sets it again and causes
            // another pass.
            wakeFlag = false;
        }
        while (!stopFlag.load()) {
            RenderJob job;
            {
                std::lock_guard<std::recursive_mutex> guard(cacheMutex);
                bool found = false;
                while (!jobs.empty()) {
                    job = jobs.front();
                    jobs.pop_front();
                    if (JobCurrent(job)) {
                        found = true;
                        break;
                    }
                }
                if (!found) break;
                // The page was rendered by other means in the meantime; the next job is taken
                // without a paint callback.
                if (CacheFindEntry(job.pageIndex, job.width, job.height) == 0) continue;
            }
            ZorvaCachedPage entry;
            bool rendered = false;
            {
                // Holding the document's lock shared makes its deletion wait
                // for this render; a document already gone fails the job.
                std::shared_lock<std::shared_mutex> docLock;
                TRuzuvAduDoc* doc = LockDocForRender(docHandle, docLock);
                if (doc) {
                    // Marks this thread as already rendering, so a nested CacheRenderPage does not
                    // lock the document again.
                    RenderDepthScope depth;
                    std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
                    // Waiting for the locks may take long, so a stop requested meanwhile is
                    // honoured before an expensive render starts.
                    if (stopFlag.load()) return;
                    rendered = RenderPageWithDoc(*doc, job.pageIndex, job.width, job.height, entry);
                }
            }
            if (!rendered) continue;
            int32_t rect[4] = {0, 0, 0, 0};
            bool inserted = false;
            RasPaintProc proc = nullptr;
            void* user = nullptr;
            {
                std::lock_guard<std::recursive_mutex> guard(cacheMutex);
                // Settings may have changed while cacheMutex was free, so the job is checked again
                // and an outdated bitmap is discarded.
                if (JobCurrent(job)) {
                    CacheInsertEntry(std::move(entry));
                    inserted = true;
                }
                rect[2] = ctrlW;
                rect[3] = ctrlH;
                proc = paintProc;
                user = paintUser;
            }
            // Called with no lock held, so the callback may use the cache or even delete it.
            // Delete then only sets flags, and the object stays alive until this loop has ended.
            if (inserted && proc) proc(user, rect);
        }
    }
}

void ZorvaPageCache::Lock() {
    // The depth is raised only once the mutex is owned, so it counts the locks taken through this
    // method.
    cacheMutex.lock();
    ++cacheLockDepth;
}

void ZorvaPageCache::UnLock() {
    // A call without a matching Lock does nothing, as unlocking a mutex that is not held is
    // undefined. The thread that locked must be the one to unlock.
    if (cacheLockDepth <= 0) return;
    --cacheLockDepth;
    cacheMutex.unlock();
}

}  // namespace zorva
