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

namespace {

// The coordinate setup of a writer on `page`, given the document's drawing
// state and its current page: shared by EnsureCurrentContent, which has both
// at hand already, and ApplyCoordCfg.
void ApplyCoords(const TRuzuvAduDoc& doc, const DrawingState& state, const TRuzuvAduPage* valid,
                 RuzuvAduContent* writer, const TRuzuvAduPage* page) {
    double xOffset = 0;
    double yOffset = 0;
    double height = page->height;

    const TRuzuvAduPage* current = doc.content.currentCanvas ? nullptr : valid;
    const bool fromCropBox = state.useVisibleCoords && current && current->HasBox(kCropBox);
    if (fromCropBox) {
        const auto& crop = current->boxes[kCropBox];
        xOffset = crop[0];
        yOffset = crop[1];
        height = crop[3];
    }

    if (valid && doc.Part<Orientation>().OrientationOpenOn(valid)) {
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

}  // namespace

// Runs before every drawing call, so each part of the state is looked up
// once.
RuzuvAduContent* TRuzuvAduDoc::EnsureCurrentContent() {
    TRuzuvAduPage* valid = CurrentPagePtr();
    TRuzuvAduPage* surface = content.currentCanvas ? content.currentCanvas : content.open ? valid : nullptr;
    if (!surface) return nullptr;
    RuzuvAduContent* writer = surface->EnsureContent();
    const DrawingState& state = Part<Drawing>().state;
    writer->SetPrecision(state.contentPrecision);
    ApplyCoords(*this, state, valid, writer, surface);
    return writer;
}

void TRuzuvAduDoc::ApplyCoordCfg(RuzuvAduContent* writer, TRuzuvAduPage* page) const {
    if (!writer || !page) return;
    ApplyCoords(*this, Part<Drawing>().state, CurrentPagePtr(), writer, page);
}

}  // namespace zorva
