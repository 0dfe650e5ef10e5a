// Templates: opening, closing, editing, deleting and placing form XObjects.

#include "capi/export_frame.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Returned by pdfGetTemplHandle when the table has no template.
constexpr int32_t kNoTemplate = static_cast<int32_t>(0xFBFFFF65u);

template <class Body>
int32_t DocBool(void* pdf, Body&& body) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(body(doc)); });
}

double BoxSide(void* pdf, int32_t handle, bool width) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        const int32_t index = doc.Part<GraphicsResources>().FindTemplateAnyH(handle);
        if (index < 0) return 0.0;
        const TemplateEntry& t = doc.Part<GraphicsResources>().graphics.templates[index];
        return width ? t.Width() : t.Height();
    });
}

}  // namespace

ZORVA_API int32_t pdfBeginTemplate(void* pdf, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().BeginTemplate(width, height);
    });
}

ZORVA_API int32_t pdfBeginTemplateEx(void* pdf, const double* box, const double* matrix) {
    if (!box) return 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().BeginTemplateEx(box[0], box[1], box[2], box[3],
                                                             matrix != nullptr, matrix);
    });
}

ZORVA_API int32_t pdfEndTemplate(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& doc) { return doc.Part<GraphicsResources>().EndCaptureH(); });
}

ZORVA_API int32_t pdfDeleteTemplate(void* pdf, int32_t handle) {
    return DocBool(pdf,
                   [&](TRuzuvAduDoc& doc) { return doc.Part<GraphicsResources>().DeleteTemplateH(handle); });
}

ZORVA_API int32_t pdfDeleteTemplateEx(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.Part<GraphicsResources>().DeleteTemplateIdx(index));
    });
}

ZORVA_API int32_t pdfEditTemplate(void* pdf, int32_t index) {
    return DocBool(
        pdf, [&](TRuzuvAduDoc& doc) { return doc.Part<GraphicsResources>().EditTemplateByIndex(index); });
}

ZORVA_API int32_t pdfEditTemplate2(void* pdf, int32_t handle) {
    return DocBool(
        pdf, [&](TRuzuvAduDoc& doc) { return doc.Part<GraphicsResources>().EditTemplateByHandle(handle); });
}

ZORVA_API int32_t pdfBeginPageTemplate(void* pdf, const char* name) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().BeginPageTemplateH(BytesFromHost(name));
    });
}

ZORVA_API int32_t pdfAutoTemplate(void* pdf, int32_t handle, double x, double y, double width,
                                  double height) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().AddAutoTemplate(handle, x, y, width, height);
    });
}

ZORVA_API int32_t pdfGetTemplHandle(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        const auto& list = doc.Part<GraphicsResources>().graphics.templates;
        return list.empty() || list.back().handle == 0 ? kNoTemplate : list.back().handle;
    });
}

ZORVA_API double pdfGetTemplWidth(void* pdf, int32_t handle) { return BoxSide(pdf, handle, true); }

ZORVA_API double pdfGetTemplHeight(void* pdf, int32_t handle) { return BoxSide(pdf, handle, false); }

ZORVA_API int32_t pdfMarkTemplateAsWatermark(void* pdf, int32_t handle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().MarkTemplateAsWatermarkH(handle);
    });
}

ZORVA_API int32_t pdfSetTemplBBox(void* pdf, int32_t handle, int32_t reserved, const double* box) {
    (void)reserved;
    if (!box) return 0;
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().SetTemplBBoxH(handle, box[0], box[1], box[2], box[3]);
    });
}

ZORVA_API int32_t pdfPlaceTemplate(void* pdf, int32_t handle, double x, double y, double width,
                                   double height) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().PlaceTemplateH(handle, x, y, width, height);
    });
}

ZORVA_API int32_t pdfPlaceTemplateEx(void* pdf, int32_t handle, double x, double y, double width,
                                     double height) {
    return pdfPlaceTemplate(pdf, handle, x, y, width, height);
}

ZORVA_API int32_t pdfPlaceTemplByMatrix(void* pdf, int32_t handle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().PlaceTemplateH(handle, 0, 0, 0, 0);
    });
}
