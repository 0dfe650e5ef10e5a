/*
 * Lays out a document's pages as a scrollable view and converts between control pixels and page
 * points. SetPageScale, Zoom and SetRotate also drop the rendered bitmaps, while layout queries go
 * through VwEnsureGeo, which rebuilds the page tables once their inputs change. Two layouts live
 * side by side: the painted one, turned and centred, behind the Vw methods, ClientToPage and the
 * selection, and a plain one, unturned and left-aligned, behind PlainPageTop, GetPagePos,
 * GetPageMatrix and GetPageAt. Coordinates from one do not fit the other. Page numbers here are
 * 1-based.
 */
#include "render/cache/page_cache.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "document/doc.h"
#include "document/page.h"
#include "document/render_sync.h"

namespace zorva {

namespace {

// Ties go to the even neighbour under the default floating-point rounding mode: 2.5 gives 2 and
// 3.5 gives 4.
double RoundHalfEven(double v) { return std::nearbyint(v); }


// Expects an angle already reduced to 0..359, as SetRotate stores it; -90 would not count as
// turned.
bool QuarterTurned(int32_t rotation) { return rotation == 90 || rotation == 270; }

}  // namespace

int32_t PixelRound(double v) {
    const double r = RoundHalfEven(v);
    // The negated test also catches NaN, which fails both comparisons; casting NaN or an
    // out-of-range double to int32_t is undefined.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) return 0;
    return static_cast<int32_t>(r);
}

ZorvaPageCache* FindPageCache(const void* handle) { return ResolveHandleAs<ZorvaPageCache>(handle); }

ZorvaPageCache* ZorvaPageCache::Create(const void* docHandle, int32_t margin, int32_t gap,
                                       uint32_t backColor) {
    TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(docHandle);
    if (!doc) return nullptr;
    InvalidateRenderCache(*doc);
    // The unique_ptr frees the cache if registering throws. After release the object belongs to
    // its handle and is destroyed through Delete.
    std::unique_ptr<ZorvaPageCache> cache(new ZorvaPageCache());
    cache->docHandle = docHandle;
    cache->margin = margin;
    cache->gap = gap;
    cache->backColor = backColor;
    GHandleTable()->Register(cache.get());
    return cache.release();
}

bool ZorvaPageCache::Delete(const void* handle) {
    ZorvaPageCache* cache = FindPageCache(handle);
    if (!cache) return false;
    // The handle is withdrawn before the object is destroyed, so a later lookup cannot reach a
    // cache that is being torn down.
    GHandleTable()->Unregister(handle);
    if (cache->worker.joinable() && cache->worker.get_id() == std::this_thread::get_id()) {
        // Called from the paint callback: a thread cannot join itself, so
        // it frees the cache when it returns to its loop.
        cache->stopFlag.store(true);
        cache->selfDelete_.store(true);
        return true;
    }
    delete cache;
    return true;
}

// Destroying a joinable std::thread terminates the process, so the painter is joined first. On the
// self-delete path the thread is already detached and this returns at once.
ZorvaPageCache::~ZorvaPageCache() { StopAsyncPaint(); }

TRuzuvAduDoc* ZorvaPageCache::Doc() const { return ResolveHandleAs<TRuzuvAduDoc>(docHandle); }

int32_t ZorvaPageCache::PageCount() const {
    const TRuzuvAduDoc* doc = Doc();
    return doc ? static_cast<int32_t>(doc->content.pages.size()) : 0;
}

bool ZorvaPageCache::PageSizePt(int32_t p, double& w, double& h) const {
    w = h = 0;
    const TRuzuvAduDoc* doc = Doc();
    if (!doc || p < 1 || static_cast<size_t>(p) > doc->content.pages.size()) return false;
    const TRuzuvAduPage* page = doc->content.pages[static_cast<size_t>(p - 1)].get();
    w = page->width;
    h = page->height;
    return true;
}

bool ZorvaPageCache::VwPageSizePx(int32_t p, int32_t& w, int32_t& h) const {
    w = h = 0;
    double W, H;
    if (!PageSizePt(p, W, H)) return false;
    const double z = EffZoom();
    w = PixelRound(W * z);
    h = PixelRound(H * z);
    if (QuarterTurned(rotation)) std::swap(w, h);
    return w > 0 && h > 0;
}

// Rebuilds the page tables when an input changed; false when the document is gone or has no pages.
// With gap 10 and heights 100 and 200 the tops become 10, 120 and 330, the last being the end of
// the content.
bool ZorvaPageCache::VwEnsureGeo() {
    TRuzuvAduDoc* doc = Doc();
    if (!doc) {
        geoValid = false;
        return false;
    }
    const int32_t n = static_cast<int32_t>(doc->content.pages.size());
    const float z = EffZoom();
    // Page sizes are not part of this key. If a page is resized while all of these stay equal,
    // geoValid must be cleared, as ClearRenderCache does.
    if (geoValid && geoZoom == z && geoRotation == rotation && geoSinglePage == singlePage && geoGap == gap &&
        geoMargin == margin && geoPageCount == n)
        return n > 0;
    // The extra slot holds the position after the last page, so the content height is a plain
    // lookup.
    const size_t slots = static_cast<size_t>(n) + 1;
    pageTops.assign(slots, 0);
    pageWidths.assign(slots, 0);
    pageHeights.assign(slots, 0);
    geoMaxWidth = 0;
    {
        // AssemblePageForTile materialises lazy pages under this same lock, so the sizes are read
        // while no assembly is running.
        std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
        // Summed in 64 bits and clamped on storing, so a very long document saturates at INT32_MAX
        // instead of wrapping to negative tops.
        int64_t t = gap;
        for (int32_t p = 1; p <= n; ++p) {
            pageTops[static_cast<size_t>(p - 1)] =
                static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
            int32_t w, h;
            // A page without a pixel size keeps width and height 0 and does not advance t, so the
            // next page gets the same top.
            if (!VwPageSizePx(p, w, h)) continue;
            pageWidths[static_cast<size_t>(p - 1)] = w;
            pageHeights[static_cast<size_t>(p - 1)] = h;
            geoMaxWidth = std::max(geoMaxWidth, w);
            if (!singlePage) t += static_cast<int64_t>(h) + gap;
        }
        pageTops[static_cast<size_t>(n)] = static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
        if (singlePage) std::fill(pageTops.begin(), pageTops.end(), gap);
    }
    geoZoom = z;
    geoRotation = rotation;
    geoSinglePage = singlePage;
    geoGap = gap;
    geoMargin = margin;
    geoPageCount = n;
    geoValid = true;
    return n > 0;
}

int32_t ZorvaPageCache::VwPageTop(int32_t p) {
    if (singlePage || !VwEnsureGeo()) return gap;
    const int32_t n = geoPageCount;
    // Page n + 1 is allowed and yields the end of the content; numbers outside 1..n + 1 are pulled
    // to the nearer end.
    const int32_t q = std::clamp(p, 1, n + 1);
    return pageTops[static_cast<size_t>(q - 1)];
}

// Binary search for the first page whose bottom edge is at or below y, relying on bottoms that
// never decrease. With pages at 10..110 and 120..320, y = 115 in the gap gives page 2; a y past
// the end gives the last page.
int32_t ZorvaPageCache::VwFirstVisiblePage(int32_t y) {
    if (singlePage || !VwEnsureGeo()) return 1;
    int32_t lo = 1, hi = geoPageCount;
    while (lo < hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        // Widened because a top may already be saturated at INT32_MAX.
        const int64_t bottom = static_cast<int64_t>(pageTops[static_cast<size_t>(mid - 1)]) +
                               pageHeights[static_cast<size_t>(mid - 1)];
        if (bottom >= y)
            hi = mid;
        else
            lo = mid + 1;
    }
    return std::clamp(lo, 1, geoPageCount);
}

// Single-page mode counts just the current page with a gap above and below. Otherwise the extra
// slot of pageTops is the height, and it already includes the trailing gap.
int32_t ZorvaPageCache::VwContentH() {
    if (!Doc()) return gap;
    if (singlePage) {
        int32_t w, h;
        if (VwPageSizePx(std::max(1, currentPage), w, h)) return 2 * gap + h;
        return gap;
    }
    return VwEnsureGeo() ? pageTops[static_cast<size_t>(geoPageCount)] : gap;
}

int32_t ZorvaPageCache::VwContentW() { return VwEnsureGeo() ? 2 * margin + geoMaxWidth : 2 * margin; }

// Adds up the heights on each call and leaves the page tables alone, so rotation and singlePage
// have no effect. A page number past the end yields the end of the content.
int32_t ZorvaPageCache::PlainPageTop(int32_t p) const {
    const TRuzuvAduDoc* doc = Doc();
    int64_t t = gap;
    if (!doc) return gap;
    const double z = EffZoom();
    const int32_t n = static_cast<int32_t>(doc->content.pages.size());
    for (int32_t i = 1; i < p && i <= n; ++i)
        t += static_cast<int64_t>(PixelRound(doc->content.pages[static_cast<size_t>(i - 1)]->height * z)) +
             gap;
    return static_cast<int32_t>(std::clamp<int64_t>(t, INT32_MIN, INT32_MAX));
}

// Settings that change what a bitmap shows store their value under the
// cache mutex and the render lock, which the painter reads them under.
void ZorvaPageCache::SetPageScale(int32_t mode) {
    // The cache mutex is taken before the render lock, the order CacheRenderPage uses too;
    // reversing it here could deadlock. Both are recursive, so ClearRenderCache can lock the first
    // again.
    std::lock_guard<std::recursive_mutex> guard(cacheMutex);
    {
        std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
        pageScale = mode;
        // Mode 3 keeps a fixed zoom. For the other modes the zoom is zeroed, so EffZoom reports 1
        // until InitBaseObjects computes the fit.
        if (mode != 3) zoom = 0;
    }
    ClearRenderCache();
}

void ZorvaPageCache::Zoom(float z) {
    std::lock_guard<std::recursive_mutex> guard(cacheMutex);
    {
        std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
        // A positive zoom switches to the fixed mode 3. Zero, a negative value or NaN goes back to
        // mode 0, where InitBaseObjects fits the width.
        zoom = z > 0 ? z : 0;
        pageScale = z > 0 ? 3 : 0;
    }
    ClearRenderCache();
}

void ZorvaPageCache::SetRotate(int32_t angle) {
    std::lock_guard<std::recursive_mutex> guard(cacheMutex);
    {
        std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
        // The remainder keeps the sign of the angle, so negatives are shifted up: -90 becomes 270,
        // and 450 becomes 90.
        int32_t r = angle % 360;
        if (r < 0) r += 360;
        rotation = r;
    }
    ClearRenderCache();
}

void ZorvaPageCache::SetCurrPage(int32_t page) {
    const int32_t n = PageCount();
    // Past the end means the last page; an empty or vanished document leaves page 1, so
    // currentPage never drops below 1 here.
    currentPage = page <= 0 ? 1 : std::min(page, std::max(1, n));
    scrollX = scrollY = 0;
}

// Records the control size and, unless the zoom is fixed, derives it from the pages. Fitting a
// width of 800 with margin 10 to a widest page of 612 points gives 780 / 612, about 1.27. Returns
// the current page, or 0 without a document.
int32_t ZorvaPageCache::InitBaseObjects(int32_t w, int32_t h) {
    ctrlW = baseCtrlW = w;
    ctrlH = baseCtrlH = h;
    TRuzuvAduDoc* doc = Doc();
    if (!doc) return 0;
    if (currentPage < 1) currentPage = 1;
    // The painter reads the zoom under these two locks.
    std::lock_guard<std::recursive_mutex> guard(cacheMutex);
    std::lock_guard<std::recursive_mutex> renderLock(VwDocRenderCS());
    if (pageScale == 3) {
        if (zoom <= 0) zoom = 1;
        return currentPage;
    }
    const auto& list = doc->content.pages;
    const int32_t n = static_cast<int32_t>(list.size());
    double wmax;
    // The widest page is remembered while the page count stays the same, so resizing the control
    // does not scan every page again.
    if (fitPageCount == n && fitMaxWidth > 0) {
        wmax = fitMaxWidth;
    } else {
        wmax = 0;
        for (const auto& page : list) wmax = std::max(wmax, page->width);
        // At least 1 point, since the width is a divisor below and an empty document would leave
        // it 0.
        wmax = std::max(wmax, 1.0);
        fitMaxWidth = wmax;
        fitPageCount = n;
    }
    double href;
    if (n == 0)
        href = wmax;
    else if (currentPage > n)
        href = list[0]->height;
    else
        href = list[static_cast<size_t>(currentPage - 1)]->height;
    const double zW = (static_cast<double>(w) - 2.0 * margin) / wmax;
    const double zH = href > 0 ? (static_cast<double>(h) - 2.0 * gap) / href : 1.0;
    // Mode 1 fits the height, mode 2 the whole page, and the remaining modes the width.
    double z;
    if (pageScale == 1)
        z = zH;
    else if (pageScale == 2)
        z = std::min(zW, zH);
    else
        z = zW;
    float fz = static_cast<float>(z);
    // A control smaller than its margins gives a zero or negative fit, which falls back to 1; the
    // negated test covers NaN as well.
    if (!(fz > 0)) fz = 1;
    // No cache flush is needed here: bitmaps, queued jobs and the page tables each record their
    // zoom and stop matching once it differs.
    zoom = fz;
    return currentPage;
}

// Records the largest page sides in points over first..last, which GetScrollRange uses for its
// horizontal extent. A last of 0 or less, or past the end, means the final page. Without pages the
// previous maxima stay.
void ZorvaPageCache::CalcMaxima(int32_t first, int32_t last) {
    const TRuzuvAduDoc* doc = Doc();
    if (!doc || doc->content.pages.empty()) return;
    const int32_t n = static_cast<int32_t>(doc->content.pages.size());
    maxPageW = maxPageH = 0;
    if (last <= 0 || last > n) last = n;
    if (first < 2) first = 1;
    for (int32_t p = first; p <= last; ++p) {
        const TRuzuvAduPage* page = doc->content.pages[static_cast<size_t>(p - 1)].get();
        maxPageW = std::max(maxPageW, page->width);
        maxPageH = std::max(maxPageH, page->height);
    }
}

namespace {

// One scroll step of a direction: a line of 40 pixels or a page of the
// control's extent back (0, 2) or forward (1, 3); vertically also to the
// start (6) or the end (7).
int64_t ScrollStep(int64_t v, int32_t type, int32_t pageExtent, int64_t maxV, bool vertical) {
    switch (type) {
        case 0: return v - 40;
        case 1: return v + 40;
        case 2: return v - pageExtent;
        case 3: return v + pageExtent;
        case 6: return vertical ? 0 : v;
        case 7: return vertical ? maxV : v;
        // An unknown type does not move, but Scroll still clamps the position it was given.
        default: return v;
    }
}

}  // namespace

// A position passed in x or y replaces the stored one as the start and receives the clamped
// result. With content 1000 high and a control of 600 the limit is 400, so a page down from 300
// stops at 400.
int32_t ZorvaPageCache::Scroll(bool vertical, int32_t type, int32_t* x, int32_t* y) {
    if (!vertical) {
        // Content smaller than the control gives a limit of 0, which pins the position to the
        // start.
        const int64_t maxV = std::max<int64_t>(0, static_cast<int64_t>(VwContentW()) - ctrlW);
        const int64_t v = ScrollStep(x ? *x : scrollX, type, ctrlW, maxV, false);
        scrollX = static_cast<int32_t>(std::clamp<int64_t>(v, 0, maxV));
        if (x) *x = scrollX;
        return 1;
    }
    const int64_t maxV = std::max<int64_t>(0, static_cast<int64_t>(VwContentH()) - ctrlH);
    const int64_t v = ScrollStep(y ? *y : scrollY, type, ctrlH, maxV, true);
    scrollY = static_cast<int32_t>(std::clamp<int64_t>(v, 0, maxV));
    if (y) *y = scrollY;
    return 1;
}

// Page 0 or less asks for the current position; a real page number asks for the scroll position
// that brings its top to the control's top edge.
int32_t ZorvaPageCache::GetScrollPos(bool vertical, int32_t page) {
    if (page <= 0) return vertical ? scrollY : scrollX;
    return vertical ? VwPageTop(page) : 0;
}

// The maximum reported is the full content extent, not the largest position; Scroll subtracts the
// control size itself.
bool ZorvaPageCache::GetScrollRange(bool vertical, int32_t* max, int32_t* line, int32_t* pageSize) {
    if (!max || !line || !pageSize) return false;
    *max = *line = *pageSize = 0;
    if (vertical) {
        *max = VwContentH();
        *pageSize = ctrlH;
    } else {
        *max = VwContentW();
        *pageSize = ctrlW;
        // Maxima set by CalcMaxima take precedence over the table width, and they come from
        // unturned page widths.
        if (maxPageW > 0) *max = PixelRound(maxPageW * EffZoom()) + 2 * margin;
    }
    *line = 40;
    return true;
}

// Tests the pages in order and converts the point on the first one that contains it. A point in a
// gap or margin returns false with all outputs 0.
bool ZorvaPageCache::ClientToPage(int32_t x, int32_t y, int32_t& page, double& px, double& py) {
    page = 0;
    px = py = 0;
    if (!VwEnsureGeo()) return false;
    const float z = EffZoom();
    for (int32_t p = 1; p <= geoPageCount; ++p) {
        int32_t w, h;
        if (!VwPageSizePx(p, w, h)) continue;
        const int64_t T = static_cast<int64_t>(VwPageTop(p)) - scrollY;
        // Centres the page but never places it left of the margin: with margin 10, a 600 pixel
        // page starts at 200 in a control of 1000, and at 10 rather than 5 in one of 610.
        const int64_t L = std::max<int64_t>(margin, (static_cast<int64_t>(ctrlW) - w) / 2) - scrollX;
        // Right and bottom edges are exclusive, so a page of width w owns exactly the offsets 0 to
        // w - 1.
        if (!(T <= y && y < T + h && L <= x && x < L + w)) continue;
        const float dx = static_cast<float>(x - L);
        const float dy = static_cast<float>(y - T);
        double W, H;
        PageSizePt(p, W, H);
        const float fw = static_cast<float>(w), fh = static_cast<float>(h);
        // Undoes the turn, then flips y, since page points count up from the bottom. Mirrored axes
        // use size - 1 because the input is a pixel index: turned by 180 with width 600, offset
        // 599 maps to x = 0.
        switch (rotation) {
            case 90:
                px = static_cast<double>(dy / z);
                py = H - static_cast<double>((fw - 1 - dx) / z);
                break;
            case 180:
                px = static_cast<double>((fw - 1 - dx) / z);
                py = H - static_cast<double>((fh - 1 - dy) / z);
                break;
            case 270:
                px = static_cast<double>((fh - 1 - dy) / z);
                py = H - static_cast<double>(dx / z);
                break;
            default:
                px = static_cast<double>(dx / z);
                py = H - static_cast<double>(dy / z);
                break;
        }
        page = p;
        return true;
    }
    return false;
}

// Takes x and y as offsets from the current page's own top-left corner; scrolling, margins and
// rotation play no part. Returns 0 when the current page does not exist.
int32_t ZorvaPageCache::PixToPDF(int32_t x, int32_t y, double* px, double* py) const {
    double W, H;
    if (!PageSizePt(currentPage, W, H)) return 0;
    const float z = EffZoom();
    if (px) *px = static_cast<double>(static_cast<float>(x) / z);
    if (py) *py = H - static_cast<double>(static_cast<float>(y) / z);
    return currentPage;
}

// Leaves x and y untouched when the page does not exist.
bool ZorvaPageCache::GetPagePos(int32_t page, int32_t& x, int32_t& y) const {
    if (page < 1 || page > PageCount()) return false;
    x = margin - scrollX;
    y = PlainPageTop(page) - scrollY;
    return true;
}

int32_t ZorvaPageCache::GetPageMatrix(int32_t* x, int32_t* y, int32_t* w, int32_t* h, double* m) const {
    double W, H;
    if (!PageSizePt(currentPage, W, H)) return 0;
    const float z = EffZoom();
    const int32_t px = margin - scrollX;
    const int32_t py = PlainPageTop(currentPage) - scrollY;
    if (x) *x = px;
    if (y) *y = py;
    if (w) *w = PixelRound(W * z);
    if (h) *h = PixelRound(H * z);
    // Scale and offset only: the matrix has no y flip and no rotation, matching the plain layout
    // that supplies its offsets.
    if (m) {
        m[0] = z;
        m[1] = 0;
        m[2] = 0;
        m[3] = z;
        m[4] = px;
        m[5] = py;
    }
    return currentPage;
}

namespace {

// Where page p lies in the control as painted: left and top edges, and its
// displayed (turned) size.
struct PagePlace {
    float left = 0, top = 0, w = 0, h = 0;
    double W = 0, H = 0;
};

// Uses the same centring and scroll arithmetic as ClientToPage, so a selection lines up with hit
// testing. Both must change together.
bool PlaceOf(ZorvaPageCache& cache, int32_t p, PagePlace& place) {
    int32_t w, h;
    if (!cache.PageSizePt(p, place.W, place.H) || !cache.VwPageSizePx(p, w, h)) return false;
    const int64_t top = static_cast<int64_t>(cache.VwPageTop(p)) - cache.scrollY;
    const int64_t left =
        std::max<int64_t>(cache.margin, (static_cast<int64_t>(cache.ctrlW) - w) / 2) - cache.scrollX;
    place.left = static_cast<float>(left);
    place.top = static_cast<float>(top);
    place.w = static_cast<float>(w);
    place.h = static_cast<float>(h);
    return true;
}

}  // namespace

// There is no hit test, so a drag that leaves the page still converts, to points outside its
// bounds. It works on edges rather than pixel indices, hence no size - 1 as in ClientToPage.
bool ZorvaPageCache::ClientToPagePoint(int32_t p, float x, float y, double& px, double& py) {
    px = py = 0;
    PagePlace pl;
    if (!PlaceOf(*this, p, pl)) return false;
    const float z = EffZoom();
    const float dx = x - pl.left, dy = y - pl.top;
    float u, v;  // unturned page offsets from the top-left corner, points
    switch (rotation) {
        // Turned by 90, a 612 x 792 page at zoom 1 is 792 wide. Its top-right corner, dx = 792 and
        // dy = 0, gives u = 0 and v = 0, the top-left of the unturned page.
        case 90: u = dy / z; v = (pl.w - dx) / z; break;
        case 180: u = (pl.w - dx) / z; v = (pl.h - dy) / z; break;
        case 270: u = (pl.h - dy) / z; v = dx / z; break;
        default: u = dx / z; v = dy / z; break;
    }
    px = static_cast<double>(u);
    py = pl.H - static_cast<double>(v);
    return true;
}

bool ZorvaPageCache::PagePointToClient(int32_t p, double px, double py, double& x, double& y) {
    x = y = 0;
    PagePlace pl;
    if (!PlaceOf(*this, p, pl)) return false;
    const double z = EffZoom();
    const double u = px * z, v = (pl.H - py) * z;
    double dx, dy;
    // The exact inverse of the cases in ClientToPagePoint; a change to one switch needs the
    // matching change in the other.
    switch (rotation) {
        case 90: dx = pl.w - v; dy = u; break;
        case 180: dx = pl.w - u; dy = pl.h - v; break;
        case 270: dx = v; dy = pl.h - u; break;
        default: dx = u; dy = v; break;
    }
    x = pl.left + dx;
    y = pl.top + dy;
    return true;
}

void ZorvaPageCache::SelRect(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom) const {
    left = std::min(downX, dragX);
    right = std::max(downX, dragX);
    top = std::min(downY, dragY);
    bottom = std::max(downY, dragY);
}

bool ZorvaPageCache::SelectionInPoints(double& x1, double& y1, double& x2, double& y2) {
    x1 = y1 = x2 = y2 = 0;
    int32_t l, t, r, b;
    SelRect(l, t, r, b);
    double ax, ay, bx, by;
    // Both corners are measured against the current page, whichever page the drag crossed.
    if (!ClientToPagePoint(currentPage, static_cast<float>(l), static_cast<float>(t), ax, ay) ||
        !ClientToPagePoint(currentPage, static_cast<float>(r), static_cast<float>(b), bx, by))
        return false;
    // A turned view swaps which corner is which.
    x1 = std::min(ax, bx);
    x2 = std::max(ax, bx);
    y1 = std::min(ay, by);
    y2 = std::max(ay, by);
    return true;
}

void ZorvaPageCache::SelectRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    downX = x1;
    downY = y1;
    dragX = x2;
    dragY = y2;
    hasSelection = true;
    buttonDown = false;
}

// Adds the caller's scroll, not the stored scrollY, and searches the plain layout. With gap 10 and
// pages 100 and 200 high, position 115 lies in the gap and gives 0, while 120 gives page 2.
int32_t ZorvaPageCache::GetPageAt(int32_t y, int32_t scroll) const {
    const TRuzuvAduDoc* doc = Doc();
    if (!doc) return 0;
    const int64_t at = static_cast<int64_t>(y) + scroll;
    const double z = EffZoom();
    int64_t top = gap;
    const int32_t n = static_cast<int32_t>(doc->content.pages.size());
    for (int32_t p = 1; p <= n; ++p) {
        const int64_t h = PixelRound(doc->content.pages[static_cast<size_t>(p - 1)]->height * z);
        if (top <= at && at < top + h) return p;
        top += h + gap;
    }
    return 0;
}

// Mode 0 fits the width, 1 the height and 2 the box; a box side of 0 that the mode needs falls
// back to the zoom. In mode 2 a 612 x 792 page in a 306 x 792 box scales by 0.5 to 306 x 396.
void CalcPagePixelSize(double W, double H, int32_t mode, int32_t width, int32_t height, float zoom,
                       int32_t& outW, int32_t& outH) {
    outW = outH = 0;
    if (!(W > 0) || !(H > 0)) return;
    double scale = zoom > 0 ? zoom : 1.0;
    if (mode == 0 && width != 0)
        scale = width / W;
    else if (mode == 1 && height != 0)
        scale = height / H;
    else if (mode == 2 && width != 0 && height != 0)
        scale = std::min(width / W, height / H);
    outW = PixelRound(W * scale);
    outH = PixelRound(H * scale);
}

}  // namespace zorva
