/*
 * Drives the conversion of an SVG text into PDF content operators. Run finds the root tag, settles
 * the output size, builds the matrix from the viewBox to the output, parses the elements, resets
 * the state of the walk and then draws the root's children into outContent, which is copied out at
 * the end. Coordinates are written through AppendNum, which also feeds the counters that
 * BudgetSpent compares with the limits, so an oversized drawing is cut short rather than refused.
 * SVGToPDF wraps one Run in a converter of its own, and SVGGetInfo applies the same root and
 * viewBox checks without drawing.
 */
#include "vector/svg/svg_converter.h"

#include <algorithm>
#include <cmath>

#include "foundation/number_text.h"
#include "foundation/pdf_limits.h"
#include "foundation/strings.h"
#include "vector/svg/svg_values.h"

namespace zorva {

// The message for a cut, with the limits taken from the constants so that it follows them when
// they change. Byte limits are shifted by 20 bits to show MiB. No cut gives an empty text.
std::string SvgCutText(SvgCut cut) {
    switch (cut) {
        case SvgCut::Elements:
            return "The drawing was cut after " + std::to_string(kMaxSvgElements) + " elements!";
        case SvgCut::Content:
            return "The drawing was cut after " + std::to_string(kMaxSvgContentBytes >> 20) + " MiB of content!";
        case SvgCut::Reuse:
            return "The drawing was cut after " + std::to_string(kMaxSvgReuseWork) +
                   " numbers drawn again through \"use\", markers, clip paths, masks or patterns!";
        case SvgCut::LongTag:
            return "The drawing left out elements whose start tag is longer than " +
                   std::to_string(kMaxSvgStartTagBytes >> 20) + " MiB!";
        case SvgCut::None:
            break;
    }
    return {};
}

// Marks a stretch of drawing as repeated when the node has been entered through a scope before.
// The first entry only records the index and costs nothing; later ones raise reuseDepth, which
// makes the numbers written meanwhile count as reuse work. Indexes stay recorded after the scope
// ends, until the next Run clears them.
SvgReuseScope::SvgReuseScope(SvgConverter& conv, int index)
    : conv_(conv), repeat_(!conv.drawnOnce.insert(index).second) {
    if (repeat_) ++conv_.reuseDepth;
}

SvgReuseScope::~SvgReuseScope() {
    // Lowers the depth only when the constructor raised it, so nested scopes stay balanced.
    if (repeat_) --conv_.reuseDepth;
}

// Once a limit is hit the answer stays true until the next Run, so the walk cannot resume and the
// first reason found is kept. The element test uses >= because it is made before an element is
// counted, which lets exactly kMaxSvgElements through; the other two compare work already done.
bool SvgConverter::BudgetSpent() {
    if (elementBudgetCut) return true;
    if (elementCount >= kMaxSvgElements)
        cutReason = SvgCut::Elements;
    else if (writtenBytes > kMaxSvgContentBytes)
        cutReason = SvgCut::Content;
    else if (reuseWork > kMaxSvgReuseWork)
        cutReason = SvgCut::Reuse;
    elementBudgetCut = cutReason != SvgCut::None;
    return elementBudgetCut;
}

namespace {

// v with three decimals, as FloatToFixedInv writes it, for the numbers
// that need no decimal expansion to round: of modest size and not near a
// tie at the third decimal, the scaled product rounds as the exact value
// does. The rest take the general road. Drawings are mostly numbers, so
// this is most of a conversion's time.
bool AppendFixed3Fast(double v, std::string& out) {
    // Written as a negated comparison so that NaN is turned away too.
    if (!(std::fabs(v) < 1e6)) return false;
    // 12.3456 scales to 12345.6, that is 12345 whole and a fraction near 0.6, which rounds up to
    // 12346 and is written as "12.346".
    const double scaled = std::fabs(v) * 1000;
    const double whole = std::floor(scaled);
    const double fraction = scaled - whole;
    if (std::fabs(fraction - 0.5) < 1e-5) return false;
    auto units = static_cast<int64_t>(fraction > 0.5 ? whole + 1 : whole);
    // Values that round to zero lose their sign here: -0.0004 becomes "0.000" and not "-0.000".
    if (units == 0) {
        out += "0.000";
        return true;
    }
    // Large enough: below a million the longest result is a sign, seven digits, the point and
    // three decimals, 12 characters in all.
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = end;
    // Digits come out lowest first, so the text is built backwards from the end of the buffer:
    // three decimals, the point, then the whole part.
    for (int i = 0; i < 3; ++i, units /= 10) *--p = static_cast<char>('0' + units % 10);
    *--p = '.';
    // Runs at least once, which gives values below 1 their leading zero: 0.25 is 250 units, and
    // after the decimals the 0 that is left is still written.
    do {
        *--p = static_cast<char>('0' + units % 10);
        units /= 10;
    } while (units > 0);
    if (v < 0) *--p = '-';
    out.append(p, static_cast<size_t>(end - p));
    return true;
}

}  // namespace

// Appends a clamped number with three decimals and charges it to the budgets. The bytes are added
// to a running total because outContent is swapped out while masks and clipped elements are
// captured, so its size does not show what has been written overall. Inside a repeated scope each
// number also counts as one unit of reuse work.
void SvgConverter::AppendNum(double v) {
    const size_t before = outContent.size();
    const double clamped = ClampContentNumber(v);
    if (!AppendFixed3Fast(clamped, outContent)) outContent += FloatToFixedInv(clamped, 3);
    writtenBytes += static_cast<int64_t>(outContent.size() - before);
    if (reuseDepth > 0) ++reuseWork;
}

// Leaves a blank after the second number, so the caller can append the operator directly.
void SvgConverter::AppendPoint(const SvgMatrix& ctm, double x, double y) {
    double ox = 0, oy = 0;
    SvgMapPoint(ctm, x, y, ox, oy);
    AppendNum(ox);
    outContent += ' ';
    AppendNum(oy);
    outContent += ' ';
}

// Clips to the rectangle 0 0 w h of the matrix's space. It is drawn as four mapped corners because
// a turned or skewed rectangle cannot be written with "re". The clip holds until the enclosing
// "Q".
void SvgConverter::AppendClipRect(const SvgMatrix& m, double w, double h) {
    AppendPoint(m, 0, 0);
    outContent += "m\n";
    AppendPoint(m, w, 0);
    outContent += "l\n";
    AppendPoint(m, w, h);
    outContent += "l\n";
    AppendPoint(m, 0, h);
    outContent += "l\nh W n\n";
}

// The counterpart for a rectangle already in output units, where no matrix is applied.
void SvgConverter::AppendClipRe(double x, double y, double w, double h) {
    AppendNum(x);
    outContent += ' ';
    AppendNum(y);
    outContent += ' ';
    AppendNum(w);
    outContent += ' ';
    AppendNum(h);
    outContent += " re W n\n";
}

namespace {

// The root element: the first "<svg" wherever it stands, its start tag up to
// the first '>' after it, and its 0-based position.
bool FindRoot(std::string_view svg, size_t& rootPos, std::string_view& rootTag) {
    const size_t lt = svg.find("<svg");
    if (lt == std::string_view::npos) return false;
    const size_t gt = svg.find('>', lt);
    if (gt == std::string_view::npos) return false;
    // Left out as any over-long start tag is, which leaves no drawing.
    if (gt - lt + 1 > kMaxSvgStartTagBytes) return false;
    // The tag is a view into the caller's text and lives no longer than that text.
    rootPos = lt;
    rootTag = svg.substr(lt, gt - lt + 1);
    return true;
}

// The root viewBox, or 0 0 width height from plain-number attributes. False
// when its size is not positive; a size that is not finite cannot be fitted
// either.
bool RootViewBox(std::string_view rootTag, std::array<double, 4>& box, bool& hasViewBox) {
    std::string value;
    std::vector<double> numbers;
    std::string commands;
    hasViewBox = false;
    if (GetAttr(rootTag, "viewBox", value)) {
        ParseNums(value, numbers, commands);
        // Numbers after the fourth are ignored; with fewer than four the viewBox counts as absent
        // and the size attributes decide.
        if (numbers.size() >= 4) {
            box = {numbers[0], numbers[1], numbers[2], numbers[3]};
            hasViewBox = true;
        }
    }
    if (!hasViewBox) box = {0, 0, AttrF(rootTag, "width", 100), AttrF(rootTag, "height", 100)};
    for (double v : box)
        if (!std::isfinite(v)) return false;
    return box[2] > 0 && box[3] > 0;
}

// Which third of the viewport an align word's part selects: 0 Min, 1 Mid, 2 Max.
int AlignOf(std::string_view part) {
    // Whatever is neither Min nor Max counts as centred, unknown words included.
    if (dstr::SameText(part, "Min")) return 0;
    if (dstr::SameText(part, "Max")) return 2;
    return 1;
}

}  // namespace

// Converts one drawing into the rectangle at x, y. A width or height that is not positive is
// filled in from the drawing's own size. On false, `out` is empty: it is cleared first and written
// only once the walk has finished.
bool SvgConverter::Run(const std::string& svg, double x, double y, double width, double height, std::string& out) {
    out.clear();
    svgSource = svg;
    cutReason = SvgCut::None;
    size_t rootPos = 0;
    std::string_view rootTagView;
    if (!FindRoot(svgSource, rootPos, rootTagView)) return false;
    const std::string rootStartTag(rootTagView);
    bool hasViewBox = false;
    if (!RootViewBox(rootStartTag, rootViewBox, hasViewBox)) return false;
    // The root mean square of the two sides, which SVG uses for percentages that belong to neither
    // axis: a 300 by 400 viewBox gives about 353.55.
    percentRefLength = std::sqrt((rootViewBox[2] * rootViewBox[2] + rootViewBox[3] * rootViewBox[3]) * 0.5);
    viewportWidth = rootViewBox[2];
    viewportHeight = rootViewBox[3];

    if (!(width > 0 && height > 0)) {
        double iw = 0, ih = 0;
        ResolveIntrinsicSize(rootStartTag, rootViewBox[2], rootViewBox[3], hasViewBox, iw, ih);
        // With both sides missing the drawing's own size is used; with one missing it follows from
        // the ratio. For a drawing of 200 by 100 and a given height of 50, the width becomes 200 *
        // 50 / 100 = 100.
        if (width <= 0 && height <= 0) {
            width = iw;
            height = ih;
        } else if (width <= 0) {
            if (ih > 0) width = iw * height / ih;
        } else if (iw > 0) {
            height = ih * width / iw;
        }
    }
    // NaN fails both tests; an infinite size has nothing to fit into.
    if (!(width > 0 && height > 0) || !std::isfinite(width) || !std::isfinite(height)) return false;

    const SvgViewportFit fit = FitViewport(rootStartTag, width, height, rootViewBox[0], rootViewBox[1],
                                           rootViewBox[2], rootViewBox[3], true, true);
    // The fit places the viewport at the origin. The position is added to the translation terms,
    // so it is in output units and not scaled.
    baseMatrix = fit.matrix;
    baseMatrix[4] += x;
    baseMatrix[5] += y;

    bool tooLong = false;
    nodes = ParseSvgTree(svgSource, rootPos + 1, &tooLong);
    if (nodes.empty()) return false;
    // emplace keeps an existing entry, so among duplicate ids the first element in the node list
    // is the one references find.
    idIndex.clear();
    std::string id;
    for (size_t i = 0; i < nodes.size(); ++i)
        if (GetAttr(nodes[i].startTag, "id", id) && !id.empty()) idIndex.emplace(id, static_cast<int>(i));

    // The walk's state starts afresh here, since counters or recorded indexes from an earlier Run
    // would cut this one too soon.
    rootIndex = 0;
    useDepth = 0;
    useChain.clear();
    measureOn = false;
    measuredMinX = measuredMinY = measuredMaxX = measuredMaxY = 0;
    measuredStrokeWidth = 0;
    markerTrackingOn = false;
    markerVertices.clear();
    trackX = trackY = 0;
    renderDepth = 0;
    elementCount = 0;
    writtenBytes = 0;
    elementBudgetCut = false;
    reuseDepth = 0;
    reuseWork = 0;
    drawnOnce.clear();
    outContent.clear();

    // Opens the state that the "Q" at the end closes, with miter joins and butt caps, which are
    // SVG's initial values.
    outContent += "q\n0 j 0 J\n";
    if (fit.clip) AppendClipRe(x, y, width, height);

    TSt rootStyle;
    rootStyle.ctm = baseMatrix;
    double opacity = 1;
    int blend = 0;
    ParseGroupOpacityBlend(rootStartTag, opacity, blend);
    // The root's opacity is handed to the group call below, and the style receives its reciprocal,
    // so that the two multiply to 1: 0.5 goes with 2. An opacity of zero is excluded because it
    // cannot be divided by.
    if (opacity > 0 && (opacity < 0.999 || blend != 0)) {
        rootStyle.fillOpacity = 1 / opacity;
        rootStyle.strokeOpacity = 1 / opacity;
    }

    const auto children = [&]() {
        // Indexes, not a reference to the list: rendering never adds nodes,
        // but a copy keeps the loop independent of what the walk does.
        const std::vector<int> kids = nodes[static_cast<size_t>(rootIndex)].childIndexes;
        for (int child : kids) RenderElement(child, rootStyle);
    };
    // The nesting matters: the clip and mask wrap the group, and the group wraps the children.
    const auto draw = [&]() { RenderSubtreeMaybeGrouped(opacity, blend, children); };
    RenderWithClipMask(rootStartTag, baseMatrix, draw);

    outContent += "Q\n";
    out = outContent;
    // A budget cut says most about what is missing; otherwise the elements
    // left out for their length are reported.
    if (cutReason == SvgCut::None && tooLong) cutReason = SvgCut::LongTag;
    svgSource = {};
    return true;
}

// The matrix from viewBox units to a viewport whose corner is at the origin, following
// preserveAspectRatio. With flipY the result is y-up, as PDF output is. The clip rectangle is
// always the whole viewport, but `clip` is set only for "slice".
SvgViewportFit SvgConverter::FitViewport(std::string_view startTag, double viewportWidth, double viewportHeight,
                                         double vbX, double vbY, double vbWidth, double vbHeight, bool fit,
                                         bool flipY) {
    SvgViewportFit r;
    r.clip = false;
    r.clipX = 0;
    r.clipY = 0;
    r.clipWidth = viewportWidth;
    r.clipHeight = viewportHeight;
    if (!fit) {
        // Without fitting, units stay one to one; the flip puts y = 0 at the viewport's top edge.
        r.matrix = flipY ? SvgMatrix{1, 0, 0, -1, 0, viewportHeight} : kSvgIdentity;
        return r;
    }
    if (vbWidth <= 0 || vbHeight <= 0) {
        r.matrix = kSvgIdentity;
        return r;
    }
    const double sx = viewportWidth / vbWidth;
    const double sy = viewportHeight / vbHeight;

    int alignX = 1, alignY = 1;
    bool none = false, slice = false;
    std::string value;
    GetAttr(startTag, "preserveAspectRatio", value);
    const std::vector<std::string> words = dstr::Split(dstr::Trim(value), " ", true);
    size_t w = 0;
    // A leading "defer" is skipped so that the word after it is read as the alignment.
    if (w < words.size() && dstr::SameText(words[w], "defer")) ++w;
    if (w < words.size()) {
        const std::string& align = words[w];
        if (dstr::SameText(align, "none")) {
            none = true;
        } else if (align.size() >= 8) {
            // In "xMidYMid" the parts start at offsets 1 and 5, hence the minimum of eight
            // characters; a shorter word keeps both axes centred.
            alignX = AlignOf(std::string_view(align).substr(1, 3));
            alignY = AlignOf(std::string_view(align).substr(5, 3));
        }
        ++w;
        if (w < words.size()) slice = dstr::SameText(words[w], "slice");
    }

    double scaleX = sx, scaleY = sy, tx = 0, ty = 0;
    if (!none) {
        double s = sx;
        // The smaller scale shows the whole viewBox, the larger one covers the viewport. For a 100
        // by 100 viewBox in 200 by 100, the first gives 1 with tx = 50, the second 2 with ty =
        // -50.
        if (sx != sy) s = slice ? std::max(sx, sy) : std::min(sx, sy);
        scaleX = scaleY = s;
        const auto offset = [](int align, double viewport, double content) {
            if (align == 0) return 0.0;
            if (align == 2) return viewport - content;
            return (viewport - content) * 0.5;
        };
        tx = offset(alignX, viewportWidth, vbWidth * s);
        ty = offset(alignY, viewportHeight, vbHeight * s);
        // A sliced drawing may reach beyond the viewport, so the caller has to clip it.
        if (slice) r.clip = true;
    }
    if (flipY)
        r.matrix = {scaleX, 0, 0, -scaleY, tx - vbX * scaleX, viewportHeight - ty + vbY * scaleY};
    else
        r.matrix = {scaleX, 0, 0, scaleY, tx - vbX * scaleX, ty - vbY * scaleY};
    return r;
}

// The size a drawing asks for by itself: each side from its attribute when that parses to a
// positive length, otherwise from the viewBox, or 100 when there is none.
void ResolveIntrinsicSize(std::string_view startTag, double viewBoxWidth, double viewBoxHeight, bool hasViewBox,
                          double& width, double& height) {
    const auto side = [&](std::string_view name, double def) {
        std::string value;
        double v = 0;
        if (GetAttr(startTag, name, value) && TryParseLength(value, -1, v) && v > 0) return v;
        return def;
    };
    width = side("width", hasViewBox ? viewBoxWidth : 100);
    height = side("height", hasViewBox ? viewBoxHeight : 100);
    // Drawings with both sides under 72 are enlarged until the longer one is 72, keeping the
    // ratio: 24 by 12 is scaled by 3 to 72 by 36.
    if (width > 0 && width < 72 && height > 0 && height < 72) {
        const double k = 72 / std::max(width, height);
        width *= k;
        height *= k;
    }
}
// Both report pointers may be null. An element left out for its long tag shows up in `cut` only,
// since `budgetCut` covers just the limits tested by BudgetSpent.
bool SVGToPDF(const std::string& svg, double x, double y, double width, double height,
              const std::string& textFontAlias, const SvgResourceCallbacks& services, std::string& out,
              bool* budgetCut, SvgCut* cut) {
    SvgConverter conv;
    conv.textFontAlias = textFontAlias;
    conv.services = services;
    bool ok = conv.Run(svg, x, y, width, height, out);
    if (budgetCut) *budgetCut = conv.elementBudgetCut;
    if (cut) *cut = conv.cutReason;
    return ok;
}
// Reports the drawing's own size and the ids of its symbols in node order, repeated ids included.
// The results are cleared first, so false leaves zero sizes and no ids.
bool SVGGetInfo(const std::string& svg, double& width, double& height, std::vector<std::string>& symbolIds) {
    width = height = 0;
    symbolIds.clear();
    size_t rootPos = 0;
    std::string_view rootTag;
    if (!FindRoot(svg, rootPos, rootTag)) return false;
    std::array<double, 4> box{0, 0, 0, 0};
    bool hasViewBox = false;
    if (!RootViewBox(rootTag, box, hasViewBox)) return false;
    ResolveIntrinsicSize(rootTag, box[2], box[3], hasViewBox, width, height);
    const std::vector<SvgNode> nodes = ParseSvgTree(svg, rootPos + 1);
    std::string id;
    for (const SvgNode& node : nodes)
        if (node.tagName == "symbol" && GetAttr(node.startTag, "id", id) && !id.empty()) symbolIds.push_back(id);
    return true;
}

}  // namespace zorva
