// Display formats of form fields and the number formats of measures.
//
// Form fields cannot be made yet, so no field handle resolves to a field
// dictionary and the field formats fail until they can; the scripts they
// would write are built in field_formats.cpp.

#include "forms/number_formats.h"

#include "document/doc.h"
#include "forms/field_formats.h"

namespace zorva {

namespace {

IPtr<IPdfDict> FieldDict(const TRuzuvAduDoc&, uint32_t) { return {}; }

}  // namespace

bool SetNumberFormatH(TRuzuvAduDoc& doc, uint32_t field, int32_t grouping, uint32_t decimals,
                      int32_t negative, const char* currency, bool prepend) {
    IPtr<IPdfDict> dict = FieldDict(doc, field);
    if (!dict) return false;
    SetFieldFormatActions(
        *dict, NumberFormatScripts(grouping, decimals, negative, currency ? currency : "", prepend));
    return true;
}

bool SetDateTimeFormatH(TRuzuvAduDoc& doc, uint32_t field, int32_t dateKind) {
    IPtr<IPdfDict> dict = FieldDict(doc, field);
    if (!dict) return false;
    SetFieldFormatActions(*dict, DateFormatScripts(dateKind));
    return true;
}

}  // namespace zorva
