#include "content/content_ops.h"

#include "content/viewer_canvas.h"
#include "document/doc.h"

namespace zorva {

ContentOps::ContentOps(TRuzuvAduDoc& doc) : doc_(doc) {}

ContentOps::~ContentOps() { ViewerDestroyCanvas(viewerCanvasDevice, viewerCanvasBitmap); }

void ContentOps::OnReset() { tables = ContentOpTables{}; }

int64_t ContentOps::CreateCanvasDCH(int32_t, int32_t) {
    // The earlier canvas is let go first. The viewer service of this system
    // makes no off-screen canvases, so creating one always fails.
    viewerCanvasDevice = 0;
    viewerCanvasBitmap = 0;
    tables.canvasWidth = 0;
    tables.canvasHeight = 0;
    return 0;
}

bool ContentOps::CaptureCanvasToPage(bool, double) {
    if (viewerCanvasBitmap == 0 || !doc_.content.open) return false;
    // Without a viewer service there are no bitmap bytes to place.
    return false;
}

}  // namespace zorva
