// Page size and page edits through the exports, checked against the pages
// of the document and the orientation compensation.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "annotations/annotations.h"
#include "document/orientation.h"
#include "document/page.h"
#include "document/structure.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using testsupport::DocOf;
using Pdf = testsupport::BareHandle;

TEST(PageExports, PageSizeAndOrientation) {
    Pdf pdf;
    // No document has been created yet, so these are the default sizes. Zero and negative values
    // are ignored below and leave them in force.
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 595);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 842);
    pdfSetPageWidth(pdf.h, 0);
    pdfSetPageHeight(pdf.h, -5);
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 595);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 842);

    pdfCreateNewPDFA(pdf.h, "");
    pdfAppend(pdf.h);
    pdfEndPage(pdf.h);
    pdfAppend(pdf.h);
    // With a page open, the new width applies to that page; the finished first page keeps its 595.
    EXPECT_EQ(pdfSetPageWidth(pdf.h, 300), -1);
    EXPECT_EQ(DocOf(pdf.h).GetPagePtr(2)->width, 300);
    EXPECT_EQ(DocOf(pdf.h).GetPagePtr(1)->width, 595);

    // Orientation compensation swaps the reported size for turned pages.
    zorva::TRuzuvAduPage* page = DocOf(pdf.h).GetPagePtr(2);
    // Stored rotations may be negative or unnormalised: -270 + 360 = 90 is what the export
    // reports.
    page->rotation = -270;
    EXPECT_EQ(pdfGetPageOrientation(page->Handle()), 90);
    EXPECT_EQ(pdfGetPageOrientation(pdf.h), 0) << "a document is not a page";
    // Sets the compensation state by hand, as if the page had been turned with drawing kept
    // upright. The page is 300 x 842, so the reported size becomes 842 x 300. The 1 is no quarter
    // turn, yet it is enough to count as active.
    DocOf(pdf.h).Part<zorva::Orientation>().openPage = page;
    DocOf(pdf.h).Part<zorva::Orientation>().activeAngle = 1;
    EXPECT_EQ(pdfGetPageWidth(pdf.h), 842);
    EXPECT_EQ(pdfGetPageHeight(pdf.h), 300);
    pdfEndPage(pdf.h);
    EXPECT_EQ(DocOf(pdf.h).Part<zorva::Orientation>().activeAngle, 0)
        << "closing the page ends the compensation";
}

// A host appends pages of mixed sizes, then deletes, moves and exchanges
// them at random; a plain list kept here must agree at every step.
TEST(PageExports, RandomEditsAgreeWithAModelList) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    struct ModelPage {
        double w, h;
        // Kept as stored, from -270 to 270, and normalised only when compared.
        int rotation;
    };
    std::vector<ModelPage> model;
    // The fixed seed repeats the same edits on each run with the same standard library, so the
    // step number in a failure message can be reproduced.
    std::mt19937 rng(20261212);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

    for (int i = 0; i < 100; ++i) {
        const ModelPage p{double(pick(100, 1000)), double(pick(100, 1000)), 90 * pick(-3, 3)};
        // With no page open, the size set here is the one the next appended page gets. Each page
        // is ended before the next round, or these calls would resize it instead.
        pdfSetPageWidth(pdf.h, p.w);
        pdfSetPageHeight(pdf.h, p.h);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        // Written straight into the page, so the rotation starts no orientation compensation.
        DocOf(pdf.h).CurrentPagePtr()->rotation = p.rotation;
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        model.push_back(p);
    }

    int open = -1;  // 0-based index of the open page in the model
    for (int step = 0; step < 400; ++step) {
        const int count = static_cast<int>(model.size());
        // Deleting and editing need at least one page; when the list is empty, those choices fall
        // through to the last branch, which just closes the open page.
        const int op = pick(0, 4);
        if (op == 0 && count > 0) {
            // The range reaches one past both ends, so page 0 and page count + 1 are tried as
            // invalid numbers.
            const int n = pick(0, count + 1);
            const int32_t rc = pdfDeletePage(pdf.h, n);
            if (n < 1 || n > count) {
                // Here -1 means failure, unlike in most calls of this test, because success
                // returns the number of pages left, which may be 0.
                ASSERT_EQ(rc, -1);
            } else {
                model.erase(model.begin() + (n - 1));
                // Deleting the open page leaves none open; deleting one in front of it shifts it
                // down. With open at 4, deleting page 3 makes it 3.
                if (open == n - 1)
                    open = -1;
                else if (open > n - 1)
                    --open;
                ASSERT_EQ(rc, static_cast<int32_t>(model.size()));
            }
        } else if (op == 1) {
            const int from = pick(0, count + 1), to = pick(0, count + 1);
            // Moving needs two pages even if both numbers are valid. A move onto itself succeeds
            // but changes nothing, so the model is left alone.
            const bool ok = count >= 2 && from >= 1 && from <= count && to >= 1 && to <= count;
            ASSERT_EQ(pdfMovePage(pdf.h, from, to), ok ? -1 : 0);
            if (ok && from != to) {
                const ModelPage moved = model[from - 1];
                const bool wasOpen = open == from - 1;
                model.erase(model.begin() + (from - 1));
                // The open page is tracked through the removal and then the insertion. With A B C
                // D and C open at index 2, moving page 1 to 4 first lowers it to 1; inserting at
                // index 3 leaves it there, matching B C D A.
                if (!wasOpen && open > from - 1) --open;
                model.insert(model.begin() + (to - 1), moved);
                if (wasOpen)
                    open = to - 1;
                else if (open >= to - 1)
                    ++open;
            }
        } else if (op == 2) {
            const int a = pick(0, count + 1), b = pick(0, count + 1);
            const bool valid = a >= 1 && b >= 1 && a <= count && b <= count;
            const int32_t rc = pdfExchangePages(pdf.h, a, b);
            // An exchange is refused while any page is open, even with valid numbers.
            if (open >= 0) {
                ASSERT_EQ(rc, 0);
            } else {
                ASSERT_EQ(rc, valid ? -1 : 0);
                if (valid) std::swap(model[a - 1], model[b - 1]);
            }
        } else if (op == 3 && count > 0) {
            // Closes whatever is open before another page is edited. The result is not checked,
            // since there may be no open page.
            pdfEndPage(pdf.h);
            const int n = pick(1, count);
            ASSERT_EQ(pdfEditPage(pdf.h, n), -1);
            open = n - 1;
        } else {
            pdfEndPage(pdf.h);
            open = -1;
        }

        ASSERT_EQ(pdfGetPageCount(pdf.h), static_cast<int32_t>(model.size())) << "step " << step;
        ASSERT_EQ(pdfGetPageNum(pdf.h), open + 1) << "step " << step;
        for (size_t i = 0; i < model.size(); ++i) {
            zorva::TRuzuvAduPage* page = DocOf(pdf.h).GetPagePtr(static_cast<int32_t>(i + 1));
            ASSERT_EQ(page->width, model[i].w) << "step " << step << " page " << i + 1;
            ASSERT_EQ(page->height, model[i].h);
            // The remainder of a negative number stays negative in C++, so 360 is added before the
            // second remainder: -270 becomes 90.
            ASSERT_EQ(pdfGetPageOrientation(page->Handle()), ((model[i].rotation % 360) + 360) % 360);
        }
        if (open >= 0) {
            // Pages turned by 90 or 270 still report their unswapped width, because no
            // compensation is active for them.
            ASSERT_EQ(pdfGetPageWidth(pdf.h), model[open].w);
        }
    }
}

// Copies inserted in front of pages push those pages back; what refers to
// a page by its index (annotations, structure elements) must move with it,
// and the copy's marked content gets elements of its own.
TEST(PageExports, CopiesInFrontMoveWhatRefersToLaterPages) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    pdfCreateStructureTree(pdf.h);
    for (int i = 0; i < 3; ++i) {
        pdfAppend(pdf.h);
        ASSERT_EQ(pdfOpenTagA(pdf.h, 25, nullptr, nullptr, nullptr), -1);
        ASSERT_EQ(pdfCloseTag(pdf.h), -1);
        pdfEndPage(pdf.h);
    }
    zorva::TRuzuvAduDoc& doc = DocOf(pdf.h);
    auto& annots = doc.Part<zorva::Annotations>().table;
    // The entries are made up directly in the table with only a handle and a page set. Their page
    // index counts from 0, while the page range passed to the clone call counts from 1.
    annots.resize(2);
    annots[0].handle = 7;
    annots[0].page = 2;  // on the third page
    annots[1].handle = 8;
    annots[1].page = 0;                           // on the first page
    ASSERT_EQ(pdfClonePages(pdf.h, 3, 3, 1), 1);  // a copy of page 3 as the new page 2

    EXPECT_EQ(annots[0].page, 3) << "the third page is the fourth now";
    EXPECT_EQ(annots[1].page, 0);
    const auto& elems = doc.Part<zorva::Structure>().tables.elems;
    ASSERT_EQ(elems.size(), 5u) << "root, three elements and the copy's twin";
    // The root has no page. The elements of pages 2 and 3 move up by one index, and the twin is
    // added at the end, so the existing elements keep their positions and parent indexes stay
    // valid.
    const int32_t pages[] = {-1, 0, 2, 3, 1};
    for (size_t i = 0; i < elems.size(); ++i) EXPECT_EQ(elems[i].page, pages[i]) << "element " << i;
    // The copy keeps the marked-content number 0, which is unambiguous because the twin names a
    // different page, and it hangs under the root.
    EXPECT_EQ(elems[4].mcid, 0);
    EXPECT_EQ(elems[4].parent, 0);
}

TEST(PageExports, RefusedCopiesTellWhy) {
    Pdf pdf;
    pdfCreateNewPDFA(pdf.h, "");
    for (int i = 0; i < 3; ++i) {
        pdfAppend(pdf.h);
        pdfEndPage(pdf.h);
    }
    // First page, last page and insert position, each row with one fault: a start below 1, a
    // reversed range, an end past the last page and a negative position.
    const int32_t ranges[][3] = {{0, 1, 0}, {3, 2, 0}, {2, 4, 0}, {1, 1, -1}};
    for (const auto& r : ranges) {
        // Clearing the log first makes entry 0 the message of this call and not one left by an
        // earlier row.
        pdfClearErrorLog(pdf.h);
        EXPECT_EQ(pdfClonePages(pdf.h, r[0], r[1], r[2]), 0) << r[0] << ".." << r[1] << " at " << r[2];
        ZorvaErrLogRecord rec{};
        ASSERT_EQ(pdfGetErrLogMessage(pdf.h, 0, &rec), -1);
        EXPECT_STREQ(rec.message, "ClonePages: Invalid page number!");
        EXPECT_EQ(rec.errCode, 15);
        EXPECT_EQ(rec.errFlags, 0x08000000);
    }
    // A refused call must not leave part of its copies behind.
    EXPECT_EQ(pdfGetPageCount(pdf.h), 3);
}

}  // namespace
