// Revalidation of imported content merged into the document.

#include "document/doc.h"
#include "document/imported_objects.h"
#include "save/conformance.h"

namespace zorva {

bool Conformance::RevalidateMergedH(int32_t) {
    // Stand-in: nothing is judged yet, so nothing is verified.
    doc_.Part<ImportedObjects>().mergedVerified = false;
    return false;
}

}  // namespace zorva
