/*
 * Turns mouse, wheel and key input into scrolling, selection, link jumps and commands, and paints
 * the page and the toolbar from the shared ViewerState. Handlers change the state and then ask for
 * a redraw; page pixels are fetched later, when the draw handler runs. A mouse gesture is spread
 * over three calls: the press stores the start point and sets selecting or panning, and the drag
 * and release act on those flags. The page's input handlers do nothing while no document cache
 * exists. Drawing a page also restarts the timer whose expiry prepares the neighbouring pages.
 */
#include "viewer/viewer_views.h"

#include <cstdlib>
#include <string>

#include "foundation/unicode_text.h"
#include "viewer/viewer_commands.h"
#include "viewer/viewer_rules.h"
#include "viewer/viewer_toolbar.h"
#include "zorva.h"

namespace zorva::viewerwin::cocoa {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

bool HasCache(const ViewerState& st) { return st.doc.cache != nullptr; }

// A toolbar entry's command, 0 for none.
int SlotCommand(const ViewerState& st, int slot) {
    // Two indexes are checked here: slot counts into st.slots, and that slot's button counts into
    // the toolbar table. Negative values are refused before the cast to size_t, which would turn
    // -1 into a huge index.
    if (slot < 0 || static_cast<size_t>(slot) >= st.slots.size()) return 0;
    const auto& table = viewercore::ToolbarTable();
    const int button = st.slots[static_cast<size_t>(slot)].button;
    if (button < 0 || static_cast<size_t>(button) >= table.size()) return 0;
    return table[static_cast<size_t>(button)].id;
}

// Refresh clears the text selection, so a wheel or key scroll that ends here drops it too.
void AfterScroll(ViewerState& st) {
    Refresh(st);
    RedrawToolbar(st);
}

}  // namespace

// The order sets the priority: with the hand tool on, a link under the pointer does not change the
// cursor.
int PageCursor(const ViewerState& st) {
    if (!HasCache(st)) return ZVT_CURSOR_ARROW;
    if (st.handTool) return ZVT_CURSOR_OPEN_HAND;
    if (st.hoverLink >= 1) return ZVT_CURSOR_POINTING_HAND;
    return ZVT_CURSOR_IBEAM;
}

void DrawPageView(ViewerState& st, ZvtCanvas* canvas) {
    viewercore::Frame frame;
    bool drawn = false;
    // The scroll position goes in by pointer and may come back changed, so the scrollbars and page
    // box are updated after the render, not before.
    if (st.pixelSource && viewercore::PixelSourceRender(st.pixelSource, &st.scrollX, &st.scrollY, &frame)) {
        // The selection has to be inverted before draw_pixels puts the frame on the canvas, or
        // this frame would appear without its highlight.
        viewercore::PixelSourceInvertSelection(st.pixelSource, st.doc.cache);
        const int layout = viewercore::BytesPerPixel(frame.order) == 4 ? ZVT_PIXELS_RGBA32 : ZVT_PIXELS_RGB24;
        st.tk->draw_pixels(canvas, frame.pixels, frame.width, frame.height, frame.stride, layout, 0, 0, frame.width,
                           frame.height, ZVT_DRAW_COPY);
        drawn = true;
        UpdateScrollbars(st);
        UpdatePageBox(st);
        // Each drawn frame restarts the wait. Frames drawn at 0, 0.1 and 0.2 lead to one expiry,
        // at 0.36.
        if (st.prefetchTimer) st.tk->timer_cancel(st.prefetchTimer);
        st.prefetchTimer = st.tk->timer_start(kPrefetchDelay);
    }
    // Without a pixel source, or when the render returns false, the view is painted plain white.
    if (!drawn) {
        double w = 0, h = 0;
        st.tk->view_get_size(st.pageView, &w, &h);
        st.tk->fill_rect(canvas, 0, 0, w, h, kWhite);
    }
}

void PrefetchFired(ViewerState& st) {
    // The timer has expired, so its handle is dropped before anything else; the next draw or
    // Teardown would otherwise cancel a finished timer.
    st.prefetchTimer = nullptr;
    viewercore::PrefetchNeighbours(st.doc.cache);
}

void PageMouseDown(ViewerState& st, int x, int y) {
    if (!HasCache(st)) return;
    st.tk->view_focus(st.pageView);
    st.pressX = x;
    st.pressY = y;
    st.dragged = false;
    if (!st.handTool) {
        st.selecting = true;
        // The old selection goes before the new press is reported, so each press starts from an
        // empty one.
        rasClearSelection(st.doc.cache);
        rasMouseDown(st.doc.cache, st.pressX, st.pressY);
        RedrawPageView(st);
    } else {
        st.panning = true;
        // The drag handler measures from this saved position and the press point, so both must
        // stay unchanged until the release.
        st.panStartX = st.scrollX;
        st.panStartY = st.scrollY;
    }
}

void PageMouseDragged(ViewerState& st, int x, int y) {
    if (!HasCache(st)) return;
    if (st.panning) {
        // Computed from the press, not from the previous event, so errors do not add up. With a
        // start position of 100, a press at x 50 and the pointer now at 30, px is 100 + 50 - 30 =
        // 120, and the page follows the pointer.
        int px = st.panStartX + st.pressX - x;
        int py = st.panStartY + st.pressY - y;
        viewercore::ScrollTo(st.doc.cache, false, viewercore::kScrollDrag, &px, &py);
        viewercore::ScrollTo(st.doc.cache, true, viewercore::kScrollDrag, &px, &py);
        st.scrollX = px;
        st.scrollY = py;
        UpdateScrollbars(st);
        RedrawPageView(st);
    } else if (st.selecting) {
        // A move of up to 2 pixels on both axes still counts as a click; 3 on either axis makes it
        // a drag. Moving back does not undo that, as the flag is reset by the next press.
        if (std::abs(x - st.pressX) > 2 || std::abs(y - st.pressY) > 2) st.dragged = true;
        // The cache gets copies of the scroll position, so whatever it writes to them does not
        // reach the state.
        int32_t sx = st.scrollX, sy = st.scrollY;
        rasMouseMove(st.doc.cache, 0, 1, &sx, &sy, x, y);
        RedrawPageView(st);
    }
}

void PageMouseUp(ViewerState& st, int x, int y) {
    if (!HasCache(st)) return;
    // A pan ends here without a link test, so clicking a link with the hand tool does not follow
    // it.
    if (st.panning) {
        st.panning = false;
        return;
    }
    if (!st.selecting) return;
    st.selecting = false;
    rasMouseUp(st.doc.cache, x, y);
    // A plain click selects nothing: what press and release may have marked is cleared, and then
    // the link under the pointer, if there is one, is followed.
    if (!st.dragged) {
        rasClearSelection(st.doc.cache);
        const int page = viewercore::HitLink(st.doc.cache, st.doc.pdf, &st.linkCache, x, y);
        if (page > 0) GoPage(st, page);
    }
    RedrawPageView(st);
}

void PageMouseMoved(ViewerState& st, int x, int y) {
    if (!HasCache(st)) return;
    st.hoverLink = viewercore::HitLink(st.doc.cache, st.doc.pdf, &st.linkCache, x, y);
    UpdateCursor(st);
}

void PageWheel(ViewerState& st, double dy, bool precise, uint32_t modifiers) {
    if (!HasCache(st)) return;
    int direction = 0;
    if (dy > 0)
        direction = 1;
    else if (dy < 0)
        direction = -1;
    // A zero or not-a-number delta (both compare false) moves nothing; a
    // precise and a line delta end alike here.
    (void)precise;
    if (direction == 0) return;
    int w = 0, h = 0;
    PageAreaSize(st, w, h);
    // The modifier is tested first, so zooming works in both layouts. Without it the wheel turns
    // pages in single-page mode and scrolls otherwise.
    if (modifiers & kCommandOrControl) {
        viewercore::ZoomBy(st.doc.cache, WheelZoomFactor(direction), w, h, &st.scrollX, &st.scrollY);
        AfterScroll(st);
    } else if (st.doc.singlePage) {
        GoPage(st, CurrentPage(st) + SinglePageWheelStep(direction));
    } else {
        // Only the sign of dy arrives here, as 120 or -120. wheelAccum lives in the state, so
        // WheelScroll can carry a value from one event to the next.
        viewercore::WheelScroll(st.doc.cache, direction * 120, &st.wheelAccum, &st.scrollX, &st.scrollY);
        AfterScroll(st);
    }
}

bool PageKeyDown(ViewerState& st, uint32_t key, uint32_t modifiers) {
    if (!HasCache(st)) return false;
    // The copy shortcut counts as handled even with nothing selected; the clipboard then keeps its
    // contents.
    if ((modifiers & kCommandOrControl) && (key == 'C' || key == 'c')) {
        uint32_t length = 0;
        const uint16_t* text = rasGetSelectedText(st.doc.cache, &length);
        if (text && length > 0) {
            const std::string utf8 =
                utf8_from_u16(std::u16string_view(reinterpret_cast<const char16_t*>(text), static_cast<size_t>(length)));
            st.tk->clipboard_set_text(utf8.c_str());
        }
        return true;
    }
    int code = 0;
    switch (key) {
        case ZVT_KEY_SPACE:
        case ZVT_KEY_PAGE_DOWN:
            code = kKeyPageDown;
            break;
        case ZVT_KEY_UP:
            code = kKeyLineUp;
            break;
        case ZVT_KEY_DOWN:
            code = kKeyLineDown;
            break;
        case ZVT_KEY_HOME:
            code = kKeyHome;
            break;
        case ZVT_KEY_END:
            code = kKeyEnd;
            break;
        case ZVT_KEY_PAGE_UP:
            code = kKeyPageUp;
            break;
        // Left and right run page commands and return at once, bypassing the KeyScroll call that
        // the other keys share.
        case ZVT_KEY_LEFT:
            DoCommand(st, kCmdPrevPage);
            return true;
        case ZVT_KEY_RIGHT:
            DoCommand(st, kCmdNextPage);
            return true;
        default:
            return false;
    }
    viewercore::KeyScroll(st.doc.cache, code, &st.scrollX, &st.scrollY);
    AfterScroll(st);
    return true;
}

bool RootKeyDown(ViewerState& st, uint32_t key, uint32_t modifiers) {
    if (modifiers & kCommandOrControl) {
        int command = 0;
        bool refocus = true;
        switch (key) {
            case '+':
            case '=':
                command = kCmdZoomIn;
                break;
            case '-':
                command = kCmdZoomOut;
                break;
            case 'O':
            case 'o':
                command = kCmdOpen;
                break;
            case 'P':
            case 'p':
                command = kCmdPrint;
                break;
            case 'S':
            case 's':
                command = kCmdSave;
                break;
            case '0':
                command = kCmdActualSize;
                refocus = false;
                break;
            case 'F':
            case 'f':
                command = kCmdFind;
                refocus = false;
                break;
            // Other combinations, such as the copy shortcut, leave command at 0 and fall through
            // to PageKeyDown.
            default:
                break;
        }
        if (command != 0) {
            // A shortcut that IsToolbarCmd refuses does nothing but is still reported as handled.
            // For actual size and find, the focus stays where DoCommand leaves it.
            if (IsToolbarCmd(command)) {
                DoCommand(st, command);
                if (refocus && st.pageView) st.tk->view_focus(st.pageView);
            }
            return true;
        }
    }
    if (key == ZVT_KEY_ESCAPE) {
        if (st.window) st.tk->window_close(st.window);
        return true;
    }
    // What neither view takes goes no further than the window.
    return st.pageView ? PageKeyDown(st, key, modifiers) : false;
}

void UpdateToolbarTooltips(ViewerState& st) {
    if (!st.toolbarView) return;
    const auto& table = viewercore::ToolbarTable();
    double w = 0, h = 0;
    st.tk->view_get_size(st.toolbarView, &w, &h);
    std::vector<ZvtTooltipRect> rects;
    for (const ToolbarSlot& slot : st.slots) {
        if (slot.button < 0 || static_cast<size_t>(slot.button) >= table.size()) continue;
        const TBtn& entry = table[static_cast<size_t>(slot.button)];
        if (entry.separator || entry.tooltip.empty()) continue;
        // The text pointer refers to the string inside the toolbar table's entry; no copy is made
        // here.
        rects.push_back(ZvtTooltipRect{slot.x, 0, slot.width, static_cast<int32_t>(h), entry.tooltip.c_str()});
    }
    st.tk->view_set_tooltips(st.toolbarView, static_cast<int32_t>(rects.size()), rects.data());
}

void ToolbarMouse(ViewerState& st, int kind, int x) {
    const int slot = SlotAtX(st.slots, x);
    switch (kind) {
        case ZVT_MOUSE_MOVE:
        case ZVT_MOUSE_DRAG:
        case ZVT_MOUSE_ENTER:
            if (slot != st.hotSlot) {
                st.hotSlot = slot;
                RedrawToolbar(st);
            }
            break;
        case ZVT_MOUSE_LEAVE:
            if (st.hotSlot != -1) {
                st.hotSlot = -1;
                RedrawToolbar(st);
            }
            break;
        case ZVT_MOUSE_DOWN:
            st.pressedSlot = slot;
            RedrawToolbar(st);
            break;
        case ZVT_MOUSE_UP: {
            // The pressed slot is taken out of the state before the command runs, so the button no
            // longer looks held down whatever the command does. Pressing slot 3 and releasing over
            // slot 4 triggers nothing.
            const int pressed = st.pressedSlot;
            st.pressedSlot = -1;
            RedrawToolbar(st);
            if (pressed >= 0 && slot == pressed) DispatchToolbarCommand(st, SlotCommand(st, pressed));
            break;
        }
        default:
            break;
    }
}

void DrawToolbar(ViewerState& st, ZvtCanvas* canvas) {
    double vw = 0, vh = 0;
    st.tk->view_get_size(st.toolbarView, &vw, &vh);
    st.tk->fill_background(canvas, 0, 0, vw, vh);
    const auto& table = viewercore::ToolbarTable();
    for (size_t i = 0; i < st.slots.size(); ++i) {
        const ToolbarSlot& slot = st.slots[i];
        if (slot.button < 0 || static_cast<size_t>(slot.button) >= table.size()) continue;
        const TBtn& entry = table[static_cast<size_t>(slot.button)];
        const double x = slot.x, w = slot.width;
        if (entry.separator) {
            st.tk->fill_rect(canvas, x + w * 0.5 - 0.5, 6, 1, vh - 12, st.tk->separator_colour());
            continue;
        }
        // The page layout and hand buttons also look pressed while their mode is on, and that look
        // takes precedence over the hot one.
        const bool pressed = static_cast<int>(i) == st.pressedSlot ||
                             (entry.id == kCmdPageLayout && st.doc.singlePage) ||
                             (entry.id == kCmdHand && st.handTool);
        if (pressed) {
            st.tk->fill_rect(canvas, x, 0, w, vh, kPressedFill);
            st.tk->frame_rect(canvas, x, 0, w, vh, kButtonFrame);
        } else if (static_cast<int>(i) == st.hotSlot) {
            st.tk->fill_rect(canvas, x, 0, w, vh, kHotFill);
            st.tk->frame_rect(canvas, x, 0, w, vh, kButtonFrame);
        }
        if (entry.iconIndex < 0 || static_cast<size_t>(entry.iconIndex) >= st.icons.size()) continue;
        const viewercore::IconBitmap& icon = st.icons[static_cast<size_t>(entry.iconIndex)];
        // Four bytes per pixel are needed: a bitmap of size 20 must hold at least 20 * 20 * 4 =
        // 1600 bytes, in rows of 80. A smaller buffer would be read past its end.
        if (icon.size <= 0 || icon.pixels.size() < static_cast<size_t>(icon.size) * icon.size * 4) continue;
        const double ix = slot.x + (slot.width - kIconSize) / 2;
        st.tk->draw_pixels(canvas, icon.pixels.data(), icon.size, icon.size, icon.size * 4, ZVT_PIXELS_BGRA32_PREMUL, ix,
                           (vh - kIconSize) * 0.5, kIconSize, kIconSize, ZVT_DRAW_OVER);
    }
}

}  // namespace zorva::viewerwin::cocoa
