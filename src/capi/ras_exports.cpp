// The rasterizer object's exports: handle checks and results only; the
// object itself is render/rasterizer.

#include <string>

#include "capi/export_frame.h"
#include "document/error_codes.h"
#include "render/rasterizer.h"
#include "render/render_hooks.h"
#include "zorva/ras.h"

using namespace zorva;

namespace {

// The rasterizer a handle names; a null, unknown or other-class handle is
// none, and no ras* export tells a channel about it.
template <class R, class Body>
R WithRasterizer(const void* handle, R failure, Body&& body) noexcept {
    return Guarded(failure, [&]() -> R {
        ZorvaRasterizer* ras = FindRasterizer(handle);
        if (!ras) return failure;
        return body(*ras);
    });
}

template <class Body>
void WithRasterizerVoid(const void* handle, Body&& body) noexcept {
    WithRasterizer(handle, 0, [&](ZorvaRasterizer& ras) {
        body(ras);
        return 0;
    });
}

// Creation answers null for a handle that is no document, and tells the
// document why it refused anything else.
template <class Make>
void* Create(void* pdf, std::string_view op, Make&& make) noexcept {
    return WithDoc(pdf, static_cast<void*>(nullptr), [&](TRuzuvAduDoc& doc) -> void* {
        EnsureRenderer();
        std::string why;
        ZorvaRasterizer* ras = make(why);
        if (!ras) {
            Refuse(doc, kErrInvalidValue, kErrClassArgument, op, why);
            return nullptr;
        }
        return ras->Handle();
    });
}

}  // namespace

ZORVA_API void* rasCreateRasterizer(void* pdf, uint64_t, uint8_t* buffer, int32_t width, int32_t height,
                                    int32_t stride, int32_t format) {
    return Create(pdf, "CreateRasterizer", [&](std::string& why) {
        return ZorvaRasterizer::Create(pdf, buffer, width, height, stride, format, why);
    });
}

ZORVA_API void* rasCreateRasterizerEx(void* pdf, uint64_t dc, int32_t width, int32_t height, int32_t format) {
    return Create(pdf, "CreateRasterizerEx", [&](std::string& why) {
        ZorvaRasterizer* ras = ZorvaRasterizer::CreateOwn(pdf, width, height, format, why);
        if (ras && dc != 0) ras->BlitToDC(dc, 0, 0);
        return ras;
    });
}

ZORVA_API void rasDeleteRasterizer(void** handle) {
    Guarded(0, [&] {
        if (!handle) return 0;
        ZorvaRasterizer::Delete(*handle);
        *handle = nullptr;
        return 0;
    });
}

ZORVA_API int32_t rasAttachImageBuffer(void* ras, uint64_t, uint8_t* buffer, int32_t width, int32_t height,
                                       int32_t stride) {
    return WithRasterizer(ras, 0, [&](ZorvaRasterizer& r) {
        EnsureRenderer();
        return r.AttachImageBuffer(buffer, width, height, stride) ? -1 : 0;
    });
}

ZORVA_API int32_t rasResizeBitmap(void* ras, uint64_t, int32_t width, int32_t height) {
    return WithRasterizer(ras, 0, [&](ZorvaRasterizer& r) {
        EnsureRenderer();
        return r.ResizeBitmap(width, height) ? -1 : 0;
    });
}

ZORVA_API void rasAbort(void* ras) {
    WithRasterizerVoid(ras, [](ZorvaRasterizer& r) { r.Abort(); });
}

ZORVA_API void rasRedraw(void* ras, uint64_t dc, int32_t x, int32_t y) {
    WithRasterizerVoid(ras, [&](ZorvaRasterizer& r) { r.BlitToDC(dc, x, y); });
}

ZORVA_API void rasSetMinLineWidth2(void* ras, float width) {
    WithRasterizerVoid(ras, [&](ZorvaRasterizer& r) { r.SetMinLineWidth(width); });
}

ZORVA_API void rasSetScreenRes(void* ras, uint32_t dpi) {
    WithRasterizerVoid(ras, [&](ZorvaRasterizer& r) { r.SetScreenRes(dpi); });
}
