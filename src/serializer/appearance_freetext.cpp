// Free-text appearances: a callout with an open arrow, a plain or cloudy
// border and the text in Helvetica 12, word-wrapped into the text box.

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annot.h"
#include "fonts/std14_fonts.h"
#include "foundation/number_text.h"
#include "serializer/appearance_gen.h"

namespace zorva {

namespace {

constexpr Std14Font kHelvetica = 2;
constexpr double kFontSize = 12;
constexpr double kCloudRadius = 4.45;

std::string Num(double v) { return FloatToStrInv(v); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\0'; }

// The colour of the last "g" or "rg" operator of the default appearance
// string; black without one. Operands that do not parse count as 0.
std::array<double, 3> DaColor(std::string_view da) {
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < da.size()) {
        while (i < da.size() && IsBlank(da[i])) ++i;
        const size_t start = i;
        while (i < da.size() && !IsBlank(da[i])) ++i;
        if (i > start) tokens.push_back(da.substr(start, i - start));
    }
    auto number = [](std::string_view t) {
        double v = 0;
        return TryStrToFloatInv(t, v) && std::isfinite(v) ? v : 0.0;
    };
    std::array<double, 3> rgb{0, 0, 0};
    for (size_t t = 0; t < tokens.size(); ++t) {
        if (tokens[t] == "rg" && t >= 3) {
            rgb = {number(tokens[t - 3]), number(tokens[t - 2]), number(tokens[t - 1])};
        } else if (tokens[t] == "g" && t >= 1) {
            const double v = number(tokens[t - 1]);
            rgb = {v, v, v};
        }
    }
    return rgb;
}

double BorderWidth(const IPdfDict& dict) {
    const IPtr<IPdfObj> bs = dict.Get("BS");
    if (const auto* d = dynamic_cast<const IPdfDict*>(bs.get())) {
        const double w = PdfGetReal(d->Get("W"), 0);
        return w > 0 ? w : 1;
    }
    const IPtr<IPdfObj> border = dict.Get("Border");
    if (const auto* arr = dynamic_cast<const IPdfArray*>(border.get()); arr && arr->Count() >= 3) {
        const double w = PdfGetReal(arr->Items(2), 0);
        return w > 0 ? w : 1;
    }
    return 1;
}

bool IsCloudy(const IPdfDict& dict) {
    const IPtr<IPdfObj> be = dict.Get("BE");
    const auto* d = dynamic_cast<const IPdfDict*>(be.get());
    return d && PdfGetName(d->Get("S")) == "C";
}

// The open arrow at the first point and the polyline through all points.
void AppendCallout(std::string& c, const IPdfArray& cl, double ox, double oy, double w) {
    const int32_t count = cl.Count();
    auto at = [&](int32_t i) { return PdfGetReal(cl.Items(i), 0); };
    const double p0x = at(0) - ox;
    const double p0y = at(1) - oy;
    const double p1x = at(2) - ox;
    const double p1y = at(3) - oy;
    double len = std::hypot(p1x - p0x, p1y - p0y);
    if (!(len > 0)) len = 1;
    const double dx = (p1x - p0x) / len;
    const double dy = (p1y - p0y) / len;
    const double tx = p0x + w * dx;
    const double ty = p0y + w * dy;
    const double ax = tx + 7.79 * w * dx + 4.5 * w * -dy;
    const double ay = ty + 7.79 * w * dy + 4.5 * w * dx;
    const double bx = tx + 7.79 * w * dx - 4.5 * w * -dy;
    const double by = ty + 7.79 * w * dy - 4.5 * w * dx;
    c += Num(ax) + " " + Num(ay) + " m " + Num(tx) + " " + Num(ty) + " l " + Num(bx) + " " + Num(by) +
         " l S\n";
    c += Num(p0x) + " " + Num(p0y) + " m\n";
    for (int32_t i = 3; i < count; i += 2) c += Num(at(i - 1) - ox) + " " + Num(at(i) - oy) + " l\n";
    c += "S\n";
}

// A row of arcs of a fixed radius along each side; each arc is its own
// stroked subpath, the first of a side starting early to round the corner.
void AppendCloud(std::string& c, double x1, double y1, double x2, double y2) {
    const double pi = std::numbers::pi;
    const double a0 = std::acos(0.8426966292134831);
    struct Side {
        double sx, sy, dx, dy, len;
    };
    const std::array<Side, 4> sides{{{x1, y1, 1, 0, x2 - x1},
                                     {x2, y1, 0, 1, y2 - y1},
                                     {x2, y2, -1, 0, x2 - x1},
                                     {x1, y2, 0, -1, y2 - y1}}};
    for (const Side& s : sides) {
        const double theta = std::atan2(s.dy, s.dx);
        int64_t n = RoundHalfEven(s.len / 7.5);
        if (n < 2) n = 1;
        const double step = s.len / static_cast<double>(n);
        for (int64_t k = 0; k < n; ++k) {
            const double cx = s.sx + static_cast<double>(k) * step * s.dx;
            const double cy = s.sy + static_cast<double>(k) * step * s.dy;
            const double sa = theta + a0 + (k == 0 ? pi / 2 : pi);
            const double ea = theta + 2 * pi - a0;
            const double sweep = ea - sa;
            const int64_t m = TruncToInt64(sweep / 1.3962634015954636) + 1;
            const double piece = sweep / static_cast<double>(m);
            c += Num(cx + kCloudRadius * std::cos(sa)) + " " + Num(cy + kCloudRadius * std::sin(sa)) + " m ";
            for (int64_t j = 0; j < m; ++j) {
                const double a1 = sa + static_cast<double>(j) * piece;
                const double a2 = a1 + piece;
                const double p1x = cx + kCloudRadius * std::cos(a1);
                const double p1y = cy + kCloudRadius * std::sin(a1);
                const double p2x = cx + kCloudRadius * std::cos(a2);
                const double p2y = cy + kCloudRadius * std::sin(a2);
                const double hl = std::tan((a2 - a1) / 4) * 1.3333333333333333 * kCloudRadius;
                c += Num(p1x - hl * std::sin(a1)) + " " + Num(p1y + hl * std::cos(a1)) + " " +
                     Num(p2x + hl * std::sin(a2)) + " " + Num(p2y - hl * std::cos(a2)) + " " + Num(p2x) +
                     " " + Num(p2y) + " c ";
            }
            c += "S\n";
        }
    }
}

// Prefix widths of the text in thousandths of an em, so that any stretch is
// measured by one subtraction: wrapping then costs the length of the text,
// not the length times the number of lines.
class Widths {
public:
    explicit Widths(std::string_view text) : sum_(text.size() + 1, 0) {
        for (size_t i = 0; i < text.size(); ++i)
            sum_[i + 1] = sum_[i] + static_cast<uint64_t>(std::max(
                                        0, Std14CharWidth(kHelvetica, static_cast<uint8_t>(text[i]))));
    }
    double Of(size_t from, size_t to) const {
        return static_cast<double>(sum_[to] - sum_[from]) * kFontSize / 1000;
    }

private:
    std::vector<uint64_t> sum_;
};

// The number of bytes of text[start, end) that go on the next line. The
// rule: take everything when it fits; else step back from blank to blank
// (each search from two before the current end), stopping at the first
// blank whose prefix fits; with no blank left, all but the last byte of the
// last try. Prefix widths only grow, so every blank beyond the longest
// fitting prefix q fails, and the walk is decided near q: only the bytes of
// this line and the next word are read.
size_t LineBytes(std::string_view text, const Widths& widths, size_t start, size_t end, double avail) {
    const size_t len = end - start;
    if (widths.Of(start, end) <= avail) return len;
    auto blank = [&](size_t pos) { return text[start + pos] == ' '; };
    // q: the longest prefix that fits (q < len).
    size_t q = 0;
    while (q < len && widths.Of(start, start + q + 1) <= avail) ++q;
    // Blanks are searched only up to len - 2. The walk visits, in each run of
    // blanks above q, its top and every second blank below it.
    const size_t top = len >= 2 ? len - 2 : 0;
    bool visitsNext = false;   // the walk stops at q + 1, so its next search starts at q - 1
    size_t lowestVisited = 0;  // lowest blank visited above q; 0 none
    if (len >= 2) {
        size_t s = q + 1;
        while (s <= top && !blank(s)) ++s;
        if (s <= top) {
            size_t e = s;
            while (e + 1 <= top && blank(e + 1)) ++e;
            lowestVisited = e - 2 * ((e - s) / 2);
            visitsNext = lowestVisited == q + 1;
        }
    }
    const size_t limit = visitsNext ? (q >= 1 ? q - 1 : 0) : std::min(q, top);
    for (size_t p = limit; p >= 1; --p)
        if (blank(p)) return p;
    const size_t n = lowestVisited != 0 ? lowestVisited - 1 : len - 1;
    return n < 2 ? 1 : n;
}

void AppendText(std::string& c, const std::string& text, int64_t quadding, double w, double tx1, double ty1,
                double tx2, double ty2, const std::string& rgb) {
    const double avail = std::max(12.0, (tx2 - tx1) - 2 * (w + 2));
    const double left = tx1 + w + 2;
    const double right = tx2 - w - 2;
    const double bottom = ty1 + w - 0.01;
    double y = ty2 - w;
    c += "BT\n0 Tc 0 Tw 100 Tz\n" + rgb + " rg 0 Tr\n/Helv 12 Tf\n";
    const Widths widths(text);
    size_t pos = 0;
    while (pos < text.size()) {
        y -= kFontSize;
        if (y < bottom) break;
        size_t n = LineBytes(text, widths, pos, text.size(), avail);
        if (n < 2) n = 1;
        size_t lineEnd = pos + n;
        while (lineEnd > pos && text[lineEnd - 1] == ' ') --lineEnd;
        const double lw = widths.Of(pos, lineEnd);
        double x = left;
        if (quadding == 2)
            x = right - lw;
        else if (quadding == 1)
            x = tx1 + ((tx2 - tx1) - lw) / 2;
        c += "1 0 0 1 " + Num(x) + " " + Num(y) + " Tm\n(" +
             EscapePdfLiteral(std::string_view(text).substr(pos, lineEnd - pos)) + ") Tj\n";
        pos += n;
        while (pos < text.size() && text[pos] == ' ') ++pos;
    }
    c += "ET\n";
}

}  // namespace

AppearanceContent FreeTextAppearance(const Annot& a, const IPdfDict& dict, const AppearanceBox& box) {
    const double w = BorderWidth(dict);
    const std::array<double, 3> tc = DaColor(PdfGetStr(dict.Get("DA")));
    const std::string rgb = Num(tc[0]) + " " + Num(tc[1]) + " " + Num(tc[2]);
    double tx1 = 0, ty1 = 0, tx2 = box.w, ty2 = box.h;
    if (a.hasTextRect) {
        tx1 = a.textRect[0] - box.ox;
        ty1 = a.textRect[1] - box.oy;
        tx2 = a.textRect[2] - box.ox;
        ty2 = a.textRect[3] - box.oy;
    }

    AppearanceContent out;
    std::string& c = out.text;
    c = "q\n" + rgb + " RG " + Num(w) + " w 10 M\n";
    const IPtr<IPdfObj> clObj = dict.Get("CL");
    if (const auto* cl = dynamic_cast<const IPdfArray*>(clObj.get()); cl && cl->Count() >= 4)
        AppendCallout(c, *cl, box.ox, box.oy, w);
    if (IsCloudy(dict))
        AppendCloud(c, tx1, ty1, tx2, ty2);
    else
        c += Num(tx1 + w / 2) + " " + Num(ty1 + w / 2) + " " + Num(tx2 - tx1 - w) + " " + Num(ty2 - ty1 - w) +
             " re S\n";
    // The appearance font is WinAnsi: text beyond Latin-1 shows as "?".
    const std::string text = PdfTextToWinAnsi(PdfGetStr(dict.Get("Contents")));
    if (!text.empty()) {
        AppendText(c, text, PdfGetInt(dict.Get("Q"), 0), w, tx1, ty1, tx2, ty2, rgb);
        out.usesHelv = true;
    }
    c += "Q\n";
    return out;
}

}  // namespace zorva
