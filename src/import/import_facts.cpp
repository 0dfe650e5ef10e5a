#include "import/import_facts.h"

namespace zorva {

int32_t InPDFVersion(const TRuzuvAduDoc&) { return kNoImportFile; }

int32_t ImportPDFVersionOrd(const TRuzuvAduDoc&) { return -1; }

bool ImportDocInfoInternal(TRuzuvAduDoc&, bool) { return false; }

bool TestPasswordH(TRuzuvAduDoc&, uint32_t, const std::string&) { return false; }

}  // namespace zorva
