#pragma once

// The form XObjects an imported page draws with Do, for whole-page renders:
// the forms of its copied /Resources, and, when the page's content was too
// large to decode at import and is drawn from its stored streams, the forms
// those streams name. The forms' own resources besides nested forms come
// with the imported-page stage of the bundle.

#include <cstdint>
#include <string>

#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Appends one RForm (decoded content, bounding box, matrix, transparency
// group attributes) per form XObject of the imported page at 0-based
// pageIndex, in the order of its /XObject dictionary; a name already in the
// bundle's forms is not added again. A page not imported, an index outside
// the pages or a form that decodes to nothing adds nothing.
void AddImportPageContentForms(TRuzuvAduDoc& doc, int32_t pageIndex, RenderBundle& bundle);

// Appends the form XObjects of the source that import page key names, with
// their own graphics states and private resources entered under generated
// names; content (may be null) is the page content whose forms are used.
void AddImportPageForms(TRuzuvAduDoc* doc, int32_t key, RenderBundle& bundle, std::string* content);

}  // namespace zorva
