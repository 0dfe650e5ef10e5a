#pragma once

// The document's cache of finished page bundles. A viewer paints one page
// many times, tile by tile and zoom by zoom; assembling its bundle (every
// image decoded, every font read, every function sampled) costs far more
// than painting one tile, so the content and bundle of the last pages are
// kept and handed out shared.
//
// An entry belongs to a page as it was: its key holds the page's change
// count, so a page changed since (content, resources, annotations) misses
// and is built again. Bundles are handed out as shared constants: a hit
// copies no pixels, and a caller never changes what other callers read.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/doc_component.h"
#include "render/render_resources.h"

namespace zorva {

class TRuzuvAduDoc;
struct PsrOp;
class RenderMemo;
// A page's content parsed once for its many renders, with what those
// renders learn about it and share.
struct RenderProgram {
    std::shared_ptr<const std::vector<PsrOp>> ops;
    std::shared_ptr<RenderMemo> memo;
    explicit operator bool() const { return ops != nullptr; }
};

// What tells two requests for a page's bundle apart.
struct RenderCacheKey {
    int32_t pageIndex = 0;
    uint64_t changeCount = 0;
    bool hideTextAnnots = false;
    bool hideAuthoredAnnots = false;
    // Handles of the hidden optional-content groups in the caller's order:
    // 3, 5 and 5, 3 are different keys.
    std::vector<uint32_t> hiddenOcgs;
    // The caller hid nothing: the document's own layer states apply, and
    // the groups that are off now stand in hiddenOcgs, so switching a layer
    // misses the entries made before.
    bool documentLayers = false;

    bool operator==(const RenderCacheKey&) const = default;
};

inline constexpr size_t kRenderCacheEntries = 8;
inline constexpr uint64_t kRenderCacheDefaultCap = 0x6000000;  // 96 MiB

class RenderResourceCache final : public DocComponent {
public:
    // Registers the cache's emptying with the document's RenderCacheSlot.
    explicit RenderResourceCache(TRuzuvAduDoc& doc);
    ~RenderResourceCache() override;
    RenderResourceCache(const RenderResourceCache&) = delete;
    RenderResourceCache& operator=(const RenderResourceCache&) = delete;

    void OnReset() override { Invalidate(); }
    // Page indexes in the keys no longer name the same pages.
    void FollowPages(const std::vector<int32_t>& /*newIndex*/) override { Invalidate(); }

    // On a hit, content and bundle (and the parsed content, when asked) are
    // the entry's and the entry becomes the most recently used; false on a
    // miss (outputs untouched).
    bool Find(const RenderCacheKey& key, std::string& content, std::shared_ptr<const RenderBundle>& bundle,
              RenderProgram* program = nullptr);
    // The same handing out the entry's content shared: a tile asks for its
    // page's content every time and reads it only.
    bool Find(const RenderCacheKey& key, std::shared_ptr<const std::string>& content,
              std::shared_ptr<const RenderBundle>& bundle, RenderProgram* program = nullptr);
    // Enters a finished bundle of estimated size bytes, evicting the least
    // recently used entries as the entry count and the byte cap require. A
    // bundle above the cap is not entered, nor one whose key another caller
    // entered meanwhile. True when entered.
    bool Enter(const RenderCacheKey& key, const std::string& content,
               const std::shared_ptr<const RenderBundle>& bundle, uint64_t bytes, RenderProgram program = {});
    bool Enter(const RenderCacheKey& key, std::shared_ptr<const std::string> content,
               const std::shared_ptr<const RenderBundle>& bundle, uint64_t bytes, RenderProgram program = {});
    // Drops every entry; the use counter keeps counting.
    void Invalidate();
    // A new cap; entries are evicted, least recently used first, until the
    // rest fits.
    void SetCapBytes(uint64_t cap);

    size_t EntryCount() const;
    uint64_t Bytes() const;
    uint64_t Tick() const;
    uint64_t CapBytes() const;

private:
    struct Entry {
        RenderCacheKey key;
        std::shared_ptr<const std::string> content;
        std::shared_ptr<const RenderBundle> bundle;
        // The content parsed once, for every tile of the page.
        RenderProgram program;
        uint64_t bytes = 0;
        uint64_t lastUse = 0;
    };
    // Moves the least recently used entry (the first among equals) into
    // dropped, which the caller lets go after unlocking: a bundle's fonts,
    // images and parsed content take a while to free, and other tiles wait
    // on the lock meanwhile.
    void EvictOneLocked(std::vector<Entry>& dropped);

    TRuzuvAduDoc& doc_;
    // Innermost: nothing else is locked while it is held.
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;  // in insertion order
    uint64_t tick_ = 0;
    uint64_t bytes_ = 0;
    uint64_t cap_ = kRenderCacheDefaultCap;
};

// Whether the value of ZORVA_NO_RENDER_CACHE switches the lookup off: it
// does when the variable is set and its value begins with '1'.
bool RenderCacheSwitchedOff(const char* value);

// Bytes a bundle with its content holds, as the cache counts them: the
// large buffers (content, pixels, font programs, glyph outlines, Type 3
// procedures, form and pattern cell content, soft masks, ramps, mesh data)
// plus the fixed size of each record.
uint64_t EstimateRenderBytes(const std::string& content, const RenderBundle& bundle);

// The content and bundle of a page for rendering: the page content without
// the sections of the hidden groups (none given: of the groups the
// document's layer states hide, as a whole-page render does), with the document's resources, the
// imported ones (every kind) and the templates and own annotation
// appearances (unless hideAuthoredAnnots). From the cache when an entry of
// the same key exists, else built and entered; with ZORVA_NO_RENDER_CACHE
// (read once per process) always built. The bundle is shared and constant:
// a render that wants a minimum line width or thin lines passes them in its
// options (render/page_renderer.h). The caller holds the document's
// render-versus-import lock shared. True, unless the page index lies
// outside the pages.
// With program given, it receives the content parsed, kept in the entry.
bool AssembleRenderResourcesCached(TRuzuvAduDoc& doc, int32_t pageIndex,
                                   const std::vector<uint32_t>& hiddenOcgs, bool hideTextAnnots,
                                   bool hideAuthoredAnnots, std::string& content,
                                   std::shared_ptr<const RenderBundle>& bundle,
                                   RenderProgram* program = nullptr);
// The same with the content shared with the cache's entry (never null on
// success).
bool AssembleRenderResourcesCached(TRuzuvAduDoc& doc, int32_t pageIndex,
                                   const std::vector<uint32_t>& hiddenOcgs, bool hideTextAnnots,
                                   bool hideAuthoredAnnots, std::shared_ptr<const std::string>& content,
                                   std::shared_ptr<const RenderBundle>& bundle,
                                   RenderProgram* program = nullptr);

// Changes the byte cap of the document's render-resource cache.
void SetRenderCacheCapBytes(TRuzuvAduDoc& doc, uint64_t cap);

}  // namespace zorva
