// Drawing on the canvas of a draw event, images, and pictures of views.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "viewer/gtk/gtk_toolkit.h"

// Paints fills, frames, text and pixels on a canvas through cairo, turns image files into
// surfaces, and renders a view into a PNG. Caller pixels pass through ToCairo first; they and
// loaded images then meet in PaintSurface, which scales and composites. FillBackground also stores
// the canvas widget in gStyleWidget, which SeparatorColour reads later to find theme colours
// without a canvas. Drawing steps sit between cairo_save and cairo_restore, so a colour, clip or
// scale does not leak into the next call. A ZvtImage owns one reference to its surface until
// ImageFree.
struct ZvtImage {
    cairo_surface_t* surface;
};

namespace zvtgtk {

namespace {

// The largest side cairo takes for an image surface.
constexpr int32_t kMaxSide = 32767;

// Takes 0xRRGGBB and ignores the top byte: 0xFF8000 becomes 1.0, about 0.502 and 0.
void SetRgb(cairo_t* cr, uint32_t rgb) {
    cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

// Falls back when there is no widget or the theme does not define the name. The theme colour's
// alpha is dropped.
uint32_t ThemeColour(GtkWidget* widget, const char* name, uint32_t fallback) {
    if (!widget) return fallback;
    GdkRGBA c;
    if (!gtk_style_context_lookup_color(gtk_widget_get_style_context(widget), name, &c)) return fallback;
    // Clamping keeps a component outside 0 to 1 from spilling into the neighbouring byte; 0.5
    // becomes 128.
    auto byte = [](double v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    return (byte(c.red) << 16) | (byte(c.green) << 8) | byte(c.blue);
}

// Theme colours come from a window's style; the most recent canvas widget
// stands in outside a draw event.
GtkWidget* gStyleWidget = nullptr;

// The weak pointer makes GObject null gStyleWidget when the widget goes away. It is registered on
// the variable's address, so the old one must be removed before the variable changes; otherwise
// the old widget's end would null the pointer to the new one.
void RememberStyle(GtkWidget* widget) {
    if (widget == gStyleWidget) return;
    if (gStyleWidget) g_object_remove_weak_pointer(G_OBJECT(gStyleWidget), reinterpret_cast<gpointer*>(&gStyleWidget));
    gStyleWidget = widget;
    if (gStyleWidget) g_object_add_weak_pointer(G_OBJECT(gStyleWidget), reinterpret_cast<gpointer*>(&gStyleWidget));
}

// Adding 127 rounds to the nearest value: c = 200 with a = 128 gives 25727 / 255 = 100. The result
// never exceeds a, as premultiplied colour requires, and a = 255 leaves c unchanged.
uint8_t Premultiply(uint8_t c, uint8_t a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// Converts caller pixels into cairo's native ARGB32 (premultiplied, one
// 32-bit word per pixel). False for a layout it does not know.
bool ToCairo(const uint8_t* src, int32_t w, int32_t h, int32_t stride, int32_t layout, std::vector<uint32_t>& out) {
    out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y) {
        // The offset is computed in size_t because a caller's stride may be far longer than the
        // row, and y times stride can pass the int range.
        const uint8_t* row = src + static_cast<size_t>(y) * static_cast<size_t>(stride);
        uint32_t* dst = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int32_t x = 0; x < w; ++x) {
            uint8_t r, g, b, a;
            switch (layout) {
                case ZVT_PIXELS_RGB24:
                    r = row[3 * x], g = row[3 * x + 1], b = row[3 * x + 2], a = 255;
                    break;
                // Straight alpha: each colour is scaled by its alpha here. The two PREMUL layouts
                // below arrive scaled and just have their bytes reordered.
                case ZVT_PIXELS_RGBA32:
                    a = row[4 * x + 3];
                    r = Premultiply(row[4 * x], a), g = Premultiply(row[4 * x + 1], a), b = Premultiply(row[4 * x + 2], a);
                    break;
                case ZVT_PIXELS_RGBA32_PREMUL:
                    r = row[4 * x], g = row[4 * x + 1], b = row[4 * x + 2], a = row[4 * x + 3];
                    break;
                case ZVT_PIXELS_BGRA32_PREMUL:
                    b = row[4 * x], g = row[4 * x + 1], r = row[4 * x + 2], a = row[4 * x + 3];
                    break;
                default:
                    return false;
            }
            // Shifting into a word gives cairo's native-endian layout on either byte order; opaque
            // red is 0xFFFF0000.
            dst[x] = (uint32_t{a} << 24) | (uint32_t{r} << 16) | (uint32_t{g} << 8) | b;
        }
    }
    return true;
}

void PaintSurface(cairo_t* cr, cairo_surface_t* surface, int sw, int sh, double x, double y, double w, double h,
                  cairo_operator_t op) {
    // The negated comparisons also reject NaN, and the size checks keep the scale below from
    // dividing by zero.
    if (sw <= 0 || sh <= 0 || !(w > 0) || !(h > 0)) return;
    cairo_save(cr);
    // cairo_paint has no bounds of its own, and the padded source extends without end, so this
    // clip is what confines the picture to the target rectangle.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    cairo_translate(cr, x, y);
    // The tolerance absorbs rounding in the caller's arithmetic. A 100 by 50 surface drawn into
    // 200 by 50 is not the same size and is scaled by 2 and 1.
    const bool same = std::fabs(w - sw) < 1e-9 && std::fabs(h - sh) < 1e-9;
    if (!same) cairo_scale(cr, w / sw, h / sh);
    cairo_set_source_surface(cr, surface, 0, 0);
    // One pixel per pixel keeps page pixels exact; scaled pictures are filtered.
    cairo_pattern_set_filter(cairo_get_source(cr), same ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    // Repeating the edge pixels stops the filter from blending transparency into the borders of a
    // scaled picture.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
    cairo_restore(cr);
}

// The cairo stream callback; closure points to the descriptor. write may take fewer bytes than
// asked, so the loop advances by what was taken. A signal interruption is retried, and a zero
// result counts as an error so the loop cannot spin.
cairo_status_t WriteAll(void* closure, const unsigned char* data, unsigned int length) {
    const int fd = *static_cast<int*>(closure);
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return CAIRO_STATUS_WRITE_ERROR;
        data += n;
        length -= static_cast<unsigned int>(n);
    }
    return CAIRO_STATUS_SUCCESS;
}

// Writes the surface as PNG beside path under a unique name and renames
// it over path, so a reader never sees half a file.
bool WritePngAtomically(cairo_surface_t* surface, const std::string& path) {
    // The temporary file lies in the target's directory because rename replaces a file atomically
    // within one filesystem. mkstemp overwrites the six X characters in place, so temp then holds
    // the real name.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) return false;
    int handle = fd;
    bool ok = cairo_surface_write_to_png_stream(surface, WriteAll, &handle) == CAIRO_STATUS_SUCCESS;
    // The data must reach the disk before the rename publishes it. With ok as the right-hand
    // operand, fsync and close run even after an earlier failure, so the descriptor is not leaked.
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) unlink(temp.c_str());
    return ok;
}

}  // namespace

void FillBackground(ZvtCanvas* canvas, double x, double y, double w, double h) {
    if (!canvas) return;
    RememberStyle(canvas->widget);
    // The window's own background colour of the theme (Adwaita's when unnamed).
    FillRect(canvas, x, y, w, h, ThemeColour(gtk_widget_get_toplevel(canvas->widget), "theme_bg_color", 0xF6F5F4));
}

void FillRect(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb) {
    if (!canvas) return;
    cairo_save(canvas->cr);
    SetRgb(canvas->cr, rgb);
    cairo_rectangle(canvas->cr, x, y, w, h);
    cairo_fill(canvas->cr);
    cairo_restore(canvas->cr);
}

void FrameRect(ZvtCanvas* canvas, double x, double y, double w, double h, uint32_t rgb) {
    if (!canvas || !(w > 0) || !(h > 0)) return;
    // A one-pixel line just inside the rectangle, on whole pixels.
    cairo_save(canvas->cr);
    SetRgb(canvas->cr, rgb);
    cairo_set_line_width(canvas->cr, 1);
    // The half-pixel inset centres the stroke on pixels: x = 10 and w = 20 put the line from 10.5
    // to 29.5, inking 10 to 30. The max keeps a rectangle thinner than one pixel from turning
    // negative.
    cairo_rectangle(canvas->cr, x + 0.5, y + 0.5, std::max(w - 1, 0.0), std::max(h - 1, 0.0));
    cairo_stroke(canvas->cr);
    cairo_restore(canvas->cr);
}

// Gives the fallback until a background has been filled, and again once that widget is gone.
uint32_t SeparatorColour() {
    return ThemeColour(gStyleWidget ? gtk_widget_get_toplevel(gStyleWidget) : nullptr, "borders", 0xCDC7C2);
}

void DrawPixels(ZvtCanvas* canvas, const uint8_t* pixels, int32_t pw, int32_t ph, int32_t stride, int32_t layout,
                double x, double y, double w, double h, int32_t op) {
    if (!canvas || !pixels || pw <= 0 || ph <= 0 || pw > kMaxSide || ph > kMaxSide) return;
    const int64_t bytesPerPixel = layout == ZVT_PIXELS_RGB24 ? 3 : 4;
    // Rows must hold pw whole pixels: 100 RGB24 pixels need a stride of at least 300. An unknown
    // layout is counted as 4 bytes here and refused by ToCairo.
    if (stride < 0 || static_cast<int64_t>(stride) < pw * bytesPerPixel) return;
    std::vector<uint32_t> argb;
    if (!ToCairo(pixels, pw, ph, stride, layout, argb)) return;
    // The surface borrows argb's memory without copying, so the vector must outlive it; the
    // surface is destroyed before the function returns.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(argb.data()),
                                                                   CAIRO_FORMAT_ARGB32, pw, ph, pw * 4);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
        PaintSurface(canvas->cr, surface, pw, ph, x, y, w, h,
                     op == ZVT_DRAW_COPY ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
    cairo_surface_destroy(surface);
}

void DrawText(ZvtCanvas* canvas, const char* text, double x, double y, double w, double h, double points,
              uint32_t rgb, int32_t align) {
    if (!canvas || !text || !*text || !(w > 0) || !(h > 0) || !(points > 0)) return;
    cairo_t* cr = canvas->cr;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    // Sizes are pixels of the view, as the window layer measured them.
    pango_font_description_set_absolute_size(font, points * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, text, -1);
    // Pango needs a width before it can ellipsize or centre; the unit is 1/PANGO_SCALE of a pixel.
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    // Line breaks in the text do not start new lines, so the height measured below is that of one
    // line.
    pango_layout_set_single_paragraph_mode(layout, TRUE);
    pango_layout_set_alignment(layout, align == ZVT_ALIGN_CENTRE ? PANGO_ALIGN_CENTER : PANGO_ALIGN_LEFT);
    int tw = 0, th = 0;
    pango_layout_get_pixel_size(layout, &tw, &th);
    cairo_save(cr);
    // The clip matters when the line is taller than h: the centring offset is then negative and
    // the text starts above the rectangle. With h = 30 and th = 18 it starts 6 below y.
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    SetRgb(cr, rgb);
    cairo_move_to(cr, x, y + (h - th) / 2);  // centred in the rectangle's height
    pango_cairo_show_layout(cr, layout);
    cairo_restore(cr);
    g_object_unref(layout);
}

ZvtImage* ImageLoad(const char* path) {
    if (!path) return nullptr;
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path, nullptr);
    if (!pixbuf) return nullptr;
    // A null window with scale 1 yields a plain image surface, which DrawImage relies on to read
    // the width and height. The surface does not need the pixbuf afterwards.
    cairo_surface_t* surface = gdk_cairo_surface_create_from_pixbuf(pixbuf, 1, nullptr);
    g_object_unref(pixbuf);
    if (!surface) return nullptr;
    // cairo reports failure through the status of a non-null surface, so both checks are needed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return new ZvtImage{surface};
}

void ImageFree(ZvtImage* image) {
    if (!image) return;
    cairo_surface_destroy(image->surface);
    delete image;
}

void DrawImage(ZvtCanvas* canvas, ZvtImage* image, double x, double y, double w, double h) {
    if (!canvas || !image) return;
    PaintSurface(canvas->cr, image->surface, cairo_image_surface_get_width(image->surface),
                 cairo_image_surface_get_height(image->surface), x, y, w, h, CAIRO_OPERATOR_OVER);
}

int32_t ViewWritePng(ZvtView* view, const char* path) {
    // An unrealized view has no picture to take, so the result is 0.
    if (!view || !path || !*path || !gtk_widget_get_realized(view->outer)) return 0;
    // Frames set just now are allocated before the picture is taken.
    GtkWidget* top = gtk_widget_get_toplevel(view->outer);
    if (GTK_IS_CONTAINER(top)) gtk_container_check_resize(GTK_CONTAINER(top));
    GtkAllocation a;
    gtk_widget_get_allocation(view->outer, &a);
    if (a.width <= 0 || a.height <= 0 || a.width > kMaxSide || a.height > kMaxSide) return 0;
    // RGB24 has no alpha, so the picture is opaque.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, a.width, a.height);
    cairo_t* cr = cairo_create(surface);
    // The window's background first, as the screen shows it under the views.
    GdkRGBA bg{0xF6 / 255.0, 0xF5 / 255.0, 0xF4 / 255.0, 1};
    // When the theme lacks the name, bg keeps the preset above.
    gtk_style_context_lookup_color(gtk_widget_get_style_context(top), "theme_bg_color", &bg);
    gdk_cairo_set_source_rgba(cr, &bg);
    cairo_paint(cr);
    // Draws with the view's top-left corner at the context's origin, wherever the view lies in its
    // window.
    gtk_widget_draw(view->outer, cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // The status is tested first, so a failed surface never creates a file.
    const bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && WritePngAtomically(surface, path);
    cairo_surface_destroy(surface);
    return ok ? 1 : 0;
}

}  // namespace zvtgtk
