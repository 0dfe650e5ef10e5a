#pragma once

// The names of annotation dictionaries and the codes the records keep for
// them. Names compare byte for byte, case significant.

#include <cstdint>
#include <string_view>

namespace zorva {

// Icon ordinal of a Name for a subtype: Text 0-6 (7 other or none),
// FileAttachment 0-3 (4), Stamp 0-13 (14); -1 for every other subtype.
int32_t IconOrdinal(std::string_view subtype, std::string_view name);
// Note icon names by index: 0 "Comment" ... 6 "Paragraph"; an index outside
// 0..6 gives "Comment".
std::string_view NoteIconName(int32_t index);
// Line endings "None" 0 ... "Square" 9; unknown names give 0.
int32_t LineEndingCode(std::string_view name);
// The name of a line-ending code; codes outside 0..9 give "None".
std::string_view LineEndingName(int32_t code);
// Border style S: "B" 1, "I" 2, "U" 3, "D" 4, anything else 0.
int32_t BorderStyleCode(std::string_view name);
// Highlighting mode H: "N" 0, "I" 1, "O" 2, "P" 3, anything else 0.
int32_t HighlightModeCode(std::string_view name);
// Destination fit: "Fit" 1, "FitH" 2, "FitV" 3, "FitR" 4, "FitB" 5,
// "FitBH" 6, "FitBV" 7; "XYZ" and anything else 0.
int32_t FitTypeCode(std::string_view name);
// One of the 18 markup subtypes.
bool IsMarkupSubtype(std::string_view subtype);

}  // namespace zorva
