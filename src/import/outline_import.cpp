// The outline of the import file as document bookmarks.

#include "import/import_state.h"

namespace zorva {

int32_t ImportState::ImportBookmarks() { return 0; }

}  // namespace zorva
