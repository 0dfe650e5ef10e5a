// The page cache's window exports: painting, the paint callback,
// clipboard, cursor, thread priority, mouse and keyboard input, selections
// and hit tests. Handle checks, records and results only; the work is in
// render/page_cache_paint and render/page_cache_select.

#include <cstring>
#include <mutex>
#include <string>

#include "capi/export_frame.h"
#include "capi/ras_frame.h"
#include "content/viewer_canvas.h"
#include "foundation/checked_int.h"
#include "render/assembly/render_hooks.h"
#include "render/cache/page_cache.h"
#include "render/cache/page_cache_view_ops.h"
#include "zorva/ras.h"

using namespace zorva;

namespace {

// The code below writes 80 into structSize as a literal, which is right only while these sizes
// hold.
static_assert(sizeof(ZorvaRasObjInfo) == 80 && sizeof(ZorvaRasSelPath) == 80,
              "host records keep their sizes");

// Mouse results.
constexpr int32_t kObjectHit = 2;
// The event was handled but no object was hit. The plain down and up exports, which do no hit
// test, answer this too.
constexpr int32_t kDone = 3;
// rasKeyStroke answers this on every path, so there it does not single out a bad cache.
constexpr int32_t kBadCache = 17;

// A given record is zeroed and sized whatever the hit test finds; the
// object's fields are written only on a hit.
void WriteObjInfo(ZorvaRasObjInfo* info, const ViewObjectHit* hit) {
    if (!info) return;
    std::memset(info, 0, sizeof *info);
    info->structSize = 80;
    if (!hit) return;
    info->left = hit->left;
    info->top = hit->top;
    info->right = hit->right;
    info->bottom = hit->bottom;
    // Every hit is written as type 1 and a miss leaves the zero from the memset, so this field
    // alone tells a host whether the record holds an object.
    info->objType = 1;
    info->page = hit->page;
    info->handle = hit->handle;
}

// The hit test on page p into info; true on a hit.
bool HitInto(ZorvaPageCache& c, int32_t p, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    ViewObjectHit hit;
    const bool found = HitTest(c, p, x, y, hit);
    // Passing null on a miss wipes the record, so an earlier hit does not linger in it.
    WriteObjInfo(info, found ? &hit : nullptr);
    return found;
}

// With current set, the cache's current page is tested and the page argument is ignored. Answers
// are 2 for a hit, 3 for no hit, 17 for a bad handle and 0 for a caught exception.
int32_t MouseDownOn(void* cache, bool current, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return WithCache(cache, OnBadHandle{kBadCache}, 0, [&](ZorvaPageCache& c) {
        MouseDown(c, x, y);
        // The page is read after MouseDown has run, so the test follows any page change made
        // there.
        return HitInto(c, current ? c.currentPage : page, x, y, info) ? kObjectHit : kDone;
    });
}

// Has the same order and the same answers as MouseDownOn, with the button release in place of the
// press.
int32_t MouseUpOn(void* cache, bool current, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return WithCache(cache, OnBadHandle{kBadCache}, 0, [&](ZorvaPageCache& c) {
        MouseUp(c, x, y);
        return HitInto(c, current ? c.currentPage : page, x, y, info) ? kObjectHit : kDone;
    });
}

// A bad handle still leaves a given record zeroed.
int32_t MouseMoveOn(void* cache, bool current, int32_t page, bool buttonHeld, int32_t* scrollX,
                    int32_t* scrollY, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    // Uses the guard directly because WithCache gives no chance to clear the record when the
    // handle is bad.
    return Guarded(0, [&] {
        ZorvaPageCache* c = FindPageCache(cache);
        if (!c) {
            if (info) std::memset(info, 0, sizeof *info);
            return 0;
        }
        // The offsets are reported before the move is processed, so scrolling caused by this move
        // shows up only in the next call.
        if (scrollX) *scrollX = c->scrollX;
        if (scrollY) *scrollY = c->scrollY;
        MouseMove(*c, buttonHeld, x, y);
        // The hit is not returned, as this answers 0 on every path; a host has to look at the
        // record.
        HitInto(*c, current ? c->currentPage : page, x, y, info);
        return 0;
    });
}

int32_t DblClickOn(void* cache, bool current, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return WithCache(cache, OnBadHandle{kBadCache}, 0, [&](ZorvaPageCache& c) {
        // The record is required here because the selection below takes its rectangle from it. A
        // missing one answers the same code as a bad cache.
        if (!info) return kBadCache;
        if (!HitInto(c, current ? c.currentPage : page, x, y, info)) return kDone;
        c.SelectRect(info->left, info->top, info->right, info->bottom);
        return kObjectHit;
    });
}

// Uses its own set of answers: 2 for a bad handle, 3 when on is 0, 6 when an object was selected,
// and 0 for a miss or a caught exception. The record is optional, and unlike the mouse functions a
// miss leaves it as it was.
int32_t SelectObjectOn(void* cache, bool current, int32_t page, int32_t on, int32_t x, int32_t y,
                       ZorvaRasObjInfo* info) {
    return WithCache(cache, OnBadHandle{2}, 0, [&](ZorvaPageCache& c) {
        if (on == 0) return 3;
        ViewObjectHit hit;
        if (!HitTest(c, current ? c.currentPage : page, x, y, hit)) return 0;
        c.SelectRect(hit.left, hit.top, hit.right, hit.bottom);
        WriteObjInfo(info, &hit);
        return 6;
    });
}

// Only asks and changes no selection. A null record answers 0 without a hit test, so 0 does not
// prove that the spot is empty.
int32_t ObjTypeOn(void* cache, bool current, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (!info) return 0;
        return HitInto(c, current ? c.currentPage : page, x, y, info) ? 1 : 0;
    });
}

}  // namespace

// ---- Painting and window hooks ----

ZORVA_API int32_t rasPaint(void* cache, uint64_t dc, int32_t* scrollX, int32_t* scrollY) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        // Done only once the cache and its document are known to exist, and before the painting
        // that needs the renderer.
        EnsureRenderer();
        return PaintView(c, static_cast<int64_t>(dc), scrollX, scrollY);
    });
}

ZORVA_API void rasUpdate(void* cache, int32_t page) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) {
        EnsureRenderer();
        UpdateView(c, page);
    });
}

ZORVA_API void rasSetOnPaintCallback(void* cache, void* userData, ZorvaRasPaintProc proc) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) {
        // The painter reads the pair under the cache mutex.
        std::lock_guard<std::recursive_mutex> guard(c.cacheMutex);
        // Both fields change under one lock, so the painter cannot combine the new user pointer
        // with the old procedure.
        c.paintUser = userData;
        c.paintProc = reinterpret_cast<RasPaintProc>(proc);
    });
}

ZORVA_API void rasSetWindowHandle(void* cache, uint64_t window) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) { c.windowHandle = static_cast<intptr_t>(window); });
}

ZORVA_API void rasSetThreadPriority(void* cache, int32_t, uint32_t index) {
    // The cache serves only as a handle check. The setting is made without reference to it, so it
    // does not belong to one cache.
    WithCacheVoid(cache, [&](ZorvaPageCache&) { SetPainterThreadPriority(index); });
}

ZORVA_API int32_t rasCopyToClipBoard(void* cache, uint64_t window) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        return ApiBool(CopySelectedText(c, static_cast<int64_t>(window)));
    });
}

ZORVA_API void rasChangeCursor(void* cache, int32_t code) {
    // As with the thread priority, a live cache is required but not used; the cursor code goes
    // straight to the viewer call.
    WithCacheVoid(cache, [&](ZorvaPageCache&) { ViewerSetStdCursor(code); });
}

// ---- Selection, mouse and hit testing ----

ZORVA_API int32_t rasMouseDown(void* cache, int32_t x, int32_t y) {
    // OnBadHandle keeps the two failures apart: 17 for a handle that names no cache, 0 for a
    // caught exception.
    return WithCache(cache, OnBadHandle{kBadCache}, 0, [&](ZorvaPageCache& c) {
        MouseDown(c, x, y);
        return kDone;
    });
}

ZORVA_API int32_t rasMouseDown2(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    // The 0 is only a filler for the page, which is ignored when the current page is asked for.
    return MouseDownOn(cache, true, 0, x, y, info);
}

ZORVA_API int32_t rasMouseDown3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return MouseDownOn(cache, false, page, x, y, info);
}

ZORVA_API int32_t rasMouseMove(void* cache, int32_t, int32_t buttons, int32_t* scrollX, int32_t* scrollY,
                               int32_t x, int32_t y) {
    // Here any nonzero buttons value counts as a held button, while the 2 and 3 variants look at
    // bit 0 alone. A value of 2 is therefore a drag here and a plain move there.
    return Guarded(0, [&] {
        ZorvaPageCache* c = FindPageCache(cache);
        if (!c) return 0;
        if (scrollX) *scrollX = c->scrollX;
        if (scrollY) *scrollY = c->scrollY;
        MouseMove(*c, buttons != 0, x, y);
        return 0;
    });
}

ZORVA_API int32_t rasMouseMove2(void* cache, int32_t, int32_t buttons, int32_t* scrollX, int32_t* scrollY,
                                int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return MouseMoveOn(cache, true, 0, (buttons & 1) != 0, scrollX, scrollY, x, y, info);
}

ZORVA_API int32_t rasMouseMove3(void* cache, int32_t buttons, int32_t page, int32_t x, int32_t y,
                                ZorvaRasObjInfo* info) {
    // This variant has no scroll outputs, so it passes null for both and MouseMoveOn skips them.
    return MouseMoveOn(cache, false, page, (buttons & 1) != 0, nullptr, nullptr, x, y, info);
}

ZORVA_API int32_t rasMouseUp(void* cache, int32_t x, int32_t y) {
    return WithCache(cache, OnBadHandle{kBadCache}, 0, [&](ZorvaPageCache& c) {
        MouseUp(c, x, y);
        return kDone;
    });
}

ZORVA_API int32_t rasMouseUp2(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return MouseUpOn(cache, true, 0, x, y, info);
}

ZORVA_API int32_t rasMouseUp3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return MouseUpOn(cache, false, page, x, y, info);
}

ZORVA_API int32_t rasMouseDblClick(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return DblClickOn(cache, true, 0, x, y, info);
}

ZORVA_API int32_t rasMouseDblClickV3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return DblClickOn(cache, false, page, x, y, info);
}

// Forgets the pointer position and the held button only; an existing selection stays.
ZORVA_API void rasResetMousePos(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) {
        c.mouseX = c.mouseY = 0;
        c.buttonDown = false;
    });
}

// Success, a bad handle and a caught exception all answer 17, so the result tells a host nothing
// about the key.
ZORVA_API int32_t rasKeyStroke(void* cache, int32_t down, int32_t key, int32_t shiftState) {
    return WithCache(cache, kBadCache, [&](ZorvaPageCache& c) {
        KeyStroke(c, down != 0, key, shiftState);
        return kBadCache;
    });
}

ZORVA_API void rasClearSelection(void* cache) {
    WithCacheVoid(cache, [](ZorvaPageCache& c) { ClearSelection(c); });
}

ZORVA_API int32_t rasHaveSelection(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return ApiBool(c.hasSelection); });
}

// Looks only at text already stored in the cache and does not extract any. rasGetSelectedText is
// the call that runs the extraction.
ZORVA_API int32_t rasHaveSelectedText(void* cache) {
    return WithCache(cache, 0,
                     [](ZorvaPageCache& c) { return ApiBool(c.hasSelection && !c.selectedText.empty()); });
}

ZORVA_API void rasSetSelectionMode(void* cache, int32_t mode) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) { c.selMode = mode; });
}

ZORVA_API int32_t rasGetSelectionMode(void* cache) {
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return c.selMode; });
}

ZORVA_API void rasSelectAll(void* cache, int32_t mode) {
    WithCacheVoid(cache, [&](ZorvaPageCache& c) {
        // Set first, so that the whole-page selection is made under the new mode.
        c.selMode = mode;
        c.SelectWholePage();
    });
}

// The answer is the current page's number, not a flag, and 0 means no selection. The rectangle
// needs room for four integers, in the cache's own view units; rasGetSelRectPDF gives it in
// points.
ZORVA_API int32_t rasGetSelRect(void* cache, int32_t* rect) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (!rect || !c.hasSelection) return 0;
        c.SelRect(rect[0], rect[1], rect[2], rect[3]);
        return c.currentPage;
    });
}

ZORVA_API int32_t rasGetSelRectPDF(void* cache, float* rect) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        if (!rect || !c.hasSelection) return 0;
        double x1, y1, x2, y2;
        // The conversion works on locals, so when it fails the caller's rectangle keeps its old
        // values. The doubles are narrowed to float only afterwards.
        if (!c.SelectionInPoints(x1, y1, x2, y2)) return 0;
        rect[0] = static_cast<float>(x1);
        rect[1] = static_cast<float>(y1);
        rect[2] = static_cast<float>(x2);
        rect[3] = static_cast<float>(y2);
        return c.currentPage;
    });
}

ZORVA_API int32_t rasGetSelectionPath(void* cache, int32_t page, ZorvaRasSelPath* path) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        // Page 0 stands for the current page. With page 3 current, 0 and 3 pass and 2 answers 0.
        // All refusals come before the memset, so they leave the host's record untouched.
        if (!path || (page != 0 && page != c.currentPage) || !c.hasSelection) return 0;
        std::memset(path, 0, sizeof *path);
        path->structSize = 80;
        c.SelRect(path->left, path->top, path->right, path->bottom);
        return -1;
    });
}

ZORVA_API int32_t rasSelectAnnotOrField(void* cache, uint32_t handle, int32_t isField, int32_t,
                                        float* scrollX, float* scrollY, float* zoom, int32_t* pageScale) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        // Outputs are written only after a successful selection, and they then describe the view
        // as SelectAnnotation left it.
        if (!SelectAnnotation(c, handle, isField != 0)) return 0;
        if (scrollX) *scrollX = static_cast<float>(c.scrollX);
        if (scrollY) *scrollY = static_cast<float>(c.scrollY);
        // This is the zoom that EffZoom works out, not the stored field that rasGetCurrZoom
        // returns.
        if (zoom) *zoom = c.EffZoom();
        if (pageScale) *pageScale = c.pageScale;
        return 1;
    });
}

// The integer after the coordinates is ignored, and the object is looked for on the current page.
// rasSelectObjectV3 takes the page from the caller.
ZORVA_API int32_t rasSelectObject(void* cache, int32_t on, int32_t x, int32_t y, int32_t,
                                  ZorvaRasObjInfo* info) {
    return SelectObjectOn(cache, true, 0, on, x, y, info);
}

ZORVA_API int32_t rasSelectObjectV3(void* cache, int32_t page, int32_t on, int32_t x, int32_t y,
                                    ZorvaRasObjInfo* info) {
    return SelectObjectOn(cache, false, page, on, x, y, info);
}

ZORVA_API int32_t rasGetObjTypeAt(void* cache, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return ObjTypeOn(cache, true, 0, x, y, info);
}

ZORVA_API int32_t rasGetObjTypeAtV3(void* cache, int32_t page, int32_t x, int32_t y, ZorvaRasObjInfo* info) {
    return ObjTypeOn(cache, false, page, x, y, info);
}

// The text stays in the cache: the pointer leads into its selectedText, so it lasts only until
// that string changes or the cache is deleted. A host that needs it longer must copy it.
ZORVA_API const uint16_t* rasGetSelectedText(void* cache, uint32_t* length) {
    return WithCacheDoc(cache, static_cast<const uint16_t*>(nullptr),
                        [&](ZorvaPageCache& c) -> const uint16_t* {
                            // The length is required because it is the only place the size is
                            // reported. It is zeroed before extraction, so an empty result gives
                            // null with length 0. It counts 16-bit units, without the terminator.
                            if (!length) return nullptr;
                            *length = 0;
                            if (!ExtractSelectedText(c) || c.selectedText.empty()) return nullptr;
                            *length = CheckedCast<uint32_t>(c.selectedText.size());
                            return reinterpret_cast<const uint16_t*>(c.selectedText.c_str());
                        });
}

// Works on the cache's current selection. Kind and colour are passed on unchecked, and only the
// author is converted, from UTF-16.
ZORVA_API int32_t rasHighlightText(void* cache, int32_t kind, uint32_t colour, const uint16_t* author) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        return ApiBool(HighlightSelection(c, kind, colour, NarrowText(author)));
    });
}
