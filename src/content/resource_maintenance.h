#pragma once

// Tidying the document's resource tables after content has been made.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// Drops the fonts and images that no page, authored template or pattern cell
// (or, for images, push-button face) uses.
bool OptimizeDoc(TRuzuvAduDoc& doc, int32_t flags);
// Mends font entries whose program is missing; the number of entries.
int32_t CheckAndRepairFonts(TRuzuvAduDoc& doc);
// Renames a spot colorant in every colour space; the number of names replaced.
int32_t RenameSpotColorH(TRuzuvAduDoc& doc, const std::string& oldName, const std::string& newName);
// Attributes of a captured template (1-based position in the template table).
bool SetCapturedPageOptionalH(TRuzuvAduDoc& doc, int32_t templatePos, int32_t group);
bool SetCapturedPageTransparencyGroupH(TRuzuvAduDoc& doc, int32_t templatePos, int32_t colorSpace,
                                       int32_t isolated, int32_t knockout);

}  // namespace zorva
