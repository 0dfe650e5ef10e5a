#pragma once

// Date-time text of the report and form layers: picture-driven output and a
// strict reader. Locale-independent.

#include <string>
#include <string_view>

#include "foundation/date_serial.h"

namespace zorva {

// Walks `picture`: runs of d, m (always month), h, n (minute), s and y,
// either case, are replaced by the serial's parts (one letter: no padding,
// two or more: two digits; y/yy: two-digit year, yyy and more: four); all
// other bytes are copied.
std::string FormatDateTime(std::string_view picture, DateSerial serial);

// Reads "Y-M-D", "Y-M-D h:n[:s[.ms]]" or "h:n[:s[.ms]]", each optionally
// followed by AM/PM, with blanks or tabs around; false (out untouched) for
// anything else or an invalid date or time.
bool TryStrToDateTime(std::string_view text, DateSerial& out);

}  // namespace zorva
