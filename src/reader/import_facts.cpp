#include "reader/import_facts.h"

namespace zorva {

// A document does not open import files yet, so every fact is the
// no-import-file answer.

int32_t InPDFVersion(const TRuzuvAduDoc&) { return kNoImportFile; }

int32_t ImportPDFVersionOrd(const TRuzuvAduDoc&) { return -1; }

int32_t ImportDecryptToFile(TRuzuvAduDoc&, const std::string&, const std::string&) { return 0; }

}  // namespace zorva
