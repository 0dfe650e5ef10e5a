// Turning pages through the exports: the page's own rotation, and a turned
// page that pdfinfo and pdftoppm show upright.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ContentOf;
using Pdf = testsupport::PdfHandle;

TEST(Orientation, PageOrientationSetsOnlyTheRotation) {
    Pdf pdf;
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    void* page = pdfGetPageObject(pdf.h, 1);
    ASSERT_NE(page, nullptr);
    for (int32_t angle : {0, 90, 180, 270}) {
        // The document handle may be null, as the page pointer alone is enough. The loop ends on
        // 270, the value that must survive the two refused calls below.
        EXPECT_EQ(pdfSetPageOrientation(nullptr, page, angle), -1) << angle;
        EXPECT_EQ(pdfGetPageOrientation(page), angle);
    }
    EXPECT_EQ(pdfSetPageOrientation(pdf.h, page, 45), 0);
    EXPECT_EQ(pdfSetPageOrientation(pdf.h, pdf.h, 90), 0) << "a document is not a page";
    EXPECT_EQ(pdfGetPageOrientation(page), 270);
    EXPECT_EQ(ContentOf(pdf.h), "");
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
    // Image rows run from the top, while the samples count y from the bottom. With h 595, y 65 is
    // row 529, so the point (110, 65) is pixel 529 * 842 + 110.
    auto at = [&](int x, int yUp) { return pixels[static_cast<size_t>(h - 1 - yUp) * w + x]; };
    struct Sample {
        int x, y;
        bool red;
    };
    // The mark covers x 60 to 160 and y 40 to 90. The red samples are its middle and two opposite
    // corners; three others lie just outside. (65, 110) would be red if the axes were swapped, and
    // (780, 530) if the page were upside down, where the mark would cover x 682 to 782 and y 505
    // to 555.
    for (const Sample s :
         {Sample{110, 65, true}, Sample{62, 42, true}, Sample{158, 88, true}, Sample{110, 95, false},
          Sample{165, 65, false}, Sample{110, 35, false}, Sample{65, 110, false}, Sample{780, 530, false}}) {
        const testsupport::Rgb p = at(s.x, s.y);
        const bool red = p.r > 200 && p.g < 60 && p.b < 60;
        EXPECT_EQ(red, s.red) << s.x << "," << s.y << " " << p.r << " " << p.g << " " << p.b;
    }
}

}  // namespace
