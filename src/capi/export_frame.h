#pragma once

// The frame every export runs in: resolve the handle, test its class, run
// the body, and turn anything thrown into the export's failure value. That
// includes std::range_error from a checked conversion of a host value
// (foundation/checked_int.h): a size or count that does not fit where it
// goes fails the export like any other damage.

#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <type_traits>

#include "document/doc.h"
#include "foundation/checked_int.h"
#include "foundation/unicode_text.h"
#include "foundation/wide_text.h"
#include "foundation/zorva_memory.h"

namespace zorva {

// Runs body(); anything thrown becomes failure. Exports without a handle
// use it directly; the handle frames below are built on it.
template <class R, class Body>
R Guarded(R failure, Body&& body) noexcept {
    try {
        return body();
    } catch (...) {
        return failure;
    }
}

// What a bad handle answers, for the few exports where that differs from
// the failure value of a body that throws.
template <class R>
struct OnBadHandle {
    R value;
};
// Older compilers deduce no aggregate's arguments by themselves.
template <class R>
OnBadHandle(R) -> OnBadHandle<R>;

// A throw inside a document's export is told on its error channel as
// "<Operation>: <reason>", so the host learns why the call failed.
void ReportThrown(TRuzuvAduDoc& doc, const char* exportName, const char* reason) noexcept;

template <class T>
void ReportCurrentException(T* object, const char* exportName) noexcept {
    if constexpr (std::is_same_v<T, TRuzuvAduDoc>) {
        if (!object) return;
        try {
            throw;
        } catch (const std::bad_alloc&) {
            ReportThrown(*object, exportName, "Out of memory!");
        } catch (const std::exception& e) {
            ReportThrown(*object, exportName, e.what());
        } catch (...) {
            ReportThrown(*object, exportName, "Unknown error!");
        }
    } else {
        (void)object;
        (void)exportName;
    }
}

// exportName defaults to the calling export's own name; the frames built on
// this one pass theirs on.
template <class T, class R, class B, class Body>
R WithObject(const void* handle, R failure, OnBadHandle<B> badHandle, Body&& body,
             const char* exportName = __builtin_FUNCTION()) noexcept {
    T* object = nullptr;
    try {
        object = ResolveHandleAs<T>(handle);
        if (!object) return badHandle.value;
        return body(*object);
    } catch (...) {
        ReportCurrentException(object, exportName);
        return failure;
    }
}

template <class T, class R, class Body>
R WithObject(const void* handle, R failure, Body&& body,
             const char* exportName = __builtin_FUNCTION()) noexcept {
    return WithObject<T>(handle, failure, OnBadHandle<R>{failure}, body, exportName);
}

template <class R, class B, class Body>
R WithDoc(const void* handle, R failure, OnBadHandle<B> badHandle, Body&& body,
          const char* exportName = __builtin_FUNCTION()) noexcept {
    return WithObject<TRuzuvAduDoc>(handle, failure, badHandle, body, exportName);
}

template <class R, class Body>
R WithDoc(const void* handle, R failure, Body&& body, const char* exportName = __builtin_FUNCTION()) noexcept {
    return WithObject<TRuzuvAduDoc>(handle, failure, body, exportName);
}

// For exports without a result: a bad handle or a throw does nothing.
template <class Body>
void WithDocVoid(const void* handle, Body&& body, const char* exportName = __builtin_FUNCTION()) noexcept {
    WithDoc(
        handle, 0,
        [&](TRuzuvAduDoc& doc) {
            body(doc);
            return 0;
        },
        exportName);
}

// Host text is converted inside the body, so a conversion that fails ends
// in the failure value too. Each rule takes both host forms, 8-bit (A
// exports) and UTF-16 (W exports), so one body serves both twins; the rule
// is named for what the operation keeps.

// 8-bit text: bytes as given; of UTF-16, the low byte of each unit.
inline std::string NarrowText(const char* text) { return BytesFromHost(text); }
inline std::string NarrowText(const uint16_t* text) { return WideToNarrow(U16FromHost(text)); }

// UTF-16 text: 8-bit text read as Windows-1252, as every A form reads
// it; UTF-16 as given.
inline std::u16string WideText(const char* text) { return WinAnsiDecode(BytesFromHost(text)); }
inline std::u16string WideText(const uint16_t* text) { return U16FromHost(text); }

// Text that is drawn reads as any other UTF-16 text.
inline std::u16string DrawnText(const char* text) { return WideText(text); }
inline std::u16string DrawnText(const uint16_t* text) { return WideText(text); }

// UTF-8 text (file names opened by their real name): bytes as given;
// UTF-16 encoded as UTF-8.
inline std::string Utf8Text(const char* text) { return BytesFromHost(text); }
inline std::string Utf8Text(const uint16_t* text) { return utf8_from_u16(U16FromHost(text)); }

// Boolean results cross the boundary as -1 (or 1 for some setters) and 0.
inline int32_t ApiBool(bool ok) { return ok ? -1 : 0; }
inline int32_t ApiBool1(bool ok) { return ok ? 1 : 0; }

// Any non-null host pointer is taken as usable; nothing is probed.
inline bool SafeReadPtr(const void* pointer) { return pointer != nullptr; }

}  // namespace zorva
