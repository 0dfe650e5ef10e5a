#include "vector/emf/emf_conv.h"

namespace zorva {

void EmfConv::ApplyPen() {}
void EmfConv::ApplyBrush() {}
void EmfConv::EmitPoly(int64_t, uint32_t, bool, bool, bool, bool, bool) {}
void EmfConv::EmitStrokeFill(bool, bool) {}

}  // namespace zorva
