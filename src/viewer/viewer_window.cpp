/*
 * Opens a PDF in a modal preview window, runs it until it is closed and takes everything down
 * again. vwrShowFileW checks the arguments, the thread and the file, then RunViewer registers a
 * ViewerState on its stack as the user pointer of the toolkit's callbacks. The callbacks cast it
 * back and choose a handler by comparing view handles. The window is built first, then OpenPath
 * attaches the document, panels and pixel source, and Relayout sizes them. Refresh brings
 * scrollbars, page box and drawing back in step after a jump.
 */
#include "viewer/viewer_window.h"

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "foundation/unicode_text.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_module.h"
#include "viewer/viewer_panels.h"
#include "viewer/viewer_rules.h"
#include "viewer/viewer_toolbar.h"
#include "viewer/viewer_views.h"
#include "zorva.h"

namespace zorva::viewerwin::cocoa {

namespace {

// One viewer per process; set while a window runs.
std::atomic<bool> gActive{false};
// Points to a local variable of RunViewer, so it is null outside that call and must not be kept
// beyond it.
ViewerState* gActiveState = nullptr;

constexpr double kWheelHookDelay = 0.7;
constexpr double kShotHookDelay = 2.0;
constexpr int kPageFieldWidth = 46;
constexpr int kPageLabelWidth = 44;
constexpr int kPageBoxHeight = 22;

// On Linux the first thread of a process has a thread id equal to the process id.
bool IsMainThread() { return static_cast<pid_t>(syscall(SYS_gettid)) == getpid(); }

// The integer of an environment value as the C library's atoi reads it:
// leading white space, a sign, then digits up to the first other character
// (0 when none); the value saturates at the int range.
int IntegerOf(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    // Records the sign and steps past it in one go; a plus sign is skipped in the same way.
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    long long value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // The cap is one above INT_MAX so that -2147483648 can still be reached. For 99999999999
        // the value stays at 2147483648 and ends as 2147483647, or as -2147483648 with a minus
        // sign. Capping inside the loop also keeps long digit strings from overflowing long long.
        if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    return static_cast<int>(value);
}

// An environment variable that is present and not empty.
const char* HookValue(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? value : nullptr;
}

ViewerState* StateOf(void* user) { return static_cast<ViewerState*>(user); }

// The find field belongs to the panels, which are rebuilt with each document, so it is asked for
// anew instead of being stored.
bool IsFindField(const ViewerState& st, ZvtView* view) {
    return view && st.panels && view == st.panels->findField();
}

// The x, y, w, h area is used for the thumbnail strip and the root background; the page and
// toolbar handlers repaint their whole view.
void OnDraw(void* user, ZvtView* view, ZvtCanvas* canvas, double x, double y, double w, double h) {
    ViewerState& st = *StateOf(user);
    if (view == st.pageView)
        DrawPageView(st, canvas);
    else if (view == st.toolbarView)
        DrawToolbar(st, canvas);
    else if (st.panels && view == st.panels->strip())
        st.panels->DrawStrip(canvas, x, y, w, h);
    else if (view == st.rootView)
        st.tk->fill_background(canvas, x, y, w, h);
}

// The new size is ignored because the layout functions ask the toolkit for the current one. A
// resized root lays out everything, a resized panel host just the panels.
void OnResized(void* user, ZvtView* view, int32_t, int32_t) {
    ViewerState& st = *StateOf(user);
    if (view == st.rootView)
        Relayout(st);
    else if (view == st.panelHost && st.panels)
        st.panels->Relayout();
}

void OnMouse(void* user, ZvtView* view, int32_t kind, double x, double y, uint32_t) {
    ViewerState& st = *StateOf(user);
    const int ix = static_cast<int>(x), iy = static_cast<int>(y);
    if (view == st.pageView) {
        switch (kind) {
            case ZVT_MOUSE_DOWN:
                PageMouseDown(st, ix, iy);
                break;
            case ZVT_MOUSE_DRAG:
                PageMouseDragged(st, ix, iy);
                break;
            case ZVT_MOUSE_UP:
                PageMouseUp(st, ix, iy);
                break;
            case ZVT_MOUSE_MOVE:
                PageMouseMoved(st, ix, iy);
                break;
            default:
                break;
        }
    } else if (view == st.toolbarView) {
        // The toolbar gets the event kind unfiltered, since it also needs enter and leave to track
        // the hot slot.
        ToolbarMouse(st, kind, ix);
    } else if (st.panels && view == st.panels->strip() && kind == ZVT_MOUSE_DOWN) {
        st.panels->StripPressed(y);
    }
}

void OnWheel(void* user, ZvtView* view, double dy, int32_t precise, uint32_t modifiers) {
    ViewerState& st = *StateOf(user);
    if (view == st.pageView) PageWheel(st, dy, precise != 0, modifiers);
}

int32_t OnKey(void* user, ZvtView* focus, uint32_t key, uint32_t modifiers) {
    ViewerState& st = *StateOf(user);
    if (focus && (focus == st.pageField || IsFindField(st, focus))) {
        // A text field keeps its typing; only the shortcuts and Escape in
        // the find field are the window's.
        if (modifiers & kCommandOrControl) {
            switch (key) {
                // This list repeats the shortcut keys of RootKeyDown. A shortcut added there must
                // be added here too, or it will not work while a text field has the focus. Keys
                // not listed, such as the one for copying, stay with the field.
                case '+': case '=': case '-': case 'O': case 'o': case 'P': case 'p':
                case 'S': case 's': case '0': case 'F': case 'f':
                    return RootKeyDown(st, key, modifiers) ? 1 : 0;
                default:
                    return 0;
            }
        }
        // Escape closes the find bar here, not the window. showFind has to be cleared before
        // Relayout, which reserves room for the bar by that flag. In the page field Escape is left
        // to the field.
        if (key == ZVT_KEY_ESCAPE && IsFindField(st, focus)) {
            st.panels->CancelFind();
            st.showFind = false;
            Relayout(st);
            return 1;
        }
        return 0;
    }
    return RootKeyDown(st, key, modifiers) ? 1 : 0;
}

void OnTimer(void* user, ZvtTimer* timer) {
    ViewerState& st = *StateOf(user);
    if (timer == st.prefetchTimer) {
        PrefetchFired(st);
    } else if (st.controller && timer == st.controller->wheelTimer) {
        // The handle is cleared before the handler runs, so Teardown does not later cancel a timer
        // that has already expired.
        st.controller->wheelTimer = nullptr;
        TestWheelFired(st);
    } else if (st.controller && timer == st.controller->shotTimer) {
        st.controller->shotTimer = nullptr;
        TestScreenshotFired(st);
    }
}

void OnClosing(void* user, ZvtWindow* window) {
    ViewerState& st = *StateOf(user);
    // This only ends the modal loop. The window itself is destroyed in Teardown, after run_modal
    // has returned, so the state stays valid while the event is handled.
    if (window == st.window) st.tk->modal_stop();
}

void OnTextActivate(void* user, ZvtView* field) {
    ViewerState& st = *StateOf(user);
    if (field == st.pageField)
        PageEditAction(st);
    else if (IsFindField(st, field))
        st.panels->FindNext();
}

void OnScroller(void* user, ZvtView* scroller, int32_t part, double value) {
    ScrollerAction(*StateOf(user), scroller, part, value);
}

void OnAreaScrolled(void* user, ZvtView* area) {
    ViewerState& st = *StateOf(user);
    if (st.panels && area == st.panels->thumbScroll() && st.panels->strip()) st.tk->view_redraw(st.panels->strip());
}

void OnMenuItem(void* user, int32_t tag) { LayerToggled(*StateOf(user), tag); }

void OnOutlineRow(void* user, ZvtView* outline, int64_t row) {
    ViewerState& st = *StateOf(user);
    if (st.panels && outline == st.panels->bookTree()) st.panels->OutlineRowChosen(row);
}

// Takes the handle by reference and leaves it null, so a second call does nothing.
void CancelTimer(const ViewerState& st, ZvtTimer*& timer) {
    if (timer) st.tk->timer_cancel(timer);
    timer = nullptr;
}

// The handles are just forgotten here; CloseWindow then destroys the window. Once they are null,
// the redraw and layout helpers skip their work.
void DropViews(ViewerState& st) {
    st.rootView = st.toolbarView = st.pageView = nullptr;
    st.pageField = st.pageCountLabel = st.vScroller = st.hScroller = st.panelHost = nullptr;
}

// Builds the window and its views (everything before the file is opened).
void BuildWindow(ViewerState& st, const std::string& title) {
    const ZorvaViewerToolkit* tk = st.tk;
    st.window = tk->window_create(title.c_str(), kWindowWidth, kWindowHeight);
    // The caller detects this by testing st.window; no view exists at this point.
    if (!st.window) return;
    tk->window_center(st.window);
    st.rootView = tk->window_root(st.window);
    st.icons = viewercore::RenderToolbarIcons(kIconSize);
    // The slots must exist before the search for the page box and before the tool tips are set, as
    // both walk them.
    st.slots = BuildToolbarSlots();
    st.toolbarView = tk->view_create(st.rootView, ZVT_VIEW_CUSTOM, 0, 0, kWindowWidth, kToolbarHeight, 0);
    int boxX = 0;
    const auto& table = viewercore::ToolbarTable();
    for (const ToolbarSlot& slot : st.slots)
        if (static_cast<size_t>(slot.button) < table.size() && table[static_cast<size_t>(slot.button)].id == kCmdPageBox) {
            boxX = slot.x;
            break;
        }
    const int boxY = PageBoxY(0, kToolbarHeight);
    // The box holds field and label side by side: the field covers boxX + 2 to boxX + 48, and the
    // label starts 4 further on at boxX + 52 and ends at boxX + 96. If the table had no page box,
    // boxX would stay 0.
    st.pageField = tk->view_create(st.toolbarView, ZVT_VIEW_TEXT_FIELD, boxX + 2, boxY, kPageFieldWidth,
                                   kPageBoxHeight, ZVT_FLAG_CENTRED);
    if (st.pageField) tk->text_set(st.pageField, "1");
    st.pageCountLabel = tk->view_create(st.toolbarView, ZVT_VIEW_LABEL, boxX + 52, boxY, kPageLabelWidth,
                                        kPageBoxHeight, 0);
    if (st.pageCountLabel) tk->text_set(st.pageCountLabel, "/ 1");
    UpdateToolbarTooltips(st);
    // Created without a size; Relayout gives it its frame from the page area.
    st.pageView = tk->view_create(st.rootView, ZVT_VIEW_CUSTOM, 0, 0, 0, 0, 0);
    st.vScroller = tk->view_create(st.rootView, ZVT_VIEW_SCROLLER_V, 0, 0, 15, 100, ZVT_FLAG_DISABLED);
    st.hScroller = tk->view_create(st.rootView, ZVT_VIEW_SCROLLER_H, 0, 0, 100, 15, ZVT_FLAG_DISABLED);
    st.panelHost = tk->view_create(st.rootView, ZVT_VIEW_CONTAINER, 0, 0, kWindowWidth, kWindowHeight, 0);
}

void CloseWindow(ViewerState& st) {
    if (!st.window) return;
    st.tk->window_destroy(st.window);
    st.window = nullptr;
}

}  // namespace

// The text must end with a zero unit, which is what stops the count. Null gives an empty string,
// so callers can treat a missing and an empty text alike.
std::string WideToUtf8(const uint16_t* text) {
    if (!text) return {};
    size_t length = 0;
    while (text[length] != 0) ++length;
    return utf8_from_u16(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// For /tmp/a.pdf the prefix is followed by a.pdf; a path without a slash is used whole.
std::string DefaultTitle(const std::string& path) {
    const size_t slash = path.rfind('/');
    return kDefaultTitlePrefix + (slash == std::string::npos ? path : path.substr(slash + 1));
}

// Makes one slot per table entry, in table order and without gaps: each begins where the one
// before it ends. Slot index and button index are therefore equal in this list.
std::vector<ToolbarSlot> BuildToolbarSlots() {
    std::vector<ToolbarSlot> slots;
    const auto& table = viewercore::ToolbarTable();
    int x = 0;
    for (size_t i = 0; i < table.size(); ++i) {
        const int width = table[i].separator ? kSeparatorWidth : table[i].id == kCmdPageBox ? kPageBoxWidth : kButtonWidth;
        slots.push_back(ToolbarSlot{static_cast<int>(i), x, width});
        x += width;
    }
    return slots;
}

// Returns an index into slots, not a command. The right edge is exclusive, so a point on the
// border of two slots belongs to the right one. Separators and the page box give -1 and thus never
// become hot or pressed.
int SlotAtX(const std::vector<ToolbarSlot>& slots, int x) {
    const auto& table = viewercore::ToolbarTable();
    for (size_t i = 0; i < slots.size(); ++i) {
        const ToolbarSlot& slot = slots[i];
        if (x < slot.x || x >= slot.x + slot.width) continue;
        if (slot.button < 0 || static_cast<size_t>(slot.button) >= table.size()) return -1;
        const TBtn& entry = table[static_cast<size_t>(slot.button)];
        return entry.separator || entry.id == kCmdPageBox ? -1 : static_cast<int>(i);
    }
    return -1;
}

void PageAreaSize(const ViewerState& st, int& width, int& height) {
    width = height = 0;
    if (!st.pageView) return;
    double w = 0, h = 0;
    st.tk->view_get_size(st.pageView, &w, &h);
    width = static_cast<int>(w);
    height = static_cast<int>(h);
}

void RedrawPageView(const ViewerState& st) {
    if (st.pageView) st.tk->view_redraw(st.pageView);
}

void RedrawToolbar(const ViewerState& st) {
    if (st.toolbarView) st.tk->view_redraw(st.toolbarView);
}

void UpdateCursor(ViewerState& st) {
    if (!st.pageView) return;
    const int cursor = PageCursor(st);
    // Mouse moves arrive often, so the toolkit is called just when the cursor differs from the
    // last one set.
    if (cursor == st.cursor) return;
    st.cursor = cursor;
    st.tk->view_set_cursor(st.pageView, cursor);
}

int CurrentPage(const ViewerState& st) {
    if (!st.doc.cache) return 1;
    const int page = rasGetCurrPage(st.doc.cache);
    // Page numbers start at 1; a lower answer from the cache is raised to 1, the value also used
    // without a document.
    return page > 1 ? page : 1;
}

void UpdateScrollbars(ViewerState& st) {
    if (!st.doc.cache) return;
    for (const bool vertical : {true, false}) {
        ZvtView* scroller = vertical ? st.vScroller : st.hScroller;
        if (!scroller) continue;
        const viewercore::ScrollInfo info =
            viewercore::ComputeScrollInfo(st.doc.cache, vertical, vertical ? st.scrollY : st.scrollX);
        // The range is what remains to scroll once one page is in view. With max 1000, pageSize
        // 250 and pos 375 the range is 750, the knob fills 250 / 1000 = 0.25 and the value is 375
        // / 750 = 0.5. ScrollerAction turns the value back with the same range.
        const int range = info.max - info.pageSize > 0 ? info.max - info.pageSize : 0;
        if (range > 0) {
            const double knob = info.max > 0 ? std::min(1.0, static_cast<double>(info.pageSize) / info.max) : 1.0;
            const double value = std::min(1.0, std::max(0.0, static_cast<double>(info.pos) / range));
            st.tk->scroller_set(scroller, 1, knob, value);
        } else {
            // Everything fits in the view, so the scroller is disabled; this branch also avoids
            // dividing by a zero range.
            st.tk->scroller_set(scroller, 0, 1.0, 0.0);
        }
    }
}

void UpdatePageBox(ViewerState& st) {
    if (!st.doc.cache) return;
    char text[24];
    // While the user is typing in the field its text is left alone, since each drawn frame comes
    // through here and would overwrite the input. The page count is still updated.
    const bool editing = st.pageField && st.window && st.tk->window_focus(st.window) == st.pageField;
    if (!editing && st.pageField) {
        std::snprintf(text, sizeof text, "%d", CurrentPage(st));
        st.tk->text_set(st.pageField, text);
    }
    if (st.pageCountLabel) {
        std::snprintf(text, sizeof text, "/ %d", st.doc.pageCount);
        st.tk->text_set(st.pageCountLabel, text);
    }
}

// Drops the text selection as a side effect. Code that scrolls without wanting that, such as
// panning with the hand tool, calls UpdateScrollbars and RedrawPageView itself.
void Refresh(ViewerState& st) {
    if (st.doc.cache) rasClearSelection(st.doc.cache);
    UpdateScrollbars(st);
    UpdatePageBox(st);
    RedrawPageView(st);
    RedrawToolbar(st);
}

void GoPage(ViewerState& st, int page) {
    if (!st.doc.cache) return;
    // The qualified name calls the core function, not this one of the same name. It returns the
    // new scroll position through the pointers, which Refresh then shows.
    viewercore::GoPage(st.doc.cache, page, st.doc.pageCount, st.doc.singlePage, &st.scrollX, &st.scrollY);
    Refresh(st);
}

void ViewSizeChanged(ViewerState& st) {
    int w = 0, h = 0;
    PageAreaSize(st, w, h);
    // The cache and the pixel source must be given the same size. The scroll position is passed by
    // pointer and may change, so the scrollbars are updated afterwards.
    if (st.doc.cache) viewercore::ViewSize(st.doc.cache, w, h, &st.scrollX, &st.scrollY);
    if (st.pixelSource) viewercore::PixelSourceResize(st.pixelSource, w, h);
    UpdateScrollbars(st);
    RedrawPageView(st);
}

void Relayout(ViewerState& st) {
    if (!st.rootView) return;
    double rw = 0, rh = 0;
    st.tk->view_get_size(st.rootView, &rw, &rh);
    const int width = static_cast<int>(rw), height = static_cast<int>(rh);
    if (st.toolbarView) {
        st.tk->view_set_frame(st.toolbarView, 0, 0, width, kToolbarHeight);
        RedrawToolbar(st);
    }
    const MainLayout layout = ComputeMainLayout(width, height, st.showBookmarks, st.showThumbs, st.showFind);
    if (st.panelHost) st.tk->view_set_frame(st.panelHost, 0, 0, width, height);
    const double s = st.tk->scroller_width();
    const int si = static_cast<int>(s);
    // The scrollers take their strip from the right and bottom of the page area: 500 wide with a
    // scroller of 15 leaves 485 for the page. The lower limit of 1 keeps the page view from
    // getting a zero or negative size in a tiny window.
    const int pw = std::max(layout.pageArea.width - si, 1);
    const int ph = std::max(layout.pageArea.height - si, 1);
    if (st.pageView) st.tk->view_set_frame(st.pageView, layout.pageArea.x, layout.pageArea.y, pw, ph);
    if (st.vScroller) st.tk->view_set_frame(st.vScroller, layout.pageArea.x + pw, layout.pageArea.y, s, ph);
    if (st.hScroller) st.tk->view_set_frame(st.hScroller, layout.pageArea.x, layout.pageArea.y + ph, pw, s);
    if (st.panels) st.panels->Relayout();
    // Must come after the page view has its new frame, because it reads the size back from the
    // view.
    ViewSizeChanged(st);
}

void BuildPanels(ViewerState& st) {
    PanelDoc doc;
    doc.pdf = st.doc.pdf;
    doc.pageCache = st.doc.cache;
    doc.pageCount = st.doc.pageCount;
    // The callback keeps this pointer, so the panels must be deleted before the state goes away;
    // Teardown does that.
    ViewerState* state = &st;
    st.panels = new Panels(st.tk, st.window, doc, st.panelHost, kToolbarHeight,
                           [state](int page) { GoPage(*state, page); });
    // The window lays the page area out by its own flags; the panels show
    // the same (a new object would otherwise start with thumbnails and find
    // hidden while the window keeps room for them).
    st.panels->SetFlags(st.showBookmarks, st.showThumbs, st.showFind);
}

void DropPanels(ViewerState& st) {
    // Deleting null is allowed, so this also works before the first document is opened.
    delete st.panels;
    st.panels = nullptr;
}

bool OpenPath(ViewerState& st, const std::string& path) {
    // The panels and the pixel source were built on the old document's handles, so both go before
    // CloseDocument.
    DropPanels(st);
    // Saved first because CloseDocument is handed the struct that holds it; the new document then
    // opens in the same layout.
    const bool single = st.doc.singlePage;
    viewercore::PixelSourceDestroy(&st.pixelSource);
    viewercore::CloseDocument(&st.doc);
    st.scrollX = st.scrollY = 0;
    viewercore::ClearLinkCache(&st.linkCache);
    st.hoverLink = 0;
    st.layerHidden.clear();
    // The previous document is already closed, so a failure does not bring it back. st.path still
    // holds the earlier path then.
    if (!viewercore::OpenDocument(path, single, &st.doc)) return false;
    st.path = path;
    // These flags must be settled before BuildPanels and Relayout, which both read them.
    const PanelFlags flags = OpenDocPanels(st.doc.hasBookmarks, PanelFlags{st.showBookmarks, st.showThumbs});
    st.showBookmarks = flags.bookmarks;
    st.showThumbs = flags.thumbnails;
    // One byte per layer, where 0 means visible. A negative count is raised to 0 first, as the
    // cast would otherwise make it enormous.
    st.layerHidden.assign(static_cast<size_t>(std::max(st.doc.layerCount, 0)), 0);
    st.pixelSource = viewercore::PixelSourceCreate(st.doc.cache, viewercore::PixelOrder::RGB, kPageBackground);
    if (st.panelHost && st.doc.pdf) BuildPanels(st);
    // Has to follow the creation of the pixel source, which gets its size through ViewSizeChanged
    // at the end of the layout.
    Relayout(st);
    rasClearSelection(st.doc.cache);
    UpdateScrollbars(st);
    UpdatePageBox(st);
    RedrawPageView(st);
    RedrawToolbar(st);
    UpdateCursor(st);
    return true;
}

void PageEditAction(ViewerState& st) {
    if (!st.pageField) return;
    // The first call, without a buffer, asks for the length; the second fills a buffer with one
    // extra byte for the terminator.
    const size_t length = st.tk->text_get(st.pageField, nullptr, 0);
    std::string text(length + 1, '\0');
    st.tk->text_get(st.pageField, text.data(), text.size());
    const int n = IntegerOf(text.c_str());
    // An entry such as 12abc goes to page 12, while abc or 0 gives no jump. Refresh does not
    // rewrite the field while it has the focus, so moving the focus to the page view afterwards
    // lets the next draw show the current page again.
    if (n > 0) GoPage(st, n);
    if (st.pageView) st.tk->view_focus(st.pageView);
}

void LayerToggled(ViewerState& st, int tag) {
    if (tag <= 0) return;
    // Tags count from 1 and the list from 0, so tag 3 uses element 2. The list grows when a tag
    // lies beyond it, with the added layers counted as visible.
    if (st.layerHidden.size() < static_cast<size_t>(tag)) st.layerHidden.resize(static_cast<size_t>(tag), 0);
    uint8_t& hidden = st.layerHidden[static_cast<size_t>(tag - 1)];
    hidden = hidden ? 0 : 1;
    // The flag stores hidden but the call expects visible, hence the comparison with 0.
    viewercore::SetLayerVisible(st.doc.cache, tag, hidden == 0);
    RedrawPageView(st);
}

void ScrollerAction(ViewerState& st, ZvtView* scroller, int part, double value) {
    if (!st.doc.cache) return;
    const bool vertical = scroller == st.vScroller;
    int code = 0;
    switch (part) {
        case ZVT_PART_DEC_PAGE:
            code = viewercore::kScrollPageBack;
            break;
        case ZVT_PART_INC_PAGE:
            code = viewercore::kScrollPageForward;
            break;
        case ZVT_PART_DEC_LINE:
            code = viewercore::kScrollLineBack;
            break;
        case ZVT_PART_INC_LINE:
            code = viewercore::kScrollLineForward;
            break;
        case ZVT_PART_KNOB: {
            const viewercore::ScrollInfo info =
                viewercore::ComputeScrollInfo(st.doc.cache, vertical, vertical ? st.scrollY : st.scrollX);
            const int range = std::max(info.max - info.pageSize, 0);
            // Adding 0.5 rounds to the nearest position: a range of 750 and a value of 0.333 give
            // 249.75 + 0.5, cut to 250. The code kScrollSet carries no position itself, so the
            // target is written to the state before ScrollTo is called.
            const int pos = static_cast<int>(range * value + 0.5);
            (vertical ? st.scrollY : st.scrollX) = pos;
            code = viewercore::kScrollSet;
            break;
        }
        default:
            return;
    }
    viewercore::ScrollTo(st.doc.cache, vertical, code, &st.scrollX, &st.scrollY);
    Refresh(st);
}

// Runs after the document is open and before the window is presented. Layout and zoom come before
// the page jump, so the jump is made in the final layout.
void ReadTestHooks(ViewerState& st) {
    if (const char* single = HookValue("ZORVA_VIEWER_TEST_SINGLEPAGE")) {
        // This hook needs a non-zero number, whereas the zoom hook below reacts to any non-empty
        // text, even 0.
        if (IntegerOf(single) != 0 && !st.doc.singlePage && st.doc.cache) {
            st.doc.singlePage =
                viewercore::ToggleLayout(st.doc.cache, st.doc.singlePage, st.doc.pageCount, &st.scrollX, &st.scrollY);
            Refresh(st);
        }
    }
    if (HookValue("ZORVA_VIEWER_TEST_ZOOM100") && st.doc.cache) {
        int w = 0, h = 0;
        PageAreaSize(st, w, h);
        viewercore::ZoomActual(st.doc.cache, w, h, &st.scrollX, &st.scrollY);
        Refresh(st);
    }
    if (const char* page = HookValue("ZORVA_VIEWER_TEST_GOTOPAGE"))
        GoPage(st, ClampPage(IntegerOf(page), st.doc.pageCount));
    if (const char* wheel = HookValue("ZORVA_VIEWER_TEST_WHEEL")) {
        const int n = IntegerOf(wheel);
        if (n != 0 && st.controller) {
            st.controller->wheelNotches = n;
            st.controller->wheelTimer = st.tk->timer_start(kWheelHookDelay);
        }
    }
    if (const char* shot = HookValue("ZORVA_VIEWER_TEST_SCREENSHOT")) {
        if (st.controller) {
            st.controller->shotPath = shot;
            // Both timers start here, and the wheel's delay of 0.7 is shorter than this one of
            // 2.0, so the picture is meant to show the page after the wheel steps.
            st.controller->shotTimer = st.tk->timer_start(kShotHookDelay);
        }
    }
}

void TestWheelFired(ViewerState& st) {
    if (!st.pageView || !st.controller) return;
    const int n = st.controller->wheelNotches;
    // Negating INT_MIN would overflow, so it is replaced by INT_MAX. A value of -3 gives three
    // steps with a delta of -1.
    const int count = n < 0 ? (n == INT_MIN ? INT_MAX : -n) : n;
    for (int i = 0; i < count; ++i) PageWheel(st, n >= 1 ? 1.0 : -1.0, false, 0);
}

void TestScreenshotFired(ViewerState& st) {
    if (!st.window || !st.controller || st.controller->shotPath.empty()) return;
    // The picture is written before the window is closed, since it is taken from the live root
    // view.
    if (st.rootView) st.tk->view_write_png(st.rootView, st.controller->shotPath.c_str());
    st.tk->window_close(st.window);
}

// Events arrive through the toolkit's C frames: nothing may be thrown
// through them, so a failing handler ends quietly (the window stays usable).
template <auto Handler, class... Args>
auto Guarded(Args... args) noexcept -> decltype(Handler(args...)) {
    try {
        return Handler(args...);
    } catch (...) {
        using Result = decltype(Handler(args...));
        // A value-initialised result is 0 for the key handler, so a key whose handler threw counts
        // as not handled.
        if constexpr (!std::is_void_v<Result>) return Result{};
    }
}

const ZorvaViewerEvents& WindowEvents() {
    // Built once, on the first call, and kept until the process ends, so the pointer given to
    // set_events stays valid for every window.
    static const ZorvaViewerEvents events = [] {
        ZorvaViewerEvents e{};
        e.size = sizeof(ZorvaViewerEvents);
        e.draw = Guarded<OnDraw, void*, ZvtView*, ZvtCanvas*, double, double, double, double>;
        e.resized = Guarded<OnResized, void*, ZvtView*, int32_t, int32_t>;
        e.mouse = Guarded<OnMouse, void*, ZvtView*, int32_t, double, double, uint32_t>;
        e.wheel = Guarded<OnWheel, void*, ZvtView*, double, int32_t, uint32_t>;
        e.key = Guarded<OnKey, void*, ZvtView*, uint32_t, uint32_t>;
        e.timer_fired = Guarded<OnTimer, void*, ZvtTimer*>;
        e.window_closing = Guarded<OnClosing, void*, ZvtWindow*>;
        e.text_activate = Guarded<OnTextActivate, void*, ZvtView*>;
        e.scroller_action = Guarded<OnScroller, void*, ZvtView*, int32_t, double>;
        e.scroll_area_scrolled = Guarded<OnAreaScrolled, void*, ZvtView*>;
        e.menu_item_chosen = Guarded<OnMenuItem, void*, int32_t>;
        e.outline_row_chosen = Guarded<OnOutlineRow, void*, ZvtView*, int64_t>;
        return e;
    }();
    return events;
}

ViewerState* ActiveViewer() { return gActiveState; }

namespace {

// Teardown in a fixed order, the document last; safe to repeat.
void Teardown(ViewerState& st) {
    // Timers go first so that none fires into a half-dismantled state.
    CancelTimer(st, st.prefetchTimer);
    if (st.controller) {
        CancelTimer(st, st.controller->wheelTimer);
        CancelTimer(st, st.controller->shotTimer);
    }
    DropPanels(st);
    DropViews(st);
    CloseWindow(st);
    // The controller belongs to RunViewer; the pointer is cleared after its timers have been
    // cancelled through it.
    st.controller = nullptr;
    viewercore::PixelSourceDestroy(&st.pixelSource);
    viewercore::CloseDocument(&st.doc);
}

bool RunWindow(ViewerState& st, const std::string& path, const std::string& title, std::string& why) {
    // The views must exist before OpenPath, which places the panels in their host and sizes the
    // page. On either failure below, cleanup is left to the caller's guard object.
    BuildWindow(st, title);
    if (!st.window) {
        why = "the window could not be created";
        return false;
    }
    if (!OpenPath(st, path)) {
        why = "\"" + path + "\" could not be opened as a PDF with pages";
        return false;
    }
    if (st.pageView) st.tk->view_focus(st.pageView);
    Relayout(st);
    ReadTestHooks(st);
    st.tk->window_present(st.window);
    // Blocks until OnClosing stops the loop, so true means that the window was shown and has been
    // closed.
    st.tk->run_modal(st.window);
    return true;
}

// Runs one window for the file, after the checks; why names a failure.
bool RunViewer(const ZorvaViewerToolkit* tk, const std::string& path, const std::string& title, std::string& why) {
    ViewerState st;
    Controller controller;
    st.tk = tk;
    st.controller = &controller;
    // Registered before the window is built, so events raised during its creation already find the
    // state.
    tk->set_events(&WindowEvents(), &st);
    gActiveState = &st;
    // Declared last and so destroyed first, while st and controller still exist; it also runs when
    // an exception leaves the function. The events stay registered until Teardown is done, because
    // destroying the window may still raise some.
    struct Unregister {
        ViewerState& st;
        ~Unregister() {
            Teardown(st);
            gActiveState = nullptr;
            st.tk->set_events(nullptr, nullptr);
        }
    } unregister{st};
    return RunWindow(st, path, title, why);
}

}  // namespace

}  // namespace zorva::viewerwin::cocoa

namespace zorva::viewerwin {

bool vwrShowFileW(const uint16_t* file, const uint16_t* title, std::string& why) {
    if (!file) {
        why = "the file path is null";
        return false;
    }
    if (!cocoa::IsMainThread()) {
        why = "the preview window runs only on the process's main thread";
        return false;
    }
    bool expected = false;
    // Test and claim are one atomic step, so two overlapping calls cannot both get through. A
    // refused call returns before the guard below exists and therefore leaves the running window's
    // flag alone.
    if (!cocoa::gActive.compare_exchange_strong(expected, true)) {
        why = "a preview window is already open in this process";
        return false;
    }
    // Releases the flag on each return path from here on, including the failed checks.
    struct ClearActive {
        ~ClearActive() { cocoa::gActive = false; }
    } clearActive;
    const std::string path = cocoa::WideToUtf8(file);
    if (path.empty()) {
        why = "the file path is empty";
        return false;
    }
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted, while a directory or a
    // pipe is refused below.
    if (stat(path.c_str(), &info) != 0) {
        why = "cannot open \"" + path + "\": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        why = "\"" + path + "\" is not a regular file";
        return false;
    }
    const std::string given = cocoa::WideToUtf8(title);
    // A null and an empty title both lead to the default made from the file name.
    const std::string windowTitle = given.empty() ? cocoa::DefaultTitle(path) : given;
    const ZorvaViewerToolkit* tk = AcquireToolkit(why);
    if (!tk) return false;
    return cocoa::RunViewer(tk, path, windowTitle, why);
}

// For callers that need just success or failure; the reason is discarded.
bool vwrShowFileW(const uint16_t* file, const uint16_t* title) {
    std::string why;
    return vwrShowFileW(file, title, why);
}

}  // namespace zorva::viewerwin
