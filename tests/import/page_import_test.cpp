// Pages of an import file as templates or pages, eager and lazy, onto the
// current page and as a whole file.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <latch>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "document/doc.h"
#include "document/graphics_resources.h"
#include "document/imported_objects.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/flate.h"
#include "import/import_state.h"
#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "support/child_process.h"
#include "support/corpus.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "support/oracle.h"

namespace {

using namespace zorva;

constexpr int kTemplateMode = 0x0FFFFFFE;                 // the default first word
constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);  // the default with the sign bit
constexpr int kLazy = 0x40000000;
// A bit of the second flags word. It has the same value as the sign bit that selects page mode in
// the first word, so the two words must not be mixed up.
constexpr int kQueueAnnots = static_cast<int>(0x80000000u);

std::string Stream(const std::string& data) {
    // /Length counts the data alone; the newline before endstream is not part of it.
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Objects: 1 catalog, 2 page tree (with pagesEntries), 3 .. 2 + n the pages
// (each /Type /Page /Parent 2 0 R and its entries), then more from 3 + n.
std::string PagesFile(const std::vector<std::string>& pages, const std::vector<std::string>& more = {},
                      const std::string& pagesEntries = "") {
    // Page i is object 3 + i, so two pages give "3 0 R 4 0 R ". Objects passed in more start right
    // after the last page, which is why adding a page to a case shifts the numbers its entries
    // refer to.
    std::string kids;
    for (size_t i = 0; i < pages.size(); ++i) kids += std::to_string(3 + i) + " 0 R ";
    std::vector<std::string> bodies = {"<< /Type /Catalog /Pages 2 0 R >>",
                                       "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                           std::to_string(pages.size()) + " " + pagesEntries + " >>"};
    for (const std::string& p : pages) bodies.push_back("<< /Type /Page /Parent 2 0 R " + p + " >>");
    bodies.insert(bodies.end(), more.begin(), more.end());
    return fixture::BuildPdf(bodies).bytes;
}

class PageImport : public testsupport::ImportDocTest {
protected:
    GraphicsTables& Graphics() { return Doc().Part<GraphicsResources>().graphics; }
    // Both words are set on every call, so leaving out the second one also clears a lazy or queue
    // bit from an earlier step.
    void Flags(int first, int second = 0) {
        Doc().settings.importFlags = first;
        Doc().settings.importFlags2 = second;
    }
    size_t PageCount() { return Doc().content.pages.size(); }
    TRuzuvAduPage& LastPage() { return *Doc().content.pages.back(); }
    // Content a page keeps as stored reads as what decoding it gives.
    std::string ContentOf(const TRuzuvAduPage& page) {
        // Three states are covered: content kept as stored is decoded into a local string, content
        // in the writer is read from its buffer, and a page with neither gives an empty string.
        // Reading stored content this way leaves the page as it is, which the eager test relies on
        // when it checks that Content() is still null.
        std::string text;
        if (page.ContentStored()) ReadPageContent(Doc(), const_cast<TRuzuvAduPage*>(&page), text);
        return page.ContentStored() ? text : page.Content() ? page.Content()->Buffer() : std::string();
    }
};

TEST_F(PageImport, RefusesPageNumbersOutsideTheSourceAndWorksOnlyWithAnImportFile) {
    for (int flags : {kTemplateMode, kPageMode}) {
        Flags(flags);
        EXPECT_EQ(State().ImportPageH(1), 0u) << "no import file";
        Open(PagesFile({"/MediaBox [0 0 100 100]", "/MediaBox [0 0 100 100]"}));
        // With two source pages the valid numbers are 1 and 2. Tried are the value below, the
        // value above and the largest one, which would turn into -1 if read as signed.
        for (uint32_t n : {0u, 3u, 0xFFFFFFFFu}) EXPECT_EQ(State().ImportPageH(n), 0u) << n;
        EXPECT_EQ(State().ImportPageExOntoCurrentH(3), 0u);
        // Closing here lets the second round start without an import file again, as its first
        // check expects.
        State().CloseImportInternal();
    }
    // Refused calls must leave nothing behind: no page, no template and no object in the pool.
    EXPECT_EQ(PageCount(), 0u);
    EXPECT_TRUE(Graphics().templates.empty());
    EXPECT_EQ(Pool().PoolSize(), 0u);
}

TEST_F(PageImport, TemplateIsAFormOfThePageWithHandleAliasAndBoundingBox) {
    Flags(kTemplateMode);
    // The lone Q at the end is unbalanced on purpose. A template must hold these bytes unchanged,
    // without the newline that page mode would append.
    const std::string content = "0 0 m 100 100 l S Q";
    // The pages are objects 3 and 4, followed by the content 5, the resources 6 and the font 7.
    Open(PagesFile(
        {"/MediaBox [0 0 595.28 841.89] /Resources 6 0 R /Contents 5 0 R /Rotate 90 "
         "/CropBox [10 10 20 20]",
         "/MediaBox [0 0 0 0]"},
        {Stream(content), "<< /Font << /F1 7 0 R >> >>", "<< /Type /Font /BaseFont /Helvetica >>"}));
    ASSERT_EQ(State().ImportPageH(1), 1u);
    ASSERT_EQ(State().ImportPageH(2), 2u);
    ASSERT_EQ(Graphics().templates.size(), 2u);
    // This reference into the table is taken after both imports, since adding an entry may move
    // the others.
    const TemplateEntry& first = Graphics().templates[0];
    EXPECT_EQ(first.handle, 1);
    EXPECT_EQ(first.alias, "Tpl1");
    EXPECT_EQ(first.sourcePage, 0);
    // The box is the media box as stored: neither the /CropBox nor the /Rotate 90 of the source
    // page changes it.
    EXPECT_EQ(first.bbox, (std::array<double, 4>{0, 0, 595.28, 841.89}));
    EXPECT_FALSE(first.authored);
    EXPECT_FALSE(first.deleted);
    EXPECT_EQ(first.canvas, nullptr);
    EXPECT_FALSE(first.hasMatrix);
    EXPECT_EQ(Graphics().templates[1].alias, "Tpl2");
    EXPECT_EQ(Graphics().templates[1].bbox, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(PageCount(), 0u);

    IPtr<IPdfStreamObj> form = DynamicIPtrCast<IPdfStreamObj>(Pool().PoolAt(first.objectIndex));
    ASSERT_TRUE(form);
    // The joined keys check order and completeness at once, so an entry such as /Rotate or
    // /CropBox carried over from the page would show up here.
    std::string keys;
    for (int32_t i = 0; i < form->Count(); ++i) keys += "/" + form->KeyAt(i);
    EXPECT_EQ(keys, "/Type/Subtype/FormType/BBox/Resources/Filter/Length");
    EXPECT_EQ(PdfGetName(form->Get("Subtype")), "Form");
    IPtr<IPdfArray> bbox = DynamicIPtrCast<IPdfArray>(form->Get("BBox"));
    ASSERT_TRUE(bbox);
    EXPECT_EQ(bbox->Items(2)->Kind(), PdfObjKind::Real);
    EXPECT_DOUBLE_EQ(PdfGetReal(bbox->Items(3), 0), 841.89);
    // The resources stay a reference, now to their pooled copy.
    IPtr<IPdfObj> res = form->Get("Resources");
    // The number inside this reference is a pool number; the source's object 6 means nothing in
    // the new document.
    ASSERT_TRUE(res && res->Kind() == PdfObjKind::Ref);
    EXPECT_EQ(FlateDecompress(std::string(reinterpret_cast<const char*>(form->DataPtr()), form->DataSize())),
              content);
    EXPECT_FALSE(form->HasKey("Matrix"));
    // The empty page's form has no filter and no data.
    IPtr<IPdfStreamObj> empty =
        DynamicIPtrCast<IPdfStreamObj>(Pool().PoolAt(Graphics().templates[1].objectIndex));
    ASSERT_TRUE(empty);
    EXPECT_FALSE(empty->HasKey("Filter"));
    // The default of -1 tells a missing /Length apart from one that is really 0.
    EXPECT_EQ(PdfGetInt(empty->Get("Length"), -1), 0);
}

// Media boxes as the three modes read them: the template keeps the box as
// stored, pages fall back to 612 by 792 for a missing or malformed box and
// to 595 or 842 for a side that is not positive. Items that are references
// are followed in every mode (objects 4 and 5 hold 300 and 400).
TEST_F(PageImport, MediaBoxesInEveryMode) {
    // stored is the box as the template and sourceMediaBox keep it, width and height are what a
    // page makes of it. [10 20 210 320] gives 200 by 300, and [0 0 100 -5] keeps its width of 100
    // but replaces the height of -5 by 842. A box with three numbers counts as malformed and not
    // as one with a bad side.
    const struct {
        const char* box;
        std::array<double, 4> stored;
        double width, height;
    } cases[] = {
        {"/MediaBox [0 0 595.28 841.89]", {0, 0, 595.28, 841.89}, 595.28, 841.89},
        {"/MediaBox [0 0 0 0]", {0, 0, 0, 0}, 595, 842},
        {"", {0, 0, 612, 792}, 612, 792},
        {"/MediaBox [0 0 100]", {0, 0, 612, 792}, 612, 792},
        {"/MediaBox [10 20 210 320]", {10, 20, 210, 320}, 200, 300},
        {"/MediaBox [0 0 100 -5]", {0, 0, 100, -5}, 100, 842},
        {"/MediaBox [0 0 4 0 R 5 0 R]", {0, 0, 300, 400}, 300, 400},
        {"/MediaBox 6 0 R", {0, 0, 300, 400}, 300, 400},
    };
    for (const auto& c : cases) {
        Open(PagesFile({c.box}, {"300", "400", "[0 0 4 0 R 5 0 R]"}));
        Flags(kTemplateMode);
        // The document is not reset between cases, so handles and pages keep growing; the checks
        // use the newest entry and the current count instead of fixed numbers.
        const uint32_t handle = State().ImportPageH(1);
        ASSERT_GT(handle, 0u) << c.box;
        EXPECT_EQ(Graphics().templates.back().bbox, c.stored) << c.box;
        for (int lazy : {0, kLazy}) {
            Flags(kPageMode, lazy);
            const uint32_t count = State().ImportPageH(1);
            ASSERT_EQ(count, PageCount()) << c.box;
            const TRuzuvAduPage& page = LastPage();
            EXPECT_EQ(page.width, c.width) << c.box << " lazy " << lazy;
            EXPECT_EQ(page.height, c.height) << c.box << " lazy " << lazy;
            EXPECT_EQ(page.sourceMediaBox, c.stored) << c.box << " lazy " << lazy;
            // True when the lower left corner is not the origin, which here is the case for [10 20
            // 210 320] alone.
            EXPECT_EQ(page.boxOffset, c.stored[0] != 0 || c.stored[1] != 0) << c.box;
        }
    }
}

TEST_F(PageImport, PageTakesBoxesRotationAndStructureEntries) {
    // Rotations are brought into 0 to 359: -90 becomes 270, 450 becomes 90, and object 4, which
    // holds -540, becomes 180. 45 is kept although it is no quarter turn, and the real number 1.5
    // reads as 0. The structure entries arrive only with bit 0x400 set; otherwise structParents
    // stays at -1 and the tab order empty. A negative /StructParents such as -540 is taken as it
    // is.
    const struct {
        const char* entries;
        int flags;
        int rotation;
        int structParents;
        const char* tabs;
    } cases[] = {
        {"/Rotate -90", kPageMode, 270, -1, ""},
        {"/Rotate 450", kPageMode, 90, -1, ""},
        {"/Rotate 45", kPageMode, 45, -1, ""},
        {"/Rotate 1.5", kPageMode, 0, -1, ""},
        {"/Rotate 4 0 R", kPageMode, 180, -1, ""},
        {"/StructParents 7 /Tabs /S", static_cast<int>(0x8FFFFBFEu), 0, -1, ""},  // all but 0x400
        {"/StructParents 7 /Tabs /S", kPageMode, 0, 7, "S"},
        {"/StructParents 4 0 R /Tabs /R", static_cast<int>(0x80000400u), 0, -540, "R"},
    };
    for (const auto& c : cases) {
        Open(PagesFile({std::string("/MediaBox [0 0 100 100] ") + c.entries}, {"-540"}));
        for (int lazy : {0, kLazy}) {
            Flags(c.flags, lazy);
            ASSERT_GT(State().ImportPageH(1), 0u) << c.entries;
            EXPECT_EQ(LastPage().rotation, c.rotation) << c.entries;
            EXPECT_EQ(LastPage().structParents, c.structParents) << c.entries;
            EXPECT_EQ(LastPage().tabOrder, c.tabs) << c.entries;
        }
    }

    // Boxes: arrays of exactly four, items followed, single precision, not normalised.
    Doc().ResetNewDocument("");
    // /CropBox has a reference as its third item, /BleedBox has its corners the wrong way round,
    // /TrimBox lacks a number and /ArtBox is itself a reference. All but /TrimBox must arrive.
    Open(PagesFile({"/MediaBox [0 0 500 500] /CropBox [0.1 0 4 0 R 400] /BleedBox [30 20 10 5] "
                    "/TrimBox [1 2 3] /ArtBox 5 0 R"},
                   {"300", "[1 2 3 4]"}));
    Flags(kPageMode);
    ASSERT_EQ(State().ImportPageH(1), 1u);
    const TRuzuvAduPage& page = LastPage();
    EXPECT_TRUE(page.HasBox(kCropBox));
    EXPECT_EQ(page.boxes[kCropBox], (std::array<double, 4>{static_cast<double>(0.1f), 0, 300, 400}));
    // 0.1 has no exact binary form, so its float and double values differ; this shows that the box
    // really went through single precision.
    EXPECT_NE(page.boxes[kCropBox][0], 0.1);
    EXPECT_EQ(page.boxes[kBleedBox], (std::array<double, 4>{30, 20, 10, 5}));
    EXPECT_FALSE(page.HasBox(kTrimBox));
    EXPECT_TRUE(page.HasBox(kArtBox));
    EXPECT_EQ(page.boxes[kArtBox], (std::array<double, 4>{1, 2, 3, 4}));
}

TEST_F(PageImport, AttributesOnlyThePageTreeHoldsAreInherited) {
    // The page itself has nothing but its content. Box, crop box, rotation and resources stand in
    // the page tree node, and the font they name is object 5.
    Open(PagesFile({"/Contents 4 0 R"}, {Stream("0 0 m"), "<< /Type /Font /BaseFont /Courier >>"},
                   "/MediaBox [0 0 300 400] /CropBox [10 10 290 390] /Rotate 90 "
                   "/Resources << /Font << /F1 5 0 R >> >>"));
    for (int lazy : {0, kLazy}) {
        Flags(kPageMode, lazy);
        ASSERT_GT(State().ImportPageH(1), 0u);
        TRuzuvAduPage& page = LastPage();
        // Fills the page in the lazy round, so that the resources are in the pool when they are
        // looked up below.
        page.EnsureContent();
        EXPECT_EQ(page.width, 300);
        EXPECT_EQ(page.height, 400);
        EXPECT_EQ(page.rotation, 90);
        EXPECT_EQ(page.boxes[kCropBox], (std::array<double, 4>{10, 10, 290, 390}));
        EXPECT_EQ(ContentOf(page), "0 0 m\n");
        IPtr<IPdfDict> res = DynamicIPtrCast<IPdfDict>(Pool().PoolAt(page.importedResObj));
        ASSERT_TRUE(res);
        EXPECT_TRUE(DynamicIPtrCast<IPdfDict>(res->Get("Font")));
    }
}

TEST_F(PageImport, EagerPageTakesContentWithAClosingNewlineAndItsResources) {
    // A newline is added only when the content does not already end in a space, carriage return or
    // newline, so its last operator cannot run into whatever is written after it. Empty content
    // stays empty.
    const struct {
        std::string content;
        std::string expected;
    } cases[] = {
        {"q 1 0 0 1 0 0 cm Q", "q 1 0 0 1 0 0 cm Q\n"},
        {"q Q\n", "q Q\n"},
        {"q Q ", "q Q "},
        {"q Q\r", "q Q\r"},
        {"", ""},
    };
    Flags(kPageMode);
    for (const auto& c : cases) {
        Open(PagesFile({"/MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>"},
                       {Stream(c.content), "<< /Type /Font /BaseFont /Helvetica >>"}));
        // The pool grows from case to case, so each import is measured against the size before it.
        const uint32_t before = Pool().PoolSize();
        const uint32_t count = State().ImportPageH(1);
        ASSERT_EQ(count, PageCount());
        TRuzuvAduPage& page = LastPage();
        EXPECT_EQ(ContentOf(page), c.expected);
        // Kept as stored until something needs it decoded; then the writer
        // holds it.
        EXPECT_EQ(page.Content(), nullptr);
        // Content kept as stored is marked by this one flag; a page without content has no flag at
        // all.
        EXPECT_EQ(page.lazyFlags.load(), c.expected.empty() ? 0 : kPageContentStored);
        // From here on the decoded bytes are in the page's writer, and reading them must give the
        // same text as before.
        MaterializeImportedPage(&Doc(), &page);
        EXPECT_EQ(ContentOf(page), c.expected);
        EXPECT_EQ(page.importedContentLength, c.expected.size());
        EXPECT_EQ(page.Content() != nullptr, !c.expected.empty());
        EXPECT_TRUE(page.imported);
        EXPECT_EQ(page.sourcePageIndex, 0);
        EXPECT_EQ(page.importSource, State().ctx.source.get());
        EXPECT_EQ(page.lazyFlags.load(), 0);
        // The index counts from 0 while the import returned a count, hence the difference of one.
        EXPECT_EQ(Doc().content.currentPage, static_cast<int>(PageCount()) - 1);
        // The resources and the font they name, and the stored content
        // stream when there is content.
        EXPECT_EQ(Pool().PoolSize(), before + (c.expected.empty() ? 2 : 3));
        IPtr<IPdfDict> res = DynamicIPtrCast<IPdfDict>(Pool().PoolAt(page.importedResObj));
        ASSERT_TRUE(res);
        IPtr<IPdfDict> fonts = DynamicIPtrCast<IPdfDict>(res->Get("Font"));
        ASSERT_TRUE(fonts);
        IPtr<IPdfObj> f1 = fonts->Get("F1");
        ASSERT_TRUE(f1 && f1->Kind() == PdfObjKind::Ref);
        // Following the copied reference inside the pool proves that the font came along and that
        // the reference was renumbered to match.
        IPtr<IPdfDict> font =
            DynamicIPtrCast<IPdfDict>(Pool().PoolAt(dynamic_cast<IPdfRefNums*>(f1.get())->RefObjNum()));
        ASSERT_TRUE(font);
        EXPECT_EQ(PdfGetName(font->Get("BaseFont")), "Helvetica");
    }
}

TEST_F(PageImport, LazyPageIsFilledOnceWhenTwoThreadsNeedIt) {
    Open(PagesFile({"/MediaBox [0 0 200 300] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >>"},
                   {Stream("BT /F1 12 Tf (x) Tj ET"), "<< /Type /Font /BaseFont /Helvetica >>"}));
    Flags(kPageMode, kLazy);
    ASSERT_EQ(State().ImportPageH(1), 1u);
    TRuzuvAduPage& page = LastPage();
    EXPECT_EQ(page.width, 200);
    EXPECT_EQ(page.height, 300);
    EXPECT_EQ(page.lazyFlags.load() & kPageNotMaterialized, kPageNotMaterialized);
    EXPECT_EQ(page.ownerDoc, &Doc());
    EXPECT_EQ(page.Content(), nullptr);
    EXPECT_EQ(page.importedResObj, 0u);
    // A lazy import reads the page's geometry at once, but resources and content stay in the
    // source until they are needed.
    EXPECT_EQ(Pool().PoolSize(), 0u);  // nothing copied yet

    // The latch holds each thread until both have arrived, so their two calls start as close
    // together as possible and are likely to overlap.
    std::latch start(2);
    auto need = [&] {
        start.arrive_and_wait();
        MaterializeImportedPage(&Doc(), &page);
    };
    std::thread a(need), b(need);
    // Both threads must have ended before the page is examined, as the checks below take no lock.
    a.join();
    b.join();
    EXPECT_EQ(page.lazyFlags.load() & kPageNotMaterialized, 0);
    EXPECT_EQ(ContentOf(page), "BT /F1 12 Tf (x) Tj ET\n");
    EXPECT_EQ(page.importedContentLength, ContentOf(page).size());
    EXPECT_NE(page.importedResObj, 0u);
    EXPECT_EQ(Pool().PoolSize(), 3u);  // one copy: the resources, the font and the stored content
    // Filling a page that is already filled must change nothing, so the pool stays at three
    // objects.
    MaterializeImportedPage(&Doc(), &page);
    EXPECT_EQ(Pool().PoolSize(), 3u);

    // Filling every page reaches the ones still lazy, and only those.
    ASSERT_EQ(State().ImportPageH(1), 2u);
    ASSERT_EQ(State().ImportPageH(1), 3u);
    // Page 1 is filled already and pages 2 and 3 are still lazy, so this call meets both states.
    State().MaterializeAllPageContent();
    for (const auto& p : Doc().content.pages) {
        EXPECT_EQ(p->lazyFlags.load() & kPageNotMaterialized, 0);
        EXPECT_EQ(ContentOf(*p), "BT /F1 12 Tf (x) Tj ET\n");
    }
    EXPECT_EQ(Pool().PoolSize(), 3u);  // listings of one source page share their copies
}

TEST_F(PageImport, LazyPageIsServedByItsRetainedImportOrStaysEmpty) {
    Flags(kPageMode, kLazy);
    Open(PagesFile({"/MediaBox [0 0 200 300] /Contents 4 0 R /Resources << >>"}, {Stream("0 0 m")}));
    ASSERT_EQ(State().ImportPageH(1), 1u);
    ASSERT_EQ(State().ImportPageH(1), 2u);
    TRuzuvAduPage& unbound = *Doc().content.pages[0];
    TRuzuvAduPage& bound = *Doc().content.pages[1];

    // The file moves into a retained import, as closing it does for pages
    // still lazy; only the second page is bound to it, and the document
    // has no import file any more.
    auto retained = std::make_shared<RetainedImport>();
    // The swap leaves the document with an empty import context, which is why IsOpen() answers
    // false below.
    retained->ctx.Swap(State().ctx);
    // The page holds a plain pointer, so the shared pointer stored in State().retained has to keep
    // the import alive for as long as the page may need it.
    bound.retainedImport = retained.get();
    State().retained.push_back(retained);
    ASSERT_FALSE(State().IsOpen());

    // Asking for its resources fills it, as asking for its content does.
    EXPECT_NE(bound.ImportedResLocal(), 0u);
    EXPECT_EQ(ContentOf(bound), "0 0 m\n");
    EXPECT_EQ(bound.lazyFlags.load() & kPageNotMaterialized, 0);
    // Nothing serves the first page: it stops being lazy, without content.
    MaterializeImportedPage(&Doc(), &unbound);
    EXPECT_EQ(unbound.lazyFlags.load() & kPageNotMaterialized, 0);
    // With no import to read from, filling ends quietly: the flag is cleared so that nobody tries
    // again, and content and resources stay empty.
    EXPECT_EQ(unbound.Content(), nullptr);
    EXPECT_EQ(unbound.importedResObj, 0u);
}

TEST_F(PageImport, EveryPageRecordsItsFirstLandingAndQueuedPagesKeepTheirMark) {
    // The third case sets nothing but the sign bit in the first word. That is page mode without
    // annotations, so the queue bit in the second word has nothing to mark.
    const struct {
        int flags, flags2;
        bool landing, pending;
    } cases[] = {
        {kPageMode, 0, true, false},
        {kPageMode, kQueueAnnots, true, true},
        // Without annotation bits the landing is still recorded.
        {static_cast<int>(0x80000000u), kQueueAnnots, true, false},
        // Templates land nowhere.
        {0x009F0000, 0, false, false},
    };
    for (const auto& c : cases) {
        Doc().ResetNewDocument("");
        Open(PagesFile({"/MediaBox [0 0 10 10]", "/MediaBox [0 0 10 10]"}));  // pages are objects 3 and 4
        Flags(c.flags, c.flags2);
        const bool pageMode = c.flags < 0;  // the sign bit
        // Source page 2 lands twice, at indexes 0 and 1, and page 1 after it at index 2. A landing
        // of 0 for object 4 therefore shows that the first one was kept and not overwritten by the
        // second.
        ASSERT_EQ(State().ImportPageH(2), 1u);
        ASSERT_EQ(State().ImportPageH(2), 2u);
        ASSERT_EQ(State().ImportPageH(1), 3u);
        const uint32_t serial = State().ctx.serial;
        // Landings are looked up by the import file's serial and the source page's object number.
        // They are page indexes from 0, with -1 for a page that did not land.
        EXPECT_EQ(Pool().LandingOf(serial, 4), c.landing ? 0 : -1);
        EXPECT_EQ(Pool().LandingOf(serial, 3), c.landing ? 2 : -1);
        // Another import file's page with the same number did not land.
        EXPECT_EQ(Pool().LandingOf(serial + 1, 4), -1);
        // Template mode adds no page, and LastPage() may not be called on an empty list.
        if (pageMode) {
            EXPECT_EQ((LastPage().lazyFlags.load() & kPageAnnotsPending) != 0, c.pending);
        }
    }
}

// Runs fn in a child process whose address space may grow by at most 1 GiB
// beyond what it has (the sanitizer build keeps its own limits); fn's
// result, or -1 when the child died or threw.
int RunWithAddressLimit(const std::function<int()>& fn) {
    return testsupport::RunInChild(fn, [] { testsupport::LimitAddressSpaceAbove(rlim_t{1} << 30); });
}

TEST_F(PageImport, LazyImportReservesNoMoreThanTheSourceLists) {
    // The trailer now claims 2147483647 objects while the file has four. A table reserved by that
    // claim would take about 2 GiB even at one byte an entry, twice what the child may use.
    const std::string file =
        std::regex_replace(PagesFile({"/MediaBox [0 0 10 10] /Contents 4 0 R"}, {Stream("0 0 m")}),
                           std::regex("/Size \\d+"), "/Size 2147483647");
    // Makes sure the replacement matched; otherwise the test would pass on an ordinary file and
    // show nothing.
    ASSERT_NE(file.find("/Size 2147483647"), std::string::npos);
    // The result tells the failures apart: 1 is a refused import, 2 is wrong content, and -1 comes
    // from the helper when the child died or threw.
    const int result = RunWithAddressLimit([&] {
        Open(file);
        Flags(kPageMode, kLazy);
        if (State().ImportPageH(1) != 1) return 1;
        MaterializeImportedPage(&Doc(), &LastPage());
        return ContentOf(LastPage()) == "0 0 m\n" ? 0 : 2;
    });
    EXPECT_EQ(result, 0);
}

TEST_F(PageImport, OntoTheCurrentPageFillsAnEmptyPageOrAppendsOne) {
    // The same fallbacks as for a new page: a side that is not positive becomes 595 or 842, each
    // on its own. In the last case the width is a reference to object 4, which holds 250.
    const struct {
        const char* box;
        double width, height;
    } cases[] = {
        {"[0 0 300 400]", 300, 400},
        {"[0 0 0 0]", 595, 842},  // not a page without area
        {"[0 0 300 -10]", 300, 842},
        {"[0 0 4 0 R 400]", 250, 400},
    };
    for (const auto& c : cases) {
        Doc().ResetNewDocument("");
        ASSERT_EQ(Doc().AppendPage(), 1u);
        Open(
            PagesFile({std::string("/MediaBox ") + c.box + " /Rotate -90 /Contents 5 0 R /CropBox [1 2 3 4]"},
                      {"250", Stream("0 0 m 1 1 l S")}));
        Flags(kPageMode);
        // Returning 1 with the count still at 1 means that the page appended above was filled and
        // no new one made.
        ASSERT_EQ(State().ImportPageExOntoCurrentH(1), 1u) << c.box;
        ASSERT_EQ(PageCount(), 1u);
        const TRuzuvAduPage& page = LastPage();
        EXPECT_EQ(page.width, c.width) << c.box;
        EXPECT_EQ(page.height, c.height) << c.box;
        EXPECT_EQ(page.rotation, 270);
        EXPECT_TRUE(page.HasBox(kCropBox));
        EXPECT_TRUE(page.imported);
        // No flag is left: a page filled this way is neither lazy nor kept as stored.
        EXPECT_EQ(page.lazyFlags.load(), 0);
        EXPECT_EQ(ContentOf(page), "0 0 m 1 1 l S\n");
        // The page has content now: the next import appends a page.
        EXPECT_EQ(State().ImportPageExOntoCurrentH(1), 2u);
        EXPECT_EQ(PageCount(), 2u);
    }

    // Template mode places the new template on the current page at its size.
    Doc().ResetNewDocument("");
    ASSERT_EQ(Doc().AppendPage(), 1u);
    Flags(kTemplateMode);
    Open(PagesFile({"/MediaBox [0 0 300 400] /Contents 4 0 R"}, {Stream("0 0 m")}));
    ASSERT_EQ(State().ImportPageExOntoCurrentH(1), 1u);
    EXPECT_EQ(PageCount(), 1u);
    EXPECT_NE(ContentOf(LastPage()).find("/Tpl1 Do"), std::string::npos) << ContentOf(LastPage());
    // The page must also list the template its content draws, besides naming it in the operator.
    EXPECT_EQ(LastPage().templateAliases, std::vector<std::string>{"Tpl1"});
}

// Stands in for a host that follows the import. Each call is logged in order, and the object's
// address travels through the callbacks' data pointer, so it has to outlive the import.
struct Progress {
    std::vector<std::string> calls;
    int initResult = 0;
    int stopAt = 0;  // page whose progress call answers -1; 0 none
    static int32_t Init(void* data, int32_t kind, int32_t count) {
        auto* p = static_cast<Progress*>(data);
        p->calls.push_back("init " + std::to_string(kind) + " " + std::to_string(count));
        return p->initResult;
    }
    static int32_t Step(void* data, int32_t page) {
        auto* p = static_cast<Progress*>(data);
        // Logged before the answer is given, so the page at which the import stops appears in
        // calls as well.
        p->calls.push_back(std::to_string(page));
        return page == p->stopAt ? -1 : 0;
    }
};

class WholeImport : public PageImport {
protected:
    void SetUp() override {
        PageImport::SetUp();
        // The three pages are objects 3 to 5 and share the content in object 6. Their boxes and
        // rotations differ, so a value carried over from a neighbouring page can be noticed.
        Open(PagesFile(
            {"/MediaBox [0 0 200 300] /Rotate -90 /Contents 6 0 R", "/MediaBox [0 0 0 0] /Contents 6 0 R",
             "/MediaBox [0 0 400 500] /Rotate 90 /Contents 6 0 R"},
            {Stream("0 0 m 5 5 l S")}));
        // 111 by 222 matches no source page. If the import left the size of one of its pages
        // behind, ExpectPendingSizeKept would see it.
        Doc().SetPendingWidth(111);
        Doc().SetPendingHeight(222);
        Doc().callbacks.progressData = &progress;
        Doc().callbacks.progressInitProc = &Progress::Init;
        Doc().callbacks.progressProc = &Progress::Step;
    }
    void ExpectPendingSizeKept() {
        EXPECT_EQ(Doc().output.pendingPageWidth, 111);
        EXPECT_EQ(Doc().output.pendingPageHeight, 222);
    }
    Progress progress;
};

TEST_F(WholeImport, TemplateModeStopsWhereProgressSaysAndKeepsSizesAndRotation) {
    Flags(kTemplateMode & ~0x8008);  // no outline, no Info
    progress.stopAt = 3;
    // The progress call comes before its page is imported: stopping at 3 leaves pages 1 and 2, and
    // the result counts just those.
    EXPECT_EQ(State().ImportWholePDFH(), 2);
    EXPECT_EQ(progress.calls, (std::vector<std::string>{"init 0 3", "1", "2", "3"}));
    ASSERT_EQ(PageCount(), 2u);
    const TRuzuvAduPage& first = *Doc().content.pages[0];
    const TRuzuvAduPage& second = *Doc().content.pages[1];
    EXPECT_EQ(first.width, 200);
    EXPECT_EQ(first.height, 300);
    EXPECT_EQ(first.rotation, 270);  // the source's /Rotate, brought into 0..359
    EXPECT_EQ(second.width, 200);    // an empty box keeps the size of the page before
    EXPECT_EQ(second.height, 300);
    EXPECT_EQ(second.rotation, 0);
    EXPECT_NE(ContentOf(first).find("/Tpl1 Do"), std::string::npos);
    EXPECT_NE(ContentOf(second).find("/Tpl2 Do"), std::string::npos);
    EXPECT_EQ(Doc().content.currentPage, -1);
    ExpectPendingSizeKept();
}

TEST_F(WholeImport, AnExceptionLeavesThePendingSizeAsItWas) {
    Flags(kTemplateMode & ~0x8008);
    // A lambda without captures still converts to the plain function pointer that the callback
    // needs. It throws once page 1 is finished, in the middle of the import.
    Doc().callbacks.progressProc = [](void*, int32_t page) -> int32_t {
        if (page == 2) throw std::runtime_error("host gave up");
        return 0;
    };
    EXPECT_THROW(State().ImportWholePDFH(), std::runtime_error);
    EXPECT_EQ(PageCount(), 1u);  // sized 200 by 300 before the second page
    // The import changes the pending size while it runs, so it has to restore it when an exception
    // passes through as well as on a normal return.
    ExpectPendingSizeKept();
}

TEST_F(WholeImport, PageModeImportsEveryPageAndARefusedStartImportsNone) {
    Flags(kPageMode & ~0x8008);
    progress.initResult = -1;
    // A refused start gives 0 pages, and the log shows that no step followed the init call.
    EXPECT_EQ(State().ImportWholePDFH(), 0);
    EXPECT_EQ(progress.calls, std::vector<std::string>{"init 0 3"});
    EXPECT_EQ(PageCount(), 0u);

    // Assigning in place keeps the address registered as progressData valid, while clearing the
    // log and the refusal.
    progress = Progress();
    EXPECT_EQ(State().ImportWholePDFH(), 3);
    ASSERT_EQ(PageCount(), 3u);
    // -90 arrives as 270. The middle page has an empty box and gets the width 595 here, whereas
    // template mode gives it the size of the page before.
    const int rotations[] = {270, 0, 90};
    const double widths[] = {200, 595, 400};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(Doc().content.pages[i]->rotation, rotations[i]) << i;
        EXPECT_EQ(Doc().content.pages[i]->width, widths[i]) << i;
        EXPECT_EQ(ContentOf(*Doc().content.pages[i]), "0 0 m 5 5 l S\n") << i;
    }
    EXPECT_EQ(Doc().content.currentPage, -1);
    ExpectPendingSizeKept();
}

// Page import judged by pdfinfo on real files: media box, crop box and
// rotation of every page, also where the page tree passes them down.
TEST_F(PageImport, PagesOfCorpusFilesMatchWhatPdfinfoReports) {
    ZORVA_NEED_CORPUS("qpdf/inherited-rotate.pdf", "qpdf/page-inherit-mediabox.pdf", "qpdf/minimal-rotated.pdf",
                      "qpdf/11-pages.pdf", "qpdf/pages-loop.pdf");
    const char* files[] = {"qpdf/inherited-rotate.pdf", "qpdf/page-inherit-mediabox.pdf",
                           "qpdf/minimal-rotated.pdf", "qpdf/11-pages.pdf",
                           // A page tree that lists itself: the walk ends.
                           "qpdf/pages-loop.pdf"};
    for (const char* name : files) {
        const std::string path = testsupport::CorpusPath(name);
        const std::string bytes = testsupport::ReadFile(path);
        const auto info = testsupport::RunTool({"pdfinfo", "-box", "-f", "1", "-l", "9999", path});
        ASSERT_EQ(info.status, 0) << info.output;
        // An empty document makes page n of pdfinfo's report the page at index n - 1.
        Doc().ResetNewDocument("");
        Open(bytes);
        Flags(kPageMode & ~0x8008);
        const int32_t count = State().ImportWholePDFH();
        ASSERT_GT(count, 0) << name;
        ASSERT_EQ(PageCount(), static_cast<size_t>(count));
        std::istringstream lines(info.output);
        int checked = 0;
        // The groups are the page number, the kind of box and the four coordinates from m[3] on:
        // left, bottom, right, top.
        static const std::regex box(R"(Page\s+(\d+) (MediaBox|CropBox):\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))");
        static const std::regex rot(R"(Page\s+(\d+) rot:\s+(\d+))");
        for (std::string line; std::getline(lines, line);) {
            std::smatch m;
            if (std::regex_search(line, m, rot)) {
                const TRuzuvAduPage& page = *Doc().content.pages.at(std::stoul(m[1]) - 1);
                EXPECT_EQ(page.rotation, std::stoi(m[2])) << name << ": " << line;
                ++checked;
            } else if (std::regex_search(line, m, box)) {
                const TRuzuvAduPage& page = *Doc().content.pages.at(std::stoul(m[1]) - 1);
                const bool media = m[2] == "MediaBox";
                if (!media && !page.HasBox(kCropBox)) continue;  // pdfinfo shows the media box then
                const auto& ours = media ? page.sourceMediaBox : page.boxes[kCropBox];
                // pdfinfo prints two decimals, so each number may be off by 0.005. Width and
                // height are differences of two such numbers and get twice that tolerance below.
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(ours[i], std::stod(m[3 + i]), 0.005) << name << ": " << line;
                if (media) {
                    EXPECT_NEAR(page.width, std::stod(m[5]) - std::stod(m[3]), 0.01) << name << ": " << line;
                    EXPECT_NEAR(page.height, std::stod(m[6]) - std::stod(m[4]), 0.01) << name << ": " << line;
                    // Crop box lines are left out of the count because a page need not have one.
                    ++checked;
                }
            }
        }
        // One rotation and one media box a page. Without this count, a change in pdfinfo's wording
        // would let the loop match nothing and still pass.
        EXPECT_EQ(checked, 2 * count) << name << ": every page's media box and rotation";
    }
}

}  // namespace
