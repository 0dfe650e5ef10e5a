#pragma once

// The images a page's content may draw: those of an imported page or of a
// page of the open import file (by import page key), and the document's own
// image table.

#include <cstdint>

#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Appends the decoded images of the source key names; images that cannot
// be decoded are left out.
void AddImportPageImages(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle);

// The document's image table as render records.
void FillRenderImagesH(const TRuzuvAduDoc& doc, RenderBundle& bundle);

}  // namespace zorva
