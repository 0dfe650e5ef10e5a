#pragma once

// Named styles: the text and line style of the moment kept under a
// case-blind name, among the host's keepsakes of the document.

#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Stores font size, spacing, rise, leading, line width and miter limit; false for an empty name.
bool SaveStyleH(TRuzuvAduDoc& doc, const std::string& name);
// False for an empty or unknown name.
bool RemoveStyleH(TRuzuvAduDoc& doc, const std::string& name);

}  // namespace zorva
