/*
 * Runs pdfConvertColors on small pages and checks the content it rewrites, the number it returns
 * and the grey that a renderer shows. That number is the count of converted operators plus the
 * count of pages, so a page without colour still adds 1. Content is set on an open page, and the
 * conversion works both with the page open and after it has been ended. Tests that look at pixels
 * close the file first, since the checker and the renderer read it from disk.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// Replaces the whole content of the open page. A failed ASSERT leaves this helper but not the
// calling test, which goes on.
void SetContent(void* pdf, const std::string& text) {
    ASSERT_EQ(
        pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size())),
        -1);
}

// Greys by the conversion's weights: 0.299 r + 0.587 g + 0.114 b, with
// r = (1 - c)(1 - k) and so on for CMYK.
TEST(ConvertColors, RewritesDeviceColourOperators) {
    // For 0 0 1 0 k the conversion has r = 1, g = 1 and b = 0, so the grey is 0.299 + 0.587 =
    // 0.886. Once an operator is converted the content is written anew with one operator per line;
    // with none converted it keeps its spacing. The escaped bracket in the string must survive
    // that rewriting.
    const struct {
        const char* content;
        int32_t result;
        const char* converted;
    } cases[] = {
        {"1 0 0 rg 0 0 100 100 re f", 2, "0.299 g\n0 0 100 100 re\nf\n"},
        {"0 0 0 1 K 1 1 m 5 5 l S", 2, "0 G\n1 1 m\n5 5 l\nS\n"},
        {"1 0 0 RG 0 0 1 0 k (a\\)b) Tj", 3, "0.299 G\n0.886 g\n(a\\)b) Tj\n"},
        {"0.2 0.4 0.6 rg 0.1 0.2 0.3 0.4 K", 3, "0.363 g\n0.4911 G\n"},
        // Too few operands, other colour spaces and grey stay as written.
        {"0.5 g 1 0 rg /CS0 cs 1 0 0 sc", 1, "0.5 g 1 0 rg /CS0 cs 1 0 0 sc"},
        {"", 1, ""},
    };
    for (const auto& c : cases) {
        PdfHandle pdf(Start::kPage);
        // The empty case leaves the page as it was created, so it covers a page that had no
        // content set.
        if (*c.content) SetContent(pdf.h, c.content);
        EXPECT_EQ(pdfConvertColors(pdf.h), c.result) << c.content;
        EXPECT_EQ(pdf.Content(), c.converted) << c.content;
    }
}

TEST(ConvertColors, CountsEveryPageAndRefusesAnEmptyDocument) {
    PdfHandle pdf(Start::kDocument);
    EXPECT_EQ(pdfConvertColors(pdf.h), 0);
    testsupport::ExpectOnlyReport(pdf.h, "ConvertColors: The document has no pages!", 1, 0x04000000);
    // Three converted operators over three pages, with an empty page in the middle that must be
    // counted and not end the run.
    for (const char* content : {"1 0 0 rg 0 0 1 0 K", "", "0 0 0 0 k"}) {
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        if (*content) SetContent(pdf.h, content);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
    }
    EXPECT_EQ(pdfConvertColors(pdf.h), 3 + 3);
    EXPECT_EQ(pdfConvertColors(nullptr), 0);
}

// Each quadrant painted in one of rg, RG, k and K renders in the grey the
// conversion's weights give, and the file stays valid.
TEST(ConvertColors, RendersGrey) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("grey.pdf");
    {
        PdfHandle pdf(Start::kDocument, path);
        // Set before pdfAppend, so the new page takes this size and each quadrant is 200 by 200.
        pdfSetPageWidth(pdf.h, 400);
        pdfSetPageHeight(pdf.h, 400);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        SetContent(pdf.h,
                   "1 0 0 rg 0 200 200 200 re f\n"
                   "0.2 0.4 0.6 RG 60 w 220 300 m 380 300 l S\n"
                   "0.1 0.2 0.3 0.4 k 0 0 200 200 re f\n"
                   "0 0.5 1 0 K 60 w 220 100 m 380 100 l S\n");
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        // Four operators and one page.
        EXPECT_EQ(pdfConvertColors(pdf.h), 5);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> px;
    ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, px));
    ASSERT_EQ(w, 400);
    ASSERT_EQ(h, 400);
    // PDF heights count from the bottom and pixel rows from the top, so the red quadrant at y 200
    // to 400 is sampled at row 100. In the CMYK entries the factor 1 - k is taken out: 0.6 belongs
    // to k = 0.4.
    const struct {
        int x, y;  // pixel, top row 0
        double gray;
    } samples[] = {
        {100, 100, 0.299},
        {300, 100, 0.299 * 0.2 + 0.587 * 0.4 + 0.114 * 0.6},
        {100, 300, 0.6 * (0.299 * 0.9 + 0.587 * 0.8 + 0.114 * 0.7)},
        {300, 300, 0.299 + 0.587 * 0.5},
    };
    for (const auto& s : samples) {
        // Rendering at 72 dpi makes one pixel per unit, stored row by row with w pixels each.
        const testsupport::Rgb p = px[static_cast<size_t>(s.y) * w + s.x];
        const int want = static_cast<int>(std::lround(s.gray * 255));
        // Allows two steps of 255 for rounding in the file's numbers and in the renderer.
        EXPECT_NEAR(p.r, want, 2) << s.x << "," << s.y;
        EXPECT_NEAR(p.g, want, 2) << s.x << "," << s.y;
        EXPECT_NEAR(p.b, want, 2) << s.x << "," << s.y;
    }
}

// An imported page shows its source content through a form XObject, which
// the conversion leaves alone; what was drawn on the page afterwards turns
// grey, and the file stays valid.
TEST(ConvertColors, ImportedPagesConvertWhatWasDrawnOnThem) {
    testsupport::TempDir dir;
    const std::string source = dir.Path("source.pdf"), out = dir.Path("out.pdf");
    testsupport::WriteFile(
        source, testsupport::BuildPdf(
                    {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 5 0 R >>",
                     "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 6 0 R >>",
                     testsupport::StreamObj("", "1 0 0 rg 0 0 100 100 re f"),
                     testsupport::StreamObj("", "0 0 1 0 k 0 0 100 100 re f")}));
    {
        PdfHandle pdf(Start::kDocument, out);
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, source.c_str(), 0, nullptr), 0);
        ASSERT_EQ(pdfImportPDFFile(pdf.h), 2);
        // Drawn after the imported content: the right half of page 2.
        ASSERT_EQ(pdfEditPage(pdf.h, 2), -1);
        // SetContent replaces, so the existing content is put in front; without it the imported
        // drawing would vanish from page 2.
        SetContent(pdf.h, pdf.Content() + "0 0 1 rg 50 0 50 100 re f\n");
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        // One operator and two pages. The colours inside the imported forms do not count.
        EXPECT_EQ(pdfConvertColors(pdf.h), 1 + 2);
        ASSERT_EQ(pdfCloseFile(pdf.h), -1);
    }
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    // Page 1 must stay red because its colour sits in the form. On page 2, x 75 lies in the half
    // painted blue, which has the weight 0.114.
    const struct {
        int page, x;
        double r, g, b;
    } samples[] = {{1, 50, 1, 0, 0}, {2, 75, 0.114, 0.114, 0.114}};
    for (const auto& s : samples) {
        int w = 0, h = 0;
        std::vector<testsupport::Rgb> px;
        ASSERT_TRUE(testsupport::RenderPage(out, s.page, 72, w, h, px));
        ASSERT_EQ(w, 100);
        const testsupport::Rgb p = px[static_cast<size_t>(h / 2) * w + s.x];
        EXPECT_NEAR(p.r, std::lround(s.r * 255), 2) << s.page << "," << s.x;
        EXPECT_NEAR(p.g, std::lround(s.g * 255), 2) << s.page << "," << s.x;
        EXPECT_NEAR(p.b, std::lround(s.b * 255), 2) << s.page << "," << s.x;
    }
}

}  // namespace
