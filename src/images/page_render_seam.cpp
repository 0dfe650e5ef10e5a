/*
 * Passes rendering requests to a replaceable set of hooks held in one process-wide pointer. Each
 * forwarding function loads the pointer once, calls the matching hook if one is installed and
 * otherwise gives an empty result. Functions with output parameters for pixels, images, forms or
 * appearances reset them before forwarding, so old contents do not survive a call without hooks.
 * The hooks are not owned, so they must outlive every call that may still be using them.
 */
#include "images/page_render_seam.h"

#include <atomic>

namespace zorva {

namespace {

std::atomic<RenderHooks*> g_hooks{nullptr};

}  // namespace

// The release store pairs with the acquire load in InstalledRenderHooks: a thread that sees the
// pointer also sees the hooks object as it was set up before installation.
void InstallRenderHooks(RenderHooks* hooks) { g_hooks.store(hooks, std::memory_order_release); }

RenderHooks* InstalledRenderHooks() { return g_hooks.load(std::memory_order_acquire); }

std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc& doc) {
    if (RenderHooks* hooks = InstalledRenderHooks()) {
        // A null bundle from the hook falls through to an empty one, so callers can dereference
        // the result without a check.
        if (auto bundle = hooks->BuildRenderResources(doc)) return bundle;
    }
    return std::make_unique<RenderResources>();
}

void AddImportPageResources(TRuzuvAduDoc& doc, int32_t pageIndex, uint32_t mask, RenderResources& bundle,
                            std::string& content, bool modifiable) {
    if (RenderHooks* hooks = InstalledRenderHooks())
        hooks->AddImportPageResources(doc, pageIndex, mask, bundle, content, modifiable);
}

void AddWorkingTemplates(TRuzuvAduDoc& doc, RenderResources& bundle, std::string& content, bool modifiable,
                         int32_t pageIndex) {
    if (RenderHooks* hooks = InstalledRenderHooks())
        hooks->AddWorkingTemplates(doc, bundle, content, modifiable, pageIndex);
}

// An empty string means no picture; RenderPageInBands treats it as a failed strip.
std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                            int32_t pixelWidth, int32_t pixelHeight, RenderResources& bundle,
                            const RenderView& view) {
    if (RenderHooks* hooks = InstalledRenderHooks())
        return hooks->RenderPageToRGB(content, pageWidth, pageHeight, pixelWidth, pixelHeight, bundle, view);
    return {};
}

bool ResolveRasterizer(const void* handle, RasterizerPixels& pixels) {
    // Resets the buffer pointer and sizes, so a caller reusing the structure does not keep a view
    // of an earlier rasterizer.
    pixels = RasterizerPixels{};
    if (RenderHooks* hooks = InstalledRenderHooks()) return hooks->ResolveRasterizer(handle, pixels);
    return false;
}

namespace render_seam {

int32_t GetImportPageImageCountH(TRuzuvAduDoc& doc, int32_t key) {
    if (RenderHooks* hooks = InstalledRenderHooks()) return hooks->GetImportPageImageCountH(doc, key);
    return 0;
}

bool GetImportPageImageH(TRuzuvAduDoc& doc, int32_t key, int32_t index, PageImage& out, uint32_t& objNum) {
    // Cleared here because the hooks are promised empty outputs and need not reset them on
    // failure.
    out = PageImage{};
    objNum = 0;
    if (RenderHooks* hooks = InstalledRenderHooks())
        return hooks->GetImportPageImageH(doc, key, index, out, objNum);
    return false;
}

int32_t GetActivePageLocalImageCountH(TRuzuvAduDoc& doc) {
    if (RenderHooks* hooks = InstalledRenderHooks()) return hooks->GetActivePageLocalImageCountH(doc);
    return 0;
}

bool GetActivePageLocalImageH(TRuzuvAduDoc& doc, int32_t index, PageImage& out, uint32_t& objNum) {
    out = PageImage{};
    objNum = 0;
    if (RenderHooks* hooks = InstalledRenderHooks())
        return hooks->GetActivePageLocalImageH(doc, index, out, objNum);
    return false;
}

int32_t GetImportPageFormCountH(TRuzuvAduDoc& doc, int32_t key) {
    if (RenderHooks* hooks = InstalledRenderHooks()) return hooks->GetImportPageFormCountH(doc, key);
    return 0;
}

bool GetImportPageFormH(TRuzuvAduDoc& doc, int32_t key, int32_t index, PageForm& out) {
    out = PageForm{};
    if (RenderHooks* hooks = InstalledRenderHooks()) return hooks->GetImportPageFormH(doc, key, index, out);
    return false;
}

void GetPageAnnotAppearancesH(TRuzuvAduDoc& doc, int32_t page, bool importFile,
                              std::vector<PageAnnotAppearance>& out) {
    // Drops the entries of an earlier page, so a reused list does not mix the appearances of two
    // pages.
    out.clear();
    if (RenderHooks* hooks = InstalledRenderHooks())
        hooks->GetPageAnnotAppearancesH(doc, page, importFile, out);
}

}  // namespace render_seam

}  // namespace zorva
