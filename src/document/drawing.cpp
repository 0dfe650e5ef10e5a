#include "document/drawing.h"

namespace zorva {

Drawing::Drawing(TRuzuvAduDoc& doc) : doc_(doc) {}

void Drawing::OnReset() {
    state.pathOpen = false;
    state.gStateFlags = 8;
    // A matrix stack left over from an unfinished page means nothing now.
    state.matrixStack.clear();
}

}  // namespace zorva
