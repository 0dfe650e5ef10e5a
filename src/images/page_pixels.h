#pragma once

// Whole-page pictures through the render seam: the page's content with
// every resource its import brings and the document's templates, drawn in
// bands when the picture is larger than the renderer's surface.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Packed RGB rows from the top, pixelWidth * pixelHeight * 3 bytes, of the
// page at 0-based index drawn whole at that size. With withAnnotations
// false the appearances of the page's annotations stay out of the picture,
// for a caller that keeps the annotations beside it. Empty for an index
// outside the pages, a side below 1, or when the renderer gives fewer
// pixels than asked for.
std::string RenderWholePageRGB(TRuzuvAduDoc& doc, int32_t index, int32_t pixelWidth, int32_t pixelHeight,
                               bool withAnnotations);

}  // namespace zorva
