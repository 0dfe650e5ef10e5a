// The shading kernels that run over a batch of pixels, a patch's grid or a
// row of cells, and their scalar references (render_shading_kernels.h).

#include "render/render_shading_kernels.h"

namespace zorva::shading {

// Fills caller-owned arrays for the shading painters: radial centres for a batch of pixels, the
// vertex grid of a patch, and rows of opaque cells. Each job has a scalar form and, where
// ZORVA_SHADING_SSE2 is defined, a vector form working on two doubles or four cells at once. The
// radial and cell vector forms pass what is left after their last full group to the scalar code,
// so a batch can have any length. No state survives a call. The forms of one job mirror each other
// step by step, so a change to the arithmetic belongs in both.
void RadialCentresScalar(const RadialTerms& t, const int64_t* x, size_t n, RadialCentre* at) {
    for (size_t i = 0; i < n; ++i) at[i] = t.Centre(x[i]);
}

#ifdef ZORVA_SHADING_SSE2
namespace {

// The low and high lanes of v.
void Split(__m128d v, double& low, double& high) {
    _mm_storel_pd(&low, v);
    _mm_storeh_pd(&high, v);
}

// The roots part of RadialTerms::Centre for pixels x0 and x1.
void RootsOf(const RadialTerms& t, int64_t x0, int64_t x1, RadialCentre& at0, RadialCentre& at1) {
    // _mm_set_pd takes the high lane first, so x0 is in the low lane from here on and Split
    // returns it to at0. The position used is x + 1.5: x = 4 gives 5.5.
    const __m128d cx =
        _mm_add_pd(_mm_set_pd(static_cast<double>(x1 + 1), static_cast<double>(x0 + 1)), _mm_set1_pd(0.5));
    const __m128d px = _mm_sub_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(t.inv0), cx), _mm_set1_pd(t.rowX)), _mm_set1_pd(t.inv4)),
        _mm_set1_pd(t.x0));
    const __m128d py = _mm_sub_pd(
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(t.inv1), cx), _mm_set1_pd(t.rowY)), _mm_set1_pd(t.inv5)),
        _mm_set1_pd(t.y0));
    const __m128d b =
        _mm_add_pd(_mm_add_pd(_mm_mul_pd(px, _mm_set1_pd(t.dx)), _mm_mul_pd(py, _mm_set1_pd(t.dy))),
                   _mm_set1_pd(t.r0 * t.dr));
    const __m128d c =
        _mm_sub_pd(_mm_add_pd(_mm_mul_pd(px, px), _mm_mul_pd(py, py)), _mm_set1_pd(t.r0 * t.r0));
    // Where a s^2 - 2 b s + c has no real root, disc is negative and the square root is NaN. No
    // branch is needed here, because NaN fails the rootMin > 0 test in GreaterOf.
    const __m128d disc = _mm_sub_pd(_mm_mul_pd(b, b), _mm_mul_pd(_mm_set1_pd(t.a), c));
    const __m128d root = _mm_sqrt_pd(disc);
    const __m128d perRoot = _mm_div_pd(_mm_set1_pd(1), root);
    // The sign of a picks the greater root. With b = 5 and disc = 16, a = perA = 1 gives (5 + 4) *
    // 1 = 9 over 1, while a = perA = -1 gives (5 - 4) * -1 = -1 over -9.
    const __m128d s = _mm_mul_pd(t.a > 0 ? _mm_add_pd(b, root) : _mm_sub_pd(b, root), _mm_set1_pd(t.perA));
    Split(b, at0.b, at1.b);
    Split(disc, at0.disc, at1.disc);
    Split(root, at0.root, at1.root);
    Split(perRoot, at0.perRoot, at1.perRoot);
    Split(s, at0.sHi, at1.sHi);
}

// The slack and RootBounds of the greater root for two centres RootsOf
// found.
void GreaterOf(const RadialTerms& t, RadialCentre& at0, RadialCentre& at1) {
    const __m128d b = _mm_set_pd(at1.b, at0.b), root = _mm_set_pd(at1.root, at0.root);
    const __m128d perRoot = _mm_set_pd(at1.perRoot, at0.perRoot), s = _mm_set_pd(at1.sHi, at0.sHi);
    // The sign bit off: fabs.
    const __m128d bits = _mm_castsi128_pd(_mm_set1_epi64x(INT64_MAX));
    // An allowance for rounding, scaled by |b| + root rather than by s, since b and root can
    // nearly cancel and leave a small s with a comparatively large error.
    const __m128d slack = _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(1e-10), _mm_add_pd(_mm_and_pd(b, bits), root)),
                                     _mm_set1_pd(std::fabs(t.perA)));
    const __m128d h = _mm_set1_pd(t.spread), dr = _mm_set1_pd(t.dr), r0 = _mm_set1_pd(t.r0);
    const __m128d zero = _mm_setzero_pd();
    const __m128d r = _mm_add_pd(r0, _mm_mul_pd(s, dr));
    const __m128d rAbs = _mm_and_pd(r, bits);
    // The rate at which the root s changes per unit of movement of the point: radius at the root
    // divided by the square root of the discriminant.
    const __m128d grad = _mm_mul_pd(rAbs, perRoot);
    const __m128d rootMin = _mm_sub_pd(
        root,
        _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_set1_pd(2 * std::fabs(t.a)), grad), _mm_set1_pd(t.dLen)), h));
    const __m128d rMax = _mm_add_pd(rAbs, _mm_mul_pd(_mm_mul_pd(_mm_set1_pd(2 * std::fabs(t.dr)), grad), h));
    // Accepts the bound only if the rate stays below twice grad across the whole spread: rMax /
    // rootMin is the worst rate, and 1.9 leaves a margin under the 2 used in move. With root 4, r
    // 8, a 1, dLen 1 and dr 0, grad is 2; h = 0.05 gives rootMin 3.75 and 8 <= 14.25 passes, while
    // h = 0.5 gives rootMin 1.5 and 8 <= 5.7 fails.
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
    // Bit 0 of each mask belongs to at0 and bit 1 to at1. RootReach is handed lo and hi, so the
    // Splits above must come first; a lane that failed the test gets 0.
    at0.greater = okBits & 1 ? t.RootReach(rlBits & 1, ruBits & 1, at0.lo, at0.hi) : 0;
    at1.greater = okBits >> 1 & 1 ? t.RootReach(rlBits >> 1 & 1, ruBits >> 1 & 1, at1.lo, at1.hi) : 0;
}

}  // namespace

void RadialCentresPairs(const RadialTerms& t, const int64_t* x, size_t n, RadialCentre* at) {
    size_t i = 0;
    // Testing i + 1 < n instead of i < n - 1 keeps n = 0 from wrapping the unsigned count. For n =
    // 5 the pairs are (0, 1) and (2, 3), and entry 4 goes through Centre below.
    for (; i + 1 < n; i += 2) RootsOf(t, x[i], x[i + 1], at[i], at[i + 1]);
    // Reads the b, root, perRoot and sHi that RootsOf stored, so it must follow that loop and stop
    // at the same i.
    for (size_t k = 0; k < i; k += 2) GreaterOf(t, at[k], at[k + 1]);
    for (; i < n; ++i) at[i] = t.Centre(x[i]);
}
#endif

namespace {

// The row's curve through the columns of control points, at row weights
// bu.
void RowCurve(const Pt (*P)[4], const double bu[4], Pt q[4]) {
    // Collapses the 4 x 4 control points to four for this grid row, so each vertex along the row
    // then needs four weights instead of sixteen.
    for (int j = 0; j < 4; ++j) {
        q[j] = {0, 0};
        for (int i = 0; i < 4; ++i) {
            q[j].x += bu[i] * P[i][j].x;
            q[j].y += bu[i] * P[i][j].y;
        }
    }
}

}  // namespace

bool PatchGridScalar(const PatchGridIn& in, MeshVtx* grid, GridFixed* fixedOut, GridBounds* bounds) {
    const int n = in.n;
    const size_t side = static_cast<size_t>(n) + 1;
    const MeshVtx* col = in.col;
    bool fixed = true;
    for (int r = 0; r <= n; ++r) {
        // n must be at least 1, as n = 0 would make u 0 / 0. Row n gives exactly u = 1, so the
        // grid ends on the patch's edge.
        const double u = static_cast<double>(r) / n;
        double bu[4];
        Bern(u, bu);
        Pt q[4];
        RowCurve(in.P, bu, q);
        for (int c = 0; c <= n; ++c) {
            const double v = in.vs[c];
            const double* bv = in.bvs[c];
            const size_t k = static_cast<size_t>(r) * side + static_cast<size_t>(c);
            MeshVtx& g = grid[k];
            g.x = bv[0] * q[0].x + bv[1] * q[1].x + bv[2] * q[2].x + bv[3] * q[3].x;
            g.y = bv[0] * q[0].y + bv[1] * q[1].y + bv[2] * q[2].y + bv[3] * q[3].y;
            // Bilinear weights summing to 1, with corners 0 to 3 at (u, v) = (0, 0), (0, 1), (1,
            // 1) and (1, 0). For u = 0.25 and v = 0.5 they are 0.375, 0.375, 0.125 and 0.125.
            const double w0 = (1 - u) * (1 - v), w1 = (1 - u) * v, w2 = u * v, w3 = u * (1 - v);
            g.r = w0 * col[0].r + w1 * col[1].r + w2 * col[2].r + w3 * col[3].r;
            g.g = w0 * col[0].g + w1 * col[1].g + w2 * col[2].g + w3 * col[3].g;
            g.b = w0 * col[0].b + w1 * col[1].b + w2 * col[2].b + w3 * col[3].b;
            // After one vertex fails to snap, the rest still get their positions and colours, but
            // fixedOut and bounds stay incomplete; callers may use those two only when the result
            // is true.
            if (!fixed) continue;
            GridFixed& f = fixedOut[k];
            fixed = SnapGrid(g, f);
            if (!fixed || !bounds) continue;
            constexpr int64_t half = kFixedUnit / 2;
            GridBounds& b = bounds[k];
            b.lo[0] = f.fx;
            b.lo[1] = f.fy;
            b.hi[0] = f.cx;
            b.hi[1] = f.cy;
            // Cell centres lie half a unit in, so first is the lowest cell whose centre is at or
            // beyond the vertex and last the highest at or before it. With a unit of 256, q = 640
            // gives 2 for both, and q = 700 gives 3 and 2.
            b.first[0] = static_cast<double>(CeilFixed(f.qx - half));
            b.first[1] = static_cast<double>(CeilFixed(f.qy - half));
            b.last[0] = static_cast<double>(FloorFixed(f.qx - half));
            b.last[1] = static_cast<double>(FloorFixed(f.qy - half));
        }
    }
    return fixed;
}

#ifdef ZORVA_SHADING_SSE2
// Unlike PatchGridScalar this form writes bounds unconditionally, so bounds must not be null. The
// paired stores also rely on x and y, r and g, and qx and qy being neighbours in their structs.
bool PatchGridPairs(const PatchGridIn& in, MeshVtx* grid, GridFixed* fixedOut, GridBounds* bounds) {
    const int n = in.n;
    const size_t side = static_cast<size_t>(n) + 1;
    const MeshVtx* col = in.col;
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
        RowCurve(in.P, bu, q);
        const __m128d q0 = _mm_set_pd(q[0].y, q[0].x), q1 = _mm_set_pd(q[1].y, q[1].x);
        const __m128d q2 = _mm_set_pd(q[2].y, q[2].x), q3 = _mm_set_pd(q[3].y, q[3].x);
        const __m128d su = _mm_set1_pd(1 - u), uu = _mm_set1_pd(u);
        MeshVtx* g = grid + static_cast<size_t>(r) * side;
        GridFixed* gf = fixedOut + static_cast<size_t>(r) * side;
        GridBounds* gb = bounds + static_cast<size_t>(r) * side;
        for (int c = 0; c <= n; ++c, ++g, ++gf, ++gb) {
            const double* bv = in.bvs[c];
            // The terms are added in the same order as in PatchGridScalar; regrouping
            // floating-point sums could change the last bits and so the snapped vertex.
            __m128d xy = _mm_mul_pd(_mm_set1_pd(bv[0]), q0);
            xy = _mm_add_pd(xy, _mm_mul_pd(_mm_set1_pd(bv[1]), q1));
            xy = _mm_add_pd(xy, _mm_mul_pd(_mm_set1_pd(bv[2]), q2));
            xy = _mm_add_pd(xy, _mm_mul_pd(_mm_set1_pd(bv[3]), q3));
            _mm_storeu_pd(&g->x, xy);
            const __m128d v = _mm_set1_pd(in.vs[c]), sv = _mm_sub_pd(one, v);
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
            // SnapGrid: both within reach (NaN is not), then snapped half
            // away from zero and the cells found as CellsOf does.
            if (_mm_movemask_pd(_mm_cmplt_pd(_mm_and_pd(xy, noSign), reach)) != 3) {
                // Must be decided before the conversions below, which yield INT32_MIN for values
                // outside 32 bits.
                fixed = false;
                continue;
            }
            const __m128d s = _mm_mul_pd(xy, unit);
            const __m128d neg = _mm_cmplt_pd(s, zero);
            const __m128d half = _mm_or_pd(_mm_and_pd(neg, minusHalf), _mm_andnot_pd(neg, plusHalf));
            const __m128i qi = _mm_cvttpd_epi32(_mm_add_pd(s, half));
            const __m128i t = _mm_cvttpd_epi32(xy);
            const __m128d tf = _mm_cvtepi32_pd(t);
            // Shuffle 0x08 gathers the low halves of the two 64-bit masks into the first two
            // 32-bit lanes. A true mask is -1, so t + below is the floor and t - above the ceiling
            // of the unsnapped position.
            const __m128i below = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmplt_pd(xy, tf)), 0x08);
            const __m128i above = _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpgt_pd(xy, tf)), 0x08);
            // A vertex snapped onto a cell boundary takes its cells from the unsnapped position.
            // For 2.999, q is 768 and the cells are 2 and 3, where q >> 8 would say 3; exactly 3.0
            // gives 3 and 3.
            const __m128i whole = _mm_cmpeq_epi32(_mm_and_si128(qi, low), _mm_setzero_si128());
            const __m128i loq = _mm_srai_epi32(qi, 8);
            const __m128i lo =
                _mm_or_si128(_mm_and_si128(whole, _mm_add_epi32(t, below)), _mm_andnot_si128(whole, loq));
            const __m128i hi = _mm_or_si128(_mm_and_si128(whole, _mm_sub_epi32(t, above)),
                                            _mm_andnot_si128(whole, _mm_add_epi32(loq, ones)));
            _mm_storeu_pd(&gf->x, xy);
            _mm_storel_epi64(reinterpret_cast<__m128i*>(&gf->qx), qi);
            // Interleaves to low x, high x, low y, high y, which fixes the field order fx, cx, fy,
            // cy in GridFixed.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(&gf->fx), _mm_unpacklo_epi32(lo, hi));
            // CeilFixed and FloorFixed of q - half, the centres' reach.
            const __m128i qh = _mm_sub_epi32(qi, halfStep);
            // These aligned stores need lo, hi, first and last on 16-byte boundaries.
            _mm_store_pd(gb->lo, _mm_cvtepi32_pd(lo));
            _mm_store_pd(gb->hi, _mm_cvtepi32_pd(hi));
            // The arithmetic shift rounds down, so negating before and after rounds up: 572
            // becomes -572, then -3, then 3.
            _mm_store_pd(gb->first, _mm_cvtepi32_pd(_mm_sub_epi32(
                                        _mm_setzero_si128(),
                                        _mm_srai_epi32(_mm_sub_epi32(_mm_setzero_si128(), qh), 8))));
            _mm_store_pd(gb->last, _mm_cvtepi32_pd(_mm_srai_epi32(qh, 8)));
        }
    }
    return fixed;
}
#endif

void OpaqueCellsScalar(const uint8_t* p, uint8_t* out, size_t n) {
    for (size_t c = 0; c < n; ++c, p += 4, out += 4) {
        // Byte 3 serves only as a mark: zero leaves the output cell as it was, and any other value
        // paints it fully opaque. So 10, 20, 30, 1 becomes 30, 20, 10, 255.
        if (p[3] == 0) continue;
        out[0] = p[2];
        out[1] = p[1];
        out[2] = p[0];
        out[3] = 255;
    }
}

#ifdef ZORVA_SHADING_SSE2
void OpaqueCellsQuads(const uint8_t* p, uint8_t* out, size_t n) {
    const __m128i lowByte = _mm_set1_epi32(0xff), midByte = _mm_set1_epi32(0xff00);
    const __m128i markByte = _mm_set1_epi32(static_cast<int>(0xff000000u));
    size_t c = 0;
    for (; c + 4 <= n; c += 4, p += 16, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i blank = _mm_cmpeq_epi32(_mm_and_si128(v, markByte), _mm_setzero_si128());
        const __m128i turned = _mm_or_si128(
            _mm_or_si128(_mm_slli_epi32(_mm_and_si128(v, lowByte), 16), _mm_and_si128(v, midByte)),
            _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), lowByte), markByte));
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(out));
        // Blank cells get their old bytes written back, so all 16 output bytes are rewritten and
        // no other thread may be writing to this group meanwhile.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                         _mm_or_si128(_mm_and_si128(blank, old), _mm_andnot_si128(blank, turned)));
    }
    // p and out have already moved past the full groups, so only the last zero to three cells
    // remain.
    OpaqueCellsScalar(p, out, n - c);
}
#endif

}  // namespace zorva::shading
