#pragma once

// Geometry of the thumbnail strip: where each page's thumbnail goes, which
// page a point of the strip belongs to, the page-number labels and the
// strip's scrolling.

#include <utility>
#include <vector>

#include "viewer/viewer_rules.h"

namespace zorva::viewerwin::panels {

// The strip's geometry: each thumbnail's top and height (page order), the
// total height and the thumbnail width.
struct ThumbLayout {
    std::vector<int> tops;
    std::vector<int> heights;
    int contentH = 0;
    int pageW = 0;
};

}  // namespace zorva::viewerwin::panels

namespace zorva::viewerwin {

inline constexpr int kThumbGap = 24;          // above the first and after each thumbnail
inline constexpr int kThumbLeft = 6;          // x of every thumbnail in the strip
inline constexpr int kThumbLabelHeight = 21;  // page number in the gap below
inline constexpr int kThumbCacheImages = 64;  // thumbnails kept at once

// Width of the strip for a clip view width (172 when it is 15 or less).
int ThumbStripWidth(int clipWidth);
// Thumbnail width in a strip of that width: width - 12, 8 below 21.
int ThumbPageWidth(int stripWidth);
// Thumbnail height of a page of width x height points (a size that is not
// positive counts as 612 or 792 on its own).
int ThumbPageHeight(double width, double height, int pageW);
// The layout of pages of the given sizes in points in a strip of that width.
panels::ThumbLayout ComputeThumbLayout(int stripWidth, const std::vector<std::pair<double, double>>& sizes);

// The page (1-based) whose slot holds strip y; 1 above the first top or for
// no pages.
int ThumbHitPage(int y, const std::vector<int>& tops);

// A page-number label below a thumbnail.
struct ThumbNumber {
    bool visible = false;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};
ThumbNumber ThumbNumberGeom(int bottom, int scrollY, int width, int viewHeight);

int ThumbWheelScrollY(int y, int delta);

}  // namespace zorva::viewerwin

namespace zorva::viewercore {

struct ThumbLabel {
    int page = 0;
    bool visible = false;
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The page under strip y through a thumbnail cache's layout.
int ThumbHitPage(void* thumbCache, int pageCount, int y);
// Fit-width mode and control size w x h.
void ThumbSize(void* thumbCache, int width, int height);
std::vector<ThumbLabel> ThumbNumberStrips(void* thumbCache, int pageCount, int scrollY, int width,
                                          int viewHeight);
void ThumbWheelScroll(void* thumbCache, int delta, int* y);
ScrollInfo ComputeThumbScrollInfo(void* thumbCache, int pos);

// The strip layout of the document's pages (sizes read through the
// document; a page that cannot be opened counts as 612 x 792 points).
viewerwin::panels::ThumbLayout BuildThumbLayout(void* pdf, int pageCount, int stripWidth);

}  // namespace zorva::viewercore
