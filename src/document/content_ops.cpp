/*
 * Gives the host the current page's content bytes through a copy in results.contentCopy, which the
 * next call overwrites; without a page or writer the length is 0.
 */
#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace zorva {

uint64_t TRuzuvAduDoc::GetContentH(const uint8_t** out) {
    if (out) *out = nullptr;
    std::string& copy = results.contentCopy;
    copy.clear();
    if (TRuzuvAduPage* page = CurrentPagePtr()) {
        if (const RuzuvAduContent* writer = page->Content()) copy = writer->Buffer();
    }
    if (out && !copy.empty()) *out = reinterpret_cast<const uint8_t*>(copy.data());
    return copy.size();
}

}  // namespace zorva
