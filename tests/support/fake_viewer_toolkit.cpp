/*
 * Serves the toolkit's function table from memory: the window layer's calls come in through free
 * functions that change lists of views, timers and images, and nothing reaches a screen. Those
 * functions take no context argument, so they find their state through one global pointer that the
 * constructor sets and the destructor clears. Handles are the addresses of the fake's own structs,
 * cast to the opaque types. In the other direction, a test's input goes out through the event
 * callbacks that the window layer registered with set_events; before that, input reaches nobody.
 */
#include "support/fake_viewer_toolkit.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <list>
#include <stdexcept>

#include "viewer/viewer_module.h"

namespace testsupport {

// A fired or cancelled timer only loses its live flag. The entry stays in the list, so a handle
// kept by the window layer still points at something.
struct ZvtFakeTimer {
    double seconds = 0;
    bool live = true;
};
// Lives on the stack of Draw, so a canvas handle is good only during the draw event it came with.
struct ZvtFakeCanvas {
    std::vector<FakeViewerToolkit::DrawOp> ops;
};
struct ZvtFakeImage {
    std::string path;
};
// Closing and destroying are separate steps: closed is set by DeliverClosing, and the object
// itself goes in WindowDestroy.
struct ZvtFakeWindow {
    FakeViewerToolkit::View* root = nullptr;
    bool closed = false;
};

struct FakeViewerToolkit::Impl {
    FakeViewerToolkit* owner = nullptr;
    // Value-initialised, so an entry the constructor does not fill is null.
    ZorvaViewerToolkit table{};
    const ZorvaViewerEvents* events = nullptr;
    void* user = nullptr;
    // Destroyed views are not erased from here, so their last state can still be read through Get.
    std::list<View> views;          // stable addresses
    // This list decides whether a view is alive; ViewRaise also moves a view to its end.
    std::list<View*> order;         // live views in creation order
    std::list<ZvtFakeTimer> timers;  // pending and fired, in start order
    std::list<ZvtFakeImage> images;
    std::unique_ptr<ZvtFakeWindow> window;
    View* focus = nullptr;
    // Lets RunModal tell whether the loop was stopped from within onModal.
    bool modalRunning = false;
};

namespace {

FakeViewerToolkit::Impl* gFake = nullptr;

// Throws when a table function is called while no fake exists, instead of following a null
// pointer.
FakeViewerToolkit::Impl& F() {
    if (!gFake) throw std::logic_error("no fake viewer toolkit");
    return *gFake;
}

using View = FakeViewerToolkit::View;

// These casts carry null through unchanged and check nothing else, so a handle must come from this
// fake.
View* V(ZvtView* view) { return reinterpret_cast<View*>(view); }
ZvtView* H(View* view) { return reinterpret_cast<ZvtView*>(view); }
ZvtFakeWindow* W(ZvtWindow* window) { return reinterpret_cast<ZvtFakeWindow*>(window); }
ZvtFakeCanvas* C(ZvtCanvas* canvas) { return reinterpret_cast<ZvtFakeCanvas*>(canvas); }

// Does nothing without a window or after it has closed. If onModal has already called CloseWindow,
// the call at the end of RunModal therefore sends no second event.
void DeliverClosing() {
    auto& f = F();
    if (!f.window || f.window->closed) return;
    if (f.events && f.events->window_closing) f.events->window_closing(f.user, reinterpret_cast<ZvtWindow*>(f.window.get()));
    f.window->closed = true;
    f.owner->windowShown = false;
}

// Takes a view and all its live descendants out of order, deepest first. Children are found by
// their parent pointer, as a view keeps no list of them. With root, its child A and A's child B,
// the removals run B, A, root.
void DestroyTree(View* view) {
    auto& f = F();
    for (auto it = f.order.begin(); it != f.order.end();) {
        if ((*it)->parent == view) {
            View* child = *it;
            DestroyTree(child);
            // The recursive call erased the node this iterator stood on, and perhaps others, so
            // the scan starts again. It ends because each recursion removes at least the child.
            it = f.order.begin();
            continue;
        }
        ++it;
    }
    // Without this a later Key would send its event to a destroyed view; now it passes null.
    if (f.focus == view) f.focus = nullptr;
    f.order.remove(view);
}

int32_t Init() {
    // Counted before the answer, so failed attempts are included.
    F().owner->initCalls++;
    return F().owner->initOk ? 1 : 0;
}
// Points into the owner's string, so the result holds only until initError is changed or the fake
// is gone.
const char* LastError() { return F().owner->initError.c_str(); }
// Keeps the pointers, not a copy: the event table and user must outlive every event a test feeds.
void SetEvents(const ZorvaViewerEvents* events, void* user) {
    F().events = events;
    F().user = user;
}
// The whole loop is one call of onModal. If that calls modal_stop, the flag is down on return and
// no closing event is sent; otherwise the window is closed here.
void RunModal(ZvtWindow*) {
    auto& f = F();
    f.owner->modalRuns++;
    f.modalRunning = true;
    if (f.owner->onModal) f.owner->onModal(*f.owner);
    if (f.modalRunning) DeliverClosing();
    f.modalRunning = false;
}
// Does not interrupt onModal, which still runs to its end.
void ModalStop() { F().modalRunning = false; }

ZvtWindow* WindowCreate(const char* title, int32_t w, int32_t h) {
    auto& f = F();
    f.window = std::make_unique<ZvtFakeWindow>();
    f.views.push_back(View{});
    View* root = &f.views.back();
    // The root is an ordinary custom view without a parent, so it is drawn by RunPendingDraws and
    // counted by liveViews.
    root->kind = ZVT_VIEW_CUSTOM;
    root->w = w;
    root->h = h;
    f.order.push_back(root);
    f.window->root = root;
    f.owner->windowTitle = title ? title : "";
    return reinterpret_cast<ZvtWindow*>(f.window.get());
}
void WindowSetTitle(ZvtWindow*, const char* title) { F().owner->windowTitle = title ? title : ""; }
void WindowCenter(ZvtWindow*) {}
void WindowPresent(ZvtWindow*) { F().owner->windowShown = true; }
void WindowClose(ZvtWindow*) { DeliverClosing(); }
// Ignores a handle that is not the current window. The views go first, since the root pointer is
// held by the window. No closing event is sent from here.
void WindowDestroy(ZvtWindow* window) {
    auto& f = F();
    if (!window || W(window) != f.window.get()) return;
    DestroyTree(f.window->root);
    f.window.reset();
}
ZvtView* WindowRoot(ZvtWindow* window) { return window ? H(W(window)->root) : nullptr; }
ZvtView* WindowFocus(ZvtWindow*) { return H(F().focus); }

// The parent is only noted in the view. One created with a null parent is not reached when the
// root is destroyed and needs its own view_destroy.
ZvtView* ViewCreate(ZvtView* parent, int32_t kind, double x, double y, double w, double h, uint32_t flags) {
    auto& f = F();
    f.views.push_back(View{});
    View* view = &f.views.back();
    view->kind = kind;
    view->parent = V(parent);
    view->x = x;
    view->y = y;
    view->w = w;
    view->h = h;
    // The two flags work in opposite senses: with flags 0 the view is visible and enabled.
    view->hidden = (flags & ZVT_FLAG_HIDDEN) != 0;
    view->enabled = (flags & ZVT_FLAG_DISABLED) == 0;
    f.order.push_back(view);
    return H(view);
}
void ViewDestroy(ZvtView* view) {
    if (view) DestroyTree(V(view));
}
void ViewSetFrame(ZvtView* view, double x, double y, double w, double h) {
    View* v = V(view);
    v->x = x;
    v->y = y;
    v->w = w;
    v->h = h;
}
void ViewGetSize(ZvtView* view, double* w, double* h) {
    *w = V(view)->w;
    *h = V(view)->h;
}
void ViewSetHidden(ZvtView* view, int32_t hidden) { V(view)->hidden = hidden != 0; }
// Moves the view to the end of order, which changes when RunPendingDraws reaches it. ViewsOfKind
// walks the other list and still reports creation order.
void ViewRaise(ZvtView* view) {
    auto& f = F();
    f.order.remove(V(view));
    f.order.push_back(V(view));
}
// Marks are counted, not drawn at once. Three marks before the next RunPendingDraws lead to one
// draw, after which drawn is 3 as well.
void ViewRedraw(ZvtView* view) { V(view)->redraws++; }
void ViewFocus(ZvtView* view) {
    F().focus = V(view);
    V(view)->focusCount++;
}
void ViewSetCursor(ZvtView* view, int32_t cursor) { V(view)->cursor = cursor; }
void ViewSetTooltips(ZvtView* view, int32_t count, const ZvtTooltipRect* rects) {
    View* v = V(view);
    v->tooltips.clear();
    for (int32_t i = 0; i < count; ++i)
        v->tooltips.push_back({rects[i].text ? rects[i].text : "", {rects[i].x, rects[i].y, rects[i].w, rects[i].h}});
}
void TextSet(ZvtView* view, const char* text) { V(view)->text = text ? text : ""; }
// Returns the full length even when the copy is cut, so a caller can see that its buffer was too
// small. For "hello" and cap 4 the buffer gets "hel" and a terminator, and the result is 5. A null
// buffer or cap 0 only asks for the length.
size_t TextGet(ZvtView* view, char* buffer, size_t cap) {
    const std::string& text = V(view)->text;
    if (buffer && cap > 0) {
        const size_t n = std::min(cap - 1, text.size());
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
    }
    return text.size();
}
void TextSetPlaceholder(ZvtView* view, const char* text) { V(view)->placeholder = text ? text : ""; }
void ScrollerSet(ZvtView* view, int32_t enabled, double knob, double value) {
    View* v = V(view);
    // Shares the field that ViewCreate fills from the disabled flag.
    v->enabled = enabled != 0;
    v->knob = knob;
    v->value = value;
}
double ScrollerWidth() { return 15.0; }
// For an area 400 wide the visible width is 385; one narrower than the bar gives 0, not a negative
// width.
void ScrollAreaVisible(ZvtView* area, double* x, double* y, double* w, double* h) {
    View* v = V(area);
    *x = 0;
    *y = v->scrollY;
    // The bar always shows: the visible part is narrower by its width.
    *w = std::max(v->w - ScrollerWidth(), 0.0);
    *h = v->h;
}
// Stores y as given, without limiting it to the content, and sends no event.
void ScrollAreaScrollTo(ZvtView* area, double y) { V(area)->scrollY = y; }
void OutlineClear(ZvtView* outline) {
    V(outline)->rows.clear();
    V(outline)->rowParents.clear();
}
// Rows and rowParents run in parallel: the parent of rows[i] is rowParents[i], so both must grow
// and be cleared together.
void OutlineAddRow(ZvtView* outline, int64_t parent, int64_t row, const char* title) {
    V(outline)->rows.push_back({row, title ? title : ""});
    V(outline)->rowParents.push_back(parent);
}
// The header is kept in the view's text field, where a test reads it.
void OutlineSetHeader(ZvtView* outline, const char* header) { V(outline)->text = header ? header : ""; }

// No clock runs; the timer fires only through FireTimer or FireAllTimers. The handle is the
// address of a list element, which stays put when more timers are added.
ZvtTimer* TimerStart(double seconds) {
    F().timers.push_back(ZvtFakeTimer{seconds, true});
    return reinterpret_cast<ZvtTimer*>(&F().timers.back());
}
void TimerCancel(ZvtTimer* timer) {
    if (timer) reinterpret_cast<ZvtFakeTimer*>(timer)->live = false;
}

// The new operation is always the last in ops. DrawPixels and DrawText depend on that when they
// fill in their extra fields through back().
void Record(ZvtCanvas* canvas, const char* what, double x, double y, double w, double h, uint32_t rgb = 0) {
    FakeViewerToolkit::DrawOp op;
    op.what = what;
    op.x = x;
    op.y = y;
    op.w = w;
    op.h = h;
    op.rgb = rgb;
    C(canvas)->ops.push_back(std::move(op));
}
void FillBackground(ZvtCanvas* canvas, double x, double y, double w, double h) {
    Record(canvas, "background", x, y, w, h);
}
void FillRect(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb) {
    Record(canvas, "fill", x, y, w, h, rgb);
}
void FrameRect(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb) {
    Record(canvas, "frame", x, y, w, h, rgb);
}
uint32_t SeparatorColour() { return 0xC0C0C0; }
void DrawPixels(ZvtCanvas* canvas, const uint8_t* pixels, int32_t pw, int32_t ph, int32_t stride, int32_t layout,
                double x, double y, double w, double h, int32_t op) {
    Record(canvas, "pixels", x, y, w, h);
    auto& rec = C(canvas)->ops.back();
    rec.layout = layout;
    rec.op = op;
    rec.pixelsW = pw;
    rec.pixelsH = ph;
    rec.stride = stride;
    // Copies whole rows with their padding, as the caller's buffer need not outlive the draw
    // event. Two rows of stride 12 give 24 bytes. Widening ph first keeps the product out of int
    // range limits.
    if (pixels && ph > 0 && stride > 0) rec.pixels.assign(pixels, pixels + static_cast<size_t>(ph) * stride);
}
// The two unnamed arguments are not recorded, so a test cannot check them.
void DrawText(ZvtCanvas* canvas, const char* text, double x, double y, double w, double h, double, uint32_t rgb,
              int32_t) {
    Record(canvas, "text", x, y, w, h, rgb);
    C(canvas)->ops.back().text = text ? text : "";
}
// The path is recorded before the check, so imagesLoaded also lists failed loads. A file only has
// to exist and hold at least one byte; its content is not decoded.
ZvtImage* ImageLoad(const char* path) {
    auto& f = F();
    f.owner->imagesLoaded.push_back(path ? path : "");
    struct stat info {};
    if (!path || stat(path, &info) != 0 || info.st_size <= 0) return nullptr;
    f.images.push_back(ZvtFakeImage{path});
    f.owner->liveImages++;
    return reinterpret_cast<ZvtImage*>(&f.images.back());
}
// Only the counter changes; the entry stays in images. When each successful load has been freed
// once, liveImages is back at 0.
void ImageFree(ZvtImage* image) {
    if (image) F().owner->liveImages--;
}
void DrawImage(ZvtCanvas* canvas, ZvtImage*, double x, double y, double w, double h) {
    Record(canvas, "image", x, y, w, h);
}
// Notes the path and reports success, but writes no file.
int32_t ViewWritePng(ZvtView*, const char* path) {
    F().owner->pngPaths.push_back(path ? path : "");
    return 1;
}
void ClipboardSetText(const char* text) {
    F().owner->clipboard = text ? text : "";
    F().owner->clipboardSets++;
}
// Gives all of the answer or nothing. An answer of 9 characters needs cap 10 for its terminator;
// with cap 9 the result is 0, the same as for a cancelled dialog, and the buffer is untouched.
int32_t CopyAnswer(const std::string& answer, char* buffer, size_t cap) {
    if (answer.empty() || answer.size() + 1 > cap) return 0;
    std::memcpy(buffer, answer.c_str(), answer.size() + 1);
    return 1;
}
int32_t OpenFileDialog(ZvtWindow*, const char*, char* buffer, size_t cap) {
    return CopyAnswer(F().owner->openAnswer, buffer, cap);
}
int32_t SaveFileDialog(ZvtWindow*, const char*, const char* suggested, char* buffer, size_t cap) {
    F().owner->suggestedName = suggested ? suggested : "";
    return CopyAnswer(F().owner->saveAnswer, buffer, cap);
}
void ShowAlert(ZvtWindow*, int32_t style, const char* message) {
    F().owner->alerts.push_back({style, message ? message : ""});
}
// Returns at once with nothing chosen; a test makes the choice later through ChooseMenuItem.
void MenuPopup(ZvtView*, double x, double y, const char* title, int32_t count, const ZvtMenuItem* items) {
    FakeViewerToolkit::Menu menu;
    menu.title = title ? title : "";
    menu.x = x;
    menu.y = y;
    for (int32_t i = 0; i < count; ++i) menu.items.emplace_back(items[i].title, items[i].tag, items[i].checked != 0);
    F().owner->menus.push_back(std::move(menu));
}
int32_t OpenWithDefault(const char* path) {
    F().owner->openedWithDefault.push_back(path ? path : "");
    return F().owner->openWithDefaultResult;
}

}  // namespace

FakeViewerToolkit::FakeViewerToolkit() : impl_(std::make_unique<Impl>()) {
    impl_->owner = this;
    ZorvaViewerToolkit& t = impl_->table;
    // Version and size come from the header this is compiled against, so the table describes its
    // own layout.
    t.abi_version = ZORVA_VIEWER_TOOLKIT_ABI;
    t.size = sizeof(ZorvaViewerToolkit);
    t.init = Init;
    t.last_error = LastError;
    t.set_events = SetEvents;
    t.run_modal = RunModal;
    t.modal_stop = ModalStop;
    t.window_create = WindowCreate;
    t.window_set_title = WindowSetTitle;
    t.window_center = WindowCenter;
    t.window_present = WindowPresent;
    t.window_close = WindowClose;
    t.window_destroy = WindowDestroy;
    t.window_root = WindowRoot;
    t.window_focus = WindowFocus;
    t.view_create = ViewCreate;
    t.view_destroy = ViewDestroy;
    t.view_set_frame = ViewSetFrame;
    t.view_get_size = ViewGetSize;
    t.view_set_hidden = ViewSetHidden;
    t.view_raise = ViewRaise;
    t.view_redraw = ViewRedraw;
    t.view_focus = ViewFocus;
    t.view_set_cursor = ViewSetCursor;
    t.view_set_tooltips = ViewSetTooltips;
    t.text_set = TextSet;
    t.text_get = TextGet;
    t.text_set_placeholder = TextSetPlaceholder;
    t.scroller_set = ScrollerSet;
    t.scroller_width = ScrollerWidth;
    t.scroll_area_visible = ScrollAreaVisible;
    t.scroll_area_scroll_to = ScrollAreaScrollTo;
    t.outline_clear = OutlineClear;
    t.outline_add_row = OutlineAddRow;
    t.outline_set_header = OutlineSetHeader;
    t.timer_start = TimerStart;
    t.timer_cancel = TimerCancel;
    t.fill_background = FillBackground;
    t.fill_rect = FillRect;
    t.frame_rect = FrameRect;
    t.separator_colour = SeparatorColour;
    t.draw_pixels = DrawPixels;
    t.draw_text = DrawText;
    t.image_load = ImageLoad;
    t.image_free = ImageFree;
    t.draw_image = DrawImage;
    t.view_write_png = ViewWritePng;
    t.clipboard_set_text = ClipboardSetText;
    t.open_file_dialog = OpenFileDialog;
    t.save_file_dialog = SaveFileDialog;
    t.alert = ShowAlert;
    t.menu_popup = MenuPopup;
    t.open_with_default_app = OpenWithDefault;
    // Set before the table is handed over, so that a call through the table finds its state. The
    // table lives in the heap-allocated Impl, and its address holds as long as the fake does.
    gFake = impl_.get();
    zorva::viewerwin::SetToolkitForTesting(&impl_->table);
}

// Undoes the constructor in reverse: the table is withdrawn first, while the state behind it still
// exists.
FakeViewerToolkit::~FakeViewerToolkit() {
    zorva::viewerwin::SetToolkitForTesting(nullptr);
    gFake = nullptr;
}

const ZorvaViewerToolkit* FakeViewerToolkit::table() const { return &impl_->table; }

ZvtWindow* FakeViewerToolkit::window() const { return reinterpret_cast<ZvtWindow*>(impl_->window.get()); }
ZvtView* FakeViewerToolkit::root() const { return impl_->window ? H(impl_->window->root) : nullptr; }
FakeViewerToolkit::View* FakeViewerToolkit::Get(ZvtView* view) const { return V(view); }
ZvtView* FakeViewerToolkit::focus() const { return H(impl_->focus); }

// Walks views to get creation order and looks each one up in order, because views holds destroyed
// ones too.
std::vector<ZvtView*> FakeViewerToolkit::ViewsOfKind(int kind) const {
    std::vector<ZvtView*> found;
    for (View& view : impl_->views)
        if (view.kind == kind && std::find(impl_->order.begin(), impl_->order.end(), &view) != impl_->order.end())
            found.push_back(H(&view));
    return found;
}

int FakeViewerToolkit::liveViews() const { return static_cast<int>(impl_->order.size()); }

// Sends one draw event for the full area of the view and returns what was drawn. It looks at
// neither the hidden flag nor the redraw marks, so a test can call it at any time without using up
// a pending draw.
std::vector<FakeViewerToolkit::DrawOp> FakeViewerToolkit::Draw(ZvtView* view) {
    ZvtFakeCanvas canvas;
    if (impl_->events && impl_->events->draw)
        impl_->events->draw(impl_->user, view, reinterpret_cast<ZvtCanvas*>(&canvas), 0, 0, V(view)->w, V(view)->h);
    return canvas.ops;
}

void FakeViewerToolkit::RunPendingDraws() {
    // A draw may mark views again (the page view updates the toolbar's
    // page box); a few rounds settle it as the loop would.
    for (int round = 0; round < 4; ++round) {
        // Collected before drawing, since a draw handler may create, raise or destroy views and so
        // change order during the walk.
        std::vector<View*> due;
        // A hidden view keeps its marks and is drawn once it is shown again.
        for (View* view : impl_->order)
            if (view->kind == ZVT_VIEW_CUSTOM && view->redraws > view->drawn && !view->hidden) due.push_back(view);
        if (due.empty()) return;
        for (View* view : due) {
            // Updated before the draw, so a mark made by the handler counts for the next round:
            // with both at 3, it raises redraws to 4. A view that marks itself in every draw is
            // stopped by the limit of rounds and stays due.
            view->drawn = view->redraws;
            Draw(H(view));
        }
    }
}

void FakeViewerToolkit::Mouse(ZvtView* view, int kind, double x, double y, uint32_t modifiers) {
    if (impl_->events && impl_->events->mouse) impl_->events->mouse(impl_->user, view, kind, x, y, modifiers);
    RunPendingDraws();
}

void FakeViewerToolkit::Wheel(ZvtView* view, double dy, bool precise, uint32_t modifiers) {
    if (impl_->events && impl_->events->wheel) impl_->events->wheel(impl_->user, view, dy, precise ? 1 : 0, modifiers);
    RunPendingDraws();
}

// Without a key handler it returns false and runs no draws. With nothing focused the handler gets
// a null view.
bool FakeViewerToolkit::Key(uint32_t key, uint32_t modifiers) {
    if (!impl_->events || !impl_->events->key) return false;
    const bool handled = impl_->events->key(impl_->user, H(impl_->focus), key, modifiers) != 0;
    RunPendingDraws();
    return handled;
}

void FakeViewerToolkit::Activate(ZvtView* field) {
    if (impl_->events && impl_->events->text_activate) impl_->events->text_activate(impl_->user, field);
    RunPendingDraws();
}

// Replaces the whole text before the event, so a handler that calls text_get reads the new value.
// Marks made by the handler wait for the next call that runs pending draws.
void FakeViewerToolkit::TypeText(ZvtView* field, const std::string& text) {
    V(field)->text = text;
    if (impl_->events && impl_->events->text_changed) impl_->events->text_changed(impl_->user, field);
}

void FakeViewerToolkit::Scroller(ZvtView* scroller, int part, double value) {
    if (impl_->events && impl_->events->scroller_action)
        impl_->events->scroller_action(impl_->user, scroller, part, value);
    RunPendingDraws();
}

// The tag is not compared with the menus recorded so far.
void FakeViewerToolkit::ChooseMenuItem(int tag) {
    if (impl_->events && impl_->events->menu_item_chosen) impl_->events->menu_item_chosen(impl_->user, tag);
    RunPendingDraws();
}

void FakeViewerToolkit::ChooseRow(ZvtView* outline, int64_t row) {
    if (impl_->events && impl_->events->outline_row_chosen)
        impl_->events->outline_row_chosen(impl_->user, outline, row);
    RunPendingDraws();
}

// The root gets its new size before the event, so view_get_size already agrees inside the handler.
// The event carries whole numbers: a width of 640.7 is sent as 640, while the root keeps 640.7.
void FakeViewerToolkit::ResizeWindow(double w, double h) {
    if (!impl_->window) return;
    View* root = impl_->window->root;
    root->w = w;
    root->h = h;
    if (impl_->events && impl_->events->resized)
        impl_->events->resized(impl_->user, H(root), static_cast<int32_t>(w), static_cast<int32_t>(h));
    RunPendingDraws();
}

void FakeViewerToolkit::CloseWindow() { DeliverClosing(); }

std::vector<double> FakeViewerToolkit::PendingTimers() const {
    std::vector<double> pending;
    for (const ZvtFakeTimer& timer : impl_->timers)
        if (timer.live) pending.push_back(timer.seconds);
    return pending;
}

// Fires the oldest live timer whose delay equals seconds exactly, so a test must pass the same
// value the timer was started with. False means there was none.
bool FakeViewerToolkit::FireTimer(double seconds) {
    for (ZvtFakeTimer& timer : impl_->timers) {
        if (!timer.live || timer.seconds != seconds) continue;
        // Cleared before the event: a handler that starts the same delay again adds a new entry,
        // and this one cannot fire twice.
        timer.live = false;
        if (impl_->events && impl_->events->timer_fired)
            impl_->events->timer_fired(impl_->user, reinterpret_cast<ZvtTimer*>(&timer));
        RunPendingDraws();
        return true;
    }
    return false;
}

void FakeViewerToolkit::FireAllTimers(int count) {
    for (int fired = 0; fired < count; ++fired) {
        // Read afresh each time, because a handler may start or cancel timers. The count ends the
        // loop when a timer keeps starting itself again.
        const std::vector<double> pending = PendingTimers();
        if (pending.empty()) return;
        FireTimer(pending.front());
    }
}

}  // namespace testsupport
