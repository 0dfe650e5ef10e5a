#pragma once

// Image XObjects of imported content decoded to the pixel form of a render
// record: grey or RGB samples, an alpha plane, or a stencil to paint in the
// fill colour.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/pdf_object.h"
#include "import/object_importer.h"
#include "render/render_resources.h"

namespace zorva {

// The image XObjects of an /XObject dictionary, counted in key order.
int32_t CountXObjectImages(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects);

// The image XObjects of an /XObject dictionary with their keys, in key order.
std::vector<std::pair<std::string, IPtr<IPdfStreamObj>>> XObjectImageStreams(const PdfImpRes& ctx,
                                                                             const IPtr<IPdfDict>& xobjects);

// Decodes image index of xobjects (counted as above) into out, Name being
// its key. objNum, when given, receives the object number of an indirect
// entry and 0 for a direct stream. False when no pixels could be had.
bool ExtractImageFromXObjectDict(const PdfImpRes& ctx, const IPtr<IPdfDict>& xobjects, int32_t index,
                                 RImage& out, uint32_t* objNum = nullptr);

// Decodes one image stream, read through ctx; out.Name is left alone.
// Colours come out as grey or RGB bytes, an image mask as a stencil, and
// /SMask, /Mask and a JPEG 2000 alpha channel as the alpha plane. False,
// with out emptied, when nothing can be shown: an unknown filter or colour
// space, data the decoders reject, or a size beyond kMaxDecodedPixels.
bool DecodeImageStream(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, RImage& out);
// The same, where a /ColorSpace name that is no device space names one of
// spaces (an inline image naming a resource of its page).
bool DecodeImageStreamWith(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image,
                           const std::vector<RColorSpace>* spaces, RImage& out);

// The same, keeping the planes of one-bit grey images and one-bit stencils
// packed (RImage::BitsPerSample 1), as the renderer reads them.
bool DecodeImageStreamPacked(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, RImage& out);
// A packed record made one byte a pixel, as DecodeImageStream gives it.
void ExpandPackedImage(RImage& img);

// About the bytes the decoded record of image takes (planes packed where
// they can be), read from its dictionary alone; 0 for no usable size.
uint64_t DecodedImageBytes(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image);
// Makes out (its Name kept) a record that holds image's encoded data and
// the entries its decoding reads, decoded only when painted. False, with
// out untouched, for an image too small to gain from it, or one whose
// decoding reads more of the document (a mask, profile or table stream).
bool DeferImageStream(const PdfImpRes& ctx, const IPtr<IPdfStreamObj>& image, RImage& out);
// The record a deferred one stands for (one-bit planes packed). False when
// the data gives no pixels.
bool DecodeDeferredImage(const RImage& deferred, RImage& out);

// Sample j of pixel p of data holding rows of w pixels of q components of
// b bits, each row starting on a byte; 0 when it lies outside the data.
uint32_t UnpackSampleH(const std::string& data, int64_t w, int32_t b, int32_t q, int64_t p, int32_t j);

}  // namespace zorva
