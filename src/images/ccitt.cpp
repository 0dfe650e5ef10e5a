// Stand-in: the fax-codec helper replaces these bodies.

#include "images/ccitt.h"

namespace zorva {

std::string G3Decode(const std::string&, int32_t, int32_t, int32_t, bool, bool, bool) { return {}; }
std::string G4Decode(const std::string&, int32_t, int32_t) { return {}; }
std::string G3Encode(const std::string&, int32_t, int32_t, int32_t) { return {}; }
std::string G4Encode(const std::string&, int32_t, int32_t) { return {}; }

}  // namespace zorva
