/*
 * Works out where page thumbnails sit in a vertical strip and turns strip positions back into page
 * numbers, label boxes and scroll values. The first half is pure arithmetic on pixel positions and
 * page sizes. The second half feeds that arithmetic, taking tops and content height from a page
 * cache and page sizes from a document. Neither half keeps state, so the caller holds the scroll
 * position.
 */
#include "viewer/viewer_thumbs.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "zorva/pdf.h"
#include "zorva/ras.h"

namespace zorva::viewerwin {

int ThumbStripWidth(int clipWidth) { return clipWidth <= 15 ? kThumbsPanelWidth : clipWidth; }

int ThumbPageWidth(int stripWidth) { return stripWidth < 21 ? 8 : stripWidth - 12; }

// Scales by width and rounds to the nearest pixel: 612 x 792 at pageW 160 gives 207. The negated
// comparisons also catch NaN, and the INT_MAX test must precede the cast, which is undefined for
// values out of range.
int ThumbPageHeight(double width, double height, int pageW) {
    if (!(width > 0)) width = 612;
    if (!(height > 0)) height = 792;
    const double h = std::trunc(height * pageW / width + 0.5);
    if (!(h < INT_MAX)) return INT_MAX;
    return std::max(static_cast<int>(h), 1);
}

panels::ThumbLayout ComputeThumbLayout(int stripWidth, const std::vector<std::pair<double, double>>& sizes) {
    panels::ThumbLayout l;
    l.pageW = ThumbPageWidth(stripWidth);
    // The running top is 64-bit, so a very long document saturates at INT_MAX instead of wrapping.
    // Two 612 x 792 pages in a strip of 172 get tops 24 and 255 and contentH 486.
    int64_t y = kThumbGap;
    for (const auto& [w, h] : sizes) {
        const int th = ThumbPageHeight(w, h, l.pageW);
        l.tops.push_back(static_cast<int>(std::min<int64_t>(y, INT_MAX)));
        l.heights.push_back(th);
        y += int64_t{th} + kThumbGap;
    }
    l.contentH = static_cast<int>(std::min<int64_t>(y, INT_MAX));
    return l;
}

int ThumbHitPage(int y, const std::vector<int>& tops) {
    if (tops.empty() || y < tops.front()) return 1;
    for (size_t i = 0; i < tops.size(); ++i) {
        // A slot reaches down to the next top, so the gap below a thumbnail still belongs to it:
        // with tops 24 and 255, y 254 is page 1.
        const int64_t next = i + 1 < tops.size() ? tops[i + 1] : int64_t{INT_MAX};
        if (tops[i] <= y && y < next) return static_cast<int>(i) + 1;
    }
    return static_cast<int>(tops.size());
}

ThumbNumber ThumbNumberGeom(int bottom, int scrollY, int width, int viewHeight) {
    ThumbNumber n;
    const int64_t y = int64_t{bottom} - scrollY;
    n.visible = y >= 0 && y <= int64_t{viewHeight} + kThumbGap;
    // The lower bound leaves room to subtract the label height below without overflow.
    const int yy = static_cast<int>(std::clamp<int64_t>(y, INT_MIN + kThumbLabelHeight, INT_MAX));
    n.left = 0;
    n.top = yy - kThumbLabelHeight;
    n.right = width;
    n.bottom = yy;
    return n;
}

int ThumbWheelScrollY(int y, int delta) {
    // Division truncates toward zero, so a delta under 120 either way moves nothing; 240 takes y
    // from 300 to 180.
    return static_cast<int>(std::clamp<int64_t>(int64_t{y} - int64_t{delta / 120} * 60, INT_MIN, INT_MAX));
}

}  // namespace zorva::viewerwin

namespace zorva::viewercore {

namespace {

// Needs a non-negative pageCount because of the cast to size_t; both callers return early below 1.
std::vector<int> ThumbTops(void* thumbCache, int pageCount) {
    std::vector<int> tops;
    tops.reserve(static_cast<size_t>(pageCount));
    for (int page = 1; page <= pageCount; ++page) tops.push_back(rasGetScrollPos(thumbCache, 1, page));
    return tops;
}

}  // namespace

int ThumbHitPage(void* thumbCache, int pageCount, int y) {
    if (!thumbCache || pageCount < 1) return 1;
    return viewerwin::ThumbHitPage(y, ThumbTops(thumbCache, pageCount));
}

void ThumbSize(void* thumbCache, int width, int height) {
    if (!thumbCache) return;
    rasSetPageScale(thumbCache, 0);
    rasInitBaseObjects(thumbCache, width, height, 0);
}

std::vector<ThumbLabel> ThumbNumberStrips(void* thumbCache, int pageCount, int scrollY, int width,
                                          int viewHeight) {
    std::vector<ThumbLabel> labels;
    if (!thumbCache || pageCount < 1) return labels;
    const std::vector<int> tops = ThumbTops(thumbCache, pageCount);
    int content = 0;
    int line = 0;
    int visible = 0;
    rasGetScrollRange(thumbCache, 1, &content, &line, &visible);
    for (int page = 1; page <= pageCount; ++page) {
        // tops is 0-based, so index page is the following page's top. The last page has none and
        // ends at the content height.
        const int bottom = page < pageCount ? tops[static_cast<size_t>(page)] : content;
        const viewerwin::ThumbNumber n = viewerwin::ThumbNumberGeom(bottom, scrollY, width, viewHeight);
        labels.push_back({page, n.visible, n.left, n.top, n.right, n.bottom});
    }
    return labels;
}

void ThumbWheelScroll(void* thumbCache, int delta, int* y) {
    if (!thumbCache || !y) return;
    // Scratch value: rasScroll takes both axes, but the strip keeps only y.
    int cx = 0;
    int cy = viewerwin::ThumbWheelScrollY(*y, delta);
    rasScroll(thumbCache, 1, kScrollSet, &cx, &cy);
    *y = cy;
}

ScrollInfo ComputeThumbScrollInfo(void* thumbCache, int pos) {
    ScrollInfo info = ComputeScrollInfo(thumbCache, true, pos);
    info.horizontal = false;
    return info;
}

viewerwin::panels::ThumbLayout BuildThumbLayout(void* pdf, int pageCount, int stripWidth) {
    std::vector<std::pair<double, double>> sizes;
    // Opening a page past the document's end would append blank pages.
    const int existing = pdf ? pdfGetPageCount(pdf) : 0;
    // Each page gets an entry even when it cannot be opened, so index i stays page i + 1 in the
    // layout.
    for (int page = 1; page <= pageCount; ++page) {
        double w = 612;
        double h = 792;
        if (page <= existing && pdfEditPage(pdf, page)) {
            w = pdfGetPageWidth(pdf);
            h = pdfGetPageHeight(pdf);
            pdfEndPage(pdf);
        }
        sizes.emplace_back(w, h);
    }
    return viewerwin::ComputeThumbLayout(stripWidth, sizes);
}

}  // namespace zorva::viewercore
