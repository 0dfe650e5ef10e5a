#pragma once

// Conversion of one colour between colour-space families into a packed colour.

#include <cstdint>

namespace zorva {

// Converts `count` components of family `source` (0 RGB, 1 CMYK, 5 Lab,
// 6 ICC with `profile`, anything else gray) through sRGB into a packed colour
// of family `dest` (1 CMYK, 2 gray, 5 Lab, anything else RGB). Components
// beyond `count` read as 0; 0 for null components.
uint32_t ConvColorI(const double* components, uint32_t count, int32_t source, const void* profile,
                    int32_t dest, int32_t intent);

}  // namespace zorva
