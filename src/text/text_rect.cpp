// The rectangle that flowing text fills, and the height it is measured in.

#include "document/doc.h"
#include "document/drawing.h"
#include "document/page.h"

namespace zorva {

void TRuzuvAduDoc::SetTextRect(double x, double y, double width, double height) {
    misc.textRect = {x, y, width, height};
    textRectSet = width > 0;
}

void TRuzuvAduDoc::EnsureDefaultTextRect() {
    if (textRectSet) return;
    const TRuzuvAduPage* page = CurrentPagePtr();
    const double w = page ? page->width : output.pendingPageWidth;
    const double h = page ? page->height : output.pendingPageHeight;
    if (!(w > 0 && h > 0)) return;
    SetTextRect(50, Part<Drawing>().state.pageCoordMode == 1 ? 50 : h - 50, w - 100, -1);
}

double TRuzuvAduDoc::FlowFrameHeight() const {
    const TRuzuvAduPage* page = CurrentPagePtr();
    if (!page) return output.pendingPageHeight;
    if (!content.canvasStack.empty() || content.currentCanvas) return page->height;
    const bool fromCropBox = Part<Drawing>().state.useVisibleCoords && page->HasBox(kCropBox);
    const auto& crop = page->boxes[kCropBox];
    if (OrientationOpenOn(page)) {
        const double w = fromCropBox ? crop[2] - crop[0] : page->width;
        const double h = fromCropBox ? crop[3] - crop[1] : page->height;
        const int r = page->NormalizedRotation();
        return (r == 90 || r == 270) ? w : h;
    }
    return fromCropBox ? crop[3] - crop[1] : page->height;
}

double TRuzuvAduDoc::ResetFrameTextY(double y) const {
    return Part<Drawing>().state.pageCoordMode == 1 && ActiveFontEntry() ? y + content.fontSize : y;
}

}  // namespace zorva
