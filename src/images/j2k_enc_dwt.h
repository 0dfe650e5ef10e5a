#pragma once

// The encoder's forward 9/7 transform in single precision: the layout, the
// lifting steps and the boundary rules of Fwd97, but columns are lifted a
// strip of neighbouring columns at a time (the inner loops run across the
// strip and vectorise) and nothing is allocated per row. Single precision
// is what decoders of the format use on this path; its error stays far
// below a quantisation step.

#include <cstdint>

namespace zorva {

// In place over data[0, w * h), rows of w samples. False, data untouched,
// for sizes, origin or level count out of range.
bool J2KForward97(float* data, int w, int h, int levels, int64_t originX = 0, int64_t originY = 0);

}  // namespace zorva
