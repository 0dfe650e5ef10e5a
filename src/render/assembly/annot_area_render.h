#pragma once

// The page area under one annotation or form field, rendered at 150 dpi,
// and the host pixel layouts it is handed out in.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Why a render of an annotation's or field's area gave no pixels.
enum class AnnotAreaFailure { kNone, kNoPage, kNotRendered };

// Packed RGB (width x height x 3 bytes, rows from the top) of the page area
// an annotation (isAnnot) or a form field occupies: the page content with
// the document's and the imported resources, no annotation appearances on
// top. A handle that names nothing, or a record without a usable rectangle
// or page, falls back to the current page (else the first) and its whole
// area. The outputs are set to 0, 0 and empty first.
AnnotAreaFailure RenderAnnotOrFieldRGB(TRuzuvAduDoc& doc, uint32_t handle, bool isAnnot, int32_t& width,
                                       int32_t& height, std::string& pixels);

// Bytes of one row of the annotation bitmap formats: 0 one bit per pixel
// (rows start on a byte), 1 grey, 8 grey and 255, 4 to 7 and 9 four bytes,
// 10 five bytes, 2, 3 and every other code three bytes. The code is read
// unsigned, so a negative one is RGB. -1 when the row would not fit 31 bits.
int64_t AnnotBitmapRowBytes(int32_t format, int32_t width);

// rgb (width x height packed RGB) in the layout of format, rows packed
// without gaps; grey is 0.299 R + 0.587 G + 0.114 B rounded half up, and
// CMYK takes K from the largest of R, G and B.
std::string ConvertAnnotBitmap(const std::string& rgb, int32_t width, int32_t height, int32_t format);

}  // namespace zorva
