// The annotation table: handle lookup as the table grows and shrinks, the
// delete and detach operations, handles of imported records beside created
// ones, the rectangle mapping, the effective rectangle and the end of every
// creator.

#include "annotations/annotations.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/imported_objects.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using namespace zorva;

class AnnotTable : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    Annotations& Table() { return Doc().Part<Annotations>(); }
    void AddPages(int n) {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(pdfAppend(pdf));
            ASSERT_TRUE(pdfEndPage(pdf));
        }
    }
    // A record on page (0-based) as a creator leaves it.
    void Add(uint32_t handle, int32_t page, int32_t popup = -1) {
        Annot a;
        a.kind = kAnnotText;
        a.handle = handle;
        a.page = page;
        a.popupHandle = popup;
        Table().Append(std::move(a));
    }
    int32_t PageOf(uint32_t handle) {
        const Annot* a = Table().FindAnnotH(handle);
        return a ? a->page : -99;
    }
};

TEST_F(AnnotTable, LookupFollowsTheTableWhenAPageAndItsRecordsGo) {
    AddPages(3);
    for (uint32_t h = 1; h <= 6; ++h) Add(h, static_cast<int32_t>((h - 1) / 2));  // two per page
    Table().sourceAnnots[SourceObjKey(1, 40)] = 3;
    Table().sourceAnnots[SourceObjKey(1, 50)] = 5;
    ASSERT_EQ(PageOf(6), 2);  // the index covers all six records now

    ASSERT_EQ(Doc().DeletePageH(2), 2);
    EXPECT_EQ(Table().table.size(), 4u);
    const struct {
        uint32_t handle;
        int32_t page;  // -99: no record
    } cases[] = {{1, 0}, {2, 0}, {3, -99}, {4, -99}, {5, 1}, {6, 1}, {0, -99}};
    for (const auto& c : cases) EXPECT_EQ(PageOf(c.handle), c.page) << "handle " << c.handle;
    // The source of a copy that went with its page no longer maps anywhere.
    EXPECT_EQ(Table().sourceAnnots.count(SourceObjKey(1, 40)), 0u);
    EXPECT_EQ(Table().sourceAnnots.at(SourceObjKey(1, 50)), 5u);
}

TEST_F(AnnotTable, AStaleIndexEntryIsFoundAndRepaired) {
    for (uint32_t h = 1; h <= 4; ++h) Add(h, 0);
    ASSERT_EQ(PageOf(4), 0);
    // Records removed behind the index's back and as many appended: the
    // size alone cannot tell that positions moved.
    Table().table.erase(Table().table.begin());
    Add(9, 5);
    for (uint32_t h = 2; h <= 4; ++h) {
        const Annot* a = Table().FindAnnotH(h);
        ASSERT_NE(a, nullptr) << h;
        EXPECT_EQ(a->handle, h);
    }
    EXPECT_EQ(Table().FindAnnotH(1), nullptr);
    EXPECT_EQ(PageOf(9), 5);
}

TEST_F(AnnotTable, TheFirstRecordWithAHandleWinsEverywhere) {
    AddPages(2);
    Add(7, 0);
    Add(7, 1);
    EXPECT_EQ(PageOf(7), 0);  // the index is built here
    EXPECT_EQ(PageOf(7), 0);  // and answers from it here
    ASSERT_TRUE(Table().DeleteAnnotH(7));
    EXPECT_TRUE(Table().table[0].deleted);
    EXPECT_FALSE(Table().table[1].deleted);
}

TEST_F(AnnotTable, LookupsDrainOnlyWhenSomethingCanDrain) {
    Add(1, 0);
    // A queued page with no import subsystem to take it: the lookup neither
    // loops nor fails, and the queue stays for whoever can drain it.
    ImportedObjects& imported = Doc().Part<ImportedObjects>();
    imported.pendingAnnotPages.push_back(0);
    ASSERT_NE(Table().FindAnnotH(1), nullptr);
    EXPECT_EQ(imported.pendingAnnotCursor, 0u);
    EXPECT_EQ(Table().FindAnnotH(2), nullptr);
}

TEST_F(AnnotTable, DeleteMarksTheRecordAndItsPopup) {
    AddPages(2);
    Add(1, 1, 2);
    Add(2, 1);
    Table().FindAnnotH(1)->furtherPages = {0};
    ASSERT_TRUE(Table().DeleteAnnotH(1));
    for (uint32_t h : {1u, 2u}) {
        const Annot* a = Table().FindAnnotH(h);
        EXPECT_TRUE(a->deleted) << h;
        EXPECT_EQ(a->page, -1) << h;
        EXPECT_EQ(a->pageBeforeDeletion, 1) << h;
    }
    EXPECT_TRUE(Table().FindAnnotH(1)->furtherPages.empty());
    EXPECT_FALSE(Table().DeleteAnnotH(1));  // already deleted
    EXPECT_FALSE(Table().DeleteAnnotH(2));  // went with its parent
    EXPECT_FALSE(Table().DeleteAnnotH(3));  // unknown
}

TEST_F(AnnotTable, DetachAndAttachToPages) {
    AddPages(3);
    Add(1, 1);
    Annotations& t = Table();
    const struct {
        const char* what;
        bool add;  // AddAnnotToPageH, else DeleteAnnotFromPageH
        uint32_t page;
        uint32_t handle;
        bool result;
        int32_t pageAfter;
        std::vector<int32_t> furtherAfter;
    } steps[] = {
        {"add: own page adds nothing", true, 2, 1, true, 1, {}},
        {"add: page 0", true, 0, 1, false, 1, {}},
        {"add: beyond the count", true, 4, 1, false, 1, {}},
        {"add: unknown handle", true, 1, 9, false, 1, {}},
        {"add: a further page", true, 3, 1, true, 1, {2}},
        {"add: the same page again", true, 3, 1, true, 1, {2}},
        {"detach: wrong page", false, 1, 1, false, 1, {2}},
        {"detach: page 0", false, 0, 1, false, 1, {2}},
        {"detach: beyond the count", false, 4, 1, false, 1, {2}},
        {"detach: own page keeps the further pages", false, 2, 1, true, -1, {2}},
        {"detach: no longer on that page", false, 2, 1, false, -1, {2}},
    };
    for (const auto& s : steps) {
        const bool r = s.add ? t.AddAnnotToPageH(s.page, s.handle) : t.DeleteAnnotFromPageH(s.page, s.handle);
        EXPECT_EQ(r, s.result) << s.what;
        EXPECT_EQ(t.table[0].page, s.pageAfter) << s.what;
        EXPECT_EQ(t.table[0].furtherPages, s.furtherAfter) << s.what;
    }
    EXPECT_FALSE(t.table[0].deleted);
}

TEST_F(AnnotTable, ImportedHandlesSkipCreatedOnes) {
    Annotations& t = Table();
    // Two created annotations took 1 and 2.
    Add(1, 0);
    Add(2, 0);
    t.nextHandle = 3;
    std::vector<uint32_t> taken;
    for (int i = 0; i < 3; ++i) {
        const uint32_t h = t.TakeImportHandle();
        taken.push_back(h);
        Add(h, 0);
    }
    EXPECT_EQ(taken, (std::vector<uint32_t>{0, 3, 4}));
    t.SyncCreationCounter();
    EXPECT_EQ(t.nextHandle, 5u);
    // A creation counter already ahead stays.
    t.nextHandle = 40;
    t.SyncCreationCounter();
    EXPECT_EQ(t.nextHandle, 40u);
}

// Rectangles and the end of every creator, on a document with a page open.
class AnnotPlacement : public testsupport::WithDoc<testsupport::PageTest> {
protected:
    Annotations& Table() { return Doc().Part<Annotations>(); }
};

TEST_F(AnnotPlacement, ApiRectanglesMapToThePage) {
    const double h = CurrentPageHeight(Doc());
    ASSERT_EQ(pdfSetBBox(pdf, ZORVA_BOX_CROP, 10, 20, 500, 700), -1);
    const struct {
        const char* what;
        int coords;  // 1 top-down
        bool visible;
        bool tmpl;  // a template open
        std::array<double, 4> api;
        std::array<double, 4> rect;
    } cases[] = {
        {"bottom-up", 0, false, false, {10, 20, 30, 40}, {10, 20, 40, 60}},
        {"top-down: y to the upper edge", 1, false, false, {10, 20, 30, 40}, {10, h - 60, 40, h - 20}},
        {"top-down in the crop box", 1, true, false, {0, 0, 100, 50}, {10, 650, 110, 700}},
        {"bottom-up in the crop box", 0, true, false, {0, 0, 100, 50}, {10, 20, 110, 70}},
        {"negative sizes invert", 0, false, false, {10, 10, -5, -5}, {10, 10, 5, 5}},
        {"a template open ignores the crop box", 1, true, true, {0, 0, 100, 50}, {0, h - 50, 100, h}},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(pdfSetPageCoords(pdf, c.coords), -1);
        ASSERT_EQ(pdfSetUseVisibleCoords(pdf, c.visible ? 1 : 0), -1);
        if (c.tmpl) {
            ASSERT_GT(pdfBeginTemplate(pdf, 50, 50), -1);
        }
        EXPECT_EQ(ComputeAnnotRect(Doc(), c.api[0], c.api[1], c.api[2], c.api[3]), c.rect) << c.what;
        if (c.tmpl) {
            ASSERT_TRUE(pdfEndTemplate(pdf));
        }
    }
}

TEST_F(AnnotPlacement, TheLastRectEntryOfFourOrMoreNumbersWins) {
    const auto numbers = [](std::vector<double> v) {
        IPtr<IPdfArray> a = PdfArray();
        for (double x : v) a->Add(PdfReal(x));
        return IPtr<IPdfObj>(a);
    };
    const struct {
        const char* what;
        std::vector<std::pair<std::string, IPtr<IPdfObj>>> extras;
        std::array<double, 4> rect;
    } cases[] = {
        {"none", {}, {1, 2, 3, 4}},
        {"the second of two",
         {{"Rect", numbers({5, 6, 7, 8})}, {"Rect", numbers({9, 10, 11, 12})}},
         {9, 10, 11, 12}},
        {"three numbers are ignored",
         {{"Rect", numbers({5, 6, 7, 8})}, {"Rect", numbers({1, 1, 1})}},
         {5, 6, 7, 8}},
        {"five numbers: the first four", {{"Rect", numbers({5, 6, 7, 8, 9})}}, {5, 6, 7, 8}},
        {"not an array", {{"Rect", PdfInt(3)}}, {1, 2, 3, 4}},
        {"another key", {{"rect", numbers({5, 6, 7, 8})}}, {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        Annot a;
        a.rect = {1, 2, 3, 4};
        a.extras = c.extras;
        EXPECT_EQ(EffectiveAnnotRect(a), c.rect) << c.what;
    }
}

TEST_F(AnnotPlacement, CreatedRecordsTakeTheNextHandleAndBecomeCurrent) {
    EXPECT_EQ(Table().currentAnnot, 0u);
    EXPECT_EQ(Table().FindAnnotH(0), nullptr);
    Annot a;
    a.page = 0;
    EXPECT_EQ(Table().AddCreated(std::move(a)), 1u);
    EXPECT_EQ(Table().currentAnnot, 1u);
    // Fields and imported records may have taken handles in between.
    Table().nextHandle = 7;
    Annot b;
    EXPECT_EQ(Table().AddCreated(std::move(b)), 7u);
    EXPECT_EQ(Table().currentAnnot, 7u);
    EXPECT_EQ(Table().nextHandle, 8u);
    ASSERT_NE(Table().FindAnnotH(7), nullptr);
    EXPECT_EQ(Table().FindAnnotH(7)->handle, 7u);
}

}  // namespace
