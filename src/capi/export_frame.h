#pragma once

// The frame every export runs in: resolve the handle, test its class, run
// the body, and turn anything thrown into the export's failure value.

#include <cstdint>
#include <string>

#include "document/doc.h"
#include "foundation/wide_text.h"
#include "foundation/zorva_memory.h"

namespace zorva {

template <class T, class R, class Body>
R WithObject(const void* handle, R failure, Body&& body) noexcept {
    try {
        T* object = ResolveHandleAs<T>(handle);
        if (!object) return failure;
        return body(*object);
    } catch (...) {
        return failure;
    }
}

template <class R, class Body>
R WithDoc(const void* handle, R failure, Body&& body) noexcept {
    return WithObject<TRuzuvAduDoc>(handle, failure, static_cast<Body&&>(body));
}

// For exports without a result: a bad handle or a throw does nothing.
template <class Body>
void WithDocVoid(const void* handle, Body&& body) noexcept {
    WithDoc(handle, 0, [&](TRuzuvAduDoc& doc) {
        body(doc);
        return 0;
    });
}

// Boolean results cross the boundary as -1 (or 1 for some setters) and 0.
inline int32_t ApiBool(bool ok) { return ok ? -1 : 0; }
inline int32_t ApiBool1(bool ok) { return ok ? 1 : 0; }

// Any non-null host pointer is taken as usable; nothing is probed.
inline bool SafeReadPtr(const void* pointer) { return pointer != nullptr; }

}  // namespace zorva
