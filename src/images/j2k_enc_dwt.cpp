#include "images/j2k_enc_dwt.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "images/j2k_wavelet.h"

namespace zorva {
namespace {

using L97 = J2KLifting97<float>;

// Columns lifted together: a strip of this many floats per row.
constexpr size_t kStrip = 64;

// Whole-sample symmetric extension seen from the other half of a split
// signal: a neighbour outside that half is its first or last sample.
inline size_t Clamp(ptrdiff_t j, size_t count) {
    if (j < 0) return 0;
    return std::min(size_t(j), count - 1);
}

// dst[j] += c * (src[j + off] + src[j + off + 1]) over rows of `width`
// floats, the neighbours extended at both ends.
void LiftRows(float* dst, size_t nd, const float* src, size_t ns, ptrdiff_t off, float c, size_t width) {
    for (size_t j = 0; j < nd; ++j) {
        const ptrdiff_t k = ptrdiff_t(j) + off;
        const float* a = src + Clamp(k, ns) * width;
        const float* b = src + Clamp(k + 1, ns) * width;
        float* d = dst + j * width;
        for (size_t x = 0; x < width; ++x) d[x] += c * (a[x] + b[x]);
    }
}

// The same step on single samples, the interior without clamping.
void Lift(float* dst, size_t nd, const float* src, size_t ns, ptrdiff_t off, float c) {
    const ptrdiff_t begin = std::max<ptrdiff_t>(0, -off);
    const ptrdiff_t end = std::clamp<ptrdiff_t>(ptrdiff_t(ns) - 1 - off, begin, ptrdiff_t(nd));
    for (ptrdiff_t j = 0; j < begin && j < ptrdiff_t(nd); ++j)
        dst[j] += c * (src[Clamp(j + off, ns)] + src[Clamp(j + off + 1, ns)]);
    const float* s = src + off;
    for (ptrdiff_t j = begin; j < end; ++j) dst[j] += c * (s[j] + s[j + 1]);
    for (ptrdiff_t j = std::max(end, begin); j < ptrdiff_t(nd); ++j)
        dst[j] += c * (src[Clamp(j + off, ns)] + src[Clamp(j + off + 1, ns)]);
}

size_t LowCount(size_t n, bool odd) { return odd ? n / 2 : (n + 1) / 2; }

// One row of n >= 2 samples in place: low-pass coefficients first.
void Row(float* x, size_t n, bool odd, float* tmp) {
    const size_t p = odd ? 1 : 0, nl = LowCount(n, odd), nh = n - nl;
    const ptrdiff_t sp = ptrdiff_t(p);
    float* lo = tmp;
    float* hi = tmp + nl;
    for (size_t j = 0; j < nl; ++j) lo[j] = x[2 * j + p];
    for (size_t j = 0; j < nh; ++j) hi[j] = x[2 * j + 1 - p];
    Lift(hi, nh, lo, nl, -sp, L97::kAlpha);
    Lift(lo, nl, hi, nh, sp - 1, L97::kBeta);
    Lift(hi, nh, lo, nl, -sp, L97::kGamma);
    Lift(lo, nl, hi, nh, sp - 1, L97::kDelta);
    for (size_t j = 0; j < nl; ++j) x[j] = lo[j] * L97::kInvK;
    for (size_t j = 0; j < nh; ++j) x[nl + j] = hi[j] * L97::kK;
}

// Columns [x0, x0 + width) of n >= 2 rows in place, low-pass rows first.
void Columns(float* data, size_t stride, size_t x0, size_t width, size_t n, bool odd, float* tmp) {
    const size_t p = odd ? 1 : 0, nl = LowCount(n, odd), nh = n - nl;
    const ptrdiff_t sp = ptrdiff_t(p);
    float* lo = tmp;
    float* hi = tmp + nl * width;
    for (size_t y = 0; y < n; ++y) {
        const bool low = ((y + p) & 1) == 0;
        float* to = low ? lo + ((y - p) / 2) * width : hi + ((y + p - 1) / 2) * width;
        std::copy_n(data + y * stride + x0, width, to);
    }
    LiftRows(hi, nh, lo, nl, -sp, L97::kAlpha, width);
    LiftRows(lo, nl, hi, nh, sp - 1, L97::kBeta, width);
    LiftRows(hi, nh, lo, nl, -sp, L97::kGamma, width);
    LiftRows(lo, nl, hi, nh, sp - 1, L97::kDelta, width);
    for (size_t y = 0; y < n; ++y) {
        const float* from = tmp + y * width;
        const float scale = y < nl ? L97::kInvK : L97::kK;
        float* row = data + y * stride + x0;
        for (size_t x = 0; x < width; ++x) row[x] = from[x] * scale;
    }
}

}  // namespace

bool J2KForward97(float* data, int w, int h, int levels, int64_t originX, int64_t originY) {
    constexpr int64_t kMaxOrigin = 0xFFFFFFFFll;
    if (w < 0 || h < 0 || levels < 0 || levels > kMaxJ2KLevels || originX < 0 || originY < 0 ||
        originX > kMaxOrigin || originY > kMaxOrigin)
        return false;
    const size_t stride = size_t(w);
    std::vector<float> tmp(std::max(size_t(w), size_t(h) * kStrip) + 1);
    int64_t u0 = originX, u1 = originX + w, v0 = originY, v1 = originY + h;
    for (int level = 0; level < levels; ++level) {
        const size_t width = size_t(u1 - u0), height = size_t(v1 - v0);
        const bool oddX = (u0 & 1) != 0, oddY = (v0 & 1) != 0;
        if (width == 0 || height == 0) break;
        // Columns first, then rows: the mirror of decoders' inverse order.
        if (height > 1) {
            for (size_t x0 = 0; x0 < width; x0 += kStrip)
                Columns(data, stride, x0, std::min(kStrip, width - x0), height, oddY, tmp.data());
        } else if (oddY) {
            for (size_t x = 0; x < width; ++x) data[x] *= 2;
        }
        if (width > 1) {
            for (size_t y = 0; y < height; ++y) Row(data + y * stride, width, oddX, tmp.data());
        } else if (oddX) {
            for (size_t y = 0; y < height; ++y) data[y * stride] *= 2;
        }
        u0 = (u0 + 1) >> 1;
        u1 = (u1 + 1) >> 1;
        v0 = (v0 + 1) >> 1;
        v1 = (v1 + 1) >> 1;
    }
    return true;
}

}  // namespace zorva
