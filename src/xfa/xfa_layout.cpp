// Layout into boxes: sizes, the expand mode, margins, captions and the
// position, flow and table layouts.
#include "xfa/xfa_layout.h"

#include <algorithm>
#include <utility>

#include "fonts/std14_fonts.h"
#include "foundation/strings.h"
#include "foundation/unicode_text.h"
#include "xfa/xfa_bind.h"

namespace zorva {

namespace {

// Turns a tree of template nodes into a tree of boxes with positions, sizes and display texts.
// Each entry point starts a fresh LayoutPass, whose depth and box counts are shared by the whole
// recursion beneath it. LayoutNodeCore sizes one node and, for a container, moves the origin in by
// the margin insets, picks the children's data context and hands over to the positioned, flow or
// table layout, each of which comes back to it for the nodes inside. Parents place children by a
// cursor that advances by the size of the box just returned, so a child must be laid out before
// its next sibling. The box type copies and destroys its subtree with work lists instead of
// recursion.
constexpr double kDefaultFieldW = 72;
constexpr double kDefaultFieldH = 18;
constexpr double kLineHeightFactor = 1.4;
constexpr double kTextPadding = 4;
constexpr double kDefaultWrapW = 72;

// Copies everything except `children`, which the copy constructor handles itself. A field added to
// the box must be added here and in the move assignment, or copies lose it silently.
void CopyScalars(TXfaLayoutBox& to, const TXfaLayoutBox& from) {
    to.node = from.node;
    to.page = from.page;
    to.x = from.x;
    to.y = from.y;
    to.w = from.w;
    to.h = from.h;
    to.kind = from.kind;
    to.text = from.text;
    to.occurrence = from.occurrence;
    to.invalid = from.invalid;
}

// One layout call: its settings, the container nesting it is in and the
// boxes it has built, both bounded.
struct LayoutPass {
    // Held by reference, so the caller's settings must outlive the pass.
    const XfaRunSettings& run;
    int32_t depth = 0;
    size_t boxes = 0;

    bool Expand() const { return run.expandMode != 0; }
    void CountBox() {
        // Counts before the box is built: box number kXfaMaxLayoutBoxes is still accepted, the
        // next one throws.
        if (++boxes > kXfaMaxLayoutBoxes) throw EXfaLayoutLimit("XFA layout: the form makes too many boxes");
    }
};

// Holds one level of nesting for the lifetime of a scope, so the level is given back on a return
// as well as on an exception. LayoutNodeCore and RowChildren each take one, so leaves and table
// rows use up a level too.
class DepthGuard {
public:
    explicit DepthGuard(LayoutPass& pass) : pass_(pass) {
        // Tested before the increment: when a constructor throws, its destructor does not run, so
        // the depth must still be unchanged here.
        if (pass_.depth >= kXfaMaxLayoutDepth) throw EXfaLayoutLimit("XFA layout: containers nest too deep");
        ++pass_.depth;
    }
    ~DepthGuard() { --pass_.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    LayoutPass& pass_;
};

// Classes whose children get laid out; LayoutNodeCore treats the rest as fields or draws without
// child boxes.
bool IsContainerCls(TXfaClass cls) {
    return cls == TXfaClass::Subform || cls == TXfaClass::SubformSet || cls == TXfaClass::ExclGroup ||
           cls == TXfaClass::Area;
}

// Differs from IsContainerCls by Area alone: an area has no data element of its own, so its
// children keep the context of the container around it.
bool BindsChildren(TXfaClass cls) {
    return cls == TXfaClass::Subform || cls == TXfaClass::SubformSet || cls == TXfaClass::ExclGroup;
}

// Filter of every loop over children. A child that fails it gets no box, does not move the cursor
// and, in a row, does not use up a column.
bool TakesPart(const XfaNode& child) {
    return XfaIsPlaceableCls(child.cls) && !XfaIsSkippedPresence(child.presence);
}

// An absent or invalid measure is 0, as are percent and em measures.
double Pt(const TXfaMeasure& m) { return m.ToPt(0); }

// Measures with the node's own font; a caption measured through this therefore uses the field's
// font.
double WidthInOwnFont(const XfaNode* node, std::string_view text) {
    std::string typeface;
    double size = 0;
    XfaFontOf(node, typeface, size);
    return XfaTextWidthPt(typeface, size, text);
}

std::string CaptionText(const XfaNode& node) {
    return node.caption ? XfaLiteralValueText(node.caption->value) : std::string();
}

// The first child of the value decides what a draw shows; null when there is no value or it is
// empty.
const XfaNode* FirstValueChild(const XfaNode& node) {
    if (!node.value || node.value->children.empty()) return nullptr;
    return node.value->children.front().get();
}

// A box of `node` (or an empty one) with its page and top-left corner.
TXfaLayoutBox BoxAt(const XfaNode* node, int32_t page, double x, double y) {
    TXfaLayoutBox box;
    box.node = node;
    box.page = page;
    box.x = x;
    box.y = y;
    return box;
}

// Declared ahead because node, flow, wrap, table and row layout call one another.
TXfaLayoutBox LayoutNodeCore(LayoutPass& pass, const XfaNode* node, double x, double y, XmlNode* dataRoot,
                             XmlNode* dataContext, int32_t page, bool bound);
std::vector<TXfaLayoutBox> FlowChildren(LayoutPass& pass, const XfaNode* container, double x, double y,
                                        double width, XmlNode* dataRoot, XmlNode* dataContext, int32_t page);
void WrapLr(LayoutPass& pass, const XfaNode* container, bool rtl, XmlNode* dataRoot, XmlNode* dataContext,
            int32_t page, std::vector<TXfaLayoutBox>& out, double x0, double y0, double width);
std::vector<TXfaLayoutBox> TableChildren(LayoutPass& pass, const XfaNode* container, double x, double y,
                                         XmlNode* dataRoot, XmlNode* dataContext, int32_t page);
TXfaLayoutBox RowChildren(LayoutPass& pass, const XfaNode* row, double x, double y,
                          const std::vector<double>& columns, XmlNode* dataRoot, XmlNode* dataContext,
                          int32_t page);

// Adjusts the declared or default size in expand mode and leaves it alone otherwise. The minimum
// is applied before the maximum, so the maximum wins when the two conflict. For a field the width
// set here is replaced later by ExpandedFieldWidth, which needs the resolved text.
void SizeFieldOrDraw(const LayoutPass& pass, const XfaNode& node, double& w, double& h) {
    if (!pass.Expand()) return;
    if (!node.h.valid) {
        std::string typeface;
        double size = 0;
        XfaFontOf(&node, typeface, size);
        // Only a node without a valid height gets one from its font: size 20 gives 28 points,
        // while size 10 gives 14 and is raised to 18.
        h = std::max(kLineHeightFactor * size, kDefaultFieldH);
    }
    if (node.minH.valid && Pt(node.minH) > h) h = Pt(node.minH);
    if (node.maxH.valid && Pt(node.maxH) < h) h = Pt(node.maxH);
    if (node.cls == TXfaClass::Draw) {
        const XfaNode* first = FirstValueChild(node);
        if (first && first->cls == TXfaClass::Text) {
            const double textW = WidthInOwnFont(&node, first->text);
            // Without a valid width the text width replaces the 72 point default even when it is
            // smaller; a declared width can only grow. A text 30 points wide gives 30 with no
            // width declared, but 50 when the declared width is 50.
            if (!node.w.valid || textW > w) w = textW;
        }
    }
    if (node.minW.valid && Pt(node.minW) > w) w = Pt(node.minW);
    if (node.maxW.valid && Pt(node.maxW) < w) w = Pt(node.maxW);
}

// In expand mode a field is as wide as its text and caption need.
double ExpandedFieldWidth(const XfaNode& node, std::string_view text) {
    // Starts from 0 and not from the 72 point default, so a field without a declared width can end
    // up narrower than 72.
    const double base = node.w.valid ? Pt(node.w) : 0;
    const double textW = WidthInOwnFont(&node, text);
    // The padding belongs to the text: an empty one asks for no room at all.
    double need = textW > 0 ? textW + kTextPadding : textW;
    if (node.caption) {
        const double capW = WidthInOwnFont(&node, CaptionText(node));
        const double capNeed = capW > 0 ? capW + kTextPadding : capW;
        if (dstr::SameText(node.caption->AttrOr("placement", "left"), "left")) {
            // A left caption stands beside the text, so the widths add up; any other placement
            // takes the wider of the two. With text 40, caption 20 and reserve 30, a left caption
            // needs 44 + max(24, 30) = 74, one on top max(44, 24) = 44.
            need += std::max(capNeed, CaptionReserveOf(&node));
        } else {
            need = std::max(need, capNeed);
        }
    }
    need = std::max(need, base);
    if (node.minW.valid && Pt(node.minW) > need) need = Pt(node.minW);
    if (node.maxW.valid && Pt(node.maxW) < need) need = Pt(node.maxW);
    return need;
}

// Each child stands at its own x and y relative to the given origin, whatever its siblings do, so
// boxes may overlap.
std::vector<TXfaLayoutBox> PositionedChildren(LayoutPass& pass, const XfaNode& container, double x, double y,
                                              XmlNode* dataRoot, XmlNode* dataContext, int32_t page) {
    std::vector<TXfaLayoutBox> boxes;
    for (const auto& child : container.children) {
        if (!TakesPart(*child)) continue;
        boxes.push_back(LayoutNodeCore(pass, child.get(), x + Pt(child->x), y + Pt(child->y), dataRoot,
                                       dataContext, page, false));
    }
    return boxes;
}

// Builds the box of one node and, through the layout functions, of everything below it. `bound`
// tells that `dataContext` is already this node's own record. The box keeps the (x, y) it was
// given and its declared size; margins shift only the children, and the children do not enlarge a
// container.
TXfaLayoutBox LayoutNodeCore(LayoutPass& pass, const XfaNode* node, double x, double y, XmlNode* dataRoot,
                             XmlNode* dataContext, int32_t page, bool bound) {
    DepthGuard guard(pass);
    pass.CountBox();
    TXfaLayoutBox box = BoxAt(node, page, x, y);
    if (!node) return box;

    const bool fieldOrDraw = node->cls == TXfaClass::Field || node->cls == TXfaClass::Draw;
    // Only fields and draws have default sizes; a container without a valid width or height has 0
    // there.
    double w = fieldOrDraw ? kDefaultFieldW : 0;
    double h = fieldOrDraw ? kDefaultFieldH : 0;
    if (node->w.valid) w = Pt(node->w);
    if (node->h.valid) h = Pt(node->h);
    if (fieldOrDraw) SizeFieldOrDraw(pass, *node, w, h);
    box.w = w;
    box.h = h;

    if (IsContainerCls(node->cls)) {
        box.kind = kXfaBoxContainer;
        XmlNode* childContext = dataContext;
        // A bound node must not be resolved again, or the search would start from inside its own
        // record. A container that resolves to no element passes the outer context on.
        if (!bound && BindsChildren(node->cls)) {
            if (XmlNode* own = XfaResolveBindNode(node, dataRoot, dataContext)) childContext = own;
        }
        const double cx = x + MarginInset(node->margin, "leftInset");
        const double cy = y + MarginInset(node->margin, "topInset");
        switch (node->layout) {
            case TXfaLayoutKind::Tb:
            case TXfaLayoutKind::LrTb:
            case TXfaLayoutKind::RlTb:
                box.children = FlowChildren(pass, node, cx, cy, w, dataRoot, childContext, page);
                break;
            case TXfaLayoutKind::Table:
                box.children = TableChildren(pass, node, cx, cy, dataRoot, childContext, page);
                break;
            case TXfaLayoutKind::Position:
            case TXfaLayoutKind::Row:
            case TXfaLayoutKind::RlRow:
                // A row reached here and not through TableChildren has no column widths to follow,
                // so its children are placed by their own coordinates.
                box.children = PositionedChildren(pass, *node, cx, cy, dataRoot, childContext, page);
                break;
        }
        return box;
    }

    if (node->cls == TXfaClass::Field) {
        box.kind = kXfaBoxField;
        // Resolved against the context the parent supplied, and before the width, which in expand
        // mode depends on this text. The call also sets the box's invalid flag.
        box.text = XfaResolveDisplayText(node, dataRoot, dataContext, box.invalid, pass.run);
        if (pass.Expand()) box.w = ExpandedFieldWidth(*node, box.text);
        return box;
    }

    const XfaNode* first = FirstValueChild(*node);
    // Stays a plain draw when there is no value or its first child is of a class not handled
    // below.
    box.kind = kXfaBoxDraw;
    if (first) {
        switch (first->cls) {
            case TXfaClass::Text:
                box.kind = kXfaBoxText;
                box.text = first->text;
                break;
            case TXfaClass::Line:
                box.kind = kXfaBoxLine;
                break;
            case TXfaClass::Rect:
                box.kind = kXfaBoxRect;
                break;
            case TXfaClass::Image:
                box.kind = kXfaBoxImage;
                box.text = first->AttrOr("href", "");
                break;
            default:
                break;
        }
    }
    return box;
}

// Stacks the children of a tb container, each starting where the previous box ends, and passes the
// two wrapping layouts to WrapLr. `width` matters only to those; a tb child keeps its own width.
std::vector<TXfaLayoutBox> FlowChildren(LayoutPass& pass, const XfaNode* container, double x, double y,
                                        double width, XmlNode* dataRoot, XmlNode* dataContext, int32_t page) {
    std::vector<TXfaLayoutBox> boxes;
    if (!container) return boxes;
    switch (container->layout) {
        case TXfaLayoutKind::Tb:
            break;
        case TXfaLayoutKind::LrTb:
        case TXfaLayoutKind::RlTb:
            WrapLr(pass, container, container->layout == TXfaLayoutKind::RlTb, dataRoot, dataContext, page,
                   boxes, x, y, width);
            return boxes;
        default:
            throw std::logic_error("XfaLayoutFlowChildren: the container's layout is not tb, lr-tb or rl-tb");
    }
    double cursorY = y;
    for (const auto& owned : container->children) {
        const XfaNode* child = owned.get();
        if (!TakesPart(*child)) continue;
        if (child->FindChildCls(TXfaClass::Occur)) {
            // One box per instance, all from the same template child, told apart by data and
            // occurrence. No instances means no box and no movement of the cursor.
            for (const TXfaOccurInstance& instance : XfaResolveOccurInstances(child, dataRoot, dataContext)) {
                TXfaLayoutBox box =
                    LayoutNodeCore(pass, child, x, cursorY, dataRoot, instance.data, page, true);
                box.occurrence = instance.index;
                cursorY += box.h;
                boxes.push_back(std::move(box));
            }
            continue;
        }
        TXfaLayoutBox box = LayoutNodeCore(pass, child, x, cursorY, dataRoot, dataContext, page, false);
        cursorY += box.h;
        boxes.push_back(std::move(box));
    }
    return boxes;
}

// Fills a row until the next child would cross `width`, then starts a new row below the tallest
// box of the last one. With width 200 and three children of width 80, the first two stand at
// offsets 0 and 80; the third would reach 240 and wraps to offset 0.
void WrapLr(LayoutPass& pass, const XfaNode* container, bool rtl, XmlNode* dataRoot, XmlNode* dataContext,
            int32_t page, std::vector<TXfaLayoutBox>& out, double x0, double y0, double width) {
    if (!container) return;
    const double right = x0 + width;
    double cursor = x0;
    double rowHeight = 0;
    double rowY = y0;
    for (const auto& owned : container->children) {
        const XfaNode* child = owned.get();
        if (!TakesPart(*child)) continue;
        // The wrap test uses the declared width; the cursor the laid-out one.
        const double declared = child->w.valid ? Pt(child->w) : kDefaultWrapW;
        // A child wider than the whole width also passes this test at the start of the first row,
        // but `rowHeight` is still 0 there, so no blank row appears.
        if ((cursor - x0) + declared > width) {
            rowY += rowHeight;
            cursor = x0;
            rowHeight = 0;
        }
        // Right to left mirrors the offset and takes off the declared width to find the left edge:
        // in a width of 200, children of width 80 start at 120 and then 40.
        const double childX = rtl ? right - (cursor - x0) - declared : cursor;
        TXfaLayoutBox box = LayoutNodeCore(pass, child, childX, rowY, dataRoot, dataContext, page, false);
        cursor += box.w;
        rowHeight = std::max(rowHeight, box.h);
        out.push_back(std::move(box));
    }
}

std::vector<TXfaLayoutBox> TableChildren(LayoutPass& pass, const XfaNode* container, double x, double y,
                                         XmlNode* dataRoot, XmlNode* dataContext, int32_t page) {
    std::vector<TXfaLayoutBox> rows;
    if (!container) return rows;
    // Parsed once and shared by all rows, which is what lines their cells up. Without the
    // attribute the list is empty and cells keep their own widths.
    const std::vector<double> columns = XfaParseColumnWidths(container->AttrOr("columnWidths", ""));
    double rowY = y;
    for (const auto& owned : container->children) {
        if (!TakesPart(*owned)) continue;
        TXfaLayoutBox row = RowChildren(pass, owned.get(), x, rowY, columns, dataRoot, dataContext, page);
        rowY += row.h;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Sets the cells side by side from the row's inset corner. The row's own x and y shift it from the
// position given, but TableChildren advances by the row's height alone.
TXfaLayoutBox RowChildren(LayoutPass& pass, const XfaNode* row, double x, double y,
                          const std::vector<double>& columns, XmlNode* dataRoot, XmlNode* dataContext,
                          int32_t page) {
    DepthGuard guard(pass);
    pass.CountBox();
    TXfaLayoutBox box = BoxAt(row, page, x, y);
    if (!row) return box;
    const double rx = x + Pt(row->x);
    const double ry = y + Pt(row->y);
    // Cells bind against the row's own element when it has one.
    XmlNode* context = XfaResolveContainerChildCtx(row, dataRoot, dataContext);
    const double cellX0 = rx + MarginInsetTbl(row->margin, "leftInset");
    const double cellY = ry + MarginInsetTbl(row->margin, "topInset");
    double cellX = cellX0;
    size_t i = 0;
    for (const auto& owned : row->children) {
        if (!TakesPart(*owned)) continue;
        TXfaLayoutBox cell = LayoutNodeCore(pass, owned.get(), cellX, cellY, dataRoot, context, page, false);
        // Replaces the width after the cell is laid out, so the cell's contents were arranged by
        // its own width. The index counts only cells that take part; cells beyond the list keep
        // their width. Columns 50 and 60 put three cells at offsets 0, 50 and 110.
        if (i < columns.size()) cell.w = columns[i];
        cellX += cell.w;
        box.children.push_back(std::move(cell));
        ++i;
    }
    double columnSum = 0;
    for (double c : columns) columnSum += c;
    double width = cellX - cellX0;
    if (row->w.valid) {
        width = Pt(row->w);
    } else if (columnSum > 0) {
        // A declared width comes first, then the sum of the columns, then the extent of the cells.
        // With columns 50 and 60, a row holding a single cell is still 110 wide, like the full
        // rows.
        width = columnSum;
    }
    box.x = rx;
    box.y = ry;
    box.w = width;
    // Cell heights do not enter: drawing sets its own row heights.
    box.h = row->h.valid ? Pt(row->h) : 0;
    box.kind = kXfaBoxContainer;
    return box;
}

}  // namespace

TXfaLayoutBox::~TXfaLayoutBox() {
    // Ends the nested calls: boxes taken from the list below have lost their children by the time
    // they die.
    if (children.empty()) return;
    // Detach every descendant into one list, so each box dies childless.
    std::vector<TXfaLayoutBox> pending = std::move(children);
    children.clear();
    while (!pending.empty()) {
        // Moved out before the pop, because adding its children may reallocate `pending`.
        TXfaLayoutBox last = std::move(pending.back());
        pending.pop_back();
        for (TXfaLayoutBox& child : last.children) pending.push_back(std::move(child));
        last.children.clear();
    }
}

// Walks source and target in step through a list of address pairs. A pair is queued once its
// scalars are copied; its children follow when it is taken off.
TXfaLayoutBox::TXfaLayoutBox(const TXfaLayoutBox& other) {
    CopyScalars(*this, other);
    std::vector<std::pair<const TXfaLayoutBox*, TXfaLayoutBox*>> pending{{&other, this}};
    while (!pending.empty()) {
        const auto [from, to] = pending.back();
        pending.pop_back();
        // Sized once, so the addresses queued below stay put.
        to->children.resize(from->children.size());
        for (size_t i = 0; i < from->children.size(); ++i) {
            CopyScalars(to->children[i], from->children[i]);
            pending.emplace_back(&from->children[i], &to->children[i]);
        }
    }
}

TXfaLayoutBox& TXfaLayoutBox::operator=(const TXfaLayoutBox& other) {
    // The copy is complete before anything here changes, so a failed allocation leaves this box as
    // it was, and `other` may be one of its own descendants.
    if (this != &other) *this = TXfaLayoutBox(other);
    return *this;
}

// For `box = std::move(box.children[0])` the source lives in the vector being replaced. Moving
// that vector to `old` keeps its elements in place, so `other` stays readable until `old` is
// destroyed on return.
TXfaLayoutBox& TXfaLayoutBox::operator=(TXfaLayoutBox&& other) noexcept {
    if (this == &other) return *this;
    // `other` may live inside our own subtree: take it before the old one dies.
    std::vector<TXfaLayoutBox> old = std::move(children);
    node = other.node;
    page = other.page;
    x = other.x;
    y = other.y;
    w = other.w;
    h = other.h;
    kind = other.kind;
    text = std::move(other.text);
    occurrence = other.occurrence;
    invalid = other.invalid;
    children = std::move(other.children);
    return *this;
}

bool XfaIsPlaceableCls(TXfaClass cls) {
    switch (cls) {
        case TXfaClass::Subform:
        case TXfaClass::SubformSet:
        case TXfaClass::Field:
        case TXfaClass::ExclGroup:
        case TXfaClass::Draw:
        case TXfaClass::Area:
            return true;
        default:
            return false;
    }
}

bool XfaIsSkippedPresence(TXfaPresence presence) {
    return presence == TXfaPresence::Hidden || presence == TXfaPresence::Inactive;
}

// Sets both outputs in every case, also for a null node. A size that does not parse leaves 10; an
// em or percent size becomes 0, which makes text widths 0.
void XfaFontOf(const XfaNode* node, std::string& typeface, double& size) {
    typeface = "Helvetica";
    size = 10;
    if (!node || !node->font) return;
    typeface = node->font->AttrOr("typeface", "Helvetica");
    TXfaMeasure measure;
    if (ParseMeasure(node->font->AttrOr("size", "10pt"), measure)) size = measure.ToPt(0);
}

double XfaTextWidthPt(std::string_view typeface, double size, std::string_view text) {
    if (size <= 0 || text.empty()) return 0;
    Std14Font font = Std14FontOf(typeface);
    if (font == 0) font = Std14FontOf("Helvetica");
    if (font == 0) return 0;
    const std::u16string units = RptUtf8ToUtf16(text);
    // The table sum is in thousandths of the font size: a sum of 2500 at size 10 is 25 points.
    return static_cast<double>(Std14TextWidth1000W(font, units)) / 1000.0 * size;
}

double CaptionReserveOf(const XfaNode* node) {
    if (!node || !node->caption) return 0;
    TXfaMeasure measure;
    if (!ParseMeasure(node->caption->AttrOr("reserve", ""), measure)) return 0;
    return measure.ToPt(0);
}

double XfaEffectiveReserve(const XfaNode* node, const XfaRunSettings& run) {
    const double reserve = CaptionReserveOf(node);
    if (run.expandMode == 0 || !node || !node->caption) return reserve;
    const double captionW = WidthInOwnFont(node, CaptionText(*node));
    // ExpandedFieldWidth sets aside the same amount for a left caption; the two must change
    // together, or caption and text no longer fit the width. A caption 40 wide with a reserve of
    // 30 gives 44.
    return captionW > 0 ? std::max(captionW + kTextPadding, reserve) : reserve;
}

double MarginInset(const XfaNode* margin, std::string_view attrName) {
    if (!margin) return 0;
    const std::string value = margin->AttrOr(attrName, "");
    if (value.empty()) return 0;
    TXfaMeasure measure;
    if (!ParseMeasure(value, measure)) return 0;
    return measure.ToPt(0);
}

// Used for rows, where LayoutNodeCore calls MarginInset for other containers; both give the same
// value.
double MarginInsetTbl(const XfaNode* margin, std::string_view attrName) {
    return MarginInset(margin, attrName);
}

std::vector<double> XfaParseColumnWidths(std::string_view text) {
    std::vector<double> widths;
    const size_t first = text.find_first_not_of(" \t\n\r");
    if (first == std::string_view::npos) return widths;
    const size_t last = text.find_last_not_of(" \t\n\r");
    // Inside the list only blanks and tabs separate widths.
    for (const std::string& token : dstr::Split(text.substr(first, last - first + 1), " \t", true)) {
        TXfaMeasure measure;
        // A dropped token leaves no gap, so later widths move one column to the left: "72pt x
        // 36pt" gives 72 and 36, and the second column is 36 wide.
        if (ParseMeasure(token, measure)) widths.push_back(measure.ToPt(0));
    }
    return widths;
}

// LayoutNodeCore makes the same choice inline, because it must skip it for bound nodes; keep the
// two in step.
XmlNode* XfaResolveContainerChildCtx(const XfaNode* node, XmlNode* dataRoot, XmlNode* dataContext) {
    if (!node || !BindsChildren(node->cls)) return dataContext;
    XmlNode* own = XfaResolveBindNode(node, dataRoot, dataContext);
    return own ? own : dataContext;
}

// Starts a new pass, so the depth and box limits count from zero for each call. The node's own
// presence is not tested, only that of its children: a hidden node passed here still gets a box.
TXfaLayoutBox XfaLayoutNodeAt(const XfaNode* node, double x, double y, XmlNode* dataRoot,
                              XmlNode* dataContext, int32_t page, const XfaRunSettings& run) {
    LayoutPass pass{run};
    return LayoutNodeCore(pass, node, x, y, dataRoot, dataContext, page, false);
}

TXfaLayoutBox XfaLayoutNodeAtBound(const XfaNode* node, double x, double y, XmlNode* dataRoot,
                                   XmlNode* dataContext, int32_t page, const XfaRunSettings& run) {
    LayoutPass pass{run};
    return LayoutNodeCore(pass, node, x, y, dataRoot, dataContext, page, true);
}

// Applies no margin: (x, y) is where the first child goes, so the caller adds the container's
// insets first.
std::vector<TXfaLayoutBox> XfaLayoutFlowChildren(const XfaNode* container, double x, double y, double width,
                                                 XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                                                 const XfaRunSettings& run) {
    LayoutPass pass{run};
    return FlowChildren(pass, container, x, y, width, dataRoot, dataContext, page);
}

// Appends to `out` without clearing it, and does not look at the container's layout. If a limit is
// exceeded, the boxes added up to then stay in `out`.
void LayoutWrapLr(const XfaNode* container, bool rtl, XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                  std::vector<TXfaLayoutBox>& out, double x0, double y0, double width,
                  const XfaRunSettings& run) {
    LayoutPass pass{run};
    WrapLr(pass, container, rtl, dataRoot, dataContext, page, out, x0, y0, width);
}

// Reads the column widths from the container but not its margin; the caller adds the insets to x
// and y.
std::vector<TXfaLayoutBox> XfaLayoutTableChildren(const XfaNode* container, double x, double y,
                                                  XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                                                  const XfaRunSettings& run) {
    LayoutPass pass{run};
    return TableChildren(pass, container, x, y, dataRoot, dataContext, page);
}

// The caller supplies the columns; an empty list leaves each cell its own width.
TXfaLayoutBox XfaLayoutRowChildren(const XfaNode* row, double x, double y, const std::vector<double>& columns,
                                   XmlNode* dataRoot, XmlNode* dataContext, int32_t page,
                                   const XfaRunSettings& run) {
    LayoutPass pass{run};
    return RowChildren(pass, row, x, y, columns, dataRoot, dataContext, page);
}

TXfaLayoutBox XfaLayoutPositioned(const XfaNode* root, XmlNode* datasets, double pageWidth, double pageHeight,
                                  const XfaRunSettings& run) {
    (void)pageWidth;  // a single-page form is placed by its own coordinates
    (void)pageHeight;
    if (!root) return TXfaLayoutBox();
    const XfaNode* node = root;
    if (root->cls == TXfaClass::Template) {
        // Only the first subform child is laid out; any other children of the template get no box.
        node = root->FindChildCls(TXfaClass::Subform);
        if (!node) return TXfaLayoutBox();
    }
    XmlNode* dataRoot = XfaDataRootOf(datasets);
    LayoutPass pass{run};
    // The data root doubles as the first context, so the root subform's binding is resolved from
    // the top of the data.
    return LayoutNodeCore(pass, node, Pt(node->x), Pt(node->y), dataRoot, dataRoot, 0, false);
}

}  // namespace zorva
