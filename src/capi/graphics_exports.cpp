// Shadings, patterns, extended graphics states, soft masks and
// transparency groups.

#include <cstddef>
#include <cstring>
#include <vector>

#include "capi/export_frame.h"
#include "document/drawing_checks.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "images/image_table.h"
#include "zorva/pdf.h"

using namespace zorva;

// Checks the host's arguments and passes them to GraphicsResources, which keeps what it creates
// under integer handles. A create call returns a handle, and later calls look it up before they
// use it. Applying a shading, pattern or graphics state also needs a current surface, whereas
// changing a graphics state does not. Failure values differ between exports, so each refusal
// states its own. The asserts pin the layout of the record that hosts fill for a new graphics
// state.
static_assert(sizeof(ZorvaExtGState) == 120);
static_assert(offsetof(ZorvaExtGState, softMaskNone) == 48);
static_assert(offsetof(ZorvaExtGState, softMask) == 56);

namespace {

// 0 and 1 are values; anything else leaves the field unset.
int32_t FlagOrUnset(int32_t v) { return v == 0 || v == 1 ? v : -1; }

// Reports the refusal and gives the export's failure value.
template <class R>
R Refused(R failure, bool /*reported*/) {
    // The refusal is written as the unused argument, so it has already run when this body starts.
    // That lets a caller report an error and return its failure value in one statement.
    return failure;
}

// Shared by the three sample exports, which differ only in the setter they pass as a member
// pointer and in the name used for refusals.
int32_t SetSamples(void* pdf, int32_t handle, const uint8_t* data, int32_t length,
                   bool (GraphicsResources::*setter)(int32_t, const std::vector<uint8_t>&), const char* op) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        GraphicsResources& res = doc.Part<GraphicsResources>();
        // Refusing lengths below 2 also rules out zero and negative ones, so data + length further
        // down always ends after data.
        if (!data || length < 2) return Refused(0, RefuseInvalid(doc, op));
        if (res.FindGSByHandle(handle) < 0) return Refused(0, RefuseHandle(doc, op));
        // The samples are copied into a vector, so the setter works on the library's own copy and
        // not on the host's buffer.
        return ApiBool((res.*setter)(handle, std::vector<uint8_t>(data, data + length)));
    });
}

// A resource is drawn on the current surface; without one there is nothing
// to draw on.
bool HaveSurface(TRuzuvAduDoc& doc, const char* op) {
    // RefuseNoPage runs only when there is no surface, so callers just return their failure value
    // and report nothing more.
    return doc.CurrentSurface() != nullptr || RefuseNoPage(doc, op);
}

}  // namespace

ZORVA_API int32_t pdfCreateAxialShading(void* pdf, uint32_t startColor, uint32_t endColor,
                                        int32_t extendStart, int32_t extendEnd, double sx, double sy,
                                        double ex, double ey) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        if (!AllFit({sx, sy, ex, ey})) return Refused(-1, RefuseInvalid(doc, "CreateAxialShading"));
        // The geometry goes first and the colours follow, the reverse of the export's own order;
        // keep this in mind when changing either list.
        return doc.Part<GraphicsResources>().CreateAxialShadingH(sx, sy, ex, ey, startColor, endColor,
                                                                 extendStart != 0, extendEnd != 0);
    });
}

ZORVA_API int32_t pdfCreateRadialShading(void* pdf, uint32_t startColor, uint32_t endColor,
                                         int32_t extendStart, int32_t extendEnd, double sx, double sy,
                                         double sr, double ex, double ey, double er) {
    return WithDoc(pdf, -1, [&](TRuzuvAduDoc& doc) {
        // PDF radii are never negative.
        if (!AllFit({sx, sy, ex, ey}) || !FitsNonNegative(sr) || !FitsNonNegative(er))
            return Refused(-1, RefuseInvalid(doc, "CreateRadialShading"));
        return doc.Part<GraphicsResources>().CreateRadialShadingH(sx, sy, sr, ex, ey, er, startColor,
                                                                  endColor, extendStart != 0, extendEnd != 0);
    });
}

ZORVA_API int32_t pdfApplyShading(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The handle is checked before the surface, so a bad handle without an open page is
        // reported as a bad handle.
        if (doc.Part<GraphicsResources>().FindShByHandle(handle) < 0)
            return Refused(0, RefuseHandle(doc, "ApplyShading"));
        if (!HaveSurface(doc, "ApplyShading")) return 0;
        return ApiBool(doc.Part<GraphicsResources>().ApplyShadingH(handle));
    });
}

ZORVA_API int32_t pdfBeginPattern(void* pdf, int32_t paintType, int32_t tilingType, double width,
                                  double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!AllFit({width, height})) return Refused(0, RefuseInvalid(doc, "BeginPattern"));
        // Opens a capture that pdfEndPattern has to close. The result is passed to the host
        // unchanged.
        return doc.Part<GraphicsResources>().BeginCapturedPatternH(paintType, tilingType, width, height);
    });
}

ZORVA_API int32_t pdfEndPattern(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& doc) {
        // The refusal runs only when EndCaptureH returns false, so a successful end reports
        // nothing.
        return ApiBool(doc.Part<GraphicsResources>().EndCaptureH() ||
                       Refuse(doc, kErrNoOpenPage, kErrClassState, "EndPattern", "No open pattern!"));
    });
}

ZORVA_API int32_t pdfCreateStdPattern(void* pdf, int32_t style, uint32_t lineColor, uint32_t backColor,
                                      double lineWidth, double distance) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The cast lets one comparison cover both ends of the range: styles 0 to 5 pass, and -1
        // becomes 4294967295 and is refused. A refusal here answers -1, not the 0 given to
        // WithDoc.
        if (static_cast<uint32_t>(style) > 5 || !AllFit({lineWidth, distance}))
            return Refused(-1, RefuseInvalid(doc, "CreateStdPattern"));
        return doc.Part<GraphicsResources>().CreateStdPatternH(style, lineWidth, distance, lineColor,
                                                               backColor);
    });
}

ZORVA_API int32_t pdfApplyPattern(void* pdf, uint32_t handle, uint32_t mode, uint32_t color) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The handle arrives unsigned but the lookup takes int32_t. Values from 2147483648 up do
        // not fit, hence a checked conversion and not a plain cast.
        const int32_t h = CheckedCast<int32_t>(handle);
        if (doc.Part<GraphicsResources>().FindPatByHandle(h) < 0)
            return Refused(0, RefuseHandle(doc, "ApplyPattern"));
        if (!HaveSurface(doc, "ApplyPattern")) return 0;
        // Only mode 1 is passed on as 1; any other value, such as 2, becomes 0.
        return ApiBool(doc.Part<GraphicsResources>().ApplyPatternH(h, mode == 1 ? 1 : 0, color));
    });
}

ZORVA_API int32_t pdfCreateExtGState(void* pdf, const ZorvaExtGState* gs) {
    // -1 stands for a bad handle or record here; any other failure is 0.
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) {
        if (!gs) return Refused(-1, RefuseInvalid(doc, "CreateExtGState"));
        // A number out of range answers 0, while the missing record above answers -1.
        if (!AllFit({gs->fillAlpha, gs->strokeAlpha, gs->flatness, gs->smoothness}))
            return Refused(0, RefuseInvalid(doc, "CreateExtGState"));
        // Intents 0 to 3 pass as they are. A value of 4 or more becomes -1, the same mark
        // FlagOrUnset uses for a field left unset.
        const int32_t intent = gs->renderingIntent < 4 ? gs->renderingIntent : -1;
        // alphaIsShape and softMaskNone have no unset state, so any nonzero value sets them. The
        // fields that go through FlagOrUnset keep three states: 0, 1 and -1, with a 2 turned into
        // -1.
        const int32_t handle = doc.Part<GraphicsResources>().CreateExtGStateH(
            gs->fillAlpha, gs->strokeAlpha, gs->blendMode, gs->alphaIsShape != 0, gs->softMaskNone != 0,
            FlagOrUnset(gs->fillOverprint), FlagOrUnset(gs->strokeOverprint), FlagOrUnset(gs->overprintMode),
            FlagOrUnset(gs->strokeAdjustment), FlagOrUnset(gs->textKnockout), intent, gs->flatness,
            gs->smoothness);
        // Without a new state there is nothing to attach a soft mask to, so failure leaves here
        // with 0.
        if (handle <= 0) return 0;
        // A softMask of 0 means no mask. Otherwise the low 32 bits are taken as the handle, so
        // 0x100000005 selects handle 5. The copy needs the new state's handle and therefore
        // follows its creation.
        if (gs->softMask != 0)
            doc.Part<GraphicsResources>().CopySoftMaskGroup(handle,
                                                            static_cast<int32_t>(gs->softMask & 0xFFFFFFFFu));
        return handle;
    });
}

ZORVA_API int32_t pdfSetExtGState(void* pdf, int32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (doc.Part<GraphicsResources>().FindGSByHandle(handle) < 0)
            return Refused(0, RefuseHandle(doc, "SetExtGState"));
        // Making a state current acts on the surface, so one must exist, unlike in the calls below
        // that only edit the state.
        if (!HaveSurface(doc, "SetExtGState")) return 0;
        return ApiBool(doc.Part<GraphicsResources>().SetExtGStateH(handle));
    });
}

ZORVA_API int32_t pdfSetExtGStatePrepress(void* pdf, int32_t handle, int32_t transfer, int32_t blackGen,
                                          int32_t undercolor, int32_t halftone) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (doc.Part<GraphicsResources>().FindGSByHandle(handle) < 0)
            return Refused(0, RefuseHandle(doc, "SetExtGStatePrepress"));
        return ApiBool(doc.Part<GraphicsResources>().SetExtGStatePrepressH(handle, transfer, blackGen,
                                                                           undercolor, halftone));
    });
}

// The handle must name an existing graphics state, so the state is created first and its sample
// functions are added afterwards.
ZORVA_API int32_t pdfSetTransferFunction(void* pdf, int32_t handle, const uint8_t* data, int32_t length) {
    return SetSamples(pdf, handle, data, length, &GraphicsResources::SetTransferFunctionH,
                      "SetTransferFunction");
}

ZORVA_API int32_t pdfSetBlackGenFunction(void* pdf, int32_t handle, const uint8_t* data, int32_t length) {
    return SetSamples(pdf, handle, data, length, &GraphicsResources::SetBlackGenFunctionH,
                      "SetBlackGenFunction");
}

ZORVA_API int32_t pdfSetUndercolorRemovalFunction(void* pdf, int32_t handle, const uint8_t* data,
                                                  int32_t length) {
    return SetSamples(pdf, handle, data, length, &GraphicsResources::SetUndercolorRemovalFunctionH,
                      "SetUndercolorRemovalFunction");
}

ZORVA_API int32_t pdfSetHalftone(void* pdf, int32_t handle, int32_t spotFunction, double frequency,
                                 double angle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (doc.Part<GraphicsResources>().FindGSByHandle(handle) < 0)
            return Refused(0, RefuseHandle(doc, "SetHalftone"));
        // FitsNonNegative lets 0 through, so a frequency of 0 is refused separately. The angle has
        // to pass only the coordinate test.
        if (!FitsNonNegative(frequency) || frequency == 0 || !IsPdfCoordinate(angle))
            return Refused(0, RefuseInvalid(doc, "SetHalftone"));
        return ApiBool(doc.Part<GraphicsResources>().SetHalftoneH(handle, frequency, angle, spotFunction));
    });
}

ZORVA_API int32_t pdfCreateSoftMask(void* pdf, int32_t templateHandle, int32_t maskType, uint32_t backdrop) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // The mask is built from a template, so the template must exist before this call.
        if (doc.Part<GraphicsResources>().FindTemplateH(templateHandle) < 0)
            return Refused(0, RefuseHandle(doc, "CreateSoftMask"));
        // Only maskType 1 selects the true case; every other value is treated alike.
        const int32_t handle =
            doc.Part<GraphicsResources>().CreateSoftMaskGSH(templateHandle, maskType == 1, backdrop);
        // Zero and negative results are folded into 0, so the host has one failure value to test
        // for.
        return handle > 0 ? handle : 0;
    });
}

ZORVA_API int32_t pdfBeginTransparencyGroup(void* pdf, int32_t isolated, int32_t knockout, int32_t colorSpace,
                                            double x1, double y1, double x2, double y2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // All four corner values are checked before the group is opened, so a refused call starts
        // no group.
        if (!AllFit({x1, y1, x2, y2})) return Refused(0, RefuseInvalid(doc, "BeginTransparencyGroup"));
        return doc.Part<GraphicsResources>().BeginTransparencyGroupH(x1, y1, x2, y2, isolated != 0,
                                                                     knockout != 0, colorSpace);
    });
}

ZORVA_API int32_t pdfSetColorMask(void* pdf, int32_t image, const int32_t* values, uint32_t count) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!values || count == 0) return Refused(0, RefuseInvalid(doc, "SetColorMask"));
        ImageTable& table = doc.Part<ImageTable>();
        const ImageEntry* entry = table.FindImageH(image);
        if (!entry) return Refused(0, RefuseHandle(doc, "SetColorMask"));
        // The count is checked before the host's array is read, so a count
        // far beyond what the image can use never reads past its values.
        if (static_cast<int64_t>(count) != int64_t{2} * entry->components)
            return Refused(0, Refuse(doc, kErrInvalidValue, kErrClassArgument, "SetColorMask",
                                     "The mask needs a minimum and a maximum per colour component!"));
        // The values are copied into a vector of exactly count entries, which by now equals twice
        // the component count.
        if (!table.SetColorMaskH(image, std::vector<int32_t>(values, values + count)))
            return Refused(0, RefuseHandle(doc, "SetColorMask"));
        return -1;
    });
}
