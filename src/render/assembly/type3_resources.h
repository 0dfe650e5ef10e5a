#pragma once

// The private resources of a Type 3 font: the fonts, graphics states,
// XObjects, patterns and shadings its glyph procedures name from the font's
// own /Resources. They enter the bundle under names of their own, and the
// procedures are rewritten to them; a name the font's dictionary lacks is
// left alone, so it falls back to the page's resources. A form or tiling
// pattern among them brings its own /Resources the same way, under names of
// its own, to a fixed depth.

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class PdfImpRes;

// Reads font's /Resources through ctx into bundle and rewrites the glyph
// procedures of rec (not yet in the bundle) to the names they entered
// under. Type 3 fonts inside these resources are read to a fixed depth.
void AttachType3Resources(const PdfImpRes& ctx, const IPtr<IPdfDict>& font, RFont& rec, RenderBundle& bundle);

}  // namespace zorva
