#pragma once

/* The one narrow toolkit interface of the preview window.
 *
 * The window layer (viewerwin) decides everything: geometry, state, the order
 * of steps. A toolkit module only makes and shows the objects it is told to
 * make and reports what the user does. The module is a separate shared
 * library loaded with dlopen, so this header holds plain C types only: opaque
 * handles, a versioned table of operations the module exports, and a table
 * of event callbacks the window layer registers.
 *
 * Conventions:
 * - Every operation and every event runs on the main thread, inside or
 *   around the modal loop.
 * - Coordinates are whole or fractional pixels measured from the top-left
 *   corner of the parent view (y downwards). A child is positioned in its
 *   parent with an explicit frame; nothing lays itself out.
 * - Views are drawn back to front in the order they were added to their
 *   parent; view_raise moves one to the front.
 * - Text is UTF-8, zero-terminated. Strings handed to the module are copied.
 * - Colours are 0xRRGGBB (sRGB).
 * - A handle stays valid until the call that destroys it; the module never
 *   destroys a handle by itself except a timer, which is gone once its
 *   timer_fired event has returned or once it was cancelled.
 */

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The table layout below; a module answers null for any other version. */
#define ZORVA_VIEWER_TOOLKIT_ABI 1u
/* The name of the one entry a module exports. */
#define ZORVA_VIEWER_TOOLKIT_ENTRY "zorva_viewer_toolkit"

typedef struct ZvtWindow ZvtWindow;
typedef struct ZvtView ZvtView;
typedef struct ZvtTimer ZvtTimer;
typedef struct ZvtCanvas ZvtCanvas;
typedef struct ZvtImage ZvtImage;

/* Kinds of view (view_create). */
enum {
    /* Draws through draw events, takes mouse, wheel and key input. */
    ZVT_VIEW_CUSTOM = 1,
    /* An editable one-line text field; Return sends text_activate. */
    ZVT_VIEW_TEXT_FIELD = 2,
    /* A read-only line of text. */
    ZVT_VIEW_LABEL = 3,
    /* Scroll bars; their parts send scroller_action. */
    ZVT_VIEW_SCROLLER_V = 4,
    ZVT_VIEW_SCROLLER_H = 5,
    /* A plain container of other views that takes no input itself: clicks
       on the container's own area reach the views beneath it. */
    ZVT_VIEW_CONTAINER = 6,
    /* A scrolled area with a vertical scroll bar; its one child (a custom
       view made with the area as parent) is the scrolled document. Sends
       scroll_area_scrolled when its visible part moves. */
    ZVT_VIEW_SCROLL_AREA = 7,
    /* A scrolled one-column outline (tree) with single selection; sends
       outline_row_chosen. */
    ZVT_VIEW_OUTLINE = 8
};

/* Flags of view_create. */
enum {
    ZVT_FLAG_HIDDEN = 1,          /* made hidden */
    ZVT_FLAG_CENTRED = 2,         /* text field, label: centred text */
    ZVT_FLAG_DISABLED = 4,        /* scrollers: made disabled */
    ZVT_FLAG_ALWAYS_SCROLLBAR = 8 /* scroll area: the bar always shows */
};

/* Modifier flags of key, mouse and wheel events. */
enum {
    ZVT_MOD_SHIFT = 1,
    ZVT_MOD_CONTROL = 2,
    ZVT_MOD_ALT = 4,
    ZVT_MOD_COMMAND = 8 /* the platform's command (super/meta) key */
};

/* Key codes of key events: a printable key gives the first UTF-16 unit of
   its characters without modifiers (a lower-case letter unless Shift is
   held); the other keys give these codes. */
enum {
    ZVT_KEY_RETURN = 13,
    ZVT_KEY_ESCAPE = 27,
    ZVT_KEY_SPACE = 32,
    ZVT_KEY_UP = 0xF700,
    ZVT_KEY_DOWN = 0xF701,
    ZVT_KEY_LEFT = 0xF702,
    ZVT_KEY_RIGHT = 0xF703,
    ZVT_KEY_HOME = 0xF729,
    ZVT_KEY_END = 0xF72B,
    ZVT_KEY_PAGE_UP = 0xF72C,
    ZVT_KEY_PAGE_DOWN = 0xF72D
};

/* Kinds of mouse events (primary button only). */
enum {
    ZVT_MOUSE_DOWN = 1,
    ZVT_MOUSE_UP = 2,
    ZVT_MOUSE_MOVE = 3, /* no button held */
    ZVT_MOUSE_DRAG = 4, /* moved with the button held */
    ZVT_MOUSE_ENTER = 5,
    ZVT_MOUSE_LEAVE = 6
};

/* Parts of a scroll bar (scroller_action). */
enum {
    ZVT_PART_NONE = 0,
    ZVT_PART_DEC_LINE = 1,
    ZVT_PART_INC_LINE = 2,
    ZVT_PART_DEC_PAGE = 3,
    ZVT_PART_INC_PAGE = 4,
    ZVT_PART_KNOB = 5 /* value = the knob's new position, 0 to 1 */
};

/* Cursors of a view. */
enum { ZVT_CURSOR_ARROW = 0, ZVT_CURSOR_IBEAM = 1, ZVT_CURSOR_OPEN_HAND = 2, ZVT_CURSOR_POINTING_HAND = 3 };

/* Pixel layouts of draw_pixels and icon bitmaps. */
enum {
    ZVT_PIXELS_RGB24 = 1,           /* 3 bytes: red, green, blue */
    ZVT_PIXELS_RGBA32 = 2,          /* 4 bytes: red, green, blue, alpha (straight) */
    ZVT_PIXELS_RGBA32_PREMUL = 3,   /* 4 bytes, colour premultiplied by alpha */
    ZVT_PIXELS_BGRA32_PREMUL = 4    /* 4 bytes: blue, green, red, alpha, premultiplied */
};

/* Compositing of draw_pixels and draw_image. */
enum { ZVT_DRAW_COPY = 0, ZVT_DRAW_OVER = 1 };

/* Alert styles. */
enum { ZVT_ALERT_INFO = 0, ZVT_ALERT_CRITICAL = 1 };

/* Text alignment of draw_text. */
enum { ZVT_ALIGN_LEFT = 0, ZVT_ALIGN_CENTRE = 1 };

/* One tool-tip rectangle of a view. */
typedef struct ZvtTooltipRect {
    int32_t x, y, w, h;
    const char* text;
} ZvtTooltipRect;

/* One item of a pop-up menu. */
typedef struct ZvtMenuItem {
    const char* title;
    int32_t tag;     /* handed back by menu_item_chosen */
    int32_t checked; /* non-zero: shown with a check mark */
} ZvtMenuItem;

/* What the window layer hears. Every pointer may be null (the event is then
   dropped). `user` is the pointer given to set_events. */
typedef struct ZorvaViewerEvents {
    uint32_t size; /* sizeof(ZorvaViewerEvents) of the registering side */
    /* A custom view is to be drawn; (x, y, w, h) is the dirty rectangle.
       The canvas is valid only during the call. */
    void (*draw)(void* user, ZvtView* view, ZvtCanvas* canvas, double x, double y, double w, double h);
    /* A view's size changed (the root view when the window was resized). */
    void (*resized)(void* user, ZvtView* view, int32_t w, int32_t h);
    /* Mouse in a custom view, in its own coordinates. */
    void (*mouse)(void* user, ZvtView* view, int32_t kind, double x, double y, uint32_t modifiers);
    /* Wheel over a custom view. dy > 0 scrolls up (content moves down);
       precise is non-zero for touchpad pixel deltas, zero for line steps. */
    void (*wheel)(void* user, ZvtView* view, double dy, int32_t precise, uint32_t modifiers);
    /* A key was pressed while `focus` (any view, or null) had the focus.
       Non-zero: handled, and the focused view does not get it. */
    int32_t (*key)(void* user, ZvtView* focus, uint32_t key, uint32_t modifiers);
    /* A one-shot timer fired; the handle is gone after the call. */
    void (*timer_fired)(void* user, ZvtTimer* timer);
    /* The window is about to close (user or window_close); the module hides
       it after the call. The window layer ends the modal loop here. */
    void (*window_closing)(void* user, ZvtWindow* window);
    /* Return in a text field. */
    void (*text_activate)(void* user, ZvtView* field);
    /* The text of a field was edited by the user. */
    void (*text_changed)(void* user, ZvtView* field);
    /* A scroll bar part was hit; value is the knob position 0..1 for
       ZVT_PART_KNOB, else the current value. */
    void (*scroller_action)(void* user, ZvtView* scroller, int32_t part, double value);
    /* The visible part of a scroll area moved. */
    void (*scroll_area_scrolled)(void* user, ZvtView* area);
    /* A pop-up menu item was chosen (menu_popup). */
    void (*menu_item_chosen)(void* user, int32_t tag);
    /* An outline row was selected; row is the id given by outline_add_row. */
    void (*outline_row_chosen)(void* user, ZvtView* outline, int64_t row);
} ZorvaViewerEvents;

/* The operations a module provides. */
typedef struct ZorvaViewerToolkit {
    uint32_t abi_version; /* ZORVA_VIEWER_TOOLKIT_ABI */
    uint32_t size;        /* sizeof(ZorvaViewerToolkit) of the module */

    /* Application. init: 1 ready, 0 not usable (reason in last_error), e.g.
       no display. The module keeps the C locale for numbers. Repeated calls
       answer the first result. */
    int32_t (*init)(void);
    const char* (*last_error)(void);
    void (*set_events)(const ZorvaViewerEvents* events, void* user);
    /* Runs the modal loop for the window until modal_stop; returns then. */
    void (*run_modal)(ZvtWindow* window);
    void (*modal_stop)(void);

    /* Window: a top-level window whose content area is w x h; the module
       does not move or shrink it to fit the screen. window_root is its
       content view (a custom view of the content size that follows the
       window's size). */
    ZvtWindow* (*window_create)(const char* title, int32_t w, int32_t h);
    void (*window_set_title)(ZvtWindow* window, const char* title);
    void (*window_center)(ZvtWindow* window);
    /* Shows it, makes it the key window and activates the application. */
    void (*window_present)(ZvtWindow* window);
    /* Closes it (window_closing is delivered). */
    void (*window_close)(ZvtWindow* window);
    void (*window_destroy)(ZvtWindow* window);
    ZvtView* (*window_root)(ZvtWindow* window);
    /* The view holding the keyboard focus, or null. */
    ZvtView* (*window_focus)(ZvtWindow* window);

    /* Views and controls. */
    ZvtView* (*view_create)(ZvtView* parent, int32_t kind, double x, double y, double w, double h, uint32_t flags);
    void (*view_destroy)(ZvtView* view);
    void (*view_set_frame)(ZvtView* view, double x, double y, double w, double h);
    void (*view_get_size)(ZvtView* view, double* w, double* h);
    void (*view_set_hidden)(ZvtView* view, int32_t hidden);
    void (*view_raise)(ZvtView* view);
    /* Marks the view for drawing in the loop. */
    void (*view_redraw)(ZvtView* view);
    /* Gives the view the keyboard focus. */
    void (*view_focus)(ZvtView* view);
    void (*view_set_cursor)(ZvtView* view, int32_t cursor);
    /* Replaces all tool-tip rectangles of a view. */
    void (*view_set_tooltips)(ZvtView* view, int32_t count, const ZvtTooltipRect* rects);

    /* Text fields and labels. text_get copies at most cap − 1 bytes and a
       terminating zero, and answers the full length. */
    void (*text_set)(ZvtView* view, const char* text);
    size_t (*text_get)(ZvtView* view, char* buffer, size_t cap);
    void (*text_set_placeholder)(ZvtView* view, const char* text);

    /* Scroll bars: state, knob size 0..1 and value 0..1. */
    void (*scroller_set)(ZvtView* scroller, int32_t enabled, double knob_proportion, double value);
    /* The width of a regular scroll bar. */
    double (*scroller_width)(void);

    /* Scroll areas: the visible part of the scrolled child, and scrolling
       it so its point y is at the top. */
    void (*scroll_area_visible)(ZvtView* area, double* x, double* y, double* w, double* h);
    void (*scroll_area_scroll_to)(ZvtView* area, double y);

    /* Outlines: rows are added under a parent row (0 for the top level)
       and named by the caller's non-zero id. */
    void (*outline_clear)(ZvtView* outline);
    void (*outline_add_row)(ZvtView* outline, int64_t parent, int64_t row, const char* title);
    void (*outline_set_header)(ZvtView* outline, const char* header);

    /* Timers: one shot, fired from the loop. */
    ZvtTimer* (*timer_start)(double seconds);
    void (*timer_cancel)(ZvtTimer* timer);

    /* Drawing on the canvas of a draw event. */
    void (*fill_background)(ZvtCanvas* canvas, double x, double y, double w, double h);
    void (*fill_rect)(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb);
    void (*frame_rect)(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb);
    /* The window theme's separator colour. */
    uint32_t (*separator_colour)(void);
    /* Pixels of caller memory drawn into (x, y, w, h), scaled to fit. */
    void (*draw_pixels)(ZvtCanvas* canvas, const uint8_t* pixels, int32_t pixels_w, int32_t pixels_h,
                        int32_t stride, int32_t layout, double x, double y, double w, double h, int32_t op);
    void (*draw_text)(ZvtCanvas* canvas, const char* text, double x, double y, double w, double h,
                      double font_points, uint32_t rgb, int32_t align);
    /* Images read from files (any format the toolkit reads), null on
       failure; drawn source-over. */
    ZvtImage* (*image_load)(const char* path);
    void (*image_free)(ZvtImage* image);
    void (*draw_image)(ZvtCanvas* canvas, ZvtImage* image, double x, double y, double w, double h);
    /* Draws the view at once and writes what it shows as a PNG file of the
       view's size, replacing path atomically; 1 on success. */
    int32_t (*view_write_png)(ZvtView* view, const char* path);

    /* Services, all modal where a dialog shows. */
    void (*clipboard_set_text)(const char* text);
    /* Open and save dialogs for files of one extension ("pdf"); the chosen
       path is copied to buffer (cap bytes, zero-terminated). 1 chosen, 0
       cancelled or too long. */
    int32_t (*open_file_dialog)(ZvtWindow* window, const char* extension, char* buffer, size_t cap);
    int32_t (*save_file_dialog)(ZvtWindow* window, const char* extension, const char* suggested_name,
                                char* buffer, size_t cap);
    void (*alert)(ZvtWindow* window, int32_t style, const char* message);
    /* Pops up a menu at (x, y) of the view; a choice is reported through
       menu_item_chosen (possibly after the call returns). */
    void (*menu_popup)(ZvtView* view, double x, double y, const char* title, int32_t count,
                       const ZvtMenuItem* items);
    /* Opens the file with the desktop's default application; 1 on success. */
    int32_t (*open_with_default_app)(const char* path);
} ZorvaViewerToolkit;

/* The one entry of a toolkit module: the table for the asked version, or
   null when the module does not provide that version. */
typedef const ZorvaViewerToolkit* (*ZorvaViewerToolkitEntry)(uint32_t abi_version);

/* Defined by the module (libzorva-viewer.so), looked up by name with dlsym;
   the library itself never links it. */
const ZorvaViewerToolkit* zorva_viewer_toolkit(uint32_t abi_version);

#ifdef __cplusplus
}
#endif
