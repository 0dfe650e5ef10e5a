#include "vector/emf/emf_conv.h"

namespace zorva {

void EmfConv::EmitText(int64_t, bool, int) {}

}  // namespace zorva
