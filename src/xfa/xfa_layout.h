#pragma once

// Layout of static XFA forms into boxes: every laid-out template node gets a
// box with its position and size in points (top-left origin, y downward),
// the text it shows and its kind. Sizes come from the template's measures,
// the default sizes and, in expand mode, from text widths of the
// standard-14 tables; layout never opens a font file. Measures are read with
// a reference length of 0, so percent and em measures count as 0.
//
// Layout recurses once per level of laid-out containers and stops at
// kXfaMaxLayoutDepth levels, and builds at most kXfaMaxLayoutBoxes boxes per
// call; past either it throws EXfaLayoutLimit, which the engine driver
// reports as a failed run. FormCalc calculate errors from field display
// texts pass through unchanged (see xfa_bind.h).

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_tree.h"
#include "xfa/xfa_node.h"
#include "xfa/xfa_script_seam.h"

namespace zorva {

// Nesting of laid-out containers (subforms, areas, table rows...) one layout
// call accepts. Real forms nest a few dozen levels.
inline constexpr int32_t kXfaMaxLayoutDepth = 256;
// Boxes one layout call may build; repeated subforms nested in repeated
// subforms multiply, and a hostile form must not exhaust memory.
inline constexpr size_t kXfaMaxLayoutBoxes = 500000;

// A form that exceeds kXfaMaxLayoutDepth or kXfaMaxLayoutBoxes.
class EXfaLayoutLimit : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Box kinds.
inline constexpr int32_t kXfaBoxContainer = 0;  // subform, subformSet, exclGroup, area; page boxes
inline constexpr int32_t kXfaBoxField = 1;
inline constexpr int32_t kXfaBoxDraw = 2;  // a draw (or other node) with nothing to draw
inline constexpr int32_t kXfaBoxText = 3;
inline constexpr int32_t kXfaBoxLine = 4;
inline constexpr int32_t kXfaBoxRect = 5;
inline constexpr int32_t kXfaBoxImage = 6;

// One laid-out node. A value: copying copies the subtree, and neither copying
// nor destroying recurses per level, so a box tree of any depth is safe.
struct TXfaLayoutBox {
    const XfaNode* node = nullptr;  // borrowed; null for a page box
    int32_t page = 0;               // 0-based page index
    double x = 0, y = 0;            // top-left corner in points
    double w = 0, h = 0;
    int32_t kind = kXfaBoxContainer;
    // Field: its display text; text draw: its text; image draw: its href.
    std::string text;
    int32_t occurrence = -1;  // instance index of a repeated node
    bool invalid = false;     // field: its validate script failed
    std::vector<TXfaLayoutBox> children;

    TXfaLayoutBox() = default;
    ~TXfaLayoutBox();
    TXfaLayoutBox(const TXfaLayoutBox& other);
    TXfaLayoutBox(TXfaLayoutBox&& other) noexcept = default;
    TXfaLayoutBox& operator=(const TXfaLayoutBox& other);
    TXfaLayoutBox& operator=(TXfaLayoutBox&& other) noexcept;
};

// A single-page form: the root subform (the first subform child of a
// template root) laid out at its own x and y, bound against the datasets.
// A fresh box for a null root or a template without a subform. The page
// size does not influence the result.
TXfaLayoutBox XfaLayoutPositioned(const XfaNode* root, XmlNode* datasets, double pageWidth, double pageHeight,
                                  const XfaRunSettings& run);

// The box of `node` at (x, y) on `page`; a container binds its children to
// its own data element when it has one.
TXfaLayoutBox XfaLayoutNodeAt(const XfaNode* node, double x, double y, XmlNode* dataRoot,
                              XmlNode* dataContext, int32_t page, const XfaRunSettings& run);
// As XfaLayoutNodeAt for a node already bound: `dataContext` is its record.
TXfaLayoutBox XfaLayoutNodeAtBound(const XfaNode* node, double x, double y, XmlNode* dataRoot,
                                   XmlNode* dataContext, int32_t page, const XfaRunSettings& run);

// The data context a subform, subformSet or exclGroup gives its children: its
// bound element, else `dataContext`; other classes pass `dataContext` on.
XmlNode* XfaResolveContainerChildCtx(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext);

// Subform, subformSet, field, exclGroup, draw and area take part in layout.
bool XfaIsPlaceableCls(TXfaClass cls);
// Hidden and inactive nodes take no space; invisible ones do.
bool XfaIsSkippedPresence(TXfaPresence presence);

// The node's own font: Helvetica 10 unless it has a font child.
void XfaFontOf(const XfaNode* node, std::string& typeface, double& size);
// Width of UTF-8 text in points by the standard-14 width class of the
// typeface (Helvetica for unknown typefaces); 0 for empty text or size <= 0.
double XfaTextWidthPt(std::string_view typeface, double size, std::string_view text);
// The caption's "reserve" in points; 0 without a caption or a valid reserve.
double CaptionReserveOf(const XfaNode* node);
// The reserve drawing uses: in expand mode at least the caption text's width
// plus 4 points when the caption has text.
double XfaEffectiveReserve(const XfaNode* node, const XfaRunSettings& run);
// An inset attribute of a margin node in points; 0 when absent or invalid.
double MarginInset(const XfaNode* margin, std::string_view attrName);
double MarginInsetTbl(const XfaNode* margin, std::string_view attrName);
// Column widths in points from blank-separated measures; tokens that are not
// measures are dropped.
std::vector<double> XfaParseColumnWidths(std::string_view text);

// The children of a tb, lr-tb or rl-tb container flowed from (x, y) within
// `width`; std::logic_error for other layouts.
std::vector<TXfaLayoutBox> XfaLayoutFlowChildren(const XfaNode* container, double x, double y, double width,
                                                 XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                                                 const XfaRunSettings& run);
// Children wrapped into rows left to right (or right to left with `rtl`).
void LayoutWrapLr(const XfaNode* container, bool rtl, XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                  std::vector<TXfaLayoutBox>& out, double x0, double y0, double width,
                  const XfaRunSettings& run);
// The rows of a table container stacked from (x, y).
std::vector<TXfaLayoutBox> XfaLayoutTableChildren(const XfaNode* container, double x, double y,
                                                  XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                                                  const XfaRunSettings& run);
// One table row with its cells set in the column widths.
TXfaLayoutBox XfaLayoutRowChildren(const XfaNode* row, double x, double y, const std::vector<double>& columns,
                                   XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                                   const XfaRunSettings& run);

}  // namespace zorva
