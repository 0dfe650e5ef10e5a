/*
 * Writes path construction, painting and clipping operators. The public methods map the caller's
 * points to stream coordinates and pass the results to WriteCurve, WritePoint or WriteNumbersOp,
 * which map nothing, so each point must be mapped exactly once. Curved shapes are approximated by
 * cubic Bezier segments. A caller builds a path first, may then mark it for clipping, and ends it
 * with a painting operator.
 */
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string_view>

#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"

namespace zorva {
namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Control-point factor of the quarter-ellipse curves (deliberately 0.5523).
constexpr double kQuarterArc = 0.5523;

// The arc methods test this up front because the number writer would turn a NaN into 0 and draw a
// wrong curve.
bool AllFinite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// Rounding comes after mapping, so it acts on the number that reaches the stream: with one decimal
// and a flip at 841.89, y = 100 becomes 741.89 and then 741.9.
void RuzuvAduContent::WriteMoveTo(double x, double y) { WriteNumbersOp({VP(EX(x)), VP(EY(y))}, "m\n"); }

void RuzuvAduContent::WriteLineTo(double x, double y) { WriteNumbersOp({VP(EX(x)), VP(EY(y))}, "l\n"); }

// Expects stream coordinates; mapping is the caller's task.
void RuzuvAduContent::WriteCurve(double x1, double y1, double x2, double y2, double x3, double y3) {
    WriteNumbersOp({x1, y1, x2, y2, x3, y3}, "c\n");
}

void RuzuvAduContent::WriteCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3) {
    WriteCurve(EX(x1), EY(y1), EX(x2), EY(y2), EX(x3), EY(y3));
}

void RuzuvAduContent::WriteCubicBezierV(double x2, double y2, double x3, double y3) {
    // "v" takes the current point as its first control point, so only the second is passed.
    WriteNumbersOp({EX(x2), EY(y2), EX(x3), EY(y3)}, "v\n");
}

void RuzuvAduContent::WriteCubicBezierY(double x1, double y1, double x3, double y3) {
    // "y" lets the second control point coincide with the end point.
    WriteNumbersOp({EX(x1), EY(y1), EX(x3), EY(y3)}, "y\n");
}

void RuzuvAduContent::WriteRectangle(double x, double y, double w, double h) {
    WriteNumbersOp({EX(x), CornerY(y, h), w, h}, "re\n");
}

void RuzuvAduContent::WriteUnitRects(const std::vector<std::array<uint32_t, 4>>& rects, double x, double y,
                                     double unitW, double unitH, double boxHeight, bool fillEach) {
    WriteOp("q\n");
    // Written directly instead of through WriteSaveGS and WriteConcatMatrix, so neither the
    // suspension nor its stack changes. The matrix holds the whole mapping and the rectangles stay
    // in grid units: with unitW = 0.5, x = 4 and width 2 cover 2 to 3 from the box's left edge.
    WriteNumbersOp({unitW, 0, 0, unitH, EX(x), CornerY(y, boxHeight)}, "cm\n");
    // Lines gather in a block that goes to the buffer when it is nearly
    // full: one append per block rather than per rectangle.
    static constexpr std::string_view kEach = "re\nh\nf\n";
    static constexpr std::string_view kPath = "re\n";
    const std::string_view op = fillEach ? kEach : kPath;
    // A uint32_t has at most 10 digits, 11 with its blank, and kEach is the longer operator text:
    // 44 + 7 = 51 bytes for one rectangle.
    constexpr size_t kLineMax = 4 * 11 + kEach.size();
    char block[4096];
    char* end = block;
    for (const auto& r : rects) {
        if (static_cast<size_t>(block + sizeof block - end) < kLineMax) {
            buffer_.append(block, static_cast<size_t>(end - block));
            end = block;
        }
        for (uint32_t v : r) {
            end = WriteContentNumber(end, v);
            *end++ = ' ';
        }
        end = std::copy(op.begin(), op.end(), end);
    }
    buffer_.append(block, static_cast<size_t>(end - block));
    // Without rectangles there is no path to fill, but the Q below is still needed to match the q.
    if (!fillEach && !rects.empty()) WriteOp("f\n");
    WriteOp("Q\n");
}

void RuzuvAduContent::WriteClosePath() { WriteOp("h\n"); }

void RuzuvAduContent::WriteEllipsePath(double cx, double cy, double rx, double ry) {
    // Only the centre is mapped. An ellipse is its own mirror image, so the radii need no change
    // of sign under a flip.
    const double x = EX(cx), y = EY(cy);
    const double kx = kQuarterArc * rx, ky = kQuarterArc * ry;
    WritePoint(x + rx, y);
    WriteOp("m\n");
    const double curves[4][6] = {
        {x + rx, y + ky, x + kx, y + ry, x, y + ry},
        {x - kx, y + ry, x - rx, y + ky, x - rx, y},
        {x - rx, y - ky, x - kx, y - ry, x, y - ry},
        {x + kx, y - ry, x + rx, y - ky, x + rx, y},
    };
    // The quarters run from the rightmost point through the top, left and bottom back to the
    // start, each beginning where the previous one ended.
    for (const auto& c : curves) WriteCurve(c[0], c[1], c[2], c[3], c[4], c[5]);
}

void RuzuvAduContent::WriteRoundRectPath(double x, double y, double w, double h, double rx, double ry) {
    // Y is the lower edge in the stream, so from here on up is up whichever way the caller counts.
    // The outline starts right of the lower-left corner and runs counterclockwise. The straight
    // edges go from X + rx to R - rx, so radii above half the side would make them run backwards.
    const double X = EX(x), Y = CornerY(y, h);
    const double R = X + w, T = Y + h;
    const double kx = kQuarterArc * rx, ky = kQuarterArc * ry;
    auto line = [this](double px, double py) {
        WritePoint(px, py);
        WriteOp("l\n");
    };
    WritePoint(X + rx, Y);
    WriteOp("m\n");
    line(R - rx, Y);
    WriteCurve(R - rx + kx, Y, R, Y + ry - ky, R, Y + ry);
    line(R, T - ry);
    WriteCurve(R, T - ry + ky, R - rx + kx, T, R - rx, T);
    line(X + rx, T);
    WriteCurve(X + rx - kx, T, X, T - ry + ky, X, T - ry);
    line(X, Y + ry);
    WriteCurve(X, Y + ry - ky, X + rx - kx, Y, X + rx, Y);
    WriteOp("h\n");
}

void RuzuvAduContent::WriteArcCurve(double cx, double cy, double rx, double ry, double a1Deg, double a2Deg) {
    const double a1 = a1Deg * kDegToRad, a2 = a2Deg * kDegToRad;
    // Control points lie on the tangents at both ends, at this fraction of the radius. For 90
    // degrees it is 4/3 * tan(22.5 degrees), about 0.5523. A negative ry mirrors the curve.
    const double k = 4.0 / 3.0 * std::tan((a2 - a1) / 4);
    const double c1 = std::cos(a1), s1 = std::sin(a1), c2 = std::cos(a2), s2 = std::sin(a2);
    WriteCurve(cx + rx * c1 - k * rx * s1, cy + ry * s1 + k * ry * c1,  //
               cx + rx * c2 + k * rx * s2, cy + ry * s2 - k * ry * c2,  //
               cx + rx * c2, cy + ry * s2);
}

void RuzuvAduContent::WriteArcSegments(double cx, double cy, double rx, double ry, double startDeg,
                                       double endDeg) {
    const double x = EX(cx), y = EY(cy);
    if (!AllFinite({x, y, rx, ry, startDeg, endDeg})) return;
    // A negative sweep is brought up by whole turns: from 350 to 10 is -340, which becomes 20, and
    // -90 becomes 270. Exactly -360 becomes 0 and draws nothing, while more than 360 is cut to one
    // full turn.
    double sweep = endDeg - startDeg;
    if (sweep < 0) sweep -= 360 * std::floor(sweep / 360);
    if (sweep > 360) sweep = 360;
    // Also catches a rounding remnant below 0 left by a huge negative sweep.
    if (!(sweep > 0)) return;
    // A sweep of 200 gives 3 segments of about 66.7 degrees. The lower bound of 1 keeps the
    // division below from meeting zero.
    const int segments = std::max(1, static_cast<int>(std::ceil(sweep / 90)));
    const double step = sweep / segments;
    // Under a flip the caller's y grows downwards, so the negative radius makes growing angles
    // turn the way the caller sees them.
    const double yRadius = Flipping() ? -ry : ry;
    double a1 = startDeg;
    for (int i = 0; i < segments; ++i) {
        const double a2 = a1 + step;
        WriteArcCurve(x, y, rx, yRadius, a1, a2);
        a1 = a2;
    }
}

void RuzuvAduContent::WriteArcPath(double cx, double cy, double rx, double ry, double startDeg,
                                   double endDeg) {
    const double x = EX(cx), y = EY(cy);
    // A start point without its arc, or with a number standing in for NaN,
    // would leave a stray or misplaced path behind.
    if (!AllFinite({x, y, rx, ry, startDeg, endDeg})) return;
    const double r = Flipping() ? -ry : ry;
    WritePoint(x + rx * std::cos(startDeg * kDegToRad), y + r * std::sin(startDeg * kDegToRad));
    WriteOp("m\n");
    // Gets the unmapped centre, because WriteArcSegments maps it itself; passing x and y would map
    // it twice. With a zero sweep only the move-to above remains.
    WriteArcSegments(cx, cy, rx, ry, startDeg, endDeg);
}

// Painting and clipping.

void RuzuvAduContent::WriteFillMode(int32_t mode) {
    // Modes 3 to 5 are 0 to 2 with the path closed first; the starred operators use the even-odd
    // rule.
    switch (mode) {
        case 0:
            WriteOp("f\n");
            break;
        case 1:
            WriteOp("S\n");
            break;
        case 2:
            WriteOp("B\n");
            break;
        case 3:
            WriteOp("h\nf\n");
            break;
        case 4:
            WriteOp("h\nS\n");
            break;
        case 5:
            WriteOp("h\nB\n");
            break;
        case 6:
        case 8:
            WriteOp("f*\n");
            break;
        case 7:
        case 9:
            WriteOp("B*\n");
            break;
        // Writes nothing, so the path stays current for whatever the caller adds next.
        case 10:
            break;
        case 11:
            WriteOp("h\n");
            break;
        // An unknown mode still ends the path, without painting, so it cannot run into the next
        // one.
        default:
            WriteOp("n\n");
            break;
    }
}

void RuzuvAduContent::WriteStrokePath() { WriteOp("S\n"); }

void RuzuvAduContent::WriteEndPathNoOp() { WriteOp("n\n"); }

void RuzuvAduContent::WriteClipPath(bool evenOdd, std::string_view after) {
    // Clipping takes effect only with the painting operator that follows. It comes from `after`,
    // for example "n"; when that is empty, the caller must write one next.
    WriteOp(evenOdd ? "W*\n" : "W\n");
    if (!after.empty()) {
        buffer_ += after;
        buffer_ += '\n';
    }
}

}  // namespace zorva
