#pragma once

// Objects copied from import files: the pool they live in until a save
// numbers them, where imported pages landed, and the hook that fills a
// lazily imported page from its source the first time it is needed.

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/doc_component.h"
#include "foundation/pdf_object.h"

namespace zorva {

class PdfSourceDoc;
class TRuzuvAduDoc;
class TRuzuvAduPage;

// What the import subsystem, built later, offers the rooms built before it:
// filling a lazily imported page and reading the open import file. It
// installs itself on the document; the document only knows this interface.
class ImportHooks {
public:
    virtual ~ImportHooks() = default;
    // Copies the page's resources and its content as stored from its
    // source once.
    virtual void MaterializePage(TRuzuvAduPage& page) = 0;
    // Decodes the content a page keeps as stored: into *into when given
    // (the page stays as it is), else into the page's writer, which the
    // page then holds in place of the stored streams.
    virtual void DecodeStoredContent(TRuzuvAduPage& page, std::string* into) = 0;
    // The open import file, or null. Folders that may include the reader
    // use it directly; the document's own code uses the calls below.
    virtual PdfSourceDoc* ImportSource() = 0;
    // Page index (from 0) of the import file with inherited attributes, or null.
    virtual IPtr<IPdfDict> ImportFilePage(int32_t index) = 0;
    // A value of the import file with references followed; null without one.
    virtual IPtr<IPdfObj> ImportFileDeref(const IPtr<IPdfObj>& obj) = 0;
    virtual IPtr<IPdfDict> ImportFileTrailer() = 0;
    // Gives every bookmark still holding a source destination its page.
    virtual void ResolveAllBookmarkDests() = 0;
    // Imports the annotations of queued pages: all for 0, at most count
    // pages for count > 0, none for a negative count; bit 0x40000000 asks
    // not to wait for the locks. Returns the entries still queued.
    virtual int32_t ImportPendingAnnots(int32_t count) = 0;
    // A template was drawn on surface at x, y with the size it was drawn
    // at: an imported template brings its source page's annotations along.
    virtual void TemplatePlaced(int32_t templateIndex, double x, double y, double width, double height,
                                TRuzuvAduPage* surface) = 0;
};

class ImportedObjects final : public DocComponent {
public:
    explicit ImportedObjects(TRuzuvAduDoc& doc);
    // Empties the pool and the landing map; the materializer stays.
    void OnReset() override;

    // Pool numbers count from 1; 0 names nothing. References inside pooled
    // objects carry pool numbers with generation 0.
    // Appends a null placeholder and returns its number; sets the imported
    // mark and clears the verified flag.
    uint32_t AllocObjNum();
    // Replaces entry n; numbers 0 and beyond the pool are ignored.
    void StoreObject(uint32_t n, const IPtr<IPdfObj>& obj);
    // Entry n, or null for 0 and numbers beyond the pool.
    IPtr<IPdfObj> PoolAt(uint32_t n) const;
    // The pool lookup of imported content: a reference gives the entry it
    // numbers (null beyond the pool), any other value is itself.
    IPtr<IPdfObj> Lookup(const IPtr<IPdfObj>& value) const;
    uint32_t PoolSize() const;
    // Room for at least count entries, so appends do not move the storage.
    void Reserve(uint32_t count);
    // A snapshot of the whole pool, for the writer.
    std::vector<IPtr<IPdfObj>> Snapshot() const;

    // Set whenever a pool number was handed out; read by the writer and the
    // conformance check.
    bool importedMark = false;
    // Set by the conformance check of imported content, cleared by every
    // allocation.
    bool mergedVerified = false;
    // Set by the import subsystem when a file opens while the document
    // already holds content imported before: the check of the open file
    // alone then cannot vouch for everything merged.
    bool earlierFileContent = false;
    // Where source pages landed: the 0-based index of the first document
    // page made from a page of an import file. An import file is told apart
    // by the serial number its opening drew, so equal object numbers of two
    // files never meet. The first landing stays.
    void RecordLanding(uint32_t serial, uint32_t pageObjNum, int32_t page);
    // -1 when that page of that file has not landed.
    int32_t LandingOf(uint32_t serial, uint32_t pageObjNum) const;

    // Pool entries that stand for an object the document writes itself:
    // the writer gives them that object's number. Structure references to
    // document pages (0-based index) and to imported annotations (handle).
    std::vector<std::pair<uint32_t, int32_t>> structPagePlaceholders;
    std::vector<std::pair<uint32_t, int32_t>> structAnnotPlaceholders;
    // Pool number of an imported structure-tree root; 0 when none.
    uint32_t importedStructRoot = 0;
    // Not owned; null until the import subsystem was first used.
    ImportHooks* hooks = nullptr;

    // Pages (0-based indexes, in import order) whose annotations wait to be
    // imported; entries before the cursor have been taken. Touched only by
    // the thread that uses the document.
    std::vector<int32_t> pendingAnnotPages;
    uint64_t pendingAnnotCursor = 0;
    // Set while a drain runs, so lookups inside it do not start another.
    bool annotDrainRunning = false;

private:
    // Render threads read the pool while a page materialises and appends.
    mutable std::shared_mutex lock_;
    std::vector<IPtr<IPdfObj>> pool_;
    // The large stream bodies pooled so far by hash of their bytes, so that
    // a stream whose bytes equal an earlier one's holds that body instead
    // of a second copy: files merged together often embed the same fonts
    // and images. Not owning: a body goes with the last stream holding it.
    std::unordered_multimap<uint64_t, std::weak_ptr<const std::string>> bodies_;
    // The body equal to body already pooled, or body itself (entered).
    PdfStreamBody SharedBody(PdfStreamBody body);
    std::unordered_map<uint64_t, int32_t> pageLanding_;
};

// Fills page from its import source when it was imported lazily and
// decodes content it keeps as stored into its writer; one flag test for
// every other page. Either argument may be null.
void MaterializeImportedPage(TRuzuvAduDoc* doc, TRuzuvAduPage* page);
// Fills a lazily imported page with its resources and its content as
// stored, decoding nothing: for code that needs the resources only, and
// for the writer, which writes stored content as it is.
void MaterializeImportedPageStored(TRuzuvAduDoc* doc, TRuzuvAduPage* page);
// Every page of the document, in page order.
void MaterializeAllPageContent(TRuzuvAduDoc& doc);
// MaterializeImportedPageStored for every page, in page order.
void MaterializeAllPagesStored(TRuzuvAduDoc& doc);
// The content of page as written so far into content, decoding content the
// page keeps as stored without keeping the decoded copy; false (content
// empty) for a null page.
bool ReadPageContent(TRuzuvAduDoc& doc, TRuzuvAduPage* page, std::string& content);
// The content of page as written so far, viewed in place in its writer;
// content the page keeps as stored is decoded into scratch, which the view
// then shows. Empty for a null page or one without content.
std::string_view PageContentView(TRuzuvAduDoc& doc, TRuzuvAduPage* page, std::string& scratch);
// The open import file, or null.
PdfSourceDoc* OpenImportSource(const TRuzuvAduDoc& doc);
// Whether annotation and field lookups must drain the queue first:
// entries are queued and no drain is running.
bool AnnotDrainDue(const TRuzuvAduDoc& doc);
// The import subsystem's ImportPendingAnnots(count); 0 when it was never used.
int32_t ImportPendingAnnotations(TRuzuvAduDoc& doc, int32_t count);
// Resolves pending bookmark destinations of imported outlines; nothing when
// the import subsystem was never used.
void ResolveImportedBookmarkDests(TRuzuvAduDoc& doc);

}  // namespace zorva
