#pragma once

// Imported pages that use transparency, and their replacement by a picture
// of themselves for targets that forbid it.

#include <cstdint>
#include <string>

namespace zorva {

class TRuzuvAduDoc;

// True when the imported page at index (0-based) names an extended graphics
// state with a constant alpha below 1, a blend mode other than Normal or
// Compatible, or a soft mask. Authored pages and indexes outside the page
// list give false. Changes nothing beyond materialising the page.
bool PageHasTransparencyH(TRuzuvAduDoc& doc, int32_t index);

// Replaces the content of the imported page at index by one RGB image drawn
// over the whole page: pixels holds w x h pixels, 3 bytes each, rows top to
// bottom. The page's graphics states are dropped. False, with the page
// unchanged, for a bad index, an authored page, a size of 0 or less or a
// buffer shorter than w x h x 3 bytes.
bool FlattenPageWithImageH(TRuzuvAduDoc& doc, int32_t index, int32_t w, int32_t h, const std::string& pixels);

}  // namespace zorva
