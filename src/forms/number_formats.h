#pragma once

// Display formats of the document's form fields.

#include <cstdint>

namespace zorva {

class TRuzuvAduDoc;

// Gives a field the number or date format scripts; false when the handle
// names no field.
bool SetNumberFormatH(TRuzuvAduDoc& doc, uint32_t field, int32_t grouping, uint32_t decimals,
                      int32_t negative, const char* currency, bool prepend);
bool SetDateTimeFormatH(TRuzuvAduDoc& doc, uint32_t field, int32_t dateKind);

}  // namespace zorva
