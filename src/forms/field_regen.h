#pragma once

// New normal appearances for imported text and choice fields whose value or
// look changed: run before the writer, which finds them in the
// imported-object pool through each widget's /AP.

#include "foundation/pdf_object.h"

namespace zorva {

class TRuzuvAduDoc;

// Rebuilds the appearance of every marked imported widget and clears the
// marks. The appearances share one font object, kept with the form fields;
// a widget keeps its pool number, so later saves replace the same objects.
// Nothing happens (no font object either) while no widget is marked.
void RegenerateImportedFieldAPs(TRuzuvAduDoc& doc);

// A new dictionary of the standard Helvetica, not embedded, in
// WinAnsiEncoding: the font appearances draw their WinAnsi text with.
IPtr<IPdfDict> StandardHelveticaFont();

}  // namespace zorva
