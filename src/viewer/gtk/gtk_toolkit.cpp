// The module's entry, the application set-up, the modal loop and windows.

#include "viewer/gtk/gtk_toolkit.h"

#include <cstdlib>
#include <cstring>

namespace zvtgtk {

// Exports the function table and implements its set-up, event registration, modal loop and window
// entries. Init must succeed before WindowCreate gives a window. SetEvents fills gEvents and
// gUser, which the callbacks read afresh at each event. GTK signals arrive in OnDelete, OnKey and
// OnRootAllocate and leave as closing, key and resize events, the last by way of an idle callback.
// RunModal nests main loops in gLoops, and ModalStop ends the innermost.
ZorvaViewerEvents gEvents{};
void* gUser = nullptr;

namespace {

int gInitResult = -1;  // -1 not tried, else the first answer of init
std::string gLastError;
std::vector<GMainLoop*> gLoops;  // the running modal loops, innermost last

// Our controls are laid out by the window layer to the pixel; the theme's
// minimum heights and paddings of entries would overflow their frames.
const char kCss[] =
    ".zvt-field { min-height: 0; padding-top: 0; padding-bottom: 0; }\n"
    ".zvt-label { padding: 0; }\n";

// The first answer is kept, so a failed start is not retried and later calls return 0 again.
int32_t Init() {
    if (gInitResult >= 0) return gInitResult;
    // The library writes numbers with a '.' whatever the user's locale;
    // GTK must not switch LC_NUMERIC under it.
    gtk_disable_setlocale();
    // Unlike gtk_init, this returns on failure instead of ending the process, so the caller can
    // read LastError.
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* display = std::getenv("DISPLAY");
        gLastError = display && *display ? std::string("cannot open the display ") + display
                                         : std::string("no display (DISPLAY is not set)");
        gInitResult = 0;
        return 0;
    }
    GtkCssProvider* css = gtk_css_provider_new();
    gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
    // Application priority overrides the theme's rules but still yields to the user's own style
    // sheet.
    gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_unref(css);
    gInitResult = 1;
    return 1;
}

// Empty unless Init failed. The text is assigned at most once, during Init, so a pointer fetched
// after that stays valid.
const char* LastError() { return gLastError.c_str(); }

void SetEvents(const ZorvaViewerEvents* events, void* user) {
    // Clearing first means a null table unregisters all events.
    gEvents = ZorvaViewerEvents{};
    gUser = user;
    if (!events) return;
    // A caller built against a shorter table leaves the newer entries null.
    const size_t n = events->size < sizeof gEvents ? events->size : sizeof gEvents;
    // Copies the shorter of the two sizes: a caller's table of 40 bytes fills the first 40 and
    // leaves the rest null, and a longer one is cut to ours. The copy brings the caller's size
    // along, so the next line restores our own.
    std::memcpy(&gEvents, events, n);
    gEvents.size = sizeof gEvents;
}

// Blocks until ModalStop. The loop is not tied to the window: closing it hides it and sends
// window_closing but does not end the loop, so the event's receiver has to call ModalStop. A
// window already closed returns at once.
void RunModal(ZvtWindow* window) {
    if (!window || window->closed) return;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    gLoops.push_back(loop);
    g_main_loop_run(loop);
    // Nested calls return in reverse order, so the last entry is this loop.
    gLoops.pop_back();
    g_main_loop_unref(loop);
}

// Quitting just asks the loop to end; RunModal removes the entry once the loop has returned. A
// second call before then reaches the same loop, and with none running nothing happens.
void ModalStop() {
    if (!gLoops.empty()) g_main_loop_quit(gLoops.back());
}

// Closing: the window layer hears it first, then the window hides. Used by
// the close button and by window_close alike.
void Closing(ZvtWindow* window) {
    if (window->closed) return;
    // Set before the event, so a handler that calls WindowClose returns at once instead of
    // recursing. The window is used again after the event, so the handler must not destroy it.
    window->closed = true;
    if (gEvents.window_closing) gEvents.window_closing(gUser, window);
    gtk_widget_hide(window->widget);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
    Closing(static_cast<ZvtWindow*>(data));
    return TRUE;  // hidden, not destroyed: window_destroy does that
}

gboolean ReportResize(gpointer data) {
    auto* window = static_cast<ZvtWindow*>(data);
    // Cleared first because this source ends on return; a resize caused by the handler can then
    // queue a new one.
    window->resizeIdle = 0;
    GtkAllocation a;
    gtk_widget_get_allocation(window->root->outer, &a);
    // The size may have gone back while the idle waited, as from 800 to 810 to 800; then there is
    // nothing to report.
    if (a.width == window->reportedW && a.height == window->reportedH) return G_SOURCE_REMOVE;
    // Stored before the event, so an allocation of the same size during the handler's layout
    // queues nothing.
    window->reportedW = a.width;
    window->reportedH = a.height;
    window->root->w = a.width;
    window->root->h = a.height;
    if (gEvents.resized) gEvents.resized(gUser, window->root, a.width, a.height);
    return G_SOURCE_REMOVE;
}

// The window layer lays its views out again when told; it is told after the
// allocation pass, before the next frame is drawn, so no resize is queued
// from inside an allocation.
void OnRootAllocate(GtkWidget*, GdkRectangle* a, gpointer data) {
    auto* window = static_cast<ZvtWindow*>(data);
    if (a->width == window->reportedW && a->height == window->reportedH) return;
    // One pending idle serves several allocations, since ReportResize reads the final size.
    // WindowDestroy needs the id to remove it.
    if (!window->resizeIdle)
        window->resizeIdle = g_idle_add_full(G_PRIORITY_HIGH_IDLE, ReportResize, window, nullptr);
}

// Keypad variants map to the same code as the main keys. Keys without a character, such as Shift
// alone, give 0, which OnKey leaves to GTK.
int32_t KeyCode(guint keyval) {
    switch (keyval) {
        case GDK_KEY_Return: case GDK_KEY_KP_Enter: case GDK_KEY_ISO_Enter: return ZVT_KEY_RETURN;
        case GDK_KEY_Escape: return ZVT_KEY_ESCAPE;
        case GDK_KEY_space: case GDK_KEY_KP_Space: return ZVT_KEY_SPACE;
        case GDK_KEY_Up: case GDK_KEY_KP_Up: return ZVT_KEY_UP;
        case GDK_KEY_Down: case GDK_KEY_KP_Down: return ZVT_KEY_DOWN;
        case GDK_KEY_Left: case GDK_KEY_KP_Left: return ZVT_KEY_LEFT;
        case GDK_KEY_Right: case GDK_KEY_KP_Right: return ZVT_KEY_RIGHT;
        case GDK_KEY_Home: case GDK_KEY_KP_Home: return ZVT_KEY_HOME;
        case GDK_KEY_End: case GDK_KEY_KP_End: return ZVT_KEY_END;
        case GDK_KEY_Page_Up: case GDK_KEY_KP_Page_Up: return ZVT_KEY_PAGE_UP;
        case GDK_KEY_Page_Down: case GDK_KEY_KP_Page_Down: return ZVT_KEY_PAGE_DOWN;
        default: break;
    }
    // For U+1F600, 0x1F600 - 0x10000 = 0xF600, shifted right by 10 is 0x3D, so the result is
    // 0xD83D.
    const gunichar c = gdk_keyval_to_unicode(keyval);
    if (c == 0) return 0;
    // The first UTF-16 unit: the high surrogate beyond the basic plane.
    return c < 0x10000 ? static_cast<int32_t>(c) : static_cast<int32_t>(0xD800 + ((c - 0x10000) >> 10));
}

// GTK's focus may sit on a widget nested inside a view's own, so this climbs the parents to the
// nearest widget that stands for a view. Null when none does.
ZvtView* FocusView(ZvtWindow* window) {
    for (GtkWidget* w = gtk_window_get_focus(GTK_WINDOW(window->widget)); w; w = gtk_widget_get_parent(w))
        if (ZvtView* v = ViewOf(w)) return v;
    return nullptr;
}

// Runs before the window's default handling, so the window layer sees a key ahead of the focused
// entry. A nonzero answer consumes the key; otherwise GTK goes on to deliver it.
gboolean OnKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    auto* window = static_cast<ZvtWindow*>(data);
    if (!gEvents.key) return FALSE;
    const int32_t key = KeyCode(event->keyval);
    if (key == 0) return FALSE;
    return gEvents.key(gUser, FocusView(window), static_cast<uint32_t>(key), Modifiers(event->state)) ? TRUE
                                                                                                   : FALSE;
}

ZvtWindow* WindowCreate(const char* title, int32_t w, int32_t h) {
    if (gInitResult != 1 || w <= 0 || h <= 0) return nullptr;
    auto* window = new ZvtWindow;
    window->widget = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Our own reference keeps the pointer valid through gtk_widget_destroy, until WindowDestroy
    // releases it.
    g_object_ref_sink(window->widget);
    gtk_window_set_title(GTK_WINDOW(window->widget), title ? title : "");
    gtk_window_set_default_size(GTK_WINDOW(window->widget), w, h);
    gtk_window_set_modal(GTK_WINDOW(window->widget), TRUE);
    g_signal_connect(window->widget, "delete-event", G_CALLBACK(OnDelete), window);
    g_signal_connect(window->widget, "key-press-event", G_CALLBACK(OnKey), window);
    window->root = RootViewCreate(window, w, h);
    // Seeded with the requested size, so a first allocation that matches it sends no resize event.
    window->reportedW = w;
    window->reportedH = h;
    g_signal_connect(window->root->outer, "size-allocate", G_CALLBACK(OnRootAllocate), window);
    return window;
}

void WindowSetTitle(ZvtWindow* window, const char* title) {
    if (window) gtk_window_set_title(GTK_WINDOW(window->widget), title ? title : "");
}

void WindowCenter(ZvtWindow* window) {
    if (!window) return;
    gtk_window_set_position(GTK_WINDOW(window->widget), GTK_WIN_POS_CENTER);
    // The position setting above serves a window about to be shown; one already on screen is moved
    // explicitly.
    if (gtk_widget_get_visible(window->widget)) {
        GdkRectangle area{0, 0, 0, 0};
        GdkDisplay* display = gtk_widget_get_display(window->widget);
        // A display may name no primary monitor; the first one is used then.
        GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
        if (!monitor) monitor = gdk_display_get_monitor(display, 0);
        if (monitor) gdk_monitor_get_workarea(monitor, &area);
        int ww = 0, wh = 0;
        gtk_window_get_size(GTK_WINDOW(window->widget), &ww, &wh);
        // A work area of 1920 by 1080 at the origin and a window of 800 by 600 give (560, 240).
        gtk_window_move(GTK_WINDOW(window->widget), area.x + (area.width - ww) / 2, area.y + (area.height - wh) / 2);
    }
}

void WindowPresent(ZvtWindow* window) {
    if (!window) return;
    // Clearing the flag lets a closed window be shown again, run modally and send window_closing
    // once more. A reused window must therefore be presented before RunModal.
    window->closed = false;
    gtk_widget_show(window->widget);
    gtk_window_present(GTK_WINDOW(window->widget));
}

void WindowClose(ZvtWindow* window) {
    if (window) Closing(window);
}

void WindowDestroy(ZvtWindow* window) {
    if (!window) return;
    // The pending idle holds a bare pointer to the window and would otherwise run after the
    // delete.
    if (window->resizeIdle) g_source_remove(window->resizeIdle);
    // The root view goes while the GTK window that contains its widgets still exists. No
    // window_closing event is sent on this path.
    ViewDestroy(window->root);
    gtk_widget_destroy(window->widget);
    g_object_unref(window->widget);
    delete window;
}

ZvtView* WindowRoot(ZvtWindow* window) { return window ? window->root : nullptr; }
ZvtView* WindowFocus(ZvtWindow* window) { return window ? FocusView(window) : nullptr; }

// The entries are positional and must follow the order of the structure's fields. Neighbours with
// the same signature, such as WindowPresent and WindowClose, would swap without a compile error.
const ZorvaViewerToolkit kTable = {
    ZORVA_VIEWER_TOOLKIT_ABI,
    sizeof(ZorvaViewerToolkit),
    Init,
    LastError,
    SetEvents,
    RunModal,
    ModalStop,
    WindowCreate,
    WindowSetTitle,
    WindowCenter,
    WindowPresent,
    WindowClose,
    WindowDestroy,
    WindowRoot,
    WindowFocus,
    ViewCreate,
    ViewDestroy,
    ViewSetFrame,
    ViewGetSize,
    ViewSetHidden,
    ViewRaise,
    ViewRedraw,
    ViewFocus,
    ViewSetCursor,
    ViewSetTooltips,
    TextSet,
    TextGet,
    TextSetPlaceholder,
    ScrollerSet,
    ScrollerWidth,
    ScrollAreaVisible,
    ScrollAreaScrollTo,
    OutlineClear,
    OutlineAddRow,
    OutlineSetHeader,
    TimerStart,
    TimerCancel,
    FillBackground,
    FillRect,
    FrameRect,
    SeparatorColour,
    DrawPixels,
    DrawText,
    ImageLoad,
    ImageFree,
    DrawImage,
    ViewWritePng,
    ClipboardSetText,
    OpenFileDialog,
    SaveFileDialog,
    Alert,
    MenuPopup,
    OpenWithDefaultApp,
};

}  // namespace

// Flags combine, so Control with Shift sets both. Super and Meta share one flag, and other bits
// such as Caps Lock are ignored.
uint32_t Modifiers(guint state) {
    uint32_t m = 0;
    if (state & GDK_SHIFT_MASK) m |= ZVT_MOD_SHIFT;
    if (state & GDK_CONTROL_MASK) m |= ZVT_MOD_CONTROL;
    if (state & GDK_MOD1_MASK) m |= ZVT_MOD_ALT;
    if (state & (GDK_SUPER_MASK | GDK_META_MASK)) m |= ZVT_MOD_COMMAND;
    return m;
}

}  // namespace zvtgtk

// The module's entry point. C linkage gives it a plain name to look up, and default visibility
// exports it even when the build hides symbols. The version must match exactly, so callers must
// check for null. The table is static and is not to be freed.
extern "C" __attribute__((visibility("default"))) const ZorvaViewerToolkit* zorva_viewer_toolkit(
    uint32_t abi_version) {
    return abi_version == ZORVA_VIEWER_TOOLKIT_ABI ? &zvtgtk::kTable : nullptr;
}
