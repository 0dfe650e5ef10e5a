/*
 * Draws the rectangle of one annotation or form field, or the whole page when no usable rectangle
 * is found, into RGB pixels at 150 dpi, and converts such pixels to other bitmap layouts. The
 * render settles the page and the area first, then takes the render scope, gathers content and
 * resources, and fills its outputs only on success. The conversion is a separate step that takes
 * the render's tightly packed three-byte pixels. It sizes its rows with the same function that
 * reports row bytes, so both must agree on every format code.
 */
#include "render/assembly/annot_area_render.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "annotations/annot.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "forms/field_appearance_chars.h"
#include "forms/form_fields.h"
#include "render/assembly/build_render_resources.h"
#include "render/assembly/import_page_assembly.h"
#include "render/page_renderer.h"
#include "render/pixel_formats.h"

namespace zorva {

namespace {

constexpr double kAreaDpi = 150;
// Fonts, images, forms, graphics states, shadings and patterns: the page
// content as drawn, without imported colour spaces or appearances.
constexpr uint32_t kAreaImportMask = 0x9F;

// Pixels along a side of len points: rounded, halves away from zero, at
// least 1; -1 when the side does not fit an int.
int32_t PixelSide(double len) {
    const double px = std::round(len * kAreaDpi / 72);
    // Checked before the cast, because converting a NaN or out-of-range double to an integer is
    // undefined. The next line also lifts zero and negative sides to 1: 0.2 points gives 0.42,
    // rounds to 0 and becomes 1 pixel.
    if (!std::isfinite(px) || px > std::numeric_limits<int32_t>::max()) return -1;
    return px < 2 ? 1 : static_cast<int32_t>(px);
}

// Integer luma: the weights add up to 1000 and the 500 rounds to nearest, so white stays 255 and
// pure red gives 76745 / 1000 = 76.
uint8_t Grey(const uint8_t* p) {
    return static_cast<uint8_t>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
}

}  // namespace

// The outputs are cleared first and set only at the end, so each failure return leaves zero sizes
// and no pixels.
AnnotAreaFailure RenderAnnotOrFieldRGB(TRuzuvAduDoc& doc, uint32_t handle, bool isAnnot, int32_t& width,
                                       int32_t& height, std::string& pixels) {
    width = 0;
    height = 0;
    pixels.clear();
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool usable = false;
    int32_t pageIndex = -1;
    // Both lookups may import pending annotations, which takes the render
    // locks exclusively: they run before the render takes them shared.
    if (isAnnot) {
        if (const Annot* a = doc.Part<Annotations>().FindAnnotH(handle)) {
            x1 = a->rect[0];
            y1 = a->rect[1];
            x2 = a->rect[2];
            y2 = a->rect[3];
            usable = x1 < x2 && y1 < y2;
            // Kept even when the rectangle is empty or inverted: the whole-page fallback then
            // still shows the annotation's own page.
            if (a->page >= 0) pageIndex = a->page;
        }
    } else if (GetFieldRectOut(doc, handle, x1, y1, x2, y2) && x2 > x1 && y2 > y1) {
        usable = true;
        FormFields& fields = doc.Part<FormFields>();
        if (const IPtr<IPdfDict> dict = fields.ResolveFieldDictH(handle)) {
            for (const AcroField& f : fields.createdFields) {
                // Matched by dictionary identity. The first match ends the search even if it has
                // no page, which leaves the choice to the current page.
                if (f.fieldDict.get() != dict.get()) continue;
                if (f.pageIndex >= 0) pageIndex = f.pageIndex;
                break;
            }
        }
    }
    // Clamped to 0 so that the cast below cannot turn a negative index into a huge one; a document
    // without pages still fails the test.
    if (pageIndex < 0) pageIndex = std::max(doc.content.currentPage, 0);
    if (static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return AnnotAreaFailure::kNoPage;
    if (!usable) {
        // The area a whole-page render shows: an imported page whose media
        // box does not start at the origin keeps its coordinates.
        const std::array<double, 4> box = WholePageViewBox(doc, pageIndex);
        x1 = box[0];
        y1 = box[1];
        x2 = box[0] + box[2];
        y2 = box[1] + box[3];
    }
    const int32_t w = PixelSide(x2 - x1), h = PixelSide(y2 - y1);
    if (w < 0 || h < 0) return AnnotAreaFailure::kNotRendered;

    // Entered only after the lookups above and held until return, so the page pointer, content and
    // resources are all used inside it.
    WholePageRenderScope scope(doc);
    const TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(pageIndex)].get();
    // The render's copy of the content; content kept as stored is decoded
    // for it alone.
    std::string content;
    ReadPageContent(doc, doc.content.pages[static_cast<size_t>(pageIndex)].get(), content);
    RenderBundle bundle = BuildRenderResources(&doc);
    AddImportPageResources(&doc, pageIndex, kAreaImportMask, bundle, content);
    RenderOptions options;
    options.viewX = x1;
    options.viewY = y1;
    options.viewW = x2 - x1;
    options.viewH = y2 - y1;
    std::string rgb = RenderPageToRGB(content, page->width, page->height, w, h, bundle, options);
    if (rgb.size() < static_cast<size_t>(w) * static_cast<size_t>(h) * 3)
        return AnnotAreaFailure::kNotRendered;
    width = w;
    height = h;
    pixels = std::move(rgb);
    return AnnotAreaFailure::kNone;
}

// Rows are packed without padding beyond the last byte: format 0 at width 10 takes (10 + 7) / 8 =
// 2 bytes. Negative and unlisted codes count as three bytes per pixel. The sum is done in 64 bits,
// so a row too long for an int gives -1 instead of wrapping.
int64_t AnnotBitmapRowBytes(int32_t format, int32_t width) {
    const int64_t w = width;
    int64_t row = 0;
    switch (static_cast<uint32_t>(format)) {
        case 0:
            row = (w + 7) / 8;
            break;
        case 1:
            row = w;
            break;
        case 8:
            row = 2 * w;
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 9:
            row = 4 * w;
            break;
        case 10:
            row = 5 * w;
            break;
        default:
            row = 3 * w;
            break;
    }
    return row > std::numeric_limits<int32_t>::max() ? -1 : row;
}

std::string ConvertAnnotBitmap(const std::string& rgb, int32_t width, int32_t height, int32_t format) {
    const int64_t row = AnnotBitmapRowBytes(format, width);
    if (row < 0 || width < 1 || height < 1) return {};
    const size_t pixelsPerRow = static_cast<size_t>(width);
    // Input shorter than the stated size gives an empty result, since the loops below read three
    // bytes for every pixel.
    if (rgb.size() < pixelsPerRow * static_cast<size_t>(height) * 3) return {};
    // The zero fill matters for format 0, which only sets bits for dark pixels and never clears
    // any.
    std::string out(static_cast<size_t>(row) * static_cast<size_t>(height), '\0');
    const uint32_t code = static_cast<uint32_t>(format);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* src =
            reinterpret_cast<const uint8_t*>(rgb.data()) + static_cast<size_t>(y) * pixelsPerRow * 3;
        uint8_t* dst =
            reinterpret_cast<uint8_t*>(out.data()) + static_cast<size_t>(y) * static_cast<size_t>(row);
        if (code >= 2 && code <= 7) {
            RgbToRasRow(src, dst, width, format);
            continue;
        }
        for (size_t x = 0; x < pixelsPerRow; ++x, src += 3) {
            switch (code) {
                case 0:
                    // The leftmost pixel is the highest bit: x = 10 sets 0x20 in byte 1.
                    if (Grey(src) < 128) dst[x / 8] |= static_cast<uint8_t>(0x80u >> (x % 8));
                    break;
                case 1:
                    dst[x] = Grey(src);
                    break;
                case 8:
                    dst[2 * x] = Grey(src);
                    dst[2 * x + 1] = 255;
                    break;
                case 9:
                case 10: {
                    // The brightest channel sets the black part, and the other inks are scaled by
                    // it: (200, 100, 50) gives 0, 127, 191 and black 55. Pure black has m = 0 and
                    // skips the division, giving 0, 0, 0, 255.
                    const int m = std::max({src[0], src[1], src[2]});
                    uint8_t* p = dst + x * (code == 9 ? 4 : 5);
                    for (int c = 0; c < 3; ++c)
                        p[c] = m == 0 ? 0 : static_cast<uint8_t>((m - src[c]) * 255 / m);
                    p[3] = static_cast<uint8_t>(255 - m);
                    if (code == 10) p[4] = 255;
                    break;
                }
                default:
                    dst[3 * x] = src[0];
                    dst[3 * x + 1] = src[1];
                    dst[3 * x + 2] = src[2];
                    break;
            }
        }
    }
    return out;
}

}  // namespace zorva
