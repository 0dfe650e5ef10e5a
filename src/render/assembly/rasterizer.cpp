/*
 * Binds a document's current page to a bitmap that is either lent by the host or held in ownBits,
 * and repaints it in full when its size or memory changes. Creating, attaching and resizing first
 * bring pointer, size and stride into agreement and then call RenderPage0, which relies on that.
 * RenderPage0 whitens the bitmap, renders the page as packed RGB and converts it row by row into
 * the bitmap's pixel format. Callers hold the object by its handle until Delete.
 */
#include "render/assembly/rasterizer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "content/viewer_canvas.h"
#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "foundation/checked_int.h"
#include "render/assembly/document_page_render.h"
#include "render/pixel_formats.h"

namespace zorva {

namespace {

double RoundHalfEven(double v) { return std::nearbyint(v); }

bool ValidDoc(const void* handle) { return ResolveHandleAs<TRuzuvAduDoc>(handle) != nullptr; }

const char* kBadSize = "The bitmap needs 1 to 65535 pixels on each side and a stride of at least one row!";

}  // namespace

ZorvaRasterizer::~ZorvaRasterizer() = default;

ZorvaRasterizer* FindRasterizer(const void* handle) { return ResolveHandleAs<ZorvaRasterizer>(handle); }

// Ownership has left the unique_ptr by now, and Delete is the call that frees the object. Both
// creators register after RenderPage0, so the handle appears only once the first render is done.
ZorvaRasterizer* ZorvaRasterizer::Register(ZorvaRasterizer* made) {
    GHandleTable()->Register(made);
    return made;
}

ZorvaRasterizer* ZorvaRasterizer::Create(const void* docHandle, uint8_t* buffer, int32_t width,
                                         int32_t height, int32_t stride, int32_t format, std::string& why) {
    if (!ValidDoc(docHandle)) {
        why = "Invalid document handle!";
        return nullptr;
    }
    if (!buffer) {
        why = "The bitmap buffer must not be null!";
        return nullptr;
    }
    if (!RasBitmapSizeOk(width, height, stride, format)) {
        why = kBadSize;
        return nullptr;
    }
    // The constructor is private, which rules out std::make_unique here.
    std::unique_ptr<ZorvaRasterizer> ras(new ZorvaRasterizer());
    ras->bits = buffer;
    ras->bmWidth = static_cast<uint32_t>(width);
    ras->bmHeight = static_cast<uint32_t>(height);
    ras->bmStride = stride;
    ras->hostBytes = RasBitmapBytes(height, stride);
    ras->bmFormat = format;
    ras->docHandle = docHandle;
    ras->RenderPage0();
    return Register(ras.release());
}

ZorvaRasterizer* ZorvaRasterizer::CreateOwn(const void* docHandle, int32_t width, int32_t height,
                                            int32_t format, std::string& why) {
    if (!ValidDoc(docHandle)) {
        why = "Invalid document handle!";
        return nullptr;
    }
    const int32_t bpp = RasBytesPerPixel(format);
    if (width < 1 || width > 65535 || height < 1 || height > 65535) {
        why = kBadSize;
        return nullptr;
    }
    std::unique_ptr<ZorvaRasterizer> ras(new ZorvaRasterizer());
    // bits points into this vector, so code that replaces or resizes it must set bits again.
    ras->ownBits.assign(RasBitmapBytes(height, CheckedMul<int64_t>(width, bpp)), 255);
    ras->bits = ras->ownBits.data();
    ras->bmWidth = static_cast<uint32_t>(width);
    ras->bmHeight = static_cast<uint32_t>(height);
    ras->bmStride = width * bpp;
    ras->bmFormat = format;
    ras->docHandle = docHandle;
    ras->RenderPage0();
    return Register(ras.release());
}

bool ZorvaRasterizer::Delete(const void* handle) {
    ZorvaRasterizer* ras = FindRasterizer(handle);
    if (!ras) return false;
    // Unregistered first, so that a lookup cannot return the object once it is freed.
    GHandleTable()->Unregister(handle);
    delete ras;
    return true;
}

bool ZorvaRasterizer::AttachImageBuffer(uint8_t* buffer, int32_t width, int32_t height, int32_t stride) {
    if (!buffer || !RasBitmapSizeOk(width, height, stride, bmFormat)) return false;
    bits = buffer;
    bmWidth = static_cast<uint32_t>(width);
    bmHeight = static_cast<uint32_t>(height);
    bmStride = stride;
    hostBytes = RasBitmapBytes(height, stride);
    // Swapping with an empty vector releases the storage, and an empty ownBits is how ResizeBitmap
    // knows that the bitmap is the host's.
    std::vector<uint8_t>().swap(ownBits);
    RenderPage0();
    return true;
}

bool ZorvaRasterizer::ResizeBitmap(int32_t width, int32_t height) {
    if (width < 1 || width > 65535 || height < 1 || height > 65535) return false;
    const int32_t bpp = RasBytesPerPixel(bmFormat);
    // A host bitmap attached with padded rows is packed from here on.
    const int32_t stride = width * bpp;
    // A host buffer attached as 100 x 100 at 4 bytes a pixel without padding holds 40000 bytes, so
    // it can become 200 x 50 but not 200 x 51.
    if (!ownBits.empty()) {
        std::vector<uint8_t> fresh(RasBitmapBytes(height, stride), 255);
        ownBits.swap(fresh);
        bits = ownBits.data();
    } else if (RasBitmapBytes(height, stride) > hostBytes) {
        // The host's buffer is known only as large as it was attached.
        return false;
    }
    bmWidth = static_cast<uint32_t>(width);
    bmHeight = static_cast<uint32_t>(height);
    bmStride = stride;
    RenderPage0();
    return true;
}

void ZorvaRasterizer::RenderPage0() {
    const bool abort = abortNext;
    // Cleared ahead of the early returns, so an Abort costs one render at most; that render leaves
    // the bitmap white.
    abortNext = false;
    if (!bits || bmWidth == 0 || bmHeight == 0 || bmStride == 0 || !IsRasPixFormat(bmFormat)) return;
    FillRasWhite(bits, bmWidth, bmHeight, bmStride, bmFormat);
    if (abort) return;
    TRuzuvAduDoc* doc = ResolveHandleAs<TRuzuvAduDoc>(docHandle);
    if (!doc) return;
    const int32_t index = std::max(doc->content.currentPage, 0);
    if (static_cast<size_t>(index) >= doc->content.pages.size()) return;
    const TRuzuvAduPage* page = doc->content.pages[static_cast<size_t>(index)].get();
    const double W = page->width;
    const double H = page->height;

    DocPageRenderArgs args;
    args.minLineWidth = minLineWidth;
    args.outW = static_cast<int32_t>(bmWidth);
    args.outH = static_cast<int32_t>(bmHeight);
    // At 96 dpi a page 612 points wide takes 816 pixels: a bitmap of 800 shows the first 800, and
    // a wider one keeps a white margin. With no resolution set, the output spans the whole bitmap.
    if (screenRes > 0) {
        const double s = screenRes / 72.0;
        const double w = std::min<double>(bmWidth, RoundHalfEven(W * s));
        const double h = std::min<double>(bmHeight, RoundHalfEven(H * s));
        if (!(w >= 1) || !(h >= 1)) return;
        args.outW = static_cast<int32_t>(w);
        args.outH = static_cast<int32_t>(h);
        // The top-left part of the area the page's content addresses.
        const RenderView whole = WholePageView(*doc, index);
        const double x0 = whole.width > 0 ? whole.x : 0;
        const double y0 = whole.height > 0 ? whole.y : 0;
        args.view.x = x0;
        // Page y runs upward, so the view's lower edge lies the shown height below the page's top.
        // For H = 792 at 96 dpi in 600 rows, h / s is 450 and the view runs from y0 + 342 to y0 +
        // 792.
        args.view.y = y0 + H - h / s;
        args.view.width = w / s;
        args.view.height = h / s;
    }
    const std::string rgb = RenderDocumentPage(*doc, index, args);
    const uint64_t rowBytes = static_cast<uint64_t>(args.outW) * 3;
    // An empty or short result leaves the bitmap white instead of being read past its end.
    // rowBytes is at least 3 here, so the division is defined.
    if (rgb.size() / rowBytes < static_cast<uint64_t>(args.outH)) return;
    const auto* src = reinterpret_cast<const uint8_t*>(rgb.data());
    for (int64_t y = 0; y < args.outH; ++y)
        RgbToRasRow(src + static_cast<uint64_t>(y) * rowBytes, RasRow(bits, bmHeight, bmStride, y), args.outW,
                    bmFormat);
}

std::string ZorvaRasterizer::PackedRgb() const {
    if (!bits || bmWidth == 0 || bmHeight == 0 || bmStride == 0) return {};
    return RasToPackedRgb(bits, bmWidth, bmHeight, bmStride, bmFormat);
}

void ZorvaRasterizer::BlitToDC(uint64_t dc, int32_t x, int32_t y) const {
    if (dc == 0) return;
    // The hook takes packed RGB, whatever the bitmap's own pixel format.
    const std::string rgb = PackedRgb();
    if (rgb.empty()) return;
    ViewerBlitRGB(static_cast<int64_t>(dc), x, y, static_cast<int32_t>(bmWidth),
                  static_cast<int32_t>(bmHeight), reinterpret_cast<const uint8_t*>(rgb.data()));
}

}  // namespace zorva
