/*
 * Keeps the document's page list: pages are added, opened, closed, deleted, swapped and moved
 * here, and the current one is looked up. Callers pass 1-based page numbers, while
 * content.currentPage is 0-based with -1 for no open page. Deleting, swapping and moving follow
 * one order: import the pending annotations, hand FollowPages a map from old to new indexes, and
 * only then change the list. The size setters, the content wrapper and the compression settings
 * stand apart from that.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/orientation.h"
#include "document/page.h"
#include "document/structure.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {
// Reopening a page beyond the end appends blank pages; more than this many
// at once is a mistake, not a document.
constexpr int64_t kMaxPagesAppendedByEdit = 1000000;
}  // namespace

void TRuzuvAduDoc::SetPendingWidth(double w) {
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes;
    // infinity needs the second test.
    if (!(w > 0) || !std::isfinite(w)) return;
    output.pendingPageWidth = w;
    // The size applies to the open page at once and also to pages appended later.
    if (TRuzuvAduPage* page = CurrentPagePtr()) page->width = w;
}

void TRuzuvAduDoc::SetPendingHeight(double h) {
    if (!(h > 0) || !std::isfinite(h)) return;
    output.pendingPageHeight = h;
    if (TRuzuvAduPage* page = CurrentPagePtr()) page->height = h;
}

TRuzuvAduPage* TRuzuvAduDoc::GetPagePtr(int32_t page) const {
    if (page < 1 || static_cast<size_t>(page) > content.pages.size()) return nullptr;
    return content.pages[page - 1].get();
}

TRuzuvAduPage* TRuzuvAduDoc::CurrentPagePtr() const {
    const int32_t cur = content.currentPage;
    if (cur < 0 || static_cast<size_t>(cur) >= content.pages.size()) return nullptr;
    return content.pages[cur].get();
}

// Returns the 1-based number of the new page, or 0 when the document is not open.
uint32_t TRuzuvAduDoc::AppendPage() {
    if (!content.open) return 0;
    auto page = std::make_unique<TRuzuvAduPage>(output.pendingPageWidth, output.pendingPageHeight);
    page->listedIn = this;
    content.pages.push_back(std::move(page));
    content.currentPage = static_cast<int32_t>(content.pages.size()) - 1;
    // Runs once the new page is listed and current.
    Part<GraphicsResources>().PlaceAutoTemplates();
    return static_cast<uint32_t>(content.currentPage + 1);
}

bool TRuzuvAduDoc::EndPage() {
    if (content.currentPage < 0) return false;
    // Both closing steps need the page, so they come before currentPage is set to -1, after which
    // CurrentPagePtr gives null.
    Part<Orientation>().CloseOrientationCompensation(content.currentPage);
    Part<OptionalContent>().CloseOpenLayers(CurrentPagePtr());
    content.currentPage = -1;
    return true;
}

bool TRuzuvAduDoc::EditPageH(int32_t page) {
    if (page < 1 || !content.open) return false;
    if (page - static_cast<int64_t>(content.pages.size()) > kMaxPagesAppendedByEdit) {
        RaiseErrorSimple(15, 0x08000000, "EditPage: Invalid page number!");
        return false;
    }
    // Opening page 5 of a 3-page document appends pages 4 and 5 with the pending size.
    while (content.pages.size() < static_cast<size_t>(page))
        if (AppendPage() == 0) return false;
    content.currentPage = page - 1;
    TRuzuvAduPage* current = content.pages[page - 1].get();
    // A page opened for drawing holds its imported content decoded, as its
    // edit mark and what is drawn next follow it.
    if (current->ContentStored()) MaterializeImportedPage(this, current);
    const RuzuvAduContent* writer = current->Content();
    // The mark is the 1-based position just behind the existing text: 120 bytes give 121, and a
    // page without content gives 1.
    current->editMark = writer ? static_cast<int32_t>(writer->Buffer().size()) + 1 : 1;
    return true;
}

// Returns the number of pages left, which is 0 after the last one goes, or -1 when there is no
// such page.
int32_t TRuzuvAduDoc::DeletePageH(int32_t page) {
    if (page < 1 || static_cast<size_t>(page) > content.pages.size()) return -1;
    const int32_t index = page - 1;
    // Queued page indexes must still name their pages when they are taken.
    ImportPendingAnnotations(*this, 0);
    // A compensation left open on the page dies with it.
    Part<Orientation>().ForgetPage(content.pages[index].get());
    // Deleting index 1 of four pages gives {0, -1, 1, 2}, where -1 marks the page that is gone.
    std::vector<int32_t> newIndex(content.pages.size());
    for (size_t k = 0; k < newIndex.size(); ++k) {
        const auto old = static_cast<int32_t>(k);
        newIndex[k] = old < index ? old : old == index ? -1 : old - 1;
    }
    FollowPages(newIndex);
    // This destroys the page object, so everything that needs its pointer has to run earlier.
    content.pages.erase(content.pages.begin() + index);

    // The open page keeps being the open page; deleting it closes it, so
    // later drawing never lands on a neighbour.
    int32_t& cur = content.currentPage;
    if (cur == index)
        cur = -1;
    else if (cur > index)
        --cur;
    return static_cast<int32_t>(content.pages.size());
}

bool TRuzuvAduDoc::ExchangePagesH(int32_t a, int32_t b) {
    const uint32_t count = static_cast<uint32_t>(content.pages.size());
    // A negative number turns into a huge unsigned value and fails the comparison with count; only
    // 0 needs its own test.
    if (a == 0 || b == 0 || static_cast<uint32_t>(a) > count || static_cast<uint32_t>(b) > count)
        return false;
    if (a == b) return true;
    ImportPendingAnnotations(*this, 0);
    std::vector<int32_t> newIndex(count);
    std::iota(newIndex.begin(), newIndex.end(), 0);
    // Swapping pages 1 and 3 of three gives {2, 1, 0}.
    std::swap(newIndex[a - 1], newIndex[b - 1]);
    FollowPages(newIndex);
    std::swap(content.pages[a - 1], content.pages[b - 1]);
    return true;
}

bool TRuzuvAduDoc::MovePageH(int32_t from, int32_t to) {
    const int32_t count = static_cast<int32_t>(content.pages.size());
    if (count < 2 || from < 1 || from > count || to < 1 || to > count) return false;
    if (from == to) return true;
    ImportPendingAnnotations(*this, 0);

    // order lists the old index found at each new place, and newIndex is its inverse. Moving page
    // 1 to place 3 of four gives order {1, 2, 0, 3} and newIndex {2, 0, 1, 3}.
    std::vector<int32_t> order(count);
    std::iota(order.begin(), order.end(), 0);
    order.erase(order.begin() + (from - 1));
    order.insert(order.begin() + (to - 1), from - 1);
    std::vector<int32_t> newIndex(count);
    for (int32_t k = 0; k < count; ++k) newIndex[order[k]] = k;

    FollowPages(newIndex);
    // The open page stays current wherever it moves.
    if (content.currentPage >= 0 && content.currentPage < count)
        content.currentPage = newIndex[content.currentPage];

    auto moved = std::move(content.pages[from - 1]);
    content.pages.erase(content.pages.begin() + (from - 1));
    // The target counts places in the list without the moved page, so the page ends at exactly
    // place "to" in either direction.
    content.pages.insert(content.pages.begin() + (to - 1), std::move(moved));
    return true;
}

// Wraps the current surface's content in a save and restore pair, so its graphics state changes do
// not reach what is drawn afterwards. Gives false when there is nothing to wrap.
bool TRuzuvAduDoc::EncapsulateContent() {
    if (content.currentPage < 0) return false;
    TRuzuvAduPage* surface = CurrentSurface();
    if (!surface) return false;
    // Stored content must be decoded first, as the wrapping edits the text in the writer's buffer.
    if (surface->ContentStored()) MaterializeImportedPage(this, surface);
    RuzuvAduContent* writer = surface->Content();
    if (!writer || writer->Buffer().empty()) return false;
    std::string& buffer = writer->Buffer();
    surface->NoteChange();
    buffer.insert(0, "q\n");
    buffer.append("Q\n");
    return true;
}

bool TRuzuvAduDoc::SetCompressionLevel(int32_t level) {
    // A level outside 0 to 9 is refused and the earlier one stays in force.
    if (level < 0 || level > 9) return false;
    output.compressionLevel = level;
    return true;
}

bool TRuzuvAduDoc::SetCompressionFilter(int32_t filter) {
    settings.compressionFilter = filter;
    return true;
}

}  // namespace zorva
