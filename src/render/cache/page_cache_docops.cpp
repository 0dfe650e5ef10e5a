/*
 * Carries out a viewer's requests on the document behind a page cache, then brings the cached view
 * in line with the result. Calls that change the page list or add an annotation edit the document
 * first and drop the rendered pages only after the edit has succeeded. Both navigation calls end
 * in one helper that moves the view and reports where it landed. Making an annotation needs a
 * control record stored beforehand and a live selection. Prefetching renders at once or queues
 * work for the painter, and a failure stays in a flag until it is taken.
 */
#include "render/cache/page_cache_docops.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "annotations/actions.h"
#include "annotations/annot_creators.h"
#include "annotations/annotations.h"
#include "content/annot_appearances.h"
#include "document/doc.h"
#include "document/navigation.h"
#include "document/outlines.h"
#include "document/page.h"
#include "document/render_sync.h"
#include "foundation/icc_profile.h"
#include "foundation/utf8_files.h"
#include "render/cache/page_cache.h"
#include "text/doc_fonts.h"

namespace zorva {

namespace {

// Profiles above this size are no profiles (the parser's own limit).
constexpr uint64_t kMaxProfileBytes = 64ull << 20;

// After the page list or a page's annotations changed: neither the view's
// rendered pages nor the document's finished bundles may be shown again.
void DropRendered(ZorvaPageCache& cache, TRuzuvAduDoc& doc) {
    cache.ClearRenderCache();
    InvalidateRenderCache(doc);
}

// Makes a page (1-based, already clamped) the view's page, its top edge
// less the gap at the top of the view.
void JumpTo(ZorvaPageCache& cache, int32_t page, ViewJump& out) {
    cache.currentPage = page;
    cache.scrollX = 0;
    // Near the start of the document the gap can exceed the page top, so the result stops at 0:
    // top 5 with gap 8 gives 0, top 1000 gives 992.
    cache.scrollY = std::max(0, cache.VwPageTop(page) - cache.gap);
    out.scrollY = cache.scrollY;
    out.zoom = cache.EffZoom();
    out.pageScale = cache.pageScale;
}

// Copies the bytes out because the offset need not be aligned for T. The offset plus the size of T
// must stay within the 80 bytes; the furthest read here ends at 44.
template <class T>
T ControlField(const std::array<uint8_t, 80>& control, size_t offset) {
    T value;
    std::memcpy(&value, control.data() + offset, sizeof value);
    return value;
}

}  // namespace

bool CacheAppendPage(ZorvaPageCache& cache) {
    TRuzuvAduDoc& doc = *cache.Doc();
    bool appended;
    {
        // The lock ends with this block, so the rendered pages are dropped without documentMutex
        // held.
        std::lock_guard<DocumentLock> lock(doc.documentMutex);
        appended = doc.AppendPage() != 0;
    }
    if (appended) DropRendered(cache, doc);
    return appended;
}

bool CacheDeletePage(ZorvaPageCache& cache, int32_t page) {
    TRuzuvAduDoc& doc = *cache.Doc();
    // Failure is a negative result here, so 0 counts as a deletion; the exchange and move calls
    // report failure as false or zero.
    if (doc.DeletePageH(page) < 0) return false;
    DropRendered(cache, doc);
    return true;
}

bool CacheExchangePages(ZorvaPageCache& cache, int32_t page1, int32_t page2) {
    TRuzuvAduDoc& doc = *cache.Doc();
    if (!doc.ExchangePagesH(page1, page2)) return false;
    DropRendered(cache, doc);
    return true;
}

bool CacheMovePage(ZorvaPageCache& cache, int32_t source, int32_t target) {
    TRuzuvAduDoc& doc = *cache.Doc();
    if (!doc.MovePageH(source, target)) return false;
    DropRendered(cache, doc);
    return true;
}

bool CacheExecBookmark(ZorvaPageCache& cache, int32_t bookmark, ViewJump& out) {
    TRuzuvAduDoc& doc = *cache.Doc();
    Bookmark data;
    if (!doc.Part<Navigation>().GetBookmarkData(bookmark, data) || data.destPage == 0) return false;
    const int32_t n = cache.PageCount();
    if (n <= 0) return false;
    // The comparison is unsigned so that a destination above INT32_MAX is cut to the page count
    // before the cast; page 12 of 10 becomes 10.
    JumpTo(cache, static_cast<int32_t>(std::min<uint32_t>(data.destPage, static_cast<uint32_t>(n))), out);
    return true;
}

bool CacheExecGoToAction(ZorvaPageCache& cache, uint32_t action, ViewJump& out) {
    TRuzuvAduDoc& doc = *cache.Doc();
    int32_t page = 0, destType = 0;
    if (!doc.Part<Actions>().GetGoToActionData(action, page, destType) || page <= 0) return false;
    const int32_t n = cache.PageCount();
    if (n <= 0) return false;
    JumpTo(cache, std::min(page, n), out);
    return true;
}

void CacheCreateControl(ZorvaPageCache& cache, const std::array<uint8_t, 80>* record) {
    if (record) {
        cache.control = *record;
        cache.hasControl = true;
    }
    // A base of 0 means not yet set. Once filled it is kept, so later control sizes are measured
    // against the first one; width and height are filled independently.
    if (cache.baseCtrlW == 0) cache.baseCtrlW = cache.ctrlW;
    if (cache.baseCtrlH == 0) cache.baseCtrlH = cache.ctrlH;
}

int32_t CacheCreateAnnotFromControl(ZorvaPageCache& cache, const std::string& author,
                                    const std::string& contents) {
    TRuzuvAduDoc& doc = *cache.Doc();
    if (!cache.hasControl || !cache.hasSelection) return -1;
    if (cache.currentPage < 1 || cache.currentPage > cache.PageCount()) return -1;
    double x1, yBottom, x2, yTop;
    if (!cache.SelectionInPoints(x1, yBottom, x2, yTop)) return -1;
    // Written as negated comparisons so that an empty extent and a NaN both fail.
    if (!(x1 < x2) || !(yBottom < yTop)) return -1;
    if (!doc.EditPageH(cache.currentPage)) return -1;
    // The creator takes an origin and a size, so corners (100, 200) and (150, 230) go in as 100,
    // 200, 50, 30.
    const uint32_t handle = AddShapeAnnotH(
        doc, false, x1, yBottom, x2 - x1, yTop - yBottom, ControlField<float>(cache.control, 8),
        ControlField<uint32_t>(cache.control, 20), ControlField<uint32_t>(cache.control, 40), author, "", contents);
    if (handle == 0 || handle > static_cast<uint32_t>(INT32_MAX)) return -1;
    // The selection is in page points, but the creator reads its position
    // through the document's coordinate settings (top-down, visible area):
    // the annotation must cover what was selected whatever they are.
    if (Annot* record = doc.Part<Annotations>().FindAnnotH(handle)) record->rect = {x1, yBottom, x2, yTop};
    // Queued after the rectangle is final, so the record already holds the selected corners when
    // the appearance is built.
    QueueDefaultAnnotAP(doc, handle);
    // The page now shows one more annotation.
    DropRendered(cache, doc);
    return static_cast<int32_t>(handle);
}

void CacheSetOcgState(ZorvaPageCache& cache, uint32_t ocg, bool visible) {
    // The painter reads the hidden groups under these two locks.
    std::lock_guard<std::recursive_mutex> guard(cache.cacheMutex);
    {
        std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
        auto& hidden = cache.hiddenOcgs;
        const auto at = std::find(hidden.begin(), hidden.end(), ocg);
        // A group is listed at most once: hiding it twice adds nothing, and one show is enough to
        // remove it.
        if (visible) {
            if (at != hidden.end()) hidden.erase(at);
        } else if (at == hidden.end()) {
            hidden.push_back(ocg);
        }
    }
    cache.ClearRenderCache();
}

void CacheCloseView(ZorvaPageCache& cache) {
    cache.currentPage = 1;
    cache.hasSelection = false;
    cache.selectedText.clear();
    cache.scrollX = cache.scrollY = 0;
}

bool CachePrefetchPage(ZorvaPageCache& cache, int32_t page) {
    int32_t w = 0, h = 0;
    if (page < 1 || page > cache.PageCount() || !cache.VwPageSizePx(page, w, h)) {
        cache.prefetchError = true;
        return false;
    }
    // Rendered pages are kept unturned.
    if (cache.rotation == 90 || cache.rotation == 270) std::swap(w, h);
    if (!cache.asyncPaint) {
        // Takes the document's lock before the cache mutex itself.
        int outW = 0, outH = 0;
        const uint8_t* pixels = nullptr;
        if (cache.CacheRenderPage(page - 1, w, h, outW, outH, pixels)) return true;
        cache.prefetchError = true;
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(cache.cacheMutex);
    // A result of 0 is a hit, so only a page not yet cached is queued. True therefore means cached
    // or queued, not necessarily rendered.
    if (cache.CacheFindEntry(page - 1, w, h) != 0) cache.EnqueueRender(page - 1, w, h);
    return true;
}

bool CacheTakeError(ZorvaPageCache& cache) {
    // A successful prefetch does not clear the flag, so an earlier error survives until it is
    // taken here.
    const bool pending = cache.prefetchError;
    cache.prefetchError = false;
    return pending;
}

void CacheSetCMapDir(ZorvaPageCache& cache, const std::string& path) {
    cache.Doc()->Part<DocFonts>().cmapDir = path;
}

bool ProfilePathUsable(const std::string& path) {
    if (path.empty()) return true;
    std::string bytes;
    if (ReadRegularFile(path, bytes, kMaxProfileBytes) != FileReadStatus::kOk || bytes.empty()) return false;
    return IccParse(bytes).valid != 0;
}

bool TurnedPageSize(const TRuzuvAduPage& page, uint32_t flags, int32_t rotate, float& w, float& h) {
    w = h = 0;
    if (!(page.width > 0) || !(page.height > 0)) return false;
    // Widened to 64 bits because the flags can add up to 540 to a rotate value near INT32_MAX.
    int64_t angle = rotate;
    if (flags & 0x100) angle += 90;
    if (flags & 0x200) angle += 180;
    if (flags & 0x400) angle += 270;
    angle %= 360;
    // The remainder keeps the sign of the angle: -90 stays -90 and becomes 270 here.
    if (angle < 0) angle += 360;
    const bool upright = angle % 180 == 0;
    w = static_cast<float>(upright ? page.width : page.height);
    h = static_cast<float>(upright ? page.height : page.width);
    return true;
}

}  // namespace zorva
