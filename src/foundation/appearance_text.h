#pragma once

// Text and numbers as generated appearance streams write them: the
// serializer's annotation and field appearances and the rebuilt appearances
// of imported fields share these.

#include <string>
#include <string_view>

namespace zorva {

// A number in content text: shortest form with up to 15 significant digits
// and a '.'; magnitudes the general form would write with an exponent
// (which content syntax lacks) are written in plain decimals.
std::string ContentNum(double x);

// Text for appearance content: a UTF-16BE string (FE FF first) becomes one
// byte per unit, "?" above U+00FF; other bytes pass unchanged.
std::string PdfTextToWinAnsi(std::string_view text);
// Escapes bytes for a literal string: \ ( ) get a backslash, LF is \n, CR \r.
std::string EscapePdfLiteral(std::string_view text);

}  // namespace zorva
