#pragma once

// Widths for line filling without measuring a growing line again for every
// word, which would make long lines quadratic.

#include "document/doc.h"
#include "document/drawing.h"

namespace zorva {

// Width of two non-empty texts written one after the other, from their
// widths measured alone: measuring adds the widths of the characters and
// the character spacing between each two of them.
inline double JoinedWidth(const TRuzuvAduDoc& doc, double first, double second) {
    return first + second + doc.Part<Drawing>().state.charSpacing;
}

}  // namespace zorva
