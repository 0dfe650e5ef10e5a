/*
 * Draws document pages by gathering their content and resources and handing both to the page
 * renderer. RenderDocumentPage is the full route: it checks its arguments, opens the render scope,
 * fetches the content, fills the bundle in three stages and renders. RenderWithView and
 * RenderWithViewTo serve callers that already hold content and a bundle; both turn the view into
 * renderer options through ViewOptions, then one returns the pixels and the other passes them to a
 * delivery. Content and bundle travel by reference through the stages, so these must finish before
 * the render starts.
 */
#include "render/assembly/document_page_render.h"

#include <cstdlib>

#include "document/doc.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "document/work_report.h"
#include "render/assembly/build_render_resources.h"
#include "render/assembly/import_page_assembly.h"
#include "render/assembly/working_templates.h"
#include "render/page_renderer.h"

namespace zorva {

// The content is open to change as well as the bundle, so a caller must render the same string it
// passed in here.
void AddImportPageRenderResources(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t mask, RenderBundle& bundle,
                                  std::string& content, bool /*modifiable*/) {
    AddImportPageResources(&doc, pageIndex, mask, bundle, content);
}

void AddWorkingRenderTemplates(TRuzuvAduDoc& doc, RenderBundle& bundle, std::string& content,
                               bool /*modifiable*/, int32_t pageIndex) {
    AddWorkingTemplates(&doc, bundle, content, pageIndex);
}

namespace {

// The renderer's options for the seam's view; frame is filled when the view
// is a tile of a whole picture.
RenderOptions ViewOptions(const RenderView& view, const double* matrix, bool customBackground,
                          const RenderLineSettings* lines, std::shared_ptr<const std::vector<PsrOp>> program,
                          std::shared_ptr<RenderMemo> memo, RenderPageFrame& frame) {
    // The options borrow lines, matrix and frame as plain pointers, which must outlive the render,
    // but hold their own share of program and memo.
    RenderOptions options;
    options.lines = lines;
    options.program = std::move(program);
    options.memo = std::move(memo);
    // A view without a positive width and height leaves the renderer's default area in place.
    if (view.width > 0 && view.height > 0) {
        options.viewX = view.x;
        options.viewY = view.y;
        options.viewW = view.width;
        options.viewH = view.height;
    }
    options.matrix = matrix;
    options.customBackground = customBackground;
    // Both the scale and the full height must be positive for the view to count as a tile;
    // otherwise frame stays unused and options.frame keeps its default.
    if (view.frameScale > 0 && view.frameFullHeight > 0) {
        frame.scale = view.frameScale;
        frame.x = view.frameX;
        frame.y = view.frameY;
        frame.fullHeight = view.frameFullHeight;
        options.frame = &frame;
    }
    return options;
}

}  // namespace

std::string RenderWithView(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                           const RenderBundle& bundle, const RenderView& view, const double* matrix,
                           bool customBackground, const RenderLineSettings* lines,
                           std::shared_ptr<const std::vector<PsrOp>> program,
                           std::shared_ptr<RenderMemo> memo) {
    // The frame lives here rather than in ViewOptions because the options may point at it until
    // the renderer returns.
    RenderPageFrame frame;
    const RenderOptions options =
        ViewOptions(view, matrix, customBackground, lines, std::move(program), std::move(memo), frame);
    return RenderPageToRGB(content, pageW, pageH, outW, outH, bundle, options);
}

bool RenderWithViewTo(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                      const RenderBundle& bundle, const RenderView& view, const RenderLineSettings* lines,
                      std::shared_ptr<const std::vector<PsrOp>> program, std::shared_ptr<RenderMemo> memo,
                      const RenderDelivery& deliver) {
    RenderPageFrame frame;
    // This route takes no matrix and no custom background, so it passes null and false for them.
    const RenderOptions options =
        ViewOptions(view, nullptr, false, lines, std::move(program), std::move(memo), frame);
    return RenderPageDeliver(content, pageW, pageH, outW, outH, bundle, deliver, options);
}

std::string RenderDocumentPage(TRuzuvAduDoc& doc, int32_t pageIndex, const DocPageRenderArgs& args) {
    // With three pages, 0 to 2 pass. Arguments out of range return before the scope is opened.
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return {};
    if (args.outW < 1 || args.outH < 1) return {};
    // Held to the end of the function, so the content, the bundle and the page read below all fall
    // under the same scope as the render.
    WholePageRenderScope scope(doc);
    WorkReport::OnPage(pageIndex);
    const TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(pageIndex)].get();
    std::string content;
    if (!GetPageRenderContent(doc, pageIndex, content)) return {};
    // The document's own resources start the bundle, and the import and template stages then work
    // on it together with the content.
    RenderBundle bundle = BuildRenderResources(&doc);
    AddImportPageRenderResources(doc, pageIndex, args.importMask, bundle, content, true);
    AddWorkingRenderTemplates(doc, bundle, content, true, pageIndex);
    // Stroke settings go into the bundle because the call below passes no line settings that would
    // replace them.
    bundle.MinLineWidth = args.minLineWidth;
    bundle.ThinLines = args.thinLines;
    // Both sizes must be positive for the caller's view to be used: one of 200 by 0 is replaced by
    // the whole page.
    const RenderView view =
        args.view.width > 0 && args.view.height > 0 ? args.view : WholePageView(doc, pageIndex);
    // The page keeps its own size here even when the view covers only a part of it.
    return RenderWithView(content, page->width, page->height, args.outW, args.outH, bundle, view, args.matrix,
                          args.customBackground);
}

}  // namespace zorva
