#pragma once

// Page text that outlives one call: the run-by-run walk of the open page
// (one walk per thread) and the last whole-page text of each document,
// reused while the page has not changed.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "content/content_walk.h"
#include "document/doc_component.h"
#include "fonts/font_pub.h"

namespace zorva {

class TRuzuvAduDoc;
class TRuzuvAduPage;

// The host's record of the run-by-run walk, 336 bytes; fields the walk does
// not name belong to other users of the record and are left alone.
struct PageTextStack {
    double ctm[6];                    // 0
    double tm[6];                     // 48: baseline, up vector and origin in page space
    double zero[2];                   // 96
    double fontSize;                  // 112
    double unused1[2];                // 120
    double hScale;                    // 136
    uint8_t unused2[64];              // 144
    const char* text;                 // 208: the shown bytes
    int32_t textLength;               // 216
    int32_t unused3;                  // 220
    const WalkTextRecordA* recordsA;  // 224
    const WalkTextRecordW* recordsW;  // 232
    int32_t recordCount;              // 240
    float width;                      // 244
    const FntPub* font;               // 248
    int32_t fontFlag;                 // 256
    float spaceWidth;                 // 260
    int32_t initMark;                 // 264: -1 after initialisation
    uint8_t unused4[68];              // 268
};
static_assert(sizeof(PageTextStack) == 336 && offsetof(PageTextStack, tm) == 48 &&
              offsetof(PageTextStack, fontSize) == 112 && offsetof(PageTextStack, hScale) == 136 &&
              offsetof(PageTextStack, text) == 208 && offsetof(PageTextStack, recordsA) == 224 &&
              offsetof(PageTextStack, recordCount) == 240 && offsetof(PageTextStack, font) == 248 &&
              offsetof(PageTextStack, spaceWidth) == 260 && offsetof(PageTextStack, initMark) == 264);

// Per document: a serial number that no other document, and no earlier
// state of this one, ever had, so caches outside the document can tell it
// from a later one at the same address; and the last whole-page text.
class PageTextState final : public DocComponent {
public:
    explicit PageTextState(TRuzuvAduDoc& doc);
    // A reset makes the document another one: new serial, no text.
    void OnReset() override;
    void FollowPages(const std::vector<int32_t>& newIndex) override;

    uint64_t Serial() const { return serial_.load(std::memory_order_relaxed); }
    // Raised whenever pages move, go or are replaced, so memos of what the
    // document's pages hold can tell theirs is stale.
    uint64_t PagesGeneration() const { return pagesGeneration_.load(std::memory_order_relaxed); }

    // The whole text of the page at 0-based index (see ExtractPageTextAreaH),
    // taken from the last extraction while the page, its change count, the
    // import file and the assembly settings are those it was made with.
    bool WholePageText(int32_t page, std::u16string& text);

private:
    struct Key {
        int32_t page = -1;
        const TRuzuvAduPage* pagePtr = nullptr;
        uint64_t changeCount = 0;
        uint32_t importSerial = 0;
        double wordGap = 0;
        double spaceFactor = 0;
        bool operator==(const Key&) const = default;
    };
    Key KeyFor(int32_t page) const;

    TRuzuvAduDoc& doc_;
    std::atomic<uint64_t> serial_;
    std::atomic<uint64_t> pagesGeneration_{0};
    std::mutex mutex_;
    bool valid_ = false;
    Key key_;
    bool ok_ = false;
    std::u16string text_;
};

// Empties the calling thread's page-text walk.
void GptPumpInvalidate();

// The next run of the document's open page into record: -1 when one was
// delivered, 0 when there is none (no open page, all delivered). The walk
// is the calling thread's own; it starts again for another document or
// page, or after GptPumpInvalidate. Pointers left in record stay valid until
// the thread's next call.
int32_t GptNextRun(TRuzuvAduDoc& doc, PageTextStack& record);

}  // namespace zorva
