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
#include "vector/svg/svg_gradients.h"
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
    // A shape is filled black when no fill was given, stroked or not,
    // unless its fill was given as none (or as a reference that leads
    // nowhere).
    if (!state.hasFill && !state.fillNone && defaultFill) fill = true;
    bool stroke = state.hasStroke;

    // currentColor paints with the "color" of the element it paints.
    const std::array<double, 3> currentRgb{state.color[0], state.color[1], state.color[2]};
    std::array<double, 3> fillRgb = state.fillCurrentColor ? currentRgb : state.fillColor;
    std::array<double, 3> strokeRgb = state.strokeCurrentColor ? currentRgb : state.strokeColor;
    double fillAlpha = state.fillOpacity;
    double strokeAlpha = state.strokeOpacity;
    if (state.hasFill && state.fillIsRef != 1)
        fillAlpha *= state.fillCurrentColor ? state.color[3] : state.fillColorAlpha;
    if (state.hasStroke && state.strokeIsRef != 1)
        strokeAlpha *= state.strokeCurrentColor ? state.color[3] : state.strokeColorAlpha;

    const double scale = std::sqrt(std::fabs(state.ctm[0] * state.ctm[3] - state.ctm[2] * state.ctm[1]));
    // A stroke reaches beyond the box by half its width, and a mitred
    // corner by up to twice that at the default limit.
    const double strokeOutset =
        2 * (state.nonScalingStroke && scale > 0 ? state.strokeWidth / scale : state.strokeWidth);
    // The paint of a gradient or pattern reference: false when it paints nothing.
    const auto resolveServer = [&](const std::string& ref, double outset, std::string& pattern,
                                   std::array<double, 3>& rgb, double& alpha) {
        if (IsPatternElement(*this, ref)) {
            pattern = ResolvePatternAlias(ref, x0, y0, x1, y1, state.ctm);
            return !pattern.empty();
        }
        const auto found = idIndex.find(ref);
        if (found == idIndex.end()) return false;
        const SvgGradientPaint paint =
            ResolveGradientPaint(*this, found->second, SvgPaintArea{x0, y0, x1, y1, outset}, state.ctm);
        if (paint.kind == SvgGradientPaint::Kind::Solid) {
            rgb = {paint.color.r, paint.color.g, paint.color.b};
            alpha *= paint.color.a;
            return true;
        }
        pattern = paint.patternAlias;
        alpha *= paint.alpha;
        return paint.kind == SvgGradientPaint::Kind::Pattern;
    };
    std::string fillPattern, strokePattern;
    if (fill && state.hasFill && state.fillIsRef == 1)
        fill = resolveServer(state.fillRef, 0, fillPattern, fillRgb, fillAlpha);
    if (stroke && state.strokeIsRef == 1)
        stroke = resolveServer(state.strokeRef, strokeOutset, strokePattern, strokeRgb, strokeAlpha);

    if ((fillAlpha < 1 || strokeAlpha < 1 || state.blendMode != 0) && services.extGStateService) {
        const std::string gs = services.extGStateService(fillAlpha, strokeAlpha, state.blendMode);
        if (!gs.empty()) outContent += "/" + gs + " gs\n";
    }
    if (closeFirst) outContent += "h\n";
    if (fill) {
        if (!fillPattern.empty()) {
            outContent += "/Pattern cs /" + fillPattern + " scn\n";
        } else {
            for (double c : fillRgb) {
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
            for (double c : strokeRgb) {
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

bool IsUserSpaceUnits(const std::string& text) { return dstr::SameText(dstr::Trim(text), "userSpaceOnUse"); }

}  // namespace

std::string SvgConverter::ResolveGradientAlias(const std::string& id, double x0, double y0, double x1,
                                               double y1, const SvgMatrix& ctm, double& opacity) {
    opacity = 1;
    const auto found = idIndex.find(id);
    if (found == idIndex.end()) return {};
    const SvgGradientPaint paint =
        ResolveGradientPaint(*this, found->second, SvgPaintArea{x0, y0, x1, y1, 0}, ctm);
    if (paint.kind != SvgGradientPaint::Kind::Pattern) return {};
    opacity = paint.alpha;
    return paint.patternAlias;
}

std::string SvgConverter::ResolvePatternAlias(const std::string& id, double x0, double y0, double x1,
                                              double y1, const SvgMatrix& ctm) {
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
    SvgBoxSize(x0, y0, x1, y1, width, height);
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
    if (!InvertSvgMatrix(t, inverse)) return {};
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
        content = FitViewport(nodes[static_cast<size_t>(found->second)].startTag, uw, uh, viewBox[0],
                              viewBox[1], viewBox[2], viewBox[3], true, false)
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
                const SvgReuseScope reuse(*this, root);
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
