#pragma once

// Which imported sources a document page reads images and forms from:
// its own imported resources when the page was imported, and the imported
// templates it places. An open import file's page of the same number is
// never one of them: that page belongs to another file.

#include <cstdint>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;

// Keys in the encoding of the render seam's image and form getters: an
// imported document page p is -2 - p, template t of the template table
// -1000000 - t.
constexpr int32_t kSeamTemplateKeyBase = -1000000;
constexpr int32_t SeamDocPageKey(int32_t page) { return -2 - page; }
constexpr int32_t SeamTemplateKey(int32_t index) { return kSeamTemplateKeyBase - index; }

// The page's own key first (when it was imported), then those of the
// imported templates it places, in template-table order. Empty for an
// index outside the pages.
std::vector<int32_t> ImportSourceKeysOfPage(TRuzuvAduDoc& doc, int32_t pageIndex);

}  // namespace zorva
