// Axial and radial shadings in the page renderer, painted per sub-pixel
// through the spans of a path or clip; whole pixels whose samples all take
// one colour are painted without visiting them.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "render/render_ramp_probe.h"
#include "render/render_sample_row.h"
#include "render/render_shading.h"
#include "render/render_shading_kernels.h"
#include "render/renderer.h"

namespace zorva {

namespace {

using shading::Clamp01;
using shading::RadialCentre;
using shading::RadialTerms;
using shading::RoundSmall;

// RoundHalfEven(clamp(v, 0, 1) * 255).
inline uint8_t Byte01(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundSmall(v * 255));
}

// taken back into the shading's own space, where the axis and the circles
// are defined, so scaled, turned and skewed shadings keep their shape.
struct Ramp {
    bool radial = false;
    Mat6 inv{1, 0, 0, 1, 0, 0};  // device to shading space
    double x0 = 0, y0 = 0, dx = 0, dy = 0, r0 = 0, dr = 0;
    double a = 0, len2 = 0;
    double spread = 0;  // shading-space distance from a pixel's centre to its farthest sample
    bool extendStart = true, extendEnd = true;
    std::array<double, 3> c0{0, 0, 0}, c1{0, 0, 0};
    bool tabled = false;
    std::array<uint32_t, 256> table{};  // packed samples of the colour table

    // Whether parameter s is painted: beyond an end only when that end
    // extends.
    bool Reaches(double s) const { return (s >= 0 || extendStart) && (s <= 1 || extendEnd); }

    // How the parameter of a radial shading at shading-space point (x, y),
    // relative to the first centre, was found.
    enum class Root { kNone, kGreater, kLesser, kLinear };
    // The circle s through the point: |p - c0 - s*d| = r0 + s*dr, the
    // greatest s whose radius is not negative and that is painted; root is
    // the square root of the discriminant where there is one.
    Root RadialS(double x, double y, double& s, double& root, double& b) const {
        b = x * dx + y * dy + r0 * dr;
        const double c = x * x + y * y - r0 * r0;
        root = 0;
        if (std::fabs(a) < 1e-12 * std::max(1.0, len2 + dr * dr)) {
            if (b == 0) return Root::kNone;
            s = c / (2 * b);
            if (r0 + s * dr < 0 || !Reaches(s)) return Root::kNone;
            return Root::kLinear;
        }
        const double disc = b * b - a * c;
        if (!(disc >= 0)) return Root::kNone;
        // The greater root first; the other is needed only when it fails.
        root = std::sqrt(disc);
        const double hi = a > 0 ? (b + root) / a : (b - root) / a;
        if (r0 + hi * dr >= 0 && Reaches(hi)) {
            s = hi;
            return Root::kGreater;
        }
        const double lo = a > 0 ? (b - root) / a : (b + root) / a;
        if (!(r0 + lo * dr >= 0 && Reaches(lo))) return Root::kNone;
        s = lo;
        return Root::kLesser;
    }
    // The parameter of a radial shading at shading-space point (x, y)
    // relative to the first centre, clamped to [0, 1]; false where no
    // circle passes or beyond an end that does not extend.
    bool RadialT(double x, double y, double& t) const {
        double s = 0, root = 0, b = 0;
        if (RadialS(x, y, s, root, b) == Root::kNone) return false;
        t = s;
        if (!(t > 0)) t = 0;
        if (t > 1) t = 1;
        return true;
    }
    // The mixed colour of unclamped parameter s where it is painted: equal
    // for two painted parameters exactly when every parameter between them
    // paints the same colour, each channel growing or falling with s.
    uint32_t Key(double s) const { return Colour(Clamp01(s)); }
    // The packed sample of parameter t in [0, 1].
    uint32_t Colour(double t) const {
        if (tabled) return table[static_cast<size_t>(RoundSmall(t * 255))];
        return PackSample(Byte01(c0[0] * (1 - t) + c1[0] * t), Byte01(c0[1] * (1 - t) + c1[1] * t),
                          Byte01(c0[2] * (1 - t) + c1[2] * t), 255);
    }
};

// Builds the ramp of shading s placed by m (shading space to page space);
// false when s is not an axial or radial shading with enough coordinates,
// or the placement is flat. Function-based shadings are not drawn: their
// coordinates would otherwise be read as an axis.
bool MakeRamp(const RShading& s, const Mat6& m, const Renderer& r, Ramp& out) {
    const bool radial = s.ShadingType == 3;
    if (s.ShadingType != 2 && !radial) return false;
    if (s.Coords.size() < (radial ? 6u : 4u)) return false;
    for (double c : s.Coords)
        if (!std::isfinite(c)) return false;
    // Device = shading space through m, then the pass's page-to-device map.
    const Mat6 d{m[0] * r.scaleX,
                 -m[1] * r.scaleY,
                 m[2] * r.scaleX,
                 -m[3] * r.scaleY,
                 (m[4] - r.originX) * r.scaleX,
                 r.devH - (m[5] - r.originY) * r.scaleY};
    const double det = d[0] * d[3] - d[1] * d[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-300) return false;
    out.inv = {d[3] / det,
               -d[1] / det,
               -d[2] / det,
               d[0] / det,
               (d[2] * d[5] - d[3] * d[4]) / det,
               (d[1] * d[4] - d[0] * d[5]) / det};
    out.radial = radial;
    const std::vector<double>& c = s.Coords;
    out.x0 = c[0];
    out.y0 = c[1];
    if (radial) {
        out.dx = c[3] - c[0];
        out.dy = c[4] - c[1];
        out.r0 = c[2];
        out.dr = c[5] - c[2];
    } else {
        out.dx = c[2] - c[0];
        out.dy = c[3] - c[1];
    }
    // Samples lie within sqrt(2) sub-pixels of their pixel's centre.
    out.spread = std::sqrt(2 * (out.inv[0] * out.inv[0] + out.inv[1] * out.inv[1] + out.inv[2] * out.inv[2] +
                                out.inv[3] * out.inv[3]));
    out.len2 = out.dx * out.dx + out.dy * out.dy;
    out.a = out.len2 - out.dr * out.dr;
    out.extendStart = s.ExtendStart;
    out.extendEnd = s.ExtendEnd;
    out.c0 = s.Color0;
    out.c1 = s.Color1;
    out.tabled = s.Ramp.size() >= 768;
    if (out.tabled)
        for (size_t k = 0; k < 256; ++k)
            out.table[k] =
                PackSample(static_cast<uint8_t>(s.Ramp[k * 3]), static_cast<uint8_t>(s.Ramp[k * 3 + 1]),
                           static_cast<uint8_t>(s.Ramp[k * 3 + 2]), 255);
    return true;
}

// Paints a ramp through the spans of a path or clip an output row at a
// time. The spans of the row's sub-rows mark which samples of each pixel are
// painted; the pixel then takes the sum of its samples' colours, each the
// ramp's colour at the sample's centre, exactly as if they had been painted
// one by one. A sample's colour depends on its position alone, not on where
// its span starts, so tiles and bands paint as the whole page. A pixel
// painted whole whose samples all fall in one step of the ramp is summed
// from one colour, found without visiting its samples.
class RampPixels final : public SpanSink {
public:
    RampPixels(Coverage& paint, Surface& surf, const Ramp& ramp, RampWay way = RampWay::kPairs)
        : paint_(paint),
          surf_(surf),
          direct_(paint.WholeIsColour()),
          g_(ramp),
          x0_(surf.x0),
          subX0_(surf.SubX0()),
          subX1_(surf.SubX1()),
          subY0_(surf.SubY0()),
          subY1_(surf.SubY1()),
          way_(way) {
        masks_.assign(static_cast<size_t>(std::max(surf.w, 0)), 0);
        // The axial parameter is linear in the device: t = a * x + b per row.
        if (!g_.radial && g_.len2 > 0) slope_ = (g_.inv[0] * g_.dx + g_.inv[1] * g_.dy) / g_.len2;
        bounded_ = g_.radial && !(std::fabs(g_.a) < 1e-12 * std::max(1.0, g_.len2 + g_.dr * g_.dr));
        t_.inv0 = g_.inv[0];
        t_.inv1 = g_.inv[1];
        t_.inv4 = g_.inv[4];
        t_.inv5 = g_.inv[5];
        t_.x0 = g_.x0;
        t_.y0 = g_.y0;
        t_.dx = g_.dx;
        t_.dy = g_.dy;
        t_.r0 = g_.r0;
        t_.dr = g_.dr;
        t_.a = g_.a;
        t_.spread = g_.spread;
        t_.extendStart = g_.extendStart;
        t_.extendEnd = g_.extendEnd;
    }
    ~RampPixels() override { Flush(); }
    RampPixels(const RampPixels&) = delete;
    RampPixels& operator=(const RampPixels&) = delete;

    void Span(int32_t y, int32_t x0, int32_t x1) override {
        if (y < subY0_ || y >= subY1_) return;
        const int64_t a = std::max<int64_t>(x0, subX0_) - subX0_,
                      b = std::min<int64_t>(x1, subX1_ - 1) - subX0_;
        if (a > b) return;
        const int64_t row = FloorDivSub(int64_t{y});
        if (row != row_) {
            Flush();
            row_ = row;
        }
        const int32_t shift = static_cast<int32_t>(int64_t{y} - row * kSub) * kSub;
        const int64_t ca = a / kSub, cb = b / kSub;
        lo_ = std::min(lo_, ca);
        hi_ = std::max(hi_, cb);
        // Bits j of sub-row k stand for sample (j, k) of a pixel.
        auto bits = [shift](int64_t from, int64_t to) {
            return static_cast<uint16_t>(((1u << (to - from + 1)) - 1u) << (from + shift));
        };
        uint16_t* m = masks_.data();
        if (ca == cb) {
            m[ca] |= bits(a - ca * kSub, b - cb * kSub);
            return;
        }
        m[ca] |= bits(a - ca * kSub, kSub - 1);
        const uint16_t full = bits(0, kSub - 1);
        for (int64_t c = ca + 1; c < cb; ++c) m[c] |= full;
        m[cb] |= bits(0, b - cb * kSub);
    }

private:
    static constexpr uint16_t kWhole = (1u << (kSub * kSub)) - 1u;

    // The packed sample of sub-pixel column x in sub-row k of the row.
    uint32_t SampleAt(int64_t x, int32_t k) const {
        const double cx = static_cast<double>(x) + 0.5;
        if (!g_.radial) {
            const double t = slope_ * cx + rowB_[k];
            return g_.Reaches(t) ? g_.Colour(Clamp01(t)) : 0;
        }
        double t = 0;
        if (!g_.RadialT(g_.inv[0] * cx + rowX_[k] + g_.inv[4] - g_.x0,
                        g_.inv[1] * cx + rowY_[k] + g_.inv[5] - g_.y0, t))
            return 0;
        return g_.Colour(t);
    }

    // The parameter at the centre sample of the pixel whose first sub-pixel
    // column is x, and bounds lo..hi on the parameters of all its samples;
    // false when no bound is known. An axial parameter moves from the
    // centre by at most the slope along the row and the change of the row
    // term between sub-rows, and by the rounding of its two operations.
    bool AxialBounds(int64_t x, double& centre, double& lo, double& hi) const {
        const double step = slope_ * (static_cast<double>(x + 1) + 0.5);
        centre = step + rowB_[1];
        const double move = rowMove_ + 1e-9 * (1 + std::fabs(step) + std::fabs(rowB_[1]));
        lo = centre - move;
        hi = centre + move;
        return true;
    }

    // As AxialBounds, for a radial ramp, from the roots at the pixel's
    // centre and bounds on how far they move out to the samples. Along
    // either root the parameter's gradient is |r| / root (the circle's
    // radius over the square root of the discriminant), root changes by at
    // most |a| * gradient + |d| and |r| by |dr| * gradient per unit of
    // distance, which bounds the gradient over the pixel once it is shown to
    // stay below twice its value at the centre. A sample takes the greater
    // root where its radius is not negative and the ramp reaches it, else
    // the lesser one on the same terms: bounds that decide this alike for
    // every sample give the root they all take (the greater, the lesser or,
    // with none set, none at all).
    [[gnu::always_inline]] bool RadialBounds(const RadialCentre& at, int64_t x, double& centre, double& lo,
                                             double& hi, bool& none) const {
        const double b = at.b, disc = at.disc;
        none = false;
        if (!(disc > 0)) {
            none = NoCircle(x, at);
            return none;
        }
        const double root = at.root, perRoot = at.perRoot;
        const int greater = at.greater;
        lo = at.lo;
        hi = at.hi;
        centre = at.sHi;
        if (greater == 1) return true;
        if (greater == 0) return false;
        const double sLo = (g_.a > 0 ? b - root : b + root) * t_.perA;
        const int lesser = t_.RootBounds(sLo, root, perRoot, at.slack, lo, hi);
        centre = sLo;
        none = lesser == -1;
        return lesser != 0;
    }

    // Whether no circle passes through any sample of the pixel: its
    // discriminant stays below zero. Out to a sample, e away from the centre
    // point p, b moves by e.d and c by 2 p.e + e.e, so the discriminant
    // b^2 - a c by at most 2 |b| |d| |e| + (|d| |e|)^2 + |a| (2 |p| |e| +
    // |e|^2); |e| takes in the rounding of both points, and the sum room for
    // the rounding of every sample's own discriminant.
    bool NoCircle(int64_t x, const RadialCentre& at) const {
        if (!(at.disc < 0)) return false;
        double px = 0, py = 0;
        t_.CentrePoint(x, px, py);
        const double cx = std::fabs(static_cast<double>(x + 1) + 0.5) + 1;
        const double far = (std::fabs(g_.inv[0]) + std::fabs(g_.inv[1])) * cx + rowFar_ +
                           std::fabs(g_.inv[4]) + std::fabs(g_.inv[5]) + std::fabs(g_.x0) + std::fabs(g_.y0) +
                           1;
        const double e = g_.spread + 4e-15 * far;
        const double pLen = std::fabs(px) + std::fabs(py), ab = std::fabs(at.b), aa = std::fabs(g_.a);
        const double de = t_.dLen * e;
        const double move = 2 * ab * de + de * de + aa * (2 * pLen * e + e * e);
        const double bMax = ab + de, pMax = pLen + 2 * e;
        const double room = 1e-9 * (bMax * bMax + aa * (pMax * pMax + g_.r0 * g_.r0));
        return at.disc + move + room < 0;
    }

    // Paints the radial pixels painted whole in batch_, their centres found
    // first and together so that their square roots and divisions overlap.
    void PaintBatch(size_t n) {
        RadialCentre at[kBatch];
        int64_t xs[kBatch];
        for (size_t i = 0; i < n; ++i) xs[i] = ColumnX(batch_[i]);
        bool pairs = false;
#ifdef ZORVA_SHADING_SSE2
        pairs = way_ == RampWay::kPairs;
        if (pairs) shading::RadialCentresPairs(t_, xs, n, at);
#endif
        if (!pairs) shading::RadialCentresScalar(t_, xs, n, at);
        for (size_t i = 0; i < n; ++i) {
            const int64_t x = xs[i];
            const int32_t col = static_cast<int32_t>(batch_[i] + x0_);
            // The greater root painted at every sample: PaintBounded's
            // checks all pass.
            if (g_.tabled && at[i].disc > 0 && at[i].greater == 1) {
                PaintColour(col, g_.Colour(Clamp01(at[i].sHi)));
                continue;
            }
            double centre = 0, lo = 0, hi = 0;
            bool none = false;
            if (RadialBounds(at[i], x, centre, lo, hi, none) && PaintBounded(col, centre, lo, hi, none))
                continue;
            PaintSamples(x, col, kWhole);
        }
    }

    int64_t ColumnX(int64_t c) const { return subX0_ + c * kSub; }

    // Paints the axial pixel painted whole at row row_, column col, first
    // sub-pixel column x, without visiting its samples where that gives
    // their sums; false when they must be visited. Radial pixels go in
    // batches (PaintBatch).
    bool PaintWhole(int64_t x, int32_t col) {
        double centre = 0, lo = 0, hi = 0;
        if (g_.radial || !AxialBounds(x, centre, lo, hi)) return false;
        return PaintBounded(col, centre, lo, hi, false);
    }

    // PaintWhole once the parameter's bounds over the pixel are known.
    [[gnu::always_inline]] bool PaintBounded(int32_t col, double centre, double lo, double hi, bool none) {
        if (none) return true;
        // Wholly before or after an end that does not extend: nothing.
        if ((hi < 0 && !g_.extendStart) || (lo > 1 && !g_.extendEnd)) return true;
        if (!g_.Reaches(lo) || !g_.Reaches(hi)) return false;
        uint32_t v = 0;
        if (g_.tabled) {
            // A sampled function takes the colour at the pixel's centre.
            v = g_.Colour(Clamp01(centre));
        } else {
            // A two-colour mix is summed exactly: one colour when every
            // sample's is the same.
            const uint32_t key = g_.Key(lo);
            if (key != g_.Key(hi)) return false;
            v = key;
        }
        PaintColour(col, v);
        return true;
    }

    // Paints the pixel painted whole at row row_, column col, in packed
    // colour v.
    [[gnu::always_inline]] void PaintColour(int32_t col, uint32_t v) {
        if (direct_) {
            uint8_t* out =
                surf_.px.data() + (static_cast<size_t>(row_ - surf_.y0) * static_cast<size_t>(surf_.w) +
                                   static_cast<size_t>(col - surf_.x0)) *
                                      4;
            out[0] = static_cast<uint8_t>(v >> 16);
            out[1] = static_cast<uint8_t>(v >> 8);
            out[2] = static_cast<uint8_t>(v);
            out[3] = 255;
            return;
        }
        paint_.Sums(static_cast<int32_t>(row_), col, kFullWeight, (v & 255) * kFullWeight,
                    (v >> 8 & 255) * kFullWeight, (v >> 16 & 255) * kFullWeight);
    }

    void Flush() {
        if (lo_ > hi_) return;
        double cy[kSub];
        for (int32_t k = 0; k < kSub; ++k) cy[k] = static_cast<double>(row_ * kSub + k) + 0.5;
        bool keyed = way_ != RampWay::kSamples;
        for (int32_t k = 0; k < kSub; ++k) {
            if (!g_.radial) {
                rowB_[k] = g_.len2 > 0 ? ((g_.inv[2] * cy[k] + g_.inv[4] - g_.x0) * g_.dx +
                                          (g_.inv[3] * cy[k] + g_.inv[5] - g_.y0) * g_.dy) /
                                             g_.len2
                                       : 0;
                keyed = keyed && std::isfinite(rowB_[k]) && std::isfinite(slope_);
            } else {
                rowX_[k] = g_.inv[2] * cy[k];
                rowY_[k] = g_.inv[3] * cy[k];
            }
        }
        rowMove_ =
            std::fabs(slope_) + std::max(std::fabs(rowB_[0] - rowB_[1]), std::fabs(rowB_[2] - rowB_[1]));
        t_.rowX = rowX_[1];
        t_.rowY = rowY_[1];
        t_.dLen = std::sqrt(g_.len2);
        t_.perA = 1 / g_.a;
        keyed = keyed && std::isfinite(g_.spread);
        static_assert(kSub == 3, "a pixel's samples lie one sub-pixel from its centre sample");
        rowFar_ =
            std::max({std::fabs(rowX_[0]), std::fabs(rowX_[2]), std::fabs(rowY_[0]), std::fabs(rowY_[2])});
        // Radial pixels painted whole wait in a batch; each pixel is painted
        // on its own, so the order does not matter.
        const bool batched = keyed && g_.radial && bounded_;
        // An axial table extended both ways paints every whole pixel in the
        // colour at its centre, whatever the bounds (see PaintBounded).
        const bool centred = keyed && !g_.radial && g_.tabled && g_.extendStart && g_.extendEnd;
        size_t n = 0;
        uint16_t* m = masks_.data();
        for (int64_t c = lo_; c <= hi_; ++c) {
            const uint32_t mask = m[c];
            if (mask == 0) continue;
            m[c] = 0;
            const int64_t x = ColumnX(c);
            const int32_t col = static_cast<int32_t>(c + x0_);
            if (mask == kWhole && batched) {
                batch_[n++] = c;
                if (n == kBatch) {
                    PaintBatch(n);
                    n = 0;
                }
                continue;
            }
            if (mask == kWhole && centred) {
                PaintColour(col, g_.Colour(Clamp01(slope_ * (static_cast<double>(x + 1) + 0.5) + rowB_[1])));
                continue;
            }
            if (mask == kWhole && keyed && PaintWhole(x, col)) continue;
            PaintSamples(x, col, mask);
        }
        if (n > 0) PaintBatch(n);
        lo_ = INT64_MAX;
        hi_ = INT64_MIN;
    }

    // Paints the pixel at first sub-pixel column x, column col, from the
    // colours of its samples in mask.
    void PaintSamples(int64_t x, int32_t col, uint32_t mask) {
        uint32_t w = 0, sr = 0, sg = 0, sb = 0;
        for (int32_t k = 0; k < kSub; ++k)
            for (int32_t j = 0; j < kSub; ++j) {
                if (!(mask >> (k * kSub + j) & 1u)) continue;
                const uint32_t v = SampleAt(x + j, k);
                if (v == 0) continue;
                w += 255;
                sr += (v & 255) * 255;
                sg += (v >> 8 & 255) * 255;
                sb += (v >> 16 & 255) * 255;
            }
        paint_.Sums(static_cast<int32_t>(row_), col, w, sr, sg, sb);
    }

    Coverage& paint_;
    Surface& surf_;
    bool direct_ = false;  // whole pixels written as their colour
    const Ramp& g_;
    // The ramp's terms for the radial centres, with the row's (Flush).
    RadialTerms t_;
    int64_t x0_, subX0_, subX1_, subY0_, subY1_;
    RampWay way_;
    int64_t row_ = INT64_MIN;
    int64_t lo_ = INT64_MAX, hi_ = INT64_MIN;  // pixel columns touched, from x0_
    std::vector<uint16_t> masks_;              // per pixel: which of its samples are painted
    double slope_ = 0;
    double rowB_[kSub] = {}, rowX_[kSub] = {}, rowY_[kSub] = {};
    double rowMove_ = 0;
    double rowFar_ = 0;     // the largest row term of the row's outer sub-rows
    bool bounded_ = false;  // radial roots bounded over pixels: not a linear equation
    static constexpr size_t kBatch = 64;
    int64_t batch_[kBatch] = {};
};

// Paints the ramp over the whole of clip.
void FillRamp(Surface& surf, const PaintSource& src, const Ramp& ramp, const ClipRegion& clip, RampWay way) {
    if (clip.Empty()) return;
    Coverage paint(surf, src, true);
    RampPixels sink(paint, surf, ramp, way);
    ClippedSink clipped(clip, sink);
    for (int32_t y = clip.y0; y < clip.y1; ++y) clipped.Span(y, clip.x0, clip.x1 - 1);
}

}  // namespace

std::vector<uint8_t> ProbeRamp(const RShading& s, const Mat6& m, int32_t w, int32_t h, const ClipRegion& clip,
                               double alpha, RampWay way) {
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSubPixels) return {};
    Renderer r;
    r.devH = 3.0 * h;
    r.surf.w = w;
    r.surf.h = h;
    r.surf.overWhite = true;
    r.surf.px.assign(r.surf.Cells() * 4, 0);
    Ramp ramp;
    if (MakeRamp(s, m, r, ramp)) {
        PaintSource src;
        src.alpha = alpha;
        FillRamp(r.surf, src, ramp, clip, way);
    }
    return std::vector<uint8_t>(r.surf.px.begin(), r.surf.px.end());
}

bool PaintRampOverClip(const RShading& s, const Mat6& m, const Renderer& r, Surface& surf,
                       const PaintSource& src, const ClipRegion& clip) {
    Ramp ramp;
    if (!MakeRamp(s, m, r, ramp)) return false;
    FillRamp(surf, src, ramp, clip, RampWay::kPairs);
    return true;
}

bool PaintRampThroughPath(const RShading& s, const Mat6& m, const Renderer& r, Surface& surf,
                          const PaintSource& src, const DevPath& path, FillRule rule,
                          const ClipRegion& clip) {
    Ramp ramp;
    if (!MakeRamp(s, m, r, ramp)) return false;
    Coverage paint(surf, src, true);
    RampPixels sink(paint, surf, ramp);
    FillThroughClip(path, rule, clip, sink);
    return true;
}

}  // namespace zorva
