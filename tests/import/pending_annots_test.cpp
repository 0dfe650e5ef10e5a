// The queue of imported pages whose annotations wait: counts, limits,
// entries passed over, no work beside a render, a page that fails, and
// pages whose import file closed before they were drained.

#include <gtest/gtest.h>

#include <latch>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "document/render_sync.h"
#include "import/import_state.h"
#include "import/object_importer.h"
#include "reader/pdf_fixture.h"
#include "support/import_access.h"
#include "zorva.h"

namespace {

using namespace zorva;

constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);
constexpr int kQueueAnnots = static_cast<int>(0x80000000u);
constexpr int kTryLocks = 0x40000000;

// n pages; page i (from 1) carries one note with /Contents (page i) whose
// appearance is a stream of its own.
std::string NotesFile(int n) {
    std::string kids;
    for (int i = 0; i < n; ++i) kids += std::to_string(3 + 3 * i) + " 0 R ";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>"};
    for (int i = 0; i < n; ++i) {
        const int page = 3 + 3 * i;
        bodies.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Annots [" +
                         std::to_string(page + 1) + " 0 R] >>");
        bodies.push_back("<< /Type /Annot /Subtype /Text /Rect [1 1 20 20] /Contents (page " +
                         std::to_string(i + 1) + ") /AP << /N " + std::to_string(page + 2) + " 0 R >> >>");
        bodies.push_back("<< /Length 3 >>\nstream\n0 g\nendstream");
    }
    return fixture::BuildPdf(bodies).bytes;
}

// Gives out pool numbers through the document, but fails the first time.
class FailingOnceSink final : public IPdfImportSink {
public:
    explicit FailingOnceSink(TRuzuvAduDoc& doc) : pool_(doc) {}
    uint32_t AllocObjNum() override {
        if (!failed_) {
            failed_ = true;
            throw std::length_error("pool is full");
        }
        return pool_.AllocObjNum();
    }
    void StoreObject(uint32_t n, const IPtr<IPdfObj>& obj) override { pool_.StoreObject(n, obj); }

private:
    TDocImportSink pool_;
    bool failed_ = false;
};

class PendingAnnots : public testsupport::ImportDocTest {
protected:
    // Imports every page of a NotesFile(n) with its annotations queued.
    void QueuePages(int n) {
        Open(NotesFile(n));
        Doc().settings.importFlags = kPageMode;
        Doc().settings.importFlags2 = kQueueAnnots;
        for (int i = 1; i <= n; ++i)
            ASSERT_EQ(State().ImportPageH(static_cast<uint32_t>(i)), static_cast<uint32_t>(i));
    }
    Annotations& Annots() { return Doc().Part<Annotations>(); }
    // The /Contents of the records on each page, in page order; "" for none.
    std::vector<std::string> NotesByPage() {
        std::vector<std::string> out(Doc().content.pages.size());
        for (const Annot& a : Annots().table) {
            const IPtr<IPdfDict> d = DynamicIPtrCast<IPdfDict>(a.sourceDict);
            if (d && a.page >= 0 && static_cast<size_t>(a.page) < out.size())
                out[static_cast<size_t>(a.page)] += PdfGetStr(d->Get("Contents"));
        }
        return out;
    }
    bool Pending(size_t page) { return Doc().content.pages.at(page)->lazyFlags.load() & kPageAnnotsPending; }
};

TEST_F(PendingAnnots, CountsLimitsAndEmptiesTheQueueThroughTheExport) {
    QueuePages(5);
    EXPECT_TRUE(Annots().table.empty());
    EXPECT_EQ(pdfImportPendingAnnots(pdf, -1), 5);
    EXPECT_TRUE(Annots().table.empty());
    EXPECT_EQ(pdfImportPendingAnnots(pdf, 2), 3);
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "page 2", "", "", ""}));
    EXPECT_FALSE(Pending(0));
    EXPECT_TRUE(Pending(2));
    EXPECT_EQ(pdfImportPendingAnnots(pdf, 0), 0);
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "page 2", "page 3", "page 4", "page 5"}));
    EXPECT_TRUE(Pool().pendingAnnotPages.empty());
    EXPECT_EQ(Pool().pendingAnnotCursor, 0u);
    EXPECT_EQ(pdfImportPendingAnnots(pdf, 0), 0);
    EXPECT_EQ(pdfImportPendingAnnots(pdf, -1), 0);
    EXPECT_EQ(Annots().table.size(), 5u);
    EXPECT_EQ(pdfImportPendingAnnots(nullptr, 0), 0);
}

TEST_F(PendingAnnots, EntriesWithoutWorkAreTakenButNotCharged) {
    QueuePages(3);
    // A page beyond the list, a negative entry and a page listed twice.
    Pool().pendingAnnotPages = {99, -1, 0, 0, 1, 2};
    EXPECT_EQ(State().ImportPendingAnnots(1), 3);
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "", ""}));
    EXPECT_EQ(State().ImportPendingAnnots(1), 1);
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "page 2", ""}));
    EXPECT_EQ(State().ImportPendingAnnots(kTryLocks), 0);
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "page 2", "page 3"}));
}

TEST_F(PendingAnnots, NothingIsImportedBesideARender) {
    QueuePages(2);
    {
        RenderDepthScope rendering;
        EXPECT_EQ(State().ImportPendingAnnots(0), 2);
    }
    // Another thread renders: a tile holds the document lock shared, a page
    // render the process-wide lock. The try bit gives up on either.
    for (const bool documentLock : {true, false}) {
        SCOPED_TRACE(documentLock);
        std::latch held(1), done(1);
        std::thread render([&] {
            std::shared_lock<std::shared_mutex> tile(Doc().renderImportLock, std::defer_lock);
            std::unique_lock<std::recursive_mutex> page(VwDocRenderCS(), std::defer_lock);
            if (documentLock)
                tile.lock();
            else
                page.lock();
            held.count_down();
            done.wait();
        });
        held.wait();
        EXPECT_EQ(State().ImportPendingAnnots(kTryLocks), 2);
        done.count_down();
        render.join();
        // The document lock taken before the render lock failed was let go.
        ASSERT_TRUE(Doc().renderImportLock.try_lock());
        Doc().renderImportLock.unlock();
    }
    EXPECT_TRUE(Annots().table.empty());
    EXPECT_FALSE(Pool().annotDrainRunning);
    EXPECT_EQ(State().ImportPendingAnnots(kTryLocks | 1), 1);
    EXPECT_EQ(Annots().table.size(), 1u);
}

TEST_F(PendingAnnots, LookupsDrainTheQueueFirst) {
    QueuePages(3);
    EXPECT_EQ(Annots().FindAnnotNoDrain(0), nullptr);
    EXPECT_EQ(Pool().pendingAnnotPages.size(), 3u);
    Annot* first = Annots().FindAnnotH(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->page, 0);
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "page 2", "page 3"}));
    EXPECT_TRUE(Pool().pendingAnnotPages.empty());
}

TEST_F(PendingAnnots, APageThatFailsIsReportedAndTheOthersStillImport) {
    QueuePages(2);
    FailingOnceSink sink(Doc());
    std::unique_ptr<TPdfObjectImporter> kept = std::move(State().ctx.importer);
    State().ctx.importer = std::make_unique<TPdfObjectImporter>(State().ctx.source.get(), &sink);
    std::vector<testsupport::Reported> reports;
    pdfSetOnErrorProc(pdf, &reports, testsupport::CollectReport);

    EXPECT_EQ(pdfImportPendingAnnots(pdf, 0), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].message.find("annotations of page 1"), std::string::npos) << reports[0].message;
    EXPECT_NE(reports[0].message.find("pool is full"), std::string::npos) << reports[0].message;
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"", "page 2"}));
    // Page 1 is done with; the drain left nothing held.
    EXPECT_FALSE(Pending(0));
    EXPECT_EQ(pdfImportPendingAnnots(pdf, -1), 0);
    EXPECT_FALSE(Pool().annotDrainRunning);
    ASSERT_TRUE(Doc().renderImportLock.try_lock());
    Doc().renderImportLock.unlock();
    ASSERT_TRUE(VwDocRenderCS().try_lock());
    VwDocRenderCS().unlock();
    State().ctx.importer = std::move(kept);
}

TEST_F(PendingAnnots, QueuedPagesOutliveTheirImportFile) {
    QueuePages(3);
    // Closing keeps the file in memory for the queued pages.
    State().CloseImportInternal();
    ASSERT_FALSE(State().IsOpen());
    ASSERT_EQ(State().retained.size(), 1u);
    EXPECT_EQ(State().ImportPendingAnnots(1), 2);
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "", ""}));
    // A later close with no file open finishes the lazy work, queue included.
    State().CloseImportInternal();
    EXPECT_EQ(NotesByPage(), (std::vector<std::string>{"page 1", "page 2", "page 3"}));
    EXPECT_TRUE(Pool().pendingAnnotPages.empty());
}

TEST_F(PendingAnnots, AbandoningLazyImportsDropsTheQueue) {
    QueuePages(3);
    State().AbandonLazyImports();
    EXPECT_TRUE(Pool().pendingAnnotPages.empty());
    for (size_t i = 0; i < 3; ++i) EXPECT_FALSE(Pending(i));
    EXPECT_EQ(State().ImportPendingAnnots(0), 0);
    EXPECT_TRUE(Annots().table.empty());
}

}  // namespace
