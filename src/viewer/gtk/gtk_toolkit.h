#pragma once

// Shared state of the GTK 3 window module. Everything here runs on the
// process's main thread; no lock guards it.

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "viewer/viewer_toolkit.h"

struct ZvtWindow {
    GtkWidget* widget = nullptr;  // the GtkWindow
    ZvtView* root = nullptr;
    int reportedW = 0, reportedH = 0;  // last size handed to `resized`
    guint resizeIdle = 0;
    bool closed = false;  // hidden after window_closing
};

struct ZvtView {
    int32_t kind = 0;
    ZvtWindow* window = nullptr;
    ZvtView* parent = nullptr;
    std::vector<ZvtView*> children;
    GtkWidget* outer = nullptr;  // placed in the parent (the scrolled window of areas and outlines)
    GtkWidget* inner = nullptr;  // the working widget: layout, entry, label, scrollbar, tree view
    double x = 0, y = 0, w = 0, h = 0;  // frame in the parent
    int32_t cursor = ZVT_CURSOR_ARROW;
    struct Tip {
        int32_t x, y, w, h;
        std::string text;
    };
    std::vector<Tip> tips;
    bool quiet = false;  // a change made by the caller, not the user: no event
    // Outlines: the store and the row of each id.
    GtkTreeStore* store = nullptr;
    std::unordered_map<int64_t, GtkTreeIter> rows;
};

struct ZvtCanvas {
    cairo_t* cr;
    GtkWidget* widget;
};

namespace zvtgtk {

// The registered event table (all entries null until set_events) and its user.
extern ZorvaViewerEvents gEvents;
extern void* gUser;

// The view a widget stands for (set on outer and inner widgets), or null.
ZvtView* ViewOf(GtkWidget* widget);

// Operations of the table, grouped by file.
ZvtView* ViewCreate(ZvtView* parent, int32_t kind, double x, double y, double w, double h, uint32_t flags);
ZvtView* RootViewCreate(ZvtWindow* window, int w, int h);
void ViewDestroy(ZvtView* view);
void ViewSetFrame(ZvtView* view, double x, double y, double w, double h);
void ViewGetSize(ZvtView* view, double* w, double* h);
void ViewSetHidden(ZvtView* view, int32_t hidden);
void ViewRaise(ZvtView* view);
void ViewRedraw(ZvtView* view);
void ViewFocus(ZvtView* view);
void ViewSetCursor(ZvtView* view, int32_t cursor);
void ViewSetTooltips(ZvtView* view, int32_t count, const ZvtTooltipRect* rects);
void TextSet(ZvtView* view, const char* text);
size_t TextGet(ZvtView* view, char* buffer, size_t cap);
void TextSetPlaceholder(ZvtView* view, const char* text);
void ScrollerSet(ZvtView* scroller, int32_t enabled, double knob, double value);
double ScrollerWidth();
void ScrollAreaVisible(ZvtView* area, double* x, double* y, double* w, double* h);
void ScrollAreaScrollTo(ZvtView* area, double y);
void OutlineClear(ZvtView* outline);
void OutlineAddRow(ZvtView* outline, int64_t parent, int64_t row, const char* title);
void OutlineSetHeader(ZvtView* outline, const char* header);

void FillBackground(ZvtCanvas* canvas, double x, double y, double w, double h);
void FillRect(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb);
void FrameRect(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb);
uint32_t SeparatorColour();
void DrawPixels(ZvtCanvas* canvas, const uint8_t* pixels, int32_t pw, int32_t ph, int32_t stride, int32_t layout,
                double x, double y, double w, double h, int32_t op);
void DrawText(ZvtCanvas* canvas, const char* text, double x, double y, double w, double h, double points,
              uint32_t rgb, int32_t align);
ZvtImage* ImageLoad(const char* path);
void ImageFree(ZvtImage* image);
void DrawImage(ZvtCanvas* canvas, ZvtImage* image, double x, double y, double w, double h);
int32_t ViewWritePng(ZvtView* view, const char* path);

ZvtTimer* TimerStart(double seconds);
void TimerCancel(ZvtTimer* timer);
void ClipboardSetText(const char* text);
int32_t OpenFileDialog(ZvtWindow* window, const char* extension, char* buffer, size_t cap);
int32_t SaveFileDialog(ZvtWindow* window, const char* extension, const char* suggested, char* buffer, size_t cap);
void Alert(ZvtWindow* window, int32_t style, const char* message);
void MenuPopup(ZvtView* view, double x, double y, const char* title, int32_t count, const ZvtMenuItem* items);
int32_t OpenWithDefaultApp(const char* path);
// Drops the pop-up menu that belongs to the view, if any.
void DropMenuOf(ZvtView* view);

// Modifier flags of a GDK state.
uint32_t Modifiers(guint state);

}  // namespace zvtgtk
