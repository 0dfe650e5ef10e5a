#pragma once

// The bounding box of the document's current surface.

#include <cstdint>

namespace zorva {

class TRuzuvAduDoc;

// Union of what the current surface paints, in its own space; false (and
// zeros) when nothing paints or there is no surface.
bool ComputeContentBBoxH(TRuzuvAduDoc& doc, uint32_t flags, double& x1, double& y1, double& x2, double& y2);

}  // namespace zorva
