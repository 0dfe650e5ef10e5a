// The document's side of the user watermark: the one-call setter, reset,
// and removal of watermarks that are already part of the document.

#include <algorithm>

#include "document/doc.h"
#include "text/decorations.h"

namespace zorva {

void Decorations::SetWatermarkTextH(std::u16string_view text, uint32_t color, double size, double angle,
                                    double opacity) {
    WatermarkBag& bag = settings.watermark;
    bag.text = text;
    WmkSetDbl(bag, 27, size);
    WmkSetClr(bag, 31, -1, color);
    WmkSetDbl(bag, 9, angle);
    WmkSetDbl(bag, 10, opacity);
    settings.userWatermarkSet = !bag.text.empty();
}

void Decorations::ResetWatermarkH() {
    WmkSetDefaults(settings.watermark);
    settings.userWatermarkSet = false;
}

int32_t Decorations::DeleteWatermarkH(int32_t page, bool /*withAnnots*/) {
    const auto count = static_cast<int32_t>(doc_.content.pages.size());
    if (!doc_.content.open || (page != -1 && (page < 1 || page > count))) return -1;
    // Watermarks of other documents arrive as imported templates, imported
    // form objects and watermark annotations; a document built here holds
    // none of them, so nothing is removed.
    return 0;
}

}  // namespace zorva
