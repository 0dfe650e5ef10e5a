// Stand-in until page annotation import lands.
#include "import/import_state.h"

namespace zorva {

void ImportState::ImportPageAnnotsRawH(int32_t src, int32_t dst) { RegisterImportPageLanding(src, dst); }

}  // namespace zorva
