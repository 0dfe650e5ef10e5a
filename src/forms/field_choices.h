#pragma once

// The options of combo and list boxes (/Opt): adding, removing, selecting,
// counting, reading and copying them. A created field's /V holds the
// display text of its selection, an imported field's the export value, as
// the file had it. Option texts are compared byte for byte. Changing the
// options or the value of an imported field marks it, so the save draws
// its appearance again.

#include <cstdint>
#include <string>

#include "forms/field_ops.h"

namespace zorva {

class TRuzuvAduDoc;

// Appends [export value, display text]; selected also sets /V to the text.
// A missing /Opt is made.
bool AddValToChoiceField(TRuzuvAduDoc& doc, uint32_t handle, const std::string& expValue,
                         const std::string& text, bool selected, FieldRefusal& why);
// Removes every option with that export value; false when none has it.
bool RemoveFieldChoiceSub(TRuzuvAduDoc& doc, uint32_t handle, const std::string& expValue, FieldRefusal& why);
// Selects option index (from 0) as the value and/or the default value.
bool SetFieldExpValueSelectedH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, bool setValue,
                               bool setDefault, FieldRefusal& why);
// Number of options; 0 none.
uint32_t GetFieldExpValCountH(TRuzuvAduDoc& doc, uint32_t handle);

// One option as stored, with whether the value selects it.
struct ChoiceOption {
    const char* expValue = nullptr;
    const char* text = nullptr;
    int32_t expLength = 0;
    int32_t textLength = 0;
    bool selected = false;
};
bool GetFieldOptPairH(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, ChoiceOption& out, FieldRefusal& why);
// The same option decoded from PDF text into UTF-16.
bool GetFieldChoiceValueW(TRuzuvAduDoc& doc, uint32_t handle, uint32_t index, const char16_t*& expValue,
                          const char16_t*& text, FieldRefusal& why);
// Gives target the options and value of source: share puts the very same
// /Opt array in both fields, otherwise a new array of the same entries.
bool CopyChoiceValuesH(TRuzuvAduDoc& doc, uint32_t source, uint32_t target, bool share, FieldRefusal& why);

}  // namespace zorva
