#include "render/render_surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>

#include "render/pixel_formats.h"

namespace zorva {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kMapLargeSurfaces = false;  // the address checker watches heap blocks only
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kMapLargeSurfaces = false;
#else
constexpr bool kMapLargeSurfaces = true;
#endif
#else
constexpr bool kMapLargeSurfaces = true;
#endif

constexpr size_t kHugePage = size_t{2} << 20;
constexpr size_t kMapFrom = 4 * kHugePage;

bool Mapped(size_t bytes) { return kMapLargeSurfaces && bytes >= kMapFrom; }

size_t MappedLength(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateSurfaceBytes(size_t bytes) {
    if (!Mapped(bytes)) {
        void* p = std::malloc(bytes == 0 ? 1 : bytes);
        if (p == nullptr) throw std::bad_alloc();
        return p;
    }
    if (bytes > SIZE_MAX - 2 * kHugePage) throw std::bad_alloc();
    // Over-map by one huge page so the block can start on a huge-page
    // boundary, then hand the slack at both ends back.
    const size_t length = MappedLength(bytes);
    void* raw = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    const auto start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > start) munmap(raw, aligned - start);
    const size_t tail = start + length + kHugePage - (aligned + length);
    if (tail > 0) munmap(reinterpret_cast<void*>(aligned + length), tail);
    auto* p = reinterpret_cast<void*>(aligned);
    madvise(p, length, MADV_HUGEPAGE);  // advice only: without huge pages the block still works
    return p;
}

void FreeSurfaceBytes(void* p, size_t bytes) noexcept {
    if (p == nullptr) return;
    if (!Mapped(bytes)) {
        std::free(p);
        return;
    }
    munmap(p, MappedLength(bytes));
}

namespace {

// Cells of one row from BGRA to RGB, and their alpha when asked.
void RowToRGB(const uint8_t* p, size_t n, uint8_t* rgb, uint8_t* alpha) {
    SurfaceToRasRow(p, rgb, static_cast<int64_t>(n), 2);
    if (alpha == nullptr) return;
    for (size_t i = 0; i < n; ++i) alpha[i] = p[i * 4 + 3];
}

}  // namespace

void SurfaceToRGB(const Surface& surf, uint8_t* rgbOut, uint8_t* alphaOut) {
    RowToRGB(surf.px.data(), surf.Cells(), rgbOut, alphaOut);
}

void SurfaceIntoRGB(Surface& surf, std::string& out, uint8_t* alphaOut) {
    const size_t w = static_cast<size_t>(std::max(surf.w, 0));
    const size_t h = static_cast<size_t>(std::max(surf.h, 0));
    if (surf.px.size() < w * h * 4) return;  // no pixels to give
    out.reserve(out.size() + w * h * 3);
    uint8_t* base = surf.px.data();
    // Only a mapped block starts on a huge page and can hand pages back
    // while the rest of it is still read.
    const bool mapped = Mapped(surf.px.capacity());
    size_t released = 0;
    for (size_t y = 0; y < h; ++y) {
        const size_t at = out.size();
        out.resize(at + w * 3);
        RowToRGB(base + y * w * 4, w, reinterpret_cast<uint8_t*>(out.data() + at),
                 alphaOut != nullptr ? alphaOut + y * w : nullptr);
        const size_t done = (y + 1) * w * 4 / kHugePage * kHugePage;
        if (mapped && done > released) {
            madvise(base + released, done - released, MADV_DONTNEED);
            released = done;
        }
    }
    SurfacePixels().swap(surf.px);
}

}  // namespace zorva
