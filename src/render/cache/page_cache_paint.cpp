// Painting the page cache's view through the platform's viewer hooks, and
// the window-side services: paint callback, clipboard, thread priority.

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>
#include <string>

#include "content/viewer_canvas.h"
#include "document/doc.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "render/cache/page_cache.h"
#include "render/cache/page_cache_view_ops.h"

namespace zorva {

namespace {

// Positions are computed in 64 bits, and the drawing hooks take 32; far-off values stick at the
// limit instead of wrapping round into view.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

bool QuarterTurned(int32_t rotation) { return rotation == 90 || rotation == 270; }

// A bitmap as the view shows it: the cached page turned by the view's
// rotation, or the cached pixels themselves.
struct ShownBitmap {
    // Points either at the cache's own pixels or into turned below. It holds only while this
    // struct stays in place and the cache entry lives, so callers keep cacheMutex until the pixels
    // are drawn.
    const uint8_t* rgb = nullptr;
    int32_t width = 0, height = 0;
    std::string turned;
};

// Without rotation nothing is copied. Otherwise RotateRGB fills turned and the new size, so
// 600x800 at 90 becomes 800x600, and the pointer is taken only after the string has its final
// contents.
void TurnForView(int32_t rotation, const uint8_t* rgb, int32_t w, int32_t h, ShownBitmap& out) {
    out.rgb = rgb;
    out.width = w;
    out.height = h;
    if (rotation == 0) return;
    RotateRGB(rgb, w, h, rotation, out.turned, out.width, out.height);
    out.rgb = reinterpret_cast<const uint8_t*>(out.turned.data());
}

// Releases a window's device context obtained for one paint.
struct WindowDC {
    // Both fields stay 0 when the host passed its own context, so the destructor releases only one
    // that PaintView obtained itself.
    int64_t window = 0;
    int64_t dc = 0;
    ~WindowDC() {
        if (window != 0 && dc != 0) ViewerReleaseWindowDC(window, dc);
    }
};

}  // namespace

// Returns 3 after a paint and 0 when there is no document or no context to draw on. The scroll
// pointers work both ways: a null one means the view's stored position, a given one is read,
// clamped and written back.
int32_t PaintView(ZorvaPageCache& c, int64_t dc, int32_t* scrollX, int32_t* scrollY) {
    TRuzuvAduDoc* doc = c.Doc();
    if (!doc) return 0;
    WindowDC own;
    if (dc == 0) {
        if (c.windowHandle == 0) return 0;
        dc = ViewerGetWindowDC(c.windowHandle);
        if (dc == 0) return 0;
        own.window = c.windowHandle;
        own.dc = dc;
    }
    // The document's render lock comes before the cache mutex; renders
    // inside the paint then find it taken.
    const bool outermost = RenderDepth() == 0;
    RenderDepthScope depth;
    std::shared_lock<std::shared_mutex> docLock;
    if (outermost) docLock = std::shared_lock<std::shared_mutex>(doc->renderImportLock);
    std::lock_guard<std::recursive_mutex> guard(c.cacheMutex);

    // Content 3000 high in an 800 high control scrolls to 2200 at most; content shorter than the
    // control gives 0, which keeps the clamp range valid.
    const int64_t maxY = std::max<int64_t>(0, static_cast<int64_t>(c.VwContentH()) - c.ctrlH);
    const int64_t maxX = std::max<int64_t>(0, static_cast<int64_t>(c.VwContentW()) - c.ctrlW);
    const int32_t y = static_cast<int32_t>(std::clamp<int64_t>(scrollY ? *scrollY : c.scrollY, 0, maxY));
    const int32_t x = static_cast<int32_t>(std::clamp<int64_t>(scrollX ? *scrollX : c.scrollX, 0, maxX));
    c.scrollX = x;
    c.scrollY = y;

    ViewerFillBG(dc, c.ctrlW, c.ctrlH, c.backColor);

    const int32_t count = c.PageCount();
    int32_t first, last;
    if (c.singlePage) {
        first = last = std::max(1, c.currentPage);
    } else {
        first = c.VwFirstVisiblePage(y);
        last = count;
        c.currentPage = first;
    }
    const bool geo = c.VwEnsureGeo();
    int32_t reached = 0;
    for (int32_t p = first; p <= last; ++p) {
        int32_t w = 0, h = 0;
        // The geometry tables answer for the pages they cover; a page beyond them is measured on
        // its own, and skipped if that fails.
        if (geo && p <= c.geoPageCount) {
            w = c.pageWidths[static_cast<size_t>(p - 1)];
            h = c.pageHeights[static_cast<size_t>(p - 1)];
        } else if (!c.VwPageSizePx(p, w, h)) {
            continue;
        }
        if (w <= 0 || h <= 0) continue;
        const int64_t top = static_cast<int64_t>(c.VwPageTop(p)) - y;
        // Relies on page tops growing with the page number: the first page below the control ends
        // the loop, while one above it is only skipped.
        if (top > c.ctrlH) break;
        if (top + h < 0) continue;
        // Centres the page but never closer to the edge than the margin, before scrolling: a 600
        // wide page in 1000 starts at 200, a 990 wide one at the margin if that is 10.
        const int64_t left = std::max<int64_t>(c.margin, (static_cast<int64_t>(c.ctrlW) - w) / 2) - x;
        const int32_t L = Clamp32(left), T = Clamp32(top);
        // Bitmaps are kept unturned.
        const int32_t keyW = QuarterTurned(c.rotation) ? h : w;
        const int32_t keyH = QuarterTurned(c.rotation) ? w : h;
        // Noted before drawing, so a page that fails to render still counts as the last one in
        // view for the look-ahead below.
        reached = p;
        ShownBitmap shown;
        bool drawn = false;
        if (c.asyncPaint) {
            if (c.CacheFindEntry(p - 1, keyW, keyH) != 0) {
                c.EnqueueRender(p - 1, keyW, keyH);
                ViewerPageShadow(dc, L, T, w, h);
                // Until the painter delivers, a bitmap from another zoom is stretched into place.
                // Stretching does not turn it, so a rotated view gets a white page instead.
                const int32_t other = c.rotation == 0 ? c.CacheFindAnyZoom(p - 1, 0) : -1;
                if (other >= 0) {
                    const ZorvaCachedPage& e = c.pages[static_cast<size_t>(other)];
                    ViewerStretchRGB(dc, L, T, w, h, e.width, e.height, e.pixels.data());
                } else {
                    ViewerFillRectC(dc, L, T, w, h, 0xFFFFFF);
                }
                ViewerPageBorder(dc, L, T, w, h);
            } else {
                // Relies on a cache hit leaving the found entry at the front of the list.
                const ZorvaCachedPage& e = c.pages.front();
                TurnForView(c.rotation, e.pixels.data(), e.width, e.height, shown);
                drawn = true;
            }
        } else {
            int bw = 0, bh = 0;
            const uint8_t* rgb = nullptr;
            if (!c.CacheRenderPage(p - 1, keyW, keyH, bw, bh, rgb)) continue;
            TurnForView(c.rotation, rgb, bw, bh, shown);
            drawn = true;
        }
        if (drawn) {
            ViewerPageShadow(dc, L, T, shown.width, shown.height);
            ViewerBlitRGB(dc, L, T, shown.width, shown.height, shown.rgb);
            ViewerPageBorder(dc, L, T, shown.width, shown.height);
        }
        // The current page ends up as the last one whose top lies in the upper third: in a 900
        // high control a top at 300 counts, one at 301 does not.
        if (!c.singlePage && top <= c.ctrlH / 3) c.currentPage = p;
    }

    // Ask ahead for the page below and the page above.
    if (c.asyncPaint && geo && !c.singlePage) {
        auto unturned = [&](int32_t p, int32_t& kw, int32_t& kh) {
            const int32_t w = c.pageWidths[static_cast<size_t>(p - 1)];
            const int32_t h = c.pageHeights[static_cast<size_t>(p - 1)];
            kw = QuarterTurned(c.rotation) ? h : w;
            kh = QuarterTurned(c.rotation) ? w : h;
            return w > 0 && h > 0;
        };
        const int32_t q = reached > 0 ? reached : first;
        int32_t kw, kh;
        // Pages here count from 1 but the queue counts from 0, so q itself means the page after q,
        // and first - 2 the page before first. With q = 5, page 6 is queued as index 5.
        if (q < c.geoPageCount && unturned(q + 1, kw, kh)) c.EnqueueRender(q, kw, kh);
        if (first >= 2 && first - 1 <= c.geoPageCount && unturned(first - 1, kw, kh))
            c.EnqueueRender(first - 2, kw, kh);
    }

    if (scrollX) *scrollX = x;
    if (scrollY) *scrollY = y;
    return 3;
}

// Runs the host's paint callback first and then draws the current page into the window, if there
// is one. A page of 0 or less keeps the current page.
void UpdateView(ZorvaPageCache& c, int32_t page) {
    TRuzuvAduDoc* doc = c.Doc();
    if (!doc) return;
    if (page > 0) c.currentPage = page;
    RasPaintProc proc;
    void* user;
    std::array<int32_t, 4> rect{};
    {
        // Callback, user pointer and rectangle are copied together under the mutex, so the call
        // below uses a matching set even if they are changed meanwhile.
        std::lock_guard<std::recursive_mutex> guard(c.cacheMutex);
        proc = c.paintProc;
        user = c.paintUser;
        rect = {0, 0, c.ctrlW, c.ctrlH};
    }
    // The host's callback runs with no lock of ours held.
    if (proc) proc(user, rect.data());

    int32_t cw = 0, ch = 0, w = 0, h = 0;
    // A window with no client area has nothing to show, so no page is rendered for it.
    if (c.windowHandle == 0 || !ViewerWindowClientSize(c.windowHandle, cw, ch) || cw <= 0 || ch <= 0) return;
    if (!c.VwPageSizePx(c.currentPage, w, h)) return;
    const bool outermost = RenderDepth() == 0;
    RenderDepthScope depth;
    std::shared_lock<std::shared_mutex> docLock;
    if (outermost) docLock = std::shared_lock<std::shared_mutex>(doc->renderImportLock);
    std::lock_guard<std::recursive_mutex> guard(c.cacheMutex);
    const int32_t keyW = QuarterTurned(c.rotation) ? h : w;
    const int32_t keyH = QuarterTurned(c.rotation) ? w : h;
    int bw = 0, bh = 0;
    const uint8_t* rgb = nullptr;
    if (!c.CacheRenderPage(c.currentPage - 1, keyW, keyH, bw, bh, rgb)) return;
    ShownBitmap shown;
    TurnForView(c.rotation, rgb, bw, bh, shown);
    // The hook reads as many pixels as the size it is given, so it gets the
    // bitmap's own size, not the window's.
    ViewerPaintToWindow(c.windowHandle, shown.width, shown.height, shown.rgb);
}

void SetPainterThreadPriority(uint32_t index) {
    // Maps an index to a priority level and is not in ascending order: index 0 gives -2, 1 gives
    // -15 and 3 gives 0. An index of 7 or more leaves the thread as it is.
    static constexpr int32_t kPriorities[7] = {-2, -15, -1, 0, 1, 2, 15};
    if (index < 7) ViewerSetCurrentThreadPriority(kPriorities[index]);
}

bool CopySelectedText(ZorvaPageCache& c, int64_t window) {
    // With no extracted text the clipboard keeps what it had. Selecting alone is not enough:
    // ExtractSelectedText fills this string.
    if (c.selectedText.empty()) return false;
    return ViewerSetClipboardText(window != 0 ? window : c.windowHandle, c.selectedText);
}

}  // namespace zorva
