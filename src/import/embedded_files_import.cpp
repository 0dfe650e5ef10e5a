// The embedded files of the import file as attachments of the document.

#include "import/import_state.h"

namespace zorva {

void ImportState::ImportEmbeddedFilesFromSource() {}

}  // namespace zorva
