#pragma once

// The numbers text takes: coordinates, lengths, sizes and factors beyond
// the engine's coordinate bound would reach the content as numbers other
// readers reject (1e300 is written with 301 digits), and no page is that
// large.

#include "foundation/pdf_limits.h"

namespace zorva {

inline constexpr double kMaxTextCoordinate = kMaxCoordinate;

inline bool IsTextNumber(double v) { return IsPdfCoordinate(v); }

}  // namespace zorva
