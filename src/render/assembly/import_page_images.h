#pragma once

// The images a page's content may draw: those of an imported page or of a
// page of the open import file (by import page key), those the open page
// brought along from its import, and the document's own image table. All
// image XObjects go through the one decoder of render/image_xobject.h.

#include <cstdint>

#include "foundation/pdf_object.h"
#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Appends the decoded images of the source key names, in the order of its
// /XObject dictionary; images that cannot be decoded are left out.
void AddImportPageImages(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle);

// The document's image table as render records, in table order. With the
// document's transparent colour set, RGB pixels of exactly that colour get
// alpha 0.
void FillRenderImagesH(const TRuzuvAduDoc& doc, RenderBundle& bundle);

// The image XObjects of the source key names; 0 when it has no /XObject
// dictionary. Images count whether or not they decode.
int32_t CountImportPageImagesH(TRuzuvAduDoc& doc, int32_t key);
// Image index of that source decoded into out (reset first). objNum (may be
// null) receives its object number, 0 for a direct stream.
bool DecodeImportPageImageH(TRuzuvAduDoc& doc, int32_t key, int32_t index, RImage& out,
                            uint32_t* objNum = nullptr);

// The /XObject dictionary of the resources the open page brought from its
// import, read through the imported-object pool; null when no page is open,
// the page was not imported or it brought no resources. A lazily imported
// page is materialised first.
IPtr<IPdfDict> ActivePageLocalXObjectDictH(TRuzuvAduDoc& doc);
int32_t CountActivePageLocalImagesH(TRuzuvAduDoc& doc);
bool DecodeActivePageLocalImageH(TRuzuvAduDoc& doc, int32_t index, RImage& out, uint32_t* objNum = nullptr);

}  // namespace zorva
