// Display formats of form fields: the scripts built in field_formats.cpp go
// into the dictionary of a created or imported field.

#include "forms/number_formats.h"

#include "document/doc.h"
#include "forms/field_formats.h"
#include "forms/form_fields.h"

namespace zorva {

bool SetNumberFormatH(TRuzuvAduDoc& doc, uint32_t field, int32_t grouping, uint32_t decimals,
                      int32_t negative, const char* currency, bool prepend) {
    IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(field);
    if (!dict) return false;
    SetFieldFormatActions(
        *dict, NumberFormatScripts(grouping, decimals, negative, currency ? currency : "", prepend));
    return true;
}

bool SetDateTimeFormatH(TRuzuvAduDoc& doc, uint32_t field, int32_t dateKind) {
    IPtr<IPdfDict> dict = doc.Part<FormFields>().ResolveFieldDictH(field);
    if (!dict) return false;
    SetFieldFormatActions(*dict, DateFormatScripts(dateKind));
    return true;
}

}  // namespace zorva
