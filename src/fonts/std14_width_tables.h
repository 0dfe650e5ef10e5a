#pragma once

#include <cstdint>

namespace zorva {

// Widths of codes 32..126 (classes 2 to 7 of Std14Font).
extern const uint16_t kHelv[95];
extern const uint16_t kHelvBold[95];
extern const uint16_t kTimes[95];
extern const uint16_t kTimesBold[95];
extern const uint16_t kTimesItalic[95];
extern const uint16_t kTimesBoldItalic[95];
// Widths of codes 32..255 in the fonts' own encodings; 0 marks an empty code.
extern const uint16_t kSymbol[224];
extern const uint16_t kZapf[224];

}  // namespace zorva
