#pragma once

// Argument checks and refusals shared by the drawing and graphics-resource
// operations.

#include <cmath>
#include <initializer_list>
#include <string_view>

#include "document/error_codes.h"
#include "foundation/pdf_limits.h"

namespace zorva {

// A NaN or an infinity would be written as 0 and silently change the drawing.
inline bool AllFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Every value is a number a content stream can hold (finite, within
// kMaxCoordinate), so it is written as given.
inline bool AllFit(std::initializer_list<double> values) {
    for (double v : values)
        if (!IsPdfCoordinate(v)) return false;
    return true;
}

// A radius or a line width: a number that fits and is not negative.
inline bool FitsNonNegative(double v) { return IsPdfCoordinate(v) && v >= 0; }

// The value as a content stream holds it (six decimals), so a factor that
// prints as 0 counts as 0.
inline double AsWritten(double v) { return std::round(v * 1e6) / 1e6; }

// The matrix [a b c d] as written can be inverted: a singular matrix
// collapses everything drawn after it onto a line or a point.
inline bool WrittenInvertible(double a, double b, double c, double d) {
    return AsWritten(a) * AsWritten(d) - AsWritten(b) * AsWritten(c) != 0;
}

// Continuing, closing or ending a path when none is open.
inline bool RefuseNoPath(TRuzuvAduDoc& doc, std::string_view op) {
    return Refuse(doc, kErrNoOpenPath, kErrClassState, op, "No open path found!");
}

}  // namespace zorva
