// Line appearances: the line, shifted along its normal by the leader
// length, its leader lines, a centred caption that breaks the line, and the
// line endings at both points.

#include <cmath>
#include <string>
#include <string_view>

#include "annotations/annot.h"
#include "fonts/std14_fonts.h"
#include "foundation/number_text.h"
#include "serializer/appearance_gen.h"

namespace zorva {

namespace {

// The caption is set in Helvetica (width class 2).
constexpr Std14Font kHelveticaWidthClass = 2;

// Serves both as a point and as a direction. Directions are expected to have unit length, so that
// a factor applied to one is a distance in points.
struct Vec {
    double x = 0;
    double y = 0;
};

Vec operator+(Vec a, Vec b) { return {a.x + b.x, a.y + b.y}; }
Vec operator-(Vec a, Vec b) { return {a.x - b.x, a.y - b.y}; }
Vec operator*(Vec a, double k) { return {a.x * k, a.y * k}; }

std::string N(double x) { return ContentNum(x); }
std::string PointText(Vec p) { return N(p.x) + " " + N(p.y); }

// Gives null both for a missing entry and for one of another kind, so callers need a single test.
// The result is borrowed, not owned, and must not be used after dict is gone.
const IPdfArray* ArrayEntry(const IPdfDict& dict, const char* key) {
    const IPtr<IPdfObj> entry = dict.Get(key);
    return entry && entry->Kind() == PdfObjKind::Array ? dynamic_cast<const IPdfArray*>(entry.get())
                                                       : nullptr;
}

bool IsNumber(const IPtr<IPdfObj>& obj) {
    return obj && (obj->Kind() == PdfObjKind::Int || obj->Kind() == PdfObjKind::Real);
}

// The border width of the BS dictionary when positive, else 1.
double BorderWidthOf(const IPdfDict& dict) {
    const IPtr<IPdfObj> bs = dict.Get("BS");
    const auto* bsDict =
        bs && bs->Kind() == PdfObjKind::Dict ? dynamic_cast<const IPdfDict*>(bs.get()) : nullptr;
    // A missing, zero or negative width ends up as 1. The result is therefore positive, which
    // matters because every ending is sized as a multiple of it.
    const double w = bsDict ? PdfGetReal(bsDict->Get("W"), 0) : 0;
    return w > 0 ? w : 1;
}

// One line ending drawn at p with the outward direction d.
void AppendEnding(std::string& out, std::string_view name, Vec p, Vec d, double w) {
    // d turned a quarter turn counter-clockwise: (1, 0) gives (0, 1). A name that matches no
    // branch below, the empty one included, draws nothing.
    const Vec normal{-d.y, d.x};
    if (name == "Butt") {
        out += PointText(p - normal * (3 * w)) + " m " + PointText(p + normal * (3 * w)) + " l S\n";
    } else if (name == "Slash") {
        // This is 4.5 along d plus 7.75 along the normal, a slant of about 60 degrees to the line.
        // Negating d only swaps the two end points, so the slashes at both ends of a line are
        // parallel.
        const Vec s{4.5 * d.x - 7.75 * d.y, 4.5 * d.y + 7.75 * d.x};
        out += PointText(p - s * w) + " m " + PointText(p + s * w) + " l S\n";
    } else if (name == "Circle") {
        const double r = 3 * w;
        // Control-point distance for approximating a quarter circle by one Bézier curve. With w =
        // 2, r is 6 and k is 3.3138.
        const double k = 0.5523 * r;
        const double x = p.x;
        const double y = p.y;
        out += N(x + r) + " " + N(y) + " m\n";
        out += N(x + r) + " " + N(y + k) + " " + N(x + k) + " " + N(y + r) + " " + N(x) + " " + N(y + r) +
               " c\n";
        out += N(x - k) + " " + N(y + r) + " " + N(x - r) + " " + N(y + k) + " " + N(x - r) + " " + N(y) +
               " c\n";
        out += N(x - r) + " " + N(y - k) + " " + N(x - k) + " " + N(y - r) + " " + N(x) + " " + N(y - r) +
               " c\n";
        out += N(x + k) + " " + N(y - r) + " " + N(x + r) + " " + N(y - k) + " " + N(x + r) + " " + N(y) +
               " c b\n";
    } else if (name == "Square") {
        // Stays parallel to the axes whatever the line's direction, unlike the diamond, which
        // turns with d.
        out += N(p.x - 3 * w) + " " + N(p.y - 3 * w) + " " + N(6 * w) + " " + N(6 * w) + " re b\n";
    } else if (name == "Diamond") {
        const double r = 2.75 * w;
        out += PointText(p + d * r) + " m " + PointText(p + normal * r) + " l " + PointText(p - d * r) +
               " l " + PointText(p - normal * r) + " l b\n";
    } else if (name == "OpenArrow" || name == "ROpenArrow" || name == "ClosedArrow" ||
               name == "RClosedArrow") {
        // The plain arrows point outwards with their tip on the inset end
        // of the line; the R variants point back with the tip beyond it.
        const double t = name[0] == 'R' ? 1 : -1;
        // With p = (10, 0), d = (1, 0) and w = 1, a plain arrow has its tip at (9, 0) and its
        // wings at (1.21, ±4.5). An R variant has them at (11, 0) and (18.79, ±4.5).
        const Vec tip = p + d * (w * t);
        const Vec a = tip + d * (7.79 * w * t) + normal * (4.5 * w);
        const Vec b = tip + d * (7.79 * w * t) - normal * (4.5 * w);
        if (name.find("Open") != std::string_view::npos)
            out += PointText(a) + " m " + PointText(tip) + " l " + PointText(b) + " l S\n";
        else
            out += PointText(tip) + " m " + PointText(a) + " l " + PointText(b) + " l b\n";
    }
}

}  // namespace

// The R arrows, Butt and Slash are left out, so with them the line runs right up to its point.
bool IsShapedLineEnding(std::string_view name) {
    return name == "Circle" || name == "ClosedArrow" || name == "Diamond" || name == "OpenArrow" ||
           name == "Square";
}

AppearanceContent LineAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box) {
    AppearanceContent c;
    const double w = BorderWidthOf(dict);
    // Starts as the annotation colour and keeps it when IC is absent or has fewer than three
    // items, as for a grey value.
    double fill[3] = {box.r, box.g, box.b};
    if (const IPdfArray* ic = ArrayEntry(dict, "IC"); ic && ic->Count() >= 3)
        for (int32_t i = 0; i < 3; ++i) fill[i] = PdfGetReal(ic->Items(i), fill[i]);

    c.text = "q\n";
    const IPdfArray* line = ArrayEntry(dict, "L");
    bool numbers = line && line->Count() >= 4;
    // All four coordinates must be numbers; otherwise the content is just a balanced q/Q pair, not
    // a line drawn to a made-up zero.
    for (int32_t i = 0; numbers && i < 4; ++i) numbers = IsNumber(line->Items(i));
    if (!numbers) {
        c.text += "Q\n";
        return c;
    }
    const Vec p1{PdfGetReal(line->Items(0), 0) - box.ox, PdfGetReal(line->Items(1), 0) - box.oy};
    const Vec p2{PdfGetReal(line->Items(2), 0) - box.ox, PdfGetReal(line->Items(3), 0) - box.oy};
    double len = std::hypot(p2.x - p1.x, p2.y - p1.y);
    // Coincident points would divide by zero. With 1 here, u becomes the zero vector instead of a
    // unit vector.
    if (!(len > 0)) len = 1;
    const Vec u = (p2 - p1) * (1 / len);

    // Leader lines: a positive length moves the line to the left of its
    // direction, a negative one to the right.
    const double ll = PdfGetReal(dict.Get("LL"), 0);
    const double lle = PdfGetReal(dict.Get("LLE"), 0);
    const double llo = PdfGetReal(dict.Get("LLO"), 0);
    const double sign = ll < 0 ? -1 : 1;
    const Vec n = Vec{-u.y, u.x} * sign;
    // LLO counts only together with a nonzero LL. For a line from (0, 0) to (100, 0) with LL -20
    // and LLO 5, n is (0, -1) and dist is 25, so the line is drawn at y = -25.
    const double dist = ll != 0 ? std::fabs(ll) + llo : 0;
    const Vec P1 = p1 + n * dist;
    const Vec P2 = p2 + n * dist;

    const std::string rgb = N(box.r) + " " + N(box.g) + " " + N(box.b);
    // The caption: Contents centred on the line, shown when Cap is present.
    std::string caption;
    if (dict.HasKey("Cap")) caption = PdfTextToWinAnsi(PdfGetStr(dict.Get("Contents")));
    double tw = 0;
    if (!caption.empty()) {
        const double fs = a.captionSize > 0 ? a.captionSize : 9;
        // The width comes in thousandths of the font size: 2500 at size 9 makes 22.5 points. The
        // gap in the line is later cut from the same value.
        tw = Std14TextWidth1000(kHelveticaWidthClass, caption) * fs / 1000;
        double cox = 0;
        double coy = 0;
        if (const IPdfArray* co = ArrayEntry(dict, "CO"); co && co->Count() >= 2) {
            cox = PdfGetReal(co->Items(0), 0);
            coy = PdfGetReal(co->Items(1), 0);
        }
        const Vec mid = (P1 + P2) * 0.5;
        const Vec origin = mid - u * (tw / 2) - n * (0.257 * fs) + u * cox + n * coy;
        // The first four Tm operands are a rotation built from u, so the caption runs along the
        // line.
        c.text += "BT\n0 Tc 0 Tw 100 Tz\n" + rgb + " rg\n/Helv " + N(fs) + " Tf\n" + N(u.x) + " " + N(u.y) +
                  " " + N(-u.y) + " " + N(u.x) + " " + PointText(origin) + " Tm\n(" +
                  EscapePdfLiteral(caption) + ") Tj\nET\n";
        c.usesHelv = true;
    }

    // Has to follow the caption, which set the fill to the annotation colour; from here on the
    // fill is the one the closed endings use. It also has to precede the first path, since colour
    // operators may not stand between building a path and painting it.
    c.text += rgb + " RG " + N(w) + " w 10 M\n" + N(fill[0]) + " " + N(fill[1]) + " " + N(fill[2]) + " rg\n";
    if (ll != 0) {
        // Each leader line starts LLO away from its point and runs LLE past the shifted line. With
        // LLO 5, LL 20 and LLE 3 it spans 5 to 28, with the line at 25.
        const double k = llo + std::fabs(ll) + lle;
        c.text += PointText(p1 + n * llo) + " m " + PointText(p1 + n * k) + " l\n";
        c.text += PointText(p2 + n * llo) + " m " + PointText(p2 + n * k) + " l\n";
    }

    std::string startName;
    std::string endName;
    const IPdfArray* endings = ArrayEntry(dict, "LE");
    if (endings && endings->Count() >= 2) {
        startName = PdfGetName(endings->Items(0));
        endName = PdfGetName(endings->Items(1));
    }
    // The inset matches the one AppendEnding gives a plain arrow's tip: for P2 = (100, 0) and w =
    // 2, both the line and the tip end at (98, 0).
    const Vec s = P1 + u * (IsShapedLineEnding(startName) ? w : 0);
    const Vec e = P2 - u * (IsShapedLineEnding(endName) ? w : 0);
    if (caption.empty()) {
        c.text += PointText(s) + " m " + PointText(e) + " l\n";
    } else {
        // A gap of the caption's width and a point on either side.
        const double gap = tw / 2 + 1;
        // CO is not applied here, so the gap stays at the middle of the line even when the caption
        // is moved away.
        const Vec mid = (P1 + P2) * 0.5;
        c.text += PointText(s) + " m " + PointText(mid - u * gap) + " l\n" + PointText(mid + u * gap) +
                  " m " + PointText(e) + " l\n";
    }
    // Strokes the leader lines and the line as one path. It must come before the endings, which
    // build and paint paths of their own and whose fill then covers the line's ends.
    c.text += "S\n";
    if (endings && endings->Count() >= 2) {
        // Takes the points without the inset, because AppendEnding does its own. The direction is
        // reversed at the start so that it points away from the line.
        AppendEnding(c.text, startName, P1, u * -1, w);
        AppendEnding(c.text, endName, P2, u, w);
    }
    c.text += "Q\n";
    return c;
}

}  // namespace zorva
