// Optional-content groups of imported pages and of the import file.

#include "import/import_state.h"

namespace zorva {

void ImportState::ImportPageOCGsH(int32_t) {}
int32_t ImportState::RegisterImportedOCGH(uint32_t, const IPtr<IPdfDict>&, const std::string&) { return 0; }
bool ImportState::ImportOCPropertiesH() { return false; }

}  // namespace zorva
