// Check-box and radio-button looks. Numbers go through ContentNum.

#include "forms/check_marks.h"

#include <algorithm>

#include "foundation/appearance_text.h"

namespace zorva {

namespace {

std::string N(double x) { return ContentNum(x); }

// The circle through four Bezier arcs, ending in a blank.
std::string CirclePath(double cx, double cy, double r) {
    // Control points sit 0.5523 r from the arc ends, the usual distance for a quarter circle:
    // 5.523 for r = 10.
    const double k = 0.5523 * r;
    return N(cx + r) + " " + N(cy) + " m " + N(cx + r) + " " + N(cy + k) + " " + N(cx + k) + " " + N(cy + r) +
           " " + N(cx) + " " + N(cy + r) + " c " + N(cx - k) + " " + N(cy + r) + " " + N(cx - r) + " " +
           N(cy + k) + " " + N(cx - r) + " " + N(cy) + " c " + N(cx - r) + " " + N(cy - k) + " " + N(cx - k) +
           " " + N(cy - r) + " " + N(cx) + " " + N(cy - r) + " c " + N(cx + k) + " " + N(cy - r) + " " +
           N(cx + r) + " " + N(cy - k) + " " + N(cx + r) + " " + N(cy) + " c ";
}

std::string BoxBorder(double w, double h) {
    // The 1-wide stroke is centred on its path, so a half-unit inset puts its outer edge on the
    // box: for w = 20 it covers 0 to 20.
    return "0 G 1 w 10 M .5 .5 " + N(w - 1) + " " + N(h - 1) + " re s\n";
}

}  // namespace

CheckGlyphPlace PlaceCheckGlyph(const std::string& mark, double w, double h) {
    const double f = (std::min(w, h) - 2) * 0.677;
    // Advance widths of the ZapfDingbats glyphs in 1/1000 em.
    const double gw = mark == "4" ? 845 : mark == "l" ? 791 : 790;
    // Centres the glyph by its advance width and a height taken as 0.676 of the size. For mark 4
    // in a 20 by 20 box, f is 18 * 0.677 = 12.186, x is (20 - 10.297) / 2 = 4.85 and y is about
    // 5.88.
    return {f, (w - gw * f / 1000) / 2, (h - 0.676 * f) / 2};
}

std::string DrawnCheckMark(const std::string& mark, double w, double h) {
    const double m = std::min(w, h);
    const double cx = w / 2;
    const double cy = h / 2;
    if (mark == "l") {
        const double d = 0.3 * m;
        const double e = 0.5523 * d;
        return "q 0 g\n" + N(cx + d) + " " + N(cy) + " m\n" + N(cx + d) + " " + N(cy + e) + " " + N(cx + e) +
               " " + N(cy + d) + " " + N(cx) + " " + N(cy + d) + " c\n" + N(cx - e) + " " + N(cy + d) + " " +
               N(cx - d) + " " + N(cy + e) + " " + N(cx - d) + " " + N(cy) + " c\n" + N(cx - d) + " " +
               N(cy - e) + " " + N(cx - e) + " " + N(cy - d) + " " + N(cx) + " " + N(cy - d) + " c\n" +
               N(cx + e) + " " + N(cy - d) + " " + N(cx + d) + " " + N(cy - e) + " " + N(cx + d) + " " +
               N(cy) + " c\nf Q\n";
    }
    // Marks other than l come out as this three-point tick. The pen is 0.12 of the shorter side,
    // 2.4 for 20, but at least 0.4 so that tiny boxes keep a visible line.
    return "q 0 G " + N(std::max(0.4, 0.12 * m)) + " w 1 J 1 j\n" + N(0.2 * w) + " " + N(0.52 * h) + " m\n" +
           N(0.42 * w) + " " + N(0.28 * h) + " l\n" + N(0.8 * w) + " " + N(0.74 * h) + " l S Q\n";
}

std::string CheckOffAppearance(bool radio, double w, double h, bool conformance) {
    if (conformance) return "/Tx BMC\nEMC\n";
    const double m = std::min(w, h);
    if (radio) {
        // The radius leaves half a unit for the stroke. The path is written twice below because S
        // uses it up and the clip needs it again.
        const std::string p = CirclePath(w / 2, h / 2, (m - 1) / 2);
        return "0 G 1 w 10 M " + p + "S\nq " + p + "W n Q\n";
    }
    return BoxBorder(w, h) + "q 1 1 " + N(w - 2) + " " + N(h - 2) + " re W n Q\n";
}

std::string CheckOnAppearance(bool radio, const std::string& mark, double w, double h, bool conformance) {
    // Drawn as a path, the mark needs no font resource.
    if (conformance) return "/Tx BMC\n" + DrawnCheckMark(mark, w, h) + "EMC\n";
    std::string border;
    std::string clip;
    if (radio) {
        const std::string p = CirclePath(w / 2, h / 2, (std::min(w, h) - 1) / 2);
        border = "0 G 1 w 10 M " + p + "S\n";
        clip = p + "W n";
    } else {
        border = BoxBorder(w, h);
        clip = "1 1 " + N(w - 2) + " " + N(h - 2) + " re W n";
    }
    const CheckGlyphPlace g = PlaceCheckGlyph(mark, w, h);
    // The q and Q confine the clip and text settings to the mark. The stream's resources must
    // define ZaDb, and the mark is escaped because a stray parenthesis or backslash would break
    // the string.
    return border + "/Tx BMC\nq " + clip + "\nBT\n0 Tc 0 Tw 100 Tz 0 g 0 Tr\n/ZaDb " + N(g.size) +
           " Tf\n1 0 0 1 " + N(g.x) + " " + N(g.y) + " Tm\n[(" + EscapePdfLiteral(mark) +
           ")]TJ\nET\nQ\nEMC\n";
}

}  // namespace zorva
