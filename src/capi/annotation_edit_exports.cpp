// Edits of existing annotations: pages, names, positions, link targets,
// appearance templates and streams, flattening, line parameters and ink.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "annotations/annot.h"
#include "annotations/annot_creators.h"
#include "annotations/annot_setters.h"
#include "annotations/annotations.h"
#include "capi/annot_text.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "content/annot_appearances.h"
#include "document/error_codes.h"
#include "forms/form_fields.h"
#include "foundation/checked_int.h"
#include "foundation/pdf_limits.h"
#include "zorva/pdf.h"

using namespace zorva;

// Hosts pass this record as raw memory, so its size and offsets are part of the interface.
// LeaderLineOffset starts at byte 28 and the record ends at 32, which leaves no padding at the
// tail. A changed size would also make pdfSetLineAnnotParms turn away every host that still sends
// 32 in StructSize.
static_assert(sizeof(ZorvaLineAnnotParms) == 32, "the line parameter record is 32 bytes");
static_assert(offsetof(ZorvaLineAnnotParms, Reserved) == 16 &&
                  offsetof(ZorvaLineAnnotParms, LeaderLineLen) == 20 &&
                  offsetof(ZorvaLineAnnotParms, LeaderLineOffset) == 28,
              "the line parameter record keeps its layout");

namespace {

// The method refused: no annotation has the handle, or it has and the value
// or its kind does not fit.
int32_t Refused(TRuzuvAduDoc& doc, std::string_view op, uint32_t handle, std::string_view reason) {
    // The handle is looked up first, so an unknown handle is reported as such even when the value
    // is wrong too.
    if (!doc.Part<Annotations>().FindAnnotH(handle)) return BadHandle(doc, op);
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, reason);
    return 0;
}

// Does not look at the handle: a null pointer is reported even if the handle is unknown. The text
// in what starts the message, as in "Both points must not be null!".
int32_t NullPointer(TRuzuvAduDoc& doc, std::string_view op, std::string_view what) {
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, std::string(what) + " must not be null!");
    return 0;
}

// Shared by the A and W exports; the character type C picks the AnnotText conversion. Both report
// errors under the same method name, without the suffix.
template <class C>
int32_t ChangeName(void* pdf, uint32_t handle, const C* name) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        if (ChangeAnnotNameH(doc, handle, AnnotText(name))) return -1;
        return BadHandle(doc, "ChangeAnnotName");
    });
}

}  // namespace

ZORVA_API int32_t pdfAddAnnotToPage(void* pdf, uint32_t page, uint32_t handle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view op = "AddAnnotToPage";
        // The edit is tried first and the cause sought only after it fails: if the handle is
        // known, the page gets the blame.
        if (doc.Part<Annotations>().AddAnnotToPageH(page, handle)) return -1;
        if (!doc.Part<Annotations>().FindAnnotH(handle)) return BadHandle(doc, op);
        RefusePage(doc, op);
        return 0;
    });
}

ZORVA_API int32_t pdfChangeAnnotNameA(void* pdf, uint32_t handle, const char* name) {
    return ChangeName(pdf, handle, name);
}

ZORVA_API int32_t pdfChangeAnnotNameW(void* pdf, uint32_t handle, const uint16_t* name) {
    return ChangeName(pdf, handle, name);
}

ZORVA_API int32_t pdfChangeAnnotPos(void* pdf, uint32_t handle, double posX, double posY, double width,
                                    double height) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view op = "ChangeAnnotPos";
        // Runs before the edit, so a refused number leaves the annotation as it was. It also comes
        // before any handle check, so a bad number hides an unknown handle.
        if (!IsPdfCoordinate(posX) || !IsPdfCoordinate(posY) || !IsPdfCoordinate(width) ||
            !IsPdfCoordinate(height))
            return BadValue(doc, op);
        if (ChangeAnnotPosH(doc, handle, posX, posY, width, height)) return -1;
        return BadHandle(doc, op);
    });
}

ZORVA_API int32_t pdfChangeLinkAnnot(void* pdf, uint32_t handle, const char* url) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        if (ChangeLinkAnnotH(doc, handle, BytesFromHost(url))) return -1;
        return BadHandle(doc, "ChangeLinkAnnot");
    });
}

ZORVA_API int32_t pdfCreateAnnotAP(void* pdf, uint32_t handle) {
    // The method tells the host about an unknown annotation itself.
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) { return CreateAnnotAPH(doc, handle); });
}

ZORVA_API int32_t pdfFlattenAnnots(void* pdf) {
    // The result of FlattenAnnotsDocH goes to the host as it is, with no mapping to -1 or 0 here.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return FlattenAnnotsDocH(doc); });
}

ZORVA_API int32_t pdfSelectAnnotAPStream(void* pdf, uint32_t handle, int32_t /*reserved*/, int32_t kind,
                                         const char* state, uint32_t* result) {
    // Without a place for the answer the call ends here, before the document is entered and with
    // no error reported. Otherwise the result is cleared at once, so the host reads 0 after any
    // failure.
    if (!result) return 0;
    *result = 0;
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        // Filled in a local first, so the host's variable changes only on success.
        uint32_t objNum = 0;
        if (SelectAnnotAPStreamH(doc, handle, kind, BytesFromHost(state), objNum)) {
            *result = objNum;
            return -1;
        }
        // A handle that names something but has no such stream is an answer.
        if (!doc.Part<Annotations>().FindAnnotH(handle) && !doc.Part<FormFields>().ResolveFieldDictH(handle))
            return BadHandle(doc, "SelectAnnotAPStream");
        // No error is raised here; the host sees 0 both as return value and as object number.
        return 0;
    });
}

ZORVA_API int32_t pdfSetLineAnnotParms(void* pdf, uint32_t handle, int32_t reserved,
                                       const ZorvaLineAnnotParms* parms, double fontSize) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view op = "SetLineAnnotParms";
        if (!parms) return NullPointer(doc, op, "The parameter record");
        // StructSize must match before the other fields are read, since a host with a shorter
        // record would otherwise have memory past its end read. A value of 28, for example, is
        // refused here.
        if (parms->StructSize != static_cast<int32_t>(sizeof(ZorvaLineAnnotParms)))
            return Refused(doc, op, handle, "Invalid structure size!");
        if (!IsPdfCoordinate(fontSize) || !IsPdfCoordinate(parms->CaptionOffsetX) ||
            !IsPdfCoordinate(parms->CaptionOffsetY) || !IsPdfCoordinate(parms->LeaderLineLen) ||
            !IsPdfCoordinate(parms->LeaderLineExt) || !IsPdfCoordinate(parms->LeaderLineOffset))
            return BadValue(doc, op);
        // Any nonzero Caption counts as true. Both reserved values, the argument and the record's
        // field, are handed on unchecked.
        if (SetLineAnnotParmsH(doc, handle, reserved, fontSize, parms->Caption != 0, parms->CaptionOffsetX,
                               parms->CaptionOffsetY, parms->Reserved, parms->LeaderLineLen,
                               parms->LeaderLineExt, parms->LeaderLineOffset))
            return -1;
        return Refused(doc, op, handle, "The annotation is not a line!");
    });
}

ZORVA_API int32_t pdfSetLineAnnotPoints(void* pdf, uint32_t handle, const float* point1,
                                        const float* point2) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view op = "SetLineAnnotPoints";
        if (!point1 || !point2) return NullPointer(doc, op, "Both points");
        // Each point is an array of two floats, and all four numbers must pass before the line is
        // changed.
        if (!IsPdfCoordinate(point1[0]) || !IsPdfCoordinate(point1[1]) || !IsPdfCoordinate(point2[0]) ||
            !IsPdfCoordinate(point2[1]))
            return BadValue(doc, op);
        if (SetLineAnnotPtsH(doc, handle, point1[0], point1[1], point2[0], point2[1])) return -1;
        return Refused(doc, op, handle, "The annotation is not a line!");
    });
}

ZORVA_API int32_t pdfAddInkList(void* pdf, uint32_t handle, const float* points, uint32_t numPoints) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view op = "AddInkList";
        // This test comes before points is read; a null array and a count of 0 or 1 get the same
        // message.
        if (!points || numPoints < 2) {
            if (!doc.Part<Annotations>().FindAnnotH(handle)) return BadHandle(doc, op);
            Refuse(doc, kErrInvalidValue, kErrClassArgument, op, "At least two points are required!");
            return 0;
        }
        // numPoints counts pairs, so 3 points need 6 floats from the host. With a 32-bit size_t, a
        // plain product for 2147483648 points would wrap to 0, leaving an empty buffer while
        // AddInkListH is still told the full count.
        std::vector<double> widened(CheckedMul<size_t>(numPoints, 2));
        for (size_t i = 0; i < widened.size(); ++i) {
            // Each float is widened and tested in one pass; the first bad one ends the call before
            // the annotation is touched.
            widened[i] = points[i];
            if (!IsPdfCoordinate(widened[i])) return BadValue(doc, op);
        }
        // Takes the number of points, not the length of widened, which is twice as large.
        if (AddInkListH(doc, handle, widened.data(), numPoints)) return -1;
        return Refused(doc, op, handle, "The annotation is not an ink annotation!");
    });
}
