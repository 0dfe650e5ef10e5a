#pragma once

// The decode and advance callbacks of the text interpreter for one page of
// a document.

#include <cstdint>

#include "content/text_runs.h"

namespace zorva {

class TRuzuvAduDoc;

// Fills each non-null pointer with a new callback. decodeInFont decodes
// through the document's fonts, then those of its imported pages;
// advanceInFont measures with the page's imported fonts first and the
// document's own last, remembering the metrics of the last font asked.
// Both hold the document by reference and must not outlive it.
void BuildTextProvidersH(TRuzuvAduDoc& doc, int32_t pageIndex, DecodeInFontFn* decodeInFont,
                         AdvanceInFontFn* advanceInFont);

}  // namespace zorva
