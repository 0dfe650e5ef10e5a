#include "vector/emf/emf_conv.h"

namespace zorva {

void EmfConv::EmitDibAt(int64_t, int32_t, int32_t, int32_t, int32_t) {}

}  // namespace zorva
