/*
 * Connects the render seam of page output to the renderer. The overrides forward to the assembly
 * functions and translate between the two sides: bundles arrive as RenderResources and are cast
 * back to RenderBundle, while decoded images, forms and annotation appearances are moved into the
 * caller's structures. EnsureRenderer puts one shared instance behind the seam and has to run
 * before a caller relies on these hooks.
 */
#include "render/assembly/render_hooks.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "document/doc.h"
#include "images/page_render_seam.h"
#include "render/assembly/annot_placement.h"
#include "render/assembly/build_render_resources.h"
#include "render/assembly/document_page_render.h"
#include "render/assembly/import_page_annots.h"
#include "render/assembly/import_page_assembly.h"
#include "render/assembly/import_page_forms.h"
#include "render/assembly/import_page_images.h"
#include "render/assembly/rasterizer.h"

namespace zorva {

namespace {

// Has no fields: what a call needs comes in through its arguments or is looked up by handle, so
// one instance can serve any number of documents.
class RendererHooks final : public RenderHooks {
public:
    std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc& doc) override {
        // The zorva:: is needed, because inside the class the plain name finds this member and
        // hides the free function. The form hooks below qualify their calls for the same reason.
        return std::make_unique<RenderBundle>(zorva::BuildRenderResources(&doc));
    }

    void AddImportPageResources(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t mask, RenderResources& bundle,
                                std::string& content, bool modifiable) override {
        // The pointer form of the cast yields null for another kind of bundle, and the call then
        // leaves both bundle and content as they were.
        if (auto* b = dynamic_cast<RenderBundle*>(&bundle))
            AddImportPageRenderResources(doc, pageIndex, mask, *b, content, modifiable);
    }

    void AddWorkingTemplates(TRuzuvAduDoc& doc, RenderResources& bundle, std::string& content,
                             bool modifiable, int32_t pageIndex) override {
        if (auto* b = dynamic_cast<RenderBundle*>(&bundle))
            AddWorkingRenderTemplates(doc, *b, content, modifiable, pageIndex);
    }

    std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                                int32_t pixelWidth, int32_t pixelHeight, RenderResources& bundle,
                                const RenderView& view) override {
        // A bundle made before the renderer was installed holds nothing.
        if (const auto* b = dynamic_cast<const RenderBundle*>(&bundle))
            return RenderWithView(content, pageWidth, pageHeight, pixelWidth, pixelHeight, *b, view);
        // The empty bundle is a temporary that lives until the render call has returned.
        return RenderWithView(content, pageWidth, pageHeight, pixelWidth, pixelHeight, RenderBundle{}, view);
    }

    // Readers of a rasterizer's pixels get packed RGB, whatever the bitmap's
    // format; the copy stays with the rasterizer until the next call.
    bool ResolveRasterizer(const void* handle, RasterizerPixels& pixels) override {
        ZorvaRasterizer* ras = FindRasterizer(handle);
        if (!ras) return false;
        ras->rgbView = ras->PackedRgb();
        if (!ras->rgbView.empty()) {
            pixels.buffer = reinterpret_cast<const uint8_t*>(ras->rgbView.data());
            pixels.width = static_cast<int32_t>(ras->bmWidth);
            pixels.height = static_cast<int32_t>(ras->bmHeight);
            // Rows are packed without padding: 101 pixels take 303 bytes, not the 304 of a row
            // aligned to four.
            pixels.stride = pixels.width * 3;
        }
        // True says that the handle was found, not that there are pixels: with an empty view,
        // pixels stays as the caller passed it.
        return true;
    }

    int32_t GetImportPageImageCountH(TRuzuvAduDoc& doc, int32_t key) override {
        return CountImportPageImagesH(doc, key);
    }

    bool GetImportPageImageH(TRuzuvAduDoc& doc, int32_t key, int32_t index, PageImage& out,
                             uint32_t& objNum) override {
        RImage img;
        const bool ok = DecodeImportPageImageH(doc, key, index, img, &objNum);
        // Runs after a failed decode too, so out is overwritten either way and only the return
        // value tells whether it holds an image.
        Hand(img, out);
        return ok;
    }

    int32_t GetActivePageLocalImageCountH(TRuzuvAduDoc& doc) override {
        return CountActivePageLocalImagesH(doc);
    }

    bool GetActivePageLocalImageH(TRuzuvAduDoc& doc, int32_t index, PageImage& out,
                                  uint32_t& objNum) override {
        RImage img;
        const bool ok = DecodeActivePageLocalImageH(doc, index, img, &objNum);
        Hand(img, out);
        return ok;
    }

    int32_t GetImportPageFormCountH(TRuzuvAduDoc& doc, int32_t key) override {
        return zorva::GetImportPageFormCountH(doc, key);
    }

    bool GetImportPageFormH(TRuzuvAduDoc& doc, int32_t key, int32_t index, PageForm& out) override {
        ImportFormOut form;
        const bool ok = zorva::GetImportPageFormH(doc, key, index, form);
        out.name = std::move(form.name);
        out.content = std::move(form.content);
        out.bbox = form.bbox;
        // Copies element by element, so out.matrix must have at least as many elements as
        // form.matrix.
        std::copy(form.matrix.begin(), form.matrix.end(), out.matrix.begin());
        out.isGroup = form.isGroup;
        out.isolated = form.isolated;
        out.knockout = form.knockout;
        out.groupColorSpace = std::move(form.groupColorSpace);
        return ok;
    }

    // The sources are those a render of the page draws the annotations of;
    // an annotation two of them list is read once.
    void GetPageAnnotAppearancesH(TRuzuvAduDoc& doc, int32_t page, bool importFile,
                                  std::vector<PageAnnotAppearance>& out) override {
        std::vector<int32_t> keys;
        if (importFile) {
            // For the import file the page number is itself the key; a negative one leaves the key
            // list empty and nothing is appended.
            if (page >= 0) keys.push_back(page);
        } else {
            RenderSourcePagesForH(doc, page, keys);
        }
        // Declared outside the loop over keys so that repeats are caught across source pages.
        // Identity is the address of the annotation's dictionary, so two equal but separate
        // dictionaries both count.
        std::unordered_set<const void*> seen;
        for (const int32_t key : keys) {
            std::vector<ImportAnnotAPWithRes> listed;
            ListImportPageAnnotAPsH(doc, key, listed);
            for (ImportAnnotAPWithRes& entry : listed) {
                if (!seen.insert(entry.dict).second) continue;
                const std::optional<AppearancePlacement> placed =
                    PlaceAppearanceH(entry.ap.bbox, entry.ap.matrix, entry.ap.rect);
                // An appearance that cannot be placed is dropped without an error, so out may hold
                // fewer entries than were listed.
                if (!placed) continue;
                // The form's matrix first, then the fit onto the rectangle.
                const RMatrix& m = entry.ap.matrix;
                const AppearancePlacement& p = *placed;
                PageAnnotAppearance ap;
                // The fit scales x terms by sx and y terms by sy, then shifts. A matrix of 1 0 0 1
                // 10 20 with sx 2, sy 3, e 5, f 7 gives 2 0 0 3 25 67.
                ap.placement = {m[0] * p.sx, m[1] * p.sy,       m[2] * p.sx,
                                m[3] * p.sy, m[4] * p.sx + p.e, m[5] * p.sy + p.f};
                ap.content = std::move(entry.ap.content);
                ap.resources = std::move(entry.resources);
                ap.pool = entry.pool;
                out.push_back(std::move(ap));
            }
        }
    }

private:
    // Empties img of its name and pixels by moving them, which spares a copy of the pixel data;
    // img is not to be read afterwards.
    static void Hand(RImage& img, PageImage& out) {
        out.name = std::move(img.Name);
        out.width = img.Width;
        out.height = img.Height;
        out.components = img.Components;
        out.pixels = std::move(img.Pixels);
    }
};

}  // namespace

void EnsureRenderer() {
    // Hooks a test put in place stay; only an empty seam gets the renderer.
    static RendererHooks hooks;
    // The seam is given the address of hooks, which is why that object is static: a plain local
    // would be gone once this function returns. Later calls find hooks installed and change
    // nothing.
    if (!InstalledRenderHooks()) InstallRenderHooks(&hooks);
}

}  // namespace zorva
