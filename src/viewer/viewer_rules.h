#pragma once

// How the viewer moves its view over the main page cache: scrolling by
// line, page, wheel and drag, jumps, zoom, fit modes, rotation, the
// single/continuous switch, scroll-bar values and the current page; and the
// pure window-layout rules. The page cache owns the geometry; the window
// keeps its own copy of the scroll position (x, y), which every operation
// writes back so that both stay equal.

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace zorva::viewercore {

// Scroll-bar values of one axis.
struct ScrollInfo {
    int min = 0;
    int max = 0;       // content extent
    int pageSize = 0;  // visible extent
    int line = 0;      // line step
    int pos = 0;       // position clamped for display
    bool horizontal = false;
};

// Page-cache scroll codes.
inline constexpr int kScrollLineBack = 0;
inline constexpr int kScrollLineForward = 1;
inline constexpr int kScrollPageBack = 2;
inline constexpr int kScrollPageForward = 3;
inline constexpr int kScrollDrag = 4;
inline constexpr int kScrollSet = 5;

// The viewer's zoom range.
inline constexpr double kMinZoom = 0.1;
inline constexpr double kMaxZoom = 8.0;

// Every operation does nothing for a null cache (or returns the value said).
void ScrollTo(void* cache, bool vertical, int code, int* x, int* y);
void WheelScroll(void* cache, int delta, int* accumulator, int* x, int* y);
bool KeyScroll(void* cache, int key, int* x, int* y);
void PanScroll(void* cache, int startX, int startY, int pressX, int pressY, int curX, int curY, int* x,
               int* y);
void GoPage(void* cache, int page, int pageCount, bool singlePage, int* x, int* y);
// New control size, the vertical position re-anchored to the current page.
void ViewSize(void* cache, int width, int height, int* x, int* y);
void ZoomBy(void* cache, double factor, int width, int height, int* x, int* y);
void ZoomActual(void* cache, int width, int height, int* x, int* y);
void SetScale(void* cache, int mode, int width, int height, int* x, int* y);
// The new rotation (the current one for a null cache).
int Rotate(void* cache, int rotation, int delta, int width, int height, int* x, int* y);
// The new single-page flag (the given one for a null cache).
bool ToggleLayout(void* cache, bool singlePage, int pageCount, int* x, int* y);
ScrollInfo ComputeScrollInfo(void* cache, bool vertical, int pos);
// The first page reaching into the view at scroll y (continuous layout).
int CurrentPage(void* cache, int pageCount, int y, bool singlePage);
void PrefetchNeighbours(void* cache);

// The last page whose size the cache can give (0 when page 1 has none).
int LastValidPage(void* cache);
// Unrotated pixel size of a page at the cache's zoom; false unless both
// are positive.
bool PagePixelSize(void* cache, int page, int* width, int* height);
// Displayed pixel size of a page at the current zoom and rotation; false
// when the cache cannot give a positive size.
bool DisplayedPageSize(void* cache, int page, int* width, int* height);
// The first page in 1..last whose bottom lies at or below y, 1 when a size
// cannot be read (lower-bound search over the continuous layout).
int FirstPageReaching(void* cache, int last, int y, bool* ok);

}  // namespace zorva::viewercore

namespace zorva::viewerwin {

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

// Window geometry below a 40-pixel toolbar.
struct MainLayout {
    int panelKind = 0;  // 0 none, 1 bookmarks, 2 thumbnails
    Rect pageArea;
    Rect panel;
    bool findVisible = false;
    Rect find;
};

inline constexpr int kToolbarHeight = 40;
inline constexpr int kBookmarksPanelWidth = 260;
inline constexpr int kThumbsPanelWidth = 172;

// Panel flags: at most one panel shows.
struct PanelFlags {
    bool bookmarks = false;
    bool thumbnails = false;
    friend bool operator==(const PanelFlags&, const PanelFlags&) = default;
};

// Key codes of KeyScrollDelta.
inline constexpr int kKeyPageUp = 33;
inline constexpr int kKeyPageDown = 34;
inline constexpr int kKeyEnd = 35;
inline constexpr int kKeyHome = 36;
inline constexpr int kKeyLineUp = 38;
inline constexpr int kKeyLineDown = 40;

int ClampPage(int page, int count);
int NavClamped(int command, int current, int count);
int64_t ReanchorScrollY(int64_t y, int64_t oldTop, int64_t oldNextTop, int64_t newTop, int64_t newNextTop);
// (steps, remainder) of the wheel accumulator after delta.
std::pair<int, int> WheelAccum(int accumulator, int delta);
int SinglePageWheelStep(int direction);
int64_t KeyScrollDelta(int key, int64_t y);
std::vector<int> PrefetchNeighbors(int page);
double ZoomBy(double zoom, double factor);
double WheelZoomFactor(int direction);
int RotateDeg(int rotation, int delta);
int RotateDegForCmd(int command);
int PageScaleForCmd(int command);
int PageLayoutValue(bool singlePage);
std::pair<int, int> PanScrollPos(int startX, int startY, int pressX, int pressY, int curX, int curY);
bool DragPastThreshold(int x0, int y0, int x1, int y1);
int CurrPageAtScroll(int y, int firstPage, const std::vector<int>& tops, const std::vector<int>& heights,
                     int fallback);
int CurrPageAtScrollH(int y, int firstPage, const std::vector<int>& tops, const std::vector<int>& heights,
                      int viewHeight, int fallback);
MainLayout ComputeMainLayout(int width, int height, bool bookmarks, bool thumbnails, bool find);
int PageBoxY(int top, int bottom);
Rect FindEditRect(int width);
PanelFlags NormalizePanels(PanelFlags flags);
PanelFlags TogglePanel(int command, PanelFlags flags);
PanelFlags OpenDocPanels(bool hasBookmarks, PanelFlags flags);
// The page number typed into the page box, 0 when it is none.
int PageEditTarget(std::string_view text);

}  // namespace zorva::viewerwin
