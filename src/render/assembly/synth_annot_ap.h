#pragma once

// Appearances made up for imported annotations that have none of their own
// but whose look follows from their geometry: squares, circles, lines, ink
// strokes, polygons and polylines. The content is in the annotation's own
// page coordinates, so the form that carries it takes the rectangle as its
// box and an identity matrix.

#include <array>
#include <string>

#include "foundation/pdf_object.h"

namespace zorva {

class PdfImpRes;

// Builds the content of a synthesised appearance for dict, read through res.
// content is emptied first; box and rect both receive the normalised /Rect,
// and only on success. False for other subtypes, a rectangle without area,
// no colour to paint with, or a shape with nothing to draw.
bool SynthesizeImportAnnotAPH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, std::string& content,
                              std::array<double, 4>& box, std::array<double, 4>& rect);

// The colour operator of the colour array under key ("G", "RG" or "K" when
// stroking, else "g", "rg" or "k"); false unless it holds 1, 3 or 4 items.
bool SynthAPColorH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, const char* key, std::string& op,
                   bool stroking);

// Appends value as "%.6g" would print it, whatever the locale, then a blank.
void SynthAPNumH(std::string& content, double value);

}  // namespace zorva
