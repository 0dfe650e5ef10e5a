// Pagination: the page-area sequence, the paginated flow with its overflow
// leader and trailer, the keep and break readers and the page-number
// placeholders.
#include "xfa/xfa_pagination.h"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "foundation/strings.h"
#include "xfa/xfa_bind.h"

namespace zorva {

namespace {

// Places the children of a flow one below another across a sequence of pages and fills in
// page-number placeholders afterwards. The paginator carries the shared state: the current area,
// the cursor, the use count of the page area and the pages opened so far. Init and then
// OpenFirstPage must run before the flow, with SetOverflow called beforehand when a leader or
// trailer takes up room. For each instance the flow asks NeedSpace, and the advanced flag tells it
// to emit the trailer and leader around the page change. Placeholders are patched last, as the
// page total isn't known earlier. Separate readers extract the overflow, keep and break settings
// from a node.
const XfaNode* FirstChildNamed(const XfaNode& node, std::string_view local) {
    for (const auto& child : node.children) {
        if (dstr::SameText(child->localName, local)) return child.get();
    }
    return nullptr;
}

// A measure attribute in points when it parses to a finite length; a size
// of 1e300in must not reach the page dictionary as infinity.
bool MeasurePt(const std::string& text, double& out) {
    // On failure out is left untouched, which lets callers preload it with a default and ignore
    // the result.
    TXfaMeasure m;
    if (!ParseMeasure(text, m)) return false;
    // The parsed number is finite, but scaling can still overflow: 1e307in times 72 passes the
    // double range. The reference is 0, so percent and em lengths come out as 0 points and count
    // as success.
    const double pt = m.ToPt(0);
    if (!std::isfinite(pt)) return false;
    out = pt;
    return true;
}

bool MeasurePt(const TXfaMeasure& m, double& out) {
    if (!m.valid) return false;
    const double pt = m.ToPt(0);
    if (!std::isfinite(pt)) return false;
    out = pt;
    return true;
}

// A page area's occur max: leading blanks and a sign, then decimal digits to
// the end of the text; anything else is 1. Beyond 32 bits it saturates, so
// a huge limit stays huge and a huge negative one stays unbounded.
int32_t AreaLimit(const XfaNode& pageArea) {
    const XfaNode* occur = pageArea.FindChildCls(TXfaClass::Occur);
    if (!occur) return 1;
    // Read from the attribute because FinishNode fills occurMax only for subforms, subform sets,
    // fields and exclusion groups.
    const std::string text = occur->AttrOr("max", "1");
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Blanks or a lone sign with no digits count as 1.
    if (i == text.size()) return 1;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return 1;
        // Digits stop accumulating once the value passes the 32-bit maximum, so it never exceeds
        // 21474836479 and can't overflow 64 bits. The loop still runs on, because a later
        // non-digit must turn the result into 1.
        if (value <= std::numeric_limits<int32_t>::max()) value = value * 10 + (text[i] - '0');
    }
    // Any negative limit becomes -1, which NextAreaNode takes as unbounded; "-0" is plain 0.
    if (negative) return value > 0 ? -1 : 0;
    return value > std::numeric_limits<int32_t>::max() ? std::numeric_limits<int32_t>::max()
                                                       : static_cast<int32_t>(value);
}

// Boxes in a laid-out tree, walked without recursion.
size_t CountBoxes(const TXfaLayoutBox& root) {
    size_t count = 0;
    std::vector<const TXfaLayoutBox*> pending{&root};
    while (!pending.empty()) {
        const TXfaLayoutBox* box = pending.back();
        pending.pop_back();
        ++count;
        for (const TXfaLayoutBox& child : box->children) pending.push_back(&child);
    }
    return count;
}

// The flow's output with the limit on its total size.
struct FlowOutput {
    // Borrowed from the caller, so the vector must outlive this object.
    std::vector<TXfaLayoutBox>& boxes;
    size_t total = 0;

    void Add(TXfaLayoutBox box) {
        // Nested boxes count towards the limit, not just the top ones. The count has to precede
        // the move, which hands the children away, and a box that breaks the limit is never
        // stored.
        total += CountBoxes(box);
        if (total > kXfaMaxLayoutBoxes) throw EXfaPageLimit("XFA pagination: the form flows too many boxes");
        boxes.push_back(std::move(box));
    }
};

// Placeholders in boxes of other kinds are left as they are, though PatchBoxText still descends
// into their children.
bool IsPatchedKind(int32_t kind) {
    return kind == kXfaBoxField || kind == kXfaBoxDraw || kind == kXfaBoxText;
}

}  // namespace

TXfaResolvedPageArea XfaResolvePageArea(const XfaNode* pageArea) {
    TXfaResolvedPageArea area;
    area.pageArea = pageArea;
    if (!pageArea) return area;
    if (const XfaNode* medium = FirstChildNamed(*pageArea, "medium")) {
        // The short side is taken as the width and the long side as the height. A side that is
        // missing or doesn't parse keeps the default from the struct.
        MeasurePt(medium->AttrOr("short", ""), area.pageWidth);
        MeasurePt(medium->AttrOr("long", ""), area.pageHeight);
    }
    const XfaNode* content = pageArea->FindChildCls(TXfaClass::ContentArea);
    // Without a content area the content takes the full page size, and its origin stays at the
    // struct's default.
    if (!content) {
        area.contentW = area.pageWidth;
        area.contentH = area.pageHeight;
        return area;
    }
    // Missing sides keep the letter defaults even on another medium.
    MeasurePt(content->x, area.contentX);
    MeasurePt(content->y, area.contentY);
    MeasurePt(content->w, area.contentW);
    MeasurePt(content->h, area.contentH);
    return area;
}

TXfaPaginator::TXfaPaginator(const XfaNode* pageSetNode) : pageSet(pageSetNode) {}

// Collects direct children only, so page areas nested in an inner page set are not part of the
// sequence. The pointers are borrowed from the template tree, which must outlive the paginator.
void TXfaPaginator::Init() {
    pageAreas.clear();
    if (!pageSet) return;
    for (const auto& child : pageSet->children) {
        if (child->cls == TXfaClass::PageArea) pageAreas.push_back(child.get());
    }
}

TXfaResolvedPageArea TXfaPaginator::OpenFirstPage() {
    areaIndex = 0;
    areaUses = 0;
    pageCount = 0;
    pageList.clear();
    // Stays in force when there are no page areas: a zero-sized area, with pageCount 0 and an
    // empty page list.
    currentArea = TXfaResolvedPageArea{nullptr, 0, 0, 0, 0, 0, 0};
    if (!pageAreas.empty()) {
        // The first area is used once without a look at its limit, and areaUses starts at 1 to
        // count that page.
        currentArea = XfaResolvePageArea(pageAreas[0]);
        areaUses = 1;
        pageCount = 1;
        pageList.push_back(currentArea);
    }
    cursorY = currentArea.contentY;  // the first page has no leader
    advanced = false;
    return currentArea;
}

// Only stores what the caller measured. The trailer height is held back at the bottom by
// NeedSpace, and the leader height shifts the cursor on each page OpenNextPage adds.
void TXfaPaginator::SetOverflow(const XfaNode* leaderNode, const XfaNode* trailerNode, double leaderH,
                                double trailerH) {
    leader = leaderNode;
    trailer = trailerNode;
    leaderHeight = leaderH;
    trailerHeight = trailerH;
}

const XfaNode* TXfaPaginator::NextAreaNode() {
    if (pageAreas.empty() || areaIndex < 0 || static_cast<size_t>(areaIndex) >= pageAreas.size())
        return nullptr;
    // With area A at max 2 and area B at max 1, OpenFirstPage uses A once, and the next calls give
    // A, B and then null.
    const int32_t limit = AreaLimit(*pageAreas[static_cast<size_t>(areaIndex)]);
    if (limit < 0 || areaUses < limit) {
        ++areaUses;
        return pageAreas[static_cast<size_t>(areaIndex)];
    }
    // The index stays on the last area once the sequence is used up, so further calls keep
    // returning null.
    if (static_cast<size_t>(areaIndex) + 1 >= pageAreas.size()) return nullptr;
    ++areaIndex;
    areaUses = 1;  // an area with max 0 still yields this one page
    return pageAreas[static_cast<size_t>(areaIndex)];
}

TXfaResolvedPageArea TXfaPaginator::OpenNextPage() {
    const XfaNode* next = NextAreaNode();
    // The advanced flag was cleared by NeedSpace or ForceNewPage and stays false here, so the flow
    // emits no trailer or leader for a page that didn't open.
    if (!next) return currentArea;  // exhausted: content goes on below the bottom
    if (pageCount >= kXfaMaxPages) {
        throw EXfaPageLimit("XFA pagination: the form makes more than " + std::to_string(kXfaMaxPages) +
                            " pages");
    }
    currentArea = XfaResolvePageArea(next);
    ++pageCount;
    pageList.push_back(currentArea);
    // Starts the content below the leader, which EmitAdvanceBoundary places at the top of the
    // area.
    cursorY = currentArea.contentY + leaderHeight;
    advanced = true;
    return currentArea;
}

TXfaResolvedPageArea TXfaPaginator::NeedSpace(double height) {
    advanced = false;
    // An exact fit stays on the page. With contentY 36, contentH 720 and a trailer of 20 the limit
    // is 736: from a cursor at 700 a height of 30 ends at 730 and fits, while 40 ends at 740 and
    // opens a page.
    if (currentArea.contentY + currentArea.contentH - trailerHeight >= cursorY + height) return currentArea;
    return OpenNextPage();
}

TXfaResolvedPageArea TXfaPaginator::ForceNewPage() {
    advanced = false;
    return OpenNextPage();
}

// Indexes count from 0 in the order the pages were opened; any other index gives the current area.
TXfaResolvedPageArea TXfaPaginator::PageAreaAt(int32_t index) const {
    if (index >= 0 && static_cast<size_t>(index) < pageList.size())
        return pageList[static_cast<size_t>(index)];
    return currentArea;
}

// Call it only after a page has opened, because the page numbers are derived from the new count:
// with 3 pages open, the trailer goes to page index 1 and the leader to index 2. The trailer sits
// in the strip that NeedSpace kept free at the bottom of the old area.
void EmitAdvanceBoundary(const TXfaPaginator& paginator, XmlNode* dataRoot, XmlNode* dataContext,
                         const TXfaResolvedPageArea& oldArea, const TXfaResolvedPageArea& newArea,
                         std::vector<TXfaLayoutBox>& out, const XfaRunSettings& run) {
    if (paginator.trailer) {
        out.push_back(XfaLayoutNodeAt(paginator.trailer, oldArea.contentX,
                                      oldArea.contentY + oldArea.contentH - paginator.trailerHeight, dataRoot,
                                      dataContext, paginator.pageCount - 2, run));
    }
    if (paginator.leader) {
        out.push_back(XfaLayoutNodeAt(paginator.leader, newArea.contentX, newArea.contentY, dataRoot,
                                      dataContext, paginator.pageCount - 1, run));
    }
}

std::vector<TXfaLayoutBox> XfaLayoutRowsPaginated(const XfaNode* flow, XmlNode* dataRoot,
                                                  XmlNode* dataContext, TXfaPaginator& paginator,
                                                  const XfaRunSettings& run) {
    std::vector<TXfaLayoutBox> result;
    if (!flow) return result;
    FlowOutput out{result};
    std::vector<TXfaLayoutBox> boundary;
    for (const auto& owned : flow->children) {
        const XfaNode* child = owned.get();
        if (!XfaIsPlaceableCls(child->cls) || XfaIsSkippedPresence(child->presence)) continue;
        // The declared height decides whether the child fits, before it is laid out. A child
        // without one asks for 0 and stays on the page as long as the cursor hasn't passed the
        // limit.
        const double hint = child->h.ToPt(0);
        // The mere presence of an occur child selects the bound path, even when its counts are all
        // 1.
        const bool repeated = child->FindChildCls(TXfaClass::Occur) != nullptr;
        std::vector<TXfaOccurInstance> instances;
        if (repeated) {
            instances = XfaResolveOccurInstances(child, dataRoot, dataContext);
        } else {
            instances.push_back(TXfaOccurInstance{0, dataContext});
        }
        // One NeedSpace per instance opens at most one page, so the loop
        // ends even when nothing ever fits (zero-height areas, a leader and
        // trailer taller than the area, a child taller than the page).
        for (const TXfaOccurInstance& instance : instances) {
            // Copied before NeedSpace, which may replace currentArea; the trailer needs the old
            // area's position.
            const TXfaResolvedPageArea old = paginator.currentArea;
            const TXfaResolvedPageArea area = paginator.NeedSpace(hint);
            if (paginator.advanced) {
                boundary.clear();
                EmitAdvanceBoundary(paginator, dataRoot, dataContext, old, area, boundary, run);
                // The trailer and leader go through the same box limit and come before the child
                // that caused the page change.
                for (TXfaLayoutBox& box : boundary) out.Add(std::move(box));
            }
            const int32_t page = paginator.pageCount - 1;
            TXfaLayoutBox box;
            if (repeated) {
                box = XfaLayoutNodeAtBound(child, area.contentX, paginator.cursorY, dataRoot, instance.data,
                                           page, run);
                box.occurrence = instance.index;
            } else {
                box = XfaLayoutNodeAt(child, area.contentX, paginator.cursorY, dataRoot, dataContext, page,
                                      run);
            }
            // The cursor moves by the height the layout produced, not by the hint, so a box that
            // grew pushes the next one down by its real size.
            paginator.cursorY += box.h;
            out.Add(std::move(box));
        }
    }
    return result;
}

void XfaResolveOverflow(const XfaNode* flow, const XfaNode* root, const XfaNode*& leader,
                        const XfaNode*& trailer) {
    leader = nullptr;
    trailer = nullptr;
    if (!flow) return;
    const XfaNode* overflow = FirstChildNamed(*flow, "overflow");
    if (!overflow) return;
    const std::string leaderName = overflow->AttrOr("leader", "");
    const std::string trailerName = overflow->AttrOr("trailer", "");
    // The name is looked up from root, so a leader may lie outside the flow. A name that matches
    // nothing leaves null, which means no leader.
    if (!leaderName.empty()) leader = FindNodeByName(root, leaderName);
    if (!trailerName.empty()) trailer = FindNodeByName(root, trailerName);
}

const XfaNode* FindNodeByName(const XfaNode* node, std::string_view name) {
    if (!node) return nullptr;
    std::vector<const XfaNode*> pending{node};
    while (!pending.empty()) {
        const XfaNode* current = pending.back();
        pending.pop_back();
        // Names compare with exact case, unlike element and attribute names. Unnamed nodes are
        // passed over, so an empty search name finds nothing.
        if (!current->name.empty() && current->name == name) return current;
        // Pushed in reverse so that the first child is popped first, which makes the result the
        // first match in document order.
        for (auto it = current->children.rbegin(); it != current->children.rend(); ++it) {
            pending.push_back(it->get());
        }
    }
    return nullptr;
}

// A missing keep, a missing intact attribute and an unknown value all mean no keep.
int32_t XfaResolveKeep(const XfaNode* node) {
    if (!node) return kXfaKeepNone;
    const XfaNode* keep = FirstChildNamed(*node, "keep");
    if (!keep) return kXfaKeepNone;
    const std::string intact = keep->AttrOr("intact", "none");
    if (dstr::SameText(intact, "contentArea")) return kXfaKeepContentArea;
    if (dstr::SameText(intact, "pageArea")) return kXfaKeepPageArea;
    return kXfaKeepNone;
}

TXfaBreakInfo XfaResolveBreak(const XfaNode* node) {
    TXfaBreakInfo info;
    if (!node) return info;
    const XfaNode* brk = FirstChildNamed(*node, "break");
    if (!brk) return info;
    const std::string before = brk->AttrOr("before", "");
    const std::string after = brk->AttrOr("after", "");
    // Missing, empty and "auto" in any case mean no break; any other value, such as "pageArea",
    // sets the flag. The targets are copied whether or not a flag is set.
    info.breakBefore = !before.empty() && !dstr::SameText(before, "auto");
    info.breakAfter = !after.empty() && !dstr::SameText(after, "auto");
    info.beforeTarget = brk->AttrOr("beforeTarget", "");
    info.afterTarget = brk->AttrOr("afterTarget", "");
    return info;
}

void PatchBoxText(TXfaLayoutBox& box, std::string_view countText) {
    std::vector<TXfaLayoutBox*> pending{&box};
    while (!pending.empty()) {
        TXfaLayoutBox* current = pending.back();
        pending.pop_back();
        if (IsPatchedKind(current->kind) && !current->text.empty()) {
            if (current->text.find(XFA_PH_PAGECOUNT) != std::string::npos) {
                current->text = dstr::ReplaceAll(current->text, XFA_PH_PAGECOUNT, countText);
            }
            if (current->text.find(XFA_PH_PAGENUM) != std::string::npos) {
                // The box's own page index counts from 0, so index 0 prints as 1. Widening first
                // keeps the addition from overflowing at the 32-bit maximum.
                const std::string number = std::to_string(static_cast<int64_t>(current->page) + 1);
                current->text = dstr::ReplaceAll(current->text, XFA_PH_PAGENUM, number);
            }
        }
        for (TXfaLayoutBox& child : current->children) pending.push_back(&child);
    }
}

// Takes the size of the vector as the page total, so it expects one top-level box per page and
// must run after the last page is added. The flat box list from XfaLayoutRowsPaginated doesn't
// have that shape.
void XfaPatchPageFields(std::vector<TXfaLayoutBox>& pages) {
    const std::string countText = std::to_string(pages.size());
    for (TXfaLayoutBox& page : pages) PatchBoxText(page, countText);
}

}  // namespace zorva
