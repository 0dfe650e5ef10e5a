#include <algorithm>
#include <cmath>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"
#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"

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

std::string SvgConverter::ResolveGradientAlias(const std::string&, double, double, double, double,
                                               const SvgMatrix&, double& opacity) {
    opacity = 1;
    return {};
}
std::string SvgConverter::ResolvePatternAlias(const std::string&, double, double, double, double,
                                              const SvgMatrix&) {
    return {};
}

}  // namespace zorva

namespace zorva {

std::vector<int> SvgConverter::ResolveHrefChain(int) const { return {}; }
double SvgConverter::GradLen(const std::vector<int>&, std::string_view, double def, double) const { return def; }
bool SvgConverter::ChainAttr(const std::vector<int>&, std::string_view, std::string& text) const {
    text.clear();
    return false;
}

}  // namespace zorva
