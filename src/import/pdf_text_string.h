#pragma once

// Text strings read from import files: UTF-16BE after a byte-order mark,
// otherwise bytes taken one to one (no PDFDocEncoding table is applied).

#include <string>
#include <string_view>

namespace zorva {

// UTF-16 units of a text string. After FE FF the bytes are big-endian
// pairs, a last odd byte being the high byte of a final unit; any other
// string gives one unit per byte.
std::u16string DecodePdfTextString(std::string_view bytes);

// One byte per unit when a marked string holds only units below 256;
// any other string (wider units, no mark) comes back unchanged.
std::string NarrowPdfTextString(std::string_view bytes);

}  // namespace zorva
