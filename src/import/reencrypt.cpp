#include "import/reencrypt.h"

namespace zorva {

int32_t ImportDecryptToFile(TRuzuvAduDoc&, const std::string&, const std::string&) { return 0; }

}  // namespace zorva
