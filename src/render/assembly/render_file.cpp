#include "render/assembly/render_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <mutex>
#include <new>
#include <system_error>
#include <vector>

#include "content/viewer_canvas.h"
#include "document/doc.h"
#include "document/doc_settings.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "document/work_report.h"
#include "foundation/checked_int.h"
#include "images/raster_writers.h"
#include "import/import_state.h"
#include "reader/psr_content.h"
#include "reader/source_doc.h"
#include "render/assembly/build_render_resources.h"
#include "render/assembly/document_page_render.h"
#include "render/assembly/import_page_annots.h"
#include "render/assembly/import_page_colorspaces.h"
#include "render/assembly/import_page_fonts.h"
#include "render/assembly/import_page_forms.h"
#include "render/assembly/import_page_gstates.h"
#include "render/assembly/import_page_images.h"
#include "render/assembly/import_page_shadings.h"
#include "render/assembly/rasterizer.h"
#include "render/page_renderer.h"
#include "render/pixel_formats.h"

namespace zorva {

namespace {

constexpr int32_t kMaxImportSide = 20000;

bool IsIdentity(const double* m) {
    return m[0] == 1 && m[1] == 0 && m[2] == 0 && m[3] == 1 && m[4] == 0 && m[5] == 0;
}

int32_t SaturatedAdd(int32_t total, size_t more) {
    const int64_t sum = int64_t{total} + static_cast<int64_t>(std::min<size_t>(more, INT32_MAX));
    return static_cast<int32_t>(std::min<int64_t>(sum, INT32_MAX));
}

// The extension from the last '.' after the last separator, lower-cased.
std::string LowerExtension(const std::string& path, size_t& dot) {
    const size_t sep = path.find_last_of("/\\");
    dot = path.rfind('.');
    if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) {
        dot = std::string::npos;
        return {};
    }
    std::string ext = path.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

// The annotation appearances of a page of the import file, drawn over its
// content; the page stands alone here, so their names are numbered from 0.
void AddSourcePageAnnotAP(TRuzuvAduDoc& doc, int32_t index, RenderBundle& bundle, std::string& content) {
    AddImportPageAnnotAP(&doc, index, bundle, content, 0);
}

}  // namespace

void CountPageContent(const std::string& content, int32_t& textBytes, int32_t& xObjects,
                      int32_t& pathPaints) {
    textBytes = 0;
    xObjects = 0;
    pathPaints = 0;
    if (content.empty()) return;
    // Read where it lies and a slice of operators at a time: a huge page is
    // not held again as a copy or as a whole program.
    constexpr size_t kSlice = 4096;
    PsrContentParser parser(content, PsrContentParser::InPlace{});
    for (bool more = true; more;) {
        const std::vector<PsrOp> slice = parser.ParseSome(kSlice);
        more = slice.size() == kSlice && !parser.AtEnd();
        for (const PsrOp& op : slice) {
            const std::string& k = op.op;
            if (k == "B" || k == "B*" || k == "b" || k == "b*" || k == "f" || k == "f*" || k == "F" ||
                k == "S" || k == "s") {
                ++pathPaints;
            } else if (k == "Do" || k == "INLINE_IMAGE") {
                ++xObjects;
            } else if (k == "Tj" || k == "'" || k == "\"") {
                for (const PsrOperand& o : op.operands)
                    if (o.kind == kPsrString) textBytes = SaturatedAdd(textBytes, o.str.size());
            } else if (k == "TJ") {
                for (const PsrOperand& o : op.operands)
                    if (o.kind == kPsrArray)
                        for (const PsrOperand& item : o.items)
                            if (item.kind == kPsrString) textBytes = SaturatedAdd(textBytes, item.str.size());
            }
        }
    }
}

bool BlitRgbIntoRasterizer(const void* rasterizer, const std::string& rgb, int32_t srcW, int32_t srcH,
                           int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom) {
    ZorvaRasterizer* ras = FindRasterizer(rasterizer);
    if (!ras || !ras->bits || ras->bmWidth == 0 || ras->bmHeight == 0 || !IsRasPixFormat(ras->bmFormat))
        return false;
    if (srcW < 1 || srcH < 1) return false;
    const uint64_t rowBytes = static_cast<uint64_t>(srcW) * 3;
    if (rgb.size() / rowBytes < static_cast<uint64_t>(srcH)) return false;
    int64_t x0 = 0, x1 = srcW, y0 = 0, y1 = srcH;
    if (clipRight > clipLeft && clipBottom > clipTop) {
        x0 = std::max(clipLeft, 0);
        x1 = std::min(clipRight, srcW);
        y0 = std::max(clipTop, 0);
        y1 = std::min(clipBottom, srcH);
    }
    x1 = std::min<int64_t>(x1, ras->bmWidth);
    y1 = std::min<int64_t>(y1, ras->bmHeight);
    if (y1 <= y0 || x1 <= x0) return true;
    const int32_t bpp = RasBytesPerPixel(ras->bmFormat);
    const auto* src = reinterpret_cast<const uint8_t*>(rgb.data());
    for (int64_t r = y0; r < y1; ++r) {
        uint8_t* row = RasRow(ras->bits, ras->bmHeight, ras->bmStride, r);
        RgbToRasRow(src + static_cast<uint64_t>(r) * rowBytes + static_cast<uint64_t>(x0) * 3, row + x0 * bpp,
                    x1 - x0, ras->bmFormat);
    }
    return true;
}

bool RenderPageABIEquiv(TRuzuvAduDoc& doc, const void* pagePointer, const void* rasterizer,
                        const RasterImgRequest& request, RasterImgResult& result, uint64_t dc, int32_t x,
                        int32_t y, std::string& why) {
    const auto& settings = doc.Part<DocSetup>().hostSettings;
    if (dc != 0) {
        x = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{x} + settings.renderDCOffset[0], INT32_MIN, INT32_MAX));
        y = static_cast<int32_t>(
            std::clamp<int64_t>(int64_t{y} + settings.renderDCOffset[1], INT32_MIN, INT32_MAX));
    }
    const auto& pages = doc.content.pages;
    if (pages.empty()) {
        why = "The document has no pages!";
        return false;
    }
    int64_t index = -1;
    for (size_t i = 0; pagePointer && i < pages.size(); ++i)
        if (pages[i].get() == pagePointer || pages[i]->Handle() == pagePointer)
            index = static_cast<int64_t>(i);
    if (index < 0) {
        index =
            doc.content.currentPage < 0 ? static_cast<int64_t>(pages.size()) - 1 : doc.content.currentPage;
        if (static_cast<size_t>(index) >= pages.size()) {
            why = "The current page is not in the document!";
            return false;
        }
    }
    const double* matrix = nullptr;
    const double* m = request.matrix;
    if (!IsIdentity(m) && std::fabs(m[0] * m[3] - m[1] * m[2]) > 1e-9) matrix = m;
    const TRuzuvAduPage* page = pages[static_cast<size_t>(index)].get();
    const double W = page->width;
    const double H = page->height;
    if (!(W > 0) || !(H > 0)) {
        why = "The page has no area!";
        return false;
    }
    // The counts are of the page's own content, before any stage adds to it;
    // taken now, so the copy is gone before the render makes its own.
    int32_t textBytes = 0, xObjects = 0, pathPaints = 0;
    {
        std::string own;
        ReadPageContent(doc, pages[static_cast<size_t>(index)].get(), own);
        CountPageContent(own, textBytes, xObjects, pathPaints);
    }

    DocPageRenderArgs args;
    args.matrix = matrix;
    args.customBackground = (request.flags & kRasterImgNoWhiteBackground) != 0;
    args.thinLines = (request.flags & kRasterImgHairlines) != 0;
    args.importMask = kImportResourcesAll;
    const int32_t i32 = static_cast<int32_t>(index);

    ZorvaRasterizer* ras = FindRasterizer(rasterizer);
    double sx = 0, sy = 0;
    if (ras && ras->bits && ras->bmWidth > 0 && ras->bmHeight > 0) {
        args.outW = static_cast<int32_t>(ras->bmWidth);
        args.outH = static_cast<int32_t>(ras->bmHeight);
        const std::string rgb = RenderDocumentPage(doc, i32, args);
        if (rgb.size() / 3 / static_cast<uint64_t>(args.outW) < static_cast<uint64_t>(args.outH)) {
            why = "The page could not be rendered at the bitmap's size!";
            return false;
        }
        if (!BlitRgbIntoRasterizer(rasterizer, rgb, args.outW, args.outH, request.clipLeft, request.clipTop,
                                   request.clipRight, request.clipBottom)) {
            why = "The rasterizer's pixel format is not one of 2 to 7!";
            return false;
        }
        if (dc != 0) {
            if (settings.renderDCErasePage) ViewerEraseDCWhite(static_cast<int64_t>(dc));
            ras->BlitToDC(dc, x, y);
        }
        sx = ras->bmWidth / W;
        sy = ras->bmHeight / H;
    } else {
        const double w = std::round(W * 150 / 72);
        const double h = std::round(H * 150 / 72);
        if (!(w >= 1) || !(h >= 1) || w > INT32_MAX || h > INT32_MAX) {
            why = "The page is too small or too large to render at 150 dpi!";
            return false;
        }
        args.outW = static_cast<int32_t>(w);
        args.outH = static_cast<int32_t>(h);
        const std::string rgb = RenderDocumentPage(doc, i32, args);
        if (rgb.size() / 3 / static_cast<uint64_t>(args.outW) < static_cast<uint64_t>(args.outH)) {
            why = "The page could not be rendered!";
            return false;
        }
        if (dc != 0) {
            if (settings.renderDCErasePage) ViewerEraseDCWhite(static_cast<int64_t>(dc));
            ViewerBlitRGB(static_cast<int64_t>(dc), x, y, args.outW, args.outH,
                          reinterpret_cast<const uint8_t*>(rgb.data()));
        }
        sx = args.outW / W;
        sy = args.outH / H;
    }
    if (ras && request.scaleMode <= 2) sx = sy = std::min(sx, sy);
    result.resultMatrix[0] = sx;
    result.resultMatrix[1] = 0;
    result.resultMatrix[2] = 0;
    result.resultMatrix[3] = -sy;
    result.resultMatrix[4] = 0;
    result.resultMatrix[5] = H * sy;
    result.textBytes = textBytes;
    result.xObjectCount = xObjects;
    result.pathPaintCount = pathPaints;
    return true;
}

namespace {

// Output pixels one band of a page render paints at most: the surface of a
// band (4 bytes a pixel) stays a few megabytes.
constexpr int64_t kBandPixels = int64_t{1} << 20;
// Parsed content takes about ten times its bytes; longer content is
// rendered whole, as its parsed operators would outweigh the surface saved.
constexpr size_t kBandedContentMax = size_t{1} << 18;

// Takes the rows y .. y + h - 1 of a page's picture as surface pixels
// (blue, green, red, a byte to skip), width * 4 bytes a row; false stops.
using BandTaker = std::function<bool(const uint8_t* bgrx, int32_t y, int32_t h)>;

// Rows per band of a page render; the page's height when it goes whole.
int32_t BandRows(const std::string& content, int32_t width, int32_t height, int32_t asked = 0) {
    if (asked > 0) return std::min(asked, height);
    const int64_t pixels = static_cast<int64_t>(width) * height;
    const int64_t bands = (pixels + kBandPixels - 1) / kBandPixels;
    if (bands <= 1 || content.size() > kBandedContentMax) return height;
    return static_cast<int32_t>((height + bands - 1) / bands);
}

// The page's picture handed over band by band (the bottom band first when
// fromBottom), so the working surface never holds more than one band and
// its memory serves every band; the bands are the rows of the whole
// picture, byte for byte. bandRows 0: as BandRows chooses. False when the
// renderer refuses or take stops.
bool RenderPageBands(const std::string& content, double W, double H, int32_t width, int32_t height,
                     const RenderBundle& bundle, const RenderView& view, bool fromBottom, int32_t bandRows,
                     const BandTaker& take) {
    if (width < 1 || height < 1) return false;
    const int32_t rows = BandRows(content, width, height, bandRows);
    RenderOptions options;
    options.viewX = view.x;
    options.viewY = view.y;
    options.viewW = view.width;
    options.viewH = view.height;
    SurfacePixels store;
    options.surfaceStore = &store;
    if (rows >= height) {
        return RenderPageDeliver(
            content, W, H, width, height, bundle,
            [&](const uint8_t* bgrx, int32_t, int32_t) { return take(bgrx, 0, height); }, options);
    }
    options.program = ParseRenderProgram(content);
    // The bands share what one learns of the text runs the others show.
    options.memo = MakeRenderMemo();
    options.bandFullH = height;
    try {
        store.reserve(static_cast<size_t>(width) * static_cast<size_t>(rows) * 4);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int32_t count = (height + rows - 1) / rows;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t y = (fromBottom ? count - 1 - i : i) * rows;
        const int32_t h = std::min(rows, height - y);
        options.bandY = y;
        const auto deliver = [&](const uint8_t* bgrx, int32_t, int32_t) { return take(bgrx, y, h); };
        if (!RenderPageDeliver(content, W, H, width, h, bundle, deliver, options)) return false;
    }
    return true;
}

// The page's picture as one RGB buffer; empty when the renderer refuses.
std::string RenderInBands(const std::string& content, double W, double H, int32_t width, int32_t height,
                          const RenderBundle& bundle, const RenderView& view) {
    // A page rendered whole hands its surface back row by row as its RGB grows.
    if (BandRows(content, width, height) >= height)
        return RenderWithView(content, W, H, width, height, bundle, view);
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 3;
    std::string out;
    out.resize(static_cast<size_t>(rowBytes * static_cast<uint64_t>(height)));
    auto* base = reinterpret_cast<uint8_t*>(out.data());
    const auto take = [&](const uint8_t* bgrx, int32_t y, int32_t h) {
        for (int32_t r = 0; r < h; ++r)
            SurfaceToRasRow(bgrx + static_cast<uint64_t>(r) * width * 4,
                            base + static_cast<uint64_t>(y + r) * rowBytes, width, 2);
        return true;
    };
    if (!RenderPageBands(content, W, H, width, height, bundle, view, false, 0, take)) return {};
    return out;
}

// Renders page index of the import file with its content, bundle and view
// ready and the render and import locks held: draw gets the page size in
// points and the pixel size (worked out as RenderImportPageToRGB says).
using ImportPageDraw = std::function<bool(const std::string& content, double W, double H, int32_t width,
                                          int32_t height, const RenderBundle& bundle, const RenderView& view)>;

bool DrawImportPage(TRuzuvAduDoc& doc, int32_t index, int32_t& width, int32_t& height, uint32_t dpi,
                    std::string& why, const ImportPageDraw& draw) {
    // The render locks come before the import context's, as a drain of
    // pending annotations takes them.
    WholePageRenderScope scope(doc);
    ImportState& import = doc.Part<ImportState>();
    std::lock_guard<std::recursive_mutex> hold(import.ctxLock);
    PdfSourceDoc* source = import.ctx.source.get();
    if (!source) {
        why = "No import file is open!";
        return false;
    }
    std::string content;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (!source->GetPageContentDecoded(index, content)) {
        why = "The page of the import file cannot be read!";
        return false;
    }
    // A page without a usable media box is drawn on US Letter, as readers do;
    // only a page that is not there at all is refused.
    if (!source->GetPageMediaBox(index, x0, y0, x1, y1)) {
        x0 = 0, y0 = 0, x1 = 612, y1 = 792;
    }
    // A rectangle may name any two opposite corners: readers draw [0 792 612 0]
    // as the page [0 0 612 792].
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    const double W = x1 - x0;
    const double H = y1 - y0;
    if (!(W > 0) || !(H > 0)) {
        why = "The page of the import file has no area!";
        return false;
    }
    // At a resolution the page's height takes exactly that scale, as readers
    // draw it from the top: the part of a pixel that rounding adds or cuts
    // falls at the bottom. A page stretched to whole pixel rows would move
    // each line by a fraction that whole-pixel glyph rows turn into a row.
    // Across, the page keeps filling the whole pixels, as pdftoppm fills
    // them: a last column of a part of a pixel would otherwise come out pale.
    double scale = 0;
    if (width < 1 || height < 1) {
        const double r = dpi == 0 ? 150 : dpi;
        scale = r / 72;
        const double w = std::round(W * r / 72);
        const double h = std::round(H * r / 72);
        width = w >= 1 && w <= kMaxImportSide ? static_cast<int32_t>(w) : 0;
        height = h >= 1 && h <= kMaxImportSide ? static_cast<int32_t>(h) : 0;
    }
    if (width < 1 || width > kMaxImportSide || height < 1 || height > kMaxImportSide) {
        why = "The pixel size must be 1 to 20000 on each side!";
        return false;
    }
    // Its resources are decoded for this page: what they leave out is told of it.
    WorkReport::OnPage(index);
    RenderBundle bundle = BuildRenderResources(&doc);
    // The source page's own resources, kind by kind in the order of the
    // import stage; each adder fills in with the issue that renders its kind.
    AddImportPageFonts(&doc, index, bundle, nullptr, false);
    AddImportPageImages(&doc, index, bundle);
    AddImportPageForms(&doc, index, bundle, &content);
    AddImportPageExtGStates(&doc, index, bundle);
    AddImportPageShadings(&doc, index, bundle);
    AddImportPageColorSpaces(&doc, index, bundle);
    AddImportPagePatterns(&doc, index, bundle);
    AddSourcePageAnnotAP(doc, index, bundle, content);
    // Its content keeps the source's coordinates: the view is its media box.
    RenderView view{x0, y0, W, H};
    if (scale > 0) {
        view.height = height / scale;
        view.y = y1 - view.height;
    }
    return draw(content, W, H, width, height, bundle, view);
}

// The grey of one pixel: RoundHalfEven(0.299 R + 0.587 G + 0.114 B).
uint8_t GreyOf(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint8_t>(std::nearbyint(0.299 * r + 0.587 * g + 0.114 * b));
}

// Grey bytes of count surface pixels, as RGB24ToGray8 makes them.
void SurfaceRowToGrey(const uint8_t* bgrx, int32_t count, uint8_t* grey) {
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t* p = bgrx + static_cast<size_t>(i) * 4;
        grey[i] = GreyOf(p[2], p[1], p[0]);
    }
}

}  // namespace

bool RenderImportPageToRGB(TRuzuvAduDoc& doc, int32_t index, int32_t& width, int32_t& height, uint32_t dpi,
                           std::string& rgb, std::string& why) {
    rgb.clear();
    return DrawImportPage(doc, index, width, height, dpi, why,
                          [&](const std::string& content, double W, double H, int32_t w, int32_t h,
                              const RenderBundle& bundle, const RenderView& view) {
                              std::string pixels = RenderInBands(content, W, H, w, h, bundle, view);
                              if (pixels.size() / 3 / static_cast<uint64_t>(w) < static_cast<uint64_t>(h)) {
                                  why = "The page of the import file could not be rendered!";
                                  return false;
                              }
                              rgb = std::move(pixels);
                              return true;
                          });
}

bool WritePageBmpInBands(const std::string& content, double W, double H, int32_t width, int32_t height,
                         const RenderBundle& bundle, const RenderView& view, bool grey, const ImgOutPath& path,
                         int32_t bandRows, std::string& why) {
    BmpRowWriter writer;
    bool refused = false;
    // The file is made once the bottom band is drawn, so a page the
    // renderer refuses leaves no file; its rows go out bottom-up, as the
    // file stores them.
    const auto take = [&](const uint8_t* bgrx, int32_t, int32_t rows) {
        if (!writer.IsOpen() && !writer.Open(path, width, height, grey)) {
            refused = true;
            return false;
        }
        for (int32_t r = rows - 1; r >= 0; --r) {
            const uint8_t* row = bgrx + static_cast<uint64_t>(r) * static_cast<uint64_t>(width) * 4;
            uint8_t* to = writer.NextRow();
            if (to == nullptr) return false;
            if (grey)
                SurfaceRowToGrey(row, width, to);
            else
                SurfaceToRasRow(row, to, width, 3);
        }
        return true;
    };
    if (!RenderPageBands(content, W, H, width, height, bundle, view, true, bandRows, take)) {
        // A band that fails after the file was made would leave a picture
        // cut short that looks whole to a viewer: the file goes.
        if (writer.IsOpen()) {
            writer.Finish();
            std::error_code ignored;
            std::filesystem::remove(path.Used(), ignored);
        }
        why = refused ? (path.failure.empty() ? "Cannot write file: " + path.Used() : path.failure)
                      : "The page of the import file could not be rendered!";
        return false;
    }
    if (!writer.Finish()) {
        why = path.failure.empty() ? "Cannot write file: " + path.Used() : path.failure;
        return false;
    }
    return true;
}

bool RenderImportPageToBMPFile(TRuzuvAduDoc& doc, int32_t index, const ImgOutPath& path, int32_t width,
                               int32_t height, uint32_t dpi, bool grey, std::string& why) {
    return DrawImportPage(doc, index, width, height, dpi, why,
                          [&](const std::string& content, double W, double H, int32_t w, int32_t h,
                              const RenderBundle& bundle, const RenderView& view) {
                              return WritePageBmpInBands(content, W, H, w, h, bundle, view, grey, path, 0, why);
                          });
}

std::string RGB24ToGray8(const uint8_t* rgb, int32_t width, int32_t height) {
    std::string grey;
    if (!rgb || width < 1 || height < 1) return grey;
    const uint64_t count = CheckedMul<uint64_t>(width, height);
    grey.resize(count);
    for (uint64_t i = 0; i < count; ++i)
        grey[i] = static_cast<char>(GreyOf(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]));
    return grey;
}

bool RenderImportPDFBMPEquiv(TRuzuvAduDoc& doc, const ImgOutPath& path, int32_t width, int32_t height,
                             uint32_t dpi, bool grey, bool deflate, std::string& why) {
    int32_t count = 0;
    {
        ImportState& import = doc.Part<ImportState>();
        std::lock_guard<std::recursive_mutex> hold(import.ctxLock);
        if (import.ctx.source) count = import.ctx.source->PageCount();
        if (!import.ctx.source) {
            why = "No import file is open!";
            return false;
        }
    }
    if (count < 1) {
        why = "The import file has no pages!";
        return false;
    }
    const std::string& used = path.Used();
    size_t dot = std::string::npos;
    const std::string ext = LowerExtension(used, dot);
    if (ext == ".tif" || ext == ".tiff") {
        std::vector<std::string> pictures;
        std::vector<TiffFrameRef> frames;
        pictures.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            int32_t w = width, h = height;
            std::string rgb, skipped;
            if (!RenderImportPageToRGB(doc, i, w, h, dpi, rgb, skipped)) continue;
            pictures.push_back(std::move(rgb));
            frames.push_back(
                {reinterpret_cast<const uint8_t*>(pictures.back().data()), pictures.back().size(), w, h});
        }
        if (frames.empty()) {
            why = "No page of the import file could be rendered!";
            return false;
        }
        if (!WriteMultiPageTIFF(path, frames, deflate)) {
            why = path.failure.empty() ? "Cannot write file: " + used : path.failure;
            return false;
        }
        return true;
    }
    auto writePage = [&](int32_t i, const ImgOutPath& out, std::string& reason) {
        return RenderImportPageToBMPFile(doc, i, out, width, height, dpi, grey, reason);
    };
    const bool first = writePage(0, path, why);
    const std::string base = dot == std::string::npos ? used : used.substr(0, dot);
    for (int32_t i = 1; i < count; ++i) {
        ImgOutPath next = path;
        const std::string name = base + "_" + std::to_string(i + 1) + ext;
        if (path.fromWide)
            next.widePathUtf8 = name;
        else
            next.path = name;
        std::string ignored;
        writePage(i, next, ignored);
    }
    return first;
}

}  // namespace zorva
