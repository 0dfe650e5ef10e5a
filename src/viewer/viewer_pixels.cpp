/*
 * Draws the visible pages of an open document into one frame buffer held by a PixelSource. A
 * caller creates the source, gives it a size and then renders for a scroll position; without a
 * size the render refuses. A render settles the position with the page cache, works out which
 * pages touch the frame, renders those that have no bitmap yet and copies the bitmaps over a fresh
 * background. Page bitmaps hold red, green, blue, and the frame's own byte order is applied during
 * the copy. Inverting a selection changes the finished frame, so it has to be repeated after each
 * render.
 */
#include "viewer/viewer_pixels.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "viewer/viewer_rules.h"
#include "zorva/ras.h"

namespace zorva::viewercore {

namespace {

// A page that is visible in the frame being built.
struct VisPage {
    int page = 0;
    // Frame coordinates of the page's top left corner, negative when the page starts left of or
    // above the frame.
    int x = 0;
    int y = 0;
    // Displayed size, already swapped for a quarter turn.
    int width = 0;
    int height = 0;
};

// A page bitmap past this size is not attempted: the allocation alone would
// threaten the host.
constexpr uint64_t kLargestPageBytes = uint64_t{1} << 30;

bool HasAlpha(PixelOrder order) { return order == PixelOrder::RGBA || order == PixelOrder::BGRA; }
bool BlueFirst(PixelOrder order) { return order == PixelOrder::BGR || order == PixelOrder::BGRA; }

void FillBackground(PixelSource& s) {
    // Red sits in the low byte: 0x00112233 gives r 0x33, g 0x22 and b 0x11, stored as 11 22 33 in
    // the blue-first orders.
    const uint8_t r = s.background & 0xFF;
    const uint8_t g = (s.background >> 8) & 0xFF;
    const uint8_t b = (s.background >> 16) & 0xFF;
    const int bpp = BytesPerPixel(s.order);
    uint8_t px[4] = {BlueFirst(s.order) ? b : r, g, BlueFirst(s.order) ? r : b, 255};
    uint8_t* p = s.pixels.data();
    const size_t n = s.pixels.size() / static_cast<size_t>(bpp);
    for (size_t i = 0; i < n; ++i, p += bpp) std::memcpy(p, px, static_cast<size_t>(bpp));
}

// The result points into s.pages, so adding or erasing a page makes it stale; look the page up
// again after a render.
CachedPage* FindPage(PixelSource& s, int page) {
    for (CachedPage& c : s.pages)
        if (c.page == page) return &c;
    return nullptr;
}

// Turns an image of three-byte pixels clockwise. w and h are the size before the turn; after a
// quarter turn the rows are h pixels long.
std::vector<uint8_t> Rotated(const std::vector<uint8_t>& src, int w, int h, int rotation) {
    // The added 360 brings negative angles into range: -90 becomes 270.
    const int r = ((rotation % 360) + 360) % 360;
    if (r == 0) return src;
    std::vector<uint8_t> dst(src.size());
    for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
            int dx;
            int dy;
            int dw;
            if (r == 180) {
                dx = w - 1 - i;
                dy = h - 1 - j;
                dw = w;
            } else if (r == 90) {
                // With w 3 and h 2, the source pixel (0, 0) lands at (1, 0), the top right corner.
                dx = h - 1 - j;
                dy = i;
                dw = h;
            } else {
                // Reached for 270: with w 3 and h 2, the source pixel (0, 0) lands at (0, 2), the
                // bottom left corner.
                dx = j;
                dy = w - 1 - i;
                dw = h;
            }
            const size_t from = (static_cast<size_t>(j) * w + i) * 3;
            const size_t to = (static_cast<size_t>(dy) * dw + dx) * 3;
            std::memcpy(&dst[to], &src[from], 3);
        }
    }
    return dst;
}

// Renders one page into a new cached bitmap; false leaves it background.
bool RenderPage(PixelSource& s, const VisPage& v, float zoom, int rotation) {
    int w = 0;
    int h = 0;
    if (!PagePixelSize(s.cache, v.page, &w, &h)) return false;
    const uint64_t bytes = uint64_t(w) * uint64_t(h) * 3;
    // The second test keeps w * 3 within an int, which is how the row stride is passed on below.
    if (bytes > kLargestPageBytes || uint64_t(w) * 3 > INT32_MAX) return false;
    std::vector<uint8_t> buffer;
    try {
        buffer.assign(static_cast<size_t>(bytes), 255);
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!rasInitMainTile(s.cache, buffer.data(), w, h, w * 3, ZORVA_RAS_RGB)) return false;
    ZorvaRasTile tile{};
    tile.structSize = 88;
    tile.sizeX = static_cast<float>(w);
    tile.sizeY = static_cast<float>(h);
    tile.scale = zoom;
    tile.tileWidth = w;
    tile.tileHeight = h;
    rasLockTileBuffer(s.cache);
    const int ok = rasRenderTile(s.cache, v.page, w, h, 1, 1, &tile);
    rasUnLockTileBuffer(s.cache);
    // The buffer is local to this call, so the cache is given a null one in its place before any
    // return that follows.
    rasInitMainTile(s.cache, nullptr, 0, 0, 0, ZORVA_RAS_RGB);
    if (!ok) return false;

    CachedPage page;
    page.page = v.page;
    page.width = v.width;
    page.height = v.height;
    page.stamp = ++s.stamp;
    // Rendering used the unturned w and h; turning here makes the rows match the displayed size
    // stored above.
    page.pixels = Rotated(buffer, w, h, rotation);
    s.pages.push_back(std::move(page));

    uint64_t total = PixelSourceCachedBytes(&s);
    // The new page has the highest stamp, so it is never the oldest while another page exists, and
    // the lookup after the loop finds it. A single page larger than the budget stays. With a 64
    // MiB budget, pages of 30 and 25 MiB and a new one of 20 make 75; dropping the oldest, say the
    // 30, leaves 45.
    while (total > s.budget && s.pages.size() >= 2) {
        auto oldest =
            std::min_element(s.pages.begin(), s.pages.end(),
                             [](const CachedPage& a, const CachedPage& b) { return a.stamp < b.stamp; });
        total -= oldest->pixels.size();
        s.pages.erase(oldest);
    }
    FindPage(s, v.page)->stamp = ++s.stamp;
    return true;
}

void Compose(PixelSource& s, const CachedPage& c, const VisPage& v) {
    // Source columns and rows cut off by the frame's left and top edges: a page at x -40 is read
    // from its column 40 and written at frame column 0.
    const int sx = std::max(-v.x, 0);
    const int sy = std::max(-v.y, 0);
    if (sx >= c.width || sy >= c.height) return;
    const int dx = std::max(v.x, 0);
    const int dy = std::max(v.y, 0);
    const int cw = std::min(s.width - dx, c.width - sx);
    const int ch = std::min(s.height - dy, c.height - sy);
    if (cw <= 0 || ch <= 0) return;
    const int bpp = BytesPerPixel(s.order);
    const bool blueFirst = BlueFirst(s.order);
    const bool alpha = HasAlpha(s.order);
    for (int row = 0; row < ch; ++row) {
        const uint8_t* from = &c.pixels[(static_cast<size_t>(sy + row) * c.width + sx) * 3];
        uint8_t* to = &s.pixels[static_cast<size_t>(dy + row) * s.stride + static_cast<size_t>(dx) * bpp];
        // The byte orders agree here, so whole rows can be copied at once.
        if (s.order == PixelOrder::RGB) {
            std::memcpy(to, from, static_cast<size_t>(cw) * 3);
            continue;
        }
        for (int i = 0; i < cw; ++i, from += 3, to += bpp) {
            to[0] = blueFirst ? from[2] : from[0];
            to[1] = from[1];
            to[2] = blueFirst ? from[0] : from[2];
            if (alpha) to[3] = 255;
        }
    }
}

}  // namespace

int BytesPerPixel(PixelOrder order) { return HasAlpha(order) ? 4 : 3; }

uint64_t PixelSourceCachedBytes(const PixelSource* source) {
    uint64_t total = 0;
    if (source)
        for (const CachedPage& c : source->pages) total += c.pixels.size();
    return total;
}

void PixelSourceInvalidate(PixelSource* source) {
    if (!source) return;
    source->pages.clear();
    source->valid = false;
}

PixelSource* PixelSourceCreate(void* cache, PixelOrder order, uint32_t background) {
    if (!cache) return nullptr;
    auto* s = new PixelSource;
    s->cache = cache;
    s->order = order;
    s->background = background;
    return s;
}

void PixelSourceDestroy(PixelSource** source) {
    if (!source) return;
    delete *source;
    *source = nullptr;
}

bool PixelSourceResize(PixelSource* source, int width, int height) {
    if (!source || width <= 0 || height <= 0) return false;
    const int bpp = BytesPerPixel(source->order);
    const uint64_t stride = uint64_t(width) * uint64_t(bpp);
    const uint64_t bytes = stride * uint64_t(height);
    // Both products are computed in 64 bits, so an oversized request is refused before anything is
    // narrowed or allocated.
    if (stride > INT32_MAX || bytes > kLargestPageBytes) return false;
    try {
        source->pixels.assign(static_cast<size_t>(bytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Set only after the allocation succeeded, so that the size never describes a buffer that was
    // not obtained.
    source->width = width;
    source->height = height;
    source->stride = static_cast<int>(stride);
    FillBackground(*source);
    return true;
}

bool PixelSourceRender(PixelSource* source, int* x, int* y, Frame* frame) {
    if (!source || !frame || source->width <= 0 || source->height <= 0 || !source->cache ||
        source->pixels.empty())
        return false;
    PixelSource& s = *source;
    void* cache = s.cache;
    int sx = x ? *x : 0;
    int sy = y ? *y : 0;
    rasScroll(cache, 1, kScrollSet, &sx, &sy);
    rasScroll(cache, 0, kScrollSet, &sx, &sy);

    float zoom = rasGetCurrZoom(cache);
    // Written as a negated comparison so that NaN also falls back to 1.
    if (!(zoom > 0)) zoom = 1.0f;
    const int rotation = rasGetRotate(cache);
    // Cached bitmaps fit one zoom and rotation only; a change in either drops them all.
    if (!s.valid || !(zoom == s.zoom) || rotation != s.rotation) {
        s.pages.clear();
        s.valid = true;
        s.zoom = zoom;
        s.rotation = rotation;
    }

    int margin = 14;
    int32_t p1x = 0;
    int32_t p1y = 0;
    // Adding the scroll offset turns the frame position of page 1 into its left margin in the
    // content; 14 serves when no position is available.
    if (rasGetPagePos(cache, 1, &p1x, &p1y)) margin = std::max(0, sx + p1x);

    int w2 = 0;
    int h2 = 0;
    // Pages 1 and 2 sharing one scroll position means the pages are not stacked, so just the
    // current page is drawn.
    const bool single =
        DisplayedPageSize(cache, 2, &w2, &h2) && rasGetScrollPos(cache, 1, 2) == rasGetScrollPos(cache, 1, 1);

    int first = 1;
    if (single) {
        first = std::max(rasGetCurrPage(cache), 1);
    } else {
        first = FirstPageReaching(cache, LastValidPage(cache), sy, nullptr);
    }

    std::vector<VisPage> visible;
    for (int page = first;; ++page) {
        int dw = 0;
        int dh = 0;
        if (!DisplayedPageSize(cache, page, &dw, &dh)) break;
        const int64_t top = int64_t{rasGetScrollPos(cache, 1, page)} - sy;
        // Pages follow one another downwards, so the first one starting below the frame ends the
        // search.
        if (top > s.height) break;
        if (top + dh >= 0) {
            VisPage v;
            v.page = page;
            v.width = dw;
            v.height = dh;
            // Centred, but never left of the margin, then shifted by the scroll offset. With a
            // frame of 1000 and margin 14, a page 600 wide starts at 200 and one 1200 wide at 14,
            // each less sx.
            v.x = std::max((s.width - dw) / 2, margin) - sx;
            v.y = static_cast<int>(top);
            visible.push_back(v);
        }
        if (single || page == INT32_MAX) break;
    }

    // Rendering has a pass of its own because it adds and evicts entries of s.pages; the copying
    // pass looks each page up afresh.
    for (const VisPage& v : visible) {
        if (CachedPage* c = FindPage(s, v.page))
            c->stamp = ++s.stamp;
        else
            RenderPage(s, v, zoom, rotation);
    }

    FillBackground(s);
    std::vector<int> tops;
    std::vector<int> heights;
    std::vector<int> numbers;
    for (const VisPage& v : visible) {
        CachedPage* c = FindPage(s, v.page);
        // A page without a bitmap stays background and is left out of all three lists, which must
        // keep matching indexes.
        if (!c || c->pixels.empty()) continue;
        c->stamp = ++s.stamp;
        Compose(s, *c, v);
        numbers.push_back(v.page);
        tops.push_back(sy + v.y);
        heights.push_back(c->height);
    }

    if (!single && !numbers.empty()) {
        // With first page 1 the result is a 1-based index into numbers, not a page number. At sy
        // 1000 and height 900 the probe is 1300; tops of 400 and 1250 give 2, the second page
        // drawn.
        const int i = viewerwin::CurrPageAtScrollH(sy, 1, tops, heights, s.height, 1);
        if (i >= 1 && i <= static_cast<int>(numbers.size()) && rasGetCurrPage(cache) != numbers[i - 1]) {
            rasSetCurrPage(cache, numbers[i - 1]);
            // Choosing the current page moves the cache to the top; the
            // view stays where it is, so the cache's position follows it.
            rasScroll(cache, 1, kScrollSet, &sx, &sy);
            rasScroll(cache, 0, kScrollSet, &sx, &sy);
        }
    }

    if (x) *x = sx;
    if (y) *y = sy;
    frame->pixels = s.pixels.data();
    frame->width = s.width;
    frame->height = s.height;
    frame->stride = s.stride;
    frame->order = s.order;
    return true;
}

void PixelSourceInvertRect(PixelSource* source, int left, int top, int right, int bottom) {
    if (!source || source->pixels.empty()) return;
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, source->width);
    bottom = std::min(bottom, source->height);
    if (left >= right || top >= bottom) return;
    const int bpp = BytesPerPixel(source->order);
    for (int row = top; row < bottom; ++row) {
        uint8_t* p =
            &source->pixels[static_cast<size_t>(row) * source->stride + static_cast<size_t>(left) * bpp];
        for (int i = left; i < right; ++i, p += bpp) {
            // Only the three colour bytes flip, so a fourth alpha byte keeps its 255. Inverting
            // the same rectangle twice restores it.
            p[0] = static_cast<uint8_t>(~p[0]);
            p[1] = static_cast<uint8_t>(~p[1]);
            p[2] = static_cast<uint8_t>(~p[2]);
        }
    }
}

bool PixelSourceInvertSelection(PixelSource* source, void* cache) {
    if (!source || !cache) return false;
    int32_t rect[4] = {0, 0, 0, 0};
    if (rasGetSelRect(cache, rect) <= 0) return false;
    PixelSourceInvertRect(source, rect[0], rect[1], rect[2], rect[3]);
    return true;
}

}  // namespace zorva::viewercore
