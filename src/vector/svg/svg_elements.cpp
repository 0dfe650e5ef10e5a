/*
 * Turns one node of a parsed SVG tree into drawing calls. RenderElement filters the node, sets the
 * length base for it and hands it to the method for its tag; unknown tags just pass on to their
 * children. For a shape, RenderShape folds the transform and then the style into its own copy of
 * the state, emits the outline, paints it and last places the markers. Style reaches the state
 * through ApplyProperty, which serves presentation attributes and style declarations alike. The
 * state is passed by value from parent to child, which is how inheritance works, while the depth,
 * the work counters and the marker vertices are shared members of the converter.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/number_text.h"
#include "foundation/strings.h"
#include "vector/svg/svg_colours.h"
#include "vector/svg/svg_converter.h"
#include "vector/svg/svg_values.h"

namespace zorva {

namespace {

// Keeps renderDepth in step with the recursion on every way out.
struct DepthGuard {
    explicit DepthGuard(int& depth) : depth_(depth) { ++depth_; }
    ~DepthGuard() { --depth_; }
    // A copy would lower the shared counter a second time for a single increment, and the depth
    // limit would drift.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
    int& depth_;
};

// Reduces a marker value to the bare id: "url(#arrow)" loses its first five characters and the
// closing bracket and gives "arrow". An empty result means no marker, which is what "none" gives
// and what RenderShape tests for.
std::string MarkerReference(std::string_view text) {
    std::string ref = dstr::Trim(text);
    if (ref.rfind("url(#", 0) == 0) ref.erase(0, 5);
    if (!ref.empty() && ref.back() == ')') ref.pop_back();
    if (dstr::SameText(ref, "none")) ref.clear();
    return ref;
}

// An explicit none is kept apart from "never set", so that the default fill
// and the forced stroke of lines do not paint what the file hid.
struct PaintTarget {
    // The references bind to the fill fields or to the stroke fields of one TSt, so both paints
    // share the code below. ApplyProperty fills this struct by position: the order of the members
    // has to match its two lists.
    bool& has;
    bool& none;
    // 1 means that ref holds the id of a gradient or pattern, 0 that the paint is a plain colour.
    int32_t& isRef;
    std::string& ref;
    std::array<double, 3>& color;
    double& alpha;
    bool& current;
};

// The reference, colour and alpha keep their old values here; they mean something only while has
// is set.
void SetPaintOff(PaintTarget p) {
    p.has = false;
    p.none = true;
    p.isRef = 0;
    p.current = false;
}

// A colour, or currentColor when `kind` says so (resolved where it paints).
void SetPaintColor(PaintTarget p, SvgColorKind kind, const SvgColor& c) {
    p.has = true;
    p.none = false;
    p.isRef = 0;
    p.current = kind == SvgColorKind::CurrentColor;
    // With currentColor the colour and alpha stay as they were and only the flag is raised, so a
    // "color" property applied later to the same state still counts.
    if (!p.current) {
        p.color = {c.r, c.g, c.b};
        p.alpha = c.a;
    }
}

// Parses a fill or stroke value into its target. A url() reference is tried first, then the
// fallback colour written after it; other text is parsed as a colour. Text that is no colour at
// all leaves the inherited paint untouched.
void ApplyPaintValue(const SvgConverter& conv, std::string_view text, PaintTarget p) {
    const std::string value = dstr::Trim(text);
    if (value.size() >= 4 && value.compare(0, 4, "url(") == 0) {
        // For "url(#a) red" the bracket is found at 6, so the inner text is the two characters
        // "#a", the id "a" and the fallback "red". Without a closing bracket the whole rest is
        // taken as the reference and there is no fallback.
        const size_t close = value.find(')');
        const std::string inner = dstr::Trim(
            std::string_view(value).substr(4, close == std::string::npos ? std::string::npos : close - 4));
        const std::string id = inner.size() > 1 && inner[0] == '#' ? inner.substr(1) : std::string();
        const std::string fallback = close == std::string::npos
                                         ? std::string()
                                         : dstr::Trim(std::string_view(value).substr(close + 1));
        if (!id.empty()) {
            const auto it = conv.idIndex.find(id);
            // The index entry is checked against the node list before it is used as a subscript.
            if (it != conv.idIndex.end() && it->second >= 0 &&
                static_cast<size_t>(it->second) < conv.nodes.size()) {
                const std::string& tag = conv.nodes[static_cast<size_t>(it->second)].tagName;
                // Only these tags can act as a paint; an id that belongs to anything else is
                // handled like an unknown one. The comparison is exact, so tagName has to be in
                // lower case.
                if (tag == "lineargradient" || tag == "radialgradient" || tag == "pattern") {
                    p.has = true;
                    p.none = false;
                    p.isRef = 1;
                    p.ref = id;
                    p.current = false;
                    return;
                }
            }
        }
        SvgColor c;
        // The fallback counts only when it names a real colour or currentColor. A missing,
        // unreadable or "none" fallback ends in the switched-off paint below.
        const SvgColorKind kind = fallback.empty() ? SvgColorKind::Invalid : ParseSvgColor(fallback, c);
        if (kind == SvgColorKind::Color || kind == SvgColorKind::CurrentColor) {
            SetPaintColor(p, kind, c);
            return;
        }
        // A reference that leads nowhere switches the paint off, as none does.
        SetPaintOff(p);
        return;
    }
    SvgColor c;
    const SvgColorKind kind = ParseSvgColor(value, c);
    if (kind == SvgColorKind::Invalid) return;  // inherit and the like keep the parent's
    if (kind == SvgColorKind::None)
        SetPaintOff(p);
    else
        SetPaintColor(p, kind, c);
}

// Replaces the inherited dash list as a whole: it is cleared first, so an empty value or "none"
// gives a solid line. Commas count as spaces, so "5,3 2" yields the lengths 5, 3 and 2.
void ApplyDashList(double percentBase, std::string_view text, TSt& state) {
    const std::string value = dstr::Trim(text);
    state.dashArray.clear();
    if (value.empty() || value == "none") return;
    bool negative = false;
    for (const std::string& part : dstr::Split(dstr::ReplaceAll(value, ",", " "), " ", true)) {
        double len = 0;
        // An unreadable entry becomes 0 and is not dropped, so that the later lengths keep their
        // place in the alternation of dashes and gaps.
        if (!TryParseLength(part, percentBase, len)) len = 0;
        if (len < 0 || !std::isfinite(len)) negative = true;
        state.dashArray.push_back(len);
    }
    // A negative length makes the whole list unusable: the line is solid.
    if (negative) state.dashArray.clear();
}

// One property, from a presentation attribute or a "style" declaration.
void ApplyProperty(const SvgConverter& conv, std::string_view name, std::string_view value, TSt& state) {
    if (name == "fill") {
        ApplyPaintValue(conv, value,
                        {state.hasFill, state.fillNone, state.fillIsRef, state.fillRef, state.fillColor,
                         state.fillColorAlpha, state.fillCurrentColor});
    } else if (name == "stroke") {
        ApplyPaintValue(conv, value,
                        {state.hasStroke, state.strokeNone, state.strokeIsRef, state.strokeRef,
                         state.strokeColor, state.strokeColorAlpha, state.strokeCurrentColor});
    } else if (name == "color") {
        SvgColor c;
        // currentColor as the colour itself keeps the inherited one.
        if (ParseSvgColor(value, c) == SvgColorKind::Color) state.color = {c.r, c.g, c.b, c.a};
    } else if (name == "fill-rule") {
        // An unknown keyword matches neither branch and keeps the inherited rule. The cap, join
        // and anchor branches below work the same way.
        const std::string rule = dstr::Trim(value);
        if (rule == "evenodd")
            state.evenOdd = true;
        else if (rule == "nonzero")
            state.evenOdd = false;
    } else if (name == "stroke-width") {
        double w = 0;
        // A negative width is an error in the file: the inherited one stays.
        if (TryParseLength(value, PercentBaseOf(name), w) && w >= 0) state.strokeWidth = w;
    } else if (name == "stroke-linecap") {
        const std::string cap = dstr::Trim(value);
        if (cap == "butt")
            state.lineCap = 0;
        else if (cap == "round")
            state.lineCap = 1;
        else if (cap == "square")
            state.lineCap = 2;
    } else if (name == "stroke-linejoin") {
        const std::string join = dstr::Trim(value);
        if (join == "miter")
            state.lineJoin = 0;
        else if (join == "round")
            state.lineJoin = 1;
        else if (join == "bevel")
            state.lineJoin = 2;
    } else if (name == "stroke-dasharray") {
        ApplyDashList(PercentBaseOf(name), value, state);
    } else if (name == "stroke-dashoffset") {
        double offset = 0;
        if (TryParseLength(value, PercentBaseOf(name), offset)) state.dashOffset = offset;
    } else if (name == "vector-effect") {
        // Unlike the keyword properties above, any other value switches an inherited setting off.
        state.nonScalingStroke = dstr::SameText(dstr::Trim(value), "non-scaling-stroke");
    } else if (name == "mix-blend-mode") {
        state.blendMode = MapBlendModeName(value);
    } else if (name == "marker") {
        // The shorthand sets all three positions at once and so overwrites what was inherited for
        // each of them.
        const std::string ref = MarkerReference(value);
        state.markerStart = ref;
        state.markerMid = ref;
        state.markerEnd = ref;
    } else if (name == "text-anchor") {
        const std::string anchor = dstr::Trim(value);
        if (anchor == "start")
            state.textAnchor = 0;
        else if (anchor == "middle")
            state.textAnchor = 0.5;
        else if (anchor == "end")
            state.textAnchor = 1;
    } else if (name == "fill-opacity") {
        TryParseOpacity(value, state.fillOpacity);
    } else if (name == "stroke-opacity") {
        TryParseOpacity(value, state.strokeOpacity);
    } else if (name == "opacity") {
        double o = 1;
        if (!TryParseOpacity(value, o)) return;
        // Opacity is multiplied in, not assigned, so it builds up through nested elements: an
        // inherited fill opacity of 0.8 under an opacity of 0.5 becomes 0.4.
        state.fillOpacity *= o;
        state.strokeOpacity *= o;
    }
}

// The font size an element's em lengths take: its own "font-size" (as an
// attribute or in its style) against the inherited size, or that size.
double FontSizeOf(const std::string& startTag, double inherited) {
    std::string value, style;
    // The attribute is read first and the style declarations after it, so a style wins over the
    // attribute and the last of several font-size declarations wins over the earlier ones.
    bool found = GetAttr(startTag, "font-size", value);
    if (GetAttr(startTag, "style", style)) {
        for (const std::string& declaration : dstr::Split(style, ";", false)) {
            const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
            if (parts.size() == 2 && dstr::Trim(parts[0]) == "font-size") {
                value = parts[1];
                found = true;
            }
        }
    }
    if (!found) return inherited;
    // em and percentages of a font size are of the parent's.
    SvgLengthBase base = CurrentLengthBase();
    // With an inherited size of 10, both "2em" and "200%" give 20: the em goes through this base,
    // the percentage through the argument of TryParseLength. The element's own size cannot serve
    // here, as it is what is being worked out.
    base.fontSize = inherited;
    const SvgLengthScope scope(base);
    double size = 0;
    // Zero is accepted; a negative, infinite or unreadable size falls back to the inherited one.
    if (TryParseLength(value, inherited, size) && size >= 0 && std::isfinite(size)) return size;
    return inherited;
}

// The box of a shape's points, user space.
struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

}  // namespace

// Draws one node and, through the method for its tag, what lies below it. The state comes by
// value, so changes made for this element do not reach its siblings.
void SvgConverter::RenderElement(int index, TSt state) {
    if (index < 0 || static_cast<size_t>(index) >= nodes.size()) return;
    // Bounds the recursion: an element at the limit is dropped together with its subtree.
    if (renderDepth >= kMaxSvgDepth) return;
    if (BudgetSpent()) return;
    const SvgNode& node = nodes[static_cast<size_t>(index)];
    // Definitions are not drawn where they stand in the tree.
    if (IsSvgDefTag(node.tagName)) return;
    if (!TakeVisibility(node, state)) return;
    // Counted only after the checks above, so skipped elements do not add to the total. Within
    // reused content each element also adds a fixed charge to reuseWork.
    ++elementCount;
    if (reuseDepth > 0) reuseWork += kSvgReusedElementWork;
    // Relative lengths take the viewport of the element's parent and the
    // element's own font size; the root's children start from the root's.
    SvgLengthBase lengths = renderDepth == 0 ? SvgLengthBase{rootViewBox[2], rootViewBox[3], state.fontSize}
                                             : CurrentLengthBase();
    // Settled before the scope opens, because that scope carries the size to the lengths parsed
    // for this element.
    state.fontSize = FontSizeOf(node.startTag, state.fontSize);
    lengths.fontSize = state.fontSize;
    const SvgLengthScope lengthScope(lengths);
    DepthGuard guard(renderDepth);

    const std::string& tag = node.tagName;
    if (tag == "g" || tag == "a" || tag == "switch") {
        RenderGroup(index, state);
    } else if (tag == "use") {
        RenderUse(index, state);
    } else if (tag == "svg") {
        RenderNestedSvg(index, state);
    } else if (tag == "rect" || tag == "circle" || tag == "ellipse" || tag == "line" || tag == "polyline" ||
               tag == "polygon" || tag == "path") {
        RenderShape(index, std::move(state));
    } else if (tag == "text") {
        RenderText(index, state);
    } else if (tag == "image") {
        RenderImage(index, state);
    } else {
        // An unknown tag is transparent: its children are drawn in its place, and neither its
        // style nor its transform is applied here.
        for (int child : node.childIndexes) RenderElement(child, state);
    }
}

// Applies the attributes in table order and then the style declarations in file order, so that a
// style overrides an attribute of the same name.
void SvgConverter::ApplyStyleAttr(const std::string& startTag, TSt& state) {
    // The order matters for opacity, which multiplies the values that fill-opacity and
    // stroke-opacity assign: placed before them, its factor would be overwritten. The place of
    // color is free, since currentColor is only flagged at this stage.
    static constexpr std::string_view kAttributes[] = {"fill",
                                                       "fill-rule",
                                                       "stroke",
                                                       "stroke-width",
                                                       "stroke-linecap",
                                                       "stroke-linejoin",
                                                       "stroke-dasharray",
                                                       "stroke-dashoffset",
                                                       "vector-effect",
                                                       "mix-blend-mode",
                                                       "marker",
                                                       "fill-opacity",
                                                       "stroke-opacity",
                                                       "opacity",
                                                       "color",
                                                       "text-anchor"};
    std::string value;
    for (std::string_view name : kAttributes) {
        if (GetAttr(startTag, name, value)) ApplyProperty(*this, name, value, state);
        if (name == "marker") {
            // Read right after the shorthand, so that a specific attribute replaces the value
            // "marker" gave to its position.
            if (GetAttr(startTag, "marker-start", value)) state.markerStart = MarkerReference(value);
            if (GetAttr(startTag, "marker-mid", value)) state.markerMid = MarkerReference(value);
            if (GetAttr(startTag, "marker-end", value)) state.markerEnd = MarkerReference(value);
        }
    }
    if (!GetAttr(startTag, "style", value)) return;
    for (const std::string& declaration : dstr::Split(value, ";", false)) {
        const std::vector<std::string> parts = dstr::Split(declaration, ":", false);
        // Skips pieces that are not one name and one value, such as the empty one after a final
        // semicolon.
        if (parts.size() != 2) continue;
        // marker-start, -mid and -end are attributes only: the generic
        // handler leaves them alone.
        ApplyProperty(*this, dstr::Trim(parts[0]), dstr::Trim(parts[1]), state);
    }
}

void SvgConverter::ConcatTransformAttr(const std::string& startTag, TSt& state) {
    std::string value;
    if (!GetAttr(startTag, "transform", value)) return;
    // The element's own matrix stays on the left of the inherited one. Matrix products depend on
    // the order: a translate by 10 inside a group scaled by 2 has to move the shape by 20, and
    // swapped operands would move it by 10.
    state.ctm = SvgMatMul(ParseTransform(value), state.ctm);
}

// Expects a valid index, which RenderElement has checked. The painter below captures the locals by
// reference, so it must not be kept beyond this call.
void SvgConverter::RenderShape(int index, TSt state) {
    const SvgNode& node = nodes[static_cast<size_t>(index)];
    const std::string& tag = node.tagName;
    const std::string& st = node.startTag;
    ConcatTransformAttr(st, state);
    ApplyStyleAttr(st, state);
    // Tested only after the style is applied, since the markers may be inherited, come from an
    // attribute or be set by the style.
    const bool hasMarkers =
        !state.markerStart.empty() || !state.markerMid.empty() || !state.markerEnd.empty();
    const SvgMatrix& m = state.ctm;

    // Lines and polylines are stroked black when no stroke was given; an
    // explicit none keeps them unpainted. On the heap: markers recurse
    // through here.
    auto lineState = [&state]() {
        auto copy = std::make_unique<TSt>(state);
        copy->hasFill = false;
        if (!copy->hasStroke && !copy->strokeNone) {
            copy->hasStroke = true;
            copy->strokeIsRef = 0;
            copy->strokeColor = {0, 0, 0};
        }
        return copy;
    };
    // The vertex list belongs to the converter and is cleared for each shape with markers.
    // Tracking is on only while the outline is emitted, so that later drawing adds no vertices.
    auto startTracking = [this, hasMarkers]() {
        if (!hasMarkers) return;
        markerVertices.clear();
        markerTrackingOn = true;
    };
    auto stopTracking = [this]() { markerTrackingOn = false; };
    auto placeMarkers = [this, hasMarkers](const TSt& s) {
        // The list is handed over because shapes inside a marker come back through RenderShape and
        // may clear the shared one.
        if (hasMarkers) PlaceMarkers(s, std::move(markerVertices));
    };

    auto painter = [&]() {
        if (tag == "rect") {
            if (!EmitRectOutline(m, st)) return;
            // The box passed on for painting is in user space, before the matrix m, as it is for
            // the other shapes.
            const double x = AttrF(st, "x", 0), y = AttrF(st, "y", 0);
            const double w = AttrF(st, "width", 0), h = AttrF(st, "height", 0);
            EmitPaint(state, true, true, x, y, x + w, y + h);
        } else if (tag == "circle" || tag == "ellipse") {
            const double cx = AttrF(st, "cx", 0), cy = AttrF(st, "cy", 0);
            double rx = 0, ry = 0;
            if (tag == "circle") {
                rx = ry = AttrF(st, "r", 0);
                // Written as a negated test so that a NaN radius is turned away along with zero
                // and negative ones.
                if (!(rx > 0)) return;
            } else {
                rx = AttrF(st, "rx", 0);
                ry = AttrF(st, "ry", 0);
            }
            EmitEllipse(m, cx, cy, rx, ry);
            EmitPaint(state, true, true, cx - rx, cy - ry, cx + rx, cy + ry);
        } else if (tag == "line") {
            const double x1 = AttrF(st, "x1", 0), y1 = AttrF(st, "y1", 0);
            const double x2 = AttrF(st, "x2", 0), y2 = AttrF(st, "y2", 0);
            startTracking();
            MoveTo(m, x1, y1);
            LineTo(m, x2, y2);
            stopTracking();
            // The outline is painted before the markers are placed: they draw shapes of their own,
            // which must not mix with a path still waiting for its paint, and they belong on top
            // of the line.
            const auto paint = lineState();
            EmitPaint(*paint, false, false, std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                      std::max(y1, y2));
            placeMarkers(*paint);
        } else if (tag == "polyline" || tag == "polygon") {
            std::string points;
            if (!GetAttr(st, "points", points)) return;
            std::vector<double> nums;
            std::string commands;
            ParseNums(points, nums, commands);
            // Fewer than two points make no line, so nothing is emitted. A last number without a
            // partner is ignored: seven numbers give three points.
            if (nums.size() < 4) return;
            const size_t pairs = nums.size() / 2;
            // The box starts at the first point and not at zero, which would pull the origin into
            // the bounds of every shape.
            Box box{nums[0], nums[1], nums[0], nums[1]};
            startTracking();
            MoveTo(m, nums[0], nums[1]);
            for (size_t i = 1; i < pairs; ++i) {
                const double px = nums[2 * i], py = nums[2 * i + 1];
                LineTo(m, px, py);
                box.x0 = std::min(box.x0, px);
                box.y0 = std::min(box.y0, py);
                box.x1 = std::max(box.x1, px);
                box.y1 = std::max(box.y1, py);
            }
            const bool polygon = tag == "polygon";
            // The closing edge is not emitted by the loop, so the first point is recorded again by
            // hand for the markers: a triangle gets four vertices. This has to happen while
            // tracking is still on.
            if (polygon && hasMarkers) TrackLineTo(nums[0], nums[1]);
            stopTracking();
            if (polygon) {
                EmitPaint(state, true, true, box.x0, box.y0, box.x1, box.y1);
                placeMarkers(state);
            } else {
                // A polyline takes the line state without a fill, whereas a polygon above is
                // painted with the state as it stands.
                const auto paint = lineState();
                EmitPaint(*paint, false, false, box.x0, box.y0, box.x1, box.y1);
                placeMarkers(*paint);
            }
        } else if (tag == "path") {
            std::string d;
            if (!GetAttr(st, "d", d)) return;
            Box box;
            startTracking();
            // The bounds come back through the last four arguments and are then used for the
            // paint.
            EmitPath(m, d, box.x0, box.y0, box.x1, box.y1);
            stopTracking();
            EmitPaint(state, false, true, box.x0, box.y0, box.x1, box.y1);
            placeMarkers(state);
        }
    };
    // The matrix passed for the clip and mask already includes the shape's own transform, so they
    // share the coordinates of its outline.
    RenderWithClipMask(st, state.ctm, painter);
}

}  // namespace zorva
