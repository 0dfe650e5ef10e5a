// Free-text appearances.

#include "annotations/annot.h"
#include "serializer/appearance_gen.h"

namespace zorva {

AppearanceContent FreeTextAppearance(const Annot&, const IPdfDict&, const AppearanceBox&) { return {}; }

}  // namespace zorva
