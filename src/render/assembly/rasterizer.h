#pragma once

// The rasterizer object: one bitmap, the host's or its own, bound to a
// document whose current page it renders whenever the bitmap is attached
// or resized.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/zorva_memory.h"

namespace zorva {

class TRuzuvAduDoc;

class ZorvaRasterizer final : public ZObject {
public:
    ~ZorvaRasterizer() override;

    // A registered rasterizer on the host's buffer, rendered once; null when
    // the document handle names no document or the bitmap is unusable
    // (reason in why).
    static ZorvaRasterizer* Create(const void* docHandle, uint8_t* buffer, int32_t width, int32_t height,
                                   int32_t stride, int32_t format, std::string& why);
    // The same with a white bitmap of its own, top-down and packed.
    static ZorvaRasterizer* CreateOwn(const void* docHandle, int32_t width, int32_t height, int32_t format,
                                      std::string& why);
    // Unregisters and destroys the rasterizer a handle names; false when it
    // names none.
    static bool Delete(const void* handle);

    // A failed attach keeps the bitmap it had.
    bool AttachImageBuffer(uint8_t* buffer, int32_t width, int32_t height, int32_t stride);
    bool ResizeBitmap(int32_t width, int32_t height);
    void Abort() { abortNext = true; }
    void SetMinLineWidth(float width) { minLineWidth = width; }
    void SetScreenRes(uint32_t dpi) { screenRes = dpi; }

    // Renders the document's current page into the bitmap.
    void RenderPage0();
    // Shows the bitmap in a device context through the platform hook.
    void BlitToDC(uint64_t dc, int32_t x, int32_t y) const;
    // The bitmap as packed RGB rows from the top; empty without one.
    std::string PackedRgb() const;

    uint8_t* bits = nullptr;
    uint32_t bmWidth = 0;
    uint32_t bmHeight = 0;
    int32_t bmStride = 0;
    int32_t bmFormat = 0;
    // The document is found through its handle at each render, so a
    // rasterizer that outlives its document draws nothing instead of
    // reaching freed memory.
    const void* docHandle = nullptr;
    std::vector<uint8_t> ownBits;
    // Bytes of the host's buffer as it was handed in; a resize must fit.
    uint64_t hostBytes = 0;
    bool abortNext = false;
    float minLineWidth = 0;
    uint32_t screenRes = 0;
    // The packed copy the last ResolveRasterizer handed out.
    std::string rgbView;

private:
    ZorvaRasterizer() = default;
    static ZorvaRasterizer* Register(ZorvaRasterizer* made);
};

// The rasterizer a handle names, or null.
ZorvaRasterizer* FindRasterizer(const void* handle);

}  // namespace zorva
