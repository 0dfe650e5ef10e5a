#pragma once

#include <cstdint>

namespace zorva {

class TRuzuvAduDoc;

// Deletes every annotation of the subtype Watermark, the queued imported
// ones included: from all pages for -1, else detaches those on the given
// 1-based page.
void DeleteWatermarkAnnots(TRuzuvAduDoc& doc, int32_t page);

}  // namespace zorva
