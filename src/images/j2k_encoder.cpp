// Stand-in until the encoder lands: refuses every input.

#include "images/j2k_encoder.h"

namespace zorva {

std::string J2KEncode(const std::string&, int, int, int, int, bool, bool, int, int, int, int, const std::vector<int>*,
                      bool, int, bool) {
    return {};
}

}  // namespace zorva
