#include <algorithm>
#include <cmath>

#include "vector/emf/emf_conv.h"

namespace zorva {

namespace {

// Appends "«a» «b» m" and "«c» «d» l S": one stroked hatch line.
void HatchLine(std::string& to, double a, double b, double c, double d) {
    EmfConv::Num(to, a);
    to += ' ';
    EmfConv::Num(to, b);
    to += " m\n";
    EmfConv::Num(to, c);
    to += ' ';
    EmfConv::Num(to, d);
    to += " l S\n";
}

// Calls draw(v) for v = from, from + step, ... while v <= to. A family that
// would write more than kMaxHatchLines lines (a huge figure or a tiny
// pattern distance) is spread instead: that many lines, the first at
// `from`, the last at `to`.
template <typename Draw>
void HatchFamily(double from, double to, double step, Draw draw) {
    if (!(to >= from)) return;
    const double extent = to - from;
    constexpr double kMaxGaps = static_cast<double>(kMaxHatchLines - 1);
    if (!(extent / step <= kMaxGaps)) {
        const double spread = extent / kMaxGaps;
        for (int64_t k = 0; k + 1 < kMaxHatchLines; ++k) draw(from + static_cast<double>(k) * spread);
        draw(to);
        return;
    }
    for (int64_t k = 0; k < kMaxHatchLines; ++k) {
        // The first line lies on the box edge even when the step is infinite.
        const double v = k == 0 ? from : from + static_cast<double>(k) * step;
        if (v > to) break;
        draw(v);
    }
}

}  // namespace

void EmfConv::ApplyPen() {
    content += ColStr(pen.r, pen.g, pen.b, true);
    double w = 1.0;  // a cosmetic pen is one device unit whatever the transform
    if (pen.width > 0) w = pen.width * (WTScaleX() + WTScaleY()) / 2;
    if (!(w > 0)) w = 0.1;
    Num(content, w);
    content += " w\n";

    // The dash unit is 1.5 points in device units, whatever the pen width.
    const double p = std::max(0.01, 1.5 / scaleX);
    auto dashes = [this](std::initializer_list<double> lengths) {
        content += '[';
        bool first = true;
        for (const double v : lengths) {
            if (!first) content += ' ';
            first = false;
            Num(content, v);
        }
        content += "] 0 d\n";
    };
    switch (pen.style) {
        case 1:
            dashes({3 * p, 2 * p});
            break;
        case 2:
            // With round caps a tiny on-length paints dots as wide as the pen.
            if (w > p / 2)
                dashes({0.001, 2 * w});
            else
                dashes({p / 2, 1.5 * p});
            break;
        case 3:
            dashes({3 * p, 1.5 * p, p / 2, 1.5 * p});
            break;
        case 4:
            dashes({3 * p, 1.5 * p, p / 2, 1.5 * p, p / 2, 1.5 * p});
            break;
        default:
            content += "[] 0 d\n";
            break;
    }
}

void EmfConv::ApplyBrush() {
    if (!brush.isNull) content += ColStr(brush.r, brush.g, brush.b, false);
}

void EmfConv::EmitPoly(int64_t pointsPos, uint32_t count, bool points16, bool close, bool bezier, bool fill,
                       bool fromCurrent) {
    // A count beyond the points the record holds is cut to them, so a short
    // record cannot claim billions of points.
    const int64_t pointSize = points16 ? 4 : 8;
    const int64_t end = std::min<int64_t>(recEnd, static_cast<int64_t>(data.size()));
    const int64_t held = pointsPos >= 0 && end > pointsPos ? (end - pointsPos) / pointSize : 0;
    const int64_t n = std::min<int64_t>(count, held);
    if (n < 1) return;

    const bool direct = !inPath;
    if (direct) {
        ApplyPen();
        ApplyBrush();
        figStart = static_cast<int64_t>(content.size());
        bboxValid = false;
    }
    std::string& out = direct ? content : pathText;

    auto point = [&](int64_t i, double& x, double& y) {
        if (points16)
            PtI16(pointsPos + i * pointSize, x, y);
        else
            PtI32(pointsPos + i * pointSize, x, y);
        AddBox(x, y);
    };
    auto pair = [&](double x, double y) {
        Num(out, x);
        out += ' ';
        Num(out, y);
    };

    int64_t i = 0;
    if (fromCurrent) {
        // Drawing directly starts a new subpath here; in a bracket the
        // figure continues the open one, and starts one at the current
        // position when none is open (a line needs a current point, and
        // after "h" the point would be the closed figure's start).
        if (direct || !PathSubpathOpen()) {
            pair(curX, curY);
            out += " m\n";
        }
        AddBox(curX, curY);
    } else {
        double x = 0, y = 0;
        point(0, x, y);
        pair(x, y);
        out += " m\n";
        curX = x;
        curY = y;
        i = 1;
    }
    while (i < n) {
        double x = 0, y = 0;
        if (bezier && i + 2 < n) {
            for (int k = 0; k < 3; ++k) {
                point(i + k, x, y);
                pair(x, y);
                out += k < 2 ? " " : " c\n";
            }
            i += 3;
        } else {
            point(i, x, y);
            pair(x, y);
            out += " l\n";
            ++i;
        }
        curX = x;
        curY = y;
    }

    if (direct)
        EmitStrokeFill(close, fill);
    else if (close)
        pathText += "h\n";
}

void EmfConv::EmitStrokeFill(bool close, bool fill) {
    if (close) content += "h\n";
    if (!fill || brush.isNull) {
        content += "S\n";
        return;
    }
    if (brush.hatch < 0 || figStart < 0 || figStart >= static_cast<int64_t>(content.size())) {
        content += pen.isNull ? "f\n" : "B\n";
        return;
    }

    // Hatch simulation: the figure's own operators, repeated as fill,
    // clip and outline around parallel lines.
    const std::string figure = content.substr(static_cast<size_t>(figStart));
    content.resize(static_cast<size_t>(figStart));
    if (bboxValid) {
        content += "q\n";
        if (bkMode == 2 || brush.ownBg) {
            content +=
                brush.ownBg ? ColStr(brush.bgR, brush.bgG, brush.bgB, false) : ColStr(bkR, bkG, bkB, false);
            content += figure;
            content += "f\n";
        }
        content += figure;
        content += "W n\n";
        content += ColStr(brush.r, brush.g, brush.b, true);
        Num(content, 0.5 / scaleX);
        content += " w\n";

        double s = patternDist / scaleX;
        if (!(s >= 0.01)) s = 0.01;  // also a distance that is not a number
        const double x0 = minX, y0 = minY, x1 = maxX, y1 = maxY;
        // A box that is not finite has no lines to space.
        if (std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1)) {
            const int32_t h = brush.hatch;
            if (h == 0 || h == 4) HatchFamily(y0, y1, s, [&](double y) { HatchLine(content, x0, y, x1, y); });
            if (h == 1 || h == 4) HatchFamily(x0, x1, s, [&](double x) { HatchLine(content, x, y0, x, y1); });
            if (h == 2 || h == 5)
                HatchFamily(y0 - x1, y1 - x0, 1.41 * s,
                            [&](double d) { HatchLine(content, x0, x0 + d, x1, x1 + d); });
            if (h == 3 || h == 5)
                HatchFamily(y0 + x0, y1 + x1, 1.41 * s,
                            [&](double c) { HatchLine(content, x0, c - x0, x1, c - x1); });
        }
        content += "Q\n";
    }
    if (!pen.isNull) {
        content += figure;
        content += "S\n";
    }
}

}  // namespace zorva
