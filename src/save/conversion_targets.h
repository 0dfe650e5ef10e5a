#pragma once

// The conformance codes that the repairs of imported content serve, kept in
// one place so the conversion and the later revalidation agree on them.

#include <cstdint>

namespace zorva {

// PDF/X-3:2003, PDF/X-4, PDF/A-1a to 3a and the other PDF/X codes: RGB
// content goes to CMYK when a CMYK profile is given.
constexpr bool IsCmykConversionCode(int32_t code) { return code >= 23 && code <= 37; }

// Targets that forbid transparency: PDF/A-1b and PDF/A-1a (the accessible
// level forbids it just as the basic one does), PDF/X-3:2003, PDF/X-1a:2001,
// PDF/X-1a:2003 and PDF/X-3:2002.
constexpr bool IsFlatteningCode(int32_t code) {
    return code == 0 || code == 23 || code == 25 || code == 28 || code == 29 || code == 30;
}

}  // namespace zorva
