// Stand-in until the pending annotation queue lands.
#include "import/import_state.h"

namespace zorva {

int32_t ImportState::ImportPendingAnnots(int32_t) { return 0; }

}  // namespace zorva
