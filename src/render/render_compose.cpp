/*
 * Composites paint onto the surface's pixels from sub-pixel coverage. Coverage adds the runs of
 * one output row into a weight per pixel, plus colour sums when the paint varies, and FlushRow
 * then composites the touched pixels and zeroes the buffers for the next row. Opaque and plain
 * translucent paint take short paths there; masks, blend modes and knockout backdrops go through
 * ComposePx, which calls BlendOver for the blending. Pixels are stored blue, green, red, alpha,
 * while the blend arithmetic works in red, green, blue order.
 */
#include "render/render_compose.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/number_text.h"

namespace zorva {

namespace {

uint8_t ToByte(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return static_cast<uint8_t>(RoundHalfEven(v * 255.0));
}

// The factors add up to 1, so adding the same amount to all three channels raises the result by
// just that amount. NS_SetLum relies on this.
double Lum(const double c[3]) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

// Stretches the channels so that the smallest is 0 and the largest s, with the middle one in
// proportion: {0.2, 0.6, 0.4} with s = 0.8 becomes {0, 0.8, 0.4}. This changes the luminance, so
// callers set that afterwards.
void SetSat(double c[3], double s) {
    int hi = 0, lo = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[hi]) hi = i;
        if (c[i] < c[lo]) lo = i;
    }
    // A grey has no spread to scale. Leaving here avoids a division by zero and also keeps hi and
    // lo distinct below, without which 3 - hi - lo would not be the remaining index.
    if (c[hi] == c[lo]) {
        c[0] = c[1] = c[2] = 0;
        return;
    }
    const int mid = 3 - hi - lo;
    const double range = c[hi] - c[lo];
    // Must come before c[lo] is overwritten, because it still reads the old minimum.
    c[mid] = (c[mid] - c[lo]) * s / range;
    c[hi] = s;
    c[lo] = 0;
}

double Sat(const double c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

}  // namespace

// Blends one channel of source s and backdrop d, independently of the others. Results outside [0,
// 1], which the divisions can give, are clamped by ToByte.
uint8_t BlendChan(int32_t mode, uint8_t s, uint8_t d) {
    const double cs = s / 255.0, cb = d / 255.0;
    double v;
    switch (mode) {
        // A zero source gives 0 whatever the backdrop, which also avoids the division. For s = 128
        // and d = 192 the result is 1 - 63/128, about 0.508, byte 129.
        case 3:
            v = cs <= 0 ? 0 : 1 - (1 - cb) / cs;
            break;
        case 4:
            v = cs >= 1 ? 1 : cb / (1 - cs);
            break;
        case 5:
            v = std::min(cs, cb);
            break;
        case 6:
            v = std::fabs(cs - cb);
            break;
        case 7:
            v = cs + cb - 2 * cs * cb;
            break;
        // The same two formulas as case 13, but chosen by the source instead of the backdrop. With
        // s = 64 and d = 200 this case gives 100 and case 13 gives 173.
        case 8:
            v = cs <= 0.5 ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
            break;
        case 10:
            v = std::max(cs, cb);
            break;
        case 12:
            v = cs * cb;
            break;
        case 13:
            v = cb <= 0.5 ? 2 * cs * cb : 1 - 2 * (1 - cs) * (1 - cb);
            break;
        case 15:
            v = cs + cb - cs * cb;
            break;
        case 16: {
            if (cs <= 0.5) {
                v = cb - (1 - 2 * cs) * cb * (1 - cb);
            } else {
                // The two curves meet at cb = 0.25, where both give 0.5, so there is no step in
                // the result.
                const double dd = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
                v = cb + (2 * cs - 1) * (dd - cb);
            }
            break;
        }
        // Other modes return the source unchanged. The modes that need all three channels at once
        // would end here too, so BlendOver handles them before calling this.
        default:
            return s;
    }
    return ToByte(v);
}

// Shifts the colour to luminance l, then pulls channels outside [0, 1] towards the grey of that
// luminance, which keeps l. {1, 0, 0} with l = 0.59 shifts to {1.29, 0.29, 0.29} and ends near {1,
// 0.414, 0.414}.
void NS_SetLum(double c[3], double l) {
    const double delta = l - Lum(c);
    for (int i = 0; i < 3; ++i) c[i] += delta;
    const double m = Lum(c);
    const double n = std::min({c[0], c[1], c[2]});
    const double x = std::max({c[0], c[1], c[2]});
    if (n < 0) {
        for (int i = 0; i < 3; ++i) c[i] = (m - n != 0) ? m + (c[i] - m) * m / (m - n) : m;
    }
    if (x > 1) {
        for (int i = 0; i < 3; ++i) c[i] = (x - m != 0) ? m + (c[i] - m) * (1 - m) / (x - m) : m;
    }
}

namespace {

// The source at alpha over the pixel dst, by the blend mode, into out
// (blue, green, red, alpha).
void BlendOver(const Surface& surf, const uint8_t* dst, const PaintSource& src, const uint8_t sb[3], double alpha,
               uint8_t out[4]) {
    uint8_t res[3];  // red, green, blue
    const uint8_t db[3] = {dst[2], dst[1], dst[0]};
    const uint8_t da = dst[3];
    // Over white (black) the backdrop is its colour without the white
    // (black) beneath it.
    uint8_t bb[3] = {db[0], db[1], db[2]};
    // Blend modes up to 1 never read the backdrop colour, and at alpha 255 nothing beneath shows,
    // so both skip the recovery. Over white, a channel of 191 at alpha 128 recovers as 1 - 64/128
    // = 0.5, byte 128.
    const bool partial = (surf.overWhite || surf.overBlack) && src.blend > 1 && da < 255;
    if (partial && da > 0) {
        for (int i = 0; i < 3; ++i)
            bb[i] = surf.overWhite ? ToByte(1 - (255 - db[i]) / static_cast<double>(da))
                                   : ToByte(db[i] / static_cast<double>(da));
    }
    // With nothing painted beneath there is no backdrop to blend with, so the source colour is
    // taken as it is.
    if (src.blend <= 1 || (partial && da == 0)) {
        std::copy(sb, sb + 3, res);
    } else if (src.blend == 2 || src.blend == 9 || src.blend == 11 || src.blend == 14) {
        double cs[3], cb[3];
        for (int i = 0; i < 3; ++i) {
            cs[i] = sb[i] / 255.0;
            cb[i] = bb[i] / 255.0;
        }
        double c[3];
        // In modes 9 and 14 SetSat runs before NS_SetLum, since it moves the luminance and would
        // undo the other order.
        if (src.blend == 9) {
            std::copy(cs, cs + 3, c);
            SetSat(c, Sat(cb));
            NS_SetLum(c, Lum(cb));
        } else if (src.blend == 14) {
            std::copy(cb, cb + 3, c);
            SetSat(c, Sat(cs));
            NS_SetLum(c, Lum(cb));
        } else if (src.blend == 11) {
            std::copy(cb, cb + 3, c);
            NS_SetLum(c, Lum(cs));
        } else {
            std::copy(cs, cs + 3, c);
            NS_SetLum(c, Lum(cb));
        }
        for (int i = 0; i < 3; ++i) res[i] = ToByte(c[i]);
    } else {
        for (int i = 0; i < 3; ++i) res[i] = BlendChan(src.blend, sb[i], bb[i]);
    }
    // For example, a backdrop alpha of 128, source 200 and blended value 100 give (127 * 200 + 128
    // * 100) / 255, about 150.
    if (partial && da > 0) {
        // Where the backdrop is partly painted the source shows through the
        // rest: (1 - ab) * Cs + ab * B(Cb, Cs).
        for (int i = 0; i < 3; ++i)
            res[i] = static_cast<uint8_t>(RoundHalfEven(((255 - da) * sb[i] + da * res[i]) / 255.0));
    }
    if (alpha >= 0.999) {
        out[0] = res[2];
        out[1] = res[1];
        out[2] = res[0];
    } else {
        // Mixes with the stored channel db, not the recovered bb, because the pixel keeps the
        // white or black beneath it in its colour.
        for (int i = 0; i < 3; ++i)
            out[2 - i] = static_cast<uint8_t>(RoundHalfEven(res[i] * alpha + db[i] * (1 - alpha)));
    }
    // Alpha grows by the source's share of what was still open: 100 under alpha 0.6 becomes 100 *
    // 0.4 + 153 = 193.
    out[3] = static_cast<uint8_t>(
        std::clamp<int64_t>(RoundHalfEven((da / 255.0 * (1 - alpha) + alpha) * 255.0), 0, 255));
}

bool HasMask(const Surface& surf, const PaintSource& src) {
    (void)surf;
    return src.softMask != nullptr;
}

// The size check matters because the backdrop is indexed by the surface's cell. One of another
// size is ignored, and the paint composites over the pixel itself.
bool HasBackdrop(const Surface& surf, const PaintSource& src) {
    return src.knockout && src.backdrop != nullptr && src.backdrop->size() == surf.Cells() * 4;
}

}  // namespace

// A soft mask does not count against this: ComposePx only scales alpha by it and still takes the
// normal branch.
bool ComposesPlainNormal(const Surface& surf, const PaintSource& src) {
    return !HasBackdrop(surf, src) && src.blend <= 1;
}

void ComposePx(Surface& surf, size_t cell, const PaintSource& src, uint8_t r, uint8_t g, uint8_t b,
               uint32_t weight) {
    if (weight == 0 || cell >= surf.Cells()) return;
    weight = std::min(weight, kFullWeight);
    double alpha = src.alpha;
    if (HasMask(surf, src)) {
        // The mask is looked up in device coordinates, so the cell is split into column and row
        // and moved by the surface's origin.
        const size_t w = static_cast<size_t>(surf.w);
        alpha = src.softMask->At(int64_t{surf.x0} + static_cast<int64_t>(cell % w),
                                 int64_t{surf.y0} + static_cast<int64_t>(cell / w)) *
                alpha / 255.0;
    }
    uint8_t* out = surf.px.data() + cell * 4;
    const bool useBackdrop = HasBackdrop(surf, src);
    const double cover = static_cast<double>(weight) / kFullWeight;
    const uint8_t sb[3] = {r, g, b};
    if (!useBackdrop && src.blend <= 1) {
        // Normal over the pixel itself: the covered part of it at alpha.
        const double a = alpha * cover;
        // The limit is divided by the sub-pixels in a pixel, so a faint paint that covers a single
        // one is not dropped for its small coverage.
        if (a <= 0.001 / kSub / kSub) return;
        const uint8_t da = out[3];
        for (int i = 0; i < 3; ++i)
            out[2 - i] = static_cast<uint8_t>(RoundHalfEven(sb[i] * a + out[2 - i] * (1 - a)));
        out[3] = static_cast<uint8_t>(
            std::clamp<int64_t>(RoundHalfEven((da / 255.0 * (1 - a) + a) * 255.0), 0, 255));
        return;
    }
    // The covered part becomes the source composited over the backdrop (or
    // the pixel), the rest keeps the pixel.
    const uint8_t* dst = useBackdrop ? src.backdrop->data() + cell * 4 : out;
    uint8_t full[4];
    if (alpha <= 0.001) {
        // An invisible knockout source still has an effect: it puts the backdrop back in place of
        // what was painted since.
        if (!useBackdrop) return;
        std::copy(dst, dst + 4, full);
    } else {
        BlendOver(surf, dst, src, sb, alpha, full);
    }
    if (weight == kFullWeight) {
        std::copy(full, full + 4, out);
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<uint8_t>(RoundHalfEven(full[i] * cover + out[i] * (1 - cover)));
}

Coverage::Coverage(Surface& surf, const PaintSource& src, bool varying)
    : surf_(surf), src_(src), varying_(varying) {
    subX0_ = surf.SubX0();
    subW_ = int64_t{surf.w} * kSub;
    const bool plain = !HasMask(surf, src) && !HasBackdrop(surf, src) && src.blend <= 1;
    // An invisible paint still takes its buffers, so that every entry point
    // may write into them; it composites nothing.
    nothing_ = plain && !(src.alpha > 0.001);
    simpleNormal_ = plain && !nothing_;
    opaqueNormal_ = simpleNormal_ && src.alpha >= 0.999;
    const size_t w = static_cast<size_t>(std::max(surf.w, 0)) + 1;
    // The buffer only grows and is not cleared here, so each use must leave it zeroed, as FlushRow
    // does. The pointer is taken after the resize, which may move the storage.
    if (rows_->weight.size() < w) rows_->weight.resize(w, 0);
    weight_ = rows_->weight.data();
    if (varying_) {
        if (rows_->sums.size() < w * 3) rows_->sums.resize(w * 3, 0);
        sums_ = rows_->sums.data();
    }
}

Coverage::~Coverage() { Finish(); }

void Coverage::Span(int32_t y, int32_t x0, int32_t x1) {
    if (nothing_ || !Row(y)) return;
    // Makes the inclusive device columns a half-open run relative to the surface, cut to its
    // width. The 64-bit sums keep x1 + 1 from overflowing.
    const int64_t a = std::max<int64_t>(int64_t{x0} - subX0_, 0);
    const int64_t b = std::min<int64_t>(int64_t{x1} + 1 - subX0_, subW_);
    AddRun(a, b, 1);
}

// Adds columns a up to b, already cut to the surface, for the given number of sub-rows at once. An
// empty run returns before it can disturb lo_ and hi_.
void Coverage::AddRun(int64_t a, int64_t b, uint32_t rows) {
    if (a >= b) return;
    AddSubRun(weight_, a, b, 255 * rows);
    const int32_t c0 = static_cast<int32_t>(a / kSub), c1 = static_cast<int32_t>((b - 1) / kSub);
    lo_ = std::min(lo_, c0);
    hi_ = std::max(hi_, c1);
    if (!varying_) return;
    // The run's share of each pixel in the source's own colour.
    const uint32_t colour[3] = {src_.r, src_.g, src_.b};
    for (int32_t c = c0; c <= c1; ++c) {
        // Sub-pixels of the run that fall in column c. The sums carry the same factor 255 * rows
        // as the weights, so dividing one by the other gives the mean colour.
        const int64_t n = std::min<int64_t>(b, int64_t{c + 1} * kSub) - std::max<int64_t>(a, int64_t{c} * kSub);
        for (int k = 0; k < 3; ++k)
            sums_[static_cast<size_t>(c) * 3 + k] += colour[k] * 255 * rows * static_cast<uint32_t>(n);
    }
}

void Coverage::Block(int32_t y0, int32_t y1, int32_t x0, int32_t x1) {
    if (nothing_) return;
    const int64_t a = std::max<int64_t>(int64_t{x0} - subX0_, 0);
    const int64_t b = std::min<int64_t>(int64_t{x1} + 1 - subX0_, subW_);
    const int64_t ya = std::max<int64_t>(y0, surf_.SubY0()), yb = std::min<int64_t>(int64_t{y1} + 1, surf_.SubY1());
    if (a >= b || ya >= yb) return;
    // Columns every sub-pixel of which the block covers.
    const int64_t full0 = (a + kSub - 1) / kSub, full1 = b / kSub;
    const uint8_t colour[4] = {src_.b, src_.g, src_.r, 255};
    uint32_t packed;
    std::memcpy(&packed, colour, 4);
    for (int64_t r = FloorDivSub(ya); r <= FloorDivSub(yb - 1); ++r) {
        const int64_t from = std::max(ya, r * kSub), to = std::min(yb, (r + 1) * kSub);
        Row(static_cast<int32_t>(from));
        // Direct writing needs all sub-rows, one opaque colour and a row with nothing gathered yet
        // (lo_ > hi_); otherwise the block is added as weight like any run.
        const bool whole = to - from == kSub && opaqueNormal_ && !varying_ && lo_ > hi_ && full0 < full1;
        if (!whole) {
            AddRun(a, b, static_cast<uint32_t>(to - from));
            continue;
        }
        // Nothing else on this row yet: covered pixels take the colour, the
        // ends go through the sums.
        AddRun(a, full0 * kSub, kSub);
        // Pixels between the two ends keep weight 0, so the flush passes over them although they
        // lie between lo_ and hi_.
        AddRun(full1 * kSub, b, kSub);
        uint8_t* px = surf_.px.data() + (static_cast<size_t>(row_) * static_cast<size_t>(surf_.w)) * 4;
        for (int64_t c = full0; c < full1; ++c) std::memcpy(px + static_cast<size_t>(c) * 4, &packed, 4);
    }
}

void Coverage::FlushOpaque(uint8_t* px, int32_t lo, int32_t hi) {
    // One colour at full alpha: a pixel covered whole takes the colour, one
    // covered in part the mean of its sub-pixels (truncated, as below).
    const uint8_t full[4] = {src_.b, src_.g, src_.r, 255};
    uint32_t packed;
    std::memcpy(&packed, full, 4);
    const uint32_t sr = src_.r, sg = src_.g, sb = src_.b;
    for (int32_t c = lo; c <= hi; ++c) {
        const uint32_t w = weight_[c];
        if (w == 0) continue;
        // Cleared before either way of writing, so the buffer is zero again for the next row.
        weight_[c] = 0;
        uint8_t* p = px + static_cast<size_t>(c) * 4;
        if (w >= kFullWeight) {
            std::memcpy(p, &packed, 4);
            continue;
        }
        CoverOpaque(p, sr * w, sg * w, sb * w, w);
    }
}

void Coverage::FlushRow() {
    if (lo_ > hi_) return;
    // The bounds are copied and reset to the empty state first, so that every way out below leaves
    // the row ready for new runs.
    const int32_t lo = lo_, hi = hi_;
    lo_ = INT32_MAX;
    hi_ = INT32_MIN;
    // A row that is not painted must still be zeroed, or its weights would leak into a later one.
    if (nothing_ || row_ < 0 || row_ >= surf_.h) {
        std::fill(weight_ + lo, weight_ + hi + 1, 0u);
        if (varying_) std::fill(sums_ + lo * 3, sums_ + (hi + 1) * 3, 0u);
        return;
    }
    const size_t rowCell = static_cast<size_t>(row_) * static_cast<size_t>(surf_.w);
    uint8_t* px = surf_.px.data() + rowCell * 4;
    if (opaqueNormal_ && !varying_) {
        FlushOpaque(px, lo, hi);
        return;
    }
    for (int32_t c = lo; c <= hi; ++c) {
        // Overlapping runs can add up to more than a whole pixel, so the weight is capped.
        const uint32_t w = std::min(weight_[c], kFullWeight);
        weight_[c] = 0;
        uint32_t s[3] = {0, 0, 0};
        if (varying_) {
            uint32_t* sum = sums_ + static_cast<size_t>(c) * 3;
            for (int k = 0; k < 3; ++k) s[k] = sum[k];
            sum[0] = sum[1] = sum[2] = 0;
        }
        if (w == 0) continue;
        if (!varying_) {
            s[0] = src_.r * w;
            s[1] = src_.g * w;
            s[2] = src_.b * w;
        }
        uint8_t* p = px + static_cast<size_t>(c) * 4;
        if (opaqueNormal_) {
            CoverOpaque(p, s[0], s[1], s[2], w);
            continue;
        }
        // The samples' mean colour over the covered part.
        const auto mean = [w](uint32_t v) { return static_cast<uint8_t>(std::min<uint32_t>((v + w / 2) / w, 255)); };
        const uint8_t r = mean(s[0]), g = mean(s[1]), b = mean(s[2]);
        // With no mask, blend mode or backdrop, coverage simply scales alpha: a half-covered pixel
        // at alpha 0.5 is painted at 0.25.
        if (simpleNormal_) {
            CoverTranslucent(p, r, g, b, src_.alpha * w / kFullWeight);
            continue;
        }
        ComposePx(surf_, rowCell + static_cast<size_t>(c), src_, r, g, b, w);
    }
}

}  // namespace zorva
