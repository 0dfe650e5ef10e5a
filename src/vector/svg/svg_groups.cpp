#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_properties.h"
#include "vector/svg/svg_values.h"

namespace zorva {

namespace {

constexpr int kMaxOpenUses = 32;

double GroupOpacityValue(std::string_view text) {
    double v = 1;
    if (!TryStrToFloatInv(dstr::Trim(text), v)) v = 1;
    return v;
}

// The container's own opacity is applied once, to the composited group, so
// it is taken back out of the alphas the style state multiplied it into.
// Its blend mode likewise belongs to the group: children that kept it would
// blend once more against each other inside the group, which no SVG reader
// does (the property is not inherited).
void DivideGroupOpacity(double opacity, int blend, bool composited, TSt& state) {
    if (opacity > 0 && (opacity < 0.999 || blend != 0)) {
        state.fillOpacity /= opacity;
        state.strokeOpacity /= opacity;
    }
    if (blend != 0 && composited) state.blendMode = 0;
}

// "width" or "height" of a viewport: units and percentages of the enclosing
// viewport's side; a missing or negative value is that whole side (100%).
// A zero side is kept: such a viewport draws nothing.
double ViewportLength(const std::string& startTag, std::string_view name, double side) {
    std::string text;
    double v = 0;
    if (!GetAttr(startTag, name, text) || !TryParseLength(text, side, v) || !(v >= 0)) return side;
    return v;
}

// The viewport size children see for percentages: the viewBox's when given.
struct ViewportScope {
    ViewportScope(SvgConverter& conv, double w, double h)
        : conv_(conv), savedW_(conv.viewportWidth), savedH_(conv.viewportHeight) {
        conv.viewportWidth = w;
        conv.viewportHeight = h;
    }
    ~ViewportScope() {
        conv_.viewportWidth = savedW_;
        conv_.viewportHeight = savedH_;
    }
    ViewportScope(const ViewportScope&) = delete;
    ViewportScope& operator=(const ViewportScope&) = delete;
    SvgConverter& conv_;
    double savedW_, savedH_;
};

bool ReadViewBox(const std::string& startTag, std::array<double, 4>& box) {
    std::string text;
    if (!GetAttr(startTag, "viewBox", text)) return false;
    std::vector<double> nums;
    std::string commands;
    ParseNums(text, nums, commands);
    if (nums.size() < 4) return false;
    box = {nums[0], nums[1], nums[2], nums[3]};
    return true;
}

// translate(x, y) acting before the matrix.
void TranslateInside(SvgMatrix& m, double x, double y) {
    m[4] += x * m[0] + y * m[2];
    m[5] += x * m[1] + y * m[3];
}

// Appends a captured group: as the group service paints it, or else inside
// "q" ... "Q" under a graphics state with the group's opacity and blend.
// Kept apart from the capture so that its temporaries are off the recursion's
// stack.
[[gnu::noinline]] void PaintCapturedGroup(SvgConverter& conv, const std::string& group, double x0, double y0,
                                          double x1, double y1, double opacity, int blend) {
    const SvgResourceCallbacks& services = conv.services;
    if (!group.empty() && x0 < x1 && y0 < y1) {
        const std::string painted = services.groupService(group, x0, y0, x1, y1, opacity, blend);
        if (!painted.empty()) {
            conv.outContent += painted;
            return;
        }
    }
    conv.outContent += "q\n";
    if (services.extGStateService) {
        const std::string name = services.extGStateService(opacity, opacity, blend);
        if (!name.empty()) conv.outContent += "/" + name + " gs\n";
    }
    conv.outContent += group;
    conv.outContent += "Q\n";
}

}  // namespace

int32_t MapBlendModeName(std::string_view value) {
    static constexpr std::pair<std::string_view, int32_t> kModes[] = {
        {"normal", 1},   {"color", 2},       {"color-burn", 3},  {"color-dodge", 4},
        {"darken", 5},   {"difference", 6},  {"exclusion", 7},   {"hard-light", 8},
        {"hue", 9},      {"lighten", 10},    {"luminosity", 11}, {"multiply", 12},
        {"overlay", 13}, {"saturation", 14}, {"screen", 15},     {"soft-light", 16}};
    const std::string name = dstr::Trim(value);
    for (const auto& [keyword, code] : kModes)
        if (dstr::SameText(name, keyword)) return code;
    return 0;
}

void SvgConverter::ParseGroupOpacityBlend(const std::string& attributes, double& opacity, int& blend) {
    opacity = 1;
    blend = 0;
    std::string value;
    if (GetAttr(attributes, "mix-blend-mode", value)) blend = MapBlendModeName(value);
    if (GetAttr(attributes, "opacity", value)) opacity = GroupOpacityValue(value);
    if (GetAttr(attributes, "style", value)) {
        for (const std::string& declaration : dstr::Split(value, ";", false)) {
            const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
            if (parts.size() != 2) continue;
            const std::string name = dstr::Trim(parts[0]);
            if (name == "opacity")
                opacity = GroupOpacityValue(parts[1]);
            else if (name == "mix-blend-mode")
                blend = MapBlendModeName(parts[1]);
        }
    }
    if (!(opacity >= 0)) opacity = 0;  // also NaN
    if (opacity > 1) opacity = 1;
}

void SvgConverter::RenderSubtreeMaybeGrouped(double opacity, int blend, const std::function<void()>& body) {
    if ((opacity >= 0.999 && blend == 0) || !services.groupService) {
        body();
        return;
    }
    std::string savedContent = std::move(outContent);
    const bool savedMeasureOn = measureOn;
    const double savedMinX = measuredMinX, savedMinY = measuredMinY;
    const double savedMaxX = measuredMaxX, savedMaxY = measuredMaxY;
    const double savedStrokeWidth = measuredStrokeWidth;
    outContent.clear();
    measureOn = true;
    measuredMinX = measuredMinY = 1e18;
    measuredMaxX = measuredMaxY = -1e18;
    measuredStrokeWidth = 0;

    body();

    std::string group = std::move(outContent);
    const double minX = measuredMinX, minY = measuredMinY, maxX = measuredMaxX, maxY = measuredMaxY;
    const double halfStroke = 0.5 * measuredStrokeWidth;
    outContent = std::move(savedContent);
    measureOn = savedMeasureOn;
    measuredMinX = savedMinX;
    measuredMinY = savedMinY;
    measuredMaxX = savedMaxX;
    measuredMaxY = savedMaxY;
    measuredStrokeWidth = savedStrokeWidth;
    // The group paints inside its box, so an enclosing group must hold that
    // box: a form's bounding box clips what lies outside it.
    if (measureOn && minX < maxX && minY < maxY) {
        measuredMinX = std::min(measuredMinX, minX - halfStroke);
        measuredMinY = std::min(measuredMinY, minY - halfStroke);
        measuredMaxX = std::max(measuredMaxX, maxX + halfStroke);
        measuredMaxY = std::max(measuredMaxY, maxY + halfStroke);
    }

    PaintCapturedGroup(*this, group, minX - halfStroke, minY - halfStroke, maxX + halfStroke,
                       maxY + halfStroke, opacity, blend);
}

void SvgConverter::RenderGroup(int index, const TSt& inherited) {
    const SvgNode& node = nodes[static_cast<size_t>(index)];
    double opacity = 1;
    int blend = 0;
    ParseGroupOpacityBlend(node.startTag, opacity, blend);
    // States of the recursive containers live on the heap: deep nesting then
    // costs the caller's thread less stack.
    const auto state = std::make_unique<TSt>(inherited);
    ConcatTransformAttr(node.startTag, *state);
    ApplyStyleAttr(node.startTag, *state);
    DivideGroupOpacity(opacity, blend, static_cast<bool>(services.groupService), *state);
    RenderWithClipMask(node.startTag, state->ctm, [&]() {
        RenderSubtreeMaybeGrouped(opacity, blend, [&]() {
            for (int child : node.childIndexes) RenderElement(child, *state);
        });
    });
}

void SvgConverter::RenderUse(int index, const TSt& inherited) {
    const SvgNode& node = nodes[static_cast<size_t>(index)];
    std::string href;
    if (!GetAttr(node.startTag, "href", href) && !GetAttr(node.startTag, "xlink:href", href)) return;
    href = dstr::Trim(href);
    if (href.empty() || href[0] != '#') return;
    const auto found = idIndex.find(href.substr(1));
    if (found == idIndex.end()) return;
    const int target = found->second;
    if (target < 0 || static_cast<size_t>(target) >= nodes.size()) return;
    if (std::find(useChain.begin(), useChain.end(), target) != useChain.end()) return;
    if (useDepth >= kMaxOpenUses) return;

    const auto state = std::make_unique<TSt>(inherited);
    ConcatTransformAttr(node.startTag, *state);
    TranslateInside(state->ctm, AttrF(node.startTag, "x", 0), AttrF(node.startTag, "y", 0));
    ApplyStyleAttr(node.startTag, *state);
    double opacity = 1;
    int blend = 0;
    ParseGroupOpacityBlend(node.startTag, opacity, blend);
    DivideGroupOpacity(opacity, blend, static_cast<bool>(services.groupService), *state);

    useChain.push_back(target);
    ++useDepth;
    const SvgNode& targetNode = nodes[static_cast<size_t>(target)];
    auto expand = [&]() {
        const SvgReuseScope reuse(*this, target);
        if (targetNode.tagName != "symbol" && targetNode.tagName != "svg") {
            RenderElement(target, *state);
            return;
        }
        // The "use" element's size wins; an "svg" target otherwise keeps its own.
        const bool svgTarget = targetNode.tagName == "svg";
        std::string given;
        const std::string& wTag =
            GetAttr(node.startTag, "width", given) || !svgTarget ? node.startTag : targetNode.startTag;
        const std::string& hTag =
            GetAttr(node.startTag, "height", given) || !svgTarget ? node.startTag : targetNode.startTag;
        const double vw = ViewportLength(wTag, "width", viewportWidth);
        const double vh = ViewportLength(hTag, "height", viewportHeight);
        if (!(vw > 0) || !(vh > 0)) return;
        std::array<double, 4> box{0, 0, vw, vh};
        const bool hasViewBox = ReadViewBox(targetNode.startTag, box);
        const SvgViewportFit fit =
            FitViewport(targetNode.startTag, vw, vh, box[0], box[1], box[2], box[3], hasViewBox, false);
        const auto inner = std::make_unique<TSt>(*state);
        ConcatTransformAttr(targetNode.startTag, *inner);
        const SvgMatrix viewport = inner->ctm;
        inner->ctm = SvgMatMul(fit.matrix, inner->ctm);
        ApplyStyleAttr(targetNode.startTag, *inner);
        // A nested "svg" clips unless its overflow says otherwise; a symbol
        // is left unclipped, as SVG readers draw it.
        if (svgTarget && SvgOverflowClips(targetNode.startTag)) AppendClipRect(viewport, vw, vh);
        const ViewportScope scope(*this, box[2], box[3]);
        for (int child : targetNode.childIndexes) RenderElement(child, *inner);
    };
    RenderWithClipMask(node.startTag, state->ctm,
                       [&]() { RenderSubtreeMaybeGrouped(opacity, blend, expand); });
    --useDepth;
    useChain.pop_back();
}

void SvgConverter::RenderNestedSvg(int index, const TSt& inherited) {
    const SvgNode& node = nodes[static_cast<size_t>(index)];
    const std::string& st = node.startTag;
    const double w = ViewportLength(st, "width", viewportWidth);
    const double h = ViewportLength(st, "height", viewportHeight);
    if (!(w > 0) || !(h > 0)) return;  // a zero side disables the viewport
    std::array<double, 4> box{0, 0, w, h};
    const bool hasViewBox = ReadViewBox(st, box);

    const auto inner = std::make_unique<TSt>(inherited);
    ConcatTransformAttr(st, *inner);
    TranslateInside(inner->ctm, AttrF(st, "x", 0), AttrF(st, "y", 0));
    ApplyStyleAttr(st, *inner);
    double opacity = 1;
    int blend = 0;
    ParseGroupOpacityBlend(st, opacity, blend);
    DivideGroupOpacity(opacity, blend, static_cast<bool>(services.groupService), *inner);
    // The viewport's own matrix places the clip; the fitted one the content.
    const SvgMatrix outer = inner->ctm;
    const SvgViewportFit fit = FitViewport(st, w, h, box[0], box[1], box[2], box[3], hasViewBox, false);
    inner->ctm = SvgMatMul(fit.matrix, outer);

    const bool clip = SvgOverflowClips(st);
    RenderWithClipMask(st, outer, [&]() {
        RenderSubtreeMaybeGrouped(opacity, blend, [&]() {
            if (clip) AppendClipRect(outer, w, h);
            const ViewportScope scope(*this, box[2], box[3]);
            for (int child : node.childIndexes) RenderElement(child, *inner);
        });
    });
}

}  // namespace zorva
