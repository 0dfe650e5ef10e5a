// Annotation appearances: a template the host drew, or a form generated
// from the record, referenced as /AP /N.

#include "annotations/annot.h"
#include "serializer/appearance_gen.h"
#include "serializer/doc_serializer.h"

namespace zorva {

void DocSerializer::AddAnnotAppearance(size_t, IPdfDict&) {}

void DocSerializer::WriteAppearanceFonts() {}

bool GenerateStandaloneAppearance(const Annot&, StandaloneAppearance&) { return false; }

}  // namespace zorva
