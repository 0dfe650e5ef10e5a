#pragma once

// The surface a pass paints into: one output pixel per cell, 4 bytes each
// (blue, green, red, alpha), rows from the top. Paths, clips and samples
// live on a finer grid of kSub x kSub sub-pixels per output pixel; what a
// paint covers of a pixel's sub-pixels becomes its coverage there, and the
// pixel is composited once.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace zorva {

// Sub-pixels per output pixel along each axis, and the weight of a pixel
// whose every sub-pixel is painted fully (each sub-pixel weighs up to 255).
inline constexpr int32_t kSub = 3;
inline constexpr uint32_t kFullWeight = kSub * kSub * 255;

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
    int32_t w = 0;  // output pixels
    int32_t h = 0;
    int32_t x0 = 0;  // output-pixel position of column 0 and row 0 (tile frames)
    int32_t y0 = 0;
    // The sub-pixel window of the device it covers.
    int64_t SubX0() const { return int64_t{x0} * kSub; }
    int64_t SubY0() const { return int64_t{y0} * kSub; }
    int64_t SubX1() const { return (int64_t{x0} + w) * kSub; }
    int64_t SubY1() const { return (int64_t{y0} + h) * kSub; }
    size_t Cells() const { return static_cast<size_t>(w) * static_cast<size_t>(h); }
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

// A soft mask, one byte per output pixel over the device pixels (x0, y0,
// w, h) its box reaches; every pixel outside holds `outside`.
struct SoftMaskBytes {
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    uint8_t outside = 0;
    std::vector<uint8_t> bytes;
    uint8_t At(int64_t x, int64_t y) const {
        x -= x0;
        y -= y0;
        if (x < 0 || y < 0 || x >= w || y >= h) return outside;
        return bytes[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
    }
};
using SharedMask = std::shared_ptr<const SoftMaskBytes>;

// The surface as packed red, green, blue; alphaOut, when not null,
// receives its w * h alpha bytes.
void SurfaceToRGB(const Surface& surf, uint8_t* rgbOut, uint8_t* alphaOut);
// The same, appended to out row by row while the surface's own memory goes
// back as its rows are read, so a page's picture and its surface are never
// both held whole; afterwards the surface has no pixels.
void SurfaceIntoRGB(Surface& surf, std::string& out, uint8_t* alphaOut);

// Floor and ceiling of v / kSub for any sign.
inline int64_t FloorDivSub(int64_t v) { return v >= 0 ? v / kSub : -((-v + kSub - 1) / kSub); }
inline int64_t CeilDivSub(int64_t v) { return -FloorDivSub(-v); }

}  // namespace zorva
