#pragma once

// The range of numbers the engine puts into a content stream, shared by
// every subsystem that takes numbers from a host and draws with them.

#include <cmath>

namespace zorva {

// Largest magnitude a host may give for a coordinate, size, radius, angle,
// matrix factor, width or colour component. Content numbers are written
// positionally with up to six decimals, and at 1e8 these still fit the
// precision of a double. A shape combines a few such values (centre plus
// radius, corner plus size plus the page offset), so whatever the writer
// derives from accepted values stays below kMaxContentNumber. 1e8 units
// (about 35 km) is far beyond any page a reader accepts.
inline constexpr double kMaxCoordinate = 1e8;

// Largest magnitude the content writer ever emits: 2^31 - 1, the largest
// integer a PDF reader must accept, since integral values are written
// without a point and read as integers.
inline constexpr double kMaxContentNumber = 2147483647.0;

// A finite number within kMaxCoordinate.
inline bool IsPdfCoordinate(double v) { return std::isfinite(v) && std::fabs(v) <= kMaxCoordinate; }

// The number as a content stream can hold it: NaN and the infinities,
// which stand for no number at all, become 0; a finite value beyond
// kMaxContentNumber the nearest end of the range.
inline double ClampContentNumber(double v) {
    if (!std::isfinite(v)) return 0;
    if (v > kMaxContentNumber) return kMaxContentNumber;
    if (v < -kMaxContentNumber) return -kMaxContentNumber;
    return v;
}

}  // namespace zorva
