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

double Lum(const double c[3]) { return 0.3 * c[0] + 0.59 * c[1] + 0.11 * c[2]; }

void SetSat(double c[3], double s) {
    int hi = 0, lo = 0;
    for (int i = 1; i < 3; ++i) {
        if (c[i] > c[hi]) hi = i;
        if (c[i] < c[lo]) lo = i;
    }
    if (c[hi] == c[lo]) {
        c[0] = c[1] = c[2] = 0;
        return;
    }
    const int mid = 3 - hi - lo;
    const double range = c[hi] - c[lo];
    c[mid] = (c[mid] - c[lo]) * s / range;
    c[hi] = s;
    c[lo] = 0;
}

double Sat(const double c[3]) { return std::max({c[0], c[1], c[2]}) - std::min({c[0], c[1], c[2]}); }

}  // namespace

uint8_t BlendChan(int32_t mode, uint8_t s, uint8_t d) {
    const double cs = s / 255.0, cb = d / 255.0;
    double v;
    switch (mode) {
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
                const double dd = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
                v = cb + (2 * cs - 1) * (dd - cb);
            }
            break;
        }
        default:
            return s;
    }
    return ToByte(v);
}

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

void BlendPx(Surface& surf, int32_t x, int32_t y, const PaintSource& src) {
    const int64_t px = static_cast<int64_t>(x) - surf.x0, py = static_cast<int64_t>(y) - surf.y0;
    if (px < 0 || py < 0 || px >= surf.w || py >= surf.h) return;
    const size_t cell = static_cast<size_t>(px) + static_cast<size_t>(py) * static_cast<size_t>(surf.w);
    const size_t total = static_cast<size_t>(surf.w) * static_cast<size_t>(surf.h);
    double alpha = src.alpha;
    if (src.softMask != nullptr && src.softMask->size() == total)
        alpha = (*src.softMask)[cell] * alpha / 255.0;
    uint8_t* out = surf.px.data() + cell * 4;
    const bool useBackdrop = src.knockout && src.backdrop != nullptr && src.backdrop->size() == total * 4;
    const uint8_t* dst = useBackdrop ? src.backdrop->data() + cell * 4 : out;
    if (alpha <= 0.001) {
        if (useBackdrop) std::copy(dst, dst + 4, out);
        return;
    }
    uint8_t res[3];  // red, green, blue
    const uint8_t db[3] = {dst[2], dst[1], dst[0]};
    const uint8_t sb[3] = {src.r, src.g, src.b};
    const uint8_t da = dst[3];
    // Over white (black) the backdrop is its colour without the white
    // (black) beneath it.
    uint8_t bb[3] = {db[0], db[1], db[2]};
    const bool partial = (surf.overWhite || surf.overBlack) && src.blend > 1 && da < 255;
    if (partial && da > 0) {
        for (int i = 0; i < 3; ++i)
            bb[i] = surf.overWhite ? ToByte(1 - (255 - db[i]) / static_cast<double>(da))
                                   : ToByte(db[i] / static_cast<double>(da));
    }
    if (src.blend <= 1 || (partial && da == 0)) {
        std::copy(sb, sb + 3, res);
    } else if (src.blend == 2 || src.blend == 9 || src.blend == 11 || src.blend == 14) {
        double cs[3], cb[3];
        for (int i = 0; i < 3; ++i) {
            cs[i] = sb[i] / 255.0;
            cb[i] = bb[i] / 255.0;
        }
        double c[3];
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
        for (int i = 0; i < 3; ++i)
            out[2 - i] = static_cast<uint8_t>(RoundHalfEven(res[i] * alpha + db[i] * (1 - alpha)));
    }
    out[3] = static_cast<uint8_t>(
        std::clamp<int64_t>(RoundHalfEven((da / 255.0 * (1 - alpha) + alpha) * 255.0), 0, 255));
}

RunPainter::RunPainter(Surface& surf, const PaintSource& src) : surf_(surf), src_(src) {
    const size_t total = static_cast<size_t>(surf.w) * static_cast<size_t>(surf.h);
    const bool mask = src.softMask != nullptr && src.softMask->size() == total;
    const bool ko = src.knockout && src.backdrop != nullptr && src.backdrop->size() == total * 4;
    if (mask || ko || src.blend > 1) return;
    if (!(src.alpha > 0.001)) {
        nothing_ = true;
        return;
    }
    simpleNormal_ = true;
    opaqueNormal_ = src.alpha >= 0.999;
    if (opaqueNormal_) return;
    const uint8_t s[3] = {src.b, src.g, src.r};
    for (int c = 0; c < 3; ++c)
        for (int d = 0; d < 256; ++d)
            mix_[c][d] = static_cast<uint8_t>(RoundHalfEven(s[c] * src.alpha + d * (1 - src.alpha)));
    for (int d = 0; d < 256; ++d)
        alphaMix_[d] = static_cast<uint8_t>(
            std::clamp<int64_t>(RoundHalfEven((d / 255.0 * (1 - src.alpha) + src.alpha) * 255.0), 0, 255));
}

void RunPainter::Run(int32_t y, int32_t x0, int32_t x1) {
    if (nothing_) return;
    if (!simpleNormal_) {
        for (int32_t x = x0; x <= x1; ++x) BlendPx(surf_, x, y, src_);
        return;
    }
    const int64_t py = static_cast<int64_t>(y) - surf_.y0;
    int64_t a = static_cast<int64_t>(x0) - surf_.x0, b = static_cast<int64_t>(x1) - surf_.x0;
    if (py < 0 || py >= surf_.h) return;
    a = std::max<int64_t>(a, 0);
    b = std::min<int64_t>(b, surf_.w - 1);
    if (a > b) return;
    uint8_t* p = surf_.px.data() + (static_cast<size_t>(py) * static_cast<size_t>(surf_.w) + a) * 4;
    uint8_t* end = p + static_cast<size_t>(b - a + 1) * 4;
    if (opaqueNormal_) {
        const uint8_t px[4] = {src_.b, src_.g, src_.r, 255};
        uint32_t v;
        std::memcpy(&v, px, 4);
        for (; p < end; p += 4) std::memcpy(p, &v, 4);
        return;
    }
    for (; p < end; p += 4) {
        p[0] = mix_[0][p[0]];
        p[1] = mix_[1][p[1]];
        p[2] = mix_[2][p[2]];
        p[3] = alphaMix_[p[3]];
    }
}

}  // namespace zorva
