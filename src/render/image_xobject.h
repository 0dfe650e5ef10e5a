#pragma once

// Image XObjects of imported content decoded to the pixel form of a render
// record: grey or RGB samples, an alpha plane, or a stencil to paint in the
// fill colour.

#include <cstdint>

#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/render_resources.h"

namespace zorva {

// The image XObjects of an /XObject dictionary, counted in key order.
int32_t CountXObjectImages(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects);

// Decodes image index of xobjects (counted as above) into out, Name being
// its key. objNum, when given, receives the object number of an indirect
// entry and 0 for a direct stream. False when no pixels could be had.
bool ExtractImageFromXObjectDict(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects, int32_t index,
                                 RImage& out, uint32_t* objNum = nullptr);

// Decodes one image stream, read through ctx; out.Name is left alone.
bool DecodeImageStream(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, RImage& out);

}  // namespace zorva
