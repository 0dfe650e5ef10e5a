/*
 * Keeps the objects taken over from import files in a numbered pool and brings imported pages to
 * life on demand. AllocObjNum hands out a number, StoreObject fills its slot and lets large equal
 * stream bodies share memory, and PoolAt and Lookup read it back, all under lock_. The free
 * functions move a page through two stages, tracked by bits in its lazyFlags: first it is
 * materialized, perhaps with its content still stored, then that content is decoded. The work of
 * both stages is done by the installed hooks; without hooks the pending bits are simply cleared.
 */
#include "document/imported_objects.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace zorva {

ImportedObjects::ImportedObjects(TRuzuvAduDoc&) {}

// Empties the pool together with the tables that refer to it, since numbering starts again at 1
// afterwards. The hooks pointer is not touched.
void ImportedObjects::OnReset() {
    std::unique_lock guard(lock_);
    pool_.clear();
    bodies_.clear();
    pageLanding_.clear();
    structPagePlaceholders.clear();
    structAnnotPlaceholders.clear();
    importedStructRoot = 0;
    importedMark = false;
    mergedVerified = false;
    earlierFileContent = false;
    pendingAnnotPages.clear();
    pendingAnnotCursor = 0;
    annotDrainRunning = false;
}

// Reserves a slot holding a PDF null until StoreObject fills it, so a number can be referred to
// before its object exists. The number is the pool size after the push: the first call returns 1,
// and 0 stays free to mean no object.
uint32_t ImportedObjects::AllocObjNum() {
    std::unique_lock guard(lock_);
    importedMark = true;
    mergedVerified = false;
    pool_.push_back(PdfNull());
    return static_cast<uint32_t>(pool_.size());
}

namespace {

// Bodies shorter than this are not worth a table entry: the duplicates that
// cost memory are font programs, images and form contents.
constexpr size_t kShareMinBytes = 512;

// Bodies of one key compared at most: the table only saves memory (the
// writer merges equal streams on its own), so a key many bodies share
// costs no more than this many comparisons per body.
constexpr int kMaxCompared = 8;

// A key from the size and three slices of the bytes, not all of them:
// equal bodies get equal keys, and bodies that merely share one are told
// apart by comparing them.
uint64_t BodyKey(const std::string& bytes) {
    constexpr size_t kSlice = 256;
    const std::hash<std::string_view> hash;
    const std::string_view all(bytes);
    // Up to 768 bytes the three slices would cover the whole body, so it is hashed in one go. A
    // body of 1000 bytes is sampled at 0-255, 372-627 and 744-999.
    if (all.size() <= 3 * kSlice) return hash(all) ^ all.size();
    uint64_t key = hash(all.substr(0, kSlice));
    key = key * 31 ^ hash(all.substr(all.size() / 2 - kSlice / 2, kSlice));
    key = key * 31 ^ hash(all.substr(all.size() - kSlice));
    return key ^ all.size();
}

}  // namespace

// Returns an equal body that is still alive, or registers this one and returns it. The body must
// not be null, and the caller must hold lock_ exclusively because the table is changed here.
// Entries do not keep bodies alive, hence the lock() on each.
PdfStreamBody ImportedObjects::SharedBody(PdfStreamBody body) {
    const uint64_t key = BodyKey(*body);
    auto [at, end] = bodies_.equal_range(key);
    for (int compared = 0; at != end && compared < kMaxCompared; ++compared) {
        PdfStreamBody held = at->second.lock();
        if (!held) {
            // Expired entries are dropped as they are met; each still counts towards kMaxCompared.
            at = bodies_.erase(at);
            continue;
        }
        // The same body stored again must not gain a second table entry.
        if (held == body) return body;
        // The sizes are compared first, so memcmp never reads past the shorter body.
        if (held->size() == body->size() && std::memcmp(held->data(), body->data(), body->size()) == 0)
            return held;
        ++at;
    }
    bodies_.emplace(key, body);
    return body;
}

void ImportedObjects::StoreObject(uint32_t n, const IPtr<IPdfObj>& obj) {
    std::unique_lock guard(lock_);
    // Only numbers already handed out have a slot; others are ignored.
    if (n == 0 || n > pool_.size()) return;
    if (obj && obj->Kind() == PdfObjKind::Stream) {
        auto* stream = dynamic_cast<IPdfStreamObj*>(obj.get());
        if (PdfStreamBody body = stream ? stream->Body() : nullptr; body && body->size() >= kShareMinBytes) {
            // Equal bytes, so the stream reads and writes as before.
            PdfStreamBody shared = SharedBody(body);
            if (shared != body) stream->ShareBody(std::move(shared));
        }
    }
    pool_[n - 1] = obj;
}

IPtr<IPdfObj> ImportedObjects::PoolAt(uint32_t n) const {
    std::shared_lock guard(lock_);
    if (n == 0 || n > pool_.size()) return {};
    return pool_[n - 1];
}

// Follows one reference only: if the slot itself holds a reference, that reference is returned.
// Values that are not references come back unchanged, without taking the lock.
IPtr<IPdfObj> ImportedObjects::Lookup(const IPtr<IPdfObj>& value) const {
    if (!value || value->Kind() != PdfObjKind::Ref) return value;
    return PoolAt(PdfGetRefNum(value));
}

uint32_t ImportedObjects::PoolSize() const {
    std::shared_lock guard(lock_);
    return static_cast<uint32_t>(pool_.size());
}

void ImportedObjects::Reserve(uint32_t count) {
    std::unique_lock guard(lock_);
    if (pool_.capacity() < count) pool_.reserve(count);
}

// Copies the pointers, not the objects, so a caller can walk the list without holding the lock.
std::vector<IPtr<IPdfObj>> ImportedObjects::Snapshot() const {
    std::shared_lock guard(lock_);
    return pool_;
}

namespace {

// The serial fills the high 32 bits, so equal object numbers from different files stay apart:
// serial 2, object 7 gives 0x0000000200000007.
uint64_t LandingKey(uint32_t serial, uint32_t pageObjNum) { return (uint64_t{serial} << 32) | pageObjNum; }

}  // namespace

void ImportedObjects::RecordLanding(uint32_t serial, uint32_t pageObjNum, int32_t page) {
    if (pageObjNum == 0 || page < 0) return;
    // emplace does not overwrite, so an entry already made for this key keeps its page.
    pageLanding_.emplace(LandingKey(serial, pageObjNum), page);
}

int32_t ImportedObjects::LandingOf(uint32_t serial, uint32_t pageObjNum) const {
    const auto it = pageLanding_.find(LandingKey(serial, pageObjNum));
    // -1 cannot be mistaken for a page, as RecordLanding refuses negative ones.
    return it == pageLanding_.end() ? -1 : it->second;
}

void MaterializeImportedPageStored(TRuzuvAduDoc* doc, TRuzuvAduPage* page) {
    if (!page || !(page->lazyFlags.load(std::memory_order_acquire) & kPageNotMaterialized)) return;
    if (!doc) doc = page->ownerDoc;
    if (!doc) return;
    ImportHooks* hooks = doc->Part<ImportedObjects>().hooks;
    if (hooks) {
        hooks->MaterializePage(*page);
    } else {
        // Nothing can serve it any more: the page stays without content.
        page->lazyFlags.fetch_and(static_cast<uint8_t>(~kPageNotMaterialized));
    }
}

void MaterializeImportedPage(TRuzuvAduDoc* doc, TRuzuvAduPage* page) {
    constexpr uint8_t kPending = kPageNotMaterialized | kPageContentStored;
    if (!page || !(page->lazyFlags.load(std::memory_order_acquire) & kPending)) return;
    if (!doc) doc = page->ownerDoc;
    if (!doc) return;
    MaterializeImportedPageStored(doc, page);
    // The flags are read again because the first stage may have changed them.
    if (!(page->lazyFlags.load(std::memory_order_acquire) & kPageContentStored)) return;
    if (ImportHooks* hooks = doc->Part<ImportedObjects>().hooks)
        hooks->DecodeStoredContent(*page, nullptr);
    else
        page->lazyFlags.fetch_and(static_cast<uint8_t>(~kPageContentStored));
}

void MaterializeAllPageContent(TRuzuvAduDoc& doc) {
    // The size is read on each pass and pages are reached by index, so the loop holds no iterator
    // into the vector while hooks run.
    for (size_t i = 0; i < doc.content.pages.size(); ++i)
        MaterializeImportedPage(&doc, doc.content.pages[i].get());
}

void MaterializeAllPagesStored(TRuzuvAduDoc& doc) {
    for (size_t i = 0; i < doc.content.pages.size(); ++i)
        MaterializeImportedPageStored(&doc, doc.content.pages[i].get());
}

// False only for a null page; a page without a writer, or stored content without hooks, gives true
// and an empty string.
bool ReadPageContent(TRuzuvAduDoc& doc, TRuzuvAduPage* page, std::string& content) {
    content.clear();
    if (!page) return false;
    MaterializeImportedPageStored(&doc, page);
    if (page->ContentStored()) {
        if (ImportHooks* hooks = doc.Part<ImportedObjects>().hooks)
            hooks->DecodeStoredContent(*page, &content);
        return true;
    }
    if (const RuzuvAduContent* writer = page->Content()) content = writer->Buffer();
    return true;
}

// Avoids the copy ReadPageContent makes when a writer already holds the content. The view borrows
// from scratch or from the writer's buffer, so it is good only while that string lives unchanged.
std::string_view PageContentView(TRuzuvAduDoc& doc, TRuzuvAduPage* page, std::string& scratch) {
    scratch.clear();
    if (!page) return {};
    MaterializeImportedPageStored(&doc, page);
    if (page->ContentStored()) {
        ReadPageContent(doc, page, scratch);
        return scratch;
    }
    const RuzuvAduContent* writer = page->Content();
    return writer ? std::string_view(writer->Buffer()) : std::string_view();
}

PdfSourceDoc* OpenImportSource(const TRuzuvAduDoc& doc) {
    ImportHooks* hooks = doc.Part<ImportedObjects>().hooks;
    return hooks ? hooks->ImportSource() : nullptr;
}

bool AnnotDrainDue(const TRuzuvAduDoc& doc) {
    const ImportedObjects& imported = doc.Part<ImportedObjects>();
    // With 5 pending pages, a cursor at 3 is due and one at 5 is finished; the running flag keeps
    // a drain from being started inside another.
    return !imported.annotDrainRunning && imported.pendingAnnotCursor < imported.pendingAnnotPages.size();
}

int32_t ImportPendingAnnotations(TRuzuvAduDoc& doc, int32_t count) {
    ImportHooks* hooks = doc.Part<ImportedObjects>().hooks;
    return hooks ? hooks->ImportPendingAnnots(count) : 0;
}

void ResolveImportedBookmarkDests(TRuzuvAduDoc& doc) {
    if (ImportHooks* hooks = doc.Part<ImportedObjects>().hooks) hooks->ResolveAllBookmarkDests();
}

}  // namespace zorva
