// What a viewer does to its document through a page cache, and the few
// ras exports that take a document page: handle checks and results only;
// the work is render/page_cache_docops.

#include <array>
#include <cstring>
#include <string>

#include "capi/export_frame.h"
#include "capi/ras_frame.h"
#include "document/page.h"
#include "render/cache/page_cache.h"
#include "render/cache/page_cache_docops.h"
#include "zorva/ras.h"

using namespace zorva;

namespace {

// rasCreateControl copies the record into an 80-byte array as raw bytes, so a change to the
// struct's size has to stop the build here.
static_assert(sizeof(ZorvaRasControl) == 80, "the control record is 80 bytes");

// Navigation answers 9 when the view moved.
constexpr int32_t kMoved = 9;

// Each output pointer may be null and is then skipped. The horizontal offset is written as 0
// because only the jump's vertical position, zoom and page scale are passed on.
void PutJump(const ViewJump& jump, int32_t* scrollX, int32_t* scrollY, float* zoom, int32_t* pageScale) {
    if (scrollX) *scrollX = 0;
    if (scrollY) *scrollY = jump.scrollY;
    if (zoom) *zoom = jump.zoom;
    if (pageScale) *pageScale = jump.pageScale;
}

// Shared body of the 8-bit and the UTF-16 export; the template parameter carries the character
// type through to NarrowText. A null path answers 0 and leaves the cache's setting alone, while an
// empty string still goes through and answers 1.
template <class C>
int32_t SetCMapDir(void* cache, const C* path) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        if (!path) return 0;
        CacheSetCMapDir(c, NarrowText(path));
        return 1;
    });
}

// A slot's path: the UTF-16 one when given and not empty, else the 8-bit
// one.
std::string SlotPath(const ZorvaRasProfilePath& slot) {
    if (slot.pathW && slot.pathW[0] != 0) return NarrowText(slot.pathW);
    return NarrowText(slot.pathA);
}

}  // namespace

ZORVA_API int32_t rasAppend(void* cache) {
    return WithCacheDoc(cache, 0, [](ZorvaPageCache& c) { return ApiBool(CacheAppendPage(c)); });
}

ZORVA_API int32_t rasDeletePage(void* cache, int32_t page) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) { return ApiBool(CacheDeletePage(c, page)); });
}

ZORVA_API int32_t rasExchangePages(void* cache, int32_t page1, int32_t page2) {
    return WithCacheDoc(cache, 0,
                        [&](ZorvaPageCache& c) { return ApiBool(CacheExchangePages(c, page1, page2)); });
}

ZORVA_API int32_t rasMovePage(void* cache, int32_t source, int32_t target) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) { return ApiBool(CacheMovePage(c, source, target)); });
}

ZORVA_API int32_t rasExecBookmark(void* cache, int32_t bookmark, int32_t* scrollX, int32_t* scrollY, float* zoom,
                                  int32_t* pageScale) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        ViewJump jump;
        // A refused bookmark returns before PutJump, so the caller's outputs keep their old values
        // and 0 is the only sign.
        if (!CacheExecBookmark(c, bookmark, jump)) return 0;
        PutJump(jump, scrollX, scrollY, zoom, pageScale);
        return kMoved;
    });
}

// Takes the address of the cache handle and of the action number, so both pointers are checked
// before they are read. An action of 0 counts as no action. The jump stays local: the caller
// learns that the view moved but not where to.
ZORVA_API int32_t rasExecAction(void* const* cache, const uint32_t* action) {
    if (!cache || !action || *action == 0) return 0;
    return WithCacheDoc(*cache, 0, [&](ZorvaPageCache& c) {
        ViewJump jump;
        return CacheExecGoToAction(c, *action, jump) ? kMoved : 0;
    });
}

// Needs a cache but no document, hence WithCache. A null record is passed on as null, and both
// branches answer -1, which leaves 0 for a bad handle or a caught exception.
ZORVA_API int32_t rasCreateControl(void* cache, const ZorvaRasControl* record) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (!record) {
            CacheCreateControl(c, nullptr);
            return -1;
        }
        std::array<uint8_t, 80> bytes;
        // The bytes live on the stack, so the pointer handed to CacheCreateControl is good only
        // while that call runs.
        std::memcpy(bytes.data(), record, bytes.size());
        CacheCreateControl(c, &bytes);
        return -1;
    });
}

ZORVA_API int32_t rasCreateAnnotFromControl(void* cache, const uint16_t* author, const uint16_t* contents) {
    // 0 is kept for a caught exception; every refusal answers -1.
    return WithCache(cache, -1, [&](ZorvaPageCache& c) {
        if (!c.Doc()) return -1;
        // The inner guard catches first, so an exception from narrowing the strings or from the
        // creation itself answers 0. The outer -1 covers a bad handle, as the line above does for
        // a cache without a document.
        return Guarded(0, [&] { return CacheCreateAnnotFromControl(c, NarrowText(author), NarrowText(contents)); });
    });
}

ZORVA_API int32_t rasSetOCGState(void* cache, uint32_t ocg, int32_t visible, int32_t) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) {
        CacheSetOcgState(c, ocg, visible != 0);
        return -1;
    });
}

// Needs only a live cache, not a document. The cache handle is not deleted here; that is the job
// of rasDeletePageCache.
ZORVA_API void rasCloseFile(void* cache) {
    WithCache(cache, 0, [](ZorvaPageCache& c) {
        CacheCloseView(c);
        return 0;
    });
}

ZORVA_API int32_t rasPrefetchPage(void* cache, int32_t page) {
    return WithCacheDoc(cache, 0, [&](ZorvaPageCache& c) { return ApiBool(CachePrefetchPage(c, page)); });
}

ZORVA_API int32_t rasProcessErrors(void* cache) {
    // The answer is inverted: a taken error gives 0 and no error gives -1. A bad handle also gives
    // 0.
    return WithCache(cache, 0, [](ZorvaPageCache& c) { return CacheTakeError(c) ? 0 : -1; });
}

ZORVA_API int32_t rasSetCMapDirA(void* cache, const char* path) { return SetCMapDir(cache, path); }

ZORVA_API int32_t rasSetCMapDirW(void* cache, const uint16_t* path) { return SetCMapDir(cache, path); }

// Every slot is checked before any field changes, so one unusable path answers 0 and leaves the
// earlier colour settings as they were. Null profiles skip the check and still turn colour
// management on with the given flags.
ZORVA_API int32_t rasInitColorManagement(void* cache, const ZorvaRasColorProfiles* profiles, int32_t flags) {
    return WithCache(cache, 0, [&](ZorvaPageCache& c) {
        if (profiles)
            for (const ZorvaRasProfilePath& slot : profiles->slots)
                if (!ProfilePathUsable(SlotPath(slot))) return 0;
        c.colorManaged = true;
        c.colorFlags = flags;
        return -1;
    });
}

// Works on a page handle, not on a cache. Both outputs are required and are zeroed before the
// handle is resolved, so a bad page leaves 0 by 0.
ZORVA_API int32_t rasGetWidthHeight(void* page, uint32_t flags, float* w, float* h, int32_t rotate) {
    return Guarded(0, [&] {
        if (!w || !h) return 0;
        *w = *h = 0;
        const TRuzuvAduPage* p = ResolveHandleAs<TRuzuvAduPage>(page);
        if (!p) return 0;
        return ApiBool(TurnedPageSize(*p, flags, rotate, *w, *h));
    });
}
