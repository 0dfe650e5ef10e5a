#include "document/doc.h"
#include "document/drawing.h"
#include "document/orientation.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace zorva {

TRuzuvAduPage* TRuzuvAduDoc::CurrentSurface() const {
    if (content.currentCanvas) return content.currentCanvas;
    if (!content.open) return nullptr;
    return CurrentPagePtr();
}

RuzuvAduContent* TRuzuvAduDoc::EnsureCurrentContent() {
    TRuzuvAduPage* surface = CurrentSurface();
    if (!surface) return nullptr;
    RuzuvAduContent* writer = surface->EnsureContent();
    writer->SetPrecision(Part<Drawing>().state.contentPrecision);
    ApplyCoordCfg(writer, surface);
    return writer;
}

// Runs before every drawing call, so each part of the state is looked up
// once.
void TRuzuvAduDoc::ApplyCoordCfg(RuzuvAduContent* writer, TRuzuvAduPage* page) const {
    if (!writer || !page) return;
    double xOffset = 0;
    double yOffset = 0;
    double height = page->height;

    const DrawingState& state = Part<Drawing>().state;
    const TRuzuvAduPage* valid = CurrentPagePtr();
    const TRuzuvAduPage* current = content.currentCanvas ? nullptr : valid;
    const bool fromCropBox = state.useVisibleCoords && current && current->HasBox(kCropBox);
    if (fromCropBox) {
        const auto& crop = current->boxes[kCropBox];
        xOffset = crop[0];
        yOffset = crop[1];
        height = crop[3];
    }

    if (valid && Part<Orientation>().OrientationOpenOn(valid)) {
        double w = valid->width;
        double h = valid->height;
        if (fromCropBox) {
            const auto& crop = valid->boxes[kCropBox];
            w = crop[2] - crop[0];
            h = crop[3] - crop[1];
        }
        const int r = valid->NormalizedRotation();
        height = (r == 90 || r == 270) ? w : h;
        xOffset = 0;
        yOffset = 0;
    }

    const int flags = state.gStateFlags;
    writer->SetCoords(state.pageCoordMode == 1, xOffset, height, yOffset, (flags & 2) != 0, (flags & 1) != 0);
}

}  // namespace zorva
