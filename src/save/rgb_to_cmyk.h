#pragma once

// Device RGB of imported pages rewritten to CMYK through an output profile:
// the colour operators of their content and their RGB images.

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/icc_profile.h"

namespace zorva {

class TRuzuvAduDoc;

// The content text with its RGB colour operators rewritten to CMYK through
// profile; count is the number rewritten. With none rewritten, an empty
// text or an unusable profile the text comes back unchanged. Whether the
// fill and stroke spaces are device RGB is saved by q and restored by Q, for
// up to 64 nested levels; deeper levels leave the flags as they are.
std::string ConvertContentRGBtoCMYK(std::string_view content, const TIccProfile& profile, int32_t& count);

// Rewrites the content and the RGB images of every imported page through
// the output profile given by its bytes: the number of pages changed, 0 when
// the profile does not parse or the document has no pages.
int32_t ConvertImportedRGBtoCMYK(TRuzuvAduDoc& doc, std::string_view profile, int32_t intent);

}  // namespace zorva
