#pragma once

// Flattening one object picked by a running index over the pages: on each
// page first the authored annotations, then the widgets of created fields,
// each in table order.

#include <cstdint>

namespace zorva {

class TRuzuvAduDoc;

// Treats the object at the 0-based index: an authored annotation is drawn
// into its page and taken off it; a created field is flattened and its
// record removed. Imported annotations and fields do not count, nor do
// field records without a dictionary. False for a negative index or one
// beyond the last object. The active font stays as flattening left it.
bool FlattenByIndex(TRuzuvAduDoc& doc, int32_t index);

}  // namespace zorva
