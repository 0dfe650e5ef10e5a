#include "images/page_pixels.h"

#include <utility>

#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "images/page_bands.h"
#include "images/page_render_seam.h"

namespace zorva {

namespace {

// Every kind of resource an imported page brings, and the one kind that is
// its annotations' appearances.
constexpr uint32_t kAllImportResources = 0xFF;
constexpr uint32_t kImportAnnotAppearances = 0x40;

}  // namespace

std::string RenderWholePageRGB(TRuzuvAduDoc& doc, int32_t index, int32_t pixelWidth, int32_t pixelHeight,
                               bool withAnnotations) {
    if (index < 0 || static_cast<size_t>(index) >= doc.content.pages.size()) return {};
    if (pixelWidth < 1 || pixelHeight < 1) return {};
    std::string pixels;
    {
        // Held until the pixels are out, so an import of pending annotations
        // cannot change the page while it is read and drawn.
        WholePageRenderScope scope(doc);
        std::string content;
        if (!GetPageRenderContent(doc, index, content)) return {};
        const TRuzuvAduPage& page = *doc.content.pages[static_cast<size_t>(index)];
        const uint32_t mask =
            withAnnotations ? kAllImportResources : kAllImportResources & ~kImportAnnotAppearances;
        std::unique_ptr<RenderResources> bundle = BuildRenderResources(doc);
        AddImportPageResources(doc, index, mask, *bundle, content, true);
        // A negative page index enters the templates without any annotation's
        // appearance call.
        AddWorkingTemplates(doc, *bundle, content, true, withAnnotations ? index : -1);
        pixels = RenderPageInBands(content, page.width, page.height, pixelWidth, pixelHeight, *bundle,
                                   WholePageView(doc, index));
    }
    // Sides are int32 each, so the byte count fits 64 bits.
    const uint64_t bytes =
        uint64_t{3} * static_cast<uint64_t>(pixelWidth) * static_cast<uint64_t>(pixelHeight);
    if (pixels.size() < bytes) return {};
    pixels.resize(static_cast<size_t>(bytes));
    return pixels;
}

}  // namespace zorva
