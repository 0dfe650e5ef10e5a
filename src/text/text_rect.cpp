// The rectangle that flowing text fills, and the height it is measured in.

#include "document/doc.h"
#include "document/drawing.h"
#include "document/orientation.h"
#include "document/page.h"
#include "text/doc_fonts.h"
#include "text/text_output.h"

namespace zorva {

// A width of zero or less is stored but leaves textRectSet false, so EnsureDefaultTextRect will
// replace that rectangle.
void TextOutput::SetTextRect(double x, double y, double width, double height) {
    doc_.misc.textRect = {x, y, width, height};
    textRectSet = width > 0;
}

void TextOutput::EnsureDefaultTextRect() {
    if (textRectSet) return;
    const TRuzuvAduPage* page = doc_.CurrentPagePtr();
    const double w = page ? page->width : doc_.output.pendingPageWidth;
    const double h = page ? page->height : doc_.output.pendingPageHeight;
    // Written as a negation so that a NaN size returns too. The flag stays off, and a later call
    // tries again.
    if (!(w > 0 && h > 0)) return;
    // A page 600 wide and 800 high gives x 50, width 500 and y 750, or y 50 in coordinate mode 1.
    SetTextRect(50, doc_.Part<Drawing>().state.pageCoordMode == 1 ? 50 : h - 50, w - 100, -1);
}

double TextOutput::FlowFrameHeight() const {
    const TRuzuvAduPage* page = doc_.CurrentPagePtr();
    if (!page) return doc_.output.pendingPageHeight;
    // Inside a canvas the plain page height counts; crop box and orientation are not looked at.
    if (!doc_.content.canvasStack.empty() || doc_.content.currentCanvas) return page->height;
    const bool fromCropBox = doc_.Part<Drawing>().state.useVisibleCoords && page->HasBox(kCropBox);
    const auto& crop = page->boxes[kCropBox];
    if (doc_.Part<Orientation>().OrientationOpenOn(page)) {
        const double w = fromCropBox ? crop[2] - crop[0] : page->width;
        const double h = fromCropBox ? crop[3] - crop[1] : page->height;
        const int r = page->NormalizedRotation();
        // A quarter turn swaps the sides: 600 by 800 at 90 degrees gives 600.
        return (r == 90 || r == 270) ? w : h;
    }
    return fromCropBox ? crop[3] - crop[1] : page->height;
}

double TextOutput::ResetFrameTextY(double y) const {
    const DocFonts& fonts = Fonts();
    return doc_.Part<Drawing>().state.pageCoordMode == 1 && fonts.ActiveFontEntry() ? y + fonts.fontSize : y;
}

}  // namespace zorva
