#pragma once

// Picture number formats of the report and form layers ("#,##0.00",
// "0.00E+00", "pos;neg;zero" sections, quoted literals). Locale-independent.

#include <string>
#include <string_view>

namespace zorva {

// Formats x by the picture: "0" and "#" are digit placeholders ("0"
// mandatory), the first "." the decimal point, any "," switches on
// thousands grouping, "E+"/"E-" with placeholders the exponent form; text in
// quotes and every other byte is copied. Up to three sections split by ";"
// serve positive, negative (its own marks, no automatic minus) and zero
// values. An empty picture, non-finite x and magnitudes from 1e17 or below
// 1e-18 give FloatToStrInv. Integer digits are never dropped.
std::string FormatFloat(std::string_view format, double x);

}  // namespace zorva
