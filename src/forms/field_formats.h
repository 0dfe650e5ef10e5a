#pragma once

// Display formats of form fields, given to viewers as the standard form
// script calls of a field's format (/F) and keystroke (/K) actions, and the
// default state of a check box.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/pdf_object.h"

namespace zorva {

// The argument list of the number format calls, such as 2,0,0,0,"$",true.
// Grouping and negative styles outside 0..3 become 0.
std::string NumberFormatArgs(int32_t grouping, uint32_t decimals, int32_t negative, std::string_view currency,
                             bool prepend);
// "mm/dd/yyyy" for kind 1, "yyyy-mm-dd" for kind 2, date and time otherwise.
std::string DateFormatPicture(int32_t kind);

struct FormatScripts {
    std::string format;
    std::string keystroke;
};
FormatScripts NumberFormatScripts(int32_t grouping, uint32_t decimals, int32_t negative,
                                  std::string_view currency, bool prepend);
FormatScripts DateFormatScripts(int32_t kind);

// Puts both actions into the field's /AA: an existing direct dictionary
// keeps its other triggers, anything else is replaced.
void SetFieldFormatActions(IPdfDict& field, const FormatScripts& scripts);

// True when the field's /DV name (else its /V name) is set and not "Off".
bool CheckBoxDefaultOn(const IPdfDict& field);

}  // namespace zorva
