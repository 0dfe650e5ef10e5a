#pragma once

// The template stage of a page's render bundle: every template of the
// document enters as a form, renamed with "_wt" where an XObject of the
// bundle already holds its name, and the page content gets one drawing
// call per visible appearance of the document's own annotations on it.

#include <array>
#include <cstdint>
#include <string>

#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// The call that paints an appearance form (bounding box bbox, matrix m)
// stretched onto the annotation rectangle rect (corners in any order):
// " q sx 0 0 sy e f cm /name Do Q". Empty when the transformed box has no
// width or height or the numbers are not finite.
std::string AuthoredAnnotCallH(const std::string& name, const std::array<double, 4>& bbox,
                               const std::array<double, 6>& m, const std::array<double, 4>& rect);

// Enters the document's templates into bundle, renaming where needed in
// the page's own part of content (after bundle.ImportedContentLen bytes),
// and, unless pageIndex is negative or bundle.HideAuthoredAnnots is set,
// appends the calls for the appearances of the page's own annotations.
// Nothing for a null document.
void AddWorkingTemplates(TRuzuvAduDoc* doc, RenderBundle& bundle, std::string& content, int32_t pageIndex);

}  // namespace zorva
