#pragma once

// What page output needs from the renderer, which is built later and sits
// above this room: assembling a page's resources, rasterising its content,
// the pixels of a rasterizer object a host hands in, and the decoded images
// and forms of imported pages for readers of page content built below the
// renderer. Each call forwards to the hooks the renderer installs for the
// whole process; without them a bundle is empty, nothing is added, a
// rendering gives no pixels, no handle is a rasterizer and a page has no
// images or forms.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/page_content_bytes.h"
#include "foundation/pdf_object.h"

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

// An image XObject decoded for a reader of page content: 8 bits per
// component, components interleaved (1 grey, 3 RGB), rows from the top.
struct PageImage {
    std::string name;  // its key in the /XObject dictionary
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;
    std::string pixels;
};

// A form XObject of an imported page: its decoded content, /BBox (zeros
// when absent), /Matrix (identity when absent) and transparency-group
// attributes.
struct PageForm {
    std::string name;
    std::string content;
    std::array<double, 4> bbox{0, 0, 0, 0};
    std::array<double, 6> matrix{1, 0, 0, 1, 0, 0};
    bool isGroup = false;
    bool isolated = false;
    bool knockout = false;
    std::string groupColorSpace;
};

// The normal appearance of a displayed annotation of a page, as the
// renderer draws it: its decoded content, the matrix taking the
// appearance's space to the page's (its /Matrix, then the fit of its box
// onto the annotation's rectangle) and its /Resources (null for a made-up
// appearance), whose objects are read through the imported-object pool
// when pool is set, else through the open import file.
struct PageAnnotAppearance {
    std::string content;
    std::array<double, 6> placement{1, 0, 0, 1, 0, 0};
    IPtr<IPdfDict> resources;
    bool pool = false;
};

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

    // Images and forms of page resources; outputs arrive cleared. The
    // source is an import page key (render/assembly/import_page_keys.h); the open
    // page is the document's current page, with the resources an import
    // brought along. objNum receives the object number of an indirect
    // image, 0 for a direct one. Hooks without a renderer behind them see
    // no images and no forms.
    virtual int32_t GetImportPageImageCountH(TRuzuvAduDoc& /*doc*/, int32_t /*key*/) { return 0; }
    virtual bool GetImportPageImageH(TRuzuvAduDoc& /*doc*/, int32_t /*key*/, int32_t /*index*/,
                                     PageImage& /*out*/, uint32_t& /*objNum*/) {
        return false;
    }
    virtual int32_t GetActivePageLocalImageCountH(TRuzuvAduDoc& /*doc*/) { return 0; }
    virtual bool GetActivePageLocalImageH(TRuzuvAduDoc& /*doc*/, int32_t /*index*/, PageImage& /*out*/,
                                          uint32_t& /*objNum*/) {
        return false;
    }
    virtual int32_t GetImportPageFormCountH(TRuzuvAduDoc& /*doc*/, int32_t /*key*/) { return 0; }
    virtual bool GetImportPageFormH(TRuzuvAduDoc& /*doc*/, int32_t /*key*/, int32_t /*index*/,
                                    PageForm& /*out*/) {
        return false;
    }
    // The appearances of the displayed annotations that came with a page,
    // in drawing order: a page of the open import file when importFile is
    // set, else a document page with the imported pages and templates it
    // draws.
    virtual void GetPageAnnotAppearancesH(TRuzuvAduDoc& /*doc*/, int32_t /*page*/, bool /*importFile*/,
                                          std::vector<PageAnnotAppearance>& /*out*/) {}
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

// The image and form readers above; each clears its outputs first and gives
// 0 or false without a renderer. They sit in a namespace of their own, as
// the renderer's own readers of forms carry the same names.
namespace render_seam {

int32_t GetImportPageImageCountH(TRuzuvAduDoc& doc, int32_t key);
bool GetImportPageImageH(TRuzuvAduDoc& doc, int32_t key, int32_t index, PageImage& out, uint32_t& objNum);
int32_t GetActivePageLocalImageCountH(TRuzuvAduDoc& doc);
bool GetActivePageLocalImageH(TRuzuvAduDoc& doc, int32_t index, PageImage& out, uint32_t& objNum);
int32_t GetImportPageFormCountH(TRuzuvAduDoc& doc, int32_t key);
bool GetImportPageFormH(TRuzuvAduDoc& doc, int32_t key, int32_t index, PageForm& out);
void GetPageAnnotAppearancesH(TRuzuvAduDoc& doc, int32_t page, bool importFile,
                              std::vector<PageAnnotAppearance>& out);

}  // namespace render_seam

}  // namespace zorva
