#include "images/page_render_seam.h"

#include <atomic>

namespace zorva {

namespace {

std::atomic<RenderHooks*> g_hooks{nullptr};

}  // namespace

void InstallRenderHooks(RenderHooks* hooks) { g_hooks.store(hooks, std::memory_order_release); }

RenderHooks* InstalledRenderHooks() { return g_hooks.load(std::memory_order_acquire); }

std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc& doc) {
    if (RenderHooks* hooks = InstalledRenderHooks()) {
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

std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                            int32_t pixelWidth, int32_t pixelHeight, RenderResources& bundle,
                            const RenderView& view) {
    if (RenderHooks* hooks = InstalledRenderHooks())
        return hooks->RenderPageToRGB(content, pageWidth, pageHeight, pixelWidth, pixelHeight, bundle, view);
    return {};
}

bool ResolveRasterizer(const void* handle, RasterizerPixels& pixels) {
    pixels = RasterizerPixels{};
    if (RenderHooks* hooks = InstalledRenderHooks()) return hooks->ResolveRasterizer(handle, pixels);
    return false;
}

}  // namespace zorva
