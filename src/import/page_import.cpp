// One page of the import file as a template or as a document page, copied
// at once or filled lazily the first time anything needs its content.

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>
#include <string>

#include "document/doc.h"
#include "document/error_codes.h"
#include "document/graphics_resources.h"
#include "document/graphics_tables.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"
#include "import/import_flags.h"
#include "import/import_state.h"
#include "import/page_attributes.h"
#include "reader/stream_decode.h"

namespace zorva {

namespace {

// Pool entries reserved beyond what the source lists, for the resource
// dictionaries and the objects materialisation adds.
constexpr uint64_t kLazyPoolSlack = 4096;

// Room for what the lazy pages of this source may add to the pool. The
// trailer's /Size is only a claim: the entries the cross-reference data
// actually lists bound it, so a forged /Size allocates nothing.
void ReserveForLazyPages(ImportedObjects& pool, PdfSourceDoc& source, int32_t pageCount) {
    const XRefTable* xref = source.XRef();
    const uint64_t listed = xref ? xref->entries.size() : 0;
    const uint64_t claimed = xref ? xref->XRefSize() : 0;
    const uint64_t wanted = uint64_t{pool.PoolSize()} + std::min(listed, claimed) +
                            static_cast<uint64_t>(std::max(pageCount, 0)) + kLazyPoolSlack;
    pool.Reserve(static_cast<uint32_t>(std::min<uint64_t>(wanted, UINT32_MAX)));
}

}  // namespace

int32_t ImportState::SourcePageIndex(uint32_t n) {
    if (!ctx.importer || !ctx.source || n == 0) return -1;
    const int32_t pageCount = ctx.source->PageCount();
    if (pageCount <= 0 || n > static_cast<uint32_t>(pageCount)) return -1;
    return static_cast<int32_t>(n - 1);
}

uint32_t ImportState::ImportPageH(uint32_t n) {
    const int32_t index = SourcePageIndex(n);
    if (index < 0) return 0;
    PdfSourceDoc& source = *ctx.source;
    const int32_t pageCount = source.PageCount();
    const uint32_t flags = static_cast<uint32_t>(doc_.settings.importFlags);
    const uint32_t flags2 = static_cast<uint32_t>(doc_.settings.importFlags2);

    if (!(flags & kImportAsPage)) {
        std::array<double, 4> box{};
        bool kept = false;
        const uint32_t form = ctx.importer->ImportPageAsForm(index, box, &kept);
        if (form == 0) return 0;
        if (kept) NoteContentKeptAsStored(index);
        GraphicsTables& g = doc_.Part<GraphicsResources>().graphics;
        TemplateEntry t;
        t.handle = g.nextTemplate++;
        t.objectIndex = static_cast<int32_t>(form);
        t.sourcePage = index;
        t.importSerial = ctx.serial;
        t.bbox = box;
        t.alias = "Tpl" + IntToStr(t.handle);
        t.contentKept = kept;
        g.templates.push_back(std::move(t));
        const uint32_t handle = static_cast<uint32_t>(g.templates.back().handle);
        ImportPageOCGsH(index);
        return handle;
    }

    const bool lazy = (flags2 & kImportLazy) != 0;
    std::array<double, 4> box{0, 0, 612, 792};
    uint32_t resNum = 0;
    uint32_t contentObj = 0;
    std::string content;
    bool kept = false;
    if (lazy) {
        IPtr<IPdfDict> sourcePage = source.GetPage(index);
        if (!sourcePage) return 0;
        box = SourceMediaBox(source, sourcePage);
        ReserveForLazyPages(doc_.Part<ImportedObjects>(), source, pageCount);
    } else {
        if (!ctx.importer->ImportPageKeepingContent(index, resNum, contentObj, content, box, &kept)) return 0;
        if (kept) NoteContentKeptAsStored(index);
    }

    auto page = std::make_unique<TRuzuvAduPage>(595, 842);
    SetImportedSize(*page, box);
    page->imported = 1;
    TakeImportedCopy(*page, resNum, contentObj, std::move(content), kept);
    if (lazy) {
        page->ownerDoc = &doc_;
        page->lazyFlags.fetch_or(kPageNotMaterialized);
    }
    page->sourcePageIndex = index;
    page->importSource = &source;
    CopySourcePageAttributes(source, source.GetPage(index), *page, flags);

    page->listedIn = &doc_;
    TRuzuvAduPage* added = page.get();
    doc_.content.pages.push_back(std::move(page));
    const int32_t landed = static_cast<int32_t>(doc_.content.pages.size()) - 1;
    doc_.content.currentPage = landed;

    // Destinations, beads and structure of this source find the page through
    // its landing, whatever the annotation bits.
    RegisterImportPageLanding(index, landed);
    if (flags & kImportAnnotBits) {
        if (flags2 & kImportQueueAnnots) {
            added->lazyFlags.fetch_or(kPageAnnotsPending);
            doc_.Part<ImportedObjects>().pendingAnnotPages.push_back(landed);
        } else {
            ImportPageAnnotsRawH(index, landed);
        }
    }
    ImportPageOCGsH(index);
    return static_cast<uint32_t>(doc_.content.pages.size());
}

void ImportState::NoteContentKeptAsStored(int32_t src) {
    // A notice: the page is complete, only its content was not decoded.
    doc_.RaiseErrorSimple(0, kErrClassFont,
                          "Import: the content of page " + IntToStr(src + 1) +
                              " of the import file is too large to decode; it is kept as stored and drawn "
                              "through form XObjects");
}

void ImportState::RegisterImportPageLanding(int32_t src, int32_t dst) {
    if (!ctx.source || src < 0 || dst < 0) return;
    const std::vector<uint32_t>& numbers = ctx.source->GetPageObjNums();
    if (static_cast<size_t>(src) >= numbers.size()) return;
    const uint32_t objNum = numbers[static_cast<size_t>(src)];
    if (objNum == 0) return;
    doc_.Part<ImportedObjects>().RecordLanding(ctx.serial, objNum, dst);
}

int32_t ImportState::LandedPageOfSource(int32_t src) {
    if (!ctx.source || src < 0) return -1;
    const std::vector<uint32_t>& numbers = ctx.source->GetPageObjNums();
    if (static_cast<size_t>(src) >= numbers.size() || numbers[static_cast<size_t>(src)] == 0) return -1;
    const int32_t landed =
        doc_.Part<ImportedObjects>().LandingOf(ctx.serial, numbers[static_cast<size_t>(src)]);
    const int32_t pageCount = static_cast<int32_t>(doc_.content.pages.size());
    return landed < pageCount ? landed : -1;
}

void ImportState::MaterializePage(TRuzuvAduPage& page) {
    if (!(page.lazyFlags.load(std::memory_order_acquire) & kPageNotMaterialized)) return;
    std::lock_guard guard(doc_.materializeMutex);
    // Another thread may have finished it while this one waited.
    if (!(page.lazyFlags.load(std::memory_order_acquire) & kPageNotMaterialized)) return;
    ImportContext& from = page.retainedImport ? page.retainedImport->ctx : ctx;
    // A context now serving another file cannot fill this page.
    if (from.importer && from.source && from.source.get() == page.importSource && page.sourcePageIndex >= 0) {
        uint32_t resNum = 0;
        uint32_t contentObj = 0;
        std::string content;
        std::array<double, 4> box{};
        bool kept = false;
        if (from.importer->ImportPageKeepingContent(page.sourcePageIndex, resNum, contentObj, content, box,
                                                    &kept)) {
            if (kept) NoteContentKeptAsStored(page.sourcePageIndex);
            TakeImportedCopy(page, resNum, contentObj, std::move(content), kept);
        }
    }
    // Cleared also when nothing could be copied; an exception above leaves
    // the mark, so a later call tries again.
    page.lazyFlags.fetch_and(static_cast<uint8_t>(~kPageNotMaterialized), std::memory_order_release);
}

void ImportState::TakeImportedCopy(TRuzuvAduPage& page, uint32_t resNum, uint32_t contentObj,
                                   std::string&& content, bool kept) {
    page.importedContentKept = kept;
    page.importedResObj = resNum;
    page.importedContentObj = contentObj;
    page.importedContentLength = content.size();
    if (!content.empty()) page.EnsureOwnContent()->Buffer() = std::move(content);
    if (contentObj != 0) {
        // Decoded on first need, through the document that holds the pool.
        page.ownerDoc = &doc_;
        page.lazyFlags.fetch_or(kPageContentStored, std::memory_order_release);
    }
}

void ImportState::DecodeStoredContent(TRuzuvAduPage& page, std::string* into) {
    std::lock_guard guard(doc_.materializeMutex);
    const RuzuvAduContent* writer = page.Content();
    if (!page.ContentStored()) {
        // Another thread decoded it meanwhile: the writer holds it.
        if (into) *into = writer ? writer->Buffer() : std::string();
        return;
    }
    ImportedObjects& pool = doc_.Part<ImportedObjects>();
    std::string content;
    if (!DecodePooledContent(pool, page.importedContentObj, ImportedContentDecodeCap(), content)) {
        // Too large to decode now (the cap was lowered since the import):
        // the page draws its streams as stored through forms, and holds
        // that drawing from now on.
        TDocImportSink sink(doc_);
        page.importedResObj = PooledContentForms(pool, sink, page.importedContentObj, page.importedResObj,
                                                 page.sourceMediaBox, content);
        page.importedContentKept = 1;
        NoteContentKeptAsStored(page.sourcePageIndex);
        into = nullptr;
    } else {
        EndContentOnBlank(content);
    }
    const size_t imported = content.size();
    // Whatever the page's writer held follows the imported content.
    if (writer) content += writer->Buffer();
    if (into) {
        *into = std::move(content);
        return;
    }
    page.importedContentLength = imported;
    page.EnsureOwnContent()->Buffer() = std::move(content);
    page.importedContentObj = 0;
    page.lazyFlags.fetch_and(static_cast<uint8_t>(~kPageContentStored), std::memory_order_release);
}

void ImportState::MaterializeAllPageContent() {
    for (size_t i = 0; i < doc_.content.pages.size(); ++i)
        MaterializeImportedPage(&doc_, doc_.content.pages[i].get());
}

}  // namespace zorva
