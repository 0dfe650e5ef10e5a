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

// Lifting coefficients and scaling of the irreversible 9/7 filter pair.
constexpr double kAlpha = -1.586134342059924;
constexpr double kBeta = -0.052980118572961;
constexpr double kGamma = 0.882911075530934;
constexpr double kDelta = 0.443506852043971;
constexpr double kK = 1.230174104914001;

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
// one flat loop the compiler vectorises. Columns go in strips of S
// neighbouring columns, each sample of the halves then being S lanes: the
// tile is read and written a whole cache line at a time, and the vertical
// lifting runs across the strip. Rows are the case S = 1.
template <class T>
struct Lifting;

template <>
struct Lifting<int32_t> {
    static constexpr size_t kStrip = 32;
    static int32_t ScaleLow(int32_t v) { return v; }
    static int32_t ScaleHigh(int32_t v) { return v; }
    // Floors of (a + b + 2) / 4 and (a + b) / 2 on the 33-bit sums, formed
    // from the halves so no 32-bit sum can overflow; the results wrap as the
    // forward steps do, so the pair stays exact on any input.
    static int32_t Sub(int32_t x, int32_t a, int32_t b) {
        const int32_t q = (a >> 2) + (b >> 2) + (((a & 3) + (b & 3) + 2) >> 2);
        return static_cast<int32_t>(static_cast<uint32_t>(x) - static_cast<uint32_t>(q));
    }
    static int32_t Add(int32_t x, int32_t a, int32_t b) {
        const int32_t q = (a >> 1) + (b >> 1) + (a & b & 1);
        return static_cast<int32_t>(static_cast<uint32_t>(x) + static_cast<uint32_t>(q));
    }
    template <size_t S>
    static void Run(int32_t* low, size_t nl, int32_t* high, size_t nh, size_t p);
};

template <class T>
struct Lifting97 {
    static constexpr size_t kStrip = 128 / sizeof(T);
    static constexpr T kK = static_cast<T>(1.230174104914001);
    static constexpr T kInvK = static_cast<T>(1.0 / 1.230174104914001);
    static T ScaleLow(T v) { return v * kK; }
    static T ScaleHigh(T v) { return v * kInvK; }
    template <size_t S>
    static void Run(T* low, size_t nl, T* high, size_t nh, size_t p);
};
template <>
struct Lifting<double> : Lifting97<double> {};
template <>
struct Lifting<float> : Lifting97<float> {};

// Copies the first and last sample of a half (S lanes each) into its pads.
template <class T, size_t S>
void Mirror(T* half, size_t n) {
    std::copy(half, half + S, half - S);
    std::copy(half + (n - 1) * S, half + n * S, half + n * S);
}

// dst[j] = op(dst[j], src[j + off], src[j + off + 1]) over nd samples of S lanes.
template <class T, size_t S, class Op>
void Step(T* dst, size_t nd, T* src, size_t ns, ptrdiff_t off, Op op) {
    Mirror<T, S>(src, ns);
    const T* a = src + off * static_cast<ptrdiff_t>(S);
    const T* b = a + S;
    const size_t count = nd * S;
    for (size_t i = 0; i < count; ++i) dst[i] = op(dst[i], a[i], b[i]);
}

template <size_t S>
void Lifting<int32_t>::Run(int32_t* low, size_t nl, int32_t* high, size_t nh, size_t p) {
    const ptrdiff_t sp = static_cast<ptrdiff_t>(p);
    Step<int32_t, S>(low, nl, high, nh, sp - 1, [](int32_t x, int32_t a, int32_t b) { return Sub(x, a, b); });
    Step<int32_t, S>(high, nh, low, nl, -sp, [](int32_t x, int32_t a, int32_t b) { return Add(x, a, b); });
}

template <class T>
template <size_t S>
void Lifting97<T>::Run(T* low, size_t nl, T* high, size_t nh, size_t p) {
    const ptrdiff_t sp = static_cast<ptrdiff_t>(p);
    auto lift = [](T c) { return [c](T x, T a, T b) { return x - c * (a + b); }; };
    Step<T, S>(low, nl, high, nh, sp - 1, lift(static_cast<T>(kDelta)));
    Step<T, S>(high, nh, low, nl, -sp, lift(static_cast<T>(kGamma)));
    Step<T, S>(low, nl, high, nh, sp - 1, lift(static_cast<T>(kBeta)));
    Step<T, S>(high, nh, low, nl, -sp, lift(static_cast<T>(kAlpha)));
}

// The single sample of a one-long signal, as the 1D inverses treat it.
template <class T>
T InverseSingle(T v, bool odd) {
    if (!odd) return v;
    if constexpr (std::is_integral_v<T>)
        return v >> 1;
    else
        return v / 2;
}

template <class T>
void InverseRows(T* data, int w, const Dim& d, std::vector<T>& scratch) {
    using L = Lifting<T>;
    const size_t n = static_cast<size_t>(d.width);
    if (n == 1) {
        for (int y = 0; y < d.height; ++y) {
            T& v = data[static_cast<size_t>(y) * static_cast<size_t>(w)];
            v = InverseSingle(v, d.oddX);
        }
        return;
    }
    const size_t p = d.oddX ? 1 : 0;
    const size_t nl = LowCount(n, d.oddX), nh = n - nl;
    scratch.resize(n + 4);
    T* low = scratch.data() + 1;
    T* high = low + nl + 2;
    for (int y = 0; y < d.height; ++y) {
        T* row = data + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (size_t j = 0; j < nl; ++j) low[j] = L::ScaleLow(row[j]);
        for (size_t j = 0; j < nh; ++j) high[j] = L::ScaleHigh(row[nl + j]);
        L::template Run<1>(low, nl, high, nh, p);
        for (size_t j = 0; j < nl; ++j) row[2 * j + p] = low[j];
        for (size_t j = 0; j < nh; ++j) row[2 * j + 1 - p] = high[j];
    }
}

template <class T>
void InverseColumns(T* data, int w, const Dim& d, std::vector<T>& scratch) {
    using L = Lifting<T>;
    constexpr size_t S = L::kStrip;
    const size_t n = static_cast<size_t>(d.height);
    const size_t stride = static_cast<size_t>(w);
    const size_t width = static_cast<size_t>(d.width);
    if (n == 1) {
        for (size_t x = 0; x < width; ++x) data[x] = InverseSingle(data[x], d.oddY);
        return;
    }
    const size_t p = d.oddY ? 1 : 0;
    const size_t nl = LowCount(n, d.oddY), nh = n - nl;
    // Lanes past a narrow last strip stay zero and are never written back.
    scratch.assign((n + 4) * S, T{});
    T* low = scratch.data() + S;
    T* high = low + (nl + 2) * S;
    for (size_t x0 = 0; x0 < width; x0 += S) {
        const size_t bw = std::min(S, width - x0);
        T* col = data + x0;
        for (size_t j = 0; j < nl; ++j) {
            const T* src = col + j * stride;
            for (size_t c = 0; c < bw; ++c) low[j * S + c] = L::ScaleLow(src[c]);
        }
        for (size_t j = 0; j < nh; ++j) {
            const T* src = col + (nl + j) * stride;
            for (size_t c = 0; c < bw; ++c) high[j * S + c] = L::ScaleHigh(src[c]);
        }
        L::template Run<S>(low, nl, high, nh, p);
        for (size_t j = 0; j < nl; ++j) std::copy(low + j * S, low + j * S + bw, col + (2 * j + p) * stride);
        for (size_t j = 0; j < nh; ++j)
            std::copy(high + j * S, high + j * S + bw, col + (2 * j + 1 - p) * stride);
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
    Lift(high, nh, low, nl, -sp, kAlpha);
    Lift(low, nl, high, nh, sp - 1, kBeta);
    Lift(high, nh, low, nl, -sp, kGamma);
    Lift(low, nl, high, nh, sp - 1, kDelta);
    for (size_t j = 0; j < nl; ++j) low[j] /= kK;
    for (size_t j = 0; j < nh; ++j) high[j] *= kK;
}

void Inv1D97(const double* in, double* out, size_t n, bool oddStart) {
    if (n == 0) return;
    if (n == 1) {
        out[0] = oddStart ? in[0] / 2 : in[0];
        return;
    }
    const size_t p = oddStart ? 1 : 0;
    const size_t nl = LowCount(n, oddStart), nh = n - nl;
    for (size_t j = 0; j < nl; ++j) out[2 * j + p] = in[j] * kK;
    for (size_t j = 0; j < nh; ++j) out[2 * j + 1 - p] = in[nl + j] / kK;
    LiftInterleaved(out, n, p, -kDelta);
    LiftInterleaved(out, n, 1 - p, -kGamma);
    LiftInterleaved(out, n, p, -kBeta);
    LiftInterleaved(out, n, 1 - p, -kAlpha);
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
