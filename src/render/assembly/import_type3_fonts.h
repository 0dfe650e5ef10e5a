#pragma once

// Type 3 fonts of imported pages for the render bundle: the glyph
// procedures by code, the font matrix and the widths.

#include <string>

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;

// A /Type3 font with /CharProcs read through ctx, appended as one record
// named name; false (nothing appended) when it has no /CharProcs.
bool AddType3Font(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, const std::string& name,
                  RenderBundle& bundle);

}  // namespace zorva
