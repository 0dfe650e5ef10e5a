/*
 * Keeps the assembled content and bundle of recently rendered pages and builds them on a miss.
 * AssembleRenderResourcesCached checks the page index, forms a key from the page's state and the
 * visibility choices, and asks Find; on a miss it builds content, bundle and, when wanted, the
 * parsed program, offers them to Enter and hands them out whether or not they were kept. One mutex
 * guards the entries, the byte total, the use counter and the cap. Building runs outside it, so
 * two threads may build the same page, and Enter keeps the first. Results are shared pointers, so
 * eviction never pulls data from under a caller.
 */
#include "render/cache/render_cache.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "document/page_content_bytes.h"
#include "document/render_sync.h"
#include "render/assembly/build_render_resources.h"
#include "render/assembly/import_page_assembly.h"
#include "render/assembly/working_templates.h"
#include "render/page_renderer.h"

namespace zorva {

RenderResourceCache::RenderResourceCache(TRuzuvAduDoc& doc) : doc_(doc) {
    // The slot is made first, so it outlives this component.
    doc.Part<RenderCacheSlot>().SetInvalidator([this] { Invalidate(); });
}

// Clears the callback that captured this object; the slot lives longer and would otherwise call
// into a destroyed cache.
RenderResourceCache::~RenderResourceCache() { doc_.Part<RenderCacheSlot>().SetInvalidator({}); }

bool RenderResourceCache::Find(const RenderCacheKey& key, std::string& content,
                               std::shared_ptr<const RenderBundle>& bundle, RenderProgram* program) {
    std::shared_ptr<const std::string> shared;
    if (!Find(key, shared, bundle, program)) return false;
    // Copied after the inner Find has released the lock. The shared pointer keeps the text alive
    // even if the entry is evicted meanwhile.
    content = *shared;
    return true;
}

bool RenderResourceCache::Find(const RenderCacheKey& key, std::shared_ptr<const std::string>& content,
                               std::shared_ptr<const RenderBundle>& bundle, RenderProgram* program) {
    std::lock_guard guard(mutex_);
    for (Entry& e : entries_) {
        if (!(e.key == key)) continue;
        // The counter is raised before it is stored, so each use gets a distinct, larger stamp and
        // the smallest one marks the eviction victim.
        e.lastUse = ++tick_;
        content = e.content;
        bundle = e.bundle;
        if (program) *program = e.program;
        return true;
    }
    return false;
}

// Needs the mutex held and at least one entry, since an empty vector would leave oldest at end().
void RenderResourceCache::EvictOneLocked(std::vector<Entry>& dropped) {
    auto oldest = entries_.begin();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->lastUse < oldest->lastUse) oldest = it;
    // Keeps bytes_ equal to the sum over the entries that remain; the loops in Enter and
    // SetCapBytes rely on that to stop.
    bytes_ -= oldest->bytes;
    dropped.push_back(std::move(*oldest));
    entries_.erase(oldest);
}

bool RenderResourceCache::Enter(const RenderCacheKey& key, const std::string& content,
                                const std::shared_ptr<const RenderBundle>& bundle, uint64_t bytes,
                                RenderProgram program) {
    return Enter(key, std::make_shared<const std::string>(content), bundle, bytes, std::move(program));
}

bool RenderResourceCache::Enter(const RenderCacheKey& key, std::shared_ptr<const std::string> content,
                                const std::shared_ptr<const RenderBundle>& bundle, uint64_t bytes,
                                RenderProgram program) {
    // Built before the lock is taken, and declared before the guard, so a refused entry is also
    // freed after unlocking. The zero is a placeholder for lastUse, stamped below.
    Entry entry{key, std::move(content), bundle, std::move(program), bytes, 0};
    std::vector<Entry> dropped;  // freed after the lock
    std::lock_guard guard(mutex_);
    // Refused before anything is evicted, so an oversized bundle does not empty the cache for
    // nothing. For a 10 MiB entry under a 96 MiB cap holding 90 MiB, the loop below evicts until
    // at most 86 MiB are left; with eight entries one goes even if the bytes would fit.
    if (bytes > cap_) return false;
    for (const Entry& e : entries_)
        if (e.key == key) return false;  // another thread built it meanwhile
    // bytes <= cap_ and bytes_ <= cap_ here, so the sum cannot wrap.
    while (!entries_.empty() && (bytes_ + bytes > cap_ || entries_.size() >= kRenderCacheEntries))
        EvictOneLocked(dropped);
    entry.lastUse = ++tick_;
    bytes_ += bytes;
    entries_.push_back(std::move(entry));
    return true;
}

void RenderResourceCache::Invalidate() {
    std::vector<Entry> dropped;
    {
        std::lock_guard guard(mutex_);
        // The swap takes constant time however large the entries are, so other threads wait only
        // briefly.
        dropped.swap(entries_);
        bytes_ = 0;
    }
    // The bundles die outside the lock; callers holding them keep theirs.
}

void RenderResourceCache::SetCapBytes(uint64_t cap) {
    std::vector<Entry> dropped;  // freed after the lock
    std::lock_guard guard(mutex_);
    // Set first, so the loop measures against the new cap. A cap of 0 evicts every entry of
    // nonzero size and makes Enter refuse new ones of nonzero size.
    cap_ = cap;
    while (!entries_.empty() && bytes_ > cap_) EvictOneLocked(dropped);
}

size_t RenderResourceCache::EntryCount() const {
    std::lock_guard guard(mutex_);
    return entries_.size();
}

uint64_t RenderResourceCache::Bytes() const {
    std::lock_guard guard(mutex_);
    return bytes_;
}

uint64_t RenderResourceCache::Tick() const {
    std::lock_guard guard(mutex_);
    return tick_;
}

uint64_t RenderResourceCache::CapBytes() const {
    std::lock_guard guard(mutex_);
    return cap_;
}

// Only the first character counts: "1" and "10" switch the cache off, "0" and "true" do not.
bool RenderCacheSwitchedOff(const char* value) { return value != nullptr && value[0] == '1'; }

namespace {

// Sums saturate: an estimate only has to be large enough to pass the cap.
void Add(uint64_t& sum, uint64_t n) { sum = n > UINT64_MAX - sum ? UINT64_MAX : sum + n; }

template <class T>
uint64_t VectorBytes(const std::vector<T>& v) {
    // Counts the elements in use, not the vector's spare capacity.
    return static_cast<uint64_t>(v.size()) * sizeof(T);
}

// Walks three levels: the fixed size of every glyph record, then each glyph's contour records,
// then the elements inside each contour.
uint64_t GlyphOutlineBytes(const RFont& font) {
    uint64_t sum = static_cast<uint64_t>(font.Glyphs.size()) * sizeof(RGlyphOutline);
    for (const auto& glyph : font.Glyphs) {
        Add(sum, VectorBytes(glyph));
        for (const auto& contour : glyph) Add(sum, VectorBytes(contour));
    }
    return sum;
}

bool SwitchedOffInProcess() {
    // A function-local static is initialised once even when several threads arrive together, so
    // later changes to the environment have no effect.
    static const bool off = RenderCacheSwitchedOff(std::getenv("ZORVA_NO_RENDER_CACHE"));
    return off;
}

}  // namespace

uint64_t EstimateRenderBytes(const std::string& content, const RenderBundle& bundle) {
    uint64_t sum = 0;
    Add(sum, content.size() + sizeof(RenderBundle));
    for (const RImage& im : bundle.Images) Add(sum, im.Pixels.size() + im.Alpha.size() + sizeof(RImage));
    for (const RFont& f : bundle.Fonts) {
        Add(sum, sizeof(RFont));
        // A program buffer shared by several fonts is counted once for each of them, which errs
        // towards a larger estimate.
        if (f.Program.Bytes) Add(sum, f.Program.Bytes->size());
        // A CJK font's flattened outlines can outweigh its program many times.
        Add(sum, GlyphOutlineBytes(f));
        for (const std::string& proc : f.Type3Procs) Add(sum, proc.size() + sizeof(std::string));
    }
    for (const RForm& form : bundle.Forms) Add(sum, form.Content.size() + sizeof(RForm));
    for (const RGState& gs : bundle.GStates)
        Add(sum, gs.SoftMaskContent.size() + gs.SoftMaskTransfer.size() + VectorBytes(gs.Line.Dash) +
                     sizeof(RGState));
    for (const RShading& sh : bundle.Shadings) {
        Add(sum, sh.Ramp.size() + VectorBytes(sh.Coords) + sizeof(RShading));
        Add(sum, sh.MeshData.size() + VectorBytes(sh.MeshDecode));
    }
    for (const RPattern& pat : bundle.Patterns) Add(sum, pat.Content.size() + sizeof(RPattern));
    return sum;
}

bool AssembleRenderResourcesCached(TRuzuvAduDoc& doc, int32_t pageIndex,
                                   const std::vector<uint32_t>& hiddenOcgs, bool hideTextAnnots,
                                   bool hideAuthoredAnnots, std::string& content,
                                   std::shared_ptr<const RenderBundle>& bundle, RenderProgram* program) {
    std::shared_ptr<const std::string> shared;
    if (!AssembleRenderResourcesCached(doc, pageIndex, hiddenOcgs, hideTextAnnots, hideAuthoredAnnots, shared,
                                       bundle, program))
        return false;
    content = *shared;
    return true;
}

bool AssembleRenderResourcesCached(TRuzuvAduDoc& doc, int32_t pageIndex,
                                   const std::vector<uint32_t>& hiddenOcgs, bool hideTextAnnots,
                                   bool hideAuthoredAnnots, std::shared_ptr<const std::string>& content,
                                   std::shared_ptr<const RenderBundle>& bundle, RenderProgram* program) {
    // Checked before the pages vector is indexed below; nothing has been built or written to the
    // outputs yet.
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= doc.content.pages.size()) return false;
    TRuzuvAduPage* page = doc.content.pages[static_cast<size_t>(pageIndex)].get();
    // Taking over a lazy page's content counts as a change; done first, the
    // key read below stays the page's count from now on.
    MaterializeImportedPage(page->ownerDoc, page);
    RenderCacheKey key{pageIndex, page->ChangeCount(), hideTextAnnots, hideAuthoredAnnots, hiddenOcgs};
    if (hiddenOcgs.empty()) {
        key.documentLayers = true;
        const OptionalContentTables& tables = doc.Part<OptionalContent>().tables;
        // Handles are the table index plus one: with states on, off, on the key receives {2}. The
        // documentLayers flag keeps it apart from a caller who hides group 2 explicitly.
        for (size_t i = 0; i < tables.groups.size(); ++i)
            if (!tables.groups[i].state) key.hiddenOcgs.push_back(static_cast<uint32_t>(i) + 1);
    }

    RenderResourceCache& cache = doc.Part<RenderResourceCache>();
    const bool switchedOff = SwitchedOffInProcess();
    // With the cache switched off neither Find nor Enter runs, so every call builds afresh.
    if (!switchedOff && cache.Find(key, content, bundle, program)) return true;

    std::string built;
    // Tests the caller's list, not the key's, which may by now hold the groups the document itself
    // has off.
    if (hiddenOcgs.empty()) {
        GetPageRenderContent(doc, pageIndex, built);
    } else {
        std::vector<int32_t> hidden;
        hidden.reserve(hiddenOcgs.size());
        // Group handles are small positive numbers; anything larger names no group.
        for (uint32_t h : hiddenOcgs) hidden.push_back(h > INT32_MAX ? 0 : static_cast<int32_t>(h));
        doc.Part<OptionalContent>().GetPageContentFiltered(pageIndex, hidden, built);
    }
    // Stays modifiable only while it is being filled; from the conversion to a const pointer
    // below, no one can change it through the shared handle.
    auto fresh = std::make_shared<RenderBundle>(BuildRenderResources(&doc));
    fresh->HideTextAnnots = hideTextAnnots;
    fresh->HideAuthoredAnnots = hideAuthoredAnnots;
    AddImportPageResources(&doc, pageIndex, kImportResourcesAll, *fresh, built);
    AddWorkingTemplates(&doc, *fresh, built, pageIndex);

    std::shared_ptr<const RenderBundle> shared = std::move(fresh);
    auto text = std::make_shared<const std::string>(std::move(built));
    // Parsed only for callers that render the page again and again; the
    // parsed operators take about as much room as the content again.
    RenderProgram parsed;
    if (program) parsed = {ParseRenderProgram(*text), MakeRenderMemo()};
    // A parsed program is charged as a second copy of the content: 1 MiB of text counts as 2 MiB,
    // plus the bundle.
    const uint64_t bytes = EstimateRenderBytes(*text, *shared) + (parsed ? text->size() : 0);
    // The result is ignored on purpose: if the entry is too large or another thread was first,
    // this caller still gets what it built.
    if (!switchedOff) cache.Enter(key, text, shared, bytes, parsed);
    content = std::move(text);
    bundle = std::move(shared);
    if (program) *program = std::move(parsed);
    return true;
}

void SetRenderCacheCapBytes(TRuzuvAduDoc& doc, uint64_t cap) {
    // Eviction for a lower cap happens at once, on the calling thread.
    doc.Part<RenderResourceCache>().SetCapBytes(cap);
}

}  // namespace zorva
