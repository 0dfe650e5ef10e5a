#pragma once

// How a field's widget looks, apart from its colours and font: border
// style and width (/BS), rotation and captions (/MK), highlighting (/H),
// text alignment (/Q) and the rectangle (/Rect). Also the shared helpers
// the colour and font operations use to find and change those entries.

#include <cstdint>
#include <string>

#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

// Border styles (/BS /S): S, B, I, U, D.
enum TFieldBorderStyle : int32_t {
    kBorderSolid = 0,
    kBorderBeveled = 1,
    kBorderInset = 2,
    kBorderUnderline = 3,
    kBorderDashed = 4,
};

// Highlight modes (/H): N, I, O, P, T.
enum TFieldHighlightMode : int32_t {
    kHighlightNone = 0,
    kHighlightInvert = 1,
    kHighlightOutline = 2,
    kHighlightPush = 3,
    kHighlightToggle = 4,
};

// Caption entries of /MK: CA, RC, AC; any other kind reads CA.
enum TFieldCaptionKind : int32_t {
    kCaptionNormal = 0,
    kCaptionRollover = 1,
    kCaptionAlternate = 2,
};

// The dictionary that holds a field's widget entries, and whether its
// values may be references into the imported-object pool.
struct FieldLook {
    IPtr<IPdfDict> dict;  // null: the handle names no field
    bool imported = false;
    explicit operator bool() const { return static_cast<bool>(dict); }
};

// A created field's own widget dictionary (a field that became a group
// keeps only its field entries in the group, its looks stay on the widget),
// else the dictionary ResolveFieldDictH gives.
FieldLook FieldLookOf(TRuzuvAduDoc& doc, uint32_t handle);

// A value of the look's dictionary with a reference of an imported field
// followed through the pool; created fields hold no pool references.
IPtr<IPdfObj> LookValue(TRuzuvAduDoc& doc, const FieldLook& look, const IPtr<IPdfObj>& value);

// The sub-dictionary under key for reading: null when absent or not a
// dictionary.
IPtr<IPdfDict> LookSubDict(TRuzuvAduDoc& doc, const FieldLook& look, const std::string& key);

// The sub-dictionary under key for changing, created when missing or not a
// dictionary. One an imported file shares by reference may belong to
// other widgets as well, so the field gets its own copy of it in place of
// the reference; it is never replaced by an empty one.
IPtr<IPdfDict> B15SubDict(TRuzuvAduDoc& doc, const FieldLook& look, const std::string& key);

// After a change of colour, font, border, alignment or rectangle: an
// imported text or choice field gets a new appearance at save.
void MarkFieldLookChanged(TRuzuvAduDoc& doc, uint32_t handle);

// Getters answer 0 for an unknown handle; setters false (nothing changed).
int32_t GetFieldBorderStyleH(TRuzuvAduDoc& doc, uint32_t handle);
bool SetFieldBorderStyleH(TRuzuvAduDoc& doc, uint32_t handle, int32_t style);
double GetFieldBorderWidthH(TRuzuvAduDoc& doc, uint32_t handle);
bool SetFieldBorderWidthH(TRuzuvAduDoc& doc, uint32_t handle, double width);
int32_t GetFieldOrientationH(TRuzuvAduDoc& doc, uint32_t handle);
bool SetFieldOrientationH(TRuzuvAduDoc& doc, uint32_t handle, int32_t orientation);
int32_t GetFieldHighlightModeH(TRuzuvAduDoc& doc, uint32_t handle);
bool SetFieldHighlightModeH(TRuzuvAduDoc& doc, uint32_t handle, int32_t mode);
// Inherited from parent fields for imported fields.
int32_t GetFieldTextAlignH(TRuzuvAduDoc& doc, uint32_t handle);
bool SetFieldTextAlignH(TRuzuvAduDoc& doc, uint32_t handle, int32_t align);

// The caption's bytes as stored (PDFDocEncoding or marked UTF-16BE);
// empty when absent.
std::string GetFieldCaptionBytes(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind);
// The caption in the document's returned-text buffers, valid until the
// next call that fills the same buffer; an empty caption leaves the buffer
// alone and answers a constant empty text. The UTF-16 form decodes the PDF
// text.
const char* GetFormFieldCaptionA(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind);
const char16_t* GetFormFieldCaptionW(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind);

// /Rect as stored, in the page's PDF space; false (all 0) without an array
// of four or more entries.
bool GetFieldRectOut(TRuzuvAduDoc& doc, uint32_t handle, double& x1, double& y1, double& x2, double& y2);
// Writes /Rect in the order given, not normalised.
bool SetFieldBBoxH(TRuzuvAduDoc& doc, uint32_t handle, double x1, double y1, double x2, double y2);

}  // namespace zorva
