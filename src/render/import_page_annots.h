#pragma once

// Annotation appearances of imported pages for the render bundle: one form
// per visible annotation of the source a key names (render/import_page_keys.h),
// with its graphics states, images and fonts under names of their own, and
// the calls that paint the forms appended to the page content.

#include <cstdint>
#include <string>

#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Adds the appearances of the annotations of the source key names to bundle
// and appends their drawing calls to content. start numbers the generated
// names of the first annotation, so several sources of one page stay
// distinct. Returns how many annotations were listed (each consumes a
// number, drawn or not); 0 for a null document.
int32_t AddImportPageAnnotAP(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, std::string& content,
                             int32_t start);

}  // namespace zorva
