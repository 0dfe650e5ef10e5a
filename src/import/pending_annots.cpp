// The queue of imported pages whose annotations wait: drained all at once,
// a few pages at a time, or not at all while a render runs.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/render_sync.h"
#include "foundation/number_text.h"
#include "import/import_state.h"

namespace zorva {

namespace {

// Do not wait for the locks: give up when a render holds either.
constexpr int32_t kTryLocks = 0x40000000;

// Clears the drain flag however the drain ends.
class DrainMark {
public:
    explicit DrainMark(bool& flag) : flag_(flag) { flag_ = true; }
    ~DrainMark() { flag_ = false; }
    DrainMark(const DrainMark&) = delete;
    DrainMark& operator=(const DrainMark&) = delete;

private:
    bool& flag_;
};

int32_t Remaining(const ImportedObjects& queue) {
    const uint64_t left = queue.pendingAnnotPages.size() - queue.pendingAnnotCursor;
    return static_cast<int32_t>(std::min<uint64_t>(left, INT32_MAX));
}

}  // namespace

int32_t ImportState::ImportPendingAnnots(int32_t count) {
    ImportedObjects& queue = doc_.Part<ImportedObjects>();
    std::vector<int32_t>& pages = queue.pendingAnnotPages;
    if (queue.pendingAnnotCursor >= pages.size()) {
        pages.clear();
        queue.pendingAnnotCursor = 0;
        return 0;
    }
    if (count < 0 || RenderDepth() > 0) return Remaining(queue);

    // Released in reverse order: the render lock, then the document's.
    std::unique_lock<std::shared_mutex> docLock(doc_.renderImportLock, std::defer_lock);
    std::unique_lock<std::recursive_mutex> renderLock(VwDocRenderCS(), std::defer_lock);
    if (count & kTryLocks) {
        if (!docLock.try_lock() || !renderLock.try_lock()) return Remaining(queue);
    } else {
        docLock.lock();
        renderLock.lock();
    }
    InvalidateRenderCache(doc_);
    DrainMark running(queue.annotDrainRunning);

    const int32_t limit = count & ~kTryLocks;
    int32_t done = 0;
    while (queue.pendingAnnotCursor < pages.size() && (limit == 0 || done < limit)) {
        const int32_t entry = pages[static_cast<size_t>(queue.pendingAnnotCursor++)];
        if (entry < 0 || static_cast<size_t>(entry) >= doc_.content.pages.size()) continue;
        TRuzuvAduPage* page = doc_.content.pages[static_cast<size_t>(entry)].get();
        if (!page || !(page->lazyFlags.load(std::memory_order_acquire) & kPageAnnotsPending)) continue;
        // Cleared first: a page that fails is not tried again.
        page->lazyFlags.fetch_and(static_cast<uint8_t>(~kPageAnnotsPending));
        try {
            WithImportCtx(page->retainedImport, [&] {
                // A context now serving another file cannot fill this page.
                if (ctx.importer && ctx.source && ctx.source.get() == page->importSource &&
                    page->sourcePageIndex >= 0)
                    ImportPageAnnotsRawH(page->sourcePageIndex, entry);
            });
        } catch (const std::exception& e) {
            doc_.RaiseErrorSimple(0, kErrClassFile,
                                  "ImportPendingAnnots: cannot import the annotations of page " +
                                      IntToStr(int64_t{entry} + 1) + ": " + e.what());
        } catch (...) {
            doc_.RaiseErrorSimple(
                0, kErrClassFile,
                "ImportPendingAnnots: cannot import the annotations of page " + IntToStr(int64_t{entry} + 1));
        }
        ++done;
    }
    const int32_t remaining = Remaining(queue);
    if (remaining == 0) {
        pages.clear();
        queue.pendingAnnotCursor = 0;
    }
    return remaining;
}

}  // namespace zorva
