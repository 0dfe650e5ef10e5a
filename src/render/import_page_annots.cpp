#include "render/import_page_annots.h"

namespace zorva {

// Filled in by the annotation-appearance work on its own branch.
int32_t AddImportPageAnnotAP(TRuzuvAduDoc*, int32_t, RenderBundle&, std::string&, int32_t) { return 0; }

}  // namespace zorva
