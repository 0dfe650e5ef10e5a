#include "annotations/actions.h"

#include <algorithm>

#include "document/doc.h"

namespace zorva {

int32_t ActionTypeCode(int32_t kind) {
    // The host's action-type codes, by action kind 0..10.
    static constexpr int32_t kCodes[] = {0, 4, 7, 15, 1, 5, 2, 12, 9, 3, 10};
    if (kind < 0 || kind >= static_cast<int32_t>(std::size(kCodes))) return -1;
    return kCodes[kind];
}

Actions::Actions(TRuzuvAduDoc& doc) : doc_(doc) {}

void Actions::OnReset() {
    actions.clear();
    actionFieldLists.clear();
    ocgStateActions.clear();
    actionBindings.clear();
    openActionHandle = 0;
    calcOrder.clear();
}

void Actions::AddToCalcOrder(uint32_t handle) {
    if (std::find(calcOrder.begin(), calcOrder.end(), handle) == calcOrder.end()) calcOrder.push_back(handle);
}

}  // namespace zorva
