// Embedding of the non-embedded simple fonts of imported pages.

#include "save/conformance.h"

namespace zorva {

int32_t Conformance::EmbedImportedFontsH() { return 0; }

}  // namespace zorva
