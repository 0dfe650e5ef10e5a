#pragma once

// The preview window: one modal window per process over the viewer core,
// built on the narrow toolkit interface. The state of one window lives for
// one vwrShowFileW call; every decision (geometry, order of steps, what a
// refusal is) is made here, the toolkit only shows and reports.

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/viewer_document.h"
#include "viewer/viewer_icons.h"
#include "viewer/viewer_pixels.h"
#include "viewer/viewer_toolkit.h"

namespace zorva::viewerwin {

// Shows the file modally and returns after the window closed: true when the
// window was shown. why receives the reason of a refusal or failure.
bool vwrShowFileW(const uint16_t* file, const uint16_t* title, std::string& why);
bool vwrShowFileW(const uint16_t* file, const uint16_t* title);

}  // namespace zorva::viewerwin

namespace zorva::viewerwin::cocoa {

class Panels;

// One toolbar position: index into the toolbar table, left edge and width.
struct ToolbarSlot {
    int button = 0;
    int x = 0;
    int width = 0;
};

// Toolbar geometry: separators 8 pixels, the page box 98, buttons 38.
inline constexpr int kSeparatorWidth = 8;
inline constexpr int kPageBoxWidth = 98;
inline constexpr int kButtonWidth = 38;
inline constexpr int kWindowWidth = 1000;
inline constexpr int kWindowHeight = 820;
inline constexpr int kIconSize = 30;
inline constexpr uint32_t kPageBackground = 0x808080;
inline constexpr const char* kDefaultTitlePrefix = "RuzuvADU Preview  -  ";

std::vector<ToolbarSlot> BuildToolbarSlots();
// The slot holding toolbar x, -1 for none, a separator or the page box.
int SlotAtX(const std::vector<ToolbarSlot>& slots, int x);

// What the window's controller keeps besides the state.
struct Controller {
    std::string shotPath;  // screenshot path of the test hook
    int wheelNotches = 0;
    ZvtTimer* wheelTimer = nullptr;
    ZvtTimer* shotTimer = nullptr;
};

// The whole state of one viewer window.
struct ViewerState {
    viewercore::Document doc;
    viewercore::PixelSource* pixelSource = nullptr;
    viewercore::LinkCache linkCache;
    int scrollX = 0;
    int scrollY = 0;
    int wheelAccum = 0;
    bool handTool = false;
    bool showBookmarks = false;
    bool showThumbs = false;
    bool showFind = false;
    bool selecting = false;
    bool panning = false;
    bool dragged = false;
    int pressX = 0;
    int pressY = 0;
    int panStartX = 0;
    int panStartY = 0;
    int hoverLink = 0;
    std::vector<viewercore::IconBitmap> icons;
    std::vector<ToolbarSlot> slots;
    std::vector<uint8_t> layerHidden;
    std::string path;

    // The toolkit and the platform objects; null when absent.
    const ZorvaViewerToolkit* tk = nullptr;
    ZvtWindow* window = nullptr;
    ZvtView* rootView = nullptr;
    ZvtView* toolbarView = nullptr;
    ZvtView* pageView = nullptr;
    Controller* controller = nullptr;
    ZvtView* pageField = nullptr;
    ZvtView* pageCountLabel = nullptr;
    ZvtView* vScroller = nullptr;
    ZvtView* hScroller = nullptr;
    ZvtView* panelHost = nullptr;
    Panels* panels = nullptr;

    // Toolbar view members.
    int hotSlot = -1;
    int pressedSlot = -1;
    // Page view member: the pending prefetch timer.
    ZvtTimer* prefetchTimer = nullptr;
    // The page view's cursor as last set (-1: never).
    int cursor = -1;
};

std::string WideToUtf8(const uint16_t* text);
// The default window title for a UTF-8 path.
std::string DefaultTitle(const std::string& path);

bool OpenPath(ViewerState& st, const std::string& path);
void Relayout(ViewerState& st);
void ViewSizeChanged(ViewerState& st);
void UpdateScrollbars(ViewerState& st);
void UpdatePageBox(ViewerState& st);
void GoPage(ViewerState& st, int page);
void Refresh(ViewerState& st);
int CurrentPage(const ViewerState& st);
void BuildPanels(ViewerState& st);
void DropPanels(ViewerState& st);
// The page area's size in whole pixels (0 x 0 without a page view).
void PageAreaSize(const ViewerState& st, int& width, int& height);
void RedrawPageView(const ViewerState& st);
void RedrawToolbar(const ViewerState& st);
// Sets the page view's cursor from the state (hand tool, link under the mouse).
void UpdateCursor(ViewerState& st);

// The test hooks read from the environment once after a successful open.
void ReadTestHooks(ViewerState& st);
void TestWheelFired(ViewerState& st);
void TestScreenshotFired(ViewerState& st);

// Controller actions.
void PageEditAction(ViewerState& st);
void LayerToggled(ViewerState& st, int tag);
void ScrollerAction(ViewerState& st, ZvtView* scroller, int part, double value);

// The event table the window registers with the toolkit (user = the state).
const ZorvaViewerEvents& WindowEvents();

// The state of the window open in this process, null when none (tests).
ViewerState* ActiveViewer();

}  // namespace zorva::viewerwin::cocoa
