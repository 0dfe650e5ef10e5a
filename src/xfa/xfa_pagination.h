#pragma once

// Pagination of static XFA forms whose page set can yield more than one
// page: the children of the flowing subform are stacked down the content
// area of the current page, and a page is opened from the page-area
// sequence whenever the next child's height does not fit above the trailer.
// Boxes are never split; only a child's own h decides whether it moves on.
//
// Every walk here is bounded: the flow opens at most one page per child
// instance, so it always ends, and a run stops with EXfaPageLimit once it
// would open more than kXfaMaxPages pages, or once the flowed boxes exceed
// kXfaMaxLayoutBoxes. Template and box trees are walked with explicit
// stacks, so their depth does not matter.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/xml_tree.h"
#include "xfa/xfa_layout.h"
#include "xfa/xfa_node.h"
#include "xfa/xfa_script_seam.h"

namespace zorva {

// Pages one run may open. A real form has a few hundred at most; a repeated
// subform over a million records on an unbounded page area must not turn
// into a million pages.
inline constexpr int32_t kXfaMaxPages = 100000;

// A form that would open more than kXfaMaxPages pages or flow more than
// kXfaMaxLayoutBoxes boxes. A layout limit, so the driver reports it as one.
class EXfaPageLimit : public EXfaLayoutLimit {
public:
    using EXfaLayoutLimit::EXfaLayoutLimit;
};

// Placeholders a text may hold; replaced once the page count is known.
inline constexpr std::string_view XFA_PH_PAGENUM = "{{xfa:pageNum}}";
inline constexpr std::string_view XFA_PH_PAGECOUNT = "{{xfa:pageCount}}";

// Keep modes of XfaResolveKeep.
inline constexpr int32_t kXfaKeepNone = 0;
inline constexpr int32_t kXfaKeepContentArea = 1;
inline constexpr int32_t kXfaKeepPageArea = 2;

// A page area in points; the content area is measured from the page's
// top-left corner.
struct TXfaResolvedPageArea {
    const XfaNode* pageArea = nullptr;  // borrowed
    double pageWidth = 612;
    double pageHeight = 792;
    double contentX = 0;
    double contentY = 0;
    double contentW = 612;
    double contentH = 792;
};

// The page size from the first "medium" child ("short" is the width, "long"
// the height; orientation is not read) and the content area from the first
// contentArea child; what is missing or does not parse keeps 612 x 792 and
// 0, 0, 612, 792. Without a contentArea the content area is the whole page.
TXfaResolvedPageArea XfaResolvePageArea(const XfaNode* pageArea);

// The page-area sequence of one run. Each page area serves as many
// consecutive pages as its occur max allows (negative: unbounded), then the
// next one in document order takes over; the sequence never goes back. Once
// it is exhausted, content that does not fit goes on below the bottom of the
// last page. Calling order: Init, OpenFirstPage, SetOverflow, NeedSpace...,
// PageAreaAt.
class TXfaPaginator {
public:
    explicit TXfaPaginator(const XfaNode* pageSet);

    // Collects the pageArea children of the page set (nested sets are not
    // looked into).
    void Init();
    // Page 1 on the first page area; without page areas pageCount stays 0,
    // which the driver reports.
    TXfaResolvedPageArea OpenFirstPage();
    void SetOverflow(const XfaNode* leader, const XfaNode* trailer, double leaderHeight,
                     double trailerHeight);
    // The page area of the next page, counting it as used; null when the
    // sequence is exhausted or no page is open.
    const XfaNode* NextAreaNode();
    // The page to place `height` points on: the current one when it fits
    // above the trailer, else a new one (advanced is then set), else, when
    // the sequence is exhausted, the current one. EXfaPageLimit when the new
    // page would pass kXfaMaxPages.
    TXfaResolvedPageArea NeedSpace(double height);
    // As NeedSpace without the test whether it fits.
    TXfaResolvedPageArea ForceNewPage();
    // The page area of page `index` (0-based); currentArea outside the pages.
    TXfaResolvedPageArea PageAreaAt(int32_t index) const;

    const XfaNode* pageSet = nullptr;  // borrowed; may be null
    std::vector<const XfaNode*> pageAreas;
    int32_t areaIndex = -1;
    int32_t areaUses = 0;
    int32_t pageCount = 0;
    double cursorY = 0;
    TXfaResolvedPageArea currentArea{nullptr, 0, 0, 0, 0, 0, 0};
    std::vector<TXfaResolvedPageArea> pageList;
    const XfaNode* leader = nullptr;   // borrowed
    const XfaNode* trailer = nullptr;  // borrowed
    double leaderHeight = 0;
    double trailerHeight = 0;
    bool advanced = false;

private:
    TXfaResolvedPageArea OpenNextPage();
};

// The flowing subform's placeable, present children (each instance of a
// repeated one) stacked from the left edge of the content area, page by
// page; the subform itself gets no box and its layout, position, size and
// margin are not applied. Each box carries its page index. A trailer box
// closes every page left, a leader box opens every page entered.
std::vector<TXfaLayoutBox> XfaLayoutRowsPaginated(const XfaNode* flow, XmlNode* dataRoot,
                                                  XmlNode* dataContext, TXfaPaginator& paginator,
                                                  const XfaRunSettings& run);

// After a page advance: the trailer at the bottom of `oldArea` on the page
// left, then the leader at the top of `newArea` on the new page.
void EmitAdvanceBoundary(const TXfaPaginator& paginator, XmlNode* dataRoot, XmlNode* dataContext,
                         const TXfaResolvedPageArea& oldArea, const TXfaResolvedPageArea& newArea,
                         std::vector<TXfaLayoutBox>& out, const XfaRunSettings& run);

// The nodes the flowing subform's first "overflow" child names as leader and
// trailer, searched by name from `root`; null for what is not named or not
// found.
void XfaResolveOverflow(const XfaNode* flow, const XfaNode* root, const XfaNode*& leader,
                        const XfaNode*& trailer);

// The first node, in pre-order from `node` itself, whose non-empty name is
// `name` byte for byte; null when none.
const XfaNode* FindNodeByName(const XfaNode* node, std::string_view name);

// The "intact" setting of the node's first "keep" child as a keep mode.
// Read only: the flow does not apply keeps.
int32_t XfaResolveKeep(const XfaNode* node);

// The settings of a node's first "break" child. Read only: the flow does not
// apply breaks.
struct TXfaBreakInfo {
    std::string beforeTarget;
    std::string afterTarget;
    bool breakBefore = false;  // "before" is neither empty nor "auto"
    bool breakAfter = false;
};
TXfaBreakInfo XfaResolveBreak(const XfaNode* node);

// Replaces the page-number placeholders in the fields and text draws below
// every page box: the count of `pages`, and each box's own page index + 1.
void XfaPatchPageFields(std::vector<TXfaLayoutBox>& pages);
// The same for one box and its subtree with the count already as text.
void PatchBoxText(TXfaLayoutBox& box, std::string_view countText);

}  // namespace zorva
