#include "render/render_surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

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

void SurfaceToRGB(const Surface& surf, uint8_t* rgbOut, uint8_t* alphaOut) {
    const size_t cells = surf.Cells();
    const uint8_t* p = surf.px.data();
    for (size_t c = 0; c < cells; ++c, p += 4) {
        rgbOut[c * 3] = p[2];
        rgbOut[c * 3 + 1] = p[1];
        rgbOut[c * 3 + 2] = p[0];
        if (alphaOut != nullptr) alphaOut[c] = p[3];
    }
}

}  // namespace zorva
