#pragma once

// The content subsystem's share of a document: the buffers its answers are
// handed out from and the off-screen canvas of the viewer service that
// captured content comes from.

#include <cstdint>

#include "content/content_ops_tables.h"
#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

class ContentOps final : public DocComponent {
public:
    explicit ContentOps(TRuzuvAduDoc& doc);
    // Releases the canvas.
    ~ContentOps() override;
    ContentOps(const ContentOps&) = delete;
    ContentOps& operator=(const ContentOps&) = delete;

    void OnReset() override;

    // Off-screen canvas of the viewer service; 0 / false without one.
    int64_t CreateCanvasDCH(int32_t width, int32_t height);
    bool CaptureCanvasToPage(bool newPage, double dpi);

    // Buffers of the document being built; a reset empties them.
    ContentOpTables tables;
    // Device and bitmap of the off-screen viewer canvas, if any. The canvas
    // belongs to the document object, not to one document: a reset keeps it.
    int64_t viewerCanvasDevice = 0;
    int64_t viewerCanvasBitmap = 0;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva
