#pragma once

// The SVG converter: SVG text in, PDF content-stream text out, drawn inside a
// target rectangle. It knows nothing of the document; every resource comes
// back as a name through SvgResourceCallbacks. Path geometry is mapped into
// the receiving content's space point by point, with no "cm"; only text and
// images, which have their own space, are placed by one "cm" inside "q".

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "vector/svg/svg_callbacks.h"
#include "vector/svg/svg_parse.h"

namespace zorva {

// a b c d e f with row vectors: (x, y) maps to (a x + c y + e, b x + d y + f).
using SvgMatrix = std::array<double, 6>;

inline constexpr SvgMatrix kSvgIdentity{1, 0, 0, 1, 0, 0};

// A followed by B (A acts first): the product A x B.
inline SvgMatrix SvgMatMul(const SvgMatrix& a, const SvgMatrix& b) {
    return {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],
            a[2] * b[0] + a[3] * b[2],        a[2] * b[1] + a[3] * b[3],
            a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
}

inline void SvgMapPoint(const SvgMatrix& m, double x, double y, double& ox, double& oy) {
    ox = m[0] * x + m[2] * y + m[4];
    oy = m[1] * x + m[3] * y + m[5];
}

// Elements nested deeper than this are skipped: the walk is a recursion.
inline constexpr int kMaxSvgDepth = 256;
// Elements one conversion renders at most (markers, pattern tiles and mask
// content included); "use" of "use" would otherwise expand exponentially.
inline constexpr int64_t kMaxSvgElements = 1000000;
// Content bytes one conversion writes at most: markers of markers stay within
// the element budget yet can each repeat a long outline.
inline constexpr int64_t kMaxSvgContentBytes = int64_t{128} << 20;
// Tiling patterns one conversion makes at most: a pattern filled with a
// pattern draws the inner one once per tile, and every pattern made costs
// the document a resource, so nesting would otherwise make hundreds of
// thousands of them within the element budget.
inline constexpr int64_t kMaxSvgPatterns = 10000;
// Work one conversion spends at most on content drawn again: a "use"
// target, marker, clip path, mask or pattern tile drawn a second time or
// more. Each number written there counts one, each element
// kSvgReusedElementWork. Content drawn once is bounded by the text itself;
// repeats multiply, so that a kilobyte of nested "use" or markers would
// otherwise write for seconds within the element budget.
inline constexpr int64_t kMaxSvgReuseWork = 2000000;
inline constexpr int64_t kSvgReusedElementWork = 32;

// Which budget ended a drawing early.
// Which budget ended a drawing early, or (LongTag) that elements were left
// out for the length of their start tags while the rest was drawn.
enum class SvgCut { None, Elements, Content, Reuse, LongTag };

// The host's report of a cut, a sentence ending in "!"; empty for None.
std::string SvgCutText(SvgCut cut);

// The inherited style state, copied on every step down the tree.
struct TSt {
    SvgMatrix ctm = kSvgIdentity;
    std::array<double, 3> fillColor{0, 0, 0};
    bool hasFill = false;
    bool fillNone = false;  // "none" given explicitly, unlike "never set"
    int32_t fillIsRef = 0;
    std::string fillRef;
    std::array<double, 3> strokeColor{0, 0, 0};
    bool hasStroke = false;
    bool strokeNone = false;
    int32_t strokeIsRef = 0;
    std::string strokeRef;
    double strokeWidth = 1;
    int32_t lineCap = -1;
    int32_t lineJoin = -1;
    std::vector<double> dashArray;
    double dashOffset = 0;
    bool nonScalingStroke = false;
    int32_t blendMode = 0;
    double fillOpacity = 1;
    double strokeOpacity = 1;
    bool evenOdd = false;  // "fill-rule" evenodd
    bool hidden = false;   // "visibility" hidden or collapse, inherited
    std::string markerStart;
    std::string markerMid;
    std::string markerEnd;
    // The alpha of the fill and stroke colours, paints given as
    // currentColor (resolved from `color` where they paint), the inherited
    // "color" property and the font size em and ex lengths take.
    double fillColorAlpha = 1;
    double strokeColorAlpha = 1;
    bool fillCurrentColor = false;
    bool strokeCurrentColor = false;
    std::array<double, 4> color{0, 0, 0, 1};
    double fontSize = 12;
    // "text-anchor", inherited: the share of a text's advance that lies
    // before its position (0 start, 0.5 middle, 1 end).
    double textAnchor = 0;
};

struct MarkerVert {
    double x = 0, y = 0;
    bool hasInDir = false;
    bool hasOutDir = false;
    double inDx = 0, inDy = 0;
    double outDx = 0, outDy = 0;
    bool isStart = false;
    bool isEnd = false;
};

struct SvgViewportFit {
    SvgMatrix matrix = kSvgIdentity;
    bool clip = false;
    double clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
};

// Puts a paint server's or mask's id on the chain while its content
// renders and takes it off on every way out.
struct ServerChainEntry {
    ServerChainEntry(std::vector<std::string>& chain, const std::string& id) : chain_(chain) {
        chain_.push_back(id);
    }
    ~ServerChainEntry() { chain_.pop_back(); }
    ServerChainEntry(const ServerChainEntry&) = delete;
    ServerChainEntry& operator=(const ServerChainEntry&) = delete;
    std::vector<std::string>& chain_;
};

struct SvgConverter;

// Around one drawing of node `index`'s content as a "use" target, marker,
// clip path, mask or pattern tile: from its second drawing on, the work
// inside counts against kMaxSvgReuseWork.
class SvgReuseScope {
public:
    SvgReuseScope(SvgConverter& conv, int index);
    ~SvgReuseScope();
    SvgReuseScope(const SvgReuseScope&) = delete;
    SvgReuseScope& operator=(const SvgReuseScope&) = delete;

private:
    SvgConverter& conv_;
    bool repeat_;
};

// One conversion. Everything is public so that the writers can be exercised
// one by one; hosts call SVGToPDF.
struct SvgConverter {
    std::string textFontAlias;
    SvgResourceCallbacks services;
    std::string_view svgSource;  // the text being converted, during Run
    std::string outContent;
    SvgMatrix baseMatrix = kSvgIdentity;
    std::array<double, 4> rootViewBox{0, 0, 0, 0};
    double percentRefLength = 0;
    // The size of the innermost viewport in its own user units: what 100%
    // of a nested viewport's width and height stands for.
    double viewportWidth = 0, viewportHeight = 0;
    std::vector<SvgNode> nodes;
    std::unordered_map<std::string, int> idIndex;
    int rootIndex = 0;
    int useDepth = 0;
    std::vector<int> useChain;
    bool measureOn = false;
    double measuredMinX = 0, measuredMinY = 0, measuredMaxX = 0, measuredMaxY = 0;
    double measuredStrokeWidth = 0;
    bool markerTrackingOn = false;
    std::vector<MarkerVert> markerVertices;
    double trackX = 0, trackY = 0;
    // Guards of the recursive walk.
    int renderDepth = 0;
    int64_t elementCount = 0;
    int64_t patternCount = 0;
    int64_t writtenBytes = 0;  // number text written, which is most of the content
    bool elementBudgetCut = false;
    SvgCut cutReason = SvgCut::None;
    // Above 0 while content drawn again renders (see kMaxSvgReuseWork);
    // `drawnOnce` holds the nodes whose first drawing is done or under way.
    int reuseDepth = 0;
    int64_t reuseWork = 0;
    std::unordered_set<int> drawnOnce;
    // Ids of the patterns, masks and markers whose content is being
    // rendered: a reference to one of them from inside is unusable, as a
    // "use" cycle is.
    std::vector<std::string> serverChain;

    // ---- entry and viewport (svg_converter.cpp)
    bool Run(const std::string& svg, double x, double y, double width, double height, std::string& out);
    static SvgViewportFit FitViewport(std::string_view startTag, double viewportWidth, double viewportHeight,
                                      double vbX, double vbY, double vbWidth, double vbHeight, bool fit,
                                      bool flipY);

    // ---- values (svg_values.cpp)
    static SvgMatrix ParseTransform(std::string_view text);

    // True, and the drawing marked as cut, once the element or content
    // budget is spent: nothing more is drawn.
    bool BudgetSpent();

    // ---- number output shared by every writer: clamped, three decimals.
    void AppendNum(double v);
    void AppendPoint(const SvgMatrix& ctm, double x, double y);  // mapped, "x y" with a trailing blank
    // The rectangle (0, 0)-(w, h) mapped by m, closed and made the clip ("W n").
    void AppendClipRect(const SvgMatrix& m, double w, double h);
    // The rectangle at (x, y) of w x h in the current space made the clip ("re W n").
    void AppendClipRe(double x, double y, double w, double h);

    // ---- elements and style (svg_elements.cpp)
    void RenderElement(int index, TSt state);
    void ApplyStyleAttr(const std::string& startTag, TSt& state);
    // ctm = transform(startTag) x ctm
    static void ConcatTransformAttr(const std::string& startTag, TSt& state);
    void RenderShape(int index, TSt state);
    // Display and visibility of an element about to render: false when it
    // draws nothing; otherwise `state` carries its visibility on.
    bool TakeVisibility(const SvgNode& node, TSt& state) const;

    // ---- groups, use and nested viewports (svg_groups.cpp)
    static void ParseGroupOpacityBlend(const std::string& attributes, double& opacity, int& blend);
    void RenderSubtreeMaybeGrouped(double opacity, int blend, const std::function<void()>& body);
    void RenderGroup(int index, const TSt& state);
    void RenderUse(int index, const TSt& state);
    void RenderNestedSvg(int index, const TSt& state);

    // ---- clip paths and masks (svg_clip.cpp)
    void RenderWithClipMask(const std::string& startTag, const SvgMatrix& ctm,
                            const std::function<void()>& painter);
    bool GetUrlRefAttr(std::string_view startTag, std::string_view name, std::string& id) const;
    void EmitClipPathGeometry(int clipIndex, const SvgMatrix& matrix);
    // A hidden child adds no area, though a descendant that shows itself
    // again does.
    void EmitClipChildGeometry(int index, const SvgMatrix& matrix, bool& evenOdd, int depth,
                               bool hidden = false);
    // The mask step: the element (with its clip) drawn under mask `maskIndex`,
    // whose id is on `serverChain` while the mask's content renders.
    void RenderWithMask(int maskIndex, const std::string& maskId, const std::string& startTag,
                        const SvgMatrix& ctm, const std::function<void()>& painter);
    // The outline of a "rect" start tag, corners rounded by "rx"/"ry" (a missing
    // radius takes the other's value, each at most half its side); false, and
    // nothing written, when the width or height is not above 0. Painted
    // rectangles and clip-path rectangles share it so that they agree.
    bool EmitRectOutline(const SvgMatrix& m, std::string_view startTag);

    // ---- text and images (svg_text.cpp)
    void RenderText(int index, const TSt& state);
    void RenderImage(int index, const TSt& state);

    // ---- path geometry and markers (svg_geometry.cpp)
    void MeasurePoint(double outX, double outY);
    void WritePathPoint(const SvgMatrix& ctm, double x, double y);  // mapped, measured, written
    void MoveTo(const SvgMatrix& ctm, double x, double y);
    void LineTo(const SvgMatrix& ctm, double x, double y);
    void CurveTo(const SvgMatrix& ctm, double x1, double y1, double x2, double y2, double x3, double y3);
    void EmitEllipse(const SvgMatrix& ctm, double cx, double cy, double rx, double ry);
    void EmitPath(const SvgMatrix& ctm, std::string_view d, double& minX, double& minY, double& maxX,
                  double& maxY);
    void TrackMoveTo(double x, double y);
    void TrackLineTo(double x, double y);
    // Draws the markers of an outline from its own vertex list, so markers
    // whose content has markers leave the outer list alone.
    void PlaceMarkers(const TSt& state, std::vector<MarkerVert> vertices);

    // ---- paint (svg_paint.cpp)
    void EmitPaint(const TSt& state, bool closeFirst, bool defaultFill, double x0, double y0, double x1,
                   double y1);
    std::string ResolveGradientAlias(const std::string& id, double x0, double y0, double x1, double y1,
                                     const SvgMatrix& ctm, double& opacity);
    std::string ResolvePatternAlias(const std::string& id, double x0, double y0, double x1, double y1,
                                    const SvgMatrix& ctm);
    std::vector<int> ResolveHrefChain(int index) const;
    double GradLen(const std::vector<int>& chain, std::string_view name, double def, double percentBase) const;
    bool ChainAttr(const std::vector<int>& chain, std::string_view name, std::string& text) const;
};

// Bytes of base64 text: other bytes are skipped, decoding stops at "=".
std::string DecodeSvgBase64(std::string_view text);

// UTF-8 text as the one-byte string a text-showing operator takes, escaped.
std::string EncodeSvgText(std::string_view utf8);
// The same bytes before escaping: what the text font measures.
std::string SvgTextBytes(std::string_view utf8);
// Bytes made safe between the parentheses of a string operand.
std::string EscapeSvgTextBytes(std::string_view bytes);

// Blend-mode code of a CSS keyword: 1..16, 0 for none or unknown.
int32_t MapBlendModeName(std::string_view value);

// Intrinsic size of a root start tag (larger side raised to 72 when both are
// below 72).
void ResolveIntrinsicSize(std::string_view startTag, double viewBoxWidth, double viewBoxHeight, bool hasViewBox,
                          double& width, double& height);

// Converts `svg` into content text drawing it in the target rectangle (lower
// left x, y; a size <= 0 asks for the intrinsic one). False, with `out`
// empty, when there is no usable root "svg" or size. `budgetCut`, when given,
// tells whether a budget stopped the drawing early, and `cut` which one.
bool SVGToPDF(const std::string& svg, double x, double y, double width, double height,
              const std::string& textFontAlias, const SvgResourceCallbacks& services, std::string& out,
              bool* budgetCut = nullptr, SvgCut* cut = nullptr);

// Intrinsic size and the ids of the "symbol" elements, without converting.
bool SVGGetInfo(const std::string& svg, double& width, double& height, std::vector<std::string>& symbolIds);

}  // namespace zorva
