// The rasterizer object's exports: handle checks and results only; the
// object itself is render/rasterizer.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "capi/export_frame.h"
#include "capi/ras_frame.h"
#include "document/error_codes.h"
#include "document/page.h"
#include "render/assembly/rasterizer.h"
#include "render/assembly/render_hooks.h"
#include "render/cache/page_cache.h"
#include "zorva/ras.h"

using namespace zorva;

namespace {

// The rasterizer a handle names; a null, unknown or other-class handle is
// none, and no ras* export tells a channel about it.
template <class R, class Body>
R WithRasterizer(const void* handle, R failure, Body&& body) noexcept {
    // Lookup and body both run inside the guard, so an exception from either comes back as the
    // same failure value as an unknown handle.
    return Guarded(failure, [&]() -> R {
        ZorvaRasterizer* ras = FindRasterizer(handle);
        if (!ras) return failure;
        return body(*ras);
    });
}

template <class Body>
void WithRasterizerVoid(const void* handle, Body&& body) noexcept {
    // The 0 exists only to give WithRasterizer a result type; it is dropped, so callers of the
    // void exports get no sign of a bad handle.
    WithRasterizer(handle, 0, [&](ZorvaRasterizer& ras) {
        body(ras);
        return 0;
    });
}

// Creation answers null for a handle that is no document, and tells the
// document why it refused anything else.
template <class Make>
void* Create(void* pdf, std::string_view op, Make&& make) noexcept {
    return WithDoc(pdf, static_cast<void*>(nullptr), [&](TRuzuvAduDoc& doc) -> void* {
        // Runs before make, so the renderer is set up by the time a rasterizer is built.
        EnsureRenderer();
        std::string why;
        ZorvaRasterizer* ras = make(why);
        if (!ras) {
            // make fills in the reason through its reference parameter, and the document receives
            // it together with the name of the operation. The caller itself sees only the null.
            Refuse(doc, kErrInvalidValue, kErrClassArgument, op, why);
            return nullptr;
        }
        // Hosts hold the handle, not the object's address; the other exports turn it back into the
        // object with FindRasterizer.
        return ras->Handle();
    });
}

}  // namespace

// The unnamed 64-bit parameter is ignored. The factory takes the document's handle again rather
// than the object that Create has already resolved.
ZORVA_API void* rasCreateRasterizer(void* pdf, uint64_t, uint8_t* buffer, int32_t width, int32_t height,
                                    int32_t stride, int32_t format) {
    return Create(pdf, "CreateRasterizer", [&](std::string& why) {
        return ZorvaRasterizer::Create(pdf, buffer, width, height, stride, format, why);
    });
}

ZORVA_API void* rasCreateRasterizerEx(void* pdf, uint64_t dc, int32_t width, int32_t height, int32_t format) {
    return Create(pdf, "CreateRasterizerEx", [&](std::string& why) {
        ZorvaRasterizer* ras = ZorvaRasterizer::CreateOwn(pdf, width, height, format, why);
        // A device context of 0 means none. Any other value gets the new bitmap drawn at 0, 0
        // straight away, and the rasterizer is returned whatever becomes of that drawing, unless
        // it throws.
        if (ras && dc != 0) ras->BlitToDC(dc, 0, 0);
        return ras;
    });
}

// Takes the address of the handle so that the caller's variable can be cleared along with the
// object. A null address is ignored.
ZORVA_API void rasDeleteRasterizer(void** handle) {
    Guarded(0, [&] {
        if (!handle) return 0;
        // Deletion comes before the clearing, so if it throws, the guard catches it and the
        // caller's variable keeps its value.
        ZorvaRasterizer::Delete(*handle);
        *handle = nullptr;
        return 0;
    });
}

// Answers -1 on success. A refusal, a bad handle and a caught exception all answer 0 and cannot be
// told apart. The unnamed 64-bit parameter is ignored.
ZORVA_API int32_t rasAttachImageBuffer(void* ras, uint64_t, uint8_t* buffer, int32_t width, int32_t height,
                                       int32_t stride) {
    return WithRasterizer(ras, 0, [&](ZorvaRasterizer& r) {
        EnsureRenderer();
        return r.AttachImageBuffer(buffer, width, height, stride) ? -1 : 0;
    });
}

// Has the same result scheme as rasAttachImageBuffer, but takes no buffer or stride from the
// caller.
ZORVA_API int32_t rasResizeBitmap(void* ras, uint64_t, int32_t width, int32_t height) {
    return WithRasterizer(ras, 0, [&](ZorvaRasterizer& r) {
        EnsureRenderer();
        return r.ResizeBitmap(width, height) ? -1 : 0;
    });
}

ZORVA_API void rasAbort(void* ras) {
    WithRasterizerVoid(ras, [](ZorvaRasterizer& r) { r.Abort(); });
}

// Copies to the device context at x, y through BlitToDC, the same call rasCreateRasterizerEx makes
// once at 0, 0.
ZORVA_API void rasRedraw(void* ras, uint64_t dc, int32_t x, int32_t y) {
    WithRasterizerVoid(ras, [&](ZorvaRasterizer& r) { r.BlitToDC(dc, x, y); });
}

ZORVA_API void rasSetMinLineWidth2(void* ras, float width) {
    WithRasterizerVoid(ras, [&](ZorvaRasterizer& r) { r.SetMinLineWidth(width); });
}

ZORVA_API void rasSetScreenRes(void* ras, uint32_t dpi) {
    WithRasterizerVoid(ras, [&](ZorvaRasterizer& r) { r.SetScreenRes(dpi); });
}

// ---- The page cache ----

namespace {

// rasRenderTile copies the host's record into a RasTileRec with memcpy, and rasGetCurrTile copies
// the last tile out the same way, so the two types must agree in size.
static_assert(sizeof(ZorvaRasTile) == sizeof(RasTileRec), "the tile record has one layout");
// rasGetPageInfo works with an 88-byte array and rasGetRasInfo reports a size of 48. Those
// literals depend on this check and have to change with it.
static_assert(sizeof(ZorvaRasTile) == 88 && sizeof(ZorvaRasInfo) == 48, "host records keep their sizes");


}  // namespace

// The first integer after the document is ignored. The colour arrives signed and is reread as
// unsigned with the same bits, so -1 becomes 0xFFFFFFFF.
ZORVA_API void* rasCreatePageCache(void* pdf, int32_t, int32_t margin, int32_t gap, int32_t backColor) {
    return Guarded(static_cast<void*>(nullptr), [&]() -> void* {
        EnsureRenderer();
        ZorvaPageCache* cache = ZorvaPageCache::Create(pdf, margin, gap, static_cast<uint32_t>(backColor));
        // Handle() gives a pointer to const; the cast only brings it to the plain pointer type of
        // the C interface.
        return cache ? const_cast<void*>(cache->Handle()) : nullptr;
    });
}

// Creates the cache with margin, gap and back colour all 0, and takes a starting zoom instead.
// rasChangeBackColor can set the colour afterwards.
ZORVA_API void* rasCreatePageCacheV3(void* pdf, int32_t, float zoom) {
    return Guarded(static_cast<void*>(nullptr), [&]() -> void* {
        EnsureRenderer();
        ZorvaPageCache* cache = ZorvaPageCache::Create(pdf, 0, 0, 0);
        if (!cache) return nullptr;
        // Zero, a negative number and NaN all fail this comparison and leave the zoom the cache
        // was created with.
        if (zoom > 0) cache->zoom = zoom;
        return const_cast<void*>(cache->Handle());
    });
}

// Takes the address of the handle and clears it after deletion, so calling again with the same
// variable does nothing.
ZORVA_API void rasDeletePageCache(void** cache) {
    Guarded(0, [&] {
        if (!cache) return 0;
        if (*cache) ZorvaPageCache::Delete(*cache);
        *cache = nullptr;
        return 0;
    });
}

ZORVA_API void rasSetPageScale(void* cache, int32_t mode) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) { c.SetPageScale(mode); });
}

ZORVA_API int32_t rasGetPageScale(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return c.pageScale; });
}

// The scroll pointers are outputs only: what they hold on entry is not read. They are filled after
// Zoom has run, so the caller gets the position that belongs to the new zoom. Either may be null.
ZORVA_API int32_t rasZoom(void* cache, int32_t* scrollX, int32_t* scrollY, float zoom) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        c.Zoom(zoom);
        if (scrollX) *scrollX = c.scrollX;
        if (scrollY) *scrollY = c.scrollY;
        return -1;
    });
}

ZORVA_API float rasGetCurrZoom(void* cache) {
    return WithCache(cache, 0.0f, [](ZorvaPageCache& c) { return c.zoom; });
}

ZORVA_API void rasSetRotate(void* cache, int32_t angle) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) { c.SetRotate(angle); });
}

ZORVA_API int32_t rasGetRotate(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return c.rotation; });
}

// The two fields have to change together, because singlePage is derived from the layout: layout 0
// sets it to true, and any other value, such as 2, sets it to false.
ZORVA_API void rasSetPageLayout(void* cache, int32_t layout) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) {
        c.pageLayout = layout;
        c.singlePage = layout == 0;
    });
}

ZORVA_API int32_t rasGetPageLayout(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return c.pageLayout; });
}

// Stores the default only. The layout in use, and singlePage with it, stay as rasSetPageLayout
// left them.
ZORVA_API void rasSetDefPageLayout(void* cache, int32_t layout) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) { c.defPageLayout = layout; });
}

ZORVA_API int32_t rasGetDefPageLayout(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return c.defPageLayout; });
}

// Setting the page needs a document and is silently skipped without one, while rasGetCurrPage
// reads the stored number with or without one.
ZORVA_API void rasSetCurrPage(void* cache, int32_t page) {
    WithCacheDocVoid(cache, [&](ZorvaPageCache& c) { c.SetCurrPage(page); });
}

ZORVA_API int32_t rasGetCurrPage(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return c.currentPage; });
}

// The conditional picks the field itself, not its value, so one assignment serves both directions.
// Any nonzero vertical selects the vertical step.
ZORVA_API int32_t rasSetScrollLineDelta(void* cache, int32_t vertical, int32_t delta) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        (vertical != 0 ? c.lineDeltaV : c.lineDeltaH) = delta;
        return -1;
    });
}

ZORVA_API int32_t rasGetScrollLineDelta(void* cache, int32_t vertical) {
    return WithCache(cache, 0,
                     [&](ZorvaPageCache& c) { return vertical != 0 ? c.lineDeltaV : c.lineDeltaH; });
}

// The size is stored as given, with no range check. rasResizeViewport and rasSetClientRect write
// the same two fields, so the last of the three calls decides.
ZORVA_API int32_t rasResize(void* cache, int32_t width, int32_t height) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        c.ctrlW = width;
        c.ctrlH = height;
        return -1;
    });
}

// Fractional sizes go through PixelRound before they reach the integer fields that rasResize sets
// directly.
ZORVA_API void rasResizeViewport(void* cache, float width, float height) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) {
        c.ctrlW = PixelRound(width);
        c.ctrlH = PixelRound(height);
    });
}

ZORVA_API void rasSetClientRect(void* cache, uint64_t, const int32_t* rect) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) {
        // A null rectangle, or one with no width or no height, leaves the previous control size in
        // place.
        if (!rect || rect[2] == rect[0] || rect[3] == rect[1]) return;
        // Edges may come in either order: left 300 and right 100 give a width of 200. The
        // subtraction is done in 64 bits because edges at the two ends of the 32-bit range differ
        // by 4294967295, which an int32_t cannot hold. Only the size is kept; the rectangle's
        // position is dropped.
        c.ctrlW = CheckedCast<int32_t>(std::llabs(static_cast<int64_t>(rect[2]) - rect[0]));
        c.ctrlH = CheckedCast<int32_t>(std::llabs(static_cast<int64_t>(rect[3]) - rect[1]));
    });
}

// Kept apart from ctrlW and ctrlH, so the resize exports do not disturb it.
ZORVA_API void rasSetBaseControlSize(void* cache, int32_t width, int32_t height) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) {
        c.baseCtrlW = width;
        c.baseCtrlH = height;
    });
}

// The caller must supply room for two integers, width first and then height.
ZORVA_API int32_t rasGetBaseControlSize(void* cache, int32_t* out) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (!out) return 0;
        out[0] = c.baseCtrlW;
        out[1] = c.baseCtrlH;
        return -1;
    });
}

ZORVA_API void rasChangeBackColor(void* cache, uint32_t color) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) { c.backColor = color; });
}

ZORVA_API int32_t rasInitBaseObjects(void* cache, int32_t width, int32_t height, int32_t) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) { return c.InitBaseObjects(width, height); });
}

// Does the work of rasInitBaseObjects with fractional sizes and a tile callback. The callback and
// its user pointer are stored first, so they are in place while InitBaseObjects runs, and they
// stay stored whatever it answers.
ZORVA_API int32_t rasInitBaseObjectsV3(void* cache, ZorvaRasTileProc tileProc, void* tileUser, int32_t,
                                       float width, float height) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        // The cast converts between the public and the internal procedure type without any check,
        // so the two signatures must be kept the same.
        c.tileProc = reinterpret_cast<RasTileProc>(tileProc);
        c.tileUser = tileUser;
        return c.InitBaseObjects(PixelRound(width), PixelRound(height));
    });
}

ZORVA_API void rasCalcMaxima(void* cache, int32_t first, int32_t last) {
    WithCacheDocVoid(cache, [&](ZorvaPageCache& c) { c.CalcMaxima(first, last); });
}

ZORVA_API int32_t rasGetOption(void* cache, uint32_t index, int32_t* value) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        // Valid indices are 0 to 7. The index is unsigned, so a host that passes -1 arrives as
        // 4294967295 and is refused by the same test.
        if (index > 7 || !value) return 0;
        *value = c.options[index];
        return -1;
    });
}

// Values are stored unchecked. The index limit must match the one in rasGetOption and the length
// of the options array.
ZORVA_API int32_t rasSetOption(void* cache, uint32_t index, int32_t value) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (index > 7) return 0;
        c.options[index] = value;
        return -1;
    });
}

// Clears the busy flag and nothing else; the abort flag and the last tile stay as they are.
ZORVA_API int32_t rasInitialize(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) {
        c.busy = false;
        return -1;
    });
}

ZORVA_API int32_t rasIsBusy(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return c.busy ? -1 : 0; });
}

ZORVA_API int32_t rasScroll(void* cache, int32_t vertical, int32_t type, int32_t* x, int32_t* y) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) { return c.Scroll(vertical != 0, type, x, y); });
}

// Unlike rasScroll and rasGetScrollRange, this reaches the cache even when it has no document.
ZORVA_API int32_t rasGetScrollPos(void* cache, int32_t vertical, int32_t page) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) { return c.GetScrollPos(vertical != 0, page); });
}

ZORVA_API int32_t rasGetScrollRange(void* cache, int32_t vertical, int32_t* max, int32_t* line,
                                    int32_t* pageSize) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        return ApiBool(c.GetScrollRange(vertical != 0, max, line, pageSize));
    });
}

// The document is tested by hand rather than through WithCacheDoc so that the outputs are zeroed
// first: a cache without a document reports page 0 at 0, 0. With a bad handle the outputs are not
// touched.
ZORVA_API int32_t rasClientToPage(void* cache, int32_t x, int32_t y, int32_t* page, double* px, double* py) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (!page || !px || !py) return 0;
        *page = 0;
        *px = *py = 0;
        if (!c.Doc()) return 0;
        return ApiBool(c.ClientToPage(x, y, *page, *px, *py));
    });
}

ZORVA_API int32_t rasPixToPDF(void* cache, int32_t x, int32_t y, double* px, double* py) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) { return c.PixToPDF(x, y, px, py); });
}

ZORVA_API int32_t rasGetPagePos(void* cache, int32_t page, int32_t* x, int32_t* y) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        // GetPagePos writes through references, so both pointers must be real before it is called.
        if (!x || !y) return 0;
        return ApiBool(c.GetPagePos(page, *x, *y));
    });
}

ZORVA_API int32_t rasGetPageMatrix(void* cache, uint64_t, int32_t, int32_t* x, int32_t* y, int32_t* w,
                                   int32_t* h, double* m) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) { return c.GetPageMatrix(x, y, w, h, m); });
}

// The page is looked up by vertical position alone; the two unnamed integers are ignored.
ZORVA_API int32_t rasGetPageAt(void* cache, int32_t, int32_t y, int32_t, int32_t scrollY) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) { return c.GetPageAt(y, scrollY); });
}

// Turning on is left to StartAsyncPaint, which may refuse. Turning off only clears the flag and
// answers -1.
ZORVA_API int32_t rasSetAsyncPaint(void* cache, int32_t on) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (on != 0) return ApiBool(c.StartAsyncPaint());
        // Taken only for turning off. The mutex is recursive, so a thread that already holds it
        // does not block itself here.
        std::lock_guard<std::recursive_mutex> guard(c.cacheMutex);
        c.asyncPaint = false;
        return -1;
    });
}

ZORVA_API void rasLock(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) { c.Lock(); });
}

ZORVA_API void rasUnLock(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) { c.UnLock(); });
}

ZORVA_API int32_t rasInitMainTile(void* cache, uint8_t* buffer, int32_t width, int32_t height, int32_t stride,
                                  int32_t format) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        return ApiBool(c.InitMainTile(buffer, width, height, stride, format));
    });
}

ZORVA_API void rasLockTileBuffer(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) { c.LockTileBuffer(); });
}

ZORVA_API void rasUnLockTileBuffer(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) { c.UnLockTileBuffer(); });
}

// The tile record is both input and output: its contents are copied first, then RenderTile gets
// the copy to read and the host's own record as its last argument. The two integers after the page
// are ignored.
ZORVA_API int32_t rasRenderTile(void* cache, int32_t page, int32_t, int32_t, int32_t rows, int32_t columns,
                                ZorvaRasTile* tile) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        if (!tile) return 0;
        EnsureRenderer();
        RasTileRec rec;
        // Copying whole bytes relies on both records having one layout. The cast to void* marks
        // the raw overwrite of rec as intended.
        std::memcpy(static_cast<void*>(&rec), tile, sizeof rec);
        return ApiBool(c.RenderTile(page, rows, columns, rec, tile));
    });
}

ZORVA_API int32_t rasGetPageInfo(void* cache, int32_t page, ZorvaRasTile* tile) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        if (!tile) return 0;
        // The record is built here and copied out only on success, so a refused page leaves the
        // host's tile unchanged.
        uint8_t bytes[88];
        if (!c.GetPageInfo(page, bytes)) return 0;
        std::memcpy(tile, bytes, sizeof bytes);
        return -1;
    });
}

ZORVA_API int32_t rasGetCurrTile(void* cache, ZorvaRasTile* out) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        // The lock comes before the hasLastTile test, so the flag and the record that is copied
        // belong together. rasAbortTile clears the flag under the same mutex.
        std::lock_guard<std::recursive_mutex> guard(c.tileMutex);
        if (!out || !c.hasLastTile) return 0;
        std::memcpy(out, &c.lastTile, sizeof *out);
        return -1;
    });
}

// Answers 0 until there is a tile buffer. The fields are read under the tile mutex, so the
// pointer, size and stride describe the same buffer.
ZORVA_API int32_t rasGetRasInfo(void* cache, ZorvaRasInfo* out) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        std::lock_guard<std::recursive_mutex> guard(c.tileMutex);
        if (!out || !c.tileBuf) return 0;
        std::memset(out, 0, sizeof *out);
        out->structSize = 48;
        // This is the cache's own pointer, not a copy of the pixels. The lock ends with this call,
        // so it does not cover the host's later use of the buffer.
        out->buffer = c.tileBuf;
        out->height = c.tileH;
        out->stride = c.tileStride;
        out->width = c.tileW;
        return -1;
    });
}

// Besides asking for the abort and clearing busy, this forgets the last tile, so rasGetCurrTile
// answers 0 until another one is recorded.
ZORVA_API void rasAbortTile(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) {
        std::lock_guard<std::recursive_mutex> guard(c.tileMutex);
        c.abortTile = true;
        c.busy = false;
        c.hasLastTile = false;
    });
}

// Raises the abort flag as rasAbortTile does but keeps the last tile, which rasGetCurrTile can
// still hand out.
ZORVA_API void rasAbortInvisible(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) {
        c.abortTile = true;
        c.busy = false;
    });
}

ZORVA_API int32_t rasSetMinLineWidth(void* cache, float width) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) { return ApiBool(c.SetMinLineWidth(width)); });
}

// Takes a page handle and no cache. With no result to return, 0 by 0 is how a bad page shows. Note
// the parameter order: the zoom sits between the two output pointers.
ZORVA_API void rasCalcPagePixelSize(void* page, int32_t mode, int32_t width, int32_t height, int32_t,
                                    int32_t* outW, float zoom, int32_t* outH) {
    Guarded(0, [&] {
        if (!outW || !outH) return 0;
        *outW = *outH = 0;
        const TRuzuvAduPage* p = ResolveHandleAs<TRuzuvAduPage>(page);
        if (!p) return 0;
        CalcPagePixelSize(p->width, p->height, mode, width, height, zoom, *outW, *outH);
        return 0;
    });
}
