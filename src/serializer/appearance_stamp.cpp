// Rubber-stamp appearances.

#include "annotations/annot.h"
#include "serializer/appearance_gen.h"

namespace zorva {

AppearanceContent StampAppearance(const Annot&, const IPdfDict&, const AppearanceBox&) { return {}; }

}  // namespace zorva
