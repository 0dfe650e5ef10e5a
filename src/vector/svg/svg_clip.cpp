#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/strings.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_properties.h"
#include "vector/svg/svg_values.h"

namespace zorva {

namespace {

// Clip-path children below this depth ("use" and "g" nest) add nothing.
constexpr int kMaxClipDepth = 32;

// The id of a url(#id) reference; empty for anything else, a quoted
// reference included.
std::string UrlId(std::string_view text) {
    const std::string value = dstr::Trim(text);
    if (value.compare(0, 4, "url(") != 0) return {};
    const size_t close = value.find(')', 4);
    const std::string inner = dstr::Trim(
        std::string_view(value).substr(4, close == std::string::npos ? std::string::npos : close - 4));
    if (inner.size() < 2 || inner[0] != '#') return {};
    return inner.substr(1);
}

// The value of the last declaration `name` in a "style" attribute.
bool StyleDeclaration(std::string_view startTag, std::string_view name, std::string& value) {
    std::string style;
    if (!GetAttr(startTag, "style", style)) return false;
    bool found = false;
    for (const std::string& declaration : dstr::Split(style, ";", false)) {
        const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
        if (parts.size() != 2 || dstr::Trim(parts[0]) != name) continue;
        value = dstr::Trim(parts[1]);
        found = true;
    }
    return found;
}

bool IsEvenOddRule(std::string_view text) { return dstr::SameText(dstr::Trim(text), "evenodd"); }

bool SelectsBoundingBox(std::string_view startTag, std::string_view name) {
    std::string value;
    return GetAttr(startTag, name, value) && dstr::SameText(dstr::Trim(value), "objectBoundingBox");
}

// The node of `id` when it has tag `tag`, else -1.
int FindTagged(const SvgConverter& conv, const std::string& id, std::string_view tag) {
    const auto it = conv.idIndex.find(id);
    if (it == conv.idIndex.end() || it->second < 0 || static_cast<size_t>(it->second) >= conv.nodes.size())
        return -1;
    return conv.nodes[static_cast<size_t>(it->second)].tagName == tag ? it->second : -1;
}

// translate(x, y) acting before the matrix.
void TranslateInside(SvgMatrix& m, double x, double y) {
    m[4] += x * m[0] + y * m[2];
    m[5] += x * m[1] + y * m[3];
}

// The output box of what a writer drew, points only.
struct MeasuredBox {
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    double strokeWidth = 0;  // the widest stroke drawn, output units
    bool Usable() const { return maxX > minX && maxY > minY; }
};

// Runs `writer` into a text of its own with the bounds measurement switched
// on, and puts the surrounding text and measurement back. What was measured
// still reaches an enclosing measurement, as the points would have without
// the capture: a group around a masked or box-clipped element must hold it,
// since a group's box clips what lies outside, and a mask around a box-clipped
// element needs its box.
[[gnu::noinline]] std::string MeasuredCapture(SvgConverter& conv, const std::function<void()>& writer,
                                              MeasuredBox& box) {
    std::string saved = std::move(conv.outContent);
    const bool savedOn = conv.measureOn;
    const double savedMinX = conv.measuredMinX, savedMinY = conv.measuredMinY;
    const double savedMaxX = conv.measuredMaxX, savedMaxY = conv.measuredMaxY;
    const double savedStrokeWidth = conv.measuredStrokeWidth;
    conv.outContent.clear();
    conv.measureOn = true;
    conv.measuredMinX = conv.measuredMinY = 1e18;
    conv.measuredMaxX = conv.measuredMaxY = -1e18;
    conv.measuredStrokeWidth = 0;

    writer();

    std::string captured = std::move(conv.outContent);
    box = {conv.measuredMinX, conv.measuredMinY, conv.measuredMaxX, conv.measuredMaxY,
           conv.measuredStrokeWidth};
    const double strokeWidth = box.strokeWidth;
    conv.outContent = std::move(saved);
    conv.measureOn = savedOn;
    conv.measuredMinX = savedMinX;
    conv.measuredMinY = savedMinY;
    conv.measuredMaxX = savedMaxX;
    conv.measuredMaxY = savedMaxY;
    conv.measuredStrokeWidth = savedStrokeWidth;
    if (savedOn && box.Usable()) {
        conv.MeasurePoint(box.minX, box.minY);
        conv.MeasurePoint(box.maxX, box.maxY);
        conv.measuredStrokeWidth = std::max(conv.measuredStrokeWidth, strokeWidth);
    }
    return captured;
}

// The unit square onto a measured output box, turned the way the element's
// matrix turns its own axes: the output is y-up while SVG is y-down, so the
// top of an object's bounding box (y = 0) lands at the top of the box.
SvgMatrix UnitSquareOnto(const MeasuredBox& box, const SvgMatrix& ctm) {
    const double w = box.maxX - box.minX, h = box.maxY - box.minY;
    if (std::fabs(ctm[0] * ctm[3]) >= std::fabs(ctm[1] * ctm[2])) {
        return {ctm[0] < 0 ? -w : w,
                0,
                0,
                ctm[3] < 0 ? -h : h,
                ctm[0] < 0 ? box.maxX : box.minX,
                ctm[3] < 0 ? box.maxY : box.minY};
    }
    // A quarter turn: the element's x axis runs along the output's y.
    return {0,
            ctm[1] < 0 ? -h : h,
            ctm[2] < 0 ? -w : w,
            0,
            ctm[2] < 0 ? box.maxX : box.minX,
            ctm[1] < 0 ? box.maxY : box.minY};
}

// The element, its clip path applied: the body that runs inside any mask.
[[gnu::noinline]] void RenderClipStep(SvgConverter& conv, const std::string& startTag, const SvgMatrix& ctm,
                                      const std::function<void()>& painter) {
    std::string id;
    const int clip = conv.GetUrlRefAttr(startTag, "clip-path", id) ? FindTagged(conv, id, "clippath") : -1;
    conv.outContent += "q\n";
    if (clip < 0) {
        painter();
    } else if (!SelectsBoundingBox(conv.nodes[static_cast<size_t>(clip)].startTag, "clipPathUnits")) {
        conv.EmitClipPathGeometry(clip, ctm);
        painter();
    } else {
        MeasuredBox box;
        const std::string drawn = MeasuredCapture(conv, painter, box);
        // Nothing drawn has no box to clip to: it stays unclipped.
        if (box.Usable()) conv.EmitClipPathGeometry(clip, UnitSquareOnto(box, ctm));
        conv.outContent += drawn;
    }
    conv.outContent += "Q\n";
}

}  // namespace

void SvgConverter::RenderWithClipMask(const std::string& startTag, const SvgMatrix& ctm,
                                      const std::function<void()>& painter) {
    std::string id;
    if (services.softMaskService && GetUrlRefAttr(startTag, "mask", id)) {
        const int mask = FindTagged(*this, id, "mask");
        // A mask whose content reaches the mask again cannot be drawn: the
        // element inside it goes unmasked, which also ends the recursion.
        if (mask >= 0 && std::find(serverChain.begin(), serverChain.end(), id) == serverChain.end()) {
            RenderWithMask(mask, id, startTag, ctm, painter);
            return;
        }
    }
    RenderClipStep(*this, startTag, ctm, painter);
}

void SvgConverter::RenderWithMask(int maskIndex, const std::string& maskId, const std::string& startTag,
                                  const SvgMatrix& ctm, const std::function<void()>& painter) {
    MeasuredBox box;
    const std::string drawn = MeasuredCapture(
        *this, [&]() { RenderClipStep(*this, startTag, ctm, painter); }, box);
    if (!box.Usable()) {
        outContent += drawn;
        return;
    }

    const SvgNode& mask = nodes[static_cast<size_t>(maskIndex)];
    const bool boxUnits = SelectsBoundingBox(mask.startTag, "maskUnits");
    const bool boxContent = SelectsBoundingBox(mask.startTag, "maskContentUnits");
    const double base = boxUnits ? 1 : percentRefLength;
    const std::vector<int> chain{maskIndex};
    const double x = GradLen(chain, "x", -0.1 * base, base);
    const double y = GradLen(chain, "y", -0.1 * base, base);
    const double width = GradLen(chain, "width", 1.2 * base, base);
    const double height = GradLen(chain, "height", 1.2 * base, base);

    const SvgMatrix unitBox = UnitSquareOnto(box, ctm);
    const SvgMatrix& regionMatrix = boxUnits ? unitBox : ctm;
    double ax = 0, ay = 0, bx = 0, by = 0;
    SvgMapPoint(regionMatrix, x, y, ax, ay);
    SvgMapPoint(regionMatrix, x + width, y + height, bx, by);
    // The painted area: the points' box and half the widest stroke around
    // it, so that a mask region does not cut strokes the element draws.
    const double half = 0.5 * box.strokeWidth;
    const double areaX0 = box.minX - half, areaY0 = box.minY - half;
    const double areaX1 = box.maxX + half, areaY1 = box.maxY + half;
    const double loX = std::max(areaX0, std::min(ax, bx)), loY = std::max(areaY0, std::min(ay, by));
    const double hiX = std::min(areaX1, std::max(ax, bx)), hiY = std::min(areaY1, std::max(ay, by));
    if (!(hiX > loX) || !(hiY > loY)) {
        outContent += drawn;
        return;
    }

    // The mask's content starts from the root style: it inherits nothing
    // from the element it masks. Its points are no part of any drawn box.
    std::string content;
    {
        auto fresh = std::make_unique<TSt>();
        fresh->ctm = boxContent ? unitBox : ctm;
        std::string saved = std::move(outContent);
        outContent.clear();
        const bool savedMeasureOn = measureOn;
        measureOn = false;
        {
            const ServerChainEntry entry(serverChain, maskId);
            const SvgReuseScope reuse(*this, maskIndex);
            for (int child : mask.childIndexes) RenderElement(child, *fresh);
        }
        measureOn = savedMeasureOn;
        content = std::move(outContent);
        outContent = std::move(saved);
    }
    if (content.empty()) {
        outContent += drawn;
        return;
    }
    const std::string name = services.softMaskService(content, loX, loY, hiX, hiY);
    if (name.empty()) {
        outContent += drawn;
        return;
    }
    // A soft mask in the graphics state applies to each painting operator
    // alone, so overlapping parts of the element would each be masked and
    // show through each other: the element is painted as one group.
    std::string group;
    if (services.groupService) group = services.groupService(drawn, areaX0, areaY0, areaX1, areaY1, 1, 0);
    outContent += "q\n/" + name + " gs\n";
    outContent += group.empty() ? drawn : group;
    outContent += "Q\n";
}

bool SvgConverter::GetUrlRefAttr(std::string_view startTag, std::string_view name, std::string& id) const {
    id.clear();
    std::string value;
    if (GetAttr(startTag, name, value)) id = UrlId(value);
    if (id.empty() && GetAttr(startTag, "style", value)) {
        for (const std::string& declaration : dstr::Split(value, ";", false)) {
            const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
            if (parts.size() != 2 || dstr::Trim(parts[0]) != name) continue;
            std::string found = UrlId(parts[1]);
            if (!found.empty()) id = std::move(found);
        }
    }
    return !id.empty();
}

void SvgConverter::EmitClipPathGeometry(int clipIndex, const SvgMatrix& matrix) {
    if (clipIndex < 0 || static_cast<size_t>(clipIndex) >= nodes.size()) return;
    const SvgNode& clip = nodes[static_cast<size_t>(clipIndex)];
    SvgMatrix m = matrix;
    std::string transform;
    if (GetAttr(clip.startTag, "transform", transform)) m = SvgMatMul(ParseTransform(transform), matrix);

    // Clip outlines are no drawn area and no marker path.
    const bool savedMeasureOn = measureOn, savedTracking = markerTrackingOn;
    measureOn = false;
    markerTrackingOn = false;
    bool evenOdd = false;
    {
        const SvgReuseScope reuse(*this, clipIndex);
        for (int child : clip.childIndexes) EmitClipChildGeometry(child, m, evenOdd, 0);
    }
    outContent += evenOdd ? "W* n\n" : "W n\n";
    measureOn = savedMeasureOn;
    markerTrackingOn = savedTracking;
}

void SvgConverter::EmitClipChildGeometry(int index, const SvgMatrix& matrix, bool& evenOdd, int depth,
                                         bool hidden) {
    if (depth > kMaxClipDepth || index < 0 || static_cast<size_t>(index) >= nodes.size()) return;
    const SvgNode& node = nodes[static_cast<size_t>(index)];
    const std::string& tag = node.tagName;
    const std::string& st = node.startTag;
    if (IsSvgDefTag(tag) || SvgDisplayNone(st)) return;
    hidden = SvgHiddenAfter(st, hidden);
    // Clip outlines count against the element budget like any drawn element:
    // "g" and "use" fan out as they do outside clip paths.
    if (BudgetSpent()) return;
    ++elementCount;
    if (reuseDepth > 0) reuseWork += kSvgReusedElementWork;

    SvgMatrix m = matrix;
    std::string value;
    if (GetAttr(st, "transform", value)) m = SvgMatMul(ParseTransform(value), matrix);
    if ((GetAttr(st, "clip-rule", value) && IsEvenOddRule(value)) ||
        (StyleDeclaration(st, "clip-rule", value) && IsEvenOddRule(value)))
        evenOdd = true;

    if (hidden && tag != "use" && tag != "g") return;
    if (tag == "rect") {
        EmitRectOutline(m, st);
    } else if (tag == "circle") {
        const double r = AttrF(st, "r", 0);
        if (r > 0) EmitEllipse(m, AttrF(st, "cx", 0), AttrF(st, "cy", 0), r, r);
    } else if (tag == "ellipse") {
        const double rx = AttrF(st, "rx", 0), ry = AttrF(st, "ry", 0);
        if (rx > 0 && ry > 0) EmitEllipse(m, AttrF(st, "cx", 0), AttrF(st, "cy", 0), rx, ry);
    } else if (tag == "polyline" || tag == "polygon") {
        if (!GetAttr(st, "points", value)) return;
        std::vector<double> nums;
        std::string commands;
        ParseNums(value, nums, commands);
        if (nums.size() < 4) return;
        MoveTo(m, nums[0], nums[1]);
        for (size_t i = 1; i < nums.size() / 2; ++i) LineTo(m, nums[2 * i], nums[2 * i + 1]);
    } else if (tag == "path") {
        if (!GetAttr(st, "d", value)) return;
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        EmitPath(m, value, x0, y0, x1, y1);
    } else if (tag == "use") {
        if (!GetAttr(st, "href", value) && !GetAttr(st, "xlink:href", value)) return;
        const std::string href = dstr::Trim(value);
        if (href.size() < 2 || href[0] != '#') return;
        const auto found = idIndex.find(href.substr(1));
        if (found == idIndex.end()) return;
        TranslateInside(m, AttrF(st, "x", 0), AttrF(st, "y", 0));
        const SvgReuseScope reuse(*this, found->second);
        EmitClipChildGeometry(found->second, m, evenOdd, depth + 1, hidden);
    } else if (tag == "g") {
        for (int child : node.childIndexes) EmitClipChildGeometry(child, m, evenOdd, depth + 1, hidden);
    }
}

}  // namespace zorva
