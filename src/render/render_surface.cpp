#include "render/render_surface.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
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

void DownsampleSurface(const Surface& surf, int32_t outW, int32_t outH, uint8_t* rgbOut, uint8_t* alphaOut) {
    static_assert(std::endian::native == std::endian::little, "sub-pixels are read as little-endian words");
    const size_t rowBytes = static_cast<size_t>(surf.w) * 4;
    for (int32_t y = 0; y < outH; ++y) {
        const uint8_t* rows[3];
        for (int32_t j = 0; j < 3; ++j)
            rows[j] = surf.px.data() + (static_cast<size_t>(y) * 3 + j) * rowBytes;
        uint8_t* out = rgbOut + static_cast<size_t>(y) * outW * 3;
        uint8_t* a = alphaOut != nullptr ? alphaOut + static_cast<size_t>(y) * outW : nullptr;
        for (int32_t x = 0; x < outW; ++x) {
            // Two channels per 32-bit sum: nine bytes of at most 255 fit in
            // 16 bits, so blue and red add up in one word, green and alpha
            // in the other.
            uint32_t blueRed = 0, greenAlpha = 0;
            const size_t at = static_cast<size_t>(x) * 12;
            for (const uint8_t* row : rows) {
                uint32_t v[3];
                std::memcpy(v, row + at, 12);
                blueRed += (v[0] & 0x00FF00FFu) + (v[1] & 0x00FF00FFu) + (v[2] & 0x00FF00FFu);
                greenAlpha +=
                    ((v[0] >> 8) & 0x00FF00FFu) + ((v[1] >> 8) & 0x00FF00FFu) + ((v[2] >> 8) & 0x00FF00FFu);
            }
            out[x * 3] = static_cast<uint8_t>((blueRed >> 16) / 9);
            out[x * 3 + 1] = static_cast<uint8_t>((greenAlpha & 0xFFFFu) / 9);
            out[x * 3 + 2] = static_cast<uint8_t>((blueRed & 0xFFFFu) / 9);
            if (a != nullptr) a[x] = static_cast<uint8_t>((greenAlpha >> 16) / 9);
        }
    }
}

}  // namespace zorva
