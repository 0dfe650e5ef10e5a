#include "document/page.h"
#include "import/import_state.h"

namespace zorva {

void ImportState::MaterializePage(TRuzuvAduPage& page) {
    page.lazyFlags.fetch_and(static_cast<uint8_t>(~kPageNotMaterialized));
}

}  // namespace zorva
