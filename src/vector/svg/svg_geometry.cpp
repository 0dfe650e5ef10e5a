/*
 * Turns SVG shape outlines and path data into PDF path operators and draws the markers at their
 * vertices. EmitEllipse, EmitRectOutline and EmitPath work in the element's user space and go
 * through MoveTo, LineTo and CurveTo, which map the points to output space, widen the measured box
 * while measuring is on and append the operators to outContent. The same three calls keep the last
 * point in trackX and trackY and, while tracking is on, collect vertices with their directions in
 * markerVertices. Since directions are differences from the tracked point, a subpath has to open
 * with MoveTo. PlaceMarkers takes a finished vertex list and renders the marker content at each
 * place.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_properties.h"

namespace zorva {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The ellipse writer's quarter-curve constant (slightly above the exact
// 0.5522847); clip paths and rounded corners use the same one.
constexpr double kArcK = 0.5523;

// Tested per axis, in user units. A step this short gives no dependable angle, so callers try
// another pair of points or leave the vertex without a direction.
bool Degenerate(double dx, double dy) { return std::fabs(dx) < 1e-9 && std::fabs(dy) < 1e-9; }

// Signed angle from u to v: acos of the normalised dot product, negative when
// the cross product is; 0 for a zero-length vector.
double VectorAngle(double ux, double uy, double vx, double vy) {
    double len = std::sqrt(ux * ux + uy * uy) * std::sqrt(vx * vx + vy * vy);
    if (len == 0) return 0;
    // Rounding can push the quotient for parallel vectors slightly past 1, where acos would return
    // NaN; the clamp prevents that.
    double cosA = std::clamp((ux * vx + uy * vy) / len, -1.0, 1.0);
    double a = std::acos(cosA);
    // From (1, 0) to (0, -1) the cross product is -1, so the result is -pi/2. Opposite vectors
    // have a cross product of 0 and give +pi.
    return (ux * vy - uy * vx) < 0 ? -a : a;
}

// Records a segment ending at (x, y) with direction (dx, dy): the direction
// leaves the previous vertex and enters the new one, unless it is degenerate.
void RecordSegment(std::vector<MarkerVert>& verts, double x, double y, double outDx, double outDy,
                   double inDx, double inDy) {
    // The out direction goes to the vertex already at the back of the list, so this has to happen
    // before the new one is pushed.
    if (!verts.empty() && !Degenerate(outDx, outDy)) {
        verts.back().outDx = outDx;
        verts.back().outDy = outDy;
        verts.back().hasOutDir = true;
    }
    MarkerVert v;
    v.x = x;
    v.y = y;
    if (!Degenerate(inDx, inDy)) {
        v.inDx = inDx;
        v.inDy = inDy;
        v.hasInDir = true;
    }
    verts.push_back(v);
}

// An attribute that is there but blank and one that is missing both return an empty string;
// `present` tells them apart.
std::string TrimmedAttr(std::string_view startTag, std::string_view name, bool& present) {
    std::string value;
    present = GetAttr(startTag, name, value);
    return present ? dstr::Trim(value) : std::string();
}

}  // namespace

// Takes output-space points. The stored bound is the first argument of min and max, so a NaN
// coordinate compares false and leaves the box as it was. Curve control points come through here
// too, and as a cubic lies within the hull of its points, the box may be larger than the curve but
// not smaller.
void SvgConverter::MeasurePoint(double outX, double outY) {
    if (!measureOn) return;
    measuredMinX = std::min(measuredMinX, outX);
    measuredMinY = std::min(measuredMinY, outY);
    measuredMaxX = std::max(measuredMaxX, outX);
    measuredMaxY = std::max(measuredMaxY, outY);
}

// Maps a point once, widens the measured box by it and writes it.
void SvgConverter::WritePathPoint(const SvgMatrix& ctm, double x, double y) {
    double ox = 0, oy = 0;
    SvgMapPoint(ctm, x, y, ox, oy);
    MeasurePoint(ox, oy);
    AppendNum(ox);
    outContent += ' ';
    AppendNum(oy);
    outContent += ' ';
}

// The operator follows its operands, as PDF content requires. The tracker gets the unmapped point,
// because marker directions are worked out in user space.
void SvgConverter::MoveTo(const SvgMatrix& ctm, double x, double y) {
    WritePathPoint(ctm, x, y);
    outContent += "m\n";
    TrackMoveTo(x, y);
}

void SvgConverter::LineTo(const SvgMatrix& ctm, double x, double y) {
    WritePathPoint(ctm, x, y);
    outContent += "l\n";
    TrackLineTo(x, y);
}

void SvgConverter::CurveTo(const SvgMatrix& ctm, double x1, double y1, double x2, double y2, double x3,
                           double y3) {
    // The three points are written in the order the "c" operator expects: first control, second
    // control, end. The curve's start is the current point and is not written.
    const double pts[6] = {x1, y1, x2, y2, x3, y3};
    for (int i = 0; i < 6; i += 2) WritePathPoint(ctm, pts[i], pts[i + 1]);
    outContent += "c\n";

    // A control point lying on its end point gives no tangent. The start direction then aims at
    // the second control point, then at the end; the end direction comes from the first control
    // point, then from the start. trackX and trackY still hold the curve's start here, so they may
    // be overwritten only after this block.
    if (markerTrackingOn) {
        double sx = x1 - trackX, sy = y1 - trackY;
        if (Degenerate(sx, sy)) sx = x2 - trackX, sy = y2 - trackY;
        if (Degenerate(sx, sy)) sx = x3 - trackX, sy = y3 - trackY;
        double ex = x3 - x2, ey = y3 - y2;
        if (Degenerate(ex, ey)) ex = x3 - x1, ey = y3 - y1;
        if (Degenerate(ex, ey)) ex = x3 - trackX, ey = y3 - trackY;
        RecordSegment(markerVertices, x3, y3, sx, sy, ex, ey);
    }
    trackX = x3;
    trackY = y3;
}

// Starts at (cx + rx, cy) and returns there through (cx, cy + ry), (cx - rx, cy) and (cx, cy -
// ry). With rx = 10 the control points lie 5.523 from the axis points. No closing or painting
// operator is written.
void SvgConverter::EmitEllipse(const SvgMatrix& ctm, double cx, double cy, double rx, double ry) {
    const double kx = kArcK * rx, ky = kArcK * ry;
    MoveTo(ctm, cx + rx, cy);
    CurveTo(ctm, cx + rx, cy + ky, cx + kx, cy + ry, cx, cy + ry);
    CurveTo(ctm, cx - kx, cy + ry, cx - rx, cy + ky, cx - rx, cy);
    CurveTo(ctm, cx - rx, cy - ky, cx - kx, cy - ry, cx, cy - ry);
    CurveTo(ctm, cx + kx, cy - ry, cx + rx, cy - ky, cx + rx, cy);
}

bool SvgConverter::EmitRectOutline(const SvgMatrix& m, std::string_view startTag) {
    const double x = AttrF(startTag, "x", 0), y = AttrF(startTag, "y", 0);
    const double w = AttrF(startTag, "width", 0), h = AttrF(startTag, "height", 0);
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    // On false nothing has been appended to outContent.
    if (!(w > 0) || !(h > 0)) return false;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double rx = AttrF(startTag, "rx", nan), ry = AttrF(startTag, "ry", nan);
    // NaN stands for a radius that was not given: one given radius serves for both. If both are
    // missing they stay NaN, the test below is false and the corners are square.
    if (std::isnan(rx)) rx = ry;
    if (std::isnan(ry)) ry = rx;
    if (rx > 0 && ry > 0) {
        // Opposite corners may meet but not overlap: a width of 20 turns rx = 15 into 10, and the
        // top edge shrinks to a line of no length.
        rx = std::min(rx, w * 0.5);
        ry = std::min(ry, h * 0.5);
        const double kx = kArcK * rx, ky = kArcK * ry;
        MoveTo(m, x + rx, y);
        LineTo(m, x + w - rx, y);
        CurveTo(m, x + w - rx + kx, y, x + w, y + ry - ky, x + w, y + ry);
        LineTo(m, x + w, y + h - ry);
        CurveTo(m, x + w, y + h - ry + ky, x + w - rx + kx, y + h, x + w - rx, y + h);
        LineTo(m, x + rx, y + h);
        CurveTo(m, x + rx - kx, y + h, x, y + h - ry + ky, x, y + h - ry);
        LineTo(m, x, y + ry);
        CurveTo(m, x, y + ry - ky, x + rx - kx, y, x + rx, y);
    } else {
        // The fourth side is not written, nor is an "h". Filling and clipping close the subpath by
        // themselves; a stroke shows that side only if the path is closed first.
        MoveTo(m, x, y);
        LineTo(m, x + w, y);
        LineTo(m, x + w, y + h);
        LineTo(m, x, y + h);
    }
    return true;
}

namespace {

// The arc of a path as cubic segments: end point to centre form, then at
// most a quarter turn per segment.
void EmitArc(SvgConverter& conv, const SvgMatrix& ctm, double x1, double y1, double rx, double ry,
             double rotation, bool largeArc, bool sweep, double x2, double y2) {
    // A zero radius makes the arc a straight line, and the divisions by rx and ry below need both
    // to be non-zero.
    if (rx == 0 || ry == 0) {
        conv.LineTo(ctm, x2, y2);
        return;
    }
    const double phi = rotation * kPi / 180;
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    // Half the vector from end to start, then turned by -phi so that the ellipse's axes line up
    // with the coordinate axes.
    const double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    const double x1p = cosPhi * dx + sinPhi * dy;
    const double y1p = -sinPhi * dx + cosPhi * dy;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // Above 1 the radii are too small to span the end points. From (0, 0) to (4, 0) with radii of
    // 1, lambda is 4, so both radii double to 2 and the centre falls on the midpoint.
    const double lambda = x1p * x1p / (rx * rx) + y1p * y1p / (ry * ry);
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    // This is the case when both end points coincide: no centre follows from them, and the
    // division below would fail.
    if (den == 0) {
        conv.LineTo(ctm, x2, y2);
        return;
    }
    // The quotient should be 0 for radii that were just scaled up, but rounding can leave it
    // slightly negative; max keeps the square root from giving NaN.
    double c =
        std::sqrt(std::max(0.0, (rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p) / den));
    // Two ellipses pass through both points; the sign picks the centre that suits the flags. From
    // (1, 0) to (0, 1) with radii of 1, largeArc off and sweep on, c stays 1 and the centre comes
    // out at (0, 0).
    if (largeArc == sweep) c = -c;
    const double cxp = c * rx * y1p / ry;
    const double cyp = -c * ry * x1p / rx;
    const double cx = cosPhi * cxp - sinPhi * cyp + (x1 + x2) / 2;
    const double cy = sinPhi * cxp + cosPhi * cyp + (y1 + y2) / 2;
    const double ux = (x1p - cxp) / rx, uy = (y1p - cyp) / ry;
    const double vx = (-x1p - cxp) / rx, vy = (-y1p - cyp) / ry;
    const double theta1 = VectorAngle(1, 0, ux, uy);
    double dTheta = VectorAngle(ux, uy, vx, vy);
    // VectorAngle gives the shorter way round, so the sweep flag corrects the direction: +90
    // degrees with sweep off becomes -270.
    if (!sweep && dTheta > 0) dTheta -= 2 * kPi;
    if (sweep && dTheta < 0) dTheta += 2 * kPi;
    // Numbers too large for the arithmetic above leave no usable centre.
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(theta1) || !std::isfinite(dTheta) ||
        !std::isfinite(rx) || !std::isfinite(ry)) {
        conv.LineTo(ctm, x2, y2);
        return;
    }
    // Half a turn gives 2 pieces. The lower bound keeps one piece for an angle of 0, the upper one
    // absorbs rounding near a full turn. The finite check above must come first, as converting NaN
    // or infinity to int is undefined.
    const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(dTheta) / (kPi / 2))), 1, 4);
    // Markers stand at the arc's end points only, not where its pieces join.
    const size_t verticesBefore = conv.markerVertices.size();

    auto point = [&](double eta, double& px, double& py) {
        px = cx + rx * cosPhi * std::cos(eta) - ry * sinPhi * std::sin(eta);
        py = cy + rx * sinPhi * std::cos(eta) + ry * cosPhi * std::sin(eta);
    };
    // Derivative of `point` by eta, hence the tangent along which the control points are set.
    auto deriv = [&](double eta, double& px, double& py) {
        px = -rx * cosPhi * std::sin(eta) - ry * sinPhi * std::cos(eta);
        py = -rx * sinPhi * std::sin(eta) + ry * cosPhi * std::cos(eta);
    };
    for (int j = 1; j <= n; ++j) {
        const double eta1 = theta1 + (j - 1) * dTheta / n;
        const double eta2 = theta1 + j * dTheta / n;
        const double delta = eta2 - eta1;
        const double t = std::tan(delta / 2);
        // Length of the control arms as a share of the derivative. For a quarter turn t is 1 and
        // alpha is (sqrt(7) - 1) / 3, about 0.5486. It takes the sign of delta, so arcs running
        // backwards work too.
        const double alpha = std::sin(delta) * (std::sqrt(4 + 3 * t * t) - 1) / 3;
        double p1x, p1y, d1x, d1y, p2x, p2y, d2x, d2y;
        point(eta1, p1x, p1y);
        deriv(eta1, d1x, d1y);
        point(eta2, p2x, p2y);
        deriv(eta2, d2x, d2y);
        conv.CurveTo(ctm, p1x + alpha * d1x, p1y + alpha * d1y, p2x - alpha * d2x, p2y - alpha * d2y, p2x,
                     p2y);
    }
    // An arc of 3 pieces has added 3 vertices; the first 2 go and the last stays with its in
    // direction. The vertex before the arc already got its out direction from the first piece, so
    // nothing is lost with those removed.
    if (conv.markerTrackingOn && conv.markerVertices.size() > verticesBefore + 1)
        conv.markerVertices.erase(conv.markerVertices.begin() + static_cast<std::ptrdiff_t>(verticesBefore),
                                  conv.markerVertices.end() - 1);
}

// Path data read by its grammar: a command letter, then one or more sets of
// its arguments. An arc's two flags are single digits that need no blank
// after them ("a10 10 0 1020 20"). Whatever breaks the grammar ends the path
// there; the segments before it stand.
class PathScanner {
public:
    // Keeps a view, not a copy: the path text must outlive the scanner.
    explicit PathScanner(std::string_view d) : d_(d) {}

    bool AtEnd() {
        SkipBlanks();
        return i_ >= d_.size();
    }
    // The command letter at the current position, taken; 0 when there is none.
    char TakeLetter() {
        SkipBlanks();
        // Any ASCII letter is taken here, commands or not; PathNumberCount then turns away those
        // that are not.
        if (i_ < d_.size() && IsLetter(d_[i_])) return d_[i_++];
        return 0;
    }
    // Looks at the first character only. A lone "-" passes here and is refused by Number.
    bool AtNumber() {
        SkipBlanks();
        if (i_ >= d_.size()) return false;
        const char c = d_[i_];
        return IsDigit(c) || c == '+' || c == '-' || c == '.';
    }
    // One number and the separator after it.
    bool Number(double& v) {
        SkipBlanks();
        const size_t start = i_;
        size_t j = i_;
        if (j < d_.size() && (d_[j] == '+' || d_[j] == '-')) ++j;
        size_t digits = 0;
        while (j < d_.size() && IsDigit(d_[j])) ++j, ++digits;
        if (j < d_.size() && d_[j] == '.') {
            ++j;
            while (j < d_.size() && IsDigit(d_[j])) ++j, ++digits;
        }
        if (digits == 0) return false;
        // An exponent only when digits follow: "2e" leaves the "e" alone.
        if (j < d_.size() && (d_[j] == 'e' || d_[j] == 'E')) {
            size_t k = j + 1;
            if (k < d_.size() && (d_[k] == '+' || d_[k] == '-')) ++k;
            if (k < d_.size() && IsDigit(d_[k])) {
                while (k < d_.size() && IsDigit(d_[k])) ++k;
                j = k;
            }
        }
        if (!TryStrToFloatInv(d_.substr(start, j - start), v) || !std::isfinite(v)) return false;
        i_ = j;
        SkipSeparator();
        return true;
    }
    bool Flag(bool& f) {
        SkipBlanks();
        if (i_ >= d_.size() || (d_[i_] != '0' && d_[i_] != '1')) return false;
        // Taking exactly one digit is what splits "1020 20" into the flags 1 and 0 and the end
        // point 20, 20; Number would have read 1020.
        f = d_[i_++] == '1';
        SkipSeparator();
        return true;
    }

private:
    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    static bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
    void SkipBlanks() {
        while (i_ < d_.size() && IsBlank(d_[i_])) ++i_;
    }
    // Blanks, at most one comma, blanks.
    void SkipSeparator() {
        SkipBlanks();
        if (i_ < d_.size() && d_[i_] == ',') {
            ++i_;
            SkipBlanks();
        }
    }

    std::string_view d_;
    size_t i_ = 0;
};

// Numbers per argument set, an arc's two flags included. 0 means a command without arguments, -1 a
// letter that is no command; the largest count must fit the array of 7 in EmitPath.
int PathNumberCount(char cmd) {
    switch (cmd) {
        case 'M':
        case 'm':
        case 'L':
        case 'l':
        case 'T':
        case 't':
            return 2;
        case 'H':
        case 'h':
        case 'V':
        case 'v':
            return 1;
        case 'C':
        case 'c':
            return 6;
        case 'S':
        case 's':
        case 'Q':
        case 'q':
            return 4;
        case 'A':
        case 'a':
            return 7;
        case 'Z':
        case 'z':
            return 0;
        default:
            return -1;
    }
}

// The arguments of one set of `cmd`; false when the data breaks off or an
// arc flag is not 0 or 1.
bool ReadArguments(PathScanner& scan, char cmd, int count, double (&v)[7]) {
    // On false `v` may be partly filled; EmitPath stops there without drawing the set.
    for (int k = 0; k < count; ++k) {
        if ((cmd == 'A' || cmd == 'a') && (k == 3 || k == 4)) {
            bool flag = false;
            if (!scan.Flag(flag)) return false;
            v[k] = flag ? 1 : 0;
        } else if (!scan.Number(v[k])) {
            return false;
        }
    }
    return true;
}

}  // namespace

void SvgConverter::EmitPath(const SvgMatrix& ctm, std::string_view d, double& minX, double& minY,
                            double& maxX, double& maxY) {
    PathScanner scan(d);
    char cmd = 0;
    double curX = 0, curY = 0, startX = 0, startY = 0;
    // The control point the next S (after a cubic) or T (after a quadratic)
    // reflects; after any other command the current point stands in.
    double ctrlX = 0, ctrlY = 0;
    char lastKind = 0;  // 'C' after a cubic, 'Q' after a quadratic
    bool boxSet = false;
    minX = minY = maxX = maxY = 0;
    // Runs once per argument set, so the budget is also checked within a long run of repeated
    // arguments, and an exhausted budget keeps what was already written.
    while (!scan.AtEnd() && !BudgetSpent()) {
        const char letter = scan.TakeLetter();
        if (letter != 0) {
            cmd = letter;
        } else if (cmd == 0 || cmd == 'Z' || cmd == 'z' || !scan.AtNumber()) {
            break;  // numbers with no command to repeat, or a stray byte
        }
        const int count = PathNumberCount(cmd);
        if (count < 0) break;  // not a path command
        // The path must begin with a move.
        if (!boxSet && cmd != 'M' && cmd != 'm') break;
        double v[7] = {0, 0, 0, 0, 0, 0, 0};
        if (cmd == 'Z' || cmd == 'z') {
            // "h" is appended directly and not through LineTo, so the tracker has to be told of
            // the closing side. "M0 0 L10 0 L10 10 Z" thus ends with a fourth vertex at (0, 0),
            // entered along (-10, -10).
            outContent += "h\n";
            if (markerTrackingOn) TrackLineTo(startX, startY);
            curX = startX;
            curY = startY;
            lastKind = 0;
        } else {
            if (!ReadArguments(scan, cmd, count, v)) break;
            const bool rel = cmd >= 'a' && cmd <= 'z';
            // Fixed once per set: all points of a relative curve count from where the set began,
            // even though curX and curY change further down.
            const double ox = rel ? curX : 0, oy = rel ? curY : 0;
            // Stays 0 for moves, lines and arcs, so an S or T after them has nothing to reflect.
            char kind = 0;
            switch (cmd) {
                case 'M':
                case 'm':
                    curX = v[0] + ox;
                    curY = v[1] + oy;
                    MoveTo(ctm, curX, curY);
                    startX = curX;
                    startY = curY;
                    // Further pairs after a move are lines: "M0 0 10 0 10 10" moves to (0, 0),
                    // then draws to (10, 0) and (10, 10).
                    cmd = rel ? 'l' : 'L';
                    break;
                case 'L':
                case 'l':
                    curX = v[0] + ox;
                    curY = v[1] + oy;
                    LineTo(ctm, curX, curY);
                    break;
                case 'H':
                case 'h':
                    curX = v[0] + ox;
                    LineTo(ctm, curX, curY);
                    break;
                case 'V':
                case 'v':
                    curY = v[0] + oy;
                    LineTo(ctm, curX, curY);
                    break;
                case 'C':
                case 'c':
                case 'S':
                case 's': {
                    const bool smooth = cmd == 'S' || cmd == 's';
                    const int k = smooth ? 0 : 2;  // S has no first control point
                    // Reflection through the current point: with the last control point at (8, -5)
                    // and the current point at (10, 0), the new one is (12, 5). A quadratic before
                    // an S does not count, since its control point is of another kind.
                    const double c1x = smooth ? (lastKind == 'C' ? 2 * curX - ctrlX : curX) : v[0] + ox;
                    const double c1y = smooth ? (lastKind == 'C' ? 2 * curY - ctrlY : curY) : v[1] + oy;
                    CurveTo(ctm, c1x, c1y, v[k] + ox, v[k + 1] + oy, v[k + 2] + ox, v[k + 3] + oy);
                    ctrlX = v[k] + ox;
                    ctrlY = v[k + 1] + oy;
                    curX = v[k + 2] + ox;
                    curY = v[k + 3] + oy;
                    kind = 'C';
                    break;
                }
                case 'Q':
                case 'q':
                case 'T':
                case 't': {
                    const bool smooth = cmd == 'T' || cmd == 't';
                    double qx = 0, qy = 0, px = 0, py = 0;
                    if (smooth) {
                        qx = lastKind == 'Q' ? 2 * curX - ctrlX : curX;
                        qy = lastKind == 'Q' ? 2 * curY - ctrlY : curY;
                        px = v[0] + ox;
                        py = v[1] + oy;
                    } else {
                        qx = v[0] + ox;
                        qy = v[1] + oy;
                        px = v[2] + ox;
                        py = v[3] + oy;
                    }
                    // Raises the quadratic to a cubic by going two thirds of the way from each end
                    // to the control point. From (0, 0) by (30, 30) to (60, 0) the control points
                    // are (20, 20) and (40, 20). The 2.0 matters, as 2 / 3 in integers would be 0.
                    CurveTo(ctm, curX + 2.0 / 3 * (qx - curX), curY + 2.0 / 3 * (qy - curY),
                            px + 2.0 / 3 * (qx - px), py + 2.0 / 3 * (qy - py), px, py);
                    // Keeps the quadratic's own control point, not the raised ones, so that a
                    // chain of T commands reflects the right point.
                    ctrlX = qx;
                    ctrlY = qy;
                    curX = px;
                    curY = py;
                    kind = 'Q';
                    break;
                }
                default: {  // A, a
                    const double ex = v[5] + ox, ey = v[6] + oy;
                    EmitArc(*this, ctm, curX, curY, v[0], v[1], v[2], v[3] != 0, v[4] != 0, ex, ey);
                    // The exact end point is taken, not the one computed by sine and cosine, so
                    // rounding in the arc does not carry into the commands after it.
                    curX = ex;
                    curY = ey;
                    break;
                }
            }
            lastKind = kind;
        }
        // The box is in user space and grows by the current point after each command. The first
        // one to get here is the opening move, which seeds it; with no valid move the box stays
        // all zero.
        if (!boxSet) {
            minX = maxX = curX;
            minY = maxY = curY;
            boxSet = true;
        } else {
            minX = std::min(minX, curX);
            minY = std::min(minY, curY);
            maxX = std::max(maxX, curX);
            maxY = std::max(maxY, curY);
        }
    }
}

// Starts a vertex without directions. The last vertex of the previous subpath gets no out
// direction, as no segment joins the two.
void SvgConverter::TrackMoveTo(double x, double y) {
    if (markerTrackingOn) {
        MarkerVert v;
        v.x = x;
        v.y = y;
        markerVertices.push_back(v);
    }
    trackX = x;
    trackY = y;
}

void SvgConverter::TrackLineTo(double x, double y) {
    // The direction needs the old tracked point, so it is recorded before the update. A line of no
    // length still adds a vertex, but without directions.
    if (markerTrackingOn) RecordSegment(markerVertices, x, y, x - trackX, y - trackY, x - trackX, y - trackY);
    trackX = x;
    trackY = y;
}

void SvgConverter::PlaceMarkers(const TSt& state, std::vector<MarkerVert> vertices) {
    if (vertices.empty()) return;
    // The flags are set on this call's own copy of the list. They mark the ends of the whole path,
    // so where a further subpath begins the mid marker is used, unless that vertex is the last.
    vertices.front().isStart = true;
    vertices.back().isEnd = true;
    const SvgMatrix& m = state.ctm;
    for (const MarkerVert& vert : vertices) {
        const std::string& id = vert.isStart ? state.markerStart
                                : vert.isEnd ? state.markerEnd
                                             : state.markerMid;
        if (id.empty()) continue;
        auto found = idIndex.find(id);
        if (found == idIndex.end() || found->second < 0 || static_cast<size_t>(found->second) >= nodes.size())
            continue;
        const SvgNode& marker = nodes[static_cast<size_t>(found->second)];
        if (marker.tagName != "marker") continue;
        // A marker whose content, directly or through other markers, places
        // itself is unusable inside, as a "use" cycle is: each level would
        // multiply the drawing by its vertex count.
        if (std::find(serverChain.begin(), serverChain.end(), id) != serverChain.end()) continue;
        const std::string& tag = marker.startTag;

        const double mw = AttrF(tag, "markerWidth", 3), mh = AttrF(tag, "markerHeight", 3);
        // An explicit size of zero or less draws nothing; a missing one has taken the default of 3
        // above.
        if (!(mw > 0) || !(mh > 0)) continue;
        const double refX = AttrF(tag, "refX", 0), refY = AttrF(tag, "refY", 0);

        // The marker is placed in the user space of the element, so the
        // element's transform, skew and non-uniform scale included, acts on
        // it as on the outline.
        bool present = false;
        const double det = std::fabs(m[0] * m[3] - m[2] * m[1]);
        // Marker units are stroke widths unless userSpaceOnUse is given: a markerWidth of 3 on a
        // stroke of width 2 covers 6 user units.
        double s = state.strokeWidth;
        const std::string units = TrimmedAttr(tag, "markerUnits", present);
        if (dstr::SameText(units, "userSpaceOnUse"))
            s = 1;
        else if (state.nonScalingStroke)
            s = det > 0 ? 1 / std::sqrt(det) : 1;

        double theta = 0;  // degrees in the element's user space
        const std::string orient = TrimmedAttr(tag, "orient", present);
        const bool startReverse = dstr::SameText(orient, "auto-start-reverse");
        if (dstr::SameText(orient, "auto") || startReverse) {
            // With no usable direction at the vertex the marker stays unrotated, pointing along
            // +x.
            double dx = 1, dy = 0;
            if (vert.isStart) {
                if (vert.hasOutDir) dx = vert.outDx, dy = vert.outDy;
            } else if (vert.isEnd) {
                if (vert.hasInDir)
                    dx = vert.inDx, dy = vert.inDy;
                else if (vert.hasOutDir)
                    dx = vert.outDx, dy = vert.outDy;
            } else if (vert.hasInDir && vert.hasOutDir) {
                dx = vert.inDx, dy = vert.inDy;
                const double li = std::hypot(vert.inDx, vert.inDy), lo = std::hypot(vert.outDx, vert.outDy);
                if (li > 1e-9 && lo > 1e-9) {
                    // The sum of the two unit vectors bisects the corner whatever the segment
                    // lengths: in along (10, 0) and out along (0, 5) gives (1, 1), so 45 degrees.
                    // When the path turns straight back the sum vanishes and the in direction
                    // stays.
                    const double bx = vert.inDx / li + vert.outDx / lo, by = vert.inDy / li + vert.outDy / lo;
                    if (std::fabs(bx) > 1e-9 || std::fabs(by) > 1e-9) dx = bx, dy = by;
                }
            } else if (vert.hasInDir) {
                dx = vert.inDx, dy = vert.inDy;
            } else if (vert.hasOutDir) {
                dx = vert.outDx, dy = vert.outDy;
            }
            theta = std::atan2(dy, dx) * 180 / kPi;
            // Only the start vertex is turned round; elsewhere this value acts like "auto".
            if (startReverse && vert.isStart) theta += 180;
        } else if (present) {
            theta = SvgAngleDegrees(orient);
        }

        std::string viewBox;
        std::vector<double> vb;
        std::string vbTokens;
        if (GetAttr(tag, "viewBox", viewBox)) ParseNums(viewBox, vb, vbTokens);
        // A viewBox with fewer than four numbers counts as none, and the marker's own size then
        // serves as its content box.
        const bool fit = vb.size() >= 4;
        const SvgMatrix v = fit ? FitViewport(tag, mw, mh, vb[0], vb[1], vb[2], vb[3], true, false).matrix
                                : FitViewport(tag, mw, mh, 0, 0, mw, mh, false, false).matrix;

        const bool overflowVisible = !SvgOverflowClips(tag);

        // refX and refY are content coordinates: the viewBox maps them into
        // the marker viewport like the content itself.
        double refVX = 0, refVY = 0;
        SvgMapPoint(v, refX, refY, refVX, refVY);
        const double rad = theta * kPi / 180, cosT = std::cos(rad), sinT = std::sin(rad);
        // Rotates and scales, then shifts so that the mapped reference point lands on the vertex.
        // With s = 2, no rotation, a reference of (3, 3) and the vertex at (10, 10), the shift is
        // 4, and 2 * 3 + 4 gives 10 again.
        const SvgMatrix placed{s * cosT,
                               s * sinT,
                               -s * sinT,
                               s * cosT,
                               vert.x - s * (refVX * cosT - refVY * sinT),
                               vert.y - s * (refVX * sinT + refVY * cosT)};
        const SvgMatrix mm = SvgMatMul(placed, m);

        outContent += "q\n";
        // The clip is in marker viewport units, so it takes mm without the viewBox map. It stands
        // after "q" so that the "Q" below lifts it before the next marker.
        if (!overflowVisible) AppendClipRect(mm, mw, mh);
        const bool savedTracking = markerTrackingOn;
        // Marker content draws through the same MoveTo, LineTo and CurveTo; with tracking left on,
        // its points would be added to markerVertices.
        markerTrackingOn = false;
        // A fresh state, so nothing but the transform is handed over from the element: content
        // points go through the viewBox map, then the placement, then the element's matrix.
        TSt content;
        content.ctm = SvgMatMul(v, mm);
        {
            const ServerChainEntry entry(serverChain, id);
            const SvgReuseScope reuse(*this, found->second);
            for (int child : marker.childIndexes) RenderElement(child, content);
        }
        markerTrackingOn = savedTracking;
        outContent += "Q\n";
    }
}

}  // namespace zorva
