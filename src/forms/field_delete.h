#pragma once

// Removing single fields: created fields by handle or name, imported
// fields with their widget kids. The writer no longer meets a removed
// field anywhere.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Removes the created field with that handle, else the imported field with
// it (an imported field takes its widget kids along); false when the
// handle names neither.
bool DeleteFieldH(TRuzuvAduDoc& doc, uint32_t handle);
// Removes the first created field whose own or group name is name, byte
// for byte; imported fields are not searched. False when none matches.
bool DeleteFieldByNameH(TRuzuvAduDoc& doc, const std::string& name);
// Removes createdFields[position]; later records move up one place. A
// group left without widgets is dropped: no lookup finds it any more and
// the writer leaves it out, while group indexes held by other records keep
// their meaning. Links to a group field that is gone are dropped, so its
// fields become top-level fields again. position must be in range.
void EraseCreatedField(TRuzuvAduDoc& doc, size_t position);

}  // namespace zorva
