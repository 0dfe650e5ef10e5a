#pragma once

// One page of the document rendered whole, the way the rasterizer object,
// the render exports and the seam's page-to-image route need it: under the
// render locks, from the content a reader shows, with every stage of the
// bundle, over the area of the page its content addresses.

#include <cstdint>
#include <string>

#include "images/page_render_seam.h"
#include "render/assembly/import_page_assembly.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

struct DocPageRenderArgs {
    int32_t outW = 0;
    int32_t outH = 0;
    // The part of the page drawn; width or height 0: the whole page as a
    // reader shows it.
    RenderView view;
    const double* matrix = nullptr;  // six numbers, or null
    bool customBackground = false;   // start from a cleared surface, not white
    bool thinLines = false;
    double minLineWidth = 0;
    uint32_t importMask = kImportResourcesAll;
};

// Packed RGB, outW x outH x 3 bytes, or empty when the page index is
// outside the pages or the renderer refused.
// RenderWithView handing the finished picture to deliver (RenderPageDeliver).
bool RenderWithViewTo(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                      const RenderBundle& bundle, const RenderView& view, const RenderLineSettings* lines,
                      std::shared_ptr<const std::vector<PsrOp>> program, std::shared_ptr<RenderMemo> memo,
                      const RenderDelivery& deliver);

std::string RenderDocumentPage(TRuzuvAduDoc& doc, int32_t pageIndex, const DocPageRenderArgs& args);

// The import stage (render/assembly/import_page_assembly.h) and the template stage
// (render/assembly/working_templates.h) of a page's bundle, as the seam's hooks run
// them.
void AddImportPageRenderResources(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t mask, RenderBundle& bundle,
                                  std::string& content, bool modifiable);
void AddWorkingRenderTemplates(TRuzuvAduDoc& doc, RenderBundle& bundle, std::string& content, bool modifiable,
                               int32_t pageIndex);

// The renderer with the seam's view: the view, and its band when it has
// one, become the renderer's options. lines, when given, replaces the
// bundle's stroke widths; program, when given, is content already parsed,
// and memo what the renders of that program share.
std::string RenderWithView(const std::string& content, double pageW, double pageH, int32_t outW, int32_t outH,
                           const RenderBundle& bundle, const RenderView& view, const double* matrix = nullptr,
                           bool customBackground = false, const RenderLineSettings* lines = nullptr,
                           std::shared_ptr<const std::vector<PsrOp>> program = nullptr,
                           std::shared_ptr<RenderMemo> memo = nullptr);

}  // namespace zorva
