/*
 * Reads, replaces and balances the content of the current page, clones page ranges and prints page
 * metrics. Replacing content also drops the bookkeeping of closing operators the old text still
 * owed, so nothing is closed later that the new text never opened. Content and metrics are
 * returned as pointers into buffers of the document's results, which the next such call
 * overwrites. Cloning builds the copies first, then inserts them and renumbers whatever refers to
 * pages by index.
 */
#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

#include "document/content_op_count.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/error_codes.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/orientation.h"
#include "document/page.h"
#include "document/structure.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

// The bytes live in results.contentCopy, so a caller must copy them before calling again. No
// current page and an empty page look alike: a null pointer and 0.
uint64_t TRuzuvAduDoc::GetContentH(const uint8_t** out) {
    if (out) *out = nullptr;
    std::string& copy = results.contentCopy;
    copy.clear();
    if (TRuzuvAduPage* page = CurrentPagePtr()) ReadPageContent(*this, page, copy);
    if (out && !copy.empty()) *out = reinterpret_cast<const uint8_t*>(copy.data());
    return copy.size();
}

namespace {

// Tags and layers opened on the page owe it an EMC. Content that replaced
// their openings ends them: only as many stay owed as the new content leaves
// open itself (when the host wrote back what it read), so no EMC comes
// without its BDC. The innermost structure elements end first, then layers.
void EndReplacedMarkedContent(TRuzuvAduDoc& doc, TRuzuvAduPage* page, std::string_view content) {
    // Example: one layer and three elements are owed and the new content leaves two sequences
    // open. The layer takes one, keep drops to 1, the first element stays owed and the other two
    // lose their openedOn mark.
    int32_t keep = OpenMarkedContent(content);
    std::vector<StructElem*> owed;
    for (StructElem& e : doc.Part<Structure>().tables.elems)
        if (e.openedOn == page) owed.push_back(&e);
    auto& openLayers = doc.Part<OptionalContent>().tables.openLayers;
    const auto layers = openLayers.find(page);
    const int32_t layerCount = layers == openLayers.end() ? 0 : layers->second;
    // Outer sequences stay owed first: layers as a group, then elements in
    // opening order.
    const int32_t keptLayers = std::min(keep, layerCount);
    keep -= keptLayers;
    for (size_t i = 0; i < owed.size(); ++i)
        if (static_cast<int64_t>(i) >= keep) owed[i]->openedOn = nullptr;
    if (layers != openLayers.end()) {
        // An entry is removed rather than left at 0, so a listed page is one that still owes
        // layers.
        if (keptLayers == 0)
            openLayers.erase(layers);
        else
            layers->second = keptLayers;
    }
}

}  // namespace

// Empty input is refused, so this call cannot be used to clear a page. The bytes are copied and
// stay the caller's.
bool TRuzuvAduDoc::SetPageContent(const uint8_t* bytes, uint32_t length) {
    TRuzuvAduPage* page = CurrentPagePtr();
    if (!bytes || length == 0 || !page) return false;
    std::string& buffer = page->EnsureContent()->Buffer();
    buffer.assign(reinterpret_cast<const char*>(bytes), length);
    // The new content replaced the opening "q ... cm" too, so no closing "Q"
    // may follow it.
    Part<Orientation>().ForgetPage(page);
    EndReplacedMarkedContent(*this, page, buffer);
    return true;
}

// Stored content counts as a stream without being decoded. A counter of 0 on a page with content
// gives 1, a counter of 3 gives 3.
int32_t TRuzuvAduDoc::ContentStreamCountH() const {
    const TRuzuvAduPage* page = CurrentPagePtr();
    const bool hasContent =
        page && (page->ContentStored() || (page->Content() && !page->Content()->Buffer().empty()));
    return std::max(content.contentStreamCount, hasContent ? 1 : 0);
}

int32_t TRuzuvAduDoc::NewContentStreamH() {
    if (content.currentPage < 0) return 0;
    EnsureCurrentContent();
    ++content.contentStreamCount;
    return ContentStreamCountH();
}

// The page is read into a separate string first, and the writer's buffer is replaced only at the
// end, even when the counts already match.
bool TRuzuvAduDoc::BalanceContent() {
    TRuzuvAduPage* page = CurrentPagePtr();
    if (!page) return false;
    std::string text;
    ReadPageContent(*this, page, text);
    const int32_t saves = CountContentOp(text, 'q');
    const int32_t restores = CountContentOp(text, 'Q');
    // Three q and one Q get two "Q" lines at the end, where the unclosed saves run out. One q and
    // three Q get two "q" lines in front, because a save must come before the restore that uses
    // it.
    if (restores < saves) {
        for (int32_t i = restores; i < saves; ++i) text += "Q\n";
    } else if (saves < restores) {
        std::string prefix;
        for (int32_t i = saves; i < restores; ++i) prefix += "q\n";
        text.insert(0, prefix);
    }
    RuzuvAduContent* writer = page->EnsureContent();
    writer->SetPrecision(Part<Drawing>().state.contentPrecision);
    ApplyCoordCfg(writer, page);
    writer->Buffer() = std::move(text);
    return true;
}

// Copies the 1-based pages first to last, both included. position is the number of pages that stay
// in front of the copies: 0 puts them at the start, and a value above the page count puts them at
// the end. Returns how many were added, 0 on refusal.
int32_t TRuzuvAduDoc::ClonePagesH(int32_t first, int32_t last, int32_t position) {
    const int32_t count = static_cast<int32_t>(content.pages.size());
    if (position < 0 || first <= 0 || last < first || last > count) {
        RefusePage(*this, "ClonePages");
        return 0;
    }
    const int32_t insertAt = std::min(position, count);

    // The clones wait in their own list because inserting during the loop would shift the source
    // pages it still has to read.
    std::vector<std::unique_ptr<TRuzuvAduPage>> clones;
    for (int32_t p = first; p <= last; ++p) {
        // A clone copies what the page holds, so a lazy source page is filled first.
        MaterializeImportedPage(this, content.pages[p - 1].get());
        const TRuzuvAduPage& src = *content.pages[p - 1];
        auto clone = std::make_unique<TRuzuvAduPage>(src.width, src.height);
        clone->listedIn = this;
        clone->rotation = src.rotation;
        clone->imported = src.imported;
        clone->importedContentKept = src.importedContentKept;
        clone->importedResObj = src.importedResObj;
        clone->importedContentLength = src.importedContentLength;
        clone->boxOffset = src.boxOffset;
        clone->sourceMediaBox = src.sourceMediaBox;
        clone->boxes = src.boxes;
        clone->boxSet = src.boxSet;
        if (src.Content() && !src.Content()->Buffer().empty())
            clone->EnsureContent()->Buffer() = src.Content()->Buffer();
        clone->fontAliases = src.fontAliases;
        clone->imageAliases = src.imageAliases;
        clone->templateAliases = src.templateAliases;
        clone->colorSpaceAliases = src.colorSpaceAliases;
        clone->extGStateAliases = src.extGStateAliases;
        clone->shadingAliases = src.shadingAliases;
        clone->patternAliases = src.patternAliases;
        clone->ocgAliases = src.ocgAliases;
        clones.push_back(std::move(clone));
    }
    const int32_t added = last - first + 1;
    content.pages.insert(content.pages.begin() + insertAt, std::make_move_iterator(clones.begin()),
                         std::make_move_iterator(clones.end()));
    // Pages behind the insertion point move back; the open page, the
    // annotations and the structure elements on them move with them.
    if (content.currentPage >= insertAt) content.currentPage += added;
    // Old index to new index. Cloning pages 2 to 3 of 4 at position 1 gives {0, 3, 4, 5}, with the
    // clones at 1 and 2.
    std::vector<int32_t> newIndex(count);
    for (int32_t k = 0; k < count; ++k) newIndex[k] = k < insertAt ? k : k + added;
    Structure& structure = Part<Structure>();
    FollowPages(newIndex);
    // This runs after FollowPages, when the source elements already carry their new page index, so
    // the source is looked up through newIndex: in the example 3 is copied to 1 and 4 to 2.
    for (int32_t p = first; p <= last; ++p) structure.CopyPageElements(newIndex[p - 1], insertAt + p - first);
    return added;
}

// Takes a 1-based page number; an unknown page gives an empty string, not null.
const char* TRuzuvAduDoc::GetPageMetricsToStringA(int32_t page) {
    std::string& text = results.ansi;
    text.clear();
    if (const TRuzuvAduPage* p = GetPagePtr(page)) {
        text = Format("Width=%.2f Height=%.2f Rotation=%d", {p->width, p->height, p->NormalizedRotation()});
    }
    return text.c_str();
}

// This goes through the narrow version and so overwrites that result buffer as well. Widening byte
// by byte is enough because the text is plain ASCII.
const uint16_t* TRuzuvAduDoc::GetPageMetricsToStringW(int32_t page) {
    const std::string narrow = GetPageMetricsToStringA(page);
    std::u16string& wide = results.wide;
    wide.clear();
    for (unsigned char c : narrow) wide.push_back(c);
    return reinterpret_cast<const uint16_t*>(wide.c_str());
}

}  // namespace zorva
