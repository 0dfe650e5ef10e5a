/*
 * Stores laid-out pages and builds the nodes that go on them. NewPage appends a page, Add copies
 * nodes into it, and both can later be reached by index. The counters kept beside the vectors must
 * change together with them, because the index checks test the counters. Nodes refer to styles by
 * plain pointer, so the document holds adopted styles and objects until its destructor runs.
 */
#include "report/rpt_lir.h"

#include <limits>
#include <stdexcept>

namespace zorva {

// The limit is tested before anything changes, so a throw leaves the page as it was. Requested
// capacities run 32, 96, 224.
void TRptLirPage::Add(const TRptLirNode& node) {
    if (count == std::numeric_limits<int32_t>::max()) throw std::length_error("too many nodes on a page");
    if (nodes.size() == nodes.capacity()) nodes.reserve(nodes.capacity() * 2 + 32);
    nodes.push_back(node);
    ++count;
}

TRptLirNode TRptLirPage::Node(int32_t index) const {
    if (index < 0 || index >= count) throw std::out_of_range("node index out of range");
    return nodes[static_cast<size_t>(index)];
}

void TRptLirPage::SetText(int32_t index, const std::string& text) {
    if (index < 0 || index >= count) throw std::out_of_range("node index out of range");
    TRptLirNode& node = nodes[static_cast<size_t>(index)];
    node.text = text;
    node.hasPh = false;
}

// Pages go first because their nodes point to the styles. Owned objects are stored as void*, so
// clearing the list alone would free nothing; each needs its deleter called.
TRptLirDoc::~TRptLirDoc() {
    pages.clear();
    ownedStyles.clear();
    for (const TRptOwnedObject& owned : ownedObjects) owned.deleter(owned.object);
    ownedObjects.clear();
    defaultStyle.reset();
}

// The returned pointer survives growth of the array, which moves only the owning pointers and not
// the pages.
TRptLirPage* TRptLirDoc::NewPage() {
    if (pageCount == std::numeric_limits<int32_t>::max()) throw std::length_error("too many pages");
    if (pages.size() == pages.capacity()) pages.reserve(pages.capacity() * 2 + 8);
    // A finished page keeps only its nodes: its spare slots, up to half the
    // array, would otherwise stay with every page of a long report.
    if (!pages.empty()) pages.back()->nodes.shrink_to_fit();
    auto page = std::make_unique<TRptLirPage>();
    page->number = pageCount + 1;
    pages.push_back(std::move(page));
    ++pageCount;
    return pages.back().get();
}

TRptLirPage* TRptLirDoc::Page(int32_t index) const {
    if (index < 0 || index >= pageCount) throw std::out_of_range("page index out of range");
    return pages[static_cast<size_t>(index)].get();
}

TRptStyle* TRptLirDoc::AdoptOwned(std::unique_ptr<TRptStyle> style) {
    if (!style) return nullptr;
    ownedStyles.push_back(std::move(style));
    return ownedStyles.back().get();
}

TRptLirNode RptLirBlankNode() { return TRptLirNode{}; }

// Rotation, hasPh and textSkip keep their defaults; the caller sets them afterwards where needed.
TRptLirNode RptLirTextNode(double x, double y, double w, double h, const std::string& text,
                           const TRptStyle* style, bool wrap) {
    TRptLirNode node;
    node.kind = kRptLirText;
    node.x = x;
    node.y = y;
    node.w = w;
    node.h = h;
    node.text = text;
    node.style = style;
    node.wordWrap = wrap;
    return node;
}

TRptLirNode RptLirRectNode(double x, double y, double w, double h, const TRptStyle* style,
                           TRptShapeKind shapeKind) {
    TRptLirNode node;
    node.kind = kRptLirRect;
    node.x = x;
    node.y = y;
    node.w = w;
    node.h = h;
    node.style = style;
    node.shapeKind = shapeKind;
    return node;
}

TRptLirNode RptLirLineNode(double x1, double y1, double x2, double y2, const TRptStyle* style) {
    TRptLirNode node;
    node.kind = kRptLirLine;
    node.x = x1;
    node.y = y1;
    node.x2 = x2;
    node.y2 = y2;
    node.style = style;
    return node;
}

}  // namespace zorva
