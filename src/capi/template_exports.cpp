// Templates: opening, closing, editing, deleting and placing form XObjects.

#include "capi/export_frame.h"
#include "document/drawing_checks.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "forms/signature_fields.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Returned by pdfGetTemplHandle when the table has no template.
constexpr int32_t kNoTemplate = static_cast<int32_t>(0xFBFFFF65u);

// Runs a yes-or-no body on the document and turns its answer into the host's integer with ApiBool.
// The Refuse functions report and then answer false, so a body can be written as "done ||
// Refuse...": the refusal runs only when the work failed, and its false becomes the answer.
template <class Body>
int32_t DocBool(void* pdf, Body&& body) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(body(doc)); });
}

// Lets an export that does not answer a bool refuse in a single return statement. The report is
// made while the second argument is evaluated; its value is dropped and the failure value is
// passed through.
template <class R>
R Refused(R failure, bool /*reported*/) {
    return failure;
}

// Serves both size exports; width selects the side and op is the name used in a refusal. 0 is the
// answer for an unknown handle.
double BoxSide(void* pdf, int32_t handle, bool width, const char* op) {
    return WithDoc(pdf, 0.0, [&](TRuzuvAduDoc& doc) {
        // Searches with FindTemplateAnyH, not the FindTemplateH that placing and editing use. A
        // negative index must be turned away before it is used on the list below.
        const int32_t index = doc.Part<GraphicsResources>().FindTemplateAnyH(handle);
        if (index < 0) return Refused(0.0, RefuseHandle(doc, op));
        const TemplateEntry& t = doc.Part<GraphicsResources>().graphics.templates[index];
        return width ? t.Width() : t.Height();
    });
}

// A template that can be opened again for drawing: authored here, alive.
bool Editable(const TemplateEntry& t) { return t.authored && t.canvas && !t.deleted; }

// Places a template on the current surface, telling why it cannot be.
bool Place(TRuzuvAduDoc& doc, int32_t handle, double x, double y, double width, double height,
           const char* op) {
    GraphicsResources& res = doc.Part<GraphicsResources>();
    // The order of the checks matters: numbers, then page, then handle. Once these have passed, a
    // false from PlaceTemplateH has one cause left, and the message at the end names it.
    if (!AllFit({x, y, width, height})) return RefuseInvalid(doc, op);
    if (!doc.content.open || !doc.CurrentPagePtr()) return RefuseNoPage(doc, op);
    if (res.FindTemplateH(handle) < 0) return RefuseHandle(doc, op);
    // What is left is a template that would draw itself.
    return res.PlaceTemplateH(handle, x, y, width, height) ||
           Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "A template cannot be placed inside itself!");
}

}  // namespace

ZORVA_API int32_t pdfBeginTemplate(void* pdf, double width, double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Sizes are checked before anything is opened, so a refused call leaves no template
        // behind.
        if (!AllFit({width, height})) return Refused(0, RefuseInvalid(doc, "BeginTemplate"));
        return doc.Part<GraphicsResources>().BeginTemplate(width, height);
    });
}

ZORVA_API int32_t pdfBeginTemplateEx(void* pdf, const double* box, const double* matrix) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The box is required and must hold four numbers; the matrix may be null and otherwise
        // holds six. Each null test stands before the reads it guards and relies on short-circuit
        // evaluation.
        if (!box || !AllFit({box[0], box[1], box[2], box[3]}) ||
            (matrix && !AllFit({matrix[0], matrix[1], matrix[2], matrix[3], matrix[4], matrix[5]})))
            return Refused(0, RefuseInvalid(doc, "BeginTemplateEx"));
        return doc.Part<GraphicsResources>().BeginTemplateEx(box[0], box[1], box[2], box[3],
                                                             matrix != nullptr, matrix);
    });
}

ZORVA_API int32_t pdfEndTemplate(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& doc) {
        // A signature template asked for a validation mark gets it while
        // it is still the canvas being drawn on.
        if (!doc.content.canvasStack.empty()) AppendSigValidationMark(doc);
        // A false from EndCaptureH is told to the host as a state error: there was no template to
        // end.
        return doc.Part<GraphicsResources>().EndCaptureH() ||
               Refuse(doc, kErrNoOpenPage, kErrClassState, "EndTemplate", "No open template!");
    });
}

ZORVA_API int32_t pdfDeleteTemplate(void* pdf, int32_t handle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        return doc.Part<GraphicsResources>().DeleteTemplateH(handle) || RefuseHandle(doc, "DeleteTemplate");
    });
}

// Deletes by position in the list, whereas pdfDeleteTemplate takes a handle. It calls WithDoc
// itself because its answer goes through ApiBool1, not through the ApiBool that DocBool applies.
ZORVA_API int32_t pdfDeleteTemplateEx(void* pdf, int32_t index) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return ApiBool1(doc.Part<GraphicsResources>().DeleteTemplateIdx(index) ||
                        RefuseInvalid(doc, "DeleteTemplateEx"));
    });
}

ZORVA_API int32_t pdfEditTemplate(void* pdf, int32_t index) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        const auto& list = doc.Part<GraphicsResources>().graphics.templates;
        // The negative test comes before the cast to size_t, and both range tests before
        // list[index] is read. A template that exists but is not Editable is refused like a bad
        // index.
        if (index < 0 || static_cast<size_t>(index) >= list.size() || !Editable(list[index]))
            return RefuseInvalid(doc, "EditTemplate");
        return doc.Part<GraphicsResources>().EditTemplateByIndex(index);
    });
}

ZORVA_API int32_t pdfEditTemplate2(void* pdf, int32_t handle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        GraphicsResources& res = doc.Part<GraphicsResources>();
        const int32_t index = res.FindTemplateH(handle);
        // The same rule as in pdfEditTemplate, but reported as a bad handle, since a handle is
        // what the host passed.
        if (index < 0 || !Editable(res.graphics.templates[index])) return RefuseHandle(doc, "EditTemplate2");
        return res.EditTemplateByHandle(handle);
    });
}

ZORVA_API int32_t pdfBeginPageTemplate(void* pdf, const char* name) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        // A false is told as a missing page.
        return doc.Part<GraphicsResources>().BeginPageTemplateH(BytesFromHost(name)) ||
               RefuseNoPage(doc, "BeginPageTemplate");
    });
}

ZORVA_API int32_t pdfAutoTemplate(void* pdf, int32_t handle, double x, double y, double width,
                                  double height) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        // With the numbers checked first, a false from AddAutoTemplate can be put down to the
        // handle.
        if (!AllFit({x, y, width, height})) return RefuseInvalid(doc, "AutoTemplate");
        return doc.Part<GraphicsResources>().AddAutoTemplate(handle, x, y, width, height) ||
               RefuseHandle(doc, "AutoTemplate");
    });
}

ZORVA_API int32_t pdfGetTemplHandle(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        const auto& list = doc.Part<GraphicsResources>().graphics.templates;
        // Emptiness is tested first because back() on an empty list is undefined. Only the last
        // entry is looked at: if its handle is 0, the answer is kNoTemplate even when earlier
        // entries have handles.
        return list.empty() || list.back().handle == 0 ? kNoTemplate : list.back().handle;
    });
}

ZORVA_API double pdfGetTemplWidth(void* pdf, int32_t handle) {
    return BoxSide(pdf, handle, true, "GetTemplWidth");
}

ZORVA_API double pdfGetTemplHeight(void* pdf, int32_t handle) {
    return BoxSide(pdf, handle, false, "GetTemplHeight");
}

ZORVA_API int32_t pdfMarkTemplateAsWatermark(void* pdf, int32_t handle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        // Needs an open document but, unlike Place, no current page.
        if (!doc.content.open) return RefuseNoDocument(doc, "MarkTemplateAsWatermark");
        return doc.Part<GraphicsResources>().MarkTemplateAsWatermarkH(handle) ||
               RefuseHandle(doc, "MarkTemplateAsWatermark");
    });
}

ZORVA_API int32_t pdfSetTemplBBox(void* pdf, int32_t handle, int32_t reserved, const double* box) {
    (void)reserved;
    return DocBool(pdf, [&](TRuzuvAduDoc& doc) {
        // All four numbers are required, so a null box is refused and does not reset anything.
        if (!box || !AllFit({box[0], box[1], box[2], box[3]})) return RefuseInvalid(doc, "SetTemplBBox");
        return doc.Part<GraphicsResources>().SetTemplBBoxH(handle, box[0], box[1], box[2], box[3]) ||
               RefuseHandle(doc, "SetTemplBBox");
    });
}

ZORVA_API int32_t pdfPlaceTemplate(void* pdf, int32_t handle, double x, double y, double width,
                                   double height) {
    return DocBool(
        pdf, [&](TRuzuvAduDoc& doc) { return Place(doc, handle, x, y, width, height, "PlaceTemplate"); });
}

// Does the same as pdfPlaceTemplate; only the name in a refusal differs.
ZORVA_API int32_t pdfPlaceTemplateEx(void* pdf, int32_t handle, double x, double y, double width,
                                     double height) {
    return DocBool(
        pdf, [&](TRuzuvAduDoc& doc) { return Place(doc, handle, x, y, width, height, "PlaceTemplateEx"); });
}

ZORVA_API int32_t pdfPlaceTemplByMatrix(void* pdf, int32_t handle) {
    // Takes no position or size from the host, so zeros are passed for all four. The checks for a
    // page, a valid handle and a template placed inside itself still apply.
    return DocBool(pdf,
                   [&](TRuzuvAduDoc& doc) { return Place(doc, handle, 0, 0, 0, 0, "PlaceTemplByMatrix"); });
}
