#pragma once

// The largest magnitude a number of text may have: coordinates, lengths,
// sizes and factors beyond it would reach the content as numbers other
// readers reject (1e300 is written with 301 digits), and no page is that
// large.

#include <cmath>

namespace zorva {

inline constexpr double kMaxTextCoordinate = 1e9;

inline bool IsTextNumber(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxTextCoordinate; }

}  // namespace zorva
