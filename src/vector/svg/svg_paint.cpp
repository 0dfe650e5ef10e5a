#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"
#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_values.h"

namespace zorva {

namespace {

bool IsPatternElement(const SvgConverter& conv, const std::string& id) {
    auto found = conv.idIndex.find(id);
    if (found == conv.idIndex.end() || found->second < 0 ||
        static_cast<size_t>(found->second) >= conv.nodes.size())
        return false;
    return conv.nodes[static_cast<size_t>(found->second)].tagName == "pattern";
}

}  // namespace

void SvgConverter::EmitPaint(const TSt& state, bool closeFirst, bool defaultFill, double x0, double y0,
                             double x1, double y1) {
    // A red component that is not negative (NaN included) is a colour.
    bool fill = state.hasFill && (state.fillIsRef == 1 || !(state.fillColor[0] < 0));
    // A shape that paints nothing is filled by default, unless its fill
    // was given as none (or as a reference that leads nowhere).
    if (!state.hasFill && !state.hasStroke && !state.fillNone && defaultFill) fill = true;
    bool stroke = state.hasStroke;

    double fillAlpha = state.fillOpacity;
    double strokeAlpha = state.strokeOpacity;
    std::string fillPattern, strokePattern;
    if (fill && state.hasFill && state.fillIsRef == 1) {
        if (IsPatternElement(*this, state.fillRef)) {
            fillPattern = ResolvePatternAlias(state.fillRef, x0, y0, x1, y1, state.ctm);
        } else {
            double factor = 1;
            fillPattern = ResolveGradientAlias(state.fillRef, x0, y0, x1, y1, state.ctm, factor);
            if (!fillPattern.empty()) fillAlpha *= factor;
        }
        fill = !fillPattern.empty();
    }
    if (stroke && state.strokeIsRef == 1) {
        if (IsPatternElement(*this, state.strokeRef)) {
            strokePattern = ResolvePatternAlias(state.strokeRef, x0, y0, x1, y1, state.ctm);
        } else {
            double factor = 1;
            strokePattern = ResolveGradientAlias(state.strokeRef, x0, y0, x1, y1, state.ctm, factor);
            if (!strokePattern.empty()) strokeAlpha *= factor;
        }
        stroke = !strokePattern.empty();
    }

    if ((fillAlpha < 1 || strokeAlpha < 1 || state.blendMode != 0) && services.extGStateService) {
        const std::string gs = services.extGStateService(fillAlpha, strokeAlpha, state.blendMode);
        if (!gs.empty()) outContent += "/" + gs + " gs\n";
    }
    if (closeFirst) outContent += "h\n";
    if (fill) {
        if (!fillPattern.empty()) {
            outContent += "/Pattern cs /" + fillPattern + " scn\n";
        } else {
            for (double c : state.fillColor) {
                AppendNum(c);
                outContent += ' ';
            }
            outContent += "rg\n";
        }
    }
    if (!fill && !stroke) {
        outContent += "n\n";
        return;
    }
    if (stroke) {
        const SvgMatrix& m = state.ctm;
        const double w = state.nonScalingStroke ? 1 : std::sqrt(std::fabs(m[0] * m[3] - m[2] * m[1]));
        if (measureOn) measuredStrokeWidth = std::max(measuredStrokeWidth, state.strokeWidth * w);
        if (!strokePattern.empty()) {
            outContent += "/Pattern CS /" + strokePattern + " SCN\n";
        } else {
            for (double c : state.strokeColor) {
                AppendNum(c);
                outContent += ' ';
            }
            outContent += "RG\n";
        }
        AppendNum(state.strokeWidth * w);
        outContent += " w\n";
        if (state.lineCap >= 0) outContent += IntToStr(state.lineCap) + " J\n";
        if (state.lineJoin >= 0) outContent += IntToStr(state.lineJoin) + " j\n";

        // Every dash number is clamped before it is written; a negative
        // length makes the whole list solid, and so does an all-zero one.
        std::vector<double> dashes;
        dashes.reserve(state.dashArray.size());
        bool anyNonZero = false, anyNegative = false;
        for (double d : state.dashArray) {
            const double v = ClampContentNumber(d * w);
            if (v < 0) anyNegative = true;
            if (v != 0) anyNonZero = true;
            dashes.push_back(v);
        }
        if (anyNonZero && !anyNegative) {
            outContent += '[';
            for (size_t i = 0; i < dashes.size(); ++i) {
                if (i > 0) outContent += ' ';
                outContent += dstr::NSTrim(dashes[i]);
            }
            outContent += "] " + dstr::NSTrim(ClampContentNumber(state.dashOffset * w)) + " d\n";
        }
    }
    if (fill && stroke)
        outContent += state.evenOdd ? "B*\n" : "B\n";
    else if (fill)
        outContent += state.evenOdd ? "f*\n" : "f\n";
    else
        outContent += "S\n";
}

namespace {

// Longest href chain followed; a longer one is cut, not an error.
constexpr size_t kMaxHrefChain = 32;
// Tiles drawn per axis at most: the tile renderer repeats the content.
constexpr int kMaxTilesPerAxis = 25;

struct GradStop {
    double r = 0, g = 0, b = 0;
    double opacity = 1;
};

uint32_t PackedColor(const GradStop& s) {
    auto channel = [](double c) {
        // std::max(0, NaN) is 0, so a NaN channel is black.
        return static_cast<uint32_t>(RoundHalfEven(std::min(1.0, std::max(0.0, c)) * 255));
    };
    return channel(s.r) + 256u * channel(s.g) + 65536u * channel(s.b);
}

double StopOpacity(std::string_view text) {
    double v = 1;
    if (!TryStrToFloatInv(dstr::Trim(text), v)) v = 1;
    return v;
}

GradStop ReadStop(const std::string& startTag) {
    GradStop s;
    std::string value;
    double r = 0, g = 0, b = 0;
    bool none = false;
    if (GetAttr(startTag, "stop-color", value) && ParseColor(value, r, g, b, none) && !none) {
        s.r = r;
        s.g = g;
        s.b = b;
    }
    if (GetAttr(startTag, "stop-opacity", value)) s.opacity = StopOpacity(value);
    if (!GetAttr(startTag, "style", value)) return s;
    for (const std::string& declaration : dstr::Split(value, ";", false)) {
        const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
        if (parts.size() != 2) continue;
        const std::string name = dstr::Trim(parts[0]);
        const std::string text = dstr::Trim(parts[1]);
        if (name == "stop-color") {
            if (ParseColor(text, r, g, b, none) && !none) {
                s.r = r;
                s.g = g;
                s.b = b;
            }
        } else if (name == "stop-opacity") {
            s.opacity = StopOpacity(text);
        }
    }
    return s;
}

bool IsUserSpaceUnits(const std::string& text) { return dstr::SameText(dstr::Trim(text), "userSpaceOnUse"); }

// The reference box of bounding-box units; a flat side is kept just above
// zero so that the mapping stays invertible.
void BoxSize(double x0, double y0, double x1, double y1, double& width, double& height) {
    width = x1 - x0;
    height = y1 - y0;
    if (!(std::fabs(width) >= 1e-6)) width = 1e-6;
    if (!(std::fabs(height) >= 1e-6)) height = 1e-6;
}

bool Invert(const SvgMatrix& m, SvgMatrix& inv) {
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!std::isfinite(det) || std::fabs(det) < 1e-12) return false;
    inv = {m[3] / det, -m[1] / det, -m[2] / det, m[0] / det, (m[2] * m[5] - m[3] * m[4]) / det,
           (m[1] * m[4] - m[0] * m[5]) / det};
    for (double v : inv)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace

std::string SvgConverter::ResolveGradientAlias(const std::string& id, double x0, double y0, double x1, double y1,
                                               const SvgMatrix& ctm, double& opacity) {
    opacity = 1;
    const auto found = idIndex.find(id);
    if (found == idIndex.end() || found->second < 0 || static_cast<size_t>(found->second) >= nodes.size())
        return {};
    const std::string& tag = nodes[static_cast<size_t>(found->second)].tagName;
    const bool radial = tag == "radialgradient";
    if (!radial && tag != "lineargradient") return {};
    const std::vector<int> chain = ResolveHrefChain(found->second);

    std::string text;
    const bool userSpace = ChainAttr(chain, "gradientUnits", text) && IsUserSpaceUnits(text);
    const SvgMatrix g = ChainAttr(chain, "gradientTransform", text) ? ParseTransform(text) : kSvgIdentity;

    std::vector<GradStop> stops;
    for (int element : chain) {
        for (int child : nodes[static_cast<size_t>(element)].childIndexes) {
            if (child < 0 || static_cast<size_t>(child) >= nodes.size()) continue;
            const SvgNode& stop = nodes[static_cast<size_t>(child)];
            if (stop.tagName == "stop") stops.push_back(ReadStop(stop.startTag));
        }
        if (!stops.empty()) break;
    }
    if (stops.empty()) return {};

    double sum = 0;
    for (const GradStop& s : stops) sum += s.opacity;
    const double mean = sum / static_cast<double>(stops.size());
    opacity = mean > 1 ? 1 : (mean > 0 ? mean : 0);

    double width = 1, height = 1;
    BoxSize(x0, y0, x1, y1, width, height);
    const SvgMatrix box = userSpace ? kSvgIdentity : SvgMatrix{width, 0, 0, height, x0, y0};
    const double p = userSpace ? percentRefLength : 1;
    const SvgMatrix m = SvgMatMul(g, SvgMatMul(box, ctm));

    const uint32_t color1 = PackedColor(stops.front());
    const uint32_t color2 = PackedColor(stops.back());

    std::vector<double> coords;
    SvgMatrix matrix = kSvgIdentity;
    auto push = [&coords, &m](double x, double y) {
        double ox = 0, oy = 0;
        SvgMapPoint(m, x, y, ox, oy);
        coords.push_back(ClampContentNumber(ox));
        coords.push_back(ClampContentNumber(oy));
    };
    if (!radial) {
        const double gx1 = GradLen(chain, "x1", 0, p), gy1 = GradLen(chain, "y1", 0, p);
        const double gx2 = GradLen(chain, "x2", p, p), gy2 = GradLen(chain, "y2", 0, p);
        push(gx1, gy1);
        push(gx2, gy2);
        // The lines of equal colour are perpendicular to the gradient vector
        // in gradient space; a map that skews or scales unevenly (a bounding
        // box that is not square, a rotated box gradient) turns them. The
        // position along the gradient stays an affine function of the output
        // point, so an axial shading whose end is placed along that
        // function's slope gives the same colours: the second point is
        // M(x1, y1) + s / |s|^2, with s = A^-T (x2 - x1, y2 - y1) / |d|^2 and
        // A the linear part of M. Maps that keep angles give M(x2, y2) again.
        const double dx = gx2 - gx1, dy = gy2 - gy1, d2 = dx * dx + dy * dy;
        const double det = m[0] * m[3] - m[1] * m[2];
        if (d2 > 0 && std::isfinite(det) && std::fabs(det) > 1e-12) {
            // A^-T applied to (dx, dy), with (x, y) -> (a x + c y, b x + d y).
            const double sx = (m[3] * dx - m[1] * dy) / det / d2;
            const double sy = (-m[2] * dx + m[0] * dy) / det / d2;
            const double s2 = sx * sx + sy * sy;
            double ox = 0, oy = 0;
            SvgMapPoint(m, gx1, gy1, ox, oy);
            const double ex = ox + sx / s2, ey = oy + sy / s2;
            if (s2 > 0 && std::isfinite(ex) && std::isfinite(ey)) {
                coords[2] = ClampContentNumber(ex);
                coords[3] = ClampContentNumber(ey);
            }
        }
    } else {
        const double cx = GradLen(chain, "cx", 0.5 * p, p);
        const double cy = GradLen(chain, "cy", 0.5 * p, p);
        const double r = GradLen(chain, "r", 0.5 * p, p);
        double fx = cx, fy = cy;
        if (ChainAttr(chain, "fx", text) && !TryParseLength(text, p, fx)) fx = cx;
        if (ChainAttr(chain, "fy", text) && !TryParseLength(text, p, fy)) fy = cy;
        // A radial shading is circular in its own space; a map that scales
        // unevenly or skews makes ellipses, so the circles stay in gradient
        // space and the map goes to the pattern. A map that flattens the
        // plane has no inverse a reader could use: the old mapped circle
        // is the nearest drawable thing.
        const double det = m[0] * m[3] - m[1] * m[2];
        bool mapped = true;
        for (double v : m) mapped = mapped && std::isfinite(v) && std::fabs(v) <= kMaxContentNumber;
        if (mapped && std::fabs(det) > 1e-9) {
            matrix = m;
            coords = {ClampContentNumber(fx), ClampContentNumber(fy), 0, ClampContentNumber(cx),
                      ClampContentNumber(cy), ClampContentNumber(r)};
        } else {
            double ax = 0, ay = 0, bx = 0, by = 0;
            SvgMapPoint(m, cx + r, cy, ax, ay);
            SvgMapPoint(m, cx, cy, bx, by);
            push(fx, fy);
            coords.push_back(0);
            push(cx, cy);
            coords.push_back(ClampContentNumber(std::hypot(ax - bx, ay - by)));
        }
    }
    if (!services.shadingService) return {};
    return services.shadingService(radial, coords, matrix, color1, color2, true, true);
}

std::string SvgConverter::ResolvePatternAlias(const std::string& id, double x0, double y0, double x1, double y1,
                                              const SvgMatrix& ctm) {
    const auto found = idIndex.find(id);
    if (found == idIndex.end() || found->second < 0 || static_cast<size_t>(found->second) >= nodes.size())
        return {};
    if (nodes[static_cast<size_t>(found->second)].tagName != "pattern") return {};
    // A pattern whose content, directly or through other patterns and
    // masks, fills with itself would recurse without end.
    if (std::find(serverChain.begin(), serverChain.end(), id) != serverChain.end()) return {};
    if (patternCount >= kMaxSvgPatterns) return {};
    ++patternCount;
    const std::vector<int> chain = ResolveHrefChain(found->second);

    std::string text;
    const bool userSpace = ChainAttr(chain, "patternUnits", text) && IsUserSpaceUnits(text);
    const SvgMatrix pt = ChainAttr(chain, "patternTransform", text) ? ParseTransform(text) : kSvgIdentity;

    double width = 1, height = 1;
    BoxSize(x0, y0, x1, y1, width, height);
    const double p = userSpace ? percentRefLength : 1;
    const double tx = GradLen(chain, "x", 0, p), ty = GradLen(chain, "y", 0, p);
    const double tw = GradLen(chain, "width", 0, p), th = GradLen(chain, "height", 0, p);
    if (!(tw > 0) || !(th > 0)) return {};

    // The tile in user space: bounding-box fractions are resolved first, and
    // the pattern transform then moves the whole tiled plane, content
    // included, as the transform of the referencing element does.
    const double ox = userSpace ? tx : x0 + tx * width;
    const double oy = userSpace ? ty : y0 + ty * height;
    const double uw = userSpace ? tw : tw * width;
    const double uh = userSpace ? th : th * height;
    const SvgMatrix t = SvgMatMul(pt, ctm);

    // Output extent of one tile: the box of its four mapped corners.
    double tminX = 0, tminY = 0, tmaxX = 0, tmaxY = 0;
    for (int k = 0; k < 4; ++k) {
        double cx = 0, cy = 0;
        SvgMapPoint(t, ox + ((k & 1) ? uw : 0), oy + ((k & 2) ? uh : 0), cx, cy);
        if (k == 0 || cx < tminX) tminX = cx;
        if (k == 0 || cy < tminY) tminY = cy;
        if (k == 0 || cx > tmaxX) tmaxX = cx;
        if (k == 0 || cy > tmaxY) tmaxY = cy;
    }
    const double extentX = tmaxX - tminX, extentY = tmaxY - tminY;
    if (!(extentX >= 0.001) || !(extentY >= 0.001) || !std::isfinite(extentX) || !std::isfinite(extentY))
        return {};

    // The shape box, in output space and in the tile lattice. The tile
    // indexes are counted in the lattice, so a mirrored or rotated mapping
    // (every drawing is flipped into y-up output) still covers the shape.
    SvgMatrix inverse{};
    if (!Invert(t, inverse)) return {};
    double smaxX = 0, smaxY = 0;
    double lminX = 0, lminY = 0, lmaxX = 0, lmaxY = 0;
    for (int k = 0; k < 4; ++k) {
        double sx = 0, sy = 0, lx = 0, ly = 0;
        SvgMapPoint(ctm, (k & 1) ? x1 : x0, (k & 2) ? y1 : y0, sx, sy);
        SvgMapPoint(inverse, sx, sy, lx, ly);
        if (k == 0 || sx > smaxX) smaxX = sx;
        if (k == 0 || sy > smaxY) smaxY = sy;
        if (k == 0 || lx < lminX) lminX = lx;
        if (k == 0 || ly < lminY) lminY = ly;
        if (k == 0 || lx > lmaxX) lmaxX = lx;
        if (k == 0 || ly > lmaxY) lmaxY = ly;
    }
    const double fi0 = std::floor((lminX - ox) / uw), fi1 = std::ceil((lmaxX - ox) / uw);
    const double fj0 = std::floor((lminY - oy) / uh), fj1 = std::ceil((lmaxY - oy) / uh);
    // Outside this the index arithmetic below loses whole tiles.
    constexpr double kMaxIndex = 1e9;
    for (double v : {fi0, fi1, fj0, fj1})
        if (!(std::fabs(v) <= kMaxIndex)) return {};
    if (fi1 < fi0 || fj1 < fj0) return {};
    const int64_t i0 = static_cast<int64_t>(fi0) - 1, j0 = static_cast<int64_t>(fj0) - 1;
    const int64_t columns = std::min<int64_t>(static_cast<int64_t>(fi1) + 1 - i0 + 1, kMaxTilesPerAxis);
    const int64_t rows = std::min<int64_t>(static_cast<int64_t>(fj1) + 1 - j0 + 1, kMaxTilesPerAxis);

    // Content matrix, in user units inside the tile.
    SvgMatrix content = kSvgIdentity;
    std::vector<double> viewBox;
    std::string commands;
    if (ChainAttr(chain, "viewBox", text)) ParseNums(text, viewBox, commands);
    if (viewBox.size() >= 4) {
        content = FitViewport(nodes[static_cast<size_t>(found->second)].startTag, uw, uh, viewBox[0], viewBox[1],
                              viewBox[2], viewBox[3], true, false)
                      .matrix;
    } else if (ChainAttr(chain, "patternContentUnits", text) &&
               dstr::SameText(dstr::Trim(text), "objectBoundingBox")) {
        content = SvgMatrix{width, 0, 0, height, 0, 0};
    }

    int root = -1;
    for (int element : chain)
        if (!nodes[static_cast<size_t>(element)].childIndexes.empty()) {
            root = element;
            break;
        }
    if (root < 0) return {};
    // Indexes, not a reference: the walk below must not depend on the list.
    const std::vector<int> kids = nodes[static_cast<size_t>(root)].childIndexes;

    // The tiles paint only inside the shape's own outline, which is already
    // measured: their points belong to no drawn box. Shapes in the tiles
    // track their own markers, so the outline's vertex list is kept aside.
    const bool savedMeasureOn = measureOn, savedTracking = markerTrackingOn;
    std::vector<MarkerVert> savedVertices = std::move(markerVertices);
    measureOn = false;
    markerTrackingOn = false;
    std::string cell;
    {
        const ServerChainEntry entry(serverChain, id);
        std::string saved;
        for (int64_t i = i0; i < i0 + columns; ++i) {
            for (int64_t j = j0; j < j0 + rows; ++j) {
                const double dx = ox + static_cast<double>(i) * uw;
                const double dy = oy + static_cast<double>(j) * uh;
                TSt tile;
                tile.ctm = SvgMatMul(SvgMatMul(content, SvgMatrix{1, 0, 0, 1, dx, dy}), t);
                saved.clear();
                std::swap(saved, outContent);
                for (int child : kids) RenderElement(child, tile);
                std::swap(saved, outContent);
                cell += saved;
            }
        }
    }
    measureOn = savedMeasureOn;
    markerTrackingOn = savedTracking;
    markerVertices = std::move(savedVertices);

    const double cellWidth = ClampContentNumber(std::max(smaxX, 1.0) + extentX);
    const double cellHeight = ClampContentNumber(std::max(smaxY, 1.0) + extentY);
    if (!services.tilingService) return {};
    return services.tilingService(cell, cellWidth, cellHeight);
}

}  // namespace zorva

namespace zorva {

std::vector<int> SvgConverter::ResolveHrefChain(int index) const {
    std::vector<int> chain;
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return chain;
    chain.push_back(index);
    std::string href;
    while (chain.size() < kMaxHrefChain) {
        const std::string& tag = nodes[static_cast<size_t>(chain.back())].startTag;
        if (!GetAttr(tag, "href", href) && !GetAttr(tag, "xlink:href", href)) break;
        const std::string value = dstr::Trim(href);
        if (value.empty() || value[0] != '#') break;
        const auto found = idIndex.find(value.substr(1));
        if (found == idIndex.end() || found->second < 0 || static_cast<size_t>(found->second) >= nodes.size())
            break;
        if (std::find(chain.begin(), chain.end(), found->second) != chain.end()) break;
        chain.push_back(found->second);
    }
    return chain;
}

double SvgConverter::GradLen(const std::vector<int>& chain, std::string_view name, double def,
                             double percentBase) const {
    std::string text;
    if (!ChainAttr(chain, name, text)) return def;
    double v = 0;
    return TryParseLength(text, percentBase, v) ? v : def;
}

bool SvgConverter::ChainAttr(const std::vector<int>& chain, std::string_view name, std::string& text) const {
    for (int element : chain) {
        if (element < 0 || static_cast<size_t>(element) >= nodes.size()) continue;
        if (GetAttr(nodes[static_cast<size_t>(element)].startTag, name, text)) return true;
    }
    text.clear();
    return false;
}

}  // namespace zorva
