#pragma once

// The document's own fonts as render font records: Type 1 programs as
// ready outlines by code, TrueType and OpenType programs as shared program
// bytes for the glyph rasterizer, every other font as a name and family the
// rasterizer substitutes.

#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Appends one record per font-table entry, in table (handle) order, to
// bundle.Fonts; records already there stay. Reads the document only.
void FillRenderFontsH(const TRuzuvAduDoc& doc, RenderBundle& bundle);

}  // namespace zorva
