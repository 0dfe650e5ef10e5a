// Turning pages with an upright counter-transformation, judged by the
// content it writes on the open page and on the pages it leaves.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using testsupport::ContentOf;
using testsupport::DocOf;
using Pdf = testsupport::PdfHandle;

// Content of page n (1-based), whether it is open or not.
std::string PageContent(void* pdf, int32_t n) {
    const zorva::TRuzuvAduPage* page = DocOf(pdf).GetPagePtr(n);
    if (!page || !page->Content()) return "";
    return page->Content()->Buffer();
}

TEST(Orientation, ReplacedContentGetsNoClosingRestore) {
    Pdf pdf;
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_EQ(pdfSetOrientationEx(pdf.h, 90), -1);
    const std::string own = "0 0 m 10 10 l S\n";
    ASSERT_NE(pdfSetContent(pdf.h, reinterpret_cast<const uint8_t*>(own.data()), own.size()), 0);
    ASSERT_NE(pdfEndPage(pdf.h), 0);
    EXPECT_EQ(PageContent(pdf.h, 1), own) << "the host's content stands as it is, balanced";
    EXPECT_EQ(DocOf(pdf.h).GetPagePtr(1)->NormalizedRotation(), 90) << "the page stays turned";
}

TEST(Orientation, EachAngleChangeWritesTheCounterRotation) {
    Pdf pdf;
    ASSERT_EQ(pdfAppend(pdf.h), -1);  // A4: 595 x 842
    struct Step {
        int32_t angle;
        int32_t result;
        const char* added;  // what the content gains
        int32_t rotation;   // the page's rotation afterwards
    };
    const Step steps[] = {
        {90, -1, "q 0 1 -1 0 595 0 cm\n", 90},
        {90, -1, "", 90},
        {180, -1, "Q\nq -1 0 0 -1 595 842 cm\n", 180},
        {45, 0, "", 180},
        {-90, 0, "", 180},
        {0, -1, "Q\n", 0},
        {270, -1, "q 0 -1 1 0 0 842 cm\n", 270},
    };
    std::string expected;
    for (const Step& s : steps) {
        EXPECT_EQ(pdfSetOrientationEx(pdf.h, s.angle), s.result) << s.angle;
        expected += s.added;
        EXPECT_EQ(ContentOf(pdf.h), expected) << "after " << s.angle;
        EXPECT_EQ(pdfGetOrientation(pdf.h), s.rotation) << "after " << s.angle;
    }
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    EXPECT_EQ(PageContent(pdf.h, 1), expected + "Q\n") << "ending the page closes the compensation";

    // Without an open page only the orientation of the document changes.
    EXPECT_EQ(pdfSetOrientationEx(pdf.h, 180), -1);
    EXPECT_EQ(pdfGetOrientation(pdf.h), 180);
    EXPECT_EQ(pdfSetOrientationEx(pdf.h, 100), 0);
}

TEST(Orientation, VisibleCoordinatesTurnAboutTheCropBox) {
    Pdf pdf;
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    zorva::TRuzuvAduPage* page = DocOf(pdf.h).CurrentPagePtr();
    page->boxes[zorva::kCropBox] = {10, 20, 510, 820};
    page->boxSet[zorva::kCropBox] = 1;
    pdfSetUseVisibleCoords(pdf.h, 1);
    ASSERT_EQ(pdfSetOrientationEx(pdf.h, 90), -1);
    EXPECT_EQ(ContentOf(pdf.h), "q 0 1 -1 0 510 20 cm\n");
    ASSERT_EQ(pdfSetOrientationEx(pdf.h, 270), -1);
    EXPECT_EQ(ContentOf(pdf.h), "q 0 1 -1 0 510 20 cm\nQ\nq 0 -1 1 0 10 820 cm\n");
}

// The compensation belongs to the page it turned: moving, cloning or
// deleting pages around it must neither lose its closing "Q" nor put it on
// another page.
TEST(Orientation, CompensationStaysWithItsPageWhenPagesMove) {
    struct Case {
        const char* name;
        void (*reorder)(void* pdf);  // runs while page 3 is open and turned
        int32_t turnedAt;            // where the turned page is afterwards
    };
    const Case cases[] = {
        {"moved to the front", [](void* pdf) { ASSERT_EQ(pdfMovePage(pdf, 3, 1), -1); }, 1},
        {"page in front moved behind", [](void* pdf) { ASSERT_EQ(pdfMovePage(pdf, 1, 3), -1); }, 2},
        {"clones inserted in front", [](void* pdf) { ASSERT_EQ(pdfClonePages(pdf, 1, 2, 0), 2); }, 5},
        {"page in front deleted", [](void* pdf) { ASSERT_EQ(pdfDeletePage(pdf, 1), 2); }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pdf pdf;
        for (int i = 0; i < 3; ++i) {
            ASSERT_EQ(pdfAppend(pdf.h), -1);
            if (i < 2) {
                ASSERT_EQ(pdfEndPage(pdf.h), -1);
            }
        }
        ASSERT_EQ(pdfSetOrientationEx(pdf.h, 90), -1);
        c.reorder(pdf.h);
        ASSERT_EQ(pdfGetPageNum(pdf.h), c.turnedAt) << "the turned page stays open";
        EXPECT_EQ(pdfGetPageWidth(pdf.h), 842) << "drawing is still compensated";
        ASSERT_EQ(pdfSetOrientationEx(pdf.h, 90), -1);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        for (int32_t n = 1; n <= pdfGetPageCount(pdf.h); ++n) {
            const std::string expected = n == c.turnedAt ? "q 0 1 -1 0 595 0 cm\nQ\n" : "";
            EXPECT_EQ(PageContent(pdf.h, n), expected) << "page " << n;
        }
    }
}

TEST(Orientation, DeletingTheTurnedPageEndsTheCompensation) {
    Pdf pdf;
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    ASSERT_EQ(pdfSetOrientationEx(pdf.h, 90), -1);
    ASSERT_EQ(pdfDeletePage(pdf.h, 1), 0);
    // Whatever page comes next, nothing of the old compensation reaches it.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        EXPECT_EQ(pdfGetPageWidth(pdf.h), 595);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        EXPECT_EQ(PageContent(pdf.h, i + 1), "");
    }
}

}  // namespace
