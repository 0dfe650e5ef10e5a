#include "vector/emf/emf_conv.h"

namespace zorva {

bool EmfConv::run(double, double, double, double, std::string& out) {
    out.clear();
    return false;
}

void EmfConv::RunRecords(int64_t) {}
void EmfConv::Dispatch(uint32_t, int64_t) {}

}  // namespace zorva
