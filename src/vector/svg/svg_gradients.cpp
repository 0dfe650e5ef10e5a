#include "vector/svg/svg_gradients.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"
#include "foundation/strings.h"
#include "vector/svg/svg_parse.h"
#include "vector/svg/svg_values.h"

namespace zorva {

namespace {

// Periods of a reflected or repeated gradient drawn at most across a shape,
// and colour ramps (one shading each) per gradient use.
constexpr double kMaxSpreadPeriods = 256;
constexpr size_t kMaxRamps = 1024;
// Opacities closer than this count as one, so that a gradient whose stops
// share an opacity needs no soft mask.
constexpr double kAlphaTolerance = 1.0 / 512;

enum class Spread { Pad, Reflect, Repeat };

struct Stop {
    double offset = 0;
    SvgColor color;
};

// One colour ramp from t0 to t1 of the gradient's parameter.
struct Ramp {
    double t0 = 0, t1 = 1;
    SvgColor c0, c1;
    bool extendStart = false, extendEnd = false;
};

// A property of an element: its "style" declaration wins over the attribute.
bool DeclaredValue(const std::string& startTag, std::string_view name, std::string& value) {
    bool found = GetAttr(startTag, name, value);
    std::string style;
    if (!GetAttr(startTag, "style", style)) return found;
    for (const std::string& declaration : dstr::Split(style, ";", false)) {
        const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
        if (parts.size() == 2 && dstr::Trim(parts[0]) == name) {
            value = dstr::Trim(parts[1]);
            found = true;
        }
    }
    return found;
}

// The "color" a stop's currentColor takes: its own or its nearest ancestor's.
SvgColor InheritedColor(const SvgConverter& conv, int index) {
    std::string value;
    for (int depth = 0; index >= 0 && static_cast<size_t>(index) < conv.nodes.size() && depth < kMaxSvgDepth;
         ++depth) {
        const SvgNode& node = conv.nodes[static_cast<size_t>(index)];
        SvgColor c;
        if (DeclaredValue(node.startTag, "color", value) && ParseSvgColor(value, c) == SvgColorKind::Color)
            return c;
        index = node.parentIndex;
    }
    return SvgColor{};
}

double Clamp01(double v) { return v > 1 ? 1 : (v > 0 ? v : 0); }  // NaN gives 0

// A stop: its offset (a number or a percentage) clamped to 0..1 and to no
// less than the stop before, its colour with the stop opacity folded into
// the alpha.
Stop ReadStop(const SvgConverter& conv, int index, double previous) {
    const std::string& tag = conv.nodes[static_cast<size_t>(index)].startTag;
    Stop s;
    std::string value;
    if (GetAttr(tag, "offset", value)) {
        const std::string t = dstr::Trim(value);
        const bool percent = !t.empty() && t.back() == '%';
        double v = 0;
        if (TryStrToFloatInv(percent ? std::string_view(t).substr(0, t.size() - 1) : std::string_view(t), v))
            s.offset = Clamp01(percent ? v / 100 : v);
    }
    s.offset = std::max(s.offset, previous);
    if (DeclaredValue(tag, "stop-color", value)) {
        SvgColor c;
        const SvgColorKind kind = ParseSvgColor(value, c);
        if (kind == SvgColorKind::Color)
            s.color = c;
        else if (kind == SvgColorKind::CurrentColor)
            s.color = InheritedColor(conv, index);
    }
    double opacity = 1;
    if (DeclaredValue(tag, "stop-opacity", value)) TryParseOpacity(value, opacity);
    s.color.a = Clamp01(s.color.a * opacity);
    return s;
}

uint32_t Packed(const SvgColor& c) {
    const auto channel = [](double v) { return static_cast<uint32_t>(RoundHalfEven(Clamp01(v) * 255)); };
    return channel(c.r) + 256u * channel(c.g) + 65536u * channel(c.b);
}

uint32_t PackedGrey(double alpha) {
    const SvgColor grey{alpha, alpha, alpha, 1};
    return Packed(grey);
}

// The ramps of a pad gradient: between neighbouring stops, the first
// extended before and the last after. A run of stops at one offset is a
// hard edge; the terminal colours beyond it get a flat ramp of their own.
std::vector<Ramp> PadRamps(const std::vector<Stop>& stops) {
    std::vector<Ramp> ramps;
    for (size_t i = 0; i + 1 < stops.size(); ++i)
        if (stops[i + 1].offset > stops[i].offset)
            ramps.push_back({stops[i].offset, stops[i + 1].offset, stops[i].color, stops[i + 1].color});
    const Stop& first = stops.front();
    const Stop& last = stops.back();
    if (ramps.empty() || ramps.front().t0 > first.offset || stops[1].offset == first.offset)
        ramps.insert(ramps.begin(), Ramp{first.offset - 1, first.offset, first.color, first.color});
    if (ramps.back().t1 < last.offset || stops[stops.size() - 2].offset == last.offset)
        ramps.push_back({last.offset, last.offset + 1, last.color, last.color});
    ramps.front().extendStart = true;
    ramps.back().extendEnd = true;
    return ramps;
}

// The ramps of a reflected or repeated gradient over the parameter range
// [tMin, tMax], a whole period at a time.
std::vector<Ramp> SpreadRamps(std::vector<Stop> stops, Spread spread, double tMin, double tMax) {
    if (stops.front().offset > 0) stops.insert(stops.begin(), Stop{0, stops.front().color});
    if (stops.back().offset < 1) stops.push_back(Stop{1, stops.back().color});
    std::vector<Ramp> ramps;
    const double first = std::floor(tMin), last = std::floor(tMax);
    for (double k = first; k <= last && ramps.size() < kMaxRamps; ++k) {
        const bool mirrored = spread == Spread::Reflect && std::fmod(std::fabs(k), 2) == 1;
        for (size_t i = 0; i + 1 < stops.size(); ++i) {
            const Stop& a = stops[i];
            const Stop& b = stops[i + 1];
            if (!(b.offset > a.offset)) continue;
            if (mirrored)
                ramps.push_back({k + 1 - b.offset, k + 1 - a.offset, b.color, a.color});
            else
                ramps.push_back({k + a.offset, k + b.offset, a.color, b.color});
        }
    }
    return ramps;
}

// A gradient length: percentages of the viewport in user space, fractions
// of the box in bounding-box units.
double GradientLength(const SvgConverter& conv, const std::vector<int>& chain, std::string_view name,
                      double def, bool userSpace) {
    std::string text;
    if (!conv.ChainAttr(chain, name, text)) return def;
    double v = 0;
    return TryParseLength(text, userSpace ? PercentBaseOf(name) : 1, v) ? v : def;
}

std::string Num(double v) { return FloatToFixedInv(ClampContentNumber(v), 3); }

}  // namespace

void SvgBoxSize(double x0, double y0, double x1, double y1, double& width, double& height) {
    width = x1 - x0;
    height = y1 - y0;
    if (!(std::fabs(width) >= 1e-6)) width = 1e-6;
    if (!(std::fabs(height) >= 1e-6)) height = 1e-6;
}

bool InvertSvgMatrix(const SvgMatrix& m, SvgMatrix& inv) {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    inv = {m[3] / det,
           -m[1] / det,
           -m[2] / det,
           m[0] / det,
           (m[2] * m[5] - m[3] * m[4]) / det,
           (m[1] * m[4] - m[0] * m[5]) / det};
    for (double v : inv)
        if (!std::isfinite(v)) return false;
    return true;
}

SvgGradientPaint ResolveGradientPaint(SvgConverter& conv, int index, const SvgPaintArea& area,
                                      const SvgMatrix& ctm) {
    SvgGradientPaint paint;
    if (index < 0 || static_cast<size_t>(index) >= conv.nodes.size()) return paint;
    const std::string& tag = conv.nodes[static_cast<size_t>(index)].tagName;
    const bool radial = tag == "radialgradient";
    if (!radial && tag != "lineargradient") return paint;
    const std::vector<int> chain = conv.ResolveHrefChain(index);

    // The stops of the first element in the chain that has any.
    std::vector<Stop> stops;
    for (int element : chain) {
        for (int child : conv.nodes[static_cast<size_t>(element)].childIndexes) {
            if (child < 0 || static_cast<size_t>(child) >= conv.nodes.size()) continue;
            if (conv.nodes[static_cast<size_t>(child)].tagName != "stop") continue;
            stops.push_back(ReadStop(conv, child, stops.empty() ? 0 : stops.back().offset));
        }
        if (!stops.empty()) break;
    }
    if (stops.empty()) return paint;
    paint.kind = SvgGradientPaint::Kind::Solid;
    paint.color = stops.back().color;
    if (stops.size() == 1) return paint;

    std::string text;
    const bool userSpace =
        conv.ChainAttr(chain, "gradientUnits", text) && dstr::SameText(dstr::Trim(text), "userSpaceOnUse");
    const SvgMatrix g =
        conv.ChainAttr(chain, "gradientTransform", text) ? SvgConverter::ParseTransform(text) : kSvgIdentity;
    Spread spread = Spread::Pad;
    if (conv.ChainAttr(chain, "spreadMethod", text)) {
        const std::string s = dstr::Trim(text);
        if (s == "reflect") spread = Spread::Reflect;
        if (s == "repeat") spread = Spread::Repeat;
    }

    double width = 1, height = 1;
    SvgBoxSize(area.x0, area.y0, area.x1, area.y1, width, height);
    const SvgMatrix toUser =
        SvgMatMul(g, userSpace ? kSvgIdentity : SvgMatrix{width, 0, 0, height, area.x0, area.y0});
    const SvgMatrix m = SvgMatMul(toUser, ctm);
    SvgMatrix fromUser{};
    if (!InvertSvgMatrix(toUser, fromUser)) return SvgGradientPaint{};
    for (double v : m)
        if (!std::isfinite(v) || std::fabs(v) > kMaxContentNumber) return SvgGradientPaint{};

    // The painted area's corners, in gradient space and in output space.
    double gx[4], gy[4];
    double outMinX = 0, outMinY = 0, outMaxX = 0, outMaxY = 0;
    for (int k = 0; k < 4; ++k) {
        const double ux = (k & 1) ? area.x1 + area.outset : area.x0 - area.outset;
        const double uy = (k & 2) ? area.y1 + area.outset : area.y0 - area.outset;
        SvgMapPoint(fromUser, ux, uy, gx[k], gy[k]);
        double ox = 0, oy = 0;
        SvgMapPoint(ctm, ux, uy, ox, oy);
        outMinX = k == 0 ? ox : std::min(outMinX, ox);
        outMinY = k == 0 ? oy : std::min(outMinY, oy);
        outMaxX = k == 0 ? ox : std::max(outMaxX, ox);
        outMaxY = k == 0 ? oy : std::max(outMaxY, oy);
    }

    // The geometry of ramp [t0, t1]: shading coordinates in pattern space
    // and the pattern matrix.
    std::vector<double> linearOrigin, linearStep;  // output point of t = 0 and the step per unit of t
    double fx = 0, fy = 0, cx = 0, cy = 0, r = 0, fr = 0;
    double tMin = 0, tMax = 1;
    if (!radial) {
        const double x1 = GradientLength(conv, chain, "x1", 0, userSpace);
        const double y1 = GradientLength(conv, chain, "y1", 0, userSpace);
        const double x2 = GradientLength(conv, chain, "x2", userSpace ? PercentBaseOf("x2") : 1, userSpace);
        const double y2 = GradientLength(conv, chain, "y2", 0, userSpace);
        const double dx = x2 - x1, dy = y2 - y1, d2 = dx * dx + dy * dy;
        // A vector of no length paints the last stop's colour.
        if (!(d2 > 0) || !std::isfinite(d2)) return paint;
        for (int k = 0; k < 4; ++k) {
            const double t = ((gx[k] - x1) * dx + (gy[k] - y1) * dy) / d2;
            tMin = k == 0 ? t : std::min(tMin, t);
            tMax = k == 0 ? t : std::max(tMax, t);
        }
        // The position along the gradient is an affine function of the
        // output point, t = (q - M(x1, y1)) . s with s = A^-T (dx, dy) / |d|^2
        // and A the linear part of M; an axial shading along s keeps it even
        // where M skews or scales unevenly and turns the lines of equal colour.
        double ox = 0, oy = 0;
        SvgMapPoint(m, x1, y1, ox, oy);
        const double det = m[0] * m[3] - m[1] * m[2];
        const double sx = (m[3] * dx - m[1] * dy) / det / d2;
        const double sy = (-m[2] * dx + m[0] * dy) / det / d2;
        const double s2 = sx * sx + sy * sy;
        if (!(s2 > 0) || !std::isfinite(s2)) return SvgGradientPaint{};
        linearOrigin = {ox, oy};
        linearStep = {sx / s2, sy / s2};
    } else {
        cx = GradientLength(conv, chain, "cx", userSpace ? 0.5 * PercentBaseOf("cx") : 0.5, userSpace);
        cy = GradientLength(conv, chain, "cy", userSpace ? 0.5 * PercentBaseOf("cy") : 0.5, userSpace);
        r = GradientLength(conv, chain, "r", userSpace ? 0.5 * PercentBaseOf("r") : 0.5, userSpace);
        fx = GradientLength(conv, chain, "fx", cx, userSpace);
        fy = GradientLength(conv, chain, "fy", cy, userSpace);
        fr = GradientLength(conv, chain, "fr", 0, userSpace);
        if (r < 0 || fr < 0 || !std::isfinite(r) || !std::isfinite(fr)) return SvgGradientPaint{};
        if (!(r > 0) || !(fr < r)) return paint;  // no circle to spread over: the last colour
        // A focus outside the circle moves onto it, along the line from the centre.
        const double fd = std::hypot(fx - cx, fy - cy);
        if (fd > r) {
            fx = cx + (fx - cx) * r / fd;
            fy = cy + (fy - cy) * r / fd;
        }
        // Circle t has centre f + t (c - f) and radius fr + t (r - fr); a point
        // lies inside it for every t from (|p - f| - fr) / (r - fr - |c - f|) on.
        const double grow = r - fr - std::hypot(fx - cx, fy - cy);
        tMin = 0;
        tMax = 1;
        for (int k = 0; k < 4; ++k) {
            const double reach = std::hypot(gx[k] - fx, gy[k] - fy) - fr;
            tMax = std::max(tMax, grow > 1e-9 * r ? reach / grow : kMaxSpreadPeriods);
        }
    }
    tMin = std::max(tMin, -kMaxSpreadPeriods);
    tMax = std::min(tMax, kMaxSpreadPeriods);
    if (!std::isfinite(tMin) || !std::isfinite(tMax)) return SvgGradientPaint{};

    const std::vector<Ramp> ramps =
        spread == Spread::Pad ? PadRamps(stops) : SpreadRamps(stops, spread, tMin, tMax);
    if (ramps.empty()) return paint;

    bool sameAlpha = true;
    for (const Stop& s : stops)
        sameAlpha = sameAlpha && std::fabs(s.color.a - stops.front().color.a) <= kAlphaTolerance;

    if (!conv.services.shadingService) return SvgGradientPaint{};
    const auto shade = [&](const Ramp& ramp, bool alphaAsGrey) {
        const uint32_t c0 = alphaAsGrey ? PackedGrey(ramp.c0.a) : Packed(ramp.c0);
        const uint32_t c1 = alphaAsGrey ? PackedGrey(ramp.c1.a) : Packed(ramp.c1);
        std::vector<double> coords;
        SvgMatrix matrix = kSvgIdentity;
        if (!radial) {
            for (double t : {ramp.t0, ramp.t1}) {
                coords.push_back(ClampContentNumber(linearOrigin[0] + t * linearStep[0]));
                coords.push_back(ClampContentNumber(linearOrigin[1] + t * linearStep[1]));
            }
        } else {
            // A radial shading is circular in its own space; the map, which
            // may scale unevenly or skew, goes to the pattern.
            matrix = m;
            for (double t : {ramp.t0, ramp.t1}) {
                coords.push_back(ClampContentNumber(fx + t * (cx - fx)));
                coords.push_back(ClampContentNumber(fy + t * (cy - fy)));
                coords.push_back(ClampContentNumber(std::max(0.0, fr + t * (r - fr))));
            }
        }
        return conv.services.shadingService(radial, coords, matrix, c0, c1, ramp.extendStart, ramp.extendEnd);
    };

    if (ramps.size() == 1 && sameAlpha) {
        paint.kind = SvgGradientPaint::Kind::Pattern;
        paint.patternAlias = shade(ramps.front(), false);
        paint.alpha = stops.front().color.a;
        if (paint.patternAlias.empty()) paint.kind = SvgGradientPaint::Kind::None;
        return paint;
    }

    // Several ramps: each fills the area inside one pattern cell, which the
    // shape then takes as its paint. Cells start at the origin of output
    // space, so one cell reaching past the area's far corner holds it.
    if (!conv.services.tilingService) return SvgGradientPaint{};
    // Every ramp costs the document a shading (twice under a soft mask):
    // once the conversion's pattern budget is spent, the last stop's colour
    // stands in for the gradient.
    const int64_t cost = 1 + static_cast<int64_t>(ramps.size()) * (sameAlpha ? 1 : 2);
    if (conv.patternCount > kMaxSvgPatterns - cost) return paint;
    conv.patternCount += cost;
    const std::string area_ = Num(outMinX - 1) + ' ' + Num(outMinY - 1) + ' ' + Num(outMaxX - outMinX + 2) +
                              ' ' + Num(outMaxY - outMinY + 2) + " re f\n";
    const auto fills = [&](bool alphaAsGrey) {
        std::string content;
        for (const Ramp& ramp : ramps) {
            const std::string alias = shade(ramp, alphaAsGrey);
            if (!alias.empty()) content += "/Pattern cs /" + alias + " scn\n" + area_;
        }
        return content;
    };
    std::string cell;
    paint.alpha = stops.front().color.a;
    if (!sameAlpha) {
        // The opacities vary: they go to a luminosity soft mask of the same
        // ramps in grey. Without one, their mean is the nearest single value.
        const std::string mask = conv.services.softMaskService
                                     ? conv.services.softMaskService(fills(true), outMinX - 1, outMinY - 1,
                                                                     outMaxX + 1, outMaxY + 1)
                                     : std::string();
        if (!mask.empty()) {
            cell = "q /" + mask + " gs\n" + fills(false) + "Q\n";
            paint.alpha = 1;
        } else {
            double sum = 0;
            for (const Stop& s : stops) sum += s.color.a;
            paint.alpha = sum / static_cast<double>(stops.size());
        }
    }
    if (cell.empty()) cell = fills(false);
    conv.writtenBytes += static_cast<int64_t>(cell.size());
    const double cellWidth = ClampContentNumber(std::max(outMaxX, 1.0) + 2);
    const double cellHeight = ClampContentNumber(std::max(outMaxY, 1.0) + 2);
    paint.kind = SvgGradientPaint::Kind::Pattern;
    paint.patternAlias = conv.services.tilingService(cell, cellWidth, cellHeight);
    if (paint.patternAlias.empty()) paint.kind = SvgGradientPaint::Kind::None;
    return paint;
}

}  // namespace zorva
