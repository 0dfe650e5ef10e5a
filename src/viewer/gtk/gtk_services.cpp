// Timers, the clipboard, file dialogs, alerts, the pop-up menu and opening
// a file with the desktop's default application.

#include <cstring>
#include <string>
#include <unordered_set>

#include "viewer/gtk/gtk_toolkit.h"

// Wraps one-shot timers, the clipboard, modal dialogs, a pop-up menu and launching a file's
// default application around GLib and GTK. A timer stays in the Timers set from TimerStart until
// it fires or is cancelled, which lets TimerCancel recognise a spent handle. One menu at a time is
// held in gMenu with its view in gMenuView, until the next pop-up or DropMenuOf drops it. Timer
// and menu results go out through gEvents with gUser, while dialogs block and return to their
// caller.
struct ZvtTimer {
    guint source = 0;
    // True while timer_fired runs; it keeps TimerCancel from freeing the object under OnTimer.
    bool firing = false;
};

namespace zvtgtk {

namespace {

// Created on first use and never destroyed, so no static destructor can end it while timers are
// still in use at exit.
std::unordered_set<ZvtTimer*>& Timers() {
    static auto* timers = new std::unordered_set<ZvtTimer*>;
    return *timers;
}

// firing is set first because the event may cancel this very timer; the object then survives until
// the delete here. Afterwards the handle is invalid. Returning G_SOURCE_REMOVE makes GLib drop the
// source, so source is not removed by hand.
gboolean OnTimer(gpointer data) {
    auto* t = static_cast<ZvtTimer*>(data);
    t->firing = true;
    if (gEvents.timer_fired) gEvents.timer_fired(gUser, t);
    Timers().erase(t);
    delete t;
    return G_SOURCE_REMOVE;
}

// The menu on show and the view it belongs to.
GtkWidget* gMenu = nullptr;
ZvtView* gMenuView = nullptr;

void DropMenu() {
    if (!gMenu) return;
    // Destroying breaks GTK's links to the menu; the unref then gives up the reference MenuPopup
    // took.
    gtk_widget_destroy(gMenu);
    g_object_unref(gMenu);
    gMenu = nullptr;
    gMenuView = nullptr;
}

void OnMenuItem(GtkMenuItem* item, gpointer) {
    const int32_t tag = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(item), "zvt-tag"));
    if (gEvents.menu_item_chosen) gEvents.menu_item_chosen(gUser, tag);
}

// Copies all or nothing: a value that does not fit with its terminator is refused, not cut, and
// the buffer stays untouched. "abc" needs a cap of 4.
bool CopyOut(const char* value, char* buffer, size_t cap) {
    if (!value || !buffer) return false;
    const size_t n = std::strlen(value);
    if (n + 1 > cap) return false;
    std::memcpy(buffer, value, n + 1);
    return true;
}

GtkWindow* Parent(ZvtWindow* window) { return window ? GTK_WINDOW(window->widget) : nullptr; }

void AddFilter(GtkFileChooser* chooser, const char* extension) {
    if (!extension || !*extension) return;
    // The pattern matches the extension in any letter case.
    std::string pattern = "*.";
    // "mp3" becomes "*.[mM][pP]3"; a character without case is added as it is.
    for (const char* c = extension; *c; ++c) {
        const char lo = g_ascii_tolower(*c), up = g_ascii_toupper(*c);
        if (lo == up) pattern += *c;
        else pattern += std::string("[") + lo + up + "]";
    }
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, (std::string(extension) + " files").c_str());
    gtk_file_filter_add_pattern(filter, pattern.c_str());
    // The chooser takes ownership of the filter, so it is not released here.
    gtk_file_chooser_add_filter(chooser, filter);
}

// Gives 0 on cancel, when the choice has no local path, or when the path does not fit the buffer.
// It destroys the dialog in each case, so callers must not use it afterwards.
int32_t RunChooser(GtkWidget* dialog, char* buffer, size_t cap) {
    int32_t result = 0;
    if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
        char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
        result = CopyOut(name, buffer, cap) ? 1 : 0;
        g_free(name);
    }
    gtk_widget_destroy(dialog);
    return result;
}

}  // namespace

ZvtTimer* TimerStart(double seconds) {
    // The negated test rejects NaN along with negatives. The limit of one day keeps the delay at
    // 86,400,000 ms, well inside guint.
    if (!(seconds >= 0) || seconds > 86400.0) return nullptr;
    auto* t = new ZvtTimer;
    // Adding 0.5 rounds to whole milliseconds: 0.0166 s becomes 17 ms.
    t->source = g_timeout_add_full(G_PRIORITY_DEFAULT, static_cast<guint>(seconds * 1000.0 + 0.5), OnTimer, t, nullptr);
    Timers().insert(t);
    return t;
}

// Membership is tested before firing is read, so a handle that was already deleted is not
// dereferenced.
void TimerCancel(ZvtTimer* t) {
    // A timer that fired is gone; one cancelled from its own event goes when the event returns.
    if (!t || !Timers().count(t) || t->firing) return;
    // The source must go before the delete, or OnTimer could run with a freed pointer.
    g_source_remove(t->source);
    Timers().erase(t);
    delete t;
}

void ClipboardSetText(const char* text) {
    if (!text) return;
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), text, -1);
}

int32_t OpenFileDialog(ZvtWindow* window, const char* extension, char* buffer, size_t cap) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Open", Parent(window), GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Open", GTK_RESPONSE_ACCEPT, nullptr);
    AddFilter(GTK_FILE_CHOOSER(dialog), extension);
    return RunChooser(dialog, buffer, cap);
}

int32_t SaveFileDialog(ZvtWindow* window, const char* extension, const char* suggested, char* buffer, size_t cap) {
    GtkWidget* dialog = gtk_file_chooser_dialog_new("Save", Parent(window), GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
                                                    GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    // GTK asks about replacing an existing file before the dialog reports acceptance.
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
    if (suggested && *suggested) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), suggested);
    AddFilter(GTK_FILE_CHOOSER(dialog), extension);
    return RunChooser(dialog, buffer, cap);
}

void Alert(ZvtWindow* window, int32_t style, const char* message) {
    // The message is an argument to "%s", so percent signs in it appear literally. Any style other
    // than critical shows as information.
    GtkWidget* dialog = gtk_message_dialog_new(Parent(window), GTK_DIALOG_MODAL,
                                               style == ZVT_ALERT_CRITICAL ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO,
                                               GTK_BUTTONS_OK, "%s", message ? message : "");
    gtk_dialog_run(GTK_DIALOG(dialog));
    gtk_widget_destroy(dialog);
}

void MenuPopup(ZvtView* view, double x, double y, const char* title, int32_t count, const ZvtMenuItem* items) {
    if (!view || count <= 0 || !items) return;
    DropMenu();
    gMenu = gtk_menu_new();
    // Turns the floating reference into one held here, so gMenu stays valid until DropMenu.
    g_object_ref_sink(gMenu);
    gMenuView = view;
    // A pop-up menu shows no title here; the title names it for assistive tools.
    if (title) atk_object_set_name(gtk_widget_get_accessible(gMenu), title);
    for (int32_t i = 0; i < count; ++i) {
        GtkWidget* item = gtk_check_menu_item_new_with_label(items[i].title ? items[i].title : "");
        gtk_check_menu_item_set_active(GTK_CHECK_MENU_ITEM(item), items[i].checked ? TRUE : FALSE);
        g_object_set_data(G_OBJECT(item), "zvt-tag", GINT_TO_POINTER(items[i].tag));
        // Connected after the check mark is set, so setting it reports nothing.
        g_signal_connect(item, "activate", G_CALLBACK(OnMenuItem), nullptr);
        gtk_menu_shell_append(GTK_MENU_SHELL(gMenu), item);
        gtk_widget_show(item);
    }
    GtkWidget* anchor = view->inner;
    GdkWindow* win = gtk_widget_get_window(anchor);
    if (!win) return;
    GtkAllocation a;
    gtk_widget_get_allocation(anchor, &a);
    // The rectangle is in the anchor window's coordinates.
    GdkRectangle at{a.x + static_cast<int>(x), a.y + static_cast<int>(y), 1, 1};
    // A widget without its own window shares its parent's, so the allocation offset must be added:
    // a widget at (40, 20) and a point (5, 7) give (45, 27). With its own window the point is used
    // directly.
    if (gtk_widget_get_has_window(anchor)) at = {static_cast<int>(x), static_cast<int>(y), 1, 1};
    gtk_menu_popup_at_rect(GTK_MENU(gMenu), win, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, nullptr);
}

void DropMenuOf(ZvtView* view) {
    if (view && view == gMenuView) DropMenu();
}

// A relative path cannot become a URI and gives 0. A result of 1 means the launch was accepted,
// not that the application could read the file.
int32_t OpenWithDefaultApp(const char* path) {
    if (!path || !*path) return 0;
    gchar* uri = g_filename_to_uri(path, nullptr, nullptr);
    if (!uri) return 0;
    GError* error = nullptr;
    const gboolean ok = g_app_info_launch_default_for_uri(uri, nullptr, &error);
    if (error) g_error_free(error);
    g_free(uri);
    return ok ? 1 : 0;
}

}  // namespace zvtgtk
