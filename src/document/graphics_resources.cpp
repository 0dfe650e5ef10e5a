#include "document/graphics_resources.h"

namespace zorva {

GraphicsResources::GraphicsResources(TRuzuvAduDoc& doc) : doc_(doc) {}

void GraphicsResources::OnReset() {
    colorSpaces = ColorSpaceTables{};
    graphics = GraphicsTables{};
}

}  // namespace zorva
