/*
 * Both functions return at once and leave the bundle untouched.
 */
#include "render/import_page_images.h"

namespace zorva {

void AddImportPageImages(TRuzuvAduDoc*, int32_t, RenderBundle&) {}

void FillRenderImagesH(const TRuzuvAduDoc&, RenderBundle&) {}

}  // namespace zorva
