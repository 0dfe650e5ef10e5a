#include "document/doc.h"

namespace zorva {

// A document does not open import files yet, so every fact is the
// no-import-file answer.

int32_t TRuzuvAduDoc::InPDFVersion() const { return kNoImportFile; }

int32_t TRuzuvAduDoc::ImportPDFVersionOrd() const { return -1; }

int32_t TRuzuvAduDoc::ImportDecryptToFile(const std::string&, const std::string&) { return 0; }

}  // namespace zorva
