// Annotation editing exports: counts, type and rectangle, deletion, the
// property setters, and the document-wide annotation defaults.

#include <cstdint>
#include <string>
#include <string_view>

#include "annotations/actions.h"
#include "annotations/annot_creators.h"
#include "annotations/annot_queries.h"
#include "annotations/annot_setters.h"
#include "annotations/annotations.h"
#include "capi/annot_text.h"
#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// A setter answered false: either no annotation has the handle, or the
// annotation exists and the setter refused the value for the reason given.
int32_t SetterRefused(TRuzuvAduDoc& doc, std::string_view op, uint32_t annot, std::string_view reason) {
    // The lookup runs only after the setter has failed, so it can tell the two causes apart: no
    // record for the handle goes to BadHandle, while a record that is found means the value was
    // turned down, and reason is recorded under kErrInvalidValue.
    if (!doc.Part<Annotations>().FindAnnotH(annot)) return BadHandle(doc, op);
    Refuse(doc, kErrInvalidValue, kErrClassArgument, op, reason);
    return 0;
}

// The frame of a setter export: set(doc) runs the setter; success answers
// `success` (-1, or 1 for the property setters), failure says why.
template <class Set>
int32_t SetAnnot(void* pdf, uint32_t annot, int32_t success, std::string_view reason, Set&& set,
                 const char* exportName = __builtin_FUNCTION()) {
    // __builtin_FUNCTION() as a default argument is evaluated at the call site, so exportName
    // holds the name of the calling function. The text helpers below take the same default and
    // pass it on. Without that, SetAnnot would see the name of the helper and not that of the
    // export.
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) -> int32_t {
            // The name is turned into an operation name only on failure. The reason was fixed
            // before the setter ran, so it cannot say which of several arguments was refused.
            if (set(doc)) return success;
            return SetterRefused(doc, OperationName(exportName), annot, reason);
        },
        exportName);
}

// Shared by most of the plain setters. A setter with a narrower condition, such as the dash
// pattern or the quad points, passes its own text instead.
constexpr std::string_view kInvalidValue = "Invalid value!";
constexpr std::string_view kNoSuchKey = "Invalid property index!";

// C is char for the A exports and uint16_t for the W exports. The two differ only in which
// AnnotText conversion the pointer type selects, so a change here reaches both.
template <class C>
int32_t SetString(void* pdf, uint32_t annot, int32_t key, const C* text,
                  const char* exportName = __builtin_FUNCTION()) {
    return SetAnnot(
        pdf, annot, -1, kInvalidValue,
        [&](TRuzuvAduDoc& doc) { return SetAnnotStringH2(doc, annot, key, AnnotText(text)); }, exportName);
}

// Works like SetString without a key. exportName has to be handed on here too, or errors would
// carry the helper's name.
template <class C>
int32_t SetSubject(void* pdf, uint32_t annot, const C* text, const char* exportName = __builtin_FUNCTION()) {
    return SetAnnot(
        pdf, annot, -1, kInvalidValue,
        [&](TRuzuvAduDoc& doc) { return SetAnnotSubjectH(doc, annot, AnnotText(text)); }, exportName);
}

// The string properties keep 8-bit text; of UTF-16 the low byte of each unit.
template <class C>
int32_t SetStrProperty(void* pdf, uint32_t annot, int32_t key, const C* text,
                       const char* exportName = __builtin_FUNCTION()) {
    // Success is 1 here and not -1, in line with the integer and double property setters. Hosts
    // may compare with the exact number, so the two conventions must not be mixed.
    return SetAnnot(
        pdf, annot, 1, kNoSuchKey,
        [&](TRuzuvAduDoc& doc) { return SetAnnotStrPropH(doc, annot, key, NarrowText(text)); }, exportName);
}

}  // namespace

// Queued imports are taken into the table before the loop. Otherwise the count would leave out
// annotations that are still waiting, and it would change after a later call had drained the
// queue.
ZORVA_API int32_t pdfGetAnnotCount(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (AnnotDrainDue(doc)) ImportPendingAnnotations(doc, 0);
        // A deleted record still counts; one only taken off its page does
        // not, unless it came from an import file.
        int32_t count = 0;
        // A record counts when one of the three conditions holds. With four records, one on page 2
        // and three on page -1 of which one is deleted, one imported and one neither, the result
        // is 3.
        for (const Annot& a : doc.Part<Annotations>().table)
            if (a.page >= 0 || a.imported || a.deleted) ++count;
        return count;
    });
}

// Counts by page number alone: the deleted and imported flags play no part, and this body starts
// no import of its own, unlike pdfGetAnnotCount. The two totals therefore need not agree, even for
// a document of one page.
ZORVA_API int32_t pdfGetPageAnnotCount(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        const int32_t page = doc.content.currentPage;
        // Without an open page the answer must come before the loop. Records are matched by
        // equality, so a current page of -1 would otherwise count the records that are on no page.
        if (page < 0) return 0;
        int32_t count = 0;
        for (const Annot& a : doc.Part<Annotations>().table)
            if (a.page == page) ++count;
        return count;
    });
}

// An unknown handle has -1 as its answer, apart from the 0 given for other failures. pdfGetAnnotEx
// relies on the same query being negative for such a handle.
ZORVA_API int32_t pdfGetAnnotType(void* pdf, uint32_t annot) {
    return WithDoc(pdf, 0, OnBadHandle{-1}, [&](TRuzuvAduDoc& doc) { return GetAnnotTypeH(doc, annot); });
}

// rect must have room for four doubles.
ZORVA_API int32_t pdfGetAnnotBBox(void* pdf, uint32_t annot, double* rect) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "GetAnnotBBox";
        if (!rect) return BadValue(doc, op);
        // The box is read into a local array first, so the caller's rect stays as it was when the
        // handle is refused.
        std::array<double, 4> r{};
        if (!GetAnnotBBoxH(doc, annot, r)) return BadHandle(doc, op);
        for (size_t i = 0; i < r.size(); ++i) rect[i] = r[i];
        return -1;
    });
}

// The deletion is tried first and the cause looked up only when it fails. A deleted record stays
// in the table and its handle still resolves, so a failed deletion with a handle that is found
// means the annotation was deleted before.
ZORVA_API int32_t pdfDeleteAnnotation(void* pdf, uint32_t annot) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "DeleteAnnotation";
        Annotations& annots = doc.Part<Annotations>();
        if (annots.DeleteAnnotH(annot)) return -1;
        if (!annots.FindAnnotH(annot)) return BadHandle(doc, op);
        return WrongState(doc, op, "The annotation was deleted already!");
    });
}

ZORVA_API int32_t pdfDeleteAnnotationFromPage(void* pdf, int32_t pageNum, uint32_t annot) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view op = "DeleteAnnotationFromPage";
        Annotations& annots = doc.Part<Annotations>();
        // Pages are numbered from 1. In a document of three pages, 1 to 3 pass while 0 and 4 are
        // refused. The lower bound is tested first, so the casts to unsigned types see positive
        // numbers only. A wrong page is reported before the handle is looked at.
        if (pageNum < 1 || static_cast<size_t>(pageNum) > doc.content.pages.size()) {
            RefusePage(doc, op);
            return 0;
        }
        // On failure a handle that resolves is taken to mean that the annotation exists but sits
        // on another page or on none.
        if (annots.DeleteAnnotFromPageH(static_cast<uint32_t>(pageNum), annot)) return -1;
        if (!annots.FindAnnotH(annot)) return BadHandle(doc, op);
        return WrongState(doc, op, "The annotation is not on that page!");
    });
}

// For an annotation of another type, or a 3D one without a template, nothing changes and the call
// still answers -1. Only an unknown handle is an error.
ZORVA_API int32_t pdfResetAnnotAP(void* pdf, uint32_t annot) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        Annot* a = doc.Part<Annotations>().FindAnnotH(annot);
        if (!a) return BadHandle(doc, "ResetAnnotAP");
        // Only a 3D annotation's appearance is made again from its model.
        if (AnnotTypeOf(*a) == ZORVA_ANNOT_3D && a->apTemplate > 0) {
            doc.Part<GraphicsResources>().DeleteTemplateH(a->apTemplate);
            // The handle must be cleared once its template is gone. The test for a value above 0
            // then skips the deletion on a second call, which would otherwise pass the same
            // template handle to DeleteTemplateH again.
            a->apTemplate = -1;
        }
        return -1;
    });
}

// The range of style is not tested here. As in the setters that follow, the H function judges the
// value, and SetAnnot turns its false into a message.
ZORVA_API int32_t pdfSetAnnotBorderStyle(void* pdf, uint32_t annot, int32_t style) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotBorderStyleH(doc, annot, style); });
}

ZORVA_API int32_t pdfSetAnnotBorderEffect(void* pdf, uint32_t annot, int32_t intensity) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotBorderEffectH(doc, annot, intensity); });
}

ZORVA_API int32_t pdfSetAnnotBorderWidth(void* pdf, uint32_t annot, double width) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotBorderWidthH(doc, annot, width); });
}

// The colour space argument has no effect: color reaches the setter as given, and pdfGetAnnotColor
// reports colour space 0 in return. colorType selects which of the annotation's colours is meant.
ZORVA_API int32_t pdfSetAnnotColor(void* pdf, uint32_t annot, int32_t colorType, int32_t /*colorSpace*/,
                                   uint32_t color) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotColorTypeH(doc, annot, colorType, color); });
}

// Takes no handle and acts on the current annotation, so the only failure to report is that this
// annotation is gone. The cast keeps the bit pattern of flags. pdfSetAnnotFlagsEx does the same
// job for a given handle.
ZORVA_API int32_t pdfSetAnnotFlags(void* pdf, int32_t flags) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (SetAnnotFlagsCur(doc, static_cast<uint32_t>(flags))) return -1;
        return WrongState(doc, "SetAnnotFlags", "The current annotation no longer exists!");
    });
}

ZORVA_API int32_t pdfSetAnnotFlagsEx(void* pdf, uint32_t annot, int32_t flags) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotFlagsH(doc, annot, flags); });
}

ZORVA_API int32_t pdfSetAnnotHighlightMode(void* pdf, uint32_t annot, int32_t mode) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotHighlightModeH(doc, annot, mode); });
}

ZORVA_API int32_t pdfSetAnnotIcon(void* pdf, uint32_t annot, int32_t icon) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotIconH(doc, annot, icon); });
}

// A null dash is passed on with count 0 whatever the caller said: null with a count of 3 reaches
// the setter as null and 0. The count therefore never promises elements behind a null pointer.
ZORVA_API int32_t pdfSetAnnotLineDashPattern(void* pdf, uint32_t annot, const float* dash, uint32_t count) {
    return SetAnnot(pdf, annot, -1, "The dash pattern must not be null!",
                    [&](TRuzuvAduDoc& doc) { return SetAnnotLineDashH(doc, annot, dash, dash ? count : 0); });
}

ZORVA_API int32_t pdfSetAnnotLineEndStyle(void* pdf, uint32_t annot, int32_t start, int32_t end) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotLineEndStyleH(doc, annot, start, end); });
}

ZORVA_API int32_t pdfSetAnnotOpacity(void* pdf, uint32_t annot, double opacity) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotOpacityH(doc, annot, opacity); });
}

// A value other than 0 opens the annotation, so the host may pass 1 or -1 for true.
ZORVA_API int32_t pdfSetAnnotOpenState(void* pdf, uint32_t annot, int32_t open) {
    return SetAnnot(pdf, annot, -1, kInvalidValue,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotOpenStateH(doc, annot, open != 0); });
}

ZORVA_API int32_t pdfConvToFreeTextCallout(void* pdf, uint32_t annot, int32_t lineEnd, float pointX,
                                           float pointY, float kneeLength) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) -> int32_t {
        constexpr std::string_view op = "ConvToFreeTextCallout";
        // The three numbers are tested before the annotation is touched, so a bad coordinate is
        // reported as a bad value even when the handle is wrong too.
        if (!IsPdfCoordinate(pointX) || !IsPdfCoordinate(pointY) || !IsPdfCoordinate(kneeLength))
            return BadValue(doc, op);
        // lineEnd comes first in the export but last in this call. Its type converts silently to
        // and from float, so swapped arguments would still compile.
        if (ConvToFreeTextCalloutH(doc, annot, pointX, pointY, kneeLength, lineEnd)) return -1;
        return SetterRefused(doc, op, annot, "The annotation is not a free text!");
    });
}

ZORVA_API int32_t pdfSetAnnotOrFieldDate(void* pdf, uint32_t handle, int32_t isField, int32_t dateKind,
                                         uint32_t value) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        constexpr std::string_view op = "SetAnnotOrFieldDate";
        // Fields are refused before the handle is looked up, which is why the setter gets a
        // constant false: from here on, handle can only mean an annotation.
        if (isField != 0) return WrongState(doc, op, "Form fields take no date here!");
        if (SetAnnotOrFieldDateH(doc, handle, false, dateKind, value)) return -1;
        return SetterRefused(doc, op, handle, kInvalidValue);
    });
}

// Neither points nor count is looked at here, and a refusal by the setter is reported with this
// one reason.
ZORVA_API int32_t pdfSetAnnotQuadPoints(void* pdf, uint32_t annot, const float* points, uint32_t count) {
    return SetAnnot(pdf, annot, -1, "At least one point is required!",
                    [&](TRuzuvAduDoc& doc) { return SetAnnotQuadPointsH(doc, annot, points, count); });
}

// C is deduced from text. exportName is left out on purpose, so that its default takes the name of
// this export.
ZORVA_API int32_t pdfSetAnnotStringA(void* pdf, uint32_t annot, int32_t key, const char* text) {
    return SetString(pdf, annot, key, text);
}

ZORVA_API int32_t pdfSetAnnotStringW(void* pdf, uint32_t annot, int32_t key, const uint16_t* text) {
    return SetString(pdf, annot, key, text);
}

ZORVA_API int32_t pdfSetAnnotSubjectA(void* pdf, uint32_t annot, const char* text) {
    return SetSubject(pdf, annot, text);
}

ZORVA_API int32_t pdfSetAnnotSubjectW(void* pdf, uint32_t annot, const uint16_t* text) {
    return SetSubject(pdf, annot, text);
}

// Like the other property setters this answers 1 on success, and a failure with a valid handle is
// reported as an unknown key.
ZORVA_API int32_t pdfSetAnnotIntProperty(void* pdf, uint32_t annot, int32_t key, int32_t value) {
    return SetAnnot(pdf, annot, 1, kNoSuchKey,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotIntPropH(doc, annot, key, value); });
}

ZORVA_API int32_t pdfSetAnnotDblProperty(void* pdf, uint32_t annot, int32_t key, double value) {
    return SetAnnot(pdf, annot, 1, kNoSuchKey,
                    [&](TRuzuvAduDoc& doc) { return SetAnnotDblPropH(doc, annot, key, value); });
}

ZORVA_API int32_t pdfSetAnnotStrPropertyA(void* pdf, uint32_t annot, int32_t key, const char* text) {
    return SetStrProperty(pdf, annot, key, text);
}

// Calls the helper and not the A export, so an error is reported under this function's own name.
ZORVA_API int32_t pdfSetAnnotStrProperty(void* pdf, uint32_t annot, int32_t key, const char* text) {
    return SetStrProperty(pdf, annot, key, text);
}

ZORVA_API int32_t pdfSetAnnotStrPropertyW(void* pdf, uint32_t annot, int32_t key, const uint16_t* text) {
    return SetStrProperty(pdf, annot, key, text);
}

// Sets a default of the document and touches no existing annotation. The number is stored without
// a range test, and the getter hands it back after a cast.
ZORVA_API int32_t pdfSetLinkHighlightMode(void* pdf, int32_t mode) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.settings.linkHighlightMode = mode;
        return -1;
    });
}

ZORVA_API int32_t pdfGetLinkHighlightMode(void* pdf) {
    return WithDoc(pdf, 0,
                   [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.linkHighlightMode); });
}

ZORVA_API int32_t pdfSetBorderStyle(void* pdf, int32_t style) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.settings.borderStyle = style;
        return -1;
    });
}

ZORVA_API int32_t pdfGetBorderStyle(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return static_cast<int32_t>(doc.settings.borderStyle); });
}

// Kept in doc.misc, apart from the link and border defaults in doc.settings.
ZORVA_API int32_t pdfSetIconColor(void* pdf, uint32_t color) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        doc.misc.iconColor = color;
        return -1;
    });
}

// The failure value is 0u, so WithDoc returns the colour's unsigned type. A result of 0 can thus
// mean a failure or a stored colour of 0.
ZORVA_API uint32_t pdfGetIconColor(void* pdf) {
    return WithDoc(pdf, 0u, [&](TRuzuvAduDoc& doc) { return doc.misc.iconColor; });
}

ZORVA_API int32_t pdfGetActionCount(void* pdf) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return doc.Part<Actions>().ActionCount(); });
}

// objKind decides what objHandle refers to. Both are passed on unchecked, so GetObjActionCountFor
// alone answers for a wrong pair.
ZORVA_API int32_t pdfGetObjActionCount(void* pdf, int32_t objKind, uint32_t objHandle) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        return doc.Part<Actions>().GetObjActionCountFor(objKind, objHandle);
    });
}
