// Field property exports: colours, border, rotation, highlighting,
// alignment, rectangle and captions of a field's widget, and the colours
// remembered for the field created last. A handle that names no field and
// a value no file can hold are refused with their reason.

#include <cstdint>

#include "capi/export_frame.h"
#include "capi/refusal.h"
#include "capi/text_checks.h"
#include "document/doc.h"
#include "document/error_codes.h"
#include "forms/field_appearance_chars.h"
#include "forms/field_colors.h"
#include "forms/form_fields.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Resolves the handle through the document's FormFields part and reduces the outcome to yes or no.
// Get, Caption and the colour exports use it to tell a handle that names no field from a field
// that merely lacks the property.
bool Known(TRuzuvAduDoc& doc, uint32_t field) {
    return static_cast<bool>(doc.Part<FormFields>().ResolveFieldDictH(field));
}

// Reads a property of a field that must exist.
template <class R, class Read>
R Get(void* pdf, uint32_t field, const char* op, R failure, Read&& read, const char* exportName) {
    // R is deduced from the failure argument, and the reader's result is converted to it. The same
    // failure value goes to the frame and to the refusal, so the host sees one value for both.
    return WithDoc(
        pdf, failure,
        [&](TRuzuvAduDoc& doc) -> R {
            // This runs before read, so a reader passed to Get may rely on the handle naming a
            // field and need not check it again.
            if (!Known(doc, field)) return BadHandle(doc, op, failure);
            return read(doc);
        },
        exportName);
}

// Changes a property: -1, or 0 with the reason.
template <class Write>
int32_t Set(void* pdf, const char* op, Write&& write, const char* exportName) {
    // No Known check comes first here. The bool from write alone decides the outcome, so a writer
    // passed to this helper has to return false when the handle names no field.
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            // The lambda declares no return type, so both returns must agree: BadHandle without a
            // failure argument has to yield the same int type as -1.
            if (!write(doc)) return BadHandle(doc, op);
            return -1;
        },
        exportName);
}

// The function pointer chooses which remembered colour is written. No field handle is involved, so
// unlike Set this has no refusal path: once set has run, the answer is -1.
int32_t SetCurrent(void* pdf, bool (*set)(TRuzuvAduDoc&, uint32_t), uint32_t color, const char* exportName) {
    return WithDoc(
        pdf, 0,
        [&](TRuzuvAduDoc& doc) {
            set(doc, color);
            return -1;
        },
        exportName);
}

// C is char for the A getters and uint16_t for the W getters. A handle that names no field answers
// an empty text, while null is the failure value given to the frame.
template <class C>
const C* Caption(void* pdf, uint32_t field, int32_t kind, const char* op, const char* exportName) {
    return WithDoc(
        pdf, static_cast<const C*>(nullptr),
        [&](TRuzuvAduDoc& doc) -> const C* {
            // The size of C selects the branch at compile time and the other one is dropped. An
            // ordinary if would compile both, and returning a char pointer where const uint16_t*
            // is declared is an error.
            if constexpr (sizeof(C) == 1) {
                if (!Known(doc, field)) return BadHandle<const C*>(doc, op, "");
                return GetFormFieldCaptionA(doc, field, kind);
            } else {
                // Static, because the host receives the address and reads it after this call has
                // returned. The single zero unit is an empty UTF-16 text; the literal in the
                // narrow branch lasts just as long.
                static const uint16_t kEmpty[1] = {0};
                if (!Known(doc, field)) return BadHandle<const C*>(doc, op, kEmpty);
                // The cast changes only the pointer type; the units are neither copied nor
                // converted.
                return reinterpret_cast<const uint16_t*>(GetFormFieldCaptionW(doc, field, kind));
            }
        },
        exportName);
}

}  // namespace

// ---- Colours remembered for the field created last ----

ZORVA_API uint32_t pdfGetFieldBackColor(void* pdf) {
    // Reads the document's remembered value and needs no field handle. 0 is also the failure
    // value, so a returned 0 does not by itself prove a failure.
    return WithDoc(pdf, 0u, [](TRuzuvAduDoc& doc) { return doc.Part<FieldColorMemory>().back; });
}

ZORVA_API uint32_t pdfGetFieldBorderColor(void* pdf) {
    return WithDoc(pdf, 0u, [](TRuzuvAduDoc& doc) { return doc.Part<FieldColorMemory>().border; });
}

ZORVA_API uint32_t pdfGetFieldTextColor(void* pdf) {
    return WithDoc(pdf, 0u, [](TRuzuvAduDoc& doc) { return doc.Part<FieldColorMemory>().text; });
}

ZORVA_API int32_t pdfSetFieldBackColor(void* pdf, uint32_t color) {
    // __func__ has to be taken here: inside SetCurrent it would name the helper instead of the
    // export.
    return SetCurrent(pdf, SetFieldBackColorCur, color, __func__);
}

ZORVA_API int32_t pdfSetFieldBorderColor(void* pdf, uint32_t color) {
    return SetCurrent(pdf, SetFieldBorderColorCur, color, __func__);
}

ZORVA_API int32_t pdfSetFieldTextColor(void* pdf, uint32_t color) {
    return SetCurrent(pdf, SetFieldTextColorCur, color, __func__);
}

// ---- Colours of one field ----

ZORVA_API int32_t pdfGetFieldColor(void* pdf, uint32_t field, int32_t kind, int32_t* colorSpace,
                                   uint32_t* color) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        int32_t space = 0;
        uint32_t value = 0;
        // The colour is read first, and the handle and kind are examined only when that fails, to
        // choose the reason.
        const bool found = GetFieldColorH(doc, field, kind, space, value);
        // Written before the outcome is tested, so a failed call also overwrites the host's
        // variables, with whatever the lookup left in these locals, which start at 0. Either
        // pointer may be null.
        if (colorSpace) *colorSpace = space;
        if (color) *color = value;
        if (found) return -1;
        // The handle is judged before the kind, so a call with both wrong is reported as a bad
        // handle.
        if (!Known(doc, field)) return BadHandle(doc, "GetFieldColor");
        // Relies on kFieldColorBack being the lowest kind and kFieldColorText the highest.
        if (kind < kFieldColorBack || kind > kFieldColorText) return BadValue(doc, "GetFieldColor");
        return 0;  // the field has no readable colour of that kind: an answer, not a refusal
    });
}

ZORVA_API int32_t pdfSetFieldColor(void* pdf, uint32_t field, int32_t kind, int32_t /*colorSpace*/,
                                   uint32_t color) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        if (!Known(doc, field)) return BadHandle(doc, "SetFieldColor");
        // The handle has already passed, so a false here is reported as a bad value.
        if (!SetFieldColorH(doc, field, kind, color)) return BadValue(doc, "SetFieldColor");
        return -1;
    });
}

// ---- Border, rotation, highlighting, alignment ----

ZORVA_API int32_t pdfGetFieldBorderStyle(void* pdf, uint32_t field) {
    return Get(
        pdf, field, "GetFieldBorderStyle", 0, [&](TRuzuvAduDoc& doc) { return GetFieldBorderStyleH(doc, field); },
        __func__);
}

ZORVA_API int32_t pdfSetFieldBorderStyle(void* pdf, uint32_t field, int32_t style) {
    // The op text names the call in the refusal without its pdf prefix, while __func__ gives the
    // frame the full export name.
    return Set(
        pdf, "SetFieldBorderStyle", [&](TRuzuvAduDoc& doc) { return SetFieldBorderStyleH(doc, field, style); },
        __func__);
}

ZORVA_API double pdfGetFieldBorderWidth(void* pdf, uint32_t field) {
    // The failure value must be written 0.0. A plain 0 would make R an int, and a width of 1.5
    // would reach the host as 1.
    return Get(
        pdf, field, "GetFieldBorderWidth", 0.0, [&](TRuzuvAduDoc& doc) { return GetFieldBorderWidthH(doc, field); },
        __func__);
}

ZORVA_API int32_t pdfSetFieldBorderWidth(void* pdf, uint32_t field, double width) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // A width that fails the check ends the call before the field is touched, and no bad
        // handle is reported on top.
        if (!CheckTextNumbers(doc, "SetFieldBorderWidth", width)) return 0;
        if (!SetFieldBorderWidthH(doc, field, width)) return BadHandle(doc, "SetFieldBorderWidth");
        return -1;
    });
}

ZORVA_API int32_t pdfGetFieldOrientation(void* pdf, uint32_t field) {
    return Get(
        pdf, field, "GetFieldOrientation", 0, [&](TRuzuvAduDoc& doc) { return GetFieldOrientationH(doc, field); },
        __func__);
}

ZORVA_API int32_t pdfSetFieldOrientation(void* pdf, uint32_t field, int32_t orientation) {
    return Set(
        pdf, "SetFieldOrientation",
        [&](TRuzuvAduDoc& doc) { return SetFieldOrientationH(doc, field, orientation); }, __func__);
}

ZORVA_API int32_t pdfGetFieldHighlightMode(void* pdf, uint32_t field) {
    return Get(
        pdf, field, "GetFieldHighlightMode", 0,
        [&](TRuzuvAduDoc& doc) { return GetFieldHighlightModeH(doc, field); }, __func__);
}

ZORVA_API int32_t pdfSetFieldHighlightMode(void* pdf, uint32_t field, int32_t mode) {
    return Set(
        pdf, "SetFieldHighlightMode",
        [&](TRuzuvAduDoc& doc) { return SetFieldHighlightModeH(doc, field, mode); }, __func__);
}

ZORVA_API int32_t pdfGetFieldTextAlign(void* pdf, uint32_t field) {
    return Get(
        pdf, field, "GetFieldTextAlign", 0, [&](TRuzuvAduDoc& doc) { return GetFieldTextAlignH(doc, field); },
        __func__);
}

ZORVA_API int32_t pdfSetFieldTextAlign(void* pdf, uint32_t field, int32_t align) {
    return Set(
        pdf, "SetFieldTextAlign", [&](TRuzuvAduDoc& doc) { return SetFieldTextAlignH(doc, field, align); },
        __func__);
}

ZORVA_API int32_t pdfSetFieldBBox(void* pdf, uint32_t field, const double* rect) {
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        // Has to come first, since the next line reads rect[0] to rect[3]. The host must supply
        // four doubles.
        if (!rect) return BadValue(doc, "SetFieldBBox");
        // All four numbers are checked together before anything is written, so one bad coordinate
        // cannot leave a half-changed rectangle.
        if (!CheckTextNumbers(doc, "SetFieldBBox", rect[0], rect[1], rect[2], rect[3])) return 0;
        if (!SetFieldBBoxH(doc, field, rect[0], rect[1], rect[2], rect[3])) return BadHandle(doc, "SetFieldBBox");
        return -1;
    });
}

// ---- Captions ----

ZORVA_API const char* pdfGetFormFieldCaptionA(void* pdf, uint32_t field) {
    return Caption<char>(pdf, field, kCaptionNormal, "GetFormFieldCaption", __func__);
}

ZORVA_API const char* pdfGetFormFieldCaption(void* pdf, uint32_t field) {
    return Caption<char>(pdf, field, kCaptionNormal, "GetFormFieldCaption", __func__);
}

ZORVA_API const uint16_t* pdfGetFormFieldCaptionW(void* pdf, uint32_t field) {
    return Caption<uint16_t>(pdf, field, kCaptionNormal, "GetFormFieldCaption", __func__);
}

// Unlike the plain caption getters, which fix the kind at kCaptionNormal, the Ex forms hand on the
// host's kind.
ZORVA_API const char* pdfGetFormFieldCaptionExA(void* pdf, uint32_t field, int32_t kind) {
    return Caption<char>(pdf, field, kind, "GetFormFieldCaptionEx", __func__);
}

ZORVA_API const char* pdfGetFormFieldCaptionEx(void* pdf, uint32_t field, int32_t kind) {
    return Caption<char>(pdf, field, kind, "GetFormFieldCaptionEx", __func__);
}

ZORVA_API const uint16_t* pdfGetFormFieldCaptionExW(void* pdf, uint32_t field, int32_t kind) {
    return Caption<uint16_t>(pdf, field, kind, "GetFormFieldCaptionEx", __func__);
}
