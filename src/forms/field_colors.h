#pragma once

// Field colours: background and border in the widget's /MK (BG, BC), text
// in the colour operators of its /DA. Colours are packed RGB: red in bits
// 0..7, green 8..15, blue 16..23.

#include <cstdint>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

// Which colour of a field: 0 background, 1 border, 2 text.
enum TFieldColorKind : int32_t {
    kFieldColorBack = 0,
    kFieldColorBorder = 1,
    kFieldColorText = 2,
};

// The colour space GetFieldColorH reports for every colour it read: the
// colour itself is always converted to RGB.
inline constexpr int32_t kFieldColorSpaceReported = 3;

// The colours last given to the current-field setters. They belong to the
// document object, not to one document: a reset keeps them.
class FieldColorMemory final : public DocComponent {
public:
    explicit FieldColorMemory(TRuzuvAduDoc&) {}
    uint32_t back = 0;
    uint32_t border = 0;
    uint32_t text = 0;
};

// Both outputs are 0 first; true when the colour was found and readable
// (space then reads 3).
bool GetFieldColorH(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind, int32_t& space, uint32_t& color);
// False for an unknown handle or kind, nothing changed. Text colour
// rewrites /DA as "font size Tf r g b rg", dropping earlier colour
// operators. An imported text or choice field is marked for a new
// appearance at save.
bool SetFieldColorH(TRuzuvAduDoc& doc, uint32_t handle, int32_t kind, uint32_t color);
// Three reals, each component / 255.
IPtr<IPdfArray> FieldColorArray(uint32_t color);
// Remember the colour and give it to the field created last, if any.
bool SetFieldBackColorCur(TRuzuvAduDoc& doc, uint32_t color);
bool SetFieldBorderColorCur(TRuzuvAduDoc& doc, uint32_t color);
bool SetFieldTextColorCur(TRuzuvAduDoc& doc, uint32_t color);

}  // namespace zorva
