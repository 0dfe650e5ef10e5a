#pragma once

// The supersampled surface a pass paints into: 3 x 3 sub-pixels per output
// pixel, 4 bytes each (blue, green, red, alpha), rows from the top.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zorva {

// Surface bytes run to hundreds of megabytes and every pass fills them
// itself, so growing leaves them unset; large blocks are mapped on huge
// pages, which the kernel faults in 2 MB at a time instead of 4 KB.
void* AllocateSurfaceBytes(size_t bytes);
void FreeSurfaceBytes(void* p, size_t bytes) noexcept;

template <class T>
struct SurfaceAllocator {
    using value_type = T;
    SurfaceAllocator() = default;
    template <class U>
    SurfaceAllocator(const SurfaceAllocator<U>&) noexcept {}
    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        return static_cast<T*>(AllocateSurfaceBytes(n * sizeof(T)));
    }
    void deallocate(T* p, size_t n) noexcept { FreeSurfaceBytes(p, n * sizeof(T)); }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0) {
            ::new (static_cast<void*>(p)) U;
        } else {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    }
    template <class U>
    bool operator==(const SurfaceAllocator<U>&) const noexcept {
        return true;
    }
};

using SurfacePixels = std::vector<uint8_t, SurfaceAllocator<uint8_t>>;

struct Surface {
    SurfacePixels px;
    int32_t w = 0;  // sub-pixels
    int32_t h = 0;
    int32_t x0 = 0;  // device position of column 0 and row 0 (tile frames)
    int32_t y0 = 0;
    // A plain page pass: it starts transparent, the colour bytes hold what
    // is painted laid over white and the alpha bytes how much is painted,
    // so blends see an empty backdrop where nothing was painted yet.
    bool overWhite = false;
    // An isolated group or alpha mask pass: it starts transparent black, so
    // the colour bytes hold what is painted laid over black.
    bool overBlack = false;
};

// Shared, never changed once made: saving a state shares it, a change makes
// a new one.
using SharedBytes = std::shared_ptr<const std::vector<uint8_t>>;

// The output pixels: each channel the truncated mean of its nine
// sub-pixels; alphaOut, when not null, receives outW * outH mean alphas.
void DownsampleSurface(const Surface& surf, int32_t outW, int32_t outH, uint8_t* rgbOut, uint8_t* alphaOut);

}  // namespace zorva
