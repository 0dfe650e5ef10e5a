#pragma once

// The first stage of every render bundle: the resources the document itself
// defines and that content written through the drawing interface names by
// their aliases.

#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;

// Images, shadings, patterns, graphics states, Separation and DeviceN colour
// spaces and fonts of the document, in the order of its tables; a null
// document gives an empty bundle.
RenderBundle BuildRenderResources(const TRuzuvAduDoc* doc);

}  // namespace zorva
