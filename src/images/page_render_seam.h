#pragma once

// What page output needs from the renderer, which is built later and sits
// above this room: assembling a page's resources, rasterising its content,
// and the pixels of a rasterizer object a host hands in. Each call forwards
// to the hooks the renderer installs for the whole process; without them a
// bundle is empty, nothing is added, a rendering gives no pixels and no
// handle is a rasterizer.

#include <cstdint>
#include <memory>
#include <string>

#include "document/page_content_bytes.h"

namespace zorva {

class TRuzuvAduDoc;

// The resources a page content may name. Page output only makes, passes on
// and drops it; the renderer derives its own bundle from it.
class RenderResources {
public:
    virtual ~RenderResources() = default;
};

// The pixels of a rasterizer object: RGB, 3 bytes per pixel; a stride of 0
// means width * 3, a negative one counts rows the other way.
struct RasterizerPixels {
    const uint8_t* buffer = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t stride = 0;
};

// The part of the page a render draws, in page space.
struct RenderView {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    // A tile of the picture of the whole page, used when frameScale > 0 and
    // frameFullHeight > 0: frameScale output pixels per page unit, the
    // tile's left edge frameX and bottom edge frameY in page units, and the
    // height of the whole picture in pixels. The view is then not used.
    double frameScale = 0;
    double frameX = 0;
    double frameY = 0;
    int32_t frameFullHeight = 0;
};

// The view of a whole-page render of the page at 0-based pageIndex (see
// WholePageViewBox).
inline RenderView WholePageView(TRuzuvAduDoc& doc, int32_t pageIndex) {
    const std::array<double, 4> box = WholePageViewBox(doc, pageIndex);
    return RenderView{box[0], box[1], box[2], box[3]};
}

class RenderHooks {
public:
    virtual ~RenderHooks() = default;
    // The document-wide resources; never null.
    virtual std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc& doc) = 0;
    // Adds the resources of an imported page (kinds chosen by mask) and may
    // rename their uses in content; a page not imported adds nothing.
    virtual void AddImportPageResources(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t mask,
                                        RenderResources& bundle, std::string& content, bool modifiable) = 0;
    // Appends the placements of the page's templates and generated
    // annotation appearances to content and adds them to the bundle.
    virtual void AddWorkingTemplates(TRuzuvAduDoc& doc, RenderResources& bundle, std::string& content,
                                     bool modifiable, int32_t pageIndex) = 0;
    // Packed RGB rows from the top, pixelWidth * pixelHeight * 3 bytes, or
    // empty when the renderer refuses the size or runs out of memory. The
    // view (page space) is drawn when viewW > 0 and viewH > 0, else the
    // whole page.
    virtual std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                                        int32_t pixelWidth, int32_t pixelHeight, RenderResources& bundle,
                                        const RenderView& view) = 0;
    // True with the pixel view when handle is a live rasterizer object.
    virtual bool ResolveRasterizer(const void* handle, RasterizerPixels& pixels) = 0;
};

// Installs hooks for the whole process (not owned; null restores the
// defaults). The renderer installs them once at start-up; tests swap in a
// double and take it out again.
void InstallRenderHooks(RenderHooks* hooks);
RenderHooks* InstalledRenderHooks();

std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc& doc);
void AddImportPageResources(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t mask, RenderResources& bundle,
                            std::string& content, bool modifiable);
void AddWorkingTemplates(TRuzuvAduDoc& doc, RenderResources& bundle, std::string& content, bool modifiable,
                         int32_t pageIndex);
std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                            int32_t pixelWidth, int32_t pixelHeight, RenderResources& bundle,
                            const RenderView& view = {});
bool ResolveRasterizer(const void* handle, RasterizerPixels& pixels);

}  // namespace zorva
