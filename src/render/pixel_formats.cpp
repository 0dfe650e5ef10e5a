#include "render/pixel_formats.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "foundation/checked_int.h"

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

namespace zorva {

namespace {

constexpr int64_t kMaxSide = 65535;

// Where red, green and blue sit in a pixel of the format.
struct Layout {
    int r, g, b, filler;  // filler -1: none
};

Layout LayoutOf(int32_t format) {
    switch (format) {
        case 3:
            return {2, 1, 0, -1};
        case 4:
            return {0, 1, 2, 3};
        case 5:
            return {2, 1, 0, 3};
        case 6:
            return {1, 2, 3, 0};
        case 7:
            return {3, 2, 1, 0};
        default:
            return {0, 1, 2, -1};
    }
}

}  // namespace

bool RasBitmapSizeOk(int64_t width, int64_t height, int64_t stride, int32_t format) {
    if (width < 1 || width > kMaxSide || height < 1 || height > kMaxSide || stride == 0) return false;
    const int64_t magnitude = stride < 0 ? -stride : stride;
    return magnitude >= RasBytesPerPixel(format) * width;
}

uint64_t RasBitmapBytes(int64_t height, int64_t stride) {
    const uint64_t magnitude = static_cast<uint64_t>(stride < 0 ? -stride : stride);
    return CheckedMul<uint64_t>(magnitude, static_cast<uint64_t>(height < 0 ? 0 : height));
}

const uint8_t* RasRow(const uint8_t* bits, int64_t height, int64_t stride, int64_t y) {
    const uint64_t magnitude = static_cast<uint64_t>(stride < 0 ? -stride : stride);
    const uint64_t row = static_cast<uint64_t>(stride < 0 ? height - 1 - y : y);
    return bits + row * magnitude;
}

uint8_t* RasRow(uint8_t* bits, int64_t height, int64_t stride, int64_t y) {
    return const_cast<uint8_t*>(RasRow(static_cast<const uint8_t*>(bits), height, stride, y));
}

namespace {

// Writes count pixels, step bytes apart with red, green and blue at r, g
// and b, into a row of the format.
void PixelsToRasRow(const uint8_t* src, int step, int r, int g, int b, uint8_t* row, int64_t count,
                    int32_t format) {
    const Layout l = LayoutOf(format);
    const int bpp = RasBytesPerPixel(format);
    for (int64_t i = 0; i < count; ++i, src += step, row += bpp) {
        row[l.r] = src[r];
        row[l.g] = src[g];
        row[l.b] = src[b];
        if (l.filler >= 0) row[l.filler] = 255;
    }
}

}  // namespace

void RgbToRasRow(const uint8_t* rgb, uint8_t* row, int64_t count, int32_t format) {
    if (format == 2) {
        std::memcpy(row, rgb, static_cast<size_t>(count) * 3);
        return;
    }
    PixelsToRasRow(rgb, 3, 0, 1, 2, row, count, format);
}

namespace {

// A surface pixel read as a little-endian word: blue in the low byte, then
// green, red and the byte that is not read.
constexpr uint32_t Red(uint32_t v) { return v >> 16 & 0xff; }
constexpr uint32_t Green(uint32_t v) { return v >> 8 & 0xff; }
constexpr uint32_t Blue(uint32_t v) { return v & 0xff; }

// Four surface pixels as the format's bytes, a word or three words at a
// time; true when the format has such a path. Whole groups of four only.
bool SurfaceWordsToRasRow(const uint8_t* bgra, uint8_t* row, int64_t groups, int32_t format) {
    if constexpr (std::endian::native != std::endian::little) return false;
    const auto each4 = [&](auto&& word) {
        for (int64_t i = 0; i < groups * 4; ++i) {
            uint32_t v;
            std::memcpy(&v, bgra + i * 4, 4);
            const uint32_t w = word(v);
            std::memcpy(row + i * 4, &w, 4);
        }
    };
    const auto each3 = [&](auto&& turn) {
        for (int64_t i = 0; i < groups; ++i) {
            uint32_t q[4];
            std::memcpy(q, bgra + i * 16, 16);
            for (uint32_t& v : q) v = turn(v);
            // Stored from registers: words staged in memory and read back
            // wider stall the store forwarding.
            const uint64_t low = uint64_t{q[0]} | uint64_t{q[1]} << 24 | uint64_t{q[2]} << 48;
            const uint32_t high = q[2] >> 16 | q[3] << 8;
            std::memcpy(row + i * 12, &low, 8);
            std::memcpy(row + i * 12 + 8, &high, 4);
        }
    };
    switch (format) {
        case 2:
            each3([](uint32_t v) { return Red(v) | Green(v) << 8 | Blue(v) << 16; });
            return true;
        case 3:
            each3([](uint32_t v) { return v & 0xffffff; });
            return true;
        case 4:
            each4([](uint32_t v) { return Red(v) | Green(v) << 8 | Blue(v) << 16 | 0xff000000u; });
            return true;
        case 5:
            each4([](uint32_t v) { return v | 0xff000000u; });
            return true;
        case 6:
            each4([](uint32_t v) { return 0xffu | Red(v) << 8 | Green(v) << 16 | Blue(v) << 24; });
            return true;
        case 7:
            each4([](uint32_t v) { return 0xffu | v << 8; });
            return true;
        default:
            return false;
    }
}

#if defined(__x86_64__) || defined(__i386__)

// Four surface pixels in the format's byte order, filler bytes set.
__attribute__((target("ssse3"))) inline __m128i Turn(const uint8_t* px, __m128i order, __m128i filler) {
    return _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(px)), order),
                        filler);
}

// Four surface pixels at a time through one byte shuffle: each group of 16
// surface bytes becomes the format's 12 or 16 bytes. A 3-byte format
// stores 16 bytes while the next group overwrites the extra 4, and only
// the row's last group is stored as 8 + 4. True when it did the groups.
__attribute__((target("ssse3"))) bool SurfaceShuffleToRasRow(const uint8_t* bgra, uint8_t* row,
                                                             int64_t groups, int32_t format) {
    constexpr char Z = char(0x80);  // a shuffle index that gives 0
    __m128i order, filler = _mm_setzero_si128();
    switch (format) {
        case 2:
            order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, Z, Z, Z, Z);
            break;
        case 3:
            order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, Z, Z, Z, Z);
            break;
        case 4:
            order = _mm_setr_epi8(2, 1, 0, Z, 6, 5, 4, Z, 10, 9, 8, Z, 14, 13, 12, Z);
            filler = _mm_set1_epi32(int32_t(0xff000000u));
            break;
        case 5:
            order = _mm_setr_epi8(0, 1, 2, Z, 4, 5, 6, Z, 8, 9, 10, Z, 12, 13, 14, Z);
            filler = _mm_set1_epi32(int32_t(0xff000000u));
            break;
        case 6:
            order = _mm_setr_epi8(Z, 2, 1, 0, Z, 6, 5, 4, Z, 10, 9, 8, Z, 14, 13, 12);
            filler = _mm_set1_epi32(0xff);
            break;
        case 7:
            order = _mm_setr_epi8(Z, 0, 1, 2, Z, 4, 5, 6, Z, 8, 9, 10, Z, 12, 13, 14);
            filler = _mm_set1_epi32(0xff);
            break;
        default:
            return false;
    }
    if (RasBytesPerPixel(format) == 4) {
        for (int64_t i = 0; i < groups; ++i)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i * 16), Turn(bgra + i * 16, order, filler));
        return true;
    }
    int64_t i = 0;
    for (; i + 1 < groups; ++i)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i * 12), Turn(bgra + i * 16, order, filler));
    const __m128i last = Turn(bgra + i * 16, order, filler);
    _mm_storel_epi64(reinterpret_cast<__m128i*>(row + i * 12), last);
    const int32_t high = _mm_cvtsi128_si32(_mm_srli_si128(last, 8));
    std::memcpy(row + i * 12 + 8, &high, 4);
    return true;
}

bool CpuShuffles() {
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}

#else

bool SurfaceShuffleToRasRow(const uint8_t*, uint8_t*, int64_t, int32_t) { return false; }
bool CpuShuffles() { return false; }

#endif

}  // namespace

void SurfaceToRasRowWords(const uint8_t* bgra, uint8_t* row, int64_t count, int32_t format) {
    const int64_t groups = count / 4;
    if (groups > 0 && SurfaceWordsToRasRow(bgra, row, groups, format)) {
        const int64_t done = groups * 4;
        bgra += done * 4;
        row += done * RasBytesPerPixel(format);
        count -= done;
    }
    PixelsToRasRow(bgra, 4, 2, 1, 0, row, count, format);
}

void SurfaceToRasRow(const uint8_t* bgra, uint8_t* row, int64_t count, int32_t format) {
    // Tiles and bands go through here pixel by pixel: a byte shuffle turns
    // four pixels at once, and whole words still turn several times faster
    // than bytes picked one at a time.
    const int64_t groups = count / 4;
    if (groups > 0 && CpuShuffles() && SurfaceShuffleToRasRow(bgra, row, groups, format)) {
        const int64_t done = groups * 4;
        PixelsToRasRow(bgra + done * 4, 4, 2, 1, 0, row + done * RasBytesPerPixel(format), count - done,
                       format);
        return;
    }
    SurfaceToRasRowWords(bgra, row, count, format);
}

void RasRowToRgb(const uint8_t* row, uint8_t* rgb, int64_t count, int32_t format) {
    const Layout l = LayoutOf(format);
    const int bpp = RasBytesPerPixel(format);
    for (int64_t i = 0; i < count; ++i, rgb += 3, row += bpp) {
        rgb[0] = row[l.r];
        rgb[1] = row[l.g];
        rgb[2] = row[l.b];
    }
}

void FillRasWhite(uint8_t* bits, int64_t width, int64_t height, int64_t stride, int32_t format) {
    const size_t rowBytes = static_cast<size_t>(CheckedMul<uint64_t>(width, RasBytesPerPixel(format)));
    for (int64_t y = 0; y < height; ++y) std::memset(RasRow(bits, height, stride, y), 255, rowBytes);
}

std::string RasToPackedRgb(const uint8_t* bits, int64_t width, int64_t height, int64_t stride,
                           int32_t format) {
    std::string rgb;
    if (!bits || !IsRasPixFormat(format) || width < 1 || height < 1) return rgb;
    const uint64_t rowBytes = CheckedMul<uint64_t>(width, 3);
    rgb.resize(CheckedMul<size_t>(rowBytes, height));
    auto* out = reinterpret_cast<uint8_t*>(rgb.data());
    for (int64_t y = 0; y < height; ++y)
        RasRowToRgb(RasRow(bits, height, stride, y), out + static_cast<uint64_t>(y) * rowBytes, width,
                    format);
    return rgb;
}

}  // namespace zorva
