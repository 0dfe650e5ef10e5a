#pragma once

// Signing an editable copy of an import file without rewriting it: the file
// stays byte for byte and one appended update carries the signature field,
// its signature dictionary with placeholders, an optional visible
// appearance, the page or annotation array and the form that list the new
// field, and the fields filled in the copy. Earlier signatures of the file
// keep covering what they covered.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// The import file followed by one appended update carrying the signature
// placeholders; false with a document error on failure (bytes empty, baseLength 0).
bool SerializeIncrementalSig(TRuzuvAduDoc& doc, const std::string& reason, const std::string& location,
                             std::string& bytes, int64_t& baseLength);

}  // namespace zorva
