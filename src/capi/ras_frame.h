#pragma once

// The frame of the page-cache exports: the page cache a handle names, with
// a null, unknown or other-class handle as none, and no ras* export telling
// a channel about it.

#include "capi/export_frame.h"
#include "render/cache/page_cache.h"

namespace zorva {

template <class R, class Body>
R WithCache(const void* handle, R failure, Body&& body) noexcept {
    return Guarded(failure, [&]() -> R {
        ZorvaPageCache* cache = FindPageCache(handle);
        if (!cache) return failure;
        return body(*cache);
    });
}

// The same where a bad handle answers differently from a throw.
template <class R, class Body>
R WithCache(const void* handle, OnBadHandle<R> bad, R failure, Body&& body) noexcept {
    return Guarded(failure, [&]() -> R {
        ZorvaPageCache* cache = FindPageCache(handle);
        if (!cache) return bad.value;
        return body(*cache);
    });
}

// For exports that also need the page cache's document.
template <class R, class Body>
R WithCacheDoc(const void* handle, R failure, Body&& body) noexcept {
    return WithCache(handle, failure, [&](ZorvaPageCache& cache) -> R {
        if (!cache.Doc()) return failure;
        return body(cache);
    });
}

template <class Body>
void WithCacheVoid(const void* handle, Body&& body) noexcept {
    WithCache(handle, 0, [&](ZorvaPageCache& cache) {
        body(cache);
        return 0;
    });
}

template <class Body>
void WithCacheDocVoid(const void* handle, Body&& body) noexcept {
    WithCacheDoc(handle, 0, [&](ZorvaPageCache& cache) {
        body(cache);
        return 0;
    });
}

}  // namespace zorva
