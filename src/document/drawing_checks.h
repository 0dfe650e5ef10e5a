#pragma once

// Argument checks shared by the drawing and graphics-resource operations.

#include <cmath>
#include <initializer_list>

#include "document/error_codes.h"

namespace zorva {

// A NaN or an infinity would be written as 0 and silently change the drawing.
inline bool AllFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

}  // namespace zorva
