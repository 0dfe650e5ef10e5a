#pragma once

// Drawing an encoded linear, postal or stacked barcode into the current
// page or canvas: filled rectangles, centred in a box, with the
// human-readable line of plain bar patterns.

#include "drawing/linear_barcode.h"

namespace zorva {

class TRuzuvAduDoc;

// Draws the symbol into the box (x, y, w, h) in the document's coordinates.
// Bars and text are painted black inside their own graphics state, so the
// document's colours are left as they were. False, with nothing written,
// when there is no open page or canvas or the symbol has no modules; true
// (nothing drawn) for a kind this drawing does not know.
bool DrawLinearBarcode(TRuzuvAduDoc& doc, const LinearBarcode& code, double x, double y, double w, double h);

}  // namespace zorva
