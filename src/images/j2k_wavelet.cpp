#include "images/j2k_wavelet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <type_traits>
#include <vector>

#include "foundation/checked_int.h"

namespace zorva {

namespace {

using L97 = J2KLifting97<double>;

// Tile coordinates never exceed the 32-bit reference grid.
constexpr int64_t kMaxOrigin = 0xFFFFFFFFll;

// Coefficients are 32-bit; sums are formed in 64 bits and wrapped back, so a
// damaged stream cannot overflow signed arithmetic, and the wrapped forward
// and inverse steps still undo each other exactly.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(v); }

// Whole-sample symmetric extension seen from the other half of a split
// signal: a neighbour before the first or after the last sample of that half
// is the first or last sample itself.
size_t Clamp(ptrdiff_t j, size_t count) {
    if (j < 0) return 0;
    return std::min(static_cast<size_t>(j), count - 1);
}

// Sizes of the two halves of n samples; the half holding the first sample
// gets the extra one of an odd length.
size_t LowCount(size_t n, bool oddStart) { return oddStart ? n / 2 : (n + 1) / 2; }

// dst[j] += c * (src[j + off] + src[j + off + 1]), neighbours extended.
void Lift(double* dst, size_t nd, const double* src, size_t ns, ptrdiff_t off, double c) {
    for (size_t j = 0; j < nd; ++j) {
        const ptrdiff_t k = static_cast<ptrdiff_t>(j) + off;
        dst[j] += c * (src[Clamp(k, ns)] + src[Clamp(k + 1, ns)]);
    }
}

// The same step on an interleaved signal of n >= 2 samples, on every second
// sample from `first`.
void LiftInterleaved(double* x, size_t n, size_t first, double c) {
    for (size_t k = first; k < n; k += 2) {
        const double left = k == 0 ? x[1] : x[k - 1];
        const double right = k + 1 == n ? x[n - 2] : x[k + 1];
        x[k] += c * (left + right);
    }
}

// One level's region of a tile: its size and whether its first column and
// row sit at odd positions of their grids.
struct Dim {
    int width = 0;
    int height = 0;
    bool oddX = false;
    bool oddY = false;
};

bool ArgumentsValid(int w, int h, int levels, int64_t originX, int64_t originY) {
    return w >= 0 && h >= 0 && levels >= 0 && levels <= kMaxJ2KLevels && originX >= 0 && originY >= 0 &&
           originX <= kMaxOrigin && originY <= kMaxOrigin;
}

// Region of every level 1..levels (entry i - 1 is the region level i splits),
// from the tile's span on the reference grid halved (rounding up) per level.
std::vector<Dim> LevelRegions(int w, int h, int levels, int64_t originX, int64_t originY) {
    std::vector<Dim> dims;
    dims.reserve(static_cast<size_t>(levels));
    int64_t u0 = originX, u1 = originX + w, v0 = originY, v1 = originY + h;
    for (int i = 0; i < levels; ++i) {
        dims.push_back(
            Dim{static_cast<int>(u1 - u0), static_cast<int>(v1 - v0), (u0 & 1) != 0, (v0 & 1) != 0});
        u0 = (u0 + 1) >> 1;
        u1 = (u1 + 1) >> 1;
        v0 = (v0 + 1) >> 1;
        v1 = (v1 + 1) >> 1;
    }
    return dims;
}

// A single even sample is left alone; a single odd one is still scaled.
bool SplitsAlong(int n, bool odd) { return n > 1 || (n == 1 && odd); }

template <class T>
using OneD = void (*)(const T*, T*, size_t, bool);

template <class T>
void TransformRows(T* data, int w, const Dim& d, OneD<T> fn, std::vector<T>& scratch) {
    const size_t n = static_cast<size_t>(d.width);
    scratch.resize(n);
    for (int y = 0; y < d.height; ++y) {
        T* row = data + static_cast<size_t>(y) * static_cast<size_t>(w);
        std::copy(row, row + n, scratch.begin());
        fn(scratch.data(), row, n, d.oddX);
    }
}

// Columns are gathered into contiguous scratch so the lifting loops never
// walk with the tile stride; a band of neighbouring columns is gathered at
// once so that each tile row is read and written in one piece.
template <class T>
void TransformColumns(T* data, int w, const Dim& d, OneD<T> fn, std::vector<T>& in, std::vector<T>& out) {
    constexpr size_t kBand = 16;
    const size_t n = static_cast<size_t>(d.height);
    const size_t stride = static_cast<size_t>(w);
    const size_t width = static_cast<size_t>(d.width);
    in.resize(n * kBand);
    out.resize(n * kBand);
    for (size_t x0 = 0; x0 < width; x0 += kBand) {
        const size_t bw = std::min(kBand, width - x0);
        for (size_t y = 0; y < n; ++y) {
            const T* row = data + y * stride + x0;
            for (size_t c = 0; c < bw; ++c) in[c * n + y] = row[c];
        }
        for (size_t c = 0; c < bw; ++c) fn(in.data() + c * n, out.data() + c * n, n, d.oddY);
        for (size_t y = 0; y < n; ++y) {
            T* row = data + y * stride + x0;
            for (size_t c = 0; c < bw; ++c) row[c] = out[c * n + y];
        }
    }
}

// Decoders undo each level along rows first, then along columns; the
// integer rounding makes the order part of the format, so the forward
// transform splits columns first.
template <class T>
bool Forward2D(std::span<T> data, int w, int h, int levels, int64_t originX, int64_t originY, OneD<T> fn) {
    if (!ArgumentsValid(w, h, levels, originX, originY)) return false;
    const auto count = TryMul<size_t>(w, h);
    if (!count || data.size() < *count) return false;
    std::vector<T> a, b;
    for (const Dim& d : LevelRegions(w, h, levels, originX, originY)) {
        if (d.width == 0 || d.height == 0) break;
        if (SplitsAlong(d.height, d.oddY)) TransformColumns(data.data(), w, d, fn, a, b);
        if (SplitsAlong(d.width, d.oddX)) TransformRows(data.data(), w, d, fn, a);
    }
    return true;
}

// The inverse works on the two halves of a signal apart, each in a scratch
// buffer with one mirrored sample before and after, so every lifting step is
// a loop over samples of S lanes that the compiler turns into vector code.
// Columns go in strips of S neighbouring columns, read and written a cache
// line at a time; rows go in groups of S, transposed into the same layout.
template <class T>
constexpr size_t kLanes = 64 / sizeof(T);

// Copies the first and last sample of a half (S lanes each) into its pads.
template <class T, size_t S>
void Mirror(T* half, size_t n) {
    std::copy(half, half + S, half - S);
    std::copy(half + (n - 1) * S, half + n * S, half + n * S);
}

// One lifting step over nd samples of S interleaved signals: step(dst[j],
// src[j + off], src[j + off + 1]), the neighbours extended at both ends.
template <class T, size_t S, class Step>
inline void LiftStep(T* __restrict dst, size_t nd, T* src, size_t ns, ptrdiff_t off, Step step) {
    Mirror<T, S>(src, ns);
    const T* __restrict a = src + off * static_cast<ptrdiff_t>(S);
    for (size_t j = 0; j < nd; ++j, dst += S, a += S)
        for (size_t k = 0; k < S; ++k) step(dst[k], a[k], a[k + S]);
}

// dst[j] -= c * (src[j + off] + src[j + off + 1]).
template <class T, size_t S>
void Lift97(T* dst, size_t nd, T* src, size_t ns, ptrdiff_t off, T c) {
    LiftStep<T, S>(dst, nd, src, ns, off, [c](T& d, T u, T v) { d -= c * (u + v); });
}

// The 5/3 steps floor (a + b + 2) / 4 and (a + b) / 2 on the 33-bit sums,
// formed from the halves so no 32-bit sum overflows; results wrap as the
// forward steps' do, so the pair stays exact on any input.
template <size_t S>
void Lift53Low(int32_t* dst, size_t nd, int32_t* src, size_t ns, ptrdiff_t off) {
    LiftStep<int32_t, S>(dst, nd, src, ns, off, [](int32_t& d, int32_t u, int32_t v) {
        const int32_t q = (u >> 2) + (v >> 2) + (((u & 3) + (v & 3) + 2) >> 2);
        d = static_cast<int32_t>(static_cast<uint32_t>(d) - static_cast<uint32_t>(q));
    });
}

template <size_t S>
void Lift53High(int32_t* dst, size_t nd, int32_t* src, size_t ns, ptrdiff_t off) {
    LiftStep<int32_t, S>(dst, nd, src, ns, off, [](int32_t& d, int32_t u, int32_t v) {
        const int32_t q = (u >> 1) + (v >> 1) + (u & v & 1);
        d = static_cast<int32_t>(static_cast<uint32_t>(d) + static_cast<uint32_t>(q));
    });
}

// Low sample j sits at 2j + p, high sample j at 2j + 1 - p; so low j's
// neighbours are high j - 1 + p and j + p, and high j's low j - p and j + 1 - p.
template <size_t S>
void LiftInverse(int32_t* low, size_t nl, int32_t* high, size_t nh, size_t p) {
    const ptrdiff_t sp = static_cast<ptrdiff_t>(p);
    Lift53Low<S>(low, nl, high, nh, sp - 1);
    Lift53High<S>(high, nh, low, nl, -sp);
}

template <size_t S, class T>
void LiftInverse(T* low, size_t nl, T* high, size_t nh, size_t p) {
    const ptrdiff_t sp = static_cast<ptrdiff_t>(p);
    Lift97<T, S>(low, nl, high, nh, sp - 1, J2KLifting97<T>::kDelta);
    Lift97<T, S>(high, nh, low, nl, -sp, J2KLifting97<T>::kGamma);
    Lift97<T, S>(low, nl, high, nh, sp - 1, J2KLifting97<T>::kBeta);
    Lift97<T, S>(high, nh, low, nl, -sp, J2KLifting97<T>::kAlpha);
}

template <size_t S>
void LiftInverse(float* low, size_t nl, float* high, size_t nh, size_t p) {
    LiftInverse<S, float>(low, nl, high, nh, p);
}
template <size_t S>
void LiftInverse(double* low, size_t nl, double* high, size_t nh, size_t p) {
    LiftInverse<S, double>(low, nl, high, nh, p);
}

// The 9/7 scales the low half by K and the high half by 1 / K on the way in.
template <class T>
struct Scale {
    static T Low(T v) { return v; }
    static T High(T v) { return v; }
};
template <>
struct Scale<double> {
    static double Low(double v) { return v * 1.230174104914001; }
    static double High(double v) { return v * (1.0 / 1.230174104914001); }
};
template <>
struct Scale<float> {
    static float Low(float v) { return v * 1.230174104914001f; }
    static float High(float v) { return v * static_cast<float>(1.0 / 1.230174104914001); }
};

// The single sample of a one-long signal, as the 1D inverses treat it.
template <class T>
T InverseSingle(T v, bool odd) {
    if (!odd) return v;
    if constexpr (std::is_integral_v<T>)
        return v >> 1;
    else
        return v / 2;
}

// Scratch of the two padded halves of an n-long signal of S lanes; lanes
// past a narrow last group stay zero and are never written back.
template <class T>
struct Halves {
    T* low;
    T* high;
    size_t nl;
    size_t nh;
};

template <class T, size_t S>
Halves<T> MakeHalves(std::vector<T>& scratch, size_t n, bool odd) {
    const size_t nl = LowCount(n, odd);
    scratch.assign((n + 4) * S, T{});
    T* low = scratch.data() + S;
    return {low, low + (nl + 2) * S, nl, n - nl};
}

template <class T>
void InverseRows(T* data, int w, const Dim& d, std::vector<T>& scratch) {
    constexpr size_t S = kLanes<T>;
    const size_t n = static_cast<size_t>(d.width);
    const size_t stride = static_cast<size_t>(w);
    const size_t rows = static_cast<size_t>(d.height);
    if (n == 1) {
        for (size_t y = 0; y < rows; ++y) data[y * stride] = InverseSingle(data[y * stride], d.oddX);
        return;
    }
    const size_t p = d.oddX ? 1 : 0;
    const Halves<T> hv = MakeHalves<T, S>(scratch, n, d.oddX);
    for (size_t y0 = 0; y0 < rows; y0 += S) {
        const size_t bh = std::min(S, rows - y0);
        for (size_t r = 0; r < bh; ++r) {
            const T* row = data + (y0 + r) * stride;
            for (size_t j = 0; j < hv.nl; ++j) hv.low[j * S + r] = Scale<T>::Low(row[j]);
            for (size_t j = 0; j < hv.nh; ++j) hv.high[j * S + r] = Scale<T>::High(row[hv.nl + j]);
        }
        LiftInverse<S>(hv.low, hv.nl, hv.high, hv.nh, p);
        for (size_t r = 0; r < bh; ++r) {
            T* row = data + (y0 + r) * stride;
            for (size_t j = 0; j < hv.nl; ++j) row[2 * j + p] = hv.low[j * S + r];
            for (size_t j = 0; j < hv.nh; ++j) row[2 * j + 1 - p] = hv.high[j * S + r];
        }
    }
}

template <class T>
void InverseColumns(T* data, int w, const Dim& d, std::vector<T>& scratch) {
    constexpr size_t S = kLanes<T>;
    const size_t n = static_cast<size_t>(d.height);
    const size_t stride = static_cast<size_t>(w);
    const size_t width = static_cast<size_t>(d.width);
    if (n == 1) {
        for (size_t x = 0; x < width; ++x) data[x] = InverseSingle(data[x], d.oddY);
        return;
    }
    const size_t p = d.oddY ? 1 : 0;
    const Halves<T> hv = MakeHalves<T, S>(scratch, n, d.oddY);
    for (size_t x0 = 0; x0 < width; x0 += S) {
        const size_t bw = std::min(S, width - x0);
        T* col = data + x0;
        for (size_t j = 0; j < hv.nl; ++j) {
            const T* src = col + j * stride;
            for (size_t c = 0; c < bw; ++c) hv.low[j * S + c] = Scale<T>::Low(src[c]);
        }
        for (size_t j = 0; j < hv.nh; ++j) {
            const T* src = col + (hv.nl + j) * stride;
            for (size_t c = 0; c < bw; ++c) hv.high[j * S + c] = Scale<T>::High(src[c]);
        }
        LiftInverse<S>(hv.low, hv.nl, hv.high, hv.nh, p);
        for (size_t j = 0; j < hv.nl; ++j)
            std::copy(hv.low + j * S, hv.low + j * S + bw, col + (2 * j + p) * stride);
        for (size_t j = 0; j < hv.nh; ++j)
            std::copy(hv.high + j * S, hv.high + j * S + bw, col + (2 * j + 1 - p) * stride);
    }
}

template <class T>
bool Inverse2D(std::span<T> data, int w, int h, int levels, int64_t originX, int64_t originY) {
    if (!ArgumentsValid(w, h, levels, originX, originY)) return false;
    const auto count = TryMul<size_t>(w, h);
    if (!count || data.size() < *count) return false;
    const std::vector<Dim> dims = LevelRegions(w, h, levels, originX, originY);
    std::vector<T> scratch;
    for (auto it = dims.rbegin(); it != dims.rend(); ++it) {
        const Dim& d = *it;
        if (d.width == 0 || d.height == 0) continue;
        if (SplitsAlong(d.width, d.oddX)) InverseRows(data.data(), w, d, scratch);
        if (SplitsAlong(d.height, d.oddY)) InverseColumns(data.data(), w, d, scratch);
    }
    return true;
}

}  // namespace

std::vector<JSubband> BuildSubbands(int w, int h, int levels, int64_t originX, int64_t originY) {
    if (!ArgumentsValid(w, h, levels, originX, originY)) return {};
    std::vector<JSubband> bands(1 + 3 * static_cast<size_t>(levels));
    // Per level: the region it splits, the low-pass sizes it leaves and where
    // the low- and high-pass halves start on their own grids.
    struct Level {
        int width, height, lowW, lowH;
        int64_t lowX0, highX0, lowY0, highY0;
    };
    std::vector<Level> lv;
    int64_t u0 = originX, u1 = originX + w, v0 = originY, v1 = originY + h;
    for (int i = 0; i < levels; ++i) {
        Level l{};
        l.width = static_cast<int>(u1 - u0);
        l.height = static_cast<int>(v1 - v0);
        l.highX0 = u0 >> 1;
        l.highY0 = v0 >> 1;
        u0 = (u0 + 1) >> 1;
        u1 = (u1 + 1) >> 1;
        v0 = (v0 + 1) >> 1;
        v1 = (v1 + 1) >> 1;
        l.lowW = static_cast<int>(u1 - u0);
        l.lowH = static_cast<int>(v1 - v0);
        l.lowX0 = u0;
        l.lowY0 = v0;
        lv.push_back(l);
    }
    JSubband& ll = bands[0];
    ll.x1 = levels == 0 ? w : lv.back().lowW;
    ll.y1 = levels == 0 ? h : lv.back().lowH;
    ll.bandX0 = u0;
    ll.bandY0 = v0;
    size_t k = 1;
    for (int r = 1; r <= levels; ++r) {
        const Level& l = lv[static_cast<size_t>(levels - r)];
        // HL: high-pass across, low-pass down; LH the other way; HH both.
        const struct {
            int orientation, gain;
            bool highX, highY;
        } kinds[3] = {{1, 1, true, false}, {0, 1, false, true}, {2, 2, true, true}};
        for (const auto& kind : kinds) {
            JSubband& b = bands[k++];
            b.resolution = r;
            b.orientation = kind.orientation;
            b.log2Gain = kind.gain;
            b.x0 = kind.highX ? l.lowW : 0;
            b.x1 = kind.highX ? l.width : l.lowW;
            b.y0 = kind.highY ? l.lowH : 0;
            b.y1 = kind.highY ? l.height : l.lowH;
            b.bandX0 = kind.highX ? l.highX0 : l.lowX0;
            b.bandY0 = kind.highY ? l.highY0 : l.lowY0;
        }
    }
    return bands;
}

void Fwd1D(const int32_t* in, int32_t* out, size_t n, bool oddStart) {
    if (n == 0) return;
    if (n == 1) {
        out[0] = oddStart ? Wrap(2 * static_cast<int64_t>(in[0])) : in[0];
        return;
    }
    const size_t p = oddStart ? 1 : 0;
    const size_t nl = LowCount(n, oddStart), nh = n - nl;
    const ptrdiff_t sp = static_cast<ptrdiff_t>(p);
    int32_t* low = out;
    int32_t* high = out + nl;
    // Low sample j sits at 2j + p, high sample j at 2j + 1 - p.
    auto x = [&](ptrdiff_t j) -> int64_t { return in[2 * Clamp(j, nl) + p]; };
    for (size_t j = 0; j < nh; ++j) {
        const ptrdiff_t s = static_cast<ptrdiff_t>(j);
        high[j] = Wrap(in[2 * j + 1 - p] - ((x(s - sp) + x(s + 1 - sp)) >> 1));
    }
    for (size_t j = 0; j < nl; ++j) {
        const ptrdiff_t s = static_cast<ptrdiff_t>(j);
        const int64_t d = int64_t{high[Clamp(s - 1 + sp, nh)]} + high[Clamp(s + sp, nh)];
        low[j] = Wrap(in[2 * j + p] + ((d + 2) >> 2));
    }
}

void Inv1D(const int32_t* in, int32_t* out, size_t n, bool oddStart) {
    if (n == 0) return;
    if (n == 1) {
        out[0] = oddStart ? in[0] >> 1 : in[0];
        return;
    }
    const size_t p = oddStart ? 1 : 0;
    const size_t nl = LowCount(n, oddStart), nh = n - nl;
    const ptrdiff_t sp = static_cast<ptrdiff_t>(p);
    const int32_t* low = in;
    const int32_t* high = in + nl;
    for (size_t j = 0; j < nl; ++j) {
        const ptrdiff_t s = static_cast<ptrdiff_t>(j);
        const int64_t d = int64_t{high[Clamp(s - 1 + sp, nh)]} + high[Clamp(s + sp, nh)];
        out[2 * j + p] = Wrap(low[j] - ((d + 2) >> 2));
    }
    auto x = [&](ptrdiff_t j) -> int64_t { return out[2 * Clamp(j, nl) + p]; };
    for (size_t j = 0; j < nh; ++j) {
        const ptrdiff_t s = static_cast<ptrdiff_t>(j);
        out[2 * j + 1 - p] = Wrap(high[j] + ((x(s - sp) + x(s + 1 - sp)) >> 1));
    }
}

void Fwd1D97(const double* in, double* out, size_t n, bool oddStart) {
    if (n == 0) return;
    if (n == 1) {
        out[0] = oddStart ? 2 * in[0] : in[0];
        return;
    }
    const size_t p = oddStart ? 1 : 0;
    const size_t nl = LowCount(n, oddStart), nh = n - nl;
    const ptrdiff_t sp = static_cast<ptrdiff_t>(p);
    double* low = out;
    double* high = out + nl;
    for (size_t j = 0; j < nl; ++j) low[j] = in[2 * j + p];
    for (size_t j = 0; j < nh; ++j) high[j] = in[2 * j + 1 - p];
    Lift(high, nh, low, nl, -sp, L97::kAlpha);
    Lift(low, nl, high, nh, sp - 1, L97::kBeta);
    Lift(high, nh, low, nl, -sp, L97::kGamma);
    Lift(low, nl, high, nh, sp - 1, L97::kDelta);
    for (size_t j = 0; j < nl; ++j) low[j] /= L97::kK;
    for (size_t j = 0; j < nh; ++j) high[j] *= L97::kK;
}

void Inv1D97(const double* in, double* out, size_t n, bool oddStart) {
    if (n == 0) return;
    if (n == 1) {
        out[0] = oddStart ? in[0] / 2 : in[0];
        return;
    }
    const size_t p = oddStart ? 1 : 0;
    const size_t nl = LowCount(n, oddStart), nh = n - nl;
    for (size_t j = 0; j < nl; ++j) out[2 * j + p] = in[j] * L97::kK;
    for (size_t j = 0; j < nh; ++j) out[2 * j + 1 - p] = in[nl + j] / L97::kK;
    LiftInterleaved(out, n, p, -L97::kDelta);
    LiftInterleaved(out, n, 1 - p, -L97::kGamma);
    LiftInterleaved(out, n, p, -L97::kBeta);
    LiftInterleaved(out, n, 1 - p, -L97::kAlpha);
}

bool Fwd53(std::span<int32_t> data, int w, int h, int levels, int64_t originX, int64_t originY) {
    return Forward2D<int32_t>(data, w, h, levels, originX, originY, &Fwd1D);
}

bool Inv53(std::span<int32_t> data, int w, int h, int levels, int64_t originX, int64_t originY) {
    return Inverse2D<int32_t>(data, w, h, levels, originX, originY);
}

bool Fwd97(std::span<double> data, int w, int h, int levels, int64_t originX, int64_t originY) {
    return Forward2D<double>(data, w, h, levels, originX, originY, &Fwd1D97);
}

bool Inv97(std::span<double> data, int w, int h, int levels, int64_t originX, int64_t originY) {
    return Inverse2D<double>(data, w, h, levels, originX, originY);
}

bool Inv97(std::span<float> data, int w, int h, int levels, int64_t originX, int64_t originY) {
    return Inverse2D<float>(data, w, h, levels, originX, originY);
}

}  // namespace zorva
