// Smooth shadings in the page renderer: axial and radial ramps painted per
// sub-pixel, mesh shadings (free-form, lattice, Coons and tensor patches)
// cut into Gouraud triangles, and fills and strokes with shading patterns.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define ZORVA_SHADING_SSE2 1
#endif

#include "foundation/number_text.h"
#include "render/render_mesh_probe.h"
#include "render/render_ramp_probe.h"
#include "render/render_sample_row.h"
#include "render/renderer.h"

namespace zorva {

namespace {

// Hostile meshes stop after this many triangles, or once the triangles'
// boxes have visited every surface sub-pixel this many times.
constexpr int64_t kMaxMeshTriangles = 8000000;
constexpr int64_t kMeshVisitsPerSubPixel = 128;
constexpr int32_t kMaxPatches = 100000;

double Clamp01(double v) {
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
}

bool InClip(const ClipRegion& clip, int32_t x, int32_t y) {
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) return false;
    if (clip.IsRect()) return true;
    const size_t row = static_cast<size_t>(y - clip.y0);
    if (row + 1 >= clip.rowStart.size()) return false;
    for (uint32_t i = clip.rowStart[row]; i + 1 < clip.rowStart[row + 1] && i + 1 < clip.runs.size(); i += 2)
        if (x >= clip.runs[i] && x < clip.runs[i + 1]) return true;
    return false;
}

// RoundHalfEven for 0 <= v < 2^51 without a call: adding 1.5 * 2^52 leaves
// the nearest integer, ties to even, in the low bits of the sum.
inline int32_t RoundSmall(double v) {
    constexpr double kMagic = 6755399441055744.0;
    return static_cast<int32_t>((v + kMagic) - kMagic);
}

// A 0..255 channel value rounded half to even; NaN gives 0.
inline uint8_t Chan255(double v) {
    v = v > 0 ? v : 0;  // written so as to compile to min and max, without branches
    v = v < 255 ? v : 255;
    return static_cast<uint8_t>(RoundSmall(v));
}

// RoundHalfEven(clamp(v, 0, 1) * 255).
inline uint8_t Byte01(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(RoundSmall(v * 255));
}

// One axial or radial shading placed on the device. Sub-pixel centres are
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
            out.table[k] = PackSample(static_cast<uint8_t>(s.Ramp[k * 3]), static_cast<uint8_t>(s.Ramp[k * 3 + 1]),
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
    }
    ~RampPixels() override { Flush(); }
    RampPixels(const RampPixels&) = delete;
    RampPixels& operator=(const RampPixels&) = delete;

    void Span(int32_t y, int32_t x0, int32_t x1) override {
        if (y < subY0_ || y >= subY1_) return;
        const int64_t a = std::max<int64_t>(x0, subX0_) - subX0_, b = std::min<int64_t>(x1, subX1_ - 1) - subX0_;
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

    // The radial equation at a pixel's centre sample: b, the discriminant,
    // its square root and reciprocal, and the greater root.
    struct RadialCentre {
        double b, disc, root, perRoot, sHi;
        double slack;   // room for the rounding of each sample's own root
        double lo, hi;  // the greater root's bounds over the pixel
        int greater;    // RootBounds of the greater root
    };

    // The packed sample of sub-pixel column x in sub-row k of the row.
    uint32_t SampleAt(int64_t x, int32_t k) const {
        const double cx = static_cast<double>(x) + 0.5;
        if (!g_.radial) {
            const double t = slope_ * cx + rowB_[k];
            return g_.Reaches(t) ? g_.Colour(Clamp01(t)) : 0;
        }
        double t = 0;
        if (!g_.RadialT(g_.inv[0] * cx + rowX_[k] + g_.inv[4] - g_.x0, g_.inv[1] * cx + rowY_[k] + g_.inv[5] - g_.y0,
                        t))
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

    // The bounds lo..hi of one root s of a radial ramp at a pixel's centre
    // over its samples (see RadialBounds): 1 when every sample's root is
    // painted, -1 when none is, 0 when that is not known.
    [[gnu::always_inline]] int RootBounds(double s, double root, double perRoot, double slack, double& l,
                                          double& u) const {
        const double h = g_.spread;
        const double r = g_.r0 + s * g_.dr;
        if (!(r != 0)) return 0;
        const double grad = std::fabs(r) * perRoot;
        const double rootMin = root - (2 * std::fabs(g_.a) * grad + dLen_) * h;
        const double rMax = std::fabs(r) + 2 * std::fabs(g_.dr) * grad * h;
        if (!(rootMin > 0 && rMax <= 1.9 * grad * rootMin)) return 0;
        const double move = 2 * grad * h + slack + 1e-7 * (1 + std::fabs(s));
        l = s - move;
        u = s + move;
        return RootReach(g_.r0 + l * g_.dr >= 0, g_.r0 + u * g_.dr >= 0, l, u);
    }
    // RootBounds' answer from its bounds l..u on the root, rl and ru
    // whether the radius is not negative at l and u.
    int RootReach(bool rl, bool ru, double l, double u) const {
        if (rl && ru && g_.Reaches(l) && g_.Reaches(u)) return 1;
        if ((!rl && !ru) || (u < 0 && !g_.extendStart) || (l > 1 && !g_.extendEnd)) return -1;
        return 0;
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
        const double sLo = (g_.a > 0 ? b - root : b + root) * perA_;
        const int lesser = RootBounds(sLo, root, perRoot, at.slack, lo, hi);
        centre = sLo;
        none = lesser == -1;
        return lesser != 0;
    }

    // The shading-space point of the centre sample of the pixel whose first
    // sub-pixel column is x, relative to the first centre; each sample's
    // point is found by these same operations.
    void CentrePoint(int64_t x, double& px, double& py) const {
        const double cx = static_cast<double>(x + 1) + 0.5;
        px = g_.inv[0] * cx + rowX_[1] + g_.inv[4] - g_.x0;
        py = g_.inv[1] * cx + rowY_[1] + g_.inv[5] - g_.y0;
    }

    // The roots of the radial equation at a pixel's centre sample.
    RadialCentre CentreOf(int64_t x) const {
        double px = 0, py = 0;
        CentrePoint(x, px, py);
        RadialCentre at{};
        at.b = px * g_.dx + py * g_.dy + g_.r0 * g_.dr;
        const double c = px * px + py * py - g_.r0 * g_.r0;
        at.disc = at.b * at.b - g_.a * c;
        at.root = std::sqrt(at.disc);
        at.perRoot = 1 / at.root;
        // The centre needs no exact root: the bounds take in its rounding.
        at.sHi = (g_.a > 0 ? at.b + at.root : at.b - at.root) * perA_;
        // Room for the rounding of each sample's own computation.
        at.slack = 1e-10 * (std::fabs(at.b) + at.root) * std::fabs(perA_);
        at.greater = RootBounds(at.sHi, at.root, at.perRoot, at.slack, at.lo, at.hi);
        return at;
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
        CentrePoint(x, px, py);
        const double cx = std::fabs(static_cast<double>(x + 1) + 0.5) + 1;
        const double far = (std::fabs(g_.inv[0]) + std::fabs(g_.inv[1])) * cx + rowFar_ +
                           std::fabs(g_.inv[4]) + std::fabs(g_.inv[5]) + std::fabs(g_.x0) + std::fabs(g_.y0) +
                           1;
        const double e = g_.spread + 4e-15 * far;
        const double pLen = std::fabs(px) + std::fabs(py), ab = std::fabs(at.b), aa = std::fabs(g_.a);
        const double de = dLen_ * e;
        const double move = 2 * ab * de + de * de + aa * (2 * pLen * e + e * e);
        const double bMax = ab + de, pMax = pLen + 2 * e;
        const double room = 1e-9 * (bMax * bMax + aa * (pMax * pMax + g_.r0 * g_.r0));
        return at.disc + move + room < 0;
    }

#ifdef ZORVA_SHADING_SSE2
    // CentreOf for two pixels at a time, the same operations in the same
    // order, so both come out the same to the bit: first the roots, for
    // runs of pixels whose square roots and divisions overlap, then
    // (GreaterOf) the greater root's bounds.
    void RootsOf(int64_t x0, int64_t x1, RadialCentre& at0, RadialCentre& at1) const {
        const __m128d cx = _mm_add_pd(_mm_set_pd(static_cast<double>(x1 + 1), static_cast<double>(x0 + 1)),
                                      _mm_set1_pd(0.5));
        const __m128d px =
            _mm_sub_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(g_.inv[0]), cx), _mm_set1_pd(rowX_[1])),
                                  _mm_set1_pd(g_.inv[4])),
                       _mm_set1_pd(g_.x0));
        const __m128d py =
            _mm_sub_pd(_mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(g_.inv[1]), cx), _mm_set1_pd(rowY_[1])),
                                  _mm_set1_pd(g_.inv[5])),
                       _mm_set1_pd(g_.y0));
        const __m128d b =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(px, _mm_set1_pd(g_.dx)), _mm_mul_pd(py, _mm_set1_pd(g_.dy))),
                       _mm_set1_pd(g_.r0 * g_.dr));
        const __m128d c =
            _mm_sub_pd(_mm_add_pd(_mm_mul_pd(px, px), _mm_mul_pd(py, py)), _mm_set1_pd(g_.r0 * g_.r0));
        const __m128d disc = _mm_sub_pd(_mm_mul_pd(b, b), _mm_mul_pd(_mm_set1_pd(g_.a), c));
        const __m128d root = _mm_sqrt_pd(disc);
        const __m128d perRoot = _mm_div_pd(_mm_set1_pd(1), root);
        const __m128d s =
            _mm_mul_pd(g_.a > 0 ? _mm_add_pd(b, root) : _mm_sub_pd(b, root), _mm_set1_pd(perA_));
        Split(b, at0.b, at1.b);
        Split(disc, at0.disc, at1.disc);
        Split(root, at0.root, at1.root);
        Split(perRoot, at0.perRoot, at1.perRoot);
        Split(s, at0.sHi, at1.sHi);
    }

    // The low and high lanes of v.
    static void Split(__m128d v, double& low, double& high) {
        _mm_storel_pd(&low, v);
        _mm_storeh_pd(&high, v);
    }

    // RootBounds of the greater root, for two centres RootsOf found.
    void GreaterOf(RadialCentre& at0, RadialCentre& at1) const {
        const __m128d b = _mm_set_pd(at1.b, at0.b), root = _mm_set_pd(at1.root, at0.root);
        const __m128d perRoot = _mm_set_pd(at1.perRoot, at0.perRoot), s = _mm_set_pd(at1.sHi, at0.sHi);
        // The sign bit off: fabs.
        const __m128d bits = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
        const __m128d slack =
            _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(1e-10), _mm_add_pd(_mm_and_pd(b, bits), root)),
                       _mm_set1_pd(std::fabs(perA_)));
        const __m128d h = _mm_set1_pd(g_.spread), dr = _mm_set1_pd(g_.dr), r0 = _mm_set1_pd(g_.r0);
        const __m128d zero = _mm_setzero_pd();
        const __m128d r = _mm_add_pd(r0, _mm_mul_pd(s, dr));
        const __m128d rAbs = _mm_and_pd(r, bits);
        const __m128d grad = _mm_mul_pd(rAbs, perRoot);
        const __m128d rootMin = _mm_sub_pd(
            root, _mm_mul_pd(
                      _mm_add_pd(_mm_mul_pd(_mm_set1_pd(2 * std::fabs(g_.a)), grad), _mm_set1_pd(dLen_)), h));
        const __m128d rMax =
            _mm_add_pd(rAbs, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2 * std::fabs(g_.dr)), grad), h));
        const __m128d ok =
            _mm_and_pd(_mm_and_pd(_mm_cmpneq_pd(r, zero), _mm_cmpgt_pd(rootMin, zero)),
                       _mm_cmple_pd(rMax, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(1.9), grad), rootMin)));
        const __m128d move =
            _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2), grad), h), slack),
                       _mm_mul_pd(_mm_set1_pd(1e-7), _mm_add_pd(_mm_set1_pd(1), _mm_and_pd(s, bits))));
        const __m128d l = _mm_sub_pd(s, move), u = _mm_add_pd(s, move);
        const int okBits = _mm_movemask_pd(ok);
        const int rlBits = _mm_movemask_pd(_mm_cmpge_pd(_mm_add_pd(r0, _mm_mul_pd(l, dr)), zero));
        const int ruBits = _mm_movemask_pd(_mm_cmpge_pd(_mm_add_pd(r0, _mm_mul_pd(u, dr)), zero));
        Split(slack, at0.slack, at1.slack);
        Split(l, at0.lo, at1.lo);
        Split(u, at0.hi, at1.hi);
        at0.greater = okBits & 1 ? RootReach(rlBits & 1, ruBits & 1, at0.lo, at0.hi) : 0;
        at1.greater = okBits >> 1 & 1 ? RootReach(rlBits >> 1 & 1, ruBits >> 1 & 1, at1.lo, at1.hi) : 0;
    }
#endif

    // Paints the radial pixels painted whole in batch_, their centres found
    // first and together so that their square roots and divisions overlap.
    void PaintBatch(size_t n) {
        RadialCentre at[kBatch];
        size_t i = 0;
#ifdef ZORVA_SHADING_SSE2
        if (way_ == RampWay::kPairs) {
            for (; i + 1 < n; i += 2) RootsOf(ColumnX(batch_[i]), ColumnX(batch_[i + 1]), at[i], at[i + 1]);
            for (size_t k = 0; k < i; k += 2) GreaterOf(at[k], at[k + 1]);
        }
#endif
        for (; i < n; ++i) at[i] = CentreOf(ColumnX(batch_[i]));
        for (i = 0; i < n; ++i) {
            const int64_t x = ColumnX(batch_[i]);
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
            uint8_t* out = surf_.px.data() + (static_cast<size_t>(row_ - surf_.y0) * static_cast<size_t>(surf_.w) +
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
        rowMove_ = std::fabs(slope_) + std::max(std::fabs(rowB_[0] - rowB_[1]), std::fabs(rowB_[2] - rowB_[1]));
        dLen_ = std::sqrt(g_.len2);
        perA_ = 1 / g_.a;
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
    int64_t x0_, subX0_, subX1_, subY0_, subY1_;
    RampWay way_;
    int64_t row_ = INT64_MIN;
    int64_t lo_ = INT64_MAX, hi_ = INT64_MIN;  // pixel columns touched, from x0_
    std::vector<uint16_t> masks_;              // per pixel: which of its samples are painted
    double slope_ = 0;
    double rowB_[kSub] = {}, rowX_[kSub] = {}, rowY_[kSub] = {};
    double dLen_ = 0, perA_ = 0, rowMove_ = 0;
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

namespace {

// The cells a mesh paints, each in the colour of the last triangle over it:
// triangles that share an edge meet without a seam, and the whole is
// composited once. Window x0, y0, w, h in cells of the grid painted on.
struct MeshTarget {
    int32_t x0 = 0, y0 = 0, w = 0, h = 0;
    // The thread keeps a block between targets once it paints a second:
    // the bands and shadings of a page then paint on memory already
    // faulted in, where each fresh block would be faulted in again page by
    // page. A thread's first target has a block of its own, freed after
    // it, so that a single mesh leaves nothing kept (and the allocator
    // sees a block of this size come back, which it then serves from its
    // heap). A block above kKeepBytes is let go.
    struct Cells {
        static constexpr size_t kKeepBytes = size_t{8} << 20;
        std::unique_ptr<uint8_t[]> px;
        size_t bytes = 0;
        bool painted = false;  // the thread has painted a target
        std::vector<uint8_t> ready;
        void Trim() {
            if (bytes <= kKeepBytes) return;
            px.reset();
            bytes = 0;
            std::vector<uint8_t>().swap(ready);
        }
    };
    ScratchLease<Cells> cells;
    std::unique_ptr<uint8_t[]> own;
    // Red, green, blue, painted for each cell, rows from the top. The block
    // is left unset and each row cleared when first painted, so only the
    // rows a mesh reaches are ever touched.
    uint8_t* px = nullptr;
    uint8_t* ready = nullptr;  // per row: cleared
    // The painted cells lie in columns minX..maxX and rows minY..maxY.
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;

    MeshTarget(int32_t x, int32_t y, int32_t ww, int32_t hh) : x0(x), y0(y), w(ww), h(hh) {
        const size_t bytes = static_cast<size_t>(ww) * static_cast<size_t>(hh) * 4;
        if (!cells->painted) {
            cells->painted = true;
            own.reset(new uint8_t[bytes]);
            px = own.get();
        } else {
            if (cells->bytes < bytes) {
                // With room for a row or two more: the bands of a page
                // differ by a row. Cells never painted are never touched,
                // so the room costs no memory.
                const size_t room = bytes + bytes / 16;
                cells->px.reset();  // the old block goes before the new one comes
                cells->px.reset(new uint8_t[room]);
                cells->bytes = room;
            }
            px = cells->px.get();
        }
        cells->ready.assign(static_cast<size_t>(hh), 0);
        ready = cells->ready.data();
    }
    MeshTarget(const MeshTarget&) = delete;
    MeshTarget& operator=(const MeshTarget&) = delete;
    // Widens the painted box to columns xa..xb and rows ya..yb.
    void Mark(int32_t xa, int32_t xb, int32_t ya, int32_t yb) {
        minX = std::min(minX, xa);
        maxX = std::max(maxX, xb);
        minY = std::min(minY, ya);
        maxY = std::max(maxY, yb);
    }
    // The cells of window row y (device), cleared when first asked for.
    uint8_t* Row(int32_t y) {
        const size_t r = static_cast<size_t>(y - y0);
        uint8_t* row = px + r * static_cast<size_t>(w) * 4;
        if (!ready[r]) {
            std::memset(row, 0, static_cast<size_t>(w) * 4);
            ready[r] = 1;
        }
        return row;
    }
    static void Put(uint8_t* row, int32_t x, uint8_t r, uint8_t g, uint8_t b) {
        uint8_t* p = row + static_cast<size_t>(x) * 4;
        p[0] = r;
        p[1] = g;
        p[2] = b;
        p[3] = 1;
    }
    // The cells of device row y, or null when none of them was painted.
    const uint8_t* RowAt(int64_t y) const {
        if (y < y0 || y >= int64_t{y0} + h || !ready[static_cast<size_t>(y - y0)]) return nullptr;
        return px + static_cast<size_t>(y - y0) * static_cast<size_t>(w) * 4;
    }
    // The cell at (x, y) from the window's corner; null when unpainted.
    const uint8_t* At(int64_t x, int64_t y) const {
        if (x < 0 || y < 0 || x >= w || y >= h || !ready[static_cast<size_t>(y)]) return nullptr;
        const uint8_t* p =
            px + (static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4;
        return p[3] != 0 ? p : nullptr;
    }
};

struct MeshVtx {
    double x = 0, y = 0, r = 0, g = 0, b = 0;
};
// The paired grid evaluation stores x with y, and red with green, as one
// two-double write each.
static_assert(offsetof(MeshVtx, y) == offsetof(MeshVtx, x) + sizeof(double) &&
              offsetof(MeshVtx, g) == offsetof(MeshVtx, r) + sizeof(double));

// Reads values most significant bit first; once a read would pass the end,
// it and every later read fail.
struct MeshBits {
    const uint8_t* data = nullptr;
    uint64_t bits = 0;
    uint64_t pos = 0;
    bool error = false;

    bool Read(int32_t n, uint64_t& v) {
        if (error || n <= 0 || n > 32 || bits - pos < static_cast<uint64_t>(n)) {
            error = true;
            return false;
        }
        v = 0;
        if (((pos | static_cast<uint64_t>(n)) & 7) == 0) {
            // Whole bytes on a byte boundary, the common layout.
            for (int32_t i = 0; i < n; i += 8, pos += 8) v = (v << 8) | data[pos >> 3];
            return true;
        }
        for (int32_t i = 0; i < n; ++i, ++pos) v = (v << 1) | ((data[pos >> 3] >> (7 - (pos & 7))) & 1u);
        return true;
    }
    void Align() { pos = std::min(bits, (pos + 7) & ~uint64_t{7}); }
    bool AtEnd() const { return pos >= bits; }
};

// Paints one mesh shading through the renderer's clip and compositing,
// within a budget of triangles and visited sub-pixels.
class MeshPainter {
public:
    // budgetArea: the cells of the grid painted on (sub-pixels, or output
    // pixels when perPixel), which the visits are budgeted by. perPixel
    // paints the centres of output pixels instead of sub-pixels.
    MeshPainter(const RShading& s, MeshTarget& target, const ClipRegion& clip, int64_t budgetArea,
                const Mat6& ctm, const Renderer& r, bool perPixel = false)
        : s_(s), surf_(target), clip_(clip), ctm_(ctm), r_(r), unit_(perPixel ? kSub : 1) {
        bits_.data = reinterpret_cast<const uint8_t*>(s.MeshData.data());
        bits_.bits = static_cast<uint64_t>(s.MeshData.size()) * 8;
        budget_ = budgetArea * kMeshVisitsPerSubPixel;
    }

    static bool Valid(const RShading& s) {
        if (s.MeshData.empty()) return false;
        const int32_t n = s.ValuesPerVertex;
        if (n < 1 || n > 8) return false;
        if (s.HasFunction) {
            if (n != 1 || s.Ramp.size() < 768) return false;
        } else if (!s.MeshTint && n != 1 && n != 3 && n != 4) {
            return false;
        }
        const int32_t bc = s.BitsPerCoordinate;
        if (bc != 1 && bc != 2 && bc != 4 && bc != 8 && bc != 12 && bc != 16 && bc != 24 && bc != 32)
            return false;
        const int32_t bp = s.BitsPerComponent;
        if (bp != 1 && bp != 2 && bp != 4 && bp != 8 && bp != 12 && bp != 16) return false;
        if (s.ShadingType != 5 && s.BitsPerFlag != 2 && s.BitsPerFlag != 4 && s.BitsPerFlag != 8)
            return false;
        if (s.MeshDecode.size() < static_cast<size_t>(2 * n + 4)) return false;
        if (s.ShadingType == 5 && s.VerticesPerRow < 2) return false;
        for (double d : s.MeshDecode)
            if (!std::isfinite(d) || d < -1e300 || d > 1e300) return false;
        return true;
    }

    void Paint() {
        if (s_.ShadingType == 4) Paint4();
        if (s_.ShadingType == 5) Paint5();
        if (s_.ShadingType == 6 || s_.ShadingType == 7) Paint67();
        if (s_.HasFunction) LookUpParameters();
    }

    // How patch grids are filled: the same pixels and counts every way.
    void Fill(MeshFill fill) { fill_ = fill; }

    // The last patch's grid vertices (x, y, r, g, b each) and their snaps
    // (fixed x, y, then the floor and ceiling of x and of y each).
    void LastGrid(std::vector<double>& values, std::vector<int32_t>& snaps) const {
        for (const MeshVtx& v : grid_) values.insert(values.end(), {v.x, v.y, v.r, v.g, v.b});
        for (const GridFixed& g : gridFixed_) snaps.insert(snaps.end(), {g.qx, g.qy, g.fx, g.cx, g.fy, g.cy});
    }

    int64_t triangles = 0;
    int64_t work = 0;

private:
    bool Stopped() const { return work > budget_ || triangles > kMaxMeshTriangles; }

    // Cells of a mesh with a function hold the interpolated parameter as
    // a ramp index; each becomes the ramp's colour there.
    void LookUpParameters() {
        if (surf_.minY > surf_.maxY) return;
        const std::string& ramp = s_.Ramp;
        for (int32_t y = surf_.minY; y <= surf_.maxY; ++y) {
            const uint8_t* row = surf_.RowAt(y);
            if (!row) continue;
            uint8_t* p = const_cast<uint8_t*>(row);
            for (int32_t x = 0; x < surf_.w; ++x, p += 4) {
                if (p[3] == 0) continue;
                const size_t k = static_cast<size_t>(p[0]) * 3;
                p[0] = static_cast<uint8_t>(ramp[k]);
                p[1] = static_cast<uint8_t>(ramp[k + 1]);
                p[2] = static_cast<uint8_t>(ramp[k + 2]);
            }
        }
    }

    static double Max(int32_t bits) {
        return bits >= 32 ? 4294967295.0 : static_cast<double>((uint64_t{1} << bits) - 1);
    }

    Pt Dev(double x, double y) const {
        const Mat6& m = ctm_;
        return {(m[0] * x + m[2] * y + m[4] - r_.originX) * r_.scaleX / unit_,
                (r_.devH - (m[1] * x + m[3] * y + m[5] - r_.originY) * r_.scaleY) / unit_};
    }

    bool ReadXY(double& x, double& y) {
        uint64_t vx = 0, vy = 0;
        if (!bits_.Read(s_.BitsPerCoordinate, vx) || !bits_.Read(s_.BitsPerCoordinate, vy)) return false;
        const std::vector<double>& d = s_.MeshDecode;
        const double m = Max(s_.BitsPerCoordinate);
        x = d[0] + static_cast<double>(vx) * (d[1] - d[0]) / m;
        y = d[2] + static_cast<double>(vy) * (d[3] - d[2]) / m;
        return true;
    }

    bool ReadRGB(double& r, double& g, double& b) {
        const std::vector<double>& d = s_.MeshDecode;
        const double m = Max(s_.BitsPerComponent);
        double c[8] = {};
        const int32_t n = s_.ValuesPerVertex;
        for (int32_t i = 0; i < n; ++i) {
            uint64_t v = 0;
            if (!bits_.Read(s_.BitsPerComponent, v)) return false;
            const double lo = d[static_cast<size_t>(4 + 2 * i)], hi = d[static_cast<size_t>(5 + 2 * i)];
            c[i] = lo + static_cast<double>(v) * (hi - lo) / m;
        }
        if (s_.HasFunction) {
            // The parameter itself is interpolated across triangles and
            // patches, and only then looked up: a function that is not
            // linear shows its own colours inside each triangle.
            const double u = d[4] == d[5] ? 0 : Clamp01((c[0] - d[4]) / (d[5] - d[4]));
            r = g = b = u * 255;
            return true;
        }
        for (int32_t i = 0; i < n; ++i) c[i] = Clamp01(c[i]);
        if (s_.MeshTint) {
            // Tints of a spot colour space, through its transform.
            s_.MeshTint->EvalInto(c, static_cast<size_t>(n), tintOut_);
            const std::vector<double>& o = tintOut_;
            if (s_.MeshTintOut == 1) {
                r = g = b = o.empty() ? 0 : Clamp01(o[0]) * 255;
            } else if (s_.MeshTintOut == 4) {
                const bool cmyk = o.size() >= 4;
                r = cmyk ? (1 - Clamp01(o[0])) * (1 - Clamp01(o[3])) * 255 : 255;
                g = cmyk ? (1 - Clamp01(o[1])) * (1 - Clamp01(o[3])) * 255 : 255;
                b = cmyk ? (1 - Clamp01(o[2])) * (1 - Clamp01(o[3])) * 255 : 255;
            } else {
                const bool rgb = o.size() >= 3;
                r = rgb ? Clamp01(o[0]) * 255 : 0;
                g = rgb ? Clamp01(o[1]) * 255 : 0;
                b = rgb ? Clamp01(o[2]) * 255 : 0;
            }
            return true;
        }
        if (n == 1) {
            r = g = b = c[0] * 255;
        } else if (n == 4) {
            r = (1 - c[0]) * (1 - c[3]) * 255;
            g = (1 - c[1]) * (1 - c[3]) * 255;
            b = (1 - c[2]) * (1 - c[3]) * 255;
        } else {
            r = c[0] * 255;
            g = c[1] * 255;
            b = c[2] * 255;
        }
        return true;
    }

    bool ReadVertex(MeshVtx& v) {
        double x = 0, y = 0;
        if (!ReadXY(x, y) || !ReadRGB(v.r, v.g, v.b)) return false;
        const Pt p = Dev(x, y);
        v.x = p.x;
        v.y = p.y;
        return true;
    }

    void Paint4() {
        MeshVtx tri[3];
        bool have = false;
        while (!bits_.AtEnd() && !Stopped()) {
            uint64_t flag = 0;
            MeshVtx v;
            if (!bits_.Read(s_.BitsPerFlag, flag) || !ReadVertex(v)) return;
            bits_.Align();
            if (flag == 0) {
                MeshVtx w[2];
                for (MeshVtx& e : w) {
                    uint64_t skipped = 0;
                    if (!bits_.Read(s_.BitsPerFlag, skipped) || !ReadVertex(e)) return;
                    bits_.Align();
                }
                tri[0] = v;
                tri[1] = w[0];
                tri[2] = w[1];
                have = true;
            } else if ((flag == 1 || flag == 2) && have) {
                if (flag == 1) tri[0] = tri[1];
                tri[1] = tri[2];
                tri[2] = v;
            } else {
                continue;
            }
            Tri(tri[0], tri[1], tri[2]);
        }
    }

    void Paint5() {
        const size_t n = static_cast<size_t>(s_.VerticesPerRow);
        // A row longer than the data could hold never completes.
        const uint64_t vertexBits = 2 * static_cast<uint64_t>(s_.BitsPerCoordinate) +
                                    static_cast<uint64_t>(s_.ValuesPerVertex) * s_.BitsPerComponent;
        if (n > bits_.bits / vertexBits) return;
        std::vector<MeshVtx> prev, row(n);
        while (!bits_.AtEnd() && !Stopped()) {
            for (size_t k = 0; k < n; ++k) {
                if (!ReadVertex(row[k])) return;
                bits_.Align();
            }
            if (!prev.empty()) {
                for (size_t k = 0; k + 1 < n; ++k) {
                    Tri(prev[k], prev[k + 1], row[k]);
                    Tri(prev[k + 1], row[k + 1], row[k]);
                }
            }
            prev.swap(row);
            row.resize(n);
        }
    }

    void Paint67() {
        static constexpr int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                               {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
        static constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
        const bool tensor = s_.ShadingType == 7;
        const int npts = tensor ? 16 : 12;
        Pt prevPts[16] = {};
        MeshVtx prevCol[4];
        bool first = true;
        for (int32_t patch = 0; patch < kMaxPatches && !bits_.AtEnd() && !Stopped(); ++patch) {
            uint64_t flag = 0;
            if (!bits_.Read(s_.BitsPerFlag, flag)) return;
            if ((first && flag != 0) || flag > 3) return;
            Pt pts[16] = {};
            MeshVtx col[4];
            int p0 = 0, c0 = 0;
            if (flag != 0) {
                static constexpr int kEdge[4][4] = {{0, 0, 0, 0}, {3, 4, 5, 6}, {6, 7, 8, 9}, {9, 10, 11, 0}};
                for (int i = 0; i < 4; ++i) pts[i] = prevPts[kEdge[flag][i]];
                col[0] = prevCol[flag];
                col[1] = prevCol[(flag + 1) % 4];
                p0 = 4;
                c0 = 2;
            }
            for (int i = p0; i < npts; ++i) {
                double x = 0, y = 0;
                if (!ReadXY(x, y)) return;
                pts[i] = Dev(x, y);
            }
            for (int i = c0; i < 4; ++i)
                if (!ReadRGB(col[i].r, col[i].g, col[i].b)) return;
            bits_.Align();
            first = false;
            std::copy(pts, pts + 16, prevPts);
            std::copy(col, col + 4, prevCol);

            Pt P[4][4];
            for (int i = 0; i < 12; ++i) P[kBorder[i][0]][kBorder[i][1]] = pts[i];
            if (tensor) {
                for (int i = 0; i < 4; ++i) P[kInner[i][0]][kInner[i][1]] = pts[12 + i];
            } else {
                auto coons = [&](const Pt& a, const Pt& b1, const Pt& b2, const Pt& c1, const Pt& c2,
                                 const Pt& d1, const Pt& d2, const Pt& e) {
                    return Pt{
                        (-4 * a.x + 6 * (b1.x + b2.x) - 2 * (c1.x + c2.x) + 3 * (d1.x + d2.x) - e.x) / 9,
                        (-4 * a.y + 6 * (b1.y + b2.y) - 2 * (c1.y + c2.y) + 3 * (d1.y + d2.y) - e.y) / 9};
                };
                P[1][1] = coons(P[0][0], P[0][1], P[1][0], P[0][3], P[3][0], P[3][1], P[1][3], P[3][3]);
                P[1][2] = coons(P[0][3], P[0][2], P[1][3], P[0][0], P[3][3], P[3][2], P[1][0], P[3][0]);
                P[2][1] = coons(P[3][0], P[3][1], P[2][0], P[3][3], P[0][0], P[0][1], P[2][3], P[0][3]);
                P[2][2] = coons(P[3][3], P[3][2], P[2][3], P[3][0], P[0][3], P[0][2], P[2][0], P[0][0]);
            }
            PatchGrid(P, col);
        }
    }

    // Whether points within minX..maxX, minY..maxY, and a cell of rounding
    // beyond, all lie in columns or rows off the target: a triangle among
    // them has an empty box.
    bool OffTarget(double minX, double maxX, double minY, double maxY) const {
        return maxX < surf_.x0 - 2.0 || minX > static_cast<double>(surf_.x0) + surf_.w + 1.0 ||
               maxY < surf_.y0 - 2.0 || minY > static_cast<double>(surf_.y0) + surf_.h + 1.0;
    }

    void PatchGrid(const Pt (&P)[4][4], const MeshVtx (&col)[4]) {
        double minX = P[0][0].x, maxX = minX, minY = P[0][0].y, maxY = minY;
        for (const auto& row : P)
            for (const Pt& p : row) {
                if (std::isnan(p.x) || std::isnan(p.y)) return;
                minX = std::min(minX, p.x);
                maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y);
                maxY = std::max(maxY, p.y);
            }
        // Patches are cut as finely as on the sub-pixel grid.
        const double B = std::max(maxX - minX, maxY - minY) * unit_ / 3;
        const int n = !(B > 8) ? 8 : B < 64 ? static_cast<int>(std::ceil(B)) : 64;
        const size_t side = static_cast<size_t>(n) + 1;
        if (fill_ == MeshFill::kCellRows && OffTarget(minX, maxX, minY, maxY)) {
            // Every triangle's clamped box is empty: counted, never charged.
            for (int r = 0; r < n; ++r) {
                if (Stopped()) return;
                triangles = std::min(triangles + 2 * n, kMaxMeshTriangles + 1);
            }
            return;
        }
        grid_.resize(side * side);
        // The weights of each column, the same for every row.
        double bvs[65][4], vs[65];
        for (int c = 0; c <= n; ++c) {
            vs[c] = static_cast<double>(c) / n;
            Bern(vs[c], bvs[c]);
        }
        // Vertices within reach of the fixed grid are snapped as they are
        // found, for the triangles to share.
        gridFixed_.resize(grid_.size());
#ifdef ZORVA_SHADING_SSE2
        if (fill_ == MeshFill::kCellRows) gridBounds_.resize(grid_.size());
        const bool fixed = fill_ == MeshFill::kCellRows ? GridPairs(P, col, n, side, bvs, vs)
                                                        : GridScalar(P, col, n, side, bvs, vs);
#else
        const bool fixed = GridScalar(P, col, n, side, bvs, vs);
#endif
        if (fixed && fill_ != MeshFill::kTriangles) {
            for (size_t r = 0; r < static_cast<size_t>(n); ++r) {
                if (Stopped()) return;
                // Rows that cannot pass the triangle limit go cell by cell.
                if (fill_ == MeshFill::kCellRows && triangles + 2 * n <= kMaxMeshTriangles) {
#ifdef ZORVA_SHADING_SSE2
                    if (!GridRowPairs(r, static_cast<size_t>(n), side)) return;
#else
                    if (!GridRow(r, static_cast<size_t>(n), side)) return;
#endif
                    continue;
                }
                for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
                    const size_t ia = r * side + c, ib = ia + 1, id = ia + side + 1, ie = ia + side;
                    GridTri(ia, ib, id);
                    GridTri(ia, id, ie);
                }
            }
            return;
        }
        for (size_t r = 0; r < static_cast<size_t>(n); ++r) {
            if (Stopped()) return;
            for (size_t c = 0; c < static_cast<size_t>(n); ++c) {
                const MeshVtx& a = grid_[r * side + c];
                const MeshVtx& b = grid_[r * side + c + 1];
                const MeshVtx& d = grid_[(r + 1) * side + c + 1];
                const MeshVtx& e = grid_[(r + 1) * side + c];
                Tri(a, b, d);
                Tri(a, d, e);
            }
        }
    }

    static void Bern(double t, double w[4]) {
        const double s = 1 - t;
        w[0] = s * s * s;
        w[1] = 3 * t * s * s;
        w[2] = 3 * t * t * s;
        w[3] = t * t * t;
    }

    // The row's curve through the columns of control points, at row
    // weights bu.
    static void RowCurve(const Pt (&P)[4][4], const double bu[4], Pt q[4]) {
        for (int j = 0; j < 4; ++j) {
            q[j] = {0, 0};
            for (int i = 0; i < 4; ++i) {
                q[j].x += bu[i] * P[i][j].x;
                q[j].y += bu[i] * P[i][j].y;
            }
        }
    }

    // The patch's grid vertices and colours into grid_, each snapped into
    // gridFixed_ while all so far are within reach; false once one is not.
    bool GridScalar(const Pt (&P)[4][4], const MeshVtx (&col)[4], int n, size_t side,
                    const double (&bvs)[65][4], const double (&vs)[65]) {
        bool fixed = true;
        for (int r = 0; r <= n; ++r) {
            const double u = static_cast<double>(r) / n;
            double bu[4];
            Bern(u, bu);
            Pt q[4];
            RowCurve(P, bu, q);
            for (int c = 0; c <= n; ++c) {
                const double v = vs[c];
                const double* bv = bvs[c];
                MeshVtx& g = grid_[static_cast<size_t>(r) * side + static_cast<size_t>(c)];
                g.x = bv[0] * q[0].x + bv[1] * q[1].x + bv[2] * q[2].x + bv[3] * q[3].x;
                g.y = bv[0] * q[0].y + bv[1] * q[1].y + bv[2] * q[2].y + bv[3] * q[3].y;
                const double w0 = (1 - u) * (1 - v), w1 = (1 - u) * v, w2 = u * v, w3 = u * (1 - v);
                g.r = w0 * col[0].r + w1 * col[1].r + w2 * col[2].r + w3 * col[3].r;
                g.g = w0 * col[0].g + w1 * col[1].g + w2 * col[2].g + w3 * col[3].g;
                g.b = w0 * col[0].b + w1 * col[1].b + w2 * col[2].b + w3 * col[3].b;
                if (fixed)
                    fixed = SnapGrid(g, gridFixed_[static_cast<size_t>(r) * side + static_cast<size_t>(c)]);
            }
        }
        return fixed;
    }

#ifdef ZORVA_SHADING_SSE2
    // GridScalar two coordinates or channels at a time, the same
    // operations in the same order, so every vertex, colour and snap comes
    // out the same to the bit.
    bool GridPairs(const Pt (&P)[4][4], const MeshVtx (&col)[4], int n, size_t side,
                   const double (&bvs)[65][4], const double (&vs)[65]) {
        const __m128d c0rg = _mm_set_pd(col[0].g, col[0].r), c1rg = _mm_set_pd(col[1].g, col[1].r);
        const __m128d c2rg = _mm_set_pd(col[2].g, col[2].r), c3rg = _mm_set_pd(col[3].g, col[3].r);
        const __m128d c0b = _mm_set1_pd(col[0].b), c1b = _mm_set1_pd(col[1].b);
        const __m128d c2b = _mm_set1_pd(col[2].b), c3b = _mm_set1_pd(col[3].b);
        const __m128d one = _mm_set1_pd(1), zero = _mm_setzero_pd();
        const __m128d unit = _mm_set1_pd(static_cast<double>(kFixedUnit));
        const __m128d reach = _mm_set1_pd(kFixedReach);
        const __m128d noSign = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
        const __m128d plusHalf = _mm_set1_pd(0.5), minusHalf = _mm_set1_pd(-0.5);
        const __m128i low = _mm_set1_epi32(static_cast<int>(kFixedUnit - 1)), ones = _mm_set1_epi32(1);
        const __m128i halfStep = _mm_set1_epi32(static_cast<int>(kFixedUnit / 2));
        bool fixed = true;
        for (int r = 0; r <= n; ++r) {
            const double u = static_cast<double>(r) / n;
            double bu[4];
            Bern(u, bu);
            Pt q[4];
            RowCurve(P, bu, q);
            const __m128d q0 = _mm_set_pd(q[0].y, q[0].x), q1 = _mm_set_pd(q[1].y, q[1].x);
            const __m128d q2 = _mm_set_pd(q[2].y, q[2].x), q3 = _mm_set_pd(q[3].y, q[3].x);
            const __m128d su = _mm_set1_pd(1 - u), uu = _mm_set1_pd(u);
            MeshVtx* g = &grid_[static_cast<size_t>(r) * side];
            GridFixed* gf = &gridFixed_[static_cast<size_t>(r) * side];
            GridBounds* gb = &gridBounds_[static_cast<size_t>(r) * side];
            for (int c = 0; c <= n; ++c, ++g, ++gf, ++gb) {
                const double* bv = bvs[c];
                __m128d xy = _mm_mul_pd(_mm_set1_pd(bv[0]), q0);
                xy = _mm_add_pd(xy, _mm_mul_pd(_mm_set1_pd(bv[1]), q1));
                xy = _mm_add_pd(xy, _mm_mul_pd(_mm_set1_pd(bv[2]), q2));
                xy = _mm_add_pd(xy, _mm_mul_pd(_mm_set1_pd(bv[3]), q3));
                _mm_storeu_pd(&g->x, xy);
                const __m128d v = _mm_set1_pd(vs[c]), sv = _mm_sub_pd(one, v);
                const __m128d w0 = _mm_mul_pd(su, sv), w1 = _mm_mul_pd(su, v);
                const __m128d w2 = _mm_mul_pd(uu, v), w3 = _mm_mul_pd(uu, sv);
                __m128d rg = _mm_mul_pd(w0, c0rg);
                rg = _mm_add_pd(rg, _mm_mul_pd(w1, c1rg));
                rg = _mm_add_pd(rg, _mm_mul_pd(w2, c2rg));
                rg = _mm_add_pd(rg, _mm_mul_pd(w3, c3rg));
                __m128d b = _mm_mul_pd(w0, c0b);
                b = _mm_add_pd(b, _mm_mul_pd(w1, c1b));
                b = _mm_add_pd(b, _mm_mul_pd(w2, c2b));
                b = _mm_add_pd(b, _mm_mul_pd(w3, c3b));
                _mm_storeu_pd(&g->r, rg);
                _mm_store_sd(&g->b, b);
                if (!fixed) continue;
                // SnapGrid: both within reach (NaN is not), then snapped
                // half away from zero and the cells found as CellsOf does.
                if (_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(xy, noSign), reach)) != 3) {
                    fixed = false;
                    continue;
                }
                const __m128d s = _mm_mul_pd(xy, unit);
                const __m128d neg = _mm_cmplt_pd(s, zero);
                const __m128d half = _mm_or_pd(_mm_and_pd(neg, minusHalf), _mm_andnot_pd(neg, plusHalf));
                const __m128i qi = _mm_cvttpd_epi32(_mm_add_pd(s, half));
                const __m128i t = _mm_cvttpd_epi32(xy);
                const __m128d tf = _mm_cvtepi32_pd(t);
                const __m128i below = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(xy, tf)), 0x08);
                const __m128i above = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(xy, tf)), 0x08);
                const __m128i whole = _mm_cmpeq_epi32(_mm_and_si128(qi, low), _mm_setzero_si128());
                const __m128i loq = _mm_srai_epi32(qi, 8);
                static_assert(kFixedUnit == 256);
                const __m128i lo =
                    _mm_or_si128(_mm_and_si128(whole, _mm_add_epi32(t, below)), _mm_andnot_si128(whole, loq));
                const __m128i hi = _mm_or_si128(_mm_and_si128(whole, _mm_sub_epi32(t, above)),
                                                _mm_andnot_si128(whole, _mm_add_epi32(loq, ones)));
                _mm_storeu_pd(&gf->x, xy);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(&gf->qx), qi);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(&gf->fx), _mm_unpacklo_epi32(lo, hi));
                // CeilFixed and FloorFixed of q - half, the centres' reach.
                const __m128i qh = _mm_sub_epi32(qi, halfStep);
                gb->lo = _mm_cvtepi32_pd(lo);
                gb->hi = _mm_cvtepi32_pd(hi);
                gb->first = _mm_cvtepi32_pd(_mm_sub_epi32(
                    _mm_setzero_si128(), _mm_srai_epi32(_mm_sub_epi32(_mm_setzero_si128(), qh), 8)));
                gb->last = _mm_cvtepi32_pd(_mm_srai_epi32(qh, 8));
            }
        }
        return fixed;
    }
#endif

    // Edge function of S->T, evaluated from the edge's lower end so that
    // triangles sharing the edge get exactly opposite values. Per row the
    // part that depends on y alone is computed once; per pixel then
    // sign * (rowTerm - (px - ax) * ey), the same value as in one piece.
    struct EdgeFn {
        double ax = 0, ay = 0, ex = 0, ey = 0, sign = 1;
        EdgeFn(const MeshVtx& S, const MeshVtx& T) {
            const bool fromS = S.y < T.y || (S.y == T.y && S.x <= T.x);
            const MeshVtx& A = fromS ? S : T;
            const MeshVtx& B = fromS ? T : S;
            ax = A.x;
            ay = A.y;
            ex = B.x - A.x;
            ey = B.y - A.y;
            sign = fromS ? 1 : -1;
        }
        double Row(double py) const { return ex * (py - ay); }
        double At(double rowTerm, double px) const { return sign * (rowTerm - (px - ax) * ey); }
        // Narrows [lo, hi] to the sample points where the edge function of
        // the row may be inside, with a margin of one pixel against
        // rounding: the exact test still decides each pixel.
        bool Narrow(double rowTerm, double& lo, double& hi) const {
            const double q = sign * ey;
            if (q == 0) return !(sign * rowTerm < 0);
            const double at = ax + rowTerm / ey;
            if (!std::isfinite(at)) return true;
            if (q > 0) {
                hi = std::min(hi, at + 1);
            } else {
                lo = std::max(lo, at - 1);
            }
            return true;
        }
    };
    static bool TopLeft(const MeshVtx& S, const MeshVtx& T) { return T.y < S.y || (T.y == S.y && T.x > S.x); }

    void Tri(const MeshVtx& v0, const MeshVtx& a, const MeshVtx& b) {
        if (Stopped()) return;
        ++triangles;
        const double f = (a.x - v0.x) * (b.y - v0.y) - (a.y - v0.y) * (b.x - v0.x);
        if (!(std::fabs(f) > 1e-12)) return;
        // Turned to positive orientation.
        const MeshVtx& v1 = f < 0 ? b : a;
        const MeshVtx& v2 = f < 0 ? a : b;
        const double lx = surf_.x0 - 1.0, hx = static_cast<double>(surf_.x0) + surf_.w;
        const double ly = surf_.y0 - 1.0, hy = static_cast<double>(surf_.y0) + surf_.h;
        const double minX = std::clamp(std::min({v0.x, v1.x, v2.x}), lx, hx);
        const double maxX = std::clamp(std::max({v0.x, v1.x, v2.x}), lx, hx);
        const double minY = std::clamp(std::min({v0.y, v1.y, v2.y}), ly, hy);
        const double maxY = std::clamp(std::max({v0.y, v1.y, v2.y}), ly, hy);
        const int64_t cx0 = std::max<int64_t>(FloorSmall(minX), surf_.x0);
        const int64_t cx1 = std::min<int64_t>(CeilSmall(maxX), int64_t{surf_.x0} + surf_.w - 1);
        const int64_t cy0 = std::max<int64_t>(FloorSmall(minY), surf_.y0);
        const int64_t cy1 = std::min<int64_t>(CeilSmall(maxY), int64_t{surf_.y0} + surf_.h - 1);
        if (cx0 > cx1 || cy0 > cy1) return;
        work += (cx1 - cx0 + 1) * (cy1 - cy0 + 1);
        if (work > budget_) return;
        surf_.Mark(static_cast<int32_t>(cx0), static_cast<int32_t>(cx1), static_cast<int32_t>(cy0),
                   static_cast<int32_t>(cy1));
        if (std::max({std::fabs(v0.x), std::fabs(v0.y), std::fabs(v1.x), std::fabs(v1.y), std::fabs(v2.x),
                      std::fabs(v2.y)}) < kFixedReach) {
            // Most triangles of a finely cut patch hold no centre at all,
            // wherever the grid moves their corners.
            constexpr double kMargin = 1.0 / kFixedUnit;
            if (CeilSmall(minX - 0.5 - kMargin) > FloorSmall(maxX - 0.5 + kMargin) ||
                CeilSmall(minY - 0.5 - kMargin) > FloorSmall(maxY - 0.5 + kMargin))
                return;
            TriFixed(v0, v1, v2, cx0, cx1, cy0, cy1);
            return;
        }
        // A centre outside the triangle's box is outside the triangle: only
        // the columns and rows with centres in the box are tested, by a
        // margin far above the rounding of coordinates of this size. Most
        // triangles of a finely cut patch hold no centre at all.
        int64_t tx0 = cx0, tx1 = cx1, ty0 = cy0, ty1 = cy1;
        if (std::max({std::fabs(minX), std::fabs(maxX), std::fabs(minY), std::fabs(maxY)}) < 1e6) {
            constexpr double kMargin = 1e-6;
            tx0 = std::max(cx0, CeilSmall(minX - 0.5 - kMargin));
            tx1 = std::min(cx1, FloorSmall(maxX - 0.5 + kMargin));
            ty0 = std::max(cy0, CeilSmall(minY - 0.5 - kMargin));
            ty1 = std::min(cy1, FloorSmall(maxY - 0.5 + kMargin));
            if (tx0 > tx1 || ty0 > ty1) return;
        }
        const double af = std::fabs(f);
        const bool tl01 = TopLeft(v0, v1), tl12 = TopLeft(v1, v2), tl20 = TopLeft(v2, v0);
        const EdgeFn f01(v0, v1), f12(v1, v2), f20(v2, v0);
        const bool rect = clip_.IsRect();
        const bool wide = cx1 - cx0 >= 8;
        for (int64_t y = ty0; y <= ty1; ++y) {
            const double py = static_cast<double>(y) + 0.5;
            const double r01 = f01.Row(py), r12 = f12.Row(py), r20 = f20.Row(py);
            const int32_t iy = static_cast<int32_t>(y);
            if (iy < clip_.y0 || iy >= clip_.y1) continue;
            int64_t xa = tx0, xb = tx1;
            if (wide) {
                // Only the columns between the edges are tested (on rows
                // wide enough to repay the divisions).
                double lo = static_cast<double>(cx0) + 0.5, hi = static_cast<double>(cx1) + 0.5;
                if (!f01.Narrow(r01, lo, hi) || !f12.Narrow(r12, lo, hi) || !f20.Narrow(r20, lo, hi) || lo > hi)
                    continue;
                xa = std::max(tx0, CeilSmall(lo - 0.5));
                xb = std::min(tx1, FloorSmall(hi - 0.5));
            }
            uint8_t* row = nullptr;
            for (int64_t x = xa; x <= xb; ++x) {
                const double px = static_cast<double>(x) + 0.5;
                const double e01 = f01.At(r01, px), e12 = f12.At(r12, px), e20 = f20.At(r20, px);
                if (e01 < 0 || e12 < 0 || e20 < 0) continue;
                if ((e01 == 0 && !tl01) || (e12 == 0 && !tl12) || (e20 == 0 && !tl20)) continue;
                const int32_t ix = static_cast<int32_t>(x);
                if (rect ? ix < clip_.x0 || ix >= clip_.x1 : !InClip(clip_, ix, iy)) continue;
                const double w0 = e12 / af, w1 = e20 / af, w2 = e01 / af;
                if (!row) row = surf_.Row(iy);
                MeshTarget::Put(row, ix - surf_.x0, Chan255(w0 * v0.r + w1 * v1.r + w2 * v2.r),
                                Chan255(w0 * v0.g + w1 * v1.g + w2 * v2.g),
                                Chan255(w0 * v0.b + w1 * v1.b + w2 * v2.b));
            }
        }
    }

    // Vertices within this many cells of the origin are filled on a grid
    // of kFixedUnit steps per cell, in integers: edge functions are then
    // exact and step from column to column without rounding.
    static constexpr double kFixedReach = 16384;
    static constexpr int64_t kFixedUnit = 256;

    struct FixedPt {
        int64_t x, y;
    };
    // v on the fixed grid, rounded half away from zero.
    static int64_t SnapFixed(double v) {
        const double u = v * kFixedUnit;
        return static_cast<int64_t>(u + (u < 0 ? -0.5 : 0.5));
    }

    // Fills triangle v0, v1, v2 (positively oriented, its box columns
    // cx0..cx1 and rows cy0..cy1 on the target) with its corners on the
    // fixed grid. Each row's span is solved from the edge functions
    // exactly, and each cell's colour is found from its own edge values, so
    // that it depends on its position alone.
    void TriFixed(const MeshVtx& v0, const MeshVtx& a, const MeshVtx& b, int64_t cx0, int64_t cx1, int64_t cy0,
                  int64_t cy1) {
        FillFixed(FixedPt{SnapFixed(v0.x), SnapFixed(v0.y)}, FixedPt{SnapFixed(a.x), SnapFixed(a.y)},
                  FixedPt{SnapFixed(b.x), SnapFixed(b.y)}, v0, a, b, cx0, cx1, cy0, cy1);
    }

    // A patch whose grid lies within reach of the fixed grid has each
    // vertex snapped once, with the cells its coordinates fall in, for the
    // up to six triangles that meet at it.
    struct GridFixed {
        double x, y;
        int32_t qx, qy;          // on the fixed grid
        int32_t fx, cx, fy, cy;  // floor and ceiling of x and y
    };
    static bool SnapGrid(const MeshVtx& v, GridFixed& g) {
        if (!(std::fabs(v.x) < kFixedReach && std::fabs(v.y) < kFixedReach)) return false;
        g.x = v.x;
        g.y = v.y;
        g.qx = static_cast<int32_t>(SnapFixed(v.x));
        g.qy = static_cast<int32_t>(SnapFixed(v.y));
        CellsOf(v.x, g.qx, g.fx, g.cx);
        CellsOf(v.y, g.qy, g.fy, g.cy);
        return true;
    }
    // Floor and ceiling of v, snapped to q. The snap moves v by at most
    // half a step, so off a whole cell's step v lies strictly inside the
    // cell q falls in.
    static void CellsOf(double v, int32_t q, int32_t& lo, int32_t& hi) {
        if (q & (kFixedUnit - 1)) {
            lo = static_cast<int32_t>(FloorFixed(q));
            hi = lo + 1;
        } else {
            lo = static_cast<int32_t>(FloorSmall(v));
            hi = static_cast<int32_t>(CeilSmall(v));
        }
    }
    // Tri for three vertices of a grid on the fixed grid: the same count,
    // charge and cells, from the vertices' shared values.
    void GridTri(size_t i0, size_t i1, size_t i2) {
        if (Stopped()) return;
        ++triangles;
        const GridFixed& g0 = gridFixed_[i0];
        const GridFixed& g1 = gridFixed_[i1];
        const GridFixed& g2 = gridFixed_[i2];
        const double f = (g1.x - g0.x) * (g2.y - g0.y) - (g1.y - g0.y) * (g2.x - g0.x);
        if (!(std::fabs(f) > 1e-12)) return;
        // The floor of the clamped least coordinate is the clamped least
        // floor, the bounds being whole cells; likewise the ceilings.
        const int64_t cx0 = std::max(Min3(g0.fx, g1.fx, g2.fx), surf_.x0);
        const int64_t cx1 = std::min<int64_t>(Max3(g0.cx, g1.cx, g2.cx), int64_t{surf_.x0} + surf_.w - 1);
        const int64_t cy0 = std::max(Min3(g0.fy, g1.fy, g2.fy), surf_.y0);
        const int64_t cy1 = std::min<int64_t>(Max3(g0.cy, g1.cy, g2.cy), int64_t{surf_.y0} + surf_.h - 1);
        if (cx0 > cx1 || cy0 > cy1) return;
        work += (cx1 - cx0 + 1) * (cy1 - cy0 + 1);
        if (work > budget_) return;
        surf_.Mark(static_cast<int32_t>(cx0), static_cast<int32_t>(cx1), static_cast<int32_t>(cy0),
                   static_cast<int32_t>(cy1));
        GridPaint(i0, i1, i2, cx0, cx1, cy0, cy1);
    }

    // Paints grid triangle i0, i1, i2, charged for box columns cx0..cx1
    // and rows cy0..cy1.
    void GridPaint(size_t i0, size_t i1, size_t i2, int64_t cx0, int64_t cx1, int64_t cy0, int64_t cy1) {
        const GridFixed& g0 = gridFixed_[i0];
        const GridFixed& g1 = gridFixed_[i1];
        const GridFixed& g2 = gridFixed_[i2];
        // The centres in the snapped box, as FillFixed finds them: a finely
        // cut patch's triangles mostly hold none or a few.
        constexpr int32_t half = kFixedUnit / 2;
        int64_t xa = std::max<int64_t>(cx0, CeilFixed(Min3(g0.qx, g1.qx, g2.qx) - half));
        int64_t xb = std::min<int64_t>(cx1, FloorFixed(Max3(g0.qx, g1.qx, g2.qx) - half));
        const int64_t ya =
            std::max<int64_t>(std::max<int64_t>(cy0, CeilFixed(Min3(g0.qy, g1.qy, g2.qy) - half)), clip_.y0);
        const int64_t yb = std::min<int64_t>(
            std::min<int64_t>(cy1, FloorFixed(Max3(g0.qy, g1.qy, g2.qy) - half)), int64_t{clip_.y1} - 1);
        const bool rect = clip_.IsRect();
        if (rect) {
            xa = std::max<int64_t>(xa, clip_.x0);
            xb = std::min<int64_t>(xb, int64_t{clip_.x1} - 1);
        }
        if (xa > xb || ya > yb) return;
        const FixedPt q0{g0.qx, g0.qy};
        FixedPt q1{g1.qx, g1.qy}, q2{g2.qx, g2.qy};
        const MeshVtx& v0 = grid_[i0];
        const MeshVtx& a = grid_[i1];
        const MeshVtx& b = grid_[i2];
        if (xb - xa > 1 || yb - ya > 1) {
            FillFixed(q0, q1, q2, v0, a, b, cx0, cx1, cy0, cy1);
            return;
        }
        // Up to two by two centres: each tested directly, without setting
        // up rows, and the colour set up only for a centre inside.
        int64_t area = (q1.x - q0.x) * (q2.y - q0.y) - (q1.y - q0.y) * (q2.x - q0.x);
        if (area == 0) return;
        const MeshVtx* c1 = &a;
        const MeshVtx* c2 = &b;
        if (area < 0) {
            std::swap(q1, q2);
            std::swap(c1, c2);
            area = -area;
        }
        std::optional<Gouraud> shade;
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t py = y * kFixedUnit + half;
            const int32_t iy = static_cast<int32_t>(y);
            for (int64_t x = xa; x <= xb; ++x) {
                const int64_t px = x * kFixedUnit + half;
                const int64_t e01 = EdgeAt(q0, q1, px, py), e12 = EdgeAt(q1, q2, px, py),
                              e20 = EdgeAt(q2, q0, px, py);
                if (e01 < 0 || e12 < 0 || e20 < 0) continue;
                const int32_t ix = static_cast<int32_t>(x);
                if (!rect && !InClip(clip_, ix, iy)) continue;
                if (!shade) shade.emplace(v0, *c1, *c2, area);
                shade->Put(surf_.Row(iy), ix - surf_.x0, e12, e20);
            }
        }
    }

    // Row r of a patch grid's cells, each cell's triangles (corners a, b,
    // d and a, d, e) counted, charged and painted as GridTri does them one
    // by one, from values the corners share. A finely cut patch's cells
    // hold at most a few centres: those are found once per cell and each
    // is tested against both triangles, the second painted over the first.
    // False once the budget is spent, as GridTri leaves it.
    bool GridRow(size_t r, size_t n, size_t side) {
        const size_t top = r * side, bot = top + side;
        const int32_t sx0 = surf_.x0, sx1 = surf_.x0 + surf_.w - 1;
        const int32_t sy0 = surf_.y0, sy1 = surf_.y0 + surf_.h - 1;
        const bool rect = clip_.IsRect();
        // Centres outside these never paint: off the target, the clip's
        // rows, or a rectangular clip's columns.
        const int64_t lx = rect ? std::max(sx0, clip_.x0) : sx0;
        const int64_t hx = rect ? std::min(sx1, clip_.x1 - 1) : sx1;
        const int64_t ly = std::max(sy0, clip_.y0), hy = std::min(sy1, clip_.y1 - 1);
        constexpr int32_t half = kFixedUnit / 2;
        int32_t mx0 = INT32_MAX, mx1 = INT32_MIN, my0 = INT32_MAX, my1 = INT32_MIN;
        struct Box {
            int32_t x0, x1, y0, y1;
            bool Empty() const { return (x0 > x1) | (y0 > y1); }
            int64_t Area() const { return (int64_t{x1} - x0 + 1) * (int64_t{y1} - y0 + 1); }
        };
        // The charged box of a triangle with corners a and d and one more,
        // as GridTri finds it: clamped least floors and greatest ceilings.
        auto boxWith = [&](const GridFixed& g, int32_t fx, int32_t cx, int32_t fy, int32_t cy) {
            return Box{std::max(std::min(fx, g.fx), sx0), std::min(std::max(cx, g.cx), sx1),
                       std::max(std::min(fy, g.fy), sy0), std::min(std::max(cy, g.cy), sy1)};
        };
        auto mark = [&](bool ok, const Box& b) {
            mx0 = ok ? std::min(mx0, b.x0) : mx0;
            mx1 = ok ? std::max(mx1, b.x1) : mx1;
            my0 = ok ? std::min(my0, b.y0) : my0;
            my1 = ok ? std::max(my1, b.y1) : my1;
        };
        {
            // A row wholly off the target has only empty boxes: counted,
            // never charged, nothing painted.
            int32_t lo = INT32_MAX, hi = INT32_MIN, left = INT32_MAX, right = INT32_MIN;
            for (size_t c = 0; c <= n; ++c) {
                const GridFixed& a = gridFixed_[top + c];
                const GridFixed& e = gridFixed_[bot + c];
                lo = std::min(lo, std::min(a.fy, e.fy));
                hi = std::max(hi, std::max(a.cy, e.cy));
                left = std::min(left, std::min(a.fx, e.fx));
                right = std::max(right, std::max(a.cx, e.cx));
            }
            if (hi < sy0 || lo > sy1 || right < sx0 || left > sx1) {
                triangles += 2 * static_cast<int64_t>(n);
                return true;
            }
        }
        bool spent = false;
        // Counted and charged in registers: the cells painted are bytes,
        // which the compiler takes to alias every member.
        int64_t tris = triangles, charged = work;
        const int64_t budget = budget_;
        const GridFixed* const fixed = gridFixed_.data();
        for (size_t c = 0; c < n; ++c) {
            const size_t ia = top + c, ib = ia + 1, id = bot + c + 1, ie = bot + c;
            const GridFixed& a = fixed[ia];
            const GridFixed& b = fixed[ib];
            const GridFixed& d = fixed[id];
            const GridFixed& e = fixed[ie];
            // Both triangles hold the diagonal a-d.
            const double dx = d.x - a.x, dy = d.y - a.y;
            const double f1 = (b.x - a.x) * dy - (b.y - a.y) * dx;
            const double f2 = dx * (e.y - a.y) - dy * (e.x - a.x);
            const int32_t fx = std::min(a.fx, d.fx), cx = std::max(a.cx, d.cx);
            const int32_t fy = std::min(a.fy, d.fy), cy = std::max(a.cy, d.cy);
            const Box box1 = boxWith(b, fx, cx, fy, cy), box2 = boxWith(e, fx, cx, fy, cy);
            bool ok1 = (std::fabs(f1) > 1e-12) & !box1.Empty();
            bool ok2 = (std::fabs(f2) > 1e-12) & !box2.Empty();
            ++tris;
            charged += ok1 ? box1.Area() : 0;
            if (charged > budget) {  // the first passed the budget: neither paints
                spent = true;
                break;
            }
            ++tris;
            charged += ok2 ? box2.Area() : 0;
            spent = charged > budget;
            ok2 = ok2 & !spent;
            mark(ok1, box1);
            mark(ok2, box2);
            if (ok1 | ok2) {
                // The centres in the cell's snapped box.
                const int64_t xa =
                    std::max(lx, CeilFixed(std::min(std::min(a.qx, b.qx), std::min(d.qx, e.qx)) - half));
                const int64_t xb =
                    std::min(hx, FloorFixed(std::max(std::max(a.qx, b.qx), std::max(d.qx, e.qx)) - half));
                const int64_t ya =
                    std::max(ly, CeilFixed(std::min(std::min(a.qy, b.qy), std::min(d.qy, e.qy)) - half));
                const int64_t yb =
                    std::min(hy, FloorFixed(std::max(std::max(a.qy, b.qy), std::max(d.qy, e.qy)) - half));
                if (xa <= xb && ya <= yb) {
                    if (xb - xa > 1 || yb - ya > 1) {
                        if (ok1) GridPaint(ia, ib, id, box1.x0, box1.x1, box1.y0, box1.y1);
                        if (ok2) GridPaint(ia, id, ie, box2.x0, box2.x1, box2.y0, box2.y1);
                    } else {
                        CellCentres(ok1 ? ib : SIZE_MAX, ok2 ? ie : SIZE_MAX, ia, id, xa, xb, ya, yb, rect);
                    }
                }
            }
            if (spent) break;
        }
        triangles = tris;
        work = charged;
        if (mx0 <= mx1) surf_.Mark(mx0, mx1, my0, my1);
        return !spent;
    }

#ifdef ZORVA_SHADING_SSE2
    // A snapped grid vertex's reach, as pairs (x, y) of doubles holding
    // whole numbers: its floors, its ceilings, and the first and last
    // centre its snap passes, CeilFixed and FloorFixed of q - half.
    struct GridBounds {
        __m128d lo, hi, first, last;
    };

    // GridRow with the boxes of each cell, their marks and its centres
    // found for x and y at once from the vertices' GridBounds: the same
    // whole numbers, min and max being exact. Kept out of line, the cell
    // loop has the registers to itself.
    [[gnu::noinline]] bool GridRowPairs(size_t r, size_t n, size_t side) {
        const size_t top = r * side, bot = top + side;
        const int32_t sx0 = surf_.x0, sx1 = surf_.x0 + surf_.w - 1;
        const int32_t sy0 = surf_.y0, sy1 = surf_.y0 + surf_.h - 1;
        const bool rect = clip_.IsRect();
        const int32_t lx = rect ? std::max(sx0, clip_.x0) : sx0;
        const int32_t hx = rect ? std::min(sx1, clip_.x1 - 1) : sx1;
        const int32_t ly = std::max(sy0, clip_.y0), hy = std::min(sy1, clip_.y1 - 1);
        const __m128d s0 = _mm_set_pd(sy0, sx0), s1 = _mm_set_pd(sy1, sx1);
        const __m128d c0 = _mm_set_pd(ly, lx), c1 = _mm_set_pd(hy, hx);
        const __m128d inf = _mm_set1_pd(HUGE_VAL), one = _mm_set1_pd(1), zero = _mm_setzero_pd();
        const __m128d quadGap = _mm_set1_pd(kQuadSide - 1);
        const GridFixed* const fixed = gridFixed_.data();
        const GridBounds* const gb = gridBounds_.data();
        {
            // A row wholly off the target has only empty boxes: counted,
            // never charged, nothing painted.
            __m128d lo = inf, hi = _mm_sub_pd(zero, inf);
            for (size_t c = 0; c <= n; ++c) {
                lo = _mm_min_pd(lo, _mm_min_pd(gb[top + c].lo, gb[bot + c].lo));
                hi = _mm_max_pd(hi, _mm_max_pd(gb[top + c].hi, gb[bot + c].hi));
            }
            if (_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(hi, s0), _mm_cmpgt_pd(lo, s1))) != 0) {
                triangles += 2 * static_cast<int64_t>(n);
                return true;
            }
        }
        auto high = [](__m128d v) { return _mm_cvtsd_f64(_mm_unpackhi_pd(v, v)); };
        // Columns times rows of a box spanning span; 0 when not ok.
        auto area = [&](bool ok, __m128d span) {
            return ok ? static_cast<int64_t>(_mm_cvtsd_f64(span) * high(span)) : int64_t{0};
        };
        __m128d mlo = inf, mhi = _mm_sub_pd(zero, inf);
        // Counted and charged in registers: the cells painted are bytes,
        // which the compiler takes to alias every member.
        int64_t tris = triangles, charged = work;
        const int64_t budget = budget_;
        bool spent = false;
        for (size_t c = 0; c < n; ++c) {
            const size_t ia = top + c, ib = ia + 1, id = bot + c + 1, ie = bot + c;
            const GridFixed& a = fixed[ia];
            const GridFixed& b = fixed[ib];
            const GridFixed& d = fixed[id];
            const GridFixed& e = fixed[ie];
            // Both triangles hold the diagonal a-d.
            const double dx = d.x - a.x, dy = d.y - a.y;
            const double f1 = (b.x - a.x) * dy - (b.y - a.y) * dx;
            const double f2 = dx * (e.y - a.y) - dy * (e.x - a.x);
            const GridBounds& A = gb[ia];
            const GridBounds& B = gb[ib];
            const GridBounds& D = gb[id];
            const GridBounds& E = gb[ie];
            // The charged boxes, as GridTri finds them: clamped least
            // floors and greatest ceilings.
            const __m128d flo = _mm_min_pd(A.lo, D.lo), fhi = _mm_max_pd(A.hi, D.hi);
            const __m128d lo1 = _mm_max_pd(_mm_min_pd(flo, B.lo), s0),
                          hi1 = _mm_min_pd(_mm_max_pd(fhi, B.hi), s1);
            const __m128d lo2 = _mm_max_pd(_mm_min_pd(flo, E.lo), s0),
                          hi2 = _mm_min_pd(_mm_max_pd(fhi, E.hi), s1);
            const __m128d span1 = _mm_add_pd(_mm_sub_pd(hi1, lo1), one);
            const __m128d span2 = _mm_add_pd(_mm_sub_pd(hi2, lo2), one);
            const bool ok1 = (std::fabs(f1) > 1e-12) & (_mm_movemask_pd(_mm_cmplt_pd(span1, one)) == 0);
            bool ok2 = (std::fabs(f2) > 1e-12) & (_mm_movemask_pd(_mm_cmplt_pd(span2, one)) == 0);
            ++tris;
            charged += area(ok1, span1);
            if (charged > budget) {  // the first passed the budget: neither paints
                spent = true;
                break;
            }
            ++tris;
            charged += area(ok2, span2);
            spent = charged > budget;
            ok2 = ok2 & !spent;
            // Boxes not painted widen nothing: moved to infinity.
            const __m128d off1 = _mm_set1_pd(ok1 ? 0.0 : HUGE_VAL), off2 = _mm_set1_pd(ok2 ? 0.0 : HUGE_VAL);
            mlo = _mm_min_pd(mlo, _mm_min_pd(_mm_add_pd(lo1, off1), _mm_add_pd(lo2, off2)));
            mhi = _mm_max_pd(mhi, _mm_max_pd(_mm_sub_pd(hi1, off1), _mm_sub_pd(hi2, off2)));
            if (ok1 | ok2) {
                // The centres in the cell's snapped box.
                const __m128d first =
                    _mm_max_pd(c0, _mm_min_pd(_mm_min_pd(A.first, B.first), _mm_min_pd(D.first, E.first)));
                const __m128d last =
                    _mm_min_pd(c1, _mm_max_pd(_mm_max_pd(A.last, B.last), _mm_max_pd(D.last, E.last)));
                const __m128d gap = _mm_sub_pd(last, first);
                if (_mm_movemask_pd(_mm_cmplt_pd(gap, zero)) == 0) {
                    const int64_t xa = _mm_cvttsd_si64(first), ya = static_cast<int64_t>(high(first));
                    const int64_t xb = _mm_cvttsd_si64(last), yb = static_cast<int64_t>(high(last));
                    // Boxes of more than kQuadSide centres a side are filled
                    // triangle by triangle, by rows of spans.
                    if (_mm_movemask_pd(_mm_cmpgt_pd(gap, quadGap)) != 0) {
                        auto box = [&](__m128d lo, __m128d hi, int64_t& x0, int64_t& x1, int64_t& y0,
                                       int64_t& y1) {
                            x0 = _mm_cvttsd_si64(lo);
                            x1 = _mm_cvttsd_si64(hi);
                            y0 = static_cast<int64_t>(high(lo));
                            y1 = static_cast<int64_t>(high(hi));
                        };
                        int64_t x0, x1, y0, y1;
                        if (ok1) {
                            box(lo1, hi1, x0, x1, y0, y1);
                            GridPaint(ia, ib, id, x0, x1, y0, y1);
                        }
                        if (ok2) {
                            box(lo2, hi2, x0, x1, y0, y1);
                            GridPaint(ia, id, ie, x0, x1, y0, y1);
                        }
                    } else if (_mm_movemask_pd(_mm_cmpgt_pd(gap, one)) != 0) {
                        CellQuad<true>(ia, ib, id, ie, ok1, ok2, xa, xb, ya, yb, rect);
                    } else {
                        CellQuad<false>(ia, ib, id, ie, ok1, ok2, xa, xb, ya, yb, rect);
                    }
                }
            }
            if (spent) break;
        }
        triangles = tris;
        work = charged;
        if (_mm_cvtsd_f64(mlo) <= _mm_cvtsd_f64(mhi))
            surf_.Mark(static_cast<int32_t>(_mm_cvtsd_f64(mlo)), static_cast<int32_t>(_mm_cvtsd_f64(mhi)),
                       static_cast<int32_t>(high(mlo)), static_cast<int32_t>(high(mhi)));
        return !spent;
    }
#endif

    // A grid triangle turned to positive orientation on the fixed grid,
    // with the colours of its corners and its edges S->T (q0->q1, q1->q2,
    // q2->q0) set up for EdgeAt's test; empty when its snapped area is 0.
    struct FixedTri {
        FixedPt q[3];
        const MeshVtx* c[3];
        int64_t area;
        int64_t ex[3], ey[3], bias[3];  // bias: 0 on a top or left edge, else -1
        // Edge k at centre (px, py) on the fixed grid; inside when all three
        // are >= 0 once biased.
        int64_t At(int k, int64_t px, int64_t py) const {
            return ex[k] * (py - q[k].y) - (px - q[k].x) * ey[k];
        }
    };
    // Sets t up for grid triangle i0, i1, i2, or as empty for i1 SIZE_MAX.
    void Oriented(size_t i0, size_t i1, size_t i2, FixedTri& t) const {
        if (i1 == SIZE_MAX) {
            t = FixedTri{};
            return;
        }
        const GridFixed& g0 = gridFixed_[i0];
        const GridFixed& g1 = gridFixed_[i1];
        const GridFixed& g2 = gridFixed_[i2];
        t.q[0] = {g0.qx, g0.qy};
        t.c[0] = &grid_[i0];
        t.area = (int64_t{g1.qx} - g0.qx) * (int64_t{g2.qy} - g0.qy) -
                 (int64_t{g1.qy} - g0.qy) * (int64_t{g2.qx} - g0.qx);
        const bool turn = t.area < 0;
        const GridFixed& h1 = turn ? g2 : g1;
        const GridFixed& h2 = turn ? g1 : g2;
        t.q[1] = {h1.qx, h1.qy};
        t.q[2] = {h2.qx, h2.qy};
        t.c[1] = &grid_[turn ? i2 : i1];
        t.c[2] = &grid_[turn ? i1 : i2];
        t.area = turn ? -t.area : t.area;
        for (int k = 0; k < 3; ++k) {
            const FixedPt& S = t.q[k];
            const FixedPt& T = t.q[k == 2 ? 0 : k + 1];
            t.ex[k] = T.x - S.x;
            t.ey[k] = T.y - S.y;
            // Up, or level to the right: ey * 2^32 - ex < 0, the steps
            // being far below 2^31.
            t.bias[k] = ~((t.ey[k] * (int64_t{1} << 32) - t.ex[k]) >> 63);
        }
    }

    // The up to 2 x 2 centres xa..xb, ya..yb of the cell with corners ia,
    // ib, id, ie: each painted by the cell's second triangle (ia, id, ie)
    // where that holds it, else by the first (ia, ib, id), as painting the
    // first and then the second leaves it. ib or ie is SIZE_MAX for a
    // triangle that paints nothing.
    void CellCentres(size_t ib, size_t ie, size_t ia, size_t id, int64_t xa, int64_t xb, int64_t ya,
                     int64_t yb, bool rect) {
        // The first triangle is set up only for a centre the second misses.
        FixedTri t1, t2;
        bool ready1 = false;
        Oriented(ia, ie == SIZE_MAX ? SIZE_MAX : id, ie, t2);
        constexpr int64_t half = kFixedUnit / 2;
        std::optional<Gouraud> shade1, shade2;
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t py = y * kFixedUnit + half;
            const int32_t iy = static_cast<int32_t>(y);
            for (int64_t x = xa; x <= xb; ++x) {
                const int64_t px = x * kFixedUnit + half;
                const int64_t b0 = t2.At(0, px, py), b1 = t2.At(1, px, py), b2 = t2.At(2, px, py);
                const bool in2 =
                    (t2.area != 0) & (((b0 + t2.bias[0]) | (b1 + t2.bias[1]) | (b2 + t2.bias[2])) >= 0);
                int64_t a1 = 0, a2 = 0;
                if (!in2) {
                    if (!ready1) {
                        Oriented(ia, ib, id, t1);
                        ready1 = true;
                    }
                    const int64_t a0 = t1.At(0, px, py);
                    a1 = t1.At(1, px, py);
                    a2 = t1.At(2, px, py);
                    if (t1.area == 0 || ((a0 + t1.bias[0]) | (a1 + t1.bias[1]) | (a2 + t1.bias[2])) < 0)
                        continue;
                }
                const int32_t ix = static_cast<int32_t>(x);
                if (!rect && !InClip(clip_, ix, iy)) continue;
                if (in2) {
                    if (!shade2) shade2.emplace(*t2.c[0], *t2.c[1], *t2.c[2], t2.area);
                    shade2->Put(surf_.Row(iy), ix - surf_.x0, b1, b2);
                } else {
                    if (!shade1) shade1.emplace(*t1.c[0], *t1.c[1], *t1.c[2], t1.area);
                    shade1->Put(surf_.Row(iy), ix - surf_.x0, a1, a2);
                }
            }
        }
    }

#ifdef ZORVA_SHADING_SSE2
    // Cells whose snapped box holds at most this many centres a side have
    // them tested by CellQuad, without setting up spans.
    static constexpr int kQuadSide = 8;
    // CellCentres with each centre tested against both triangles at once,
    // one to each lane, in blocks of 2 x 2, and the colours set up only
    // once some centre paints: the edge values are sums of products of
    // whole numbers below 2^24, exact in doubles, so every test and weight
    // is CellCentres' own. ok1, ok2: whether the first (ia, ib, id) and
    // second (ia, id, ie) triangle may paint.
    // Many: the box may hold more than 2 x 2 centres.
    template <bool Many>
    void CellQuad(size_t ia, size_t ib, size_t id, size_t ie, bool ok1, bool ok2, int64_t xa, int64_t xb,
                  int64_t ya, int64_t yb, bool rect) {
        const GridFixed& a = gridFixed_[ia];
        const GridFixed& b = gridFixed_[ib];
        const GridFixed& d = gridFixed_[id];
        const GridFixed& e = gridFixed_[ie];
        const double ax = a.qx, ay = a.qy, bx = b.qx, by = b.qy, dx = d.qx, dy = d.qy, ex = e.qx, ey = e.qy;
        // Signed snapped areas, turned when below 0, empty at 0.
        const double A1 = (bx - ax) * (dy - ay) - (by - ay) * (dx - ax);
        const double A2 = (dx - ax) * (ey - ay) - (dy - ay) * (ex - ax);
        const bool turn1 = A1 < 0, turn2 = A2 < 0;
        const double s1 = turn1 ? -1.0 : 1.0, s2 = turn2 ? -1.0 : 1.0;
        // Lanes: the first triangle's edge, then the second's, each turned
        // to its triangle's orientation (times 1 or -1, exactly). Slots:
        // a->b with e->a, b->d with d->e, d->a with a->d.
        const __m128d o = _mm_set_pd(s2, s1), oad = _mm_set_pd(-s2, s1);
        struct Slot {
            __m128d sx, sy, ex, ey;
        };
        const Slot slots[3] = {
            {_mm_set_pd(ex, ax), _mm_set_pd(ey, ay), _mm_mul_pd(_mm_set_pd(ax - ex, bx - ax), o),
             _mm_mul_pd(_mm_set_pd(ay - ey, by - ay), o)},
            {_mm_set_pd(dx, bx), _mm_set_pd(dy, by), _mm_mul_pd(_mm_set_pd(ex - dx, dx - bx), o),
             _mm_mul_pd(_mm_set_pd(ey - dy, dy - by), o)},
            {_mm_set1_pd(dx), _mm_set1_pd(dy), _mm_mul_pd(_mm_set1_pd(ax - dx), oad),
             _mm_mul_pd(_mm_set1_pd(ay - dy), oad)}};
        // An edge turned to the triangle's orientation passes at values
        // >= 0 when it goes up or level to the right, else >= 1.
        const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1);
        auto least = [&](const Slot& q) {
            const __m128d up = _mm_or_pd(_mm_cmplt_pd(q.ey, zero),
                                         _mm_and_pd(_mm_cmpeq_pd(q.ey, zero), _mm_cmpgt_pd(q.ex, zero)));
            return _mm_andnot_pd(up, one);
        };
        const __m128d least0 = least(slots[0]), least1 = least(slots[1]), least2 = least(slots[2]);
        // The edges' steps a column right and a row down.
        constexpr int64_t half = kFixedUnit / 2;
        const __m128d unit = _mm_set1_pd(static_cast<double>(kFixedUnit));
        const __m128d r0 = _mm_mul_pd(slots[0].ey, unit), r1 = _mm_mul_pd(slots[1].ey, unit),
                      r2 = _mm_mul_pd(slots[2].ey, unit);
        const __m128d d0 = _mm_mul_pd(slots[0].ex, unit), d1 = _mm_mul_pd(slots[1].ex, unit),
                      d2 = _mm_mul_pd(slots[2].ex, unit);
        // Per centre: which triangles hold it (bit 0 the first), and their
        // Gouraud weights, the edges opposite the first and second corners
        // of each triangle turned.
        const int ok = (ok1 && A1 != 0 ? 1 : 0) | (ok2 && A2 != 0 ? 2 : 0);
        const __m128d second =
            _mm_castsi128_pd(_mm_set_epi64x(turn2 ? 0 : -1, turn1 ? -1 : 0));  // slot 0, else 2
        alignas(16) double w0[4][2], w1[4][2];
        int in[4];
        // Centre k of a block: column + (k & 1), row + (k >> 1).
        auto centre = [&](int k, __m128d e0, __m128d e1, __m128d e2, bool there) {
            in[k] = _mm_movemask_pd(_mm_and_pd(_mm_and_pd(_mm_cmpge_pd(e0, least0), _mm_cmpge_pd(e1, least1)),
                                               _mm_cmpge_pd(e2, least2))) &
                    (there ? ok : 0);
            _mm_store_pd(w0[k], e1);
            _mm_store_pd(w1[k], _mm_or_pd(_mm_and_pd(second, e0), _mm_andnot_pd(second, e2)));
        };
        // The colours are set up once, when the first centre paints.
        Gouraud::Factors shades[2];
        bool shaded = false;
        // The centres in blocks of 2 x 2, each block's edges found at its
        // first centre.
        int64_t y = ya;
        do {
            const bool tall = yb > y;
            const __m128d py = _mm_set1_pd(static_cast<double>(y * kFixedUnit + half));
            int64_t x = xa;
            do {
                const __m128d px = _mm_set1_pd(static_cast<double>(x * kFixedUnit + half));
                auto edge = [&](const Slot& q) {
                    return _mm_sub_pd(_mm_mul_pd(q.ex, _mm_sub_pd(py, q.sy)),
                                      _mm_mul_pd(_mm_sub_pd(px, q.sx), q.ey));
                };
                const __m128d at0 = edge(slots[0]), at1 = edge(slots[1]), at2 = edge(slots[2]);
                const bool wide = xb > x;
                centre(0, at0, at1, at2, true);
                centre(1, _mm_sub_pd(at0, r0), _mm_sub_pd(at1, r1), _mm_sub_pd(at2, r2), wide);
                const __m128d b0 = _mm_add_pd(at0, d0), b1 = _mm_add_pd(at1, d1), b2 = _mm_add_pd(at2, d2);
                centre(2, b0, b1, b2, tall);
                centre(3, _mm_sub_pd(b0, r0), _mm_sub_pd(b1, r1), _mm_sub_pd(b2, r2), wide && tall);
                int paint = (in[0] != 0) | (in[1] != 0) << 1 | (in[2] != 0) << 2 | (in[3] != 0) << 3;
                if (paint != 0) {
                    if (!shaded) {
                        const __m128d inv =
                            _mm_div_pd(_mm_set1_pd(1.0), _mm_set_pd(std::fabs(A2), std::fabs(A1)));
                        const MeshVtx& va = grid_[ia];
                        const MeshVtx& vb = grid_[ib];
                        const MeshVtx& vd = grid_[id];
                        const MeshVtx& ve = grid_[ie];
                        shades[0] = Gouraud::Factors::Of(va, turn1 ? vd : vb, turn1 ? vb : vd,
                                                         _mm_unpacklo_pd(inv, inv));
                        shades[1] = Gouraud::Factors::Of(va, turn2 ? ve : vd, turn2 ? vd : ve,
                                                         _mm_unpackhi_pd(inv, inv));
                        shaded = true;
                    }
                    do {
                        const int k = std::countr_zero(static_cast<unsigned>(paint));
                        paint &= paint - 1;
                        const int t = in[k] >> 1;  // the second painted over the first
                        const int32_t ix = static_cast<int32_t>(x) + (k & 1),
                                      iy = static_cast<int32_t>(y) + (k >> 1);
                        if (!rect && !InClip(clip_, ix, iy)) continue;
                        const uint32_t v = shades[t].Cell(w0[k][t], w1[k][t]);
                        std::memcpy(surf_.Row(iy) + static_cast<size_t>(ix - surf_.x0) * 4, &v, 4);
                    } while (paint != 0);
                }
            } while (Many && (x += 2) <= xb);
        } while (Many && (y += 2) <= yb);
    }
#endif

    static int32_t Min3(int32_t a, int32_t b, int32_t c) { return std::min(a, std::min(b, c)); }
    static int32_t Max3(int32_t a, int32_t b, int32_t c) { return std::max(a, std::max(b, c)); }

    static int64_t FloorFixed(int64_t v) { return v >> 8; }  // floor(v / kFixedUnit)
    static int64_t CeilFixed(int64_t v) { return -((-v) >> 8); }
    static_assert(kFixedUnit == 256);
    // Edge function of S->T at (px, py) on the fixed grid, or -1 when the
    // point is outside it: 0 counts as inside on a top or left edge.
    static int64_t EdgeAt(const FixedPt& S, const FixedPt& T, int64_t px, int64_t py) {
        const int64_t v = (T.x - S.x) * (py - S.y) - (px - S.x) * (T.y - S.y);
        const bool topLeft = T.y < S.y || (T.y == S.y && T.x > S.x);
        return v + (topLeft ? 1 : 0) > 0 ? v : -1;
    }
    // Colour = c2 + w0 * (c0 - c2) + w1 * (c1 - c2), the weights the edge
    // values over the area: a flat triangle keeps its colour exactly.
    struct Gouraud {
        const MeshVtx& c2;
        double kr0, kr1, kg0, kg1, kb0, kb1;
        Gouraud(const MeshVtx& c0, const MeshVtx& c1, const MeshVtx& base, int64_t area) : c2(base) {
            const double inv = 1.0 / static_cast<double>(area);
            kr0 = (c0.r - c2.r) * inv;
            kr1 = (c1.r - c2.r) * inv;
            kg0 = (c0.g - c2.g) * inv;
            kg1 = (c1.g - c2.g) * inv;
            kb0 = (c0.b - c2.b) * inv;
            kb1 = (c1.b - c2.b) * inv;
#ifdef ZORVA_SHADING_SSE2
            sse = Factors::Of(c0, c1, c2, _mm_set1_pd(inv));
#endif
        }
#ifdef ZORVA_SHADING_SSE2
        // The factors two channels at a time, red with green, and blue:
        // the same values as the scalar ones.
        struct Factors {
            __m128d base_rg, base_b, k0_rg, k1_rg, k0_b, k1_b;
            static Factors Of(const MeshVtx& c0, const MeshVtx& c1, const MeshVtx& base, __m128d inv) {
                Factors f;
                f.base_rg = _mm_loadu_pd(&base.r);
                // Blue, then the painted mark: 1 + 0 * w0 + 0 * w1 is 1.
                f.base_b = _mm_set_pd(1, base.b);
                const __m128d blue = _mm_castsi128_pd(_mm_set_epi64x(0, -1));
                f.k0_rg = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&c0.r), f.base_rg), inv);
                f.k1_rg = _mm_mul_pd(_mm_sub_pd(_mm_loadu_pd(&c1.r), f.base_rg), inv);
                f.k0_b = _mm_and_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(c0.b), f.base_b), inv), blue);
                f.k1_b = _mm_and_pd(_mm_mul_pd(_mm_sub_pd(_mm_set1_pd(c1.b), f.base_b), inv), blue);
                return f;
            }
            // Cell's bytes: Chan255 two channels at a time, the same
            // operations in the same order: max and min keep its clamps
            // (NaN to 0). Its magic sum rounds half to even in the default
            // rounding mode, as the conversion does.
            uint32_t Cell(double w0, double w1) const {
                const __m128d a = _mm_set1_pd(w0), b = _mm_set1_pd(w1);
                const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255);
                __m128d rg = _mm_add_pd(_mm_add_pd(base_rg, _mm_mul_pd(a, k0_rg)), _mm_mul_pd(b, k1_rg));
                __m128d bm = _mm_add_pd(_mm_add_pd(base_b, _mm_mul_pd(a, k0_b)), _mm_mul_pd(b, k1_b));
                rg = _mm_min_pd(_mm_max_pd(rg, zero), top);
                bm = _mm_min_pd(_mm_max_pd(bm, zero), top);
                // Whole numbers 0..255 pack to bytes exactly, in memory
                // order: red, green, blue, the mark.
                const __m128i i = _mm_unpacklo_epi64(_mm_cvtpd_epi32(rg), _mm_cvtpd_epi32(bm));
                const __m128i w = _mm_packs_epi32(i, i);
                static_assert(std::endian::native == std::endian::little);
                return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
            }
        };
#endif
        // The cell's bytes: red, green, blue and the painted mark.
        uint32_t Cell(double w0, double w1) const {
#ifdef ZORVA_SHADING_SSE2
            return sse.Cell(w0, w1);
#else
            return Bytes(Chan255(c2.r + w0 * kr0 + w1 * kr1), Chan255(c2.g + w0 * kg0 + w1 * kg1),
                         Chan255(c2.b + w0 * kb0 + w1 * kb1));
#endif
        }
        // A cell's four bytes as they lie in memory.
        static uint32_t Bytes(uint8_t r, uint8_t g, uint8_t b) {
            if constexpr (std::endian::native == std::endian::little) {
                return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{1} << 24;
            } else {
                const uint8_t bytes[4] = {r, g, b, 1};
                uint32_t v;
                std::memcpy(&v, bytes, 4);
                return v;
            }
        }
        void Put(uint8_t* row, int32_t x, int64_t e12, int64_t e20) const {
            Put(row, x, static_cast<double>(e12), static_cast<double>(e20));
        }
        void Put(uint8_t* row, int32_t x, double w0, double w1) const {
            const uint32_t v = Cell(w0, w1);
            std::memcpy(row + static_cast<size_t>(x) * 4, &v, 4);
        }
#ifdef ZORVA_SHADING_SSE2
        // Put for cells x and x + 1, the second's weights one step s0, s1
        // on: each channel of both cells at once, Cell's operations.
        void Put2(uint8_t* row, int32_t x, double w0, double w1, double s0, double s1) const {
            const __m128d a = _mm_set_pd(w0 + s0, w0), b = _mm_set_pd(w1 + s1, w1);
            const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255),
                          magic = _mm_set1_pd(6755399441055744.0);
            auto channel = [&](double base, double k0, double k1) {
                __m128d v = _mm_add_pd(_mm_add_pd(_mm_set1_pd(base), _mm_mul_pd(a, _mm_set1_pd(k0))),
                                       _mm_mul_pd(b, _mm_set1_pd(k1)));
                v = _mm_sub_pd(_mm_add_pd(_mm_min_pd(_mm_max_pd(v, zero), top), magic), magic);
                return _mm_cvttpd_epi32(v);
            };
            const __m128i r = channel(c2.r, kr0, kr1), g = channel(c2.g, kg0, kg1),
                          bl = channel(c2.b, kb0, kb1);
            const __m128i rg = _mm_unpacklo_epi32(r, g), b0 = _mm_unpacklo_epi32(bl, _mm_setzero_si128());
            const __m128i w = _mm_packs_epi32(_mm_unpacklo_epi64(rg, b0), _mm_unpackhi_epi64(rg, b0));
            const __m128i px =
                _mm_or_si128(_mm_packus_epi16(w, w), _mm_set1_epi32(static_cast<int>(Bytes(0, 0, 0))));
            _mm_storel_epi64(reinterpret_cast<__m128i*>(row + static_cast<size_t>(x) * 4), px);
        }
#endif
#ifdef ZORVA_SHADING_SSE2
        Factors sse;
#endif
    };

    // Fills the triangle of the snapped corners q0, q1, q2 (colours those
    // of v0, a, b) within box columns cx0..cx1 and rows cy0..cy1.
    void FillFixed(const FixedPt& q0, FixedPt q1, FixedPt q2, const MeshVtx& v0, const MeshVtx& a,
                   const MeshVtx& b, int64_t cx0, int64_t cx1, int64_t cy0, int64_t cy1) {
        using P = FixedPt;
        // Rows and columns whose centres lie in the snapped box: most
        // triangles of a finely cut patch hold none.
        constexpr int64_t half = kFixedUnit / 2;
        const int64_t minX = std::min({q0.x, q1.x, q2.x}), maxX = std::max({q0.x, q1.x, q2.x});
        const int64_t minY = std::min({q0.y, q1.y, q2.y}), maxY = std::max({q0.y, q1.y, q2.y});
        int64_t xa0 = std::max(cx0, CeilFixed(minX - half));
        int64_t xb0 = std::min(cx1, FloorFixed(maxX - half));
        const int64_t ya = std::max({cy0, CeilFixed(minY - half), int64_t{clip_.y0}});
        const int64_t yb = std::min({cy1, FloorFixed(maxY - half), int64_t{clip_.y1} - 1});
        const bool rect = clip_.IsRect();
        if (rect) {
            xa0 = std::max<int64_t>(xa0, clip_.x0);
            xb0 = std::min<int64_t>(xb0, int64_t{clip_.x1} - 1);
        }
        if (xa0 > xb0 || ya > yb) return;
        int64_t area = (q1.x - q0.x) * (q2.y - q0.y) - (q1.y - q0.y) * (q2.x - q0.x);
        if (area == 0) return;
        const MeshVtx* c1 = &a;
        const MeshVtx* c2 = &b;
        if (area < 0) {  // turned over by the grid
            std::swap(q1, q2);
            std::swap(c1, c2);
            area = -area;
        }
        const Gouraud shade(v0, *c1, *c2, area);
        if (xa0 == xb0 && ya == yb) {
            // One centre: tested directly, without setting up rows.
            const int64_t px = xa0 * kFixedUnit + half, py = ya * kFixedUnit + half;
            const int64_t e01 = EdgeAt(q0, q1, px, py), e12 = EdgeAt(q1, q2, px, py),
                          e20 = EdgeAt(q2, q0, px, py);
            if (e01 < 0 || e12 < 0 || e20 < 0) return;
            const int32_t ix = static_cast<int32_t>(xa0), iy = static_cast<int32_t>(ya);
            if (!rect && !InClip(clip_, ix, iy)) return;
            shade.Put(surf_.Row(iy), ix - surf_.x0, e12, e20);
            return;
        }
        // Edge S->T at the centre of column x, row y: row term + x * step,
        // inside when above 0, or at 0 on a top or left edge.
        struct Edge {
            int64_t ex, ey, sx, sy;
            SpanEdge span;
            int64_t Row(int64_t py) const { return ex * (py - sy) - (half - sx) * ey; }
        };
        // A box of up to 8 columns has its spans found cell by cell,
        // cheaper than solving them, the edge values stepping along the row.
        const bool narrow = xb0 - xa0 < 8;
        auto edge = [&](const P& S, const P& T) {
            const bool topLeft = T.y < S.y || (T.y == S.y && T.x > S.x);
            return Edge{T.x - S.x, T.y - S.y, S.x, S.y,
                        SpanEdge(-kFixedUnit * (T.y - S.y), topLeft ? 1 : 0, !narrow)};
        };
        const Edge e01 = edge(q0, q1), e12 = edge(q1, q2), e20 = edge(q2, q0);
        const int64_t t0 = e01.span.step, t1 = e12.span.step, t2 = e20.span.step;
        const double s0 = static_cast<double>(t1), s1 = static_cast<double>(t2);
        for (int64_t y = ya; y <= yb; ++y) {
            const int64_t py = y * kFixedUnit + half;
            const int64_t k0 = e01.Row(py), k1 = e12.Row(py), k2 = e20.Row(py);
            const int32_t iy = static_cast<int32_t>(y);
            int64_t xa = xa0, xb = xb0;
            if (narrow) {
                // The row's centres inside form one run, the triangle being
                // convex: its first, then its last.
                int64_t a0 = k0 + xa0 * t0 + e01.span.bias, a1 = k1 + xa0 * t1 + e12.span.bias,
                        a2 = k2 + xa0 * t2 + e20.span.bias;
                while (xa <= xb0 && (a0 <= 0 || a1 <= 0 || a2 <= 0)) {
                    ++xa;
                    a0 += t0;
                    a1 += t1;
                    a2 += t2;
                }
                if (xa > xb0) continue;
                xb = xa;
                while (xb < xb0 && a0 + t0 > 0 && a1 + t1 > 0 && a2 + t2 > 0) {
                    ++xb;
                    a0 += t0;
                    a1 += t1;
                    a2 += t2;
                }
            } else if (!e01.span.Narrow(k0, xa, xb) || !e12.span.Narrow(k1, xa, xb) ||
                       !e20.span.Narrow(k2, xa, xb) || xa > xb) {
                continue;
            }
            uint8_t* row = surf_.Row(iy);
            // The span is exact: the weights step along it, in doubles
            // that hold these integers exactly.
            double w0 = static_cast<double>(k1 + xa * t1);
            double w1 = static_cast<double>(k2 + xa * t2);
            int64_t x = xa;
#ifdef ZORVA_SHADING_SSE2
            if (rect) {
                for (; x < xb; x += 2, w0 += 2 * s0, w1 += 2 * s1)
                    shade.Put2(row, static_cast<int32_t>(x) - surf_.x0, w0, w1, s0, s1);
            }
#endif
            for (; x <= xb; ++x, w0 += s0, w1 += s1) {
                const int32_t ix = static_cast<int32_t>(x);
                if (!rect && !InClip(clip_, ix, iy)) continue;
                shade.Put(row, ix - surf_.x0, w0, w1);
            }
        }
    }

    // floor(n / d) for d > 0, inv = 1.0 / d, |n| < 2^52 and |n / d| < 2^50,
    // without an integer division: the double quotient is off by less
    // than one, so its floor is within one of the answer, which one exact
    // product then picks.
    static int64_t FloorQuot(int64_t n, int64_t d, double inv) {
        const int64_t q = FloorSmall(static_cast<double>(n) * inv);
        const int64_t m = q * d;
        if (m > n) return q - 1;
        if (n - m >= d) return q + 1;
        return q;
    }
    // The bound one edge puts on a row's span: inside where row + bias +
    // x * step > 0 (bias 1 on a top or left edge, else 0). The values stay
    // below 2^48 within the fixed grid's reach.
    struct SpanEdge {
        int64_t step, bias;
        double inv;  // 1 / |step|
        // solve: Narrow is to be called (else the division is spared).
        SpanEdge(int64_t stepIn, int64_t biasIn, bool solve)
            : step(stepIn),
              bias(biasIn),
              inv(stepIn == 0 || !solve ? 0 : 1.0 / static_cast<double>(std::abs(stepIn))) {}
        // Narrows columns xa..xb to those inside on the row of term row;
        // false when the edge leaves none.
        bool Narrow(int64_t row, int64_t& xa, int64_t& xb) const {
            const int64_t k = row + bias;
            if (step > 0) {
                xa = std::max(xa, FloorQuot(-k, step, inv) + 1);
            } else if (step < 0) {
                xb = std::min(xb, -FloorQuot(-k, -step, inv) - 1);
            } else {
                return k > 0;
            }
            return true;
        }
    };

    // Floor and ceiling of values well inside the int64 range.
    static int64_t FloorSmall(double v) {
        const int64_t i = static_cast<int64_t>(v);
        return i - (v < static_cast<double>(i) ? 1 : 0);
    }
    static int64_t CeilSmall(double v) {
        const int64_t i = static_cast<int64_t>(v);
        return i + (v > static_cast<double>(i) ? 1 : 0);
    }

    const RShading& s_;
    MeshTarget& surf_;
    const ClipRegion& clip_;
    Mat6 ctm_;
    const Renderer& r_;
    double unit_ = 1;  // sub-pixels per cell of the grid painted on
    MeshBits bits_;
    int64_t budget_ = 0;
    std::vector<MeshVtx> grid_;
    std::vector<GridFixed> gridFixed_;
#ifdef ZORVA_SHADING_SSE2
    std::vector<GridBounds> gridBounds_;
#endif
    std::vector<double> tintOut_;
    MeshFill fill_ = MeshFill::kCellRows;
};

}  // namespace

namespace {

// Paints the mesh at the centres of output pixels, as readers do, and
// composites it as one paint, each pixel by the share of it the clip shows.
void PaintMesh(const RShading& s, Surface& surf, const ClipRegion& clip, const PaintSource& src, const Mat6& ctm,
               const Renderer& r) {
    const int64_t x0 = std::max<int64_t>(clip.x0, surf.SubX0()), x1 = std::min<int64_t>(clip.x1, surf.SubX1());
    const int64_t y0 = std::max<int64_t>(clip.y0, surf.SubY0()), y1 = std::min<int64_t>(clip.y1, surf.SubY1());
    if (clip.Empty() || x0 >= x1 || y0 >= y1) return;
    const int64_t px0 = FloorDivSub(x0), py0 = FloorDivSub(y0);
    MeshTarget target(static_cast<int32_t>(px0), static_cast<int32_t>(py0),
                      static_cast<int32_t>(CeilDivSub(x1) - px0), static_cast<int32_t>(CeilDivSub(y1) - py0));
    ClipRegion window;
    window.x0 = target.x0;
    window.y0 = target.y0;
    window.x1 = target.x0 + target.w;
    window.y1 = target.y0 + target.h;
    MeshPainter painter(s, target, window, static_cast<int64_t>(surf.Cells()), ctm, r, true);
    painter.Paint();
    // Whole pixels go through the accumulator, which composites a fully
    // covered pixel as ComposePx does, at less cost; the rest one by one.
    Coverage whole(surf, src, true);
    if (target.minX > target.maxX) return;
    const bool direct = whole.WholeIsColour();
    auto put = [&](int32_t row, int32_t col, const uint8_t* p, uint32_t count) {
        if (count == kSub * kSub && direct) {
            uint8_t* out = surf.px.data() +
                           (static_cast<size_t>(row) * static_cast<size_t>(surf.w) + static_cast<size_t>(col)) * 4;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = 255;
            return;
        }
        if (count == kSub * kSub) {
            whole.Sums(row + surf.y0, col + surf.x0, kFullWeight, p[0] * kFullWeight, p[1] * kFullWeight,
                       p[2] * kFullWeight);
            return;
        }
        ComposePx(surf, static_cast<size_t>(row) * static_cast<size_t>(surf.w) + static_cast<size_t>(col), src, p[0],
                  p[1], p[2], count * 255);
    };
    if (!clip.IsRect()) {
        ForEachCoveredPixel(clip, surf, [&](int32_t row, int32_t col, uint32_t count) {
            const uint8_t* p = target.At(int64_t{col} + surf.x0 - target.x0, int64_t{row} + surf.y0 - target.y0);
            if (p) put(row, col, p, count);
        });
        return;
    }
    // A rectangular clip shows the painted box less its edges: each pixel
    // by the sub-rows and sub-columns of it inside the clip.
    const int64_t bx0 = std::max<int64_t>(x0, int64_t{target.minX} * kSub);
    const int64_t bx1 = std::min<int64_t>(x1, (int64_t{target.maxX} + 1) * kSub);
    const int64_t by0 = std::max<int64_t>(y0, int64_t{target.minY} * kSub);
    const int64_t by1 = std::min<int64_t>(y1, (int64_t{target.maxY} + 1) * kSub);
    if (bx0 >= bx1 || by0 >= by1) return;
    const int64_t c0 = FloorDivSub(bx0), c1 = CeilDivSub(bx1);
    for (int64_t r = FloorDivSub(by0); r < CeilDivSub(by1); ++r) {
        const uint8_t* line = target.RowAt(r);
        if (!line) continue;
        const uint32_t rows = static_cast<uint32_t>(std::min(r * kSub + kSub, by1) - std::max(r * kSub, by0));
        auto edge = [&](int64_t from, int64_t to) {
            for (int64_t c = from; c < to; ++c) {
                const uint8_t* p = line + static_cast<size_t>(c - target.x0) * 4;
                if (p[3] == 0) continue;
                const uint32_t cols =
                    static_cast<uint32_t>(std::min(c * kSub + kSub, bx1) - std::max(c * kSub, bx0));
                put(static_cast<int32_t>(r - surf.y0), static_cast<int32_t>(c - surf.x0), p, rows * cols);
            }
        };
        // Columns ia..ib - 1 lie wholly inside the clip: on a whole row
        // they are written as their colour in one pass.
        const int64_t ia = CeilDivSub(bx0), ib = std::max(ia, FloorDivSub(bx1));
        if (!direct || rows != kSub || ia >= ib) {
            edge(c0, c1);
            continue;
        }
        edge(c0, ia);
        const uint8_t* p = line + static_cast<size_t>(ia - target.x0) * 4;
        uint8_t* out = surf.px.data() + (static_cast<size_t>(r - surf.y0) * static_cast<size_t>(surf.w) +
                                         static_cast<size_t>(ia - surf.x0)) *
                                            4;
        int64_t c = ia;
#ifdef ZORVA_SHADING_SSE2
        // Four cells at a time: painted ones turned to the surface's byte
        // order and made opaque, the others left as they are.
        const __m128i lowByte = _mm_set1_epi32(0xff), midByte = _mm_set1_epi32(0xff00);
        const __m128i markByte = _mm_set1_epi32(static_cast<int>(0xff000000u));
        for (; c + 4 <= ib; c += 4, p += 16, out += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i blank = _mm_cmpeq_epi32(_mm_and_si128(v, markByte), _mm_setzero_si128());
            const __m128i turned = _mm_or_si128(
                _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, lowByte), 16), _mm_and_si128(v, midByte)),
                _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), lowByte), markByte));
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                             _mm_or_si128(_mm_and_si128(blank, old), _mm_andnot_si128(blank, turned)));
        }
#endif
        for (; c < ib; ++c, p += 4, out += 4) {
            if (p[3] == 0) continue;
            out[0] = p[2];
            out[1] = p[1];
            out[2] = p[0];
            out[3] = 255;
        }
        edge(ib, c1);
    }
}

}  // namespace

void Renderer::PaintShading(int32_t index) {
    if (index < 0 || static_cast<size_t>(index) >= res->Shadings.size()) return;
    const RShading& s = res->Shadings[static_cast<size_t>(index)];
    const PaintSource src = SourceFor(Rgb8{}, gs.fillAlpha);
    if (s.ShadingType >= 4 && s.ShadingType <= 7) {
        if (!MeshPainter::Valid(s)) return;
        PaintMesh(s, surf, *gs.clip, src, gs.ctm, *this);
        return;
    }
    Ramp ramp;
    if (!MakeRamp(s, gs.ctm, *this, ramp)) return;
    FillRamp(surf, src, ramp, *gs.clip, RampWay::kPairs);
}

void Renderer::PaintPattern(const DevPath& path, FillRule rule, bool fill) {
    const int32_t index = fill ? gs.fillPat : gs.strokePat;
    if (index < 0 || static_cast<size_t>(index) >= res->Patterns.size()) return;
    const RPattern& p = res->Patterns[static_cast<size_t>(index)];
    const PaintSource src = SourceFor(fill ? gs.fill : gs.stroke, fill ? gs.fillAlpha : gs.strokeAlpha);
    if (p.PatternType == 1) {
        PaintTiling(index, path, rule, src);
        return;
    }
    if (p.PatternType != 2) return;
    if (p.ShadingIndex < 0 || static_cast<size_t>(p.ShadingIndex) >= res->Shadings.size()) return;
    const RShading& s = res->Shadings[static_cast<size_t>(p.ShadingIndex)];
    // The pattern space is the default space of the page or form the
    // pattern belongs to, not the current matrix.
    const Mat6 m = MatMul(p.Matrix, baseMatrix);
    if (s.ShadingType >= 4 && s.ShadingType <= 7) {
        // A mesh covers only its own triangles and patches, seen through
        // the shape being painted.
        if (!MeshPainter::Valid(s)) return;
        const ClipRef shape = IntersectClip(gs.clip, path, rule);
        if (!shape || shape->Empty()) return;
        PaintMesh(s, surf, *shape, src, m, *this);
        return;
    }
    Ramp ramp;
    if (!MakeRamp(s, m, *this, ramp)) return;
    Coverage paint(surf, src, true);
    RampPixels sink(paint, surf, ramp);
    FillThroughClip(path, rule, *gs.clip, sink);
}

MeshTally PaintMeshOnSurface(const RShading& s, int32_t w, int32_t h, const Mat6& ctm) {
    MeshTally tally;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSubPixels || !MeshPainter::Valid(s))
        return tally;
    Renderer r;
    r.devH = h;
    MeshTarget target(0, 0, w, h);
    ClipRegion clip;
    clip.x1 = w;
    clip.y1 = h;
    MeshPainter painter(s, target, clip, static_cast<int64_t>(w) * h, ctm, r);
    painter.Paint();
    tally.triangles = painter.triangles;
    tally.work = painter.work;
    return tally;
}

MeshProbe ProbeMesh(const RShading& s, int32_t w, int32_t h, const Mat6& ctm, const ClipRegion& clip,
                    int64_t budgetArea, MeshFill fill) {
    MeshProbe probe;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSubPixels || !MeshPainter::Valid(s))
        return probe;
    // As a page is painted: at the centres of output pixels, three
    // sub-pixels a side.
    Renderer r;
    r.devH = 3.0 * h;
    MeshTarget target(0, 0, w, h);
    MeshPainter painter(s, target, clip, budgetArea, ctm, r, true);
    painter.Fill(fill);
    painter.Paint();
    probe.triangles = painter.triangles;
    probe.work = painter.work;
    const size_t rowBytes = static_cast<size_t>(w) * 4;
    probe.cells.assign(rowBytes * static_cast<size_t>(h), 0);
    for (int32_t y = 0; y < h; ++y)
        if (const uint8_t* row = target.RowAt(y))
            std::memcpy(probe.cells.data() + static_cast<size_t>(y) * rowBytes, row, rowBytes);
    if (target.minX <= target.maxX) {
        probe.minX = target.minX;
        probe.maxX = target.maxX;
        probe.minY = target.minY;
        probe.maxY = target.maxY;
    }
    return probe;
}

MeshGridProbe ProbeMeshGrid(const RShading& s, int32_t w, int32_t h, const Mat6& ctm, MeshFill fill) {
    MeshGridProbe probe;
    if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > kMaxSubPixels || !MeshPainter::Valid(s))
        return probe;
    Renderer r;
    r.devH = 3.0 * h;
    MeshTarget target(0, 0, w, h);
    ClipRegion whole;
    whole.x1 = w;
    whole.y1 = h;
    MeshPainter painter(s, target, whole, int64_t{w} * h, ctm, r, true);
    painter.Fill(fill);
    painter.Paint();
    painter.LastGrid(probe.values, probe.snaps);
    return probe;
}

void Renderer::FillPolyPattern(const DevPath& path, FillRule rule) { PaintPattern(path, rule, true); }

void Renderer::StrokePolyPattern(const DevPath& path) { PaintPattern(path, FillRule::kNonZero, false); }

}  // namespace zorva
