// Re-encoding of LZW-compressed XObjects of imported pages.

#include "save/conformance.h"

namespace zorva {

int32_t Conformance::ReencodeImportedLZWH() { return 0; }

}  // namespace zorva
