#pragma once

// Reading the descriptive values of an imported annotation.

#include <cstdint>

#include "annotations/annot.h"
#include "foundation/pdf_object.h"

namespace zorva {

class PdfSourceDoc;

// The RGB packing of a colour array of 1 (grey), 3 (RGB) or 4 (CMYK)
// numbers, references followed through source; ok tells whether a colour
// resulted (kNoPackedColor otherwise).
PackedColor PackedColorOf(PdfSourceDoc* source, const IPtr<IPdfObj>& value, bool& ok);

}  // namespace zorva
