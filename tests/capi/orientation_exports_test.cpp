// Turning pages with an upright counter-transformation, judged by the
// content it writes and by pdfinfo and pdftoppm.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using zorva::TRuzuvAduDoc;

TRuzuvAduDoc& Doc(void* pdf) { return *static_cast<TRuzuvAduDoc*>(static_cast<zorva::ZObject*>(pdf)); }

struct Pdf {
    Pdf() : h(pdfNewPDF()) { pdfCreateNewPDFA(h, ""); }
    ~Pdf() { pdfDeletePDF(h); }
    void* h;
};

std::string Content(void* pdf) {
    const uint8_t* bytes = nullptr;
    const int32_t size = pdfGetContent(pdf, &bytes);
    return bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)) : "";
}

// Content of page n (1-based), whether it is open or not.
std::string PageContent(void* pdf, int32_t n) {
    const zorva::TRuzuvAduPage* page = Doc(pdf).GetPagePtr(n);
    if (!page || !page->Content()) return "";
    return page->Content()->Buffer();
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
        EXPECT_EQ(Content(pdf.h), expected) << "after " << s.angle;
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
    zorva::TRuzuvAduPage* page = Doc(pdf.h).CurrentPagePtr();
    page->boxes[zorva::kCropBox] = {10, 20, 510, 820};
    page->boxSet[zorva::kCropBox] = 1;
    pdfSetUseVisibleCoords(pdf.h, 1);
    ASSERT_EQ(pdfSetOrientationEx(pdf.h, 90), -1);
    EXPECT_EQ(Content(pdf.h), "q 0 1 -1 0 510 20 cm\n");
    ASSERT_EQ(pdfSetOrientationEx(pdf.h, 270), -1);
    EXPECT_EQ(Content(pdf.h), "q 0 1 -1 0 510 20 cm\nQ\nq 0 -1 1 0 10 820 cm\n");
}

TEST(Orientation, PageOrientationSetsOnlyTheRotation) {
    Pdf pdf;
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    void* page = pdfGetPageObject(pdf.h, 1);
    ASSERT_NE(page, nullptr);
    for (int32_t angle : {0, 90, 180, 270}) {
        EXPECT_EQ(pdfSetPageOrientation(nullptr, page, angle), -1) << angle;
        EXPECT_EQ(pdfGetPageOrientation(page), angle);
    }
    EXPECT_EQ(pdfSetPageOrientation(pdf.h, page, 45), 0);
    EXPECT_EQ(pdfSetPageOrientation(pdf.h, pdf.h, 90), 0) << "a document is not a page";
    EXPECT_EQ(pdfGetPageOrientation(page), 270);
    EXPECT_EQ(Content(pdf.h), "");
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

TEST(Orientation, ReadersShowTheTurnedPageUpright) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("turned.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfSetOrientationEx(pdf, 90), -1);
    // A mark in landscape coordinates: 100 wide, 50 high, 60 from the left
    // and 40 from the bottom edge of the landscape view.
    pdfSetFillColor(pdf, 0x000000FF);  // red
    ASSERT_EQ(pdfRectangle(pdf, 0, 60, 40, 100, 50), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const auto info = testsupport::RunTool({"pdfinfo", path});
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_NE(info.output.find("Page rot:        90"), std::string::npos) << info.output;

    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels));
    ASSERT_EQ(w, 842);
    ASSERT_EQ(h, 595);
    auto at = [&](int x, int yUp) { return pixels[static_cast<size_t>(h - 1 - yUp) * w + x]; };
    struct Sample {
        int x, y;
        bool red;
    };
    for (const Sample s :
         {Sample{110, 65, true}, Sample{62, 42, true}, Sample{158, 88, true}, Sample{110, 95, false},
          Sample{165, 65, false}, Sample{110, 35, false}, Sample{65, 110, false}, Sample{780, 530, false}}) {
        const testsupport::Rgb p = at(s.x, s.y);
        const bool red = p.r > 200 && p.g < 60 && p.b < 60;
        EXPECT_EQ(red, s.red) << s.x << "," << s.y << " " << p.r << " " << p.g << " " << p.b;
    }
}

}  // namespace
