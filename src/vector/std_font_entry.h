#pragma once

// The standard-14 font that a converter sets its text in: found in the
// document's font table by name, or appended there as a plain standard
// font, and recorded on the current surface.

#include <string>
#include <string_view>

namespace zorva {

class TRuzuvAduDoc;

// The alias of the font-table entry whose lookup name is `name` (one of the
// standard 14), appended when there is none; the alias is recorded on the
// current surface when there is one. The entry stays whatever the caller
// draws afterwards.
std::string UseStandardFontEntry(TRuzuvAduDoc& doc, std::string_view name);

}  // namespace zorva
