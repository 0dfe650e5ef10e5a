/*
 * Checks how the page list of a document and the page index stored in its annotations stay in step
 * while pages are appended, deleted, moved or exchanged. The fixture builds three pages and seven
 * annotations and keeps the page pointers in their first order, so that a test can recognize a
 * page by identity after an edit. Page numbers in the calls count from 1, whereas Annot::page
 * counts from 0.
 */
#include <gtest/gtest.h>

#include <vector>

#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/page.h"

namespace zorva {
namespace {

std::vector<int32_t> AnnotPages(const TRuzuvAduDoc& doc) {
    std::vector<int32_t> pages;
    for (const Annot& a : doc.Part<Annotations>().table) pages.push_back(a.page);
    return pages;
}

struct ThreePages : testing::Test {
    void SetUp() override {
        doc.ResetNewDocument("");
        for (int i = 0; i < 3; ++i) {
            doc.AppendPage();
            doc.EndPage();
        }
        for (uint32_t h = 1; h <= 7; ++h) {
            Annot a;
            a.handle = h;
            // Handles 1 to 6 get pages 0, 1, 2, 0, 1, 2 and handle 7 gets -1, an entry that must
            // come through every edit unchanged.
            a.page = h == 7 ? -1 : static_cast<int32_t>((h - 1) % 3);
            doc.Part<Annotations>().Append(std::move(a));
        }
        pages = {doc.GetPagePtr(1), doc.GetPagePtr(2), doc.GetPagePtr(3)};
    }
    TRuzuvAduDoc doc;
    std::vector<TRuzuvAduPage*> pages;
};

TEST_F(ThreePages, DeleteDropsTheAnnotationsOfThePageAndRenumbersLaterOnes) {
    // The handle is read before the delete, because pages[1] must not be dereferenced afterwards.
    const void* deleted = pages[1]->Handle();
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ(doc.DeletePageH(2), 2);
    // From 0, 1, 2, 0, 1, 2, -1 both entries with index 1 go, and each 2 drops to 1.
    EXPECT_EQ(AnnotPages(doc), (std::vector<int32_t>{0, 1, 0, 1, -1}));
    EXPECT_EQ(GHandleTable()->Resolve(deleted), nullptr) << "the deleted page leaves the handle table";
    EXPECT_EQ(doc.GetPagePtr(2), pages[2]);
}

TEST_F(ThreePages, MoveCarriesAnnotationsAlong) {
    EXPECT_TRUE(doc.MovePageH(1, 3));
    EXPECT_EQ(doc.GetPagePtr(1), pages[1]);
    EXPECT_EQ(doc.GetPagePtr(2), pages[2]);
    EXPECT_EQ(doc.GetPagePtr(3), pages[0]);
    // Page index 0 becomes 2, 1 becomes 0 and 2 becomes 1; the order of the annotations themselves
    // does not change.
    EXPECT_EQ(AnnotPages(doc), (std::vector<int32_t>{2, 0, 1, 2, 0, 1, -1}));
}

TEST_F(ThreePages, ExchangeSwapsPagesAndAnnotations) {
    EXPECT_TRUE(doc.ExchangePagesH(1, 3));
    EXPECT_EQ(doc.GetPagePtr(1), pages[2]);
    EXPECT_EQ(doc.GetPagePtr(3), pages[0]);
    EXPECT_EQ(AnnotPages(doc), (std::vector<int32_t>{2, 1, 0, 2, 1, 0, -1}));
    EXPECT_FALSE(doc.ExchangePagesH(-1, 1)) << "negative numbers compare as huge unsigned values";
}

TEST(PageList, AppendNeedsAnOpenDocument) {
    TRuzuvAduDoc doc;
    EXPECT_EQ(doc.AppendPage(), 0u);
    EXPECT_TRUE(doc.content.pages.empty());
    doc.ResetNewDocument("x.pdf");
    EXPECT_EQ(doc.AppendPage(), 1u);
    doc.FreePDFReset();
    EXPECT_EQ(doc.AppendPage(), 0u);
}

TEST(PageList, PagesRegisterAndGetPagePtrIsBounded) {
    TRuzuvAduDoc doc;
    doc.ResetNewDocument("");
    doc.AppendPage();
    TRuzuvAduPage* page = doc.GetPagePtr(1);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(ResolveHandleAs<TRuzuvAduPage>(page->Handle()), page);
    EXPECT_EQ(doc.GetPagePtr(0), nullptr);
    EXPECT_EQ(doc.GetPagePtr(2), nullptr);
    EXPECT_EQ(page->width, 595);
    EXPECT_EQ(page->height, 842);
    EXPECT_EQ(page->editMark, 1);
    EXPECT_EQ(page->sourcePageIndex, -1);
}

TEST(PageList, AliasListsHoldEachNameOnce) {
    TRuzuvAduPage page(10, 10);
    page.UseFont("F1");
    page.UseFont("F1");
    page.UseFont("F2");
    page.UseExtGState("GS1");
    EXPECT_EQ(page.fontAliases, (std::vector<std::string>{"F1", "F2"}));
    EXPECT_EQ(page.extGStateAliases.size(), 1u);
}

}  // namespace
}  // namespace zorva
