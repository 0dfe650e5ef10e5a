/*
 * Renders one page of a document to a pixel string, collecting first what its content refers to.
 * The page's content is fetched into a local string and a bundle is built from the document.
 * Imported kinds are then added as a bit mask selects them, and the view settings are turned into
 * render options. Content and bundle travel together through these steps: the forms step receives
 * both and can alter both, so drawing has to come last and use that same pair.
 */
#include "render/document_page_render.h"

#include <cstdlib>

#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "render/build_render_resources.h"
#include "render/import_form_private_res.h"
#include "render/import_page_colorspaces.h"
#include "render/import_page_forms.h"
#include "render/import_page_gstates.h"
#include "render/import_page_images.h"
#include "render/import_page_keys.h"
#include "render/import_page_shadings.h"
#include "render/page_renderer.h"

namespace zorva {

namespace {

void AddImportPageImagesToRes(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle) {
    AddImportPageImages(&doc, ImportDocPageKey(pageIndex), bundle);
}
void AddImportPagePatternsToRes(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle) {
    AddImportPagePatterns(&doc, ImportDocPageKey(pageIndex), bundle);
}

// Bits of the mask, each tested on its own: 0x0C brings in forms and graphics states and nothing
// else.
constexpr uint32_t kImportImages = 0x02;
constexpr uint32_t kImportForms = 0x04;
constexpr uint32_t kImportExtGStates = 0x08;
constexpr uint32_t kImportShadings = 0x10;
constexpr uint32_t kImportColorSpaces = 0x20;
constexpr uint32_t kImportPatterns = 0x80;

}  // namespace

void AddImportPageRenderResources(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t mask, RenderBundle& bundle,
                                  std::string& content, bool modifiable) {
    (void)modifiable;
    // An index outside the page list leaves bundle and content as they were.
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return;
    // In the order of the kinds: fonts, images, forms, graphics states,
    // shadings, colour spaces, patterns, annotation appearances.
    if (mask & kImportImages) AddImportPageImagesToRes(doc, pageIndex, bundle);
    if (mask & kImportForms) {
        // A page drawn from its stored streams names its forms one level
        // down; a decoded page names them in its own dictionary, with their
        // graphics states and private resources renamed.
        const TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(pageIndex)].get();
        // Both flags must hold for the stored-stream route; an empty page slot takes the other
        // branch.
        if (page && page->imported && page->importedContentKept) {
            AddImportPageContentForms(doc, pageIndex, bundle);
            // Works on the bundle as the call above left it, so the two calls cannot be swapped.
            HarvestReferencedFormPrivateRes(&doc, bundle, &content);
        } else {
            AddImportPageForms(&doc, ImportDocPageKey(pageIndex), bundle, &content);
        }
    }
    // Keys below -1 name the document's imported pages.
    if (mask & kImportExtGStates) AddImportPageExtGStates(&doc, -2 - pageIndex, bundle);
    if (mask & kImportShadings) AddImportPageShadings(&doc, ImportDocPageKey(pageIndex), bundle);
    // The key counts down from -2: page 0 gives -2, page 3 gives -5.
    if (mask & kImportColorSpaces) AddImportPageColorSpaces(&doc, -2 - pageIndex, bundle);
    if (mask & kImportPatterns) AddImportPagePatternsToRes(doc, pageIndex, bundle);
}

// Placed templates and the appearances of the document's own annotations
// join the bundle with the shadings-and-imported-pages work.
void AddWorkingRenderTemplates(TRuzuvAduDoc&, RenderBundle&, std::string&, bool, int32_t) {}

std::string RenderWithView(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                           const RenderBundle& bundle, const RenderView& view, const double* matrix,
                           bool customBackground) {
    RenderOptions options;
    // A view counts only when both sides are positive; otherwise the options keep their own
    // defaults.
    if (view.width > 0 && view.height > 0) {
        options.viewX = view.x;
        options.viewY = view.y;
        options.viewW = view.width;
        options.viewH = view.height;
    }
    options.matrix = matrix;
    options.customBackground = customBackground;
    // Declared outside the condition because the options hold only a pointer to it, which must
    // stay valid until the render call returns.
    RenderPageFrame frame;
    if (view.frameScale > 0 && view.frameFullHeight > 0) {
        frame.scale = view.frameScale;
        frame.x = view.frameX;
        frame.y = view.frameY;
        frame.fullHeight = view.frameFullHeight;
        options.frame = &frame;
    }
    return RenderPageToRGB(content, pageW, pageH, outW, outH, bundle, options);
}

// The result is empty when the index is out of range, an output side is below 1 or the page's
// content cannot be had.
std::string RenderDocumentPage(TRuzuvAduDoc& doc, int32_t pageIndex, const DocPageRenderArgs& args) {
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return {};
    if (args.outW < 1 || args.outH < 1) return {};
    // Held until return, so it spans fetching the content, building the bundle and drawing;
    // rejected arguments return before it is opened.
    WholePageRenderScope scope(doc);
    const TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(pageIndex)].get();
    std::string content;
    if (!GetPageRenderContent(doc, pageIndex, content)) return {};
    RenderBundle bundle = BuildRenderResources(&doc);
    AddImportPageRenderResources(doc, pageIndex, args.importMask, bundle, content, true);
    AddWorkingRenderTemplates(doc, bundle, content, true, pageIndex);
    bundle.MinLineWidth = args.minLineWidth;
    bundle.ThinLines = args.thinLines;
    // The caller's view is taken whole or not at all: one of 200 by 0 is replaced by the
    // whole-page view, its offsets and frame included.
    const RenderView view =
        args.view.width > 0 && args.view.height > 0 ? args.view : WholePageView(doc, pageIndex);
    return RenderWithView(content, page->width, page->height, args.outW, args.outH, bundle, view, args.matrix,
                          args.customBackground);
}

}  // namespace zorva
