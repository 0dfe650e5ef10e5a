// 3D annotations: the artwork stream with its views, the script run when
// the artwork is instantiated, and the activation dictionary.

#include "annotations/annot.h"
#include "serializer/doc_serializer.h"

namespace zorva {

void DocSerializer::Add3DEntries(const Annot&, IPdfDict&) {}

}  // namespace zorva
