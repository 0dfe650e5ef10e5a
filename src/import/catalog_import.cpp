// Document-level settings and trees of the import file's catalog.

#include "import/import_state.h"

namespace zorva {

bool ImportState::ImportCatalogObjects() { return false; }

}  // namespace zorva
