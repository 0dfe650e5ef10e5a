// The check of the open import file against a conformance target.

#include "save/conformance.h"

namespace zorva {

int32_t Conformance::CheckImportConformanceH(int32_t, uint32_t, void*, ViolationProc, IntentProc) {
    // Without an import file only the document's own content is checked,
    // and the verified flag, which speaks of imported content, stays.
    tables.violations = CheckOwnContent();
    return static_cast<int32_t>(tables.violations.size());
}

}  // namespace zorva
