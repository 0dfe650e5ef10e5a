// Text-markup appearances: a highlight fills each quadrilateral and is
// multiplied with the page so the text beneath stays readable; underline,
// strike-out and squiggly stroke along each quadrilateral's base.

#include <algorithm>
#include <cmath>
#include <string>

#include "annotations/annot.h"
#include "serializer/appearance_gen.h"

namespace zorva {

namespace {

struct Pt {
    double x = 0;
    double y = 0;
};

Pt operator+(Pt a, Pt b) { return {a.x + b.x, a.y + b.y}; }
Pt operator-(Pt a, Pt b) { return {a.x - b.x, a.y - b.y}; }
Pt operator*(Pt a, double k) { return {a.x * k, a.y * k}; }

std::string PointText(Pt p) { return ContentNum(p.x) + " " + ContentNum(p.y); }

// Appends the zig-zag under one quadrilateral: from the low line (2% of the
// height above the base) up to the high line and back, 1/8 height apart.
void AppendSquiggly(std::string& out, Pt ll, Pt lr, Pt up, double h) {
    // up has length h, so u is a unit vector across the text, or zero when the caller replaced a
    // zero height by 1.
    const Pt u = up * (1 / h);
    out += ContentNum(std::max(0.35, 0.02 * h)) + " w\n";
    out += PointText(ll + u * (0.02 * h)) + " m\n";
    const Pt base = lr - ll;
    double length = std::hypot(base.x, base.y);
    // The negated test also catches NaN. A zero-length base gives e = 0, and the loop still ends.
    if (!(length > 0)) length = 1;
    const Pt e = base * (1 / length);
    double t = 0;
    bool high = true;
    // The clamp makes the last step land exactly on length, which ends the loop. With h = 8 and
    // length 2.5 the points lie at 1 (high), 2 (low) and 2.5 (high).
    do {
        const double offset = high ? 0.157 * h : 0.02 * h;
        t = std::min(length, t + 0.125 * h);
        out += PointText(ll + e * t + u * offset) + " l\n";
        high = !high;
    } while (t < length);
    out += "S\n";
}

}  // namespace

AppearanceContent TextMarkupAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box) {
    AppearanceContent c;
    const std::string rgb = ContentNum(box.r) + " " + ContentNum(box.g) + " " + ContentNum(box.b);
    const bool highlight = a.subtype == "Highlight";

    const IPtr<IPdfObj> entry = dict.Get("QuadPoints");
    const auto* quads =
        entry && entry->Kind() == PdfObjKind::Array ? dynamic_cast<const IPdfArray*>(entry.get()) : nullptr;
    const int32_t count = quads ? quads->Count() : 0;
    // Must not run while quads is null; the loop below ensures this because count is then 0.
    auto at = [&](int32_t i) { return PdfGetReal(quads->Items(i), 0); };

    c.text = highlight ? "q\n/GS0 gs\n" + rgb + " rg\n" : "q\n" + rgb + " RG 1 J 1 j\n";
    // Eight numbers make one quadrilateral and an incomplete tail is ignored: 20 entries give two,
    // at 0 and 8.
    for (int32_t i = 0; i + 7 < count; i += 8) {
        const Pt origin{box.ox, box.oy};
        const Pt ul = Pt{at(i), at(i + 1)} - origin;
        const Pt ur = Pt{at(i + 2), at(i + 3)} - origin;
        const Pt ll = Pt{at(i + 4), at(i + 5)} - origin;
        const Pt lr = Pt{at(i + 6), at(i + 7)} - origin;
        if (highlight) {
            // The corners are stored upper left, upper right, lower left, lower right, so lr is
            // visited before ll; stored order would cross the sides.
            c.text += PointText(ul) + " m " + PointText(ur) + " l " + PointText(lr) + " l " + PointText(ll) +
                      " l f\n";
            continue;
        }
        const Pt up = ul - ll;
        double h = std::hypot(up.x, up.y);
        if (!(h > 0)) h = 1;
        if (a.subtype == "Squiggly") {
            AppendSquiggly(c.text, ll, lr, up, h);
            continue;
        }
        const bool strike = a.subtype == "StrikeOut";
        const double width = strike ? h / 18 : h * 0.0625;
        // The line sits this fraction of the way up both side edges, so it follows a slanted
        // quadrilateral. For h = 18 a strike-out is 1 wide and 7.992 above the base, an underline
        // 1.125 wide and 2.7 above.
        const double t = strike ? 0.444 : 0.15;
        const Pt p = ll + (ul - ll) * t;
        const Pt q = lr + (ur - lr) * t;
        c.text += ContentNum(width) + " w 10 M\n" + PointText(p) + " m " + PointText(q) + " l S\n";
    }
    c.text += "Q\n";
    c.multiply = highlight;
    return c;
}

}  // namespace zorva
