#pragma once

// The entries setters add to an annotation dictionary after its kind's own:
// shared by the annotation writer and the appearance generators, which read
// the finished dictionary back.

#include "foundation/pdf_object.h"

namespace zorva {

struct Annot;

// What setters changed in the record's fields, in the order first changed.
void ApplyAnnotChanges(const Annot& a, IPdfDict& dict);
// Entries appended by setters; a later one replaces an earlier value in place.
void ApplyAnnotExtras(const Annot& a, IPdfDict& dict);

}  // namespace zorva
