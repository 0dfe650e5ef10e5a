// The logical structure of the import file, tied to the merged pages.

#include "import/import_state.h"

namespace zorva {

bool ImportState::ImportStructureTreeFromSource() { return false; }

}  // namespace zorva
