/*
 * Holds the viewer's arithmetic for pages, scrolling, zoom, rotation and panel layout, and applies
 * it to the page cache. The functions of the first namespace work on plain numbers and keep no
 * state. Those of the second take the cache, read its current page, zoom or page tops, compute a
 * target with the first group and hand it to the cache. Scroll positions belong to the caller:
 * they come in through x and y, and the position the cache settles on is written back.
 * Intermediate sums are mostly made in 64 bits and clamped, so extreme positions do not wrap
 * around.
 */
#include "viewer/viewer_rules.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/number_text.h"
#include "zorva/ras.h"

namespace zorva::viewerwin {

namespace {

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// The upper limit is applied last, so a count of 0 gives 0 and not 1.
int ClampPage(int page, int count) { return std::min(std::max(page, 1), count); }

int NavClamped(int command, int current, int count) {
    // 64 bits wide so that stepping past INT_MAX cannot overflow before the clamp. An unknown
    // command yields the current page, clamped.
    int64_t page = current;
    switch (command) {
        case 101:
            page = 1;
            break;
        case 102:
            page = int64_t{current} - 1;
            break;
        case 103:
            page = int64_t{current} + 1;
            break;
        case 104:
            page = count;
            break;
        default:
            break;
    }
    return ClampPage(ClampToInt(page), count);
}

// Keeps the relative place between two page tops. With y 1500 between 1000 and 2000, t is 0.5, and
// new tops of 2000 and 4000 give 3000. Equal or reversed old tops leave t at 0, which lands on the
// new top.
int64_t ReanchorScrollY(int64_t y, int64_t oldTop, int64_t oldNextTop, int64_t newTop, int64_t newNextTop) {
    double t = 0;
    if (oldTop < oldNextTop) {
        t = static_cast<double>(y - oldTop) / static_cast<double>(oldNextTop - oldTop);
        t = std::clamp(t, 0.0, 1.0);
    }
    return newTop + RoundHalfEven(static_cast<double>(newNextTop - newTop) * t);
}

// Returns whole steps and the remainder to carry over. A delta of 120 gives 4800 / 120 = 40 steps;
// a delta of 1 gives none and carries 40, so the third such event makes one step. Division
// truncates towards zero, so the remainder keeps the direction of the movement.
std::pair<int, int> WheelAccum(int accumulator, int delta) {
    const int a = ClampToInt(int64_t{accumulator} + int64_t{delta} * 40);
    return {a / 120, a % 120};
}

int SinglePageWheelStep(int direction) { return direction >= 0 ? -1 : 1; }

// Returns the new position, not a difference. End asks for the largest int and relies on the page
// cache to clamp it. An unknown key returns y unchanged, which KeyScroll uses to recognise scroll
// keys.
int64_t KeyScrollDelta(int key, int64_t y) {
    switch (key) {
        case kKeyPageUp:
            return y - 600;
        case kKeyPageDown:
            return y + 600;
        case kKeyEnd:
            return 2147483647;
        case kKeyHome:
            return 0;
        case kKeyLineUp:
            return y - 40;
        case kKeyLineDown:
            return y + 40;
        default:
            return y;
    }
}

// The next page comes first. Page 1 yields a neighbour 0, which the caller has to skip.
std::vector<int> PrefetchNeighbors(int page) { return {page + 1, page - 1}; }

double ZoomBy(double zoom, double factor) {
    // A zoom that is zero, negative or NaN counts as 1. The result stays within 0.1 and 8: 7 times
    // 1.25 is 8.75 and becomes 8.
    double z = (zoom > 0 ? zoom : 1.0) * factor;
    if (z < 0.1) z = 0.1;
    if (z > 8.0) z = 8.0;
    return z;
}

// The two factors are reciprocal, so one step in and one step out return to the same zoom, unless
// a limit was hit.
double WheelZoomFactor(int direction) { return direction > 0 ? 1.25 : 0.8; }

int RotateDeg(int rotation, int delta) {
    // C++ remainders keep the sign, hence the second step: 0 turned by -90 gives 270, and 270
    // turned by 90 gives 0.
    const int64_t r = ((int64_t{rotation} + delta) % 360 + 360) % 360;
    return static_cast<int>(r);
}

int RotateDegForCmd(int command) {
    if (command == 140) return -90;
    if (command == 141) return 90;
    return 0;
}

int PageScaleForCmd(int command) {
    switch (command) {
        case 120:
            return 0;
        case 121:
            return 1;
        case 122:
            return 2;
        default:
            // -1 marks a command that is no scale command, since 0 is a valid mode.
            return -1;
    }
}

int PageLayoutValue(bool singlePage) { return singlePage ? 0 : 1; }

// The content follows the pointer, so the position moves the other way: start 100, pressed at 50
// and now at 80 gives 70.
std::pair<int, int> PanScrollPos(int startX, int startY, int pressX, int pressY, int curX, int curY) {
    return {ClampToInt(int64_t{startX} + pressX - curX), ClampToInt(int64_t{startY} + pressY - curY)};
}

bool DragPastThreshold(int x0, int y0, int x1, int y1) {
    // Each axis is tested by itself: a move of (2, 2) is still a click, (3, 0) is a drag.
    return std::abs(int64_t{x1} - x0) >= 3 || std::abs(int64_t{y1} - y0) >= 3;
}

int CurrPageAtScroll(int y, int firstPage, const std::vector<int>& tops, const std::vector<int>& heights,
                     int fallback) {
    return CurrPageAtScrollH(y, firstPage, tops, heights, 0, fallback);
}

int CurrPageAtScrollH(int y, int firstPage, const std::vector<int>& tops, const std::vector<int>&,
                      int viewHeight, int) {
    // The page is judged a third of the way down the view, so a page becomes current before its
    // top reaches the upper edge. A height of 0 probes at y itself.
    const int64_t probe = viewHeight > 0 ? int64_t{y} + viewHeight / 3 : int64_t{y};
    int64_t best = -1;
    for (size_t i = 0; i < tops.size(); ++i)
        if (tops[i] <= probe) best = static_cast<int64_t>(i);
    if (best < 0) return firstPage;
    return ClampToInt(firstPage + best);
}

MainLayout ComputeMainLayout(int width, int height, bool bookmarks, bool thumbnails, bool find) {
    MainLayout l;
    const int h = height - kToolbarHeight;
    int d = 0;
    if (bookmarks || thumbnails) {
        // Only one side panel fits; the bookmarks win when both flags are set.
        l.panelKind = bookmarks ? 1 : 2;
        d = bookmarks ? kBookmarksPanelWidth : kThumbsPanelWidth;
        l.panel = {0, kToolbarHeight, d, h};
    }
    l.pageArea = {d, kToolbarHeight, width - d, h};
    if (find) {
        l.findVisible = true;
        l.find = FindEditRect(width);
    }
    return l;
}

// Centres a box 22 high: top 0 and bottom 40 give 9. The result is at least 1, even in a bar lower
// than the box.
int PageBoxY(int top, int bottom) { return std::max(top + (bottom - top - 22) / 2, 1); }

// Anchored to the right edge with 24 pixels left free: a width of 1000 puts the field from 752 to
// 976.
Rect FindEditRect(int width) { return {width - 248, 44, 224, 22}; }

PanelFlags NormalizePanels(PanelFlags flags) {
    if (flags.bookmarks && flags.thumbnails) flags.thumbnails = false;
    return flags;
}

// Showing one panel hides the other, so the two are never switched on together here. Commands
// other than 150 and 151 just normalise the flags.
PanelFlags TogglePanel(int command, PanelFlags flags) {
    if (command == 151) {
        if (flags.thumbnails) return {flags.bookmarks, false};
        return {false, true};
    }
    if (command == 150) {
        if (flags.bookmarks) return {false, flags.thumbnails};
        return {true, false};
    }
    return NormalizePanels(flags);
}

// A document with bookmarks opens with the outline in place of the thumbnails; without them the
// outline closes and the thumbnails stay as they were.
PanelFlags OpenDocPanels(bool hasBookmarks, PanelFlags flags) {
    if (hasBookmarks) return {true, false};
    return {false, flags.thumbnails};
}

// Reads a page number typed by the user, decimal or, after 0x, x or $, hexadecimal: "12" gives 12,
// "$10" gives 16. Returns 0 for anything unusable, which is never a page: empty text, a stray
// character, a negative number or one above INT_MAX.
int PageEditTarget(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        base = 16;
        text.remove_prefix(2);
    } else if (!text.empty() && (text.front() == '$' || text.front() == 'x' || text.front() == 'X')) {
        base = 16;
        text.remove_prefix(1);
    }
    if (text.empty()) return 0;
    int64_t value = 0;
    for (char c : text) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 0;
        value = value * base + digit;
        // Checked after each digit, so the next multiplication cannot overflow 64 bits however
        // long the text is.
        if (value > int64_t{INT_MAX} + 1) return 0;
    }
    if (negative) value = -value;
    if (value > INT_MAX || value < 1) return 0;
    return static_cast<int>(value);
}

}  // namespace zorva::viewerwin

namespace zorva::viewercore {

namespace {

int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

int PageTop(void* cache, int page) { return rasGetScrollPos(cache, 1, page); }

bool PageValid(void* cache, int page) {
    int w = 0;
    int h = 0;
    return PagePixelSize(cache, page, &w, &h);
}

}  // namespace

// The page-info record holds the height at byte 44 and the width at byte 48.
bool PagePixelSize(void* cache, int page, int* width, int* height) {
    ZorvaRasTile info{};
    info.structSize = 88;
    if (!rasGetPageInfo(cache, page, &info)) return false;
    int32_t h = 0;
    int32_t w = 0;
    std::memcpy(&h, reinterpret_cast<const unsigned char*>(&info) + 44, 4);
    std::memcpy(&w, reinterpret_cast<const unsigned char*>(&info) + 48, 4);
    // The outputs are written only for a positive size; on failure the caller's values stay
    // untouched.
    if (w <= 0 || h <= 0) return false;
    *width = w;
    *height = h;
    return true;
}

bool DisplayedPageSize(void* cache, int page, int* width, int* height) {
    int w = 0;
    int h = 0;
    if (!cache || !PagePixelSize(cache, page, &w, &h)) return false;
    const int r = rasGetRotate(cache);
    // A quarter turn exchanges the sides of the page.
    if (r == 90 || r == 270) std::swap(w, h);
    *width = w;
    *height = h;
    return true;
}

// Finds the last page with a size without knowing the count, provided valid pages run without gaps
// from 1. With 10 pages the probes 2, 4 and 8 succeed and 16 fails; then 12 fails, 10 succeeds and
// 11 fails, so 10 is returned.
int LastValidPage(void* cache) {
    if (!cache || !PageValid(cache, 1)) return 0;
    int good = 1;
    int64_t probe = 2;
    while (true) {
        if (!PageValid(cache, static_cast<int>(probe))) break;
        good = static_cast<int>(probe);
        // Stops the doubling: a valid probe at 4194304 is returned as it is.
        if (good > 0x3FFFFF) return good;
        probe *= 2;
    }
    int64_t bad = probe;
    while (good + 1 < bad) {
        const int mid = static_cast<int>(good + (bad - good) / 2);
        if (PageValid(cache, mid))
            good = mid;
        else
            bad = mid;
    }
    return good;
}

// Binary search for the first page whose bottom edge is at or below y. With bottoms 800, 1600 and
// 2400, y 900 gives page 2; when no page reaches y, the result is last. A page without a size
// breaks the search off with 1 and leaves ok false.
int FirstPageReaching(void* cache, int last, int y, bool* ok) {
    if (ok) *ok = false;
    int lo = 1;
    int hi = last;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        int w = 0;
        int h = 0;
        if (!DisplayedPageSize(cache, mid, &w, &h)) return 1;
        const int64_t bottom = int64_t{PageTop(cache, mid)} + h;
        if (bottom < y)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (ok) *ok = true;
    return lo;
}

void ScrollTo(void* cache, bool vertical, int code, int* x, int* y) {
    if (!cache) return;
    int cx = x ? *x : 0;
    int cy = y ? *y : 0;
    rasScroll(cache, vertical ? 1 : 0, code, &cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
}

void WheelScroll(void* cache, int delta, int* accumulator, int* x, int* y) {
    if (!cache || !accumulator) return;
    // The remainder is stored even when no step is complete, so that small wheel movements add up.
    const auto [steps, remainder] = viewerwin::WheelAccum(*accumulator, delta);
    *accumulator = remainder;
    if (steps == 0) return;
    int cx = x ? *x : 0;
    int cy = ClampToInt(int64_t{y ? *y : 0} - steps);
    rasScroll(cache, 1, kScrollSet, &cx, &cy);
    if (y) *y = cy;
}

bool KeyScroll(void* cache, int key, int* x, int* y) {
    // Probes the rule with -1: no scroll key maps -1 to itself, so an unchanged value means the
    // key is not for scrolling.
    const bool scrollKey = viewerwin::KeyScrollDelta(key, -1) != -1;
    if (!scrollKey) return false;
    if (cache && y) {
        int cy = ClampToInt(viewerwin::KeyScrollDelta(key, *y));
        int cx = x ? *x : 0;
        rasScroll(cache, 1, kScrollSet, &cx, &cy);
        if (x) *x = cx;
        *y = cy;
    }
    return true;
}

void PanScroll(void* cache, int startX, int startY, int pressX, int pressY, int curX, int curY, int* x,
               int* y) {
    if (!cache || !x || !y) return;
    // Reckoned from where the drag began, not from the last move, so clamping at an edge does not
    // build up an offset.
    auto [px, py] = viewerwin::PanScrollPos(startX, startY, pressX, pressY, curX, curY);
    rasScroll(cache, 0, kScrollDrag, &px, &py);
    rasScroll(cache, 1, kScrollDrag, &px, &py);
    *x = px;
    *y = py;
}

void GoPage(void* cache, int page, int pageCount, bool singlePage, int* x, int* y) {
    if (!cache) return;
    const int target = viewerwin::ClampPage(page, pageCount);
    if (singlePage) {
        rasSetCurrPage(cache, target);
        if (x) *x = 0;
        if (y) *y = 0;
        return;
    }
    // Measured from the top of page 1, so the gap above page 1 shows above the target as well:
    // tops of 14 and 3214 give 3200.
    int cy = std::max(PageTop(cache, target) - PageTop(cache, 1), 0);
    int cx = x ? *x : 0;
    rasScroll(cache, 1, kScrollSet, &cx, &cy);
    if (x) *x = cx;
    if (y) *y = cy;
}

namespace {

// New control size with the reader's place kept: the tops of the current
// page and the next are read before change (a zoom, scale mode or turn)
// and again after it, so that a view halfway down a page stays halfway
// down that page.
template <typename Change>
void ViewSizeAround(void* cache, int width, int height, int* x, int* y, Change&& change) {
    const int64_t y0 = y ? *y : 0;
    const int p = rasGetCurrPage(cache);
    const int64_t t1 = PageTop(cache, 1);
    const int64_t tp = PageTop(cache, p);
    const int64_t tn = PageTop(cache, p + 1);
    change();
    rasInitBaseObjects(cache, width, height, 0);
    const int64_t tp2 = PageTop(cache, p);
    const int64_t tn2 = PageTop(cache, p + 1);
    // Tops of 14, 1014 and 2014 with y 1500 make the anchors 1000 and 2000, halfway; if the later
    // tops are 2014 and 4014, the new position is 3000.
    const int64_t ny = viewerwin::ReanchorScrollY(y0, std::max<int64_t>(tp - t1, 0), tn - t1,
                                                  std::max<int64_t>(tp2 - t1, 0), tn2 - t1);
    int cx = x ? *x : 0;
    int cy = ClampToInt(ny);
    rasScroll(cache, 1, kScrollSet, &cx, &cy);
    if (y) *y = cy;
}

}  // namespace

void ViewSize(void* cache, int width, int height, int* x, int* y) {
    if (!cache) return;
    ViewSizeAround(cache, width, height, x, y, [] {});
}

void ZoomBy(void* cache, double factor, int width, int height, int* x, int* y) {
    if (!cache || !x || !y) return;
    const double zoom = viewerwin::ZoomBy(rasGetCurrZoom(cache), factor);
    ViewSizeAround(cache, width, height, x, y, [&] {
        // Throwaway coordinates: the real position is worked out after the zoom, from the page
        // tops.
        int sx = 0;
        int sy = 0;
        rasZoom(cache, &sx, &sy, static_cast<float>(zoom));
    });
}

void ZoomActual(void* cache, int width, int height, int* x, int* y) {
    if (!cache) return;
    ViewSizeAround(cache, width, height, x, y, [&] {
        int sx = 0;
        int sy = 0;
        rasZoom(cache, &sx, &sy, 1.0f);
    });
}

void SetScale(void* cache, int mode, int width, int height, int* x, int* y) {
    if (!cache) return;
    ViewSizeAround(cache, width, height, x, y, [&] { rasSetPageScale(cache, mode); });
}

// Returns the new angle for the caller to keep; a null cache returns the old one.
int Rotate(void* cache, int rotation, int delta, int width, int height, int* x, int* y) {
    if (!cache) return rotation;
    const int r = viewerwin::RotateDeg(rotation, delta);
    ViewSizeAround(cache, width, height, x, y, [&] { rasSetRotate(cache, r); });
    return r;
}

bool ToggleLayout(void* cache, bool singlePage, int pageCount, int* x, int* y) {
    if (!cache) return singlePage;
    // Read before the layout changes, so that the same page can be shown again in the new layout.
    const int page = rasGetCurrPage(cache);
    const bool next = !singlePage;
    rasSetPageLayout(cache, viewerwin::PageLayoutValue(next));
    GoPage(cache, page, pageCount, next, x, y);
    return next;
}

ScrollInfo ComputeScrollInfo(void* cache, bool vertical, int pos) {
    ScrollInfo info;
    if (!cache) {
        info.pos = pos;
        return info;
    }
    int content = 0;
    int line = 0;
    int visible = 0;
    rasGetScrollRange(cache, vertical ? 1 : 0, &content, &line, &visible);
    info.max = content;
    info.pageSize = visible;
    info.line = line;
    info.horizontal = !vertical;
    // Largest position offered: content 2000 with 500 visible gives 1501. Content smaller than the
    // view would go negative and is held at 0.
    int64_t limit = visible > 0 ? int64_t{content} - visible + 1 : int64_t{content};
    limit = std::max<int64_t>(limit, 0);
    if (pos < 0)
        info.pos = 0;
    else if (pos > limit)
        info.pos = ClampToInt(limit);
    else
        info.pos = pos;
    return info;
}

// In continuous layout this is the first page whose bottom reaches y, not the page a third of the
// way down that the frame renderer picks. The cache's own current page serves in single page
// layout and when the search fails.
int CurrentPage(void* cache, int pageCount, int y, bool singlePage) {
    if (!cache) return 1;
    const int cur = std::max(rasGetCurrPage(cache), 1);
    if (singlePage) return cur;
    const int last = LastValidPage(cache);
    int hi;
    // The smaller of the two counts limits the search when both are known, otherwise the one that
    // is positive.
    if (last > 0 && pageCount > 0)
        hi = std::min(last, pageCount);
    else if (pageCount <= 0)
        hi = last;
    else
        hi = pageCount;
    if (hi <= 0) return cur;
    bool ok = false;
    const int lo = FirstPageReaching(cache, hi, y, &ok);
    int w = 0;
    int h = 0;
    if (ok && DisplayedPageSize(cache, lo, &w, &h)) return lo;
    return cur;
}

void PrefetchNeighbours(void* cache) {
    if (!cache) return;
    for (int page : viewerwin::PrefetchNeighbors(rasGetCurrPage(cache)))
        if (page >= 1) rasPrefetchPage(cache, page);
}

}  // namespace zorva::viewercore
