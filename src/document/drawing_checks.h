#pragma once

// Argument checks shared by the drawing and graphics-resource operations.

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "document/doc.h"

namespace zorva {

inline constexpr int32_t kErrInvalidValue = 15;
inline constexpr int32_t kErrClassArgument = 0x08000000;

// A NaN or an infinity would be written as 0 and silently change the drawing.
inline bool AllFinite(std::initializer_list<double> values) {
    for (double v : values)
        if (!std::isfinite(v)) return false;
    return true;
}

// Reports "<op>: Invalid value!" (error 15, argument class); always false.
inline bool RefuseInvalid(TRuzuvAduDoc& doc, const char* op) {
    doc.RaiseErrorSimple(kErrInvalidValue, kErrClassArgument, std::string(op) + ": Invalid value!");
    return false;
}

}  // namespace zorva
