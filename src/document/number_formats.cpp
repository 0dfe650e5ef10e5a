// Display formats of form fields and the number formats of measures.
//
// Form fields cannot be made yet, so no field handle resolves to a field
// dictionary and the field formats fail until they can; the scripts they
// would write are built in field_formats.cpp.

#include "document/doc.h"
#include "document/field_formats.h"

namespace zorva {

namespace {

IPtr<IPdfDict> FieldDict(const TRuzuvAduDoc&, uint32_t) { return {}; }

}  // namespace

bool TRuzuvAduDoc::SetNumberFormatH(uint32_t field, int32_t grouping, uint32_t decimals, int32_t negative,
                                    const char* currency, bool prepend) {
    IPtr<IPdfDict> dict = FieldDict(*this, field);
    if (!dict) return false;
    SetFieldFormatActions(
        *dict, NumberFormatScripts(grouping, decimals, negative, currency ? currency : "", prepend));
    return true;
}

bool TRuzuvAduDoc::SetDateTimeFormatH(uint32_t field, int32_t dateKind) {
    IPtr<IPdfDict> dict = FieldDict(*this, field);
    if (!dict) return false;
    SetFieldFormatActions(*dict, DateFormatScripts(dateKind));
    return true;
}

}  // namespace zorva
