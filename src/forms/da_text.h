#pragma once

// Small readers of a field's default-appearance text (/DA) and of the
// colour arrays of its appearance characteristics (/MK), shared by the
// appearance rebuild and the colour and font setters.

#include <string>
#include <string_view>
#include <vector>

#include "foundation/pdf_object.h"

namespace zorva {

class FormFields;

// Every maximal run of bytes above the blank, in order.
void B15Split(std::string_view text, std::vector<std::string>& tokens);
// The tokens after the last "Tf", joined by blanks; "0 g" when there is no
// Tf or nothing follows it.
std::string B15DAColorOps(const std::vector<std::string>& tokens);
// The number before the first " Tf"; 0 when there is none.
double DAFontSize0(std::string_view da);
// The colour operator of an /MK colour array ("g", "rg", "k" for fill, upper
// case for stroke), its components first; empty for anything else. The
// array may be held in the imported-object pool.
std::string MKColorOps(const FormFields& fields, const IPtr<IPdfObj>& obj, bool fill);

}  // namespace zorva
