// Stand-in until the code tables land.
#include "annotations/annot_codes.h"

namespace zorva {

int32_t IconOrdinal(std::string_view, std::string_view) { return -1; }
int32_t LineEndingCode(std::string_view) { return 0; }
std::string_view LineEndingName(int32_t) { return "None"; }
int32_t BorderStyleCode(std::string_view) { return 0; }
int32_t HighlightModeCode(std::string_view) { return 0; }
int32_t FitTypeCode(std::string_view) { return 0; }
bool IsMarkupSubtype(std::string_view) { return false; }

}  // namespace zorva
