/*
 * Reads the transparency-group flags of template records and empties the resource tables on reset.
 */
#include "document/graphics_resources.h"

namespace zorva {

GraphicsResources::GraphicsResources(TRuzuvAduDoc& doc) : doc_(doc) {}

bool GraphicsResources::GetRenderTemplateGroupH(int32_t index, bool& isolated, bool& knockout) const {
    isolated = false;
    knockout = false;
    const auto& list = graphics.templates;
    if (index < 0 || static_cast<size_t>(index) >= list.size() || list[index].deleted) return false;
    const TemplateEntry& t = list[index];
    if (!t.group) return false;
    isolated = t.isolated;
    knockout = t.knockout;
    return true;
}

void GraphicsResources::OnReset() {
    colorSpaces = ColorSpaceTables{};
    // Fresh tables also put the nextExtGState counter back to its initial value, so state handles
    // repeat after a reset.
    graphics = GraphicsTables{};
}

}  // namespace zorva
