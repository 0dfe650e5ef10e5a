/*
 * Fits a form's transformed box onto an annotation rectangle and writes the operators that paint
 * it there. PlaceAppearanceH works out the scale and offset, and AppendPlacedFormCallH prints them
 * as the operands of cm. The two share no state: the caller carries the placement across and must
 * handle nullopt before it asks for the text.
 */
#include "render/assembly/annot_placement.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "foundation/number_text.h"

namespace zorva {

namespace {

// With plain set, a text that came out with an 'e' is dropped and the number written again: at
// precision 6, 0.00001 gives 1e-05 and takes the second path.
void AppendNumber(std::string& out, double v, int precision, bool plain) {
    char text[64];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::general, precision);
    const bool written = ec == std::errc();
    if (written && !(plain && std::find(text, end, 'e') != end)) {
        out.append(text, end);
        return;
    }
    // Content syntax has no exponents.
    if (!plain) return;
    char digits[kContentNumberChars];
    out.append(digits, WriteContentNumber(digits, v));
}

}  // namespace

std::optional<AppearancePlacement> PlaceAppearanceH(const std::array<double, 4>& bbox,
                                                    const std::array<double, 6>& m,
                                                    const std::array<double, 4>& rect) {
    // The limits start inside out so that the first corner replaces them. All four corners count,
    // since a rotating matrix can make any of them the extreme: box 0 0 10 20 under 0 1 -1 0 0 0
    // spans -20 to 0 across and 0 to 10 up.
    double tx1 = 1e30, ty1 = 1e30, tx2 = -1e30, ty2 = -1e30;
    for (const auto& [x, y] : {std::pair{bbox[0], bbox[1]}, std::pair{bbox[2], bbox[1]},
                               std::pair{bbox[0], bbox[3]}, std::pair{bbox[2], bbox[3]}}) {
        const double px = m[0] * x + m[2] * y + m[4];
        const double py = m[1] * x + m[3] * y + m[5];
        tx1 = std::min(tx1, px);
        ty1 = std::min(ty1, py);
        tx2 = std::max(tx2, px);
        ty2 = std::max(ty2, py);
    }
    const double tw = tx2 - tx1, th = ty2 - ty1;
    // Both extents are divisors below.
    if (tw == 0 || th == 0) return std::nullopt;
    const double rx1 = std::min(rect[0], rect[2]), rx2 = std::max(rect[0], rect[2]);
    const double ry1 = std::min(rect[1], rect[3]), ry2 = std::max(rect[1], rect[3]);
    AppearancePlacement p;
    // That 20 by 10 box on rectangle 100 100 140 120 gives sx = 40 / 20 = 2, sy = 20 / 10 = 2, e =
    // 100 + 2 * 20 = 140 and f = 100.
    p.sx = (rx2 - rx1) / tw;
    p.sy = (ry2 - ry1) / th;
    p.e = rx1 - p.sx * tx1;
    p.f = ry1 - p.sy * ty1;
    // A box or rectangle of NaN or infinite numbers places nothing rather
    // than give a matrix the content reader cannot take.
    for (double v : {p.sx, p.sy, p.e, p.f})
        if (!std::isfinite(v)) return std::nullopt;
    return p;
}

void AppendPlacedFormCallH(std::string& out, const AppearancePlacement& p, std::string_view name,
                           int precision, bool plain) {
    // The leading space parts the call from whatever out ends with, and q and Q keep the cm from
    // reaching later content.
    out += " q ";
    AppendNumber(out, p.sx, precision, plain);
    out += " 0 0 ";
    AppendNumber(out, p.sy, precision, plain);
    out += ' ';
    AppendNumber(out, p.e, precision, plain);
    out += ' ';
    AppendNumber(out, p.f, precision, plain);
    out += " cm /";
    out += name;
    out += " Do Q";
}

}  // namespace zorva
