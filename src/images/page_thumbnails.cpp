/*
 * Renders one page of a document to a small RGB picture and keeps it in a map keyed by page index.
 * SetPageThumbnail picks the page, gets the pixel size from ThumbnailSize, renders, and stores the
 * result in the document's PageThumb part. When pages are renumbered, FollowPages rekeys that map,
 * so that Find still answers for the right page.
 */
#include "images/page_thumbnails.h"

#include <cmath>
#include <memory>
#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "images/page_render_seam.h"

namespace zorva {

namespace {

// Every kind of resource an imported page brings.
constexpr uint32_t kAllImportResources = 255;

void Tell(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
}

}  // namespace

// newIndex maps old index to new, a negative entry dropping the thumbnail, as does an old index
// outside the vector. With {1, -1, 0}, thumbnail 0 moves to 1, 1 is dropped and 2 moves to 0. A
// separate map is filled because rekeying in place could overwrite entries not yet moved.
void PageThumb::FollowPages(const std::vector<int32_t>& newIndex) {
    std::map<int32_t, PageThumbnail> moved;
    for (auto& [index, thumb] : thumbs) {
        if (index < 0 || static_cast<size_t>(index) >= newIndex.size()) continue;
        const int32_t to = newIndex[static_cast<size_t>(index)];
        if (to >= 0) moved[to] = std::move(thumb);
    }
    thumbs = std::move(moved);
}

const PageThumbnail* PageThumb::Find(int32_t pageIndex) const {
    const auto found = thumbs.find(pageIndex);
    return found == thumbs.end() ? nullptr : &found->second;
}

// The negated comparisons also refuse NaN. A 595 x 842 page gives 106 * 595 / 842 = 74.9, rounded
// to 75, so 75 x 106. On false, width and height are left untouched.
bool ThumbnailSize(double w, double h, int32_t& width, int32_t& height) {
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h)) return false;
    const double longer = w >= h ? w : h;
    const double shorter = w >= h ? h : w;
    const double scaled = std::round(kThumbnailSide * (shorter / longer));
    const int32_t other = scaled < 1 ? 1 : static_cast<int32_t>(scaled);
    width = w >= h ? kThumbnailSide : other;
    height = w >= h ? other : kThumbnailSide;
    return true;
}

bool SetPageThumbnail(TRuzuvAduDoc& doc, std::string* why) {
    const auto& pages = doc.content.pages;
    const int32_t count = static_cast<int32_t>(pages.size());
    const int32_t current = doc.content.currentPage;
    if (count == 0 || current >= count) {
        Tell(why, "The document has no page!");
        return false;
    }
    // A negative current page means the last one; count is above 0 here, so the index is valid.
    const int32_t index = current >= 0 ? current : count - 1;
    TRuzuvAduPage* page = pages[static_cast<size_t>(index)].get();
    MaterializeImportedPage(&doc, page);
    int32_t width = 0, height = 0;
    if (!ThumbnailSize(page->width, page->height, width, height)) {
        Tell(why, "The page has no area!");
        return false;
    }

    std::string pixels;
    {
        // Held until the pixels are out, so an import of pending annotations
        // cannot change the page while it is read and drawn.
        WholePageRenderScope scope(doc);
        std::string content;
        GetPageRenderContent(doc, index, content);
        std::unique_ptr<RenderResources> bundle = BuildRenderResources(doc);
        AddImportPageResources(doc, index, kAllImportResources, *bundle, content, true);
        AddWorkingTemplates(doc, *bundle, content, true, index);
        pixels = RenderPageToRGB(content, page->width, page->height, width, height, *bundle,
                                 WholePageView(doc, index));
    }
    // Sides are at most 106, so the product cannot overflow.
    if (pixels.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 3) {
        Tell(why, "The page could not be rendered!");
        return false;
    }
    // Drops surplus bytes, so the stored string is exactly width * height * 3 long.
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
    // Reached only after a successful render, so a failure before this keeps the page's earlier
    // thumbnail.
    doc.Part<PageThumb>().thumbs[index] = PageThumbnail{width, height, std::move(pixels)};
    return true;
}

}  // namespace zorva
