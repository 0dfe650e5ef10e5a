// Views and controls: custom views are GtkLayouts (a window of their own,
// children at explicit positions, no size of their own to impose), plain
// containers are window-less GtkFixeds so clicks fall through them.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "viewer/gtk/gtk_toolkit.h"

namespace zvtgtk {

namespace {

// Tag stores a view's pointer on its widgets under this key and ViewOf reads it back, so both must
// use the same string.
constexpr const char* kViewKey = "zvt-view";

// Views alive now: a handle destroyed with its parent answers nothing later.
std::unordered_set<ZvtView*>& Live() {
    // Allocated on first use and never freed, so the set can still be asked during static
    // teardown.
    static auto* live = new std::unordered_set<ZvtView*>;
    return *live;
}

// Compares the pointer's value and never follows it, so it can be asked about a handle whose view
// has been deleted. Each public call that takes a handle checks this before it reads a field.
bool IsLive(ZvtView* v) { return v && Live().count(v) != 0; }

// Rounds to the nearest pixel, halves away from zero: 2.5 gives 3 and -2.5 gives -3. The result is
// undefined for NaN or infinity, which is why ViewCreate and ViewSetFrame refuse them first.
int Px(double v) { return static_cast<int>(std::lround(v)); }

// CSS cursor names as GDK looks them up. A value outside the list gets the ordinary arrow, so a
// bad number from the host does no harm.
const char* CursorName(int32_t cursor) {
    switch (cursor) {
        case ZVT_CURSOR_IBEAM: return "text";
        case ZVT_CURSOR_OPEN_HAND: return "grab";
        case ZVT_CURSOR_POINTING_HAND: return "pointer";
        default: return "default";
    }
}

// The GdkWindow that events and drawing of a custom view happen in.
GdkWindow* InputWindow(ZvtView* v) {
    // A GtkLayout draws and takes input in its bin window, which moves inside the widget's own
    // window when scrolled. That window exists only while the layout is realized, hence the check.
    if (v->kind == ZVT_VIEW_CUSTOM && gtk_widget_get_realized(v->inner))
        return gtk_layout_get_bin_window(GTK_LAYOUT(v->inner));
    return gtk_widget_get_window(v->inner);
}

// Puts v->cursor on the view's window. Without a realized window it does nothing; the choice stays
// in the view and OnRealize comes back here for it.
void ApplyCursor(ZvtView* v) {
    if (!gtk_widget_get_realized(v->inner)) return;
    GdkWindow* win = InputWindow(v);
    if (!win) return;
    GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(v->inner), CursorName(v->cursor));
    gdk_window_set_cursor(win, cursor);
    // The window holds its own reference to the cursor, so ours is dropped. A theme may lack the
    // name; the null cursor then makes the window inherit its parent's.
    if (cursor) g_object_unref(cursor);
}

// Covers a cursor chosen before the window existed, and also the new window a view gets when
// ViewRaise takes it out and puts it back.
void OnRealize(GtkWidget*, gpointer data) { ApplyCursor(static_cast<ZvtView*>(data)); }

// Scroll offset of a custom view inside a scroll area: its drawing and
// events are in the scrolled document's coordinates.
void ScrollOffset(ZvtView* v, double* ox, double* oy) {
    *ox = *oy = 0;
    // Only a custom view's inner widget is a layout and therefore scrollable; the cast below would
    // be wrong for a label or an entry. Other kinds keep the offset 0, 0.
    if (v->kind != ZVT_VIEW_CUSTOM) return;
    GtkScrollable* s = GTK_SCROLLABLE(v->inner);
    // Inside a scroll area the layout shares the area's adjustments, so their values are how far
    // the document has moved. Elsewhere they are the layout's own.
    if (GtkAdjustment* a = gtk_scrollable_get_hadjustment(s)) *ox = gtk_adjustment_get_value(a);
    if (GtkAdjustment* a = gtk_scrollable_get_vadjustment(s)) *oy = gtk_adjustment_get_value(a);
}

// Lets the host paint the view's background layer. The signal handler runs before the layout's
// class handler, so whatever the host paints lies under the child widgets.
gboolean OnDraw(GtkWidget* widget, cairo_t* cr, gpointer data) {
    auto* v = static_cast<ZvtView*>(data);
    GdkWindow* bin = gtk_layout_get_bin_window(GTK_LAYOUT(widget));
    if (!gEvents.draw || !gtk_cairo_should_draw_window(cr, bin)) return FALSE;
    cairo_save(cr);
    // Moves the origin to the bin window's corner, so the host draws in document coordinates
    // however far the view is scrolled. The save and restore around it keep this shift from
    // reaching the children's drawing.
    gtk_cairo_transform_to_window(cr, widget, bin);
    GdkRectangle clip;
    // An empty clip means nothing is exposed, and the host is not called. The canvas lives on the
    // stack and borrows cr, so it is valid only until the draw callback returns.
    if (gdk_cairo_get_clip_rectangle(cr, &clip)) {
        ZvtCanvas canvas{cr, widget};
        gEvents.draw(gUser, v, &canvas, clip.x, clip.y, clip.width, clip.height);
    }
    cairo_restore(cr);
    return FALSE;  // the layout's own handler draws the children on top
}

// Serves both the press and the release signal. Other buttons return FALSE and travel on to the
// parent widgets; the primary one is consumed here.
gboolean OnButton(GtkWidget*, GdkEventButton* e, gpointer data) {
    // Only the primary button, and one press per click (no double-click extras).
    if (e->button != 1 || !gEvents.mouse) return FALSE;
    // GTK sends a double click as press, release, press, double-press, release. The double-press
    // is swallowed, so the host sees down, up, down, up.
    if (e->type != GDK_BUTTON_PRESS && e->type != GDK_BUTTON_RELEASE) return TRUE;
    auto* v = static_cast<ZvtView*>(data);
    // A click takes the keyboard focus to the view, from a text field too.
    if (e->type == GDK_BUTTON_PRESS && !gtk_widget_has_focus(v->inner)) gtk_widget_grab_focus(v->inner);
    gEvents.mouse(gUser, v, e->type == GDK_BUTTON_PRESS ? ZVT_MOUSE_DOWN : ZVT_MOUSE_UP, e->x, e->y,
                  Modifiers(e->state));
    return TRUE;
}

// The button bit in the event's state tells a drag from a plain move. While the button is held GDK
// keeps sending motion to the window that was pressed, so drag coordinates may lie outside the
// view or be negative.
gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
    if (!gEvents.mouse) return FALSE;
    gEvents.mouse(gUser, static_cast<ZvtView*>(data), (e->state & GDK_BUTTON1_MASK) ? ZVT_MOUSE_DRAG : ZVT_MOUSE_MOVE,
                  e->x, e->y, Modifiers(e->state));
    return TRUE;
}

// One handler for both crossing signals, told apart by the event's type. It returns FALSE so that
// the event is still passed on after the report.
gboolean OnCrossing(GtkWidget*, GdkEventCrossing* e, gpointer data) {
    // Moving onto or off a child of the view does not leave the view.
    if (!gEvents.mouse || e->detail == GDK_NOTIFY_INFERIOR) return FALSE;
    gEvents.mouse(gUser, static_cast<ZvtView*>(data), e->type == GDK_ENTER_NOTIFY ? ZVT_MOUSE_ENTER : ZVT_MOUSE_LEAVE,
                  e->x, e->y, Modifiers(e->state));
    return FALSE;
}

// Reports vertical scrolling only, with positive values for up. Notched wheels give 1 or -1 per
// event, smooth devices a fraction, and touchpads a larger number marked precise.
gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
    if (!gEvents.wheel) return FALSE;
    double dy = 0;
    int32_t precise = 0;
    switch (e->direction) {
        case GDK_SCROLL_UP: dy = 1; break;
        case GDK_SCROLL_DOWN: dy = -1; break;
        // NewCustom asks for smooth events, so devices that can send them arrive here. GDK's delta
        // is positive downwards, hence the minus: a delta of 0.5 becomes -0.5 from a mouse, and -5
        // with precise set from a touchpad.
        case GDK_SCROLL_SMOOTH: {
            double dx = 0, sdy = 0;
            gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(e), &dx, &sdy);
            GdkDevice* device = gdk_event_get_source_device(reinterpret_cast<GdkEvent*>(e));
            // A touchpad moves by a tenth of a line per unit; its steps arrive as pixels.
            if (device && gdk_device_get_source(device) == GDK_SOURCE_TOUCHPAD) {
                precise = 1;
                dy = -sdy * 10.0;
            } else {
                dy = -sdy;
            }
            break;
        }
        default: return FALSE;  // sideways wheels
    }
    // A purely sideways smooth movement, or the event that ends a touchpad scroll, has no vertical
    // part. It is consumed without a report.
    if (dy == 0) return TRUE;
    gEvents.wheel(gUser, static_cast<ZvtView*>(data), dy, precise, Modifiers(e->state));
    return TRUE;
}

// Finds the tooltip rectangle under the pointer. When rectangles overlap the first in the list
// wins, and the upper bounds are exclusive, so two that share an edge never both match.
gboolean OnQueryTooltip(GtkWidget*, gint x, gint y, gboolean, GtkTooltip* tooltip, gpointer data) {
    auto* v = static_cast<ZvtView*>(data);
    double ox = 0, oy = 0;
    ScrollOffset(v, &ox, &oy);
    // GTK gives the pointer in widget coordinates while the rectangles are in document
    // coordinates. Scrolled down by 200, a pointer at y 30 is tested as 230 and hits a rectangle
    // at 220 with height 20; its area is handed back to GTK at 220 - 200 = 20.
    const double px = x + ox, py = y + oy;
    for (const ZvtView::Tip& t : v->tips) {
        if (px >= t.x && px < t.x + t.w && py >= t.y && py < t.y + t.h) {
            gtk_tooltip_set_text(tooltip, t.text.c_str());
            // Moving to another rectangle asks again.
            GdkRectangle area{Px(t.x - ox), Px(t.y - oy), t.w, t.h};
            gtk_tooltip_set_tip_area(tooltip, &area);
            return TRUE;
        }
    }
    return FALSE;
}

void OnEntryActivate(GtkEntry*, gpointer data) {
    if (gEvents.text_activate) gEvents.text_activate(gUser, static_cast<ZvtView*>(data));
}

// Reports the user's edits. TextSet raises quiet around its own change, since gtk_entry_set_text
// emits this signal too and the host would hear its own text come back.
void OnEntryChanged(GtkEditable*, gpointer data) {
    auto* v = static_cast<ZvtView*>(data);
    if (!v->quiet && gEvents.text_changed) gEvents.text_changed(gUser, v);
}

// The scroll bar asks before it moves; the window layer decides and sets
// the new value itself (scroller_set), so GTK's own move is declined.
gboolean OnChangeValue(GtkRange* range, GtkScrollType scroll, gdouble value, gpointer data) {
    auto* v = static_cast<ZvtView*>(data);
    // TRUE stops GTK from moving the bar. With no handler to decide, the bar simply stays where it
    // is.
    if (!gEvents.scroller_action) return TRUE;
    GtkAdjustment* adj = gtk_range_get_adjustment(range);
    // The knob's left edge can travel over upper minus page size, so positions are reported as a
    // share of that. With an upper of 1 and a page of 0.25 the span is 0.75, and a value of 0.375
    // is reported as 0.5. A knob that fills the track leaves no span and reports 0.
    const double span = gtk_adjustment_get_upper(adj) - gtk_adjustment_get_page_size(adj);
    const double current = span > 0 ? gtk_adjustment_get_value(adj) / span : 0;
    int32_t part = ZVT_PART_NONE;
    // Line and page actions report where the bar is now, leaving the receiver to work out the
    // target. Only a knob action carries a new position.
    double reported = current;
    switch (scroll) {
        case GTK_SCROLL_STEP_BACKWARD: case GTK_SCROLL_STEP_UP: case GTK_SCROLL_STEP_LEFT:
            part = ZVT_PART_DEC_LINE; break;
        case GTK_SCROLL_STEP_FORWARD: case GTK_SCROLL_STEP_DOWN: case GTK_SCROLL_STEP_RIGHT:
            part = ZVT_PART_INC_LINE; break;
        case GTK_SCROLL_PAGE_BACKWARD: case GTK_SCROLL_PAGE_UP: case GTK_SCROLL_PAGE_LEFT:
            part = ZVT_PART_DEC_PAGE; break;
        case GTK_SCROLL_PAGE_FORWARD: case GTK_SCROLL_PAGE_DOWN: case GTK_SCROLL_PAGE_RIGHT:
            part = ZVT_PART_INC_PAGE; break;
        case GTK_SCROLL_JUMP: case GTK_SCROLL_START: case GTK_SCROLL_END:
            part = ZVT_PART_KNOB;
            // The two ends are reported exactly, without looking at value. For a jump GTK passes
            // the position before limiting it to the range, so a drag past the end needs the
            // clamp.
            reported = scroll == GTK_SCROLL_START ? 0
                       : scroll == GTK_SCROLL_END ? 1
                       : span > 0 ? std::clamp(value / span, 0.0, 1.0)
                                  : 0;
            break;
        default: return TRUE;
    }
    gEvents.scroller_action(gUser, v, part, reported);
    return TRUE;
}

// Connected to the vertical adjustment, so it hears each change of position whatever the cause.
// ScrollAreaScrollTo does not raise quiet, and its moves are therefore reported like the user's.
void OnAreaScrolled(GtkAdjustment*, gpointer data) {
    auto* v = static_cast<ZvtView*>(data);
    if (!v->quiet && gEvents.scroll_area_scrolled) gEvents.scroll_area_scrolled(gUser, v);
}

void OnOutlineSelection(GtkTreeSelection* selection, gpointer data) {
    auto* v = static_cast<ZvtView*>(data);
    // OutlineClear raises quiet because emptying the store can change the selection, which is not
    // a choice made by the user.
    if (v->quiet || !gEvents.outline_row_chosen) return;
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    // The signal also comes when the selection becomes empty. There is no row to name then, so
    // nothing is reported.
    if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return;
    gint64 id = 0;
    // Column 0 holds the row's id. The call is variadic and unchecked, so id must be a gint64 to
    // match the column's type, and -1 must end the list.
    gtk_tree_model_get(model, &iter, 0, &id, -1);
    gEvents.outline_row_chosen(gUser, v, id);
}

// The widget only borrows the pointer: no destroy function is given, and Forget alone deletes the
// view.
void Tag(GtkWidget* widget, ZvtView* v) { g_object_set_data(G_OBJECT(widget), kViewKey, v); }

// A custom view: a layout with the input it reports.
GtkWidget* NewCustom(ZvtView* v) {
    // Without adjustments given, the layout makes its own. A scroll area replaces them with its
    // own pair when Place adds the layout to it.
    GtkWidget* layout = gtk_layout_new(nullptr, nullptr);
    // A widget receives only the events in its mask. A type left out here would leave its handler
    // below connected but never called.
    gtk_widget_add_events(layout, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                      GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK |
                                      GDK_SMOOTH_SCROLL_MASK);
    // A layout does not take the focus by default; without this the grabs in OnButton and
    // ViewFocus would have no effect.
    gtk_widget_set_can_focus(layout, TRUE);
    g_signal_connect(layout, "draw", G_CALLBACK(OnDraw), v);
    g_signal_connect(layout, "button-press-event", G_CALLBACK(OnButton), v);
    g_signal_connect(layout, "button-release-event", G_CALLBACK(OnButton), v);
    g_signal_connect(layout, "motion-notify-event", G_CALLBACK(OnMotion), v);
    g_signal_connect(layout, "enter-notify-event", G_CALLBACK(OnCrossing), v);
    g_signal_connect(layout, "leave-notify-event", G_CALLBACK(OnCrossing), v);
    g_signal_connect(layout, "scroll-event", G_CALLBACK(OnScroll), v);
    g_signal_connect(layout, "query-tooltip", G_CALLBACK(OnQueryTooltip), v);
    return layout;
}

// Builds the GTK side of a view. The outer widget is the one placed in the parent and kept by
// reference, the inner one takes content, focus and cursor; they differ only for the outline,
// whose tree sits in a scrolled window. Each handler gets v as its data, so v must outlive the
// signals.
void MakeWidgets(ZvtView* v, uint32_t flags) {
    switch (v->kind) {
        case ZVT_VIEW_CUSTOM:
            v->outer = v->inner = NewCustom(v);
            break;
        case ZVT_VIEW_TEXT_FIELD: {
            GtkWidget* entry = gtk_entry_new();
            // A size request is only a lower bound, and an entry's usual minimum is many
            // characters wide. Asking for one character lets narrow frames be honoured.
            gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
            if (flags & ZVT_FLAG_CENTRED) gtk_entry_set_alignment(GTK_ENTRY(entry), 0.5f);
            gtk_style_context_add_class(gtk_widget_get_style_context(entry), "zvt-field");
            g_signal_connect(entry, "activate", G_CALLBACK(OnEntryActivate), v);
            g_signal_connect(entry, "changed", G_CALLBACK(OnEntryChanged), v);
            v->outer = v->inner = entry;
            break;
        }
        case ZVT_VIEW_LABEL: {
            GtkWidget* label = gtk_label_new("");
            gtk_label_set_xalign(GTK_LABEL(label), (flags & ZVT_FLAG_CENTRED) ? 0.5f : 0.0f);
            // With an ellipsis allowed, the label's minimum width no longer follows its text, so a
            // long text is cut to the frame instead of widening it.
            gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
            gtk_style_context_add_class(gtk_widget_get_style_context(label), "zvt-label");
            v->outer = v->inner = label;
            break;
        }
        case ZVT_VIEW_SCROLLER_V:
        case ZVT_VIEW_SCROLLER_H: {
            // The arguments are value, lower, upper, step, page step and page size. A page of 1 on
            // a range of 1 makes the knob fill the track until ScrollerSet gives real numbers.
            GtkAdjustment* adj = gtk_adjustment_new(0, 0, 1, 0.1, 0.9, 1);
            GtkWidget* bar = gtk_scrollbar_new(
                v->kind == ZVT_VIEW_SCROLLER_V ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL, adj);
            g_signal_connect(bar, "change-value", G_CALLBACK(OnChangeValue), v);
            if (flags & ZVT_FLAG_DISABLED) gtk_widget_set_sensitive(bar, FALSE);
            v->outer = v->inner = bar;
            break;
        }
        case ZVT_VIEW_CONTAINER:
            v->outer = v->inner = gtk_fixed_new();
            break;
        case ZVT_VIEW_SCROLL_AREA: {
            GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
            // The first policy is the horizontal one: the area scrolls up and down only. The flag
            // decides whether the vertical bar stays when the document fits.
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_NEVER,
                                           (flags & ZVT_FLAG_ALWAYS_SCROLLBAR) ? GTK_POLICY_ALWAYS
                                                                               : GTK_POLICY_AUTOMATIC);
            // A bar that is not an overlay takes its own strip of the width, which
            // ScrollAreaVisible counts on when it subtracts ScrollerWidth.
            gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(sw), FALSE);
            g_signal_connect(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(sw)), "value-changed",
                             G_CALLBACK(OnAreaScrolled), v);
            v->outer = v->inner = sw;
            break;
        }
        case ZVT_VIEW_OUTLINE: {
            GtkWidget* sw = gtk_scrolled_window_new(nullptr, nullptr);
            gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(sw), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
            // Column 0 is the row id that OnOutlineSelection reads, column 1 the title shown. The
            // tree view takes its own reference to the store; ours stays in v->store until Forget
            // releases it.
            v->store = gtk_tree_store_new(2, G_TYPE_INT64, G_TYPE_STRING);
            GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(v->store));
            GtkTreeViewColumn* column =
                gtk_tree_view_column_new_with_attributes("", gtk_cell_renderer_text_new(), "text", 1, nullptr);
            gtk_tree_view_append_column(GTK_TREE_VIEW(tree), column);
            gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
            gtk_tree_view_set_enable_search(GTK_TREE_VIEW(tree), FALSE);
            GtkTreeSelection* sel = gtk_tree_view_get_selection(GTK_TREE_VIEW(tree));
            gtk_tree_selection_set_mode(sel, GTK_SELECTION_SINGLE);
            g_signal_connect(sel, "changed", G_CALLBACK(OnOutlineSelection), v);
            gtk_container_add(GTK_CONTAINER(sw), tree);
            // ViewCreate shows only the outer widget, and showing is not recursive. Without this
            // line the outline would be an empty frame.
            gtk_widget_show(tree);
            v->outer = sw;
            v->inner = tree;
            break;
        }
        default:
            break;
    }
}

// Brings the widget in line with the view's frame: first adds it to the parent, later calls only
// move it. The view's parent, widgets and frame must be set before the call. A root view has no
// parent and is left alone.
void Place(ZvtView* v, bool first) {
    ZvtView* p = v->parent;
    if (!p) return;
    // A request of -1 means the natural size to GTK, so negative sizes are raised to 0 rather than
    // passed on.
    if (p->kind != ZVT_VIEW_SCROLL_AREA)
        gtk_widget_set_size_request(v->outer, std::max(Px(v->w), 0), std::max(Px(v->h), 0));
    // The area decides where its document sits, so x and y are not used here. The layout's size
    // becomes the range of the area's adjustments, and a change of it changes how far one can
    // scroll.
    if (p->kind == ZVT_VIEW_SCROLL_AREA) {
        // The scrolled document: its frame's size is the extent to scroll.
        if (v->kind == ZVT_VIEW_CUSTOM)
            gtk_layout_set_size(GTK_LAYOUT(v->inner), std::max(Px(v->w), 1), std::max(Px(v->h), 1));
        if (first) gtk_container_add(GTK_CONTAINER(p->inner), v->outer);
        return;
    }
    if (p->kind == ZVT_VIEW_CUSTOM) {
        if (first)
            gtk_layout_put(GTK_LAYOUT(p->inner), v->outer, Px(v->x), Px(v->y));
        else
            gtk_layout_move(GTK_LAYOUT(p->inner), v->outer, Px(v->x), Px(v->y));
    } else if (p->kind == ZVT_VIEW_CONTAINER) {
        if (first)
            gtk_fixed_put(GTK_FIXED(p->inner), v->outer, Px(v->x), Px(v->y));
        else
            gtk_fixed_move(GTK_FIXED(p->inner), v->outer, Px(v->x), Px(v->y));
    }
}

// Custom views and containers take any number of children, a scroll area just one, its document.
// The remaining kinds refuse children, as does a null parent.
bool CanHold(ZvtView* p) {
    return p && (p->kind == ZVT_VIEW_CUSTOM || p->kind == ZVT_VIEW_CONTAINER ||
                 (p->kind == ZVT_VIEW_SCROLL_AREA && p->children.empty()));
}

// Frees a view and all below it, children first. It leaves the parent's list untouched, since the
// loop one level up is still walking it; ViewDestroy has unlinked the topmost view. The widgets
// must already be destroyed, and the unref here gives up the last reference held by the view.
void Forget(ZvtView* v) {
    for (ZvtView* c : v->children) Forget(c);
    v->children.clear();
    DropMenuOf(v);
    Live().erase(v);
    if (v->store) g_object_unref(v->store);
    g_object_unref(v->outer);
    delete v;
}

}  // namespace

// Works from either the outer or the inner widget. A widget that was never tagged, or a null one,
// gives null.
ZvtView* ViewOf(GtkWidget* widget) {
    return widget ? static_cast<ZvtView*>(g_object_get_data(G_OBJECT(widget), kViewKey)) : nullptr;
}

// Makes the custom view that fills a window. Its null parent marks it as the root: ViewSetFrame,
// ViewSetHidden and ViewRaise ignore it. The window's widget must already exist, as the view is
// added to it here.
ZvtView* RootViewCreate(ZvtWindow* window, int w, int h) {
    auto* v = new ZvtView;
    v->kind = ZVT_VIEW_CUSTOM;
    v->window = window;
    v->w = w;
    v->h = h;
    MakeWidgets(v, 0);
    g_object_ref_sink(v->outer);
    Tag(v->outer, v);
    g_signal_connect(v->inner, "realize", G_CALLBACK(OnRealize), v);
    gtk_container_add(GTK_CONTAINER(window->widget), v->outer);
    gtk_widget_show(v->outer);
    Live().insert(v);
    return v;
}

// Returns null, with nothing created, for a dead parent, one that cannot take another child, an
// unknown kind or a frame that is not finite. The range test on kind relies on CUSTOM being the
// lowest value and OUTLINE the highest.
ZvtView* ViewCreate(ZvtView* parent, int32_t kind, double x, double y, double w, double h, uint32_t flags) {
    if (!IsLive(parent) || !CanHold(parent) || kind < ZVT_VIEW_CUSTOM || kind > ZVT_VIEW_OUTLINE) return nullptr;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return nullptr;
    auto* v = new ZvtView;
    v->kind = kind;
    v->window = parent->window;
    v->parent = parent;
    v->x = x;
    v->y = y;
    v->w = w;
    v->h = h;
    MakeWidgets(v, flags);
    // Our own reference: the handle outlives its widget's removal until view_destroy.
    g_object_ref_sink(v->outer);
    Tag(v->outer, v);
    // The outline's tree is a separate widget from its frame and needs the mark too, or ViewOf
    // would not find the view from it.
    if (v->inner != v->outer) Tag(v->inner, v);
    g_signal_connect(v->inner, "realize", G_CALLBACK(OnRealize), v);
    Place(v, true);
    // GTK widgets start out hidden, so the flag only has to skip this call. ViewSetHidden can show
    // the view later.
    if (!(flags & ZVT_FLAG_HIDDEN)) gtk_widget_show(v->outer);
    // New children go to the end, which matches GTK's drawing order: the last one lies on top.
    parent->children.push_back(v);
    Live().insert(v);
    return v;
}

// Destroys a view with its whole subtree; a second call with the same handle is ignored. The order
// matters: unlinking first keeps the parent from freeing it again later, and the widgets go while
// v is still valid, because their signal handlers hold it.
void ViewDestroy(ZvtView* v) {
    if (!IsLive(v)) return;
    if (v->parent) {
        auto& sib = v->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), v), sib.end());
    }
    gtk_widget_destroy(v->outer);
    Forget(v);
}

void ViewSetFrame(ZvtView* v, double x, double y, double w, double h) {
    if (!IsLive(v) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(w) || !std::isfinite(h)) return;
    if (!v->parent) return;  // the root follows its window
    v->x = x;
    v->y = y;
    v->w = w;
    v->h = h;
    Place(v, false);
}

// Gives the frame as it was set, unrounded, except for the root. A dead handle gives 0 by 0, and
// either pointer may be null.
void ViewGetSize(ZvtView* v, double* w, double* h) {
    double vw = 0, vh = 0;
    if (IsLive(v)) {
        vw = v->w;
        vh = v->h;
        // The root's size follows its window, so the allocation is the true one. Until it is
        // realized the size passed to RootViewCreate is returned.
        if (!v->parent && gtk_widget_get_realized(v->outer)) {
            GtkAllocation a;
            gtk_widget_get_allocation(v->outer, &a);
            vw = a.width;
            vh = a.height;
        }
    }
    if (w) *w = vw;
    if (h) *h = vh;
}

void ViewSetHidden(ZvtView* v, int32_t hidden) {
    if (!IsLive(v) || !v->parent) return;
    gtk_widget_set_visible(v->outer, hidden ? FALSE : TRUE);
}

void ViewRaise(ZvtView* v) {
    // A scroll area has a single child, so there is no order to change.
    if (!IsLive(v) || !v->parent || v->parent->kind == ZVT_VIEW_SCROLL_AREA) return;
    auto& sib = v->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), v), sib.end());
    sib.push_back(v);
    // Children draw in the order of their container's list: the last one
    // on top. Taking it out and putting it back makes it the last.
    const bool visible = gtk_widget_get_visible(v->outer);
    // The container drops its reference here; the one taken in ViewCreate keeps the widget alive
    // until Place adds it again.
    gtk_container_remove(GTK_CONTAINER(v->parent->inner), v->outer);
    Place(v, true);
    gtk_widget_set_visible(v->outer, visible);
    // Widgets with windows of their own also stack by window order. A window-less widget reports
    // its parent's window, which must not be raised in its place.
    if (GdkWindow* win = gtk_widget_get_window(v->inner))
        if (gtk_widget_get_has_window(v->inner)) gdk_window_raise(win);
}

// Only queues the work: OnDraw runs later from the main loop, and several calls before that lead
// to one drawing.
void ViewRedraw(ZvtView* v) {
    if (IsLive(v)) gtk_widget_queue_draw(v->inner);
}

void ViewFocus(ZvtView* v) {
    if (IsLive(v)) gtk_widget_grab_focus(v->inner);
}

void ViewSetCursor(ZvtView* v, int32_t cursor) {
    // Asking for the cursor already set costs nothing, so this can be called on each mouse move.
    if (!IsLive(v) || v->cursor == cursor) return;
    v->cursor = cursor;
    ApplyCursor(v);
}

// Replaces the whole list; a null rects or a count of 0 clears it. Entries without text or without
// area are skipped.
void ViewSetTooltips(ZvtView* v, int32_t count, const ZvtTooltipRect* rects) {
    if (!IsLive(v) || v->kind != ZVT_VIEW_CUSTOM) return;
    v->tips.clear();
    for (int32_t i = 0; rects && i < count; ++i)
        if (rects[i].text && rects[i].w > 0 && rects[i].h > 0)
            v->tips.push_back({rects[i].x, rects[i].y, rects[i].w, rects[i].h, rects[i].text});
    // GTK sends query-tooltip only while this property is set.
    gtk_widget_set_has_tooltip(v->inner, v->tips.empty() ? FALSE : TRUE);
    // Asks again at once, so a tip on screen follows the new rectangles even if the pointer does
    // not move.
    gtk_widget_trigger_tooltip_query(v->inner);
}

void TextSet(ZvtView* v, const char* text) {
    if (!IsLive(v)) return;
    const char* t = text ? text : "";
    if (v->kind == ZVT_VIEW_TEXT_FIELD) {
        // Replacing the text may emit "changed" more than once, for the removal and for the
        // insertion; quiet covers them all.
        v->quiet = true;
        gtk_entry_set_text(GTK_ENTRY(v->inner), t);
        v->quiet = false;
    } else if (v->kind == ZVT_VIEW_LABEL) {
        gtk_label_set_text(GTK_LABEL(v->inner), t);
    }
}

// Copies as much as fits and returns the full length in bytes without the terminator. With "hello"
// and a cap of 4 the buffer gets "hel" and the result is 5, so a result of cap or more means the
// text was cut. A null buffer just asks for the length.
size_t TextGet(ZvtView* v, char* buffer, size_t cap) {
    const char* t = "";
    if (IsLive(v) && v->kind == ZVT_VIEW_TEXT_FIELD) t = gtk_entry_get_text(GTK_ENTRY(v->inner));
    else if (IsLive(v) && v->kind == ZVT_VIEW_LABEL) t = gtk_label_get_text(GTK_LABEL(v->inner));
    const size_t n = std::strlen(t);
    if (buffer && cap > 0) {
        const size_t k = std::min(n, cap - 1);
        std::memcpy(buffer, t, k);
        buffer[k] = 0;
    }
    return n;
}

void TextSetPlaceholder(ZvtView* v, const char* text) {
    if (IsLive(v) && v->kind == ZVT_VIEW_TEXT_FIELD)
        gtk_entry_set_placeholder_text(GTK_ENTRY(v->inner), text ? text : "");
}

void ScrollerSet(ZvtView* v, int32_t enabled, double knob, double value) {
    if (!IsLive(v) || (v->kind != ZVT_VIEW_SCROLLER_V && v->kind != ZVT_VIEW_SCROLLER_H)) return;
    // Numbers that are not finite fall back to a full-length knob at the start, since clamp would
    // let a NaN through.
    if (!std::isfinite(knob)) knob = 1;
    if (!std::isfinite(value)) value = 0;
    knob = std::clamp(knob, 0.0, 1.0);
    value = std::clamp(value, 0.0, 1.0);
    // The adjustment spans 0..1 with the knob as its page: the knob's
    // position 0..1 maps onto 0..1 - knob.
    GtkAdjustment* adj = gtk_range_get_adjustment(GTK_RANGE(v->inner));
    const double span = 1.0 - knob;
    // A knob of 0.25 at 0.5 is stored as value 0.375 with page 0.25, and OnChangeValue turns it
    // back into 0.5. The floors keep the steps above zero for a tiny knob. Setting the adjustment
    // does not emit "change-value", so nothing is reported back.
    gtk_adjustment_configure(adj, value * span, 0, 1, std::max(knob / 10, 0.001), std::max(knob, 0.001), knob);
    gtk_widget_set_sensitive(v->inner, enabled ? TRUE : FALSE);
}

// Measures a throwaway scroll bar once and keeps the answer. The result is at least 1, so the test
// for a stored width holds from the second call on.
double ScrollerWidth() {
    static double width = 0;
    if (width > 0) return width;
    GtkWidget* bar = gtk_scrollbar_new(GTK_ORIENTATION_VERTICAL, nullptr);
    // The bar never enters a container, so its floating reference has to be taken over here and
    // released below.
    g_object_ref_sink(bar);
    gtk_widget_show(bar);  // a hidden widget measures nothing
    int min = 0, natural = 0;
    gtk_widget_get_preferred_width(bar, &min, &natural);
    gtk_widget_destroy(bar);
    g_object_unref(bar);
    width = std::max(min, 1);
    return width;
}

void ScrollAreaVisible(ZvtView* v, double* x, double* y, double* w, double* h) {
    double vx = 0, vy = 0, vw = 0, vh = 0;
    if (IsLive(v) && v->kind == ZVT_VIEW_SCROLL_AREA) {
        GtkScrolledWindow* sw = GTK_SCROLLED_WINDOW(v->inner);
        GtkAdjustment* ha = gtk_scrolled_window_get_hadjustment(sw);
        GtkAdjustment* va = gtk_scrolled_window_get_vadjustment(sw);
        vx = gtk_adjustment_get_value(ha);
        vy = gtk_adjustment_get_value(va);
        vw = gtk_adjustment_get_page_size(ha);
        vh = gtk_adjustment_get_page_size(va);
        // Before the first allocation the adjustments are empty: the frame
        // less the bar is what will show.
        if (vh <= 0) {
            // The bar's width is subtracted whether or not it will be shown. A frame 300 wide with
            // a bar of 15 gives 285; a frame narrower than the bar gives 0.
            vw = std::max(v->w - ScrollerWidth(), 0.0);
            vh = v->h;
        }
    }
    if (x) *x = vx;
    if (y) *y = vy;
    if (w) *w = vw;
    if (h) *h = vh;
}

void ScrollAreaScrollTo(ZvtView* v, double y) {
    if (!IsLive(v) || v->kind != ZVT_VIEW_SCROLL_AREA || !std::isfinite(y)) return;
    GtkAdjustment* va = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(v->inner));
    // The furthest position still fills the area: a document of 1000 in an area of 400 stops at
    // 600, so a y of 900 becomes 600. A document that fits leaves only 0.
    const double top = std::max(gtk_adjustment_get_upper(va) - gtk_adjustment_get_page_size(va), 0.0);
    gtk_adjustment_set_value(va, std::clamp(y, 0.0, top));
}

// The store and the row map are emptied together, because the map's iterators point into the store
// and are invalid once it is cleared.
void OutlineClear(ZvtView* v) {
    if (!IsLive(v) || v->kind != ZVT_VIEW_OUTLINE) return;
    v->quiet = true;
    gtk_tree_store_clear(v->store);
    v->rows.clear();
    v->quiet = false;
}

// Parent 0 means the top level, so 0 cannot be a row id. A repeated id is ignored, and so is a row
// whose parent is not there yet: parents must be added before their children.
void OutlineAddRow(ZvtView* v, int64_t parent, int64_t row, const char* title) {
    if (!IsLive(v) || v->kind != ZVT_VIEW_OUTLINE || row == 0 || v->rows.count(row)) return;
    GtkTreeIter* under = nullptr;
    if (parent != 0) {
        auto it = v->rows.find(parent);
        if (it == v->rows.end()) return;
        under = &it->second;
    }
    GtkTreeIter iter;
    // The position -1 appends after the last sibling. Column and value pairs follow up to the
    // closing -1, and the cast makes the id the width that column 0 expects.
    gtk_tree_store_insert_with_values(v->store, &iter, under, -1, 0, static_cast<gint64>(row), 1,
                                      title ? title : "", -1);
    v->rows[row] = iter;  // tree-store rows keep their iterators
}

// A null or empty header hides the header row again, which is also its state at creation.
void OutlineSetHeader(ZvtView* v, const char* header) {
    if (!IsLive(v) || v->kind != ZVT_VIEW_OUTLINE) return;
    GtkTreeView* tree = GTK_TREE_VIEW(v->inner);
    gtk_tree_view_column_set_title(gtk_tree_view_get_column(tree, 0), header ? header : "");
    gtk_tree_view_set_headers_visible(tree, header && *header ? TRUE : FALSE);
}

}  // namespace zvtgtk
