#pragma once

// The two-lane kernels of the shading painters (render_shading_ramp.cpp,
// render_shading_mesh.cpp), each beside the scalar function it must equal.
// The scalar function says what is computed; the kernel computes the same
// operations in the same order two doubles at a time, so that both come out
// the same to the bit (tests/render/shading_kernels_test.cpp holds them to
// it). The painters pick a kernel where they did when the lanes were written
// into them: only with SSE2, and only on the ways the probes name pairs.
// Private to the shading files.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#include <emmintrin.h>
#define ZORVA_SHADING_SSE2 1
#endif

#include "render/render_clip_region.h"
#include "render/render_path.h"

namespace zorva::shading {

inline double Clamp01(double v) {
    if (!(v > 0)) return 0;
    return v > 1 ? 1 : v;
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

// ---------------------------------------------------------------------------
// Radial ramps: the roots of the radial equation at the centre sample of
// whole pixels, and bounds on them over each pixel.

// The radial equation at a pixel's centre sample: b, the discriminant,
// its square root and reciprocal, and the greater root.
struct RadialCentre {
    double b, disc, root, perRoot, sHi;
    double slack;   // room for the rounding of each sample's own root
    double lo, hi;  // the greater root's bounds over the pixel, where greater is not 0
    int greater;    // RootBounds of the greater root
};

// What the centres of one output row of a radial ramp are found from: the
// device-to-shading columns of the ramp's matrix, the row's term of its
// middle sub-row, the first centre, the change of centre and radius, and
// the equation's terms.
struct RadialTerms {
    double inv0 = 0, inv1 = 0, inv4 = 0, inv5 = 0;  // device to shading space, less the row terms
    double rowX = 0, rowY = 0;                      // the middle sub-row's term
    double x0 = 0, y0 = 0, dx = 0, dy = 0, r0 = 0, dr = 0;
    double a = 0, perA = 0, dLen = 0;
    double spread = 0;  // shading-space distance from a pixel's centre to its farthest sample
    bool extendStart = true, extendEnd = true;

    bool Reaches(double s) const { return (s >= 0 || extendStart) && (s <= 1 || extendEnd); }

    // The shading-space point of the centre sample of the pixel whose first
    // sub-pixel column is x, relative to the first centre; each sample's
    // point is found by these same operations.
    void CentrePoint(int64_t x, double& px, double& py) const {
        const double cx = static_cast<double>(x + 1) + 0.5;
        px = inv0 * cx + rowX + inv4 - x0;
        py = inv1 * cx + rowY + inv5 - y0;
    }

    // RootBounds' answer from its bounds l..u on the root, rl and ru
    // whether the radius is not negative at l and u.
    int RootReach(bool rl, bool ru, double l, double u) const {
        if (rl && ru && Reaches(l) && Reaches(u)) return 1;
        if ((!rl && !ru) || (u < 0 && !extendStart) || (l > 1 && !extendEnd)) return -1;
        return 0;
    }

    // The bounds l..u of one root s at a pixel's centre over its samples: 1
    // when every sample's root is painted, -1 when none is, 0 when that is
    // not known. Along either root the parameter's gradient is |r| / root
    // (the circle's radius over the square root of the discriminant), root
    // changes by at most |a| * gradient + |d| and |r| by |dr| * gradient per
    // unit of distance, which bounds the gradient over the pixel once it is
    // shown to stay below twice its value at the centre.
    [[gnu::always_inline]] int RootBounds(double s, double root, double perRoot, double slack, double& l,
                                          double& u) const {
        const double h = spread;
        const double r = r0 + s * dr;
        if (!(r != 0)) return 0;
        const double grad = std::fabs(r) * perRoot;
        const double rootMin = root - (2 * std::fabs(a) * grad + dLen) * h;
        const double rMax = std::fabs(r) + 2 * std::fabs(dr) * grad * h;
        if (!(rootMin > 0 && rMax <= 1.9 * grad * rootMin)) return 0;
        const double move = 2 * grad * h + slack + 1e-7 * (1 + std::fabs(s));
        l = s - move;
        u = s + move;
        return RootReach(r0 + l * dr >= 0, r0 + u * dr >= 0, l, u);
    }

    // The roots of the radial equation at the centre sample of the pixel
    // whose first sub-pixel column is x, and the greater root's bounds.
    RadialCentre Centre(int64_t x) const {
        double px = 0, py = 0;
        CentrePoint(x, px, py);
        RadialCentre at{};
        at.b = px * dx + py * dy + r0 * dr;
        const double c = px * px + py * py - r0 * r0;
        at.disc = at.b * at.b - a * c;
        at.root = std::sqrt(at.disc);
        at.perRoot = 1 / at.root;
        // The centre needs no exact root: the bounds take in its rounding.
        at.sHi = (a > 0 ? at.b + at.root : at.b - at.root) * perA;
        // Room for the rounding of each sample's own computation.
        at.slack = 1e-10 * (std::fabs(at.b) + at.root) * std::fabs(perA);
        at.greater = RootBounds(at.sHi, at.root, at.perRoot, at.slack, at.lo, at.hi);
        return at;
    }
};

// Reference: at[i] = t.Centre(x[i]) for each of the n pixels.
void RadialCentresScalar(const RadialTerms& t, const int64_t* x, size_t n, RadialCentre* at);
#ifdef ZORVA_SHADING_SSE2
// RadialCentresScalar two pixels at a time: first the roots of every pair,
// so that their square roots and divisions overlap, then the greater root's
// bounds; an odd last pixel on its own.
void RadialCentresPairs(const RadialTerms& t, const int64_t* x, size_t n, RadialCentre* at);
#endif

// ---------------------------------------------------------------------------
// Patch grids: vertices of a patch evaluated on an n x n grid, snapped to
// the fixed grid the cells are filled on.

struct MeshVtx {
    double x = 0, y = 0, r = 0, g = 0, b = 0;
};
// The paired grid evaluation stores x with y, and red with green, as one
// two-double write each.
static_assert(offsetof(MeshVtx, y) == offsetof(MeshVtx, x) + sizeof(double) &&
              offsetof(MeshVtx, g) == offsetof(MeshVtx, r) + sizeof(double));

// Vertices within this many cells of the origin are filled on a grid of
// kFixedUnit steps per cell, in integers: edge functions are then exact and
// step from column to column without rounding.
inline constexpr double kFixedReach = 16384;
inline constexpr int64_t kFixedUnit = 256;
static_assert(kFixedUnit == 256, "FloorFixed and the kernels shift by 8");

inline int64_t FloorFixed(int64_t v) { return v >> 8; }  // floor(v / kFixedUnit)
inline int64_t CeilFixed(int64_t v) { return -((-v) >> 8); }

// Floor and ceiling of values well inside the int64 range.
inline int64_t FloorSmall(double v) {
    const int64_t i = static_cast<int64_t>(v);
    return i - (v < static_cast<double>(i) ? 1 : 0);
}
inline int64_t CeilSmall(double v) {
    const int64_t i = static_cast<int64_t>(v);
    return i + (v > static_cast<double>(i) ? 1 : 0);
}

// v on the fixed grid, rounded half away from zero.
inline int64_t SnapFixed(double v) {
    const double u = v * kFixedUnit;
    return static_cast<int64_t>(u + (u < 0 ? -0.5 : 0.5));
}

// A patch whose grid lies within reach of the fixed grid has each vertex
// snapped once, with the cells its coordinates fall in, for the up to six
// triangles that meet at it.
struct GridFixed {
    double x, y;
    int32_t qx, qy;          // on the fixed grid
    int32_t fx, cx, fy, cy;  // floor and ceiling of x and y
};

// Floor and ceiling of v, snapped to q. The snap moves v by at most half a
// step, so off a whole cell's step v lies strictly inside the cell q falls
// in.
inline void CellsOf(double v, int32_t q, int32_t& lo, int32_t& hi) {
    if (q & (kFixedUnit - 1)) {
        lo = static_cast<int32_t>(FloorFixed(q));
        hi = lo + 1;
    } else {
        lo = static_cast<int32_t>(FloorSmall(v));
        hi = static_cast<int32_t>(CeilSmall(v));
    }
}

// False when v is out of the fixed grid's reach; else its snap into g.
inline bool SnapGrid(const MeshVtx& v, GridFixed& g) {
    if (!(std::fabs(v.x) < kFixedReach && std::fabs(v.y) < kFixedReach)) return false;
    g.x = v.x;
    g.y = v.y;
    g.qx = static_cast<int32_t>(SnapFixed(v.x));
    g.qy = static_cast<int32_t>(SnapFixed(v.y));
    CellsOf(v.x, g.qx, g.fx, g.cx);
    CellsOf(v.y, g.qy, g.fy, g.cy);
    return true;
}

// A snapped grid vertex's reach, as pairs (x, y) of doubles holding whole
// numbers: its floors, its ceilings, and the first and last centre its snap
// passes, CeilFixed and FloorFixed of q - half. Read by the paired cell row.
struct alignas(16) GridBounds {
    double lo[2], hi[2], first[2], last[2];
};

// The Bernstein weights of t.
inline void Bern(double t, double w[4]) {
    const double s = 1 - t;
    w[0] = s * s * s;
    w[1] = 3 * t * s * s;
    w[2] = 3 * t * t * s;
    w[3] = t * t * t;
}

// One patch's grid: its 4 x 4 control points (device cells) and corner
// colours, cut n x n (n <= 64), and the Bernstein weights bvs and values vs
// of each column c / n.
struct PatchGridIn {
    const Pt (*P)[4];
    const MeshVtx* col;
    int n;
    const double (*bvs)[4];
    const double* vs;
};

// Reference: the (n + 1)^2 grid vertices and colours into grid (rows of
// n + 1), each snapped into fixed (SnapGrid) while all so far are within
// reach; false once one is not, leaving fixed from there on unwritten.
// With bounds, the GridBounds of each vertex snapped.
bool PatchGridScalar(const PatchGridIn& in, MeshVtx* grid, GridFixed* fixed, GridBounds* bounds);
#ifdef ZORVA_SHADING_SSE2
// PatchGridScalar with bounds, two coordinates or channels at a time.
bool PatchGridPairs(const PatchGridIn& in, MeshVtx* grid, GridFixed* fixed, GridBounds* bounds);
#endif

// ---------------------------------------------------------------------------
// Gouraud colours of the cells of one triangle.

// A cell's four bytes as they lie in memory: red, green, blue, the painted
// mark.
inline uint32_t CellBytes(uint8_t r, uint8_t g, uint8_t b) {
    if constexpr (std::endian::native == std::endian::little) {
        return uint32_t{r} | uint32_t{g} << 8 | uint32_t{b} << 16 | uint32_t{1} << 24;
    } else {
        const uint8_t bytes[4] = {r, g, b, 1};
        uint32_t v;
        std::memcpy(&v, bytes, 4);
        return v;
    }
}

// Colour = c2 + w0 * (c0 - c2) + w1 * (c1 - c2), the weights the edge
// values over the area: a flat triangle keeps its colour exactly. The
// weights handed in are edge values, whole numbers far below 2^53, and the
// colours finite: on these the lanes equal the references.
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

    // Reference: the cell's bytes at weights w0, w1, each channel by
    // Chan255.
    uint32_t CellScalar(double w0, double w1) const {
        return CellBytes(Chan255(c2.r + w0 * kr0 + w1 * kr1), Chan255(c2.g + w0 * kg0 + w1 * kg1),
                         Chan255(c2.b + w0 * kb0 + w1 * kb1));
    }
    // Reference: cells x and x + 1 of row, the second's weights one step
    // s0, s1 on.
    void Put2Scalar(uint8_t* row, int32_t x, double w0, double w1, double s0, double s1) const {
        const uint32_t a = CellScalar(w0, w1), b = CellScalar(w0 + s0, w1 + s1);
        std::memcpy(row + static_cast<size_t>(x) * 4, &a, 4);
        std::memcpy(row + static_cast<size_t>(x + 1) * 4, &b, 4);
    }

#ifdef ZORVA_SHADING_SSE2
    // The factors two channels at a time, red with green, and blue: the
    // same values as the scalar ones.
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
        // CellScalar two channels at a time, the same operations in the
        // same order: max and min keep Chan255's clamps (NaN to 0). Its
        // magic sum rounds half to even in the default rounding mode, as
        // the conversion does.
        uint32_t Cell(double w0, double w1) const {
            const __m128d a = _mm_set1_pd(w0), b = _mm_set1_pd(w1);
            const __m128d zero = _mm_setzero_pd(), top = _mm_set1_pd(255);
            __m128d rg = _mm_add_pd(_mm_add_pd(base_rg, _mm_mul_pd(a, k0_rg)), _mm_mul_pd(b, k1_rg));
            __m128d bm = _mm_add_pd(_mm_add_pd(base_b, _mm_mul_pd(a, k0_b)), _mm_mul_pd(b, k1_b));
            rg = _mm_min_pd(_mm_max_pd(rg, zero), top);
            bm = _mm_min_pd(_mm_max_pd(bm, zero), top);
            // Whole numbers 0..255 pack to bytes exactly, in memory order:
            // red, green, blue, the mark.
            const __m128i i = _mm_unpacklo_epi64(_mm_cvtpd_epi32(rg), _mm_cvtpd_epi32(bm));
            const __m128i w = _mm_packs_epi32(i, i);
            static_assert(std::endian::native == std::endian::little);
            return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
        }
    };
    Factors sse;

    // Put2Scalar with each channel of both cells at once.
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
        const __m128i r = channel(c2.r, kr0, kr1), g = channel(c2.g, kg0, kg1), bl = channel(c2.b, kb0, kb1);
        const __m128i rg = _mm_unpacklo_epi32(r, g), b0 = _mm_unpacklo_epi32(bl, _mm_setzero_si128());
        const __m128i w = _mm_packs_epi32(_mm_unpacklo_epi64(rg, b0), _mm_unpackhi_epi64(rg, b0));
        const __m128i px =
            _mm_or_si128(_mm_packus_epi16(w, w), _mm_set1_epi32(static_cast<int>(CellBytes(0, 0, 0))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(row + static_cast<size_t>(x) * 4), px);
    }
#endif

    // The cell's bytes: red, green, blue and the painted mark.
    uint32_t Cell(double w0, double w1) const {
#ifdef ZORVA_SHADING_SSE2
        return sse.Cell(w0, w1);
#else
        return CellScalar(w0, w1);
#endif
    }
    void Put(uint8_t* row, int32_t x, int64_t e12, int64_t e20) const {
        Put(row, x, static_cast<double>(e12), static_cast<double>(e20));
    }
    void Put(uint8_t* row, int32_t x, double w0, double w1) const {
        const uint32_t v = Cell(w0, w1);
        std::memcpy(row + static_cast<size_t>(x) * 4, &v, 4);
    }
};

// ---------------------------------------------------------------------------
// A mesh's painted cells written to the surface.

// Reference: each of the n cells (red, green, blue, painted mark) that is
// painted turned to the surface's byte order (blue, green, red) and made
// opaque at out; the others leave out as it is.
void OpaqueCellsScalar(const uint8_t* cells, uint8_t* out, size_t n);
#ifdef ZORVA_SHADING_SSE2
// OpaqueCellsScalar four cells at a time, the last n % 4 on their own.
void OpaqueCellsQuads(const uint8_t* cells, uint8_t* out, size_t n);
#endif

// ---------------------------------------------------------------------------
// Patch grids filled a row of cells at a time.

// Whether device cell (x, y) is inside the clip.
inline bool InClip(const ClipRegion& clip, int32_t x, int32_t y) {
    if (x < clip.x0 || x >= clip.x1 || y < clip.y0 || y >= clip.y1) return false;
    if (clip.IsRect()) return true;
    const size_t row = static_cast<size_t>(y - clip.y0);
    if (row + 1 >= clip.rowStart.size()) return false;
    for (uint32_t i = clip.rowStart[row]; i + 1 < clip.rowStart[row + 1] && i + 1 < clip.runs.size(); i += 2)
        if (x >= clip.runs[i] && x < clip.runs[i + 1]) return true;
    return false;
}

// The kernels below work on the mesh painter's patch grid (its grid_,
// gridFixed_ and gridBounds_ as PatchGridPairs left them), its target
// surf_ and clip_, and its counts triangles, work and budget_; they are
// templates over it so as to be compiled, and inlined, where it is.
// Their reference is the painter's GridRow, whose cells, counts, charge and
// marked box they give exactly.

#ifdef ZORVA_SHADING_SSE2
// GridBounds in lanes.
struct BoundsLanes {
    __m128d lo, hi, first, last;
    explicit BoundsLanes(const GridBounds& g)
        : lo(_mm_load_pd(g.lo)),
          hi(_mm_load_pd(g.hi)),
          first(_mm_load_pd(g.first)),
          last(_mm_load_pd(g.last)) {}
};

// Cells whose snapped box holds at most this many centres a side have
// them tested by CellQuad, without setting up spans.
inline constexpr int kQuadSide = 8;
// The painter's CellCentres with each centre tested against both triangles at once,
// one to each lane, in blocks of 2 x 2, and the colours set up only
// once some centre paints: the edge values are sums of products of
// whole numbers below 2^24, exact in doubles, so every test and weight
// is CellCentres' own. ok1, ok2: whether the first (ia, ib, id) and
// second (ia, id, ie) triangle may paint.
// Many: the box may hold more than 2 x 2 centres.
template <bool Many, class Painter>
void CellQuad(Painter& m, size_t ia, size_t ib, size_t id, size_t ie, bool ok1, bool ok2, int64_t xa,
              int64_t xb, int64_t ya, int64_t yb, bool rect) {
    const GridFixed& a = m.gridFixed_[ia];
    const GridFixed& b = m.gridFixed_[ib];
    const GridFixed& d = m.gridFixed_[id];
    const GridFixed& e = m.gridFixed_[ie];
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
                    const MeshVtx& va = m.grid_[ia];
                    const MeshVtx& vb = m.grid_[ib];
                    const MeshVtx& vd = m.grid_[id];
                    const MeshVtx& ve = m.grid_[ie];
                    shades[0] =
                        Gouraud::Factors::Of(va, turn1 ? vd : vb, turn1 ? vb : vd, _mm_unpacklo_pd(inv, inv));
                    shades[1] =
                        Gouraud::Factors::Of(va, turn2 ? ve : vd, turn2 ? vd : ve, _mm_unpackhi_pd(inv, inv));
                    shaded = true;
                }
                do {
                    const int k = std::countr_zero(static_cast<unsigned>(paint));
                    paint &= paint - 1;
                    const int t = in[k] >> 1;  // the second painted over the first
                    const int32_t ix = static_cast<int32_t>(x) + (k & 1),
                                  iy = static_cast<int32_t>(y) + (k >> 1);
                    if (!rect && !InClip(m.clip_, ix, iy)) continue;
                    const uint32_t v = shades[t].Cell(w0[k][t], w1[k][t]);
                    std::memcpy(m.surf_.Row(iy) + static_cast<size_t>(ix - m.surf_.x0) * 4, &v, 4);
                } while (paint != 0);
            }
        } while (Many && (x += 2) <= xb);
    } while (Many && (y += 2) <= yb);
}

// The painter's GridRow with the boxes of each cell, their marks and its
// centres found for x and y at once from the vertices' GridBounds: the same
// whole numbers, min and max being exact. Kept out of line, the cell loop
// has the registers to itself.
template <class Painter>
[[gnu::noinline]] bool CellRowPairs(Painter& m, size_t r, size_t n, size_t side) {
    const size_t top = r * side, bot = top + side;
    const int32_t sx0 = m.surf_.x0, sx1 = m.surf_.x0 + m.surf_.w - 1;
    const int32_t sy0 = m.surf_.y0, sy1 = m.surf_.y0 + m.surf_.h - 1;
    const bool rect = m.clip_.IsRect();
    const int32_t lx = rect ? std::max(sx0, m.clip_.x0) : sx0;
    const int32_t hx = rect ? std::min(sx1, m.clip_.x1 - 1) : sx1;
    const int32_t ly = std::max(sy0, m.clip_.y0), hy = std::min(sy1, m.clip_.y1 - 1);
    const __m128d s0 = _mm_set_pd(sy0, sx0), s1 = _mm_set_pd(sy1, sx1);
    const __m128d c0 = _mm_set_pd(ly, lx), c1 = _mm_set_pd(hy, hx);
    const __m128d inf = _mm_set1_pd(HUGE_VAL), one = _mm_set1_pd(1), zero = _mm_setzero_pd();
    const __m128d quadGap = _mm_set1_pd(kQuadSide - 1);
    const GridFixed* const fixed = m.gridFixed_.data();
    const GridBounds* const gb = m.gridBounds_.data();
    {
        // A row wholly off the target has only empty boxes: counted,
        // never charged, nothing painted.
        __m128d lo = inf, hi = _mm_sub_pd(zero, inf);
        for (size_t c = 0; c <= n; ++c) {
            lo = _mm_min_pd(lo, _mm_min_pd(_mm_load_pd(gb[top + c].lo), _mm_load_pd(gb[bot + c].lo)));
            hi = _mm_max_pd(hi, _mm_max_pd(_mm_load_pd(gb[top + c].hi), _mm_load_pd(gb[bot + c].hi)));
        }
        if (_mm_movemask_pd(_mm_or_pd(_mm_cmplt_pd(hi, s0), _mm_cmpgt_pd(lo, s1))) != 0) {
            m.triangles += 2 * static_cast<int64_t>(n);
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
    int64_t tris = m.triangles, charged = m.work;
    const int64_t budget = m.budget_;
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
        const BoundsLanes A(gb[ia]);
        const BoundsLanes B(gb[ib]);
        const BoundsLanes D(gb[id]);
        const BoundsLanes E(gb[ie]);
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
                        m.GridPaint(ia, ib, id, x0, x1, y0, y1);
                    }
                    if (ok2) {
                        box(lo2, hi2, x0, x1, y0, y1);
                        m.GridPaint(ia, id, ie, x0, x1, y0, y1);
                    }
                } else if (_mm_movemask_pd(_mm_cmpgt_pd(gap, one)) != 0) {
                    CellQuad<true>(m, ia, ib, id, ie, ok1, ok2, xa, xb, ya, yb, rect);
                } else {
                    CellQuad<false>(m, ia, ib, id, ie, ok1, ok2, xa, xb, ya, yb, rect);
                }
            }
        }
        if (spent) break;
    }
    m.triangles = tris;
    m.work = charged;
    if (_mm_cvtsd_f64(mlo) <= _mm_cvtsd_f64(mhi))
        m.surf_.Mark(static_cast<int32_t>(_mm_cvtsd_f64(mlo)), static_cast<int32_t>(_mm_cvtsd_f64(mhi)),
                     static_cast<int32_t>(high(mlo)), static_cast<int32_t>(high(mhi)));
    return !spent;
}
#endif

}  // namespace zorva::shading
