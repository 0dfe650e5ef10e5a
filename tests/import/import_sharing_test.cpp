// What a merged file holds of the objects its sources share: one copy of a
// large stream however often it is imported, separate copies of small equal
// streams, nulls for copies nothing uses any more, and a cross-reference
// table whose every number leads somewhere.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "import/import_test_files.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using importtest::BuildPdf;
using importtest::CountImagesOfWidth;
using importtest::ImageBytes;
using importtest::StreamObj;
using testsupport::TempDir;

constexpr int32_t kPageMode = static_cast<int32_t>(0x0FFFFFFE | ZORVA_IMPORT_AS_PAGE);

// Widths tell the test images apart: 24 x 24 RGB (1728 bytes, merged when
// equal), 20 x 20 grey (exactly 400 bytes, never merged) and 30 x 30 grey
// (900 bytes, in one source only).
constexpr int kLarge = 24, kSmall = 20, kOwn = 30;

std::string Image(int width, int components, int seed) {
    const char* space = components == 3 ? "/DeviceRGB" : "/DeviceGray";
    return StreamObj("/Type /XObject /Subtype /Image /Width " + std::to_string(width) + " /Height " +
                         std::to_string(width) + " /ColorSpace " + space + " /BitsPerComponent 8",
                     ImageBytes(width, width, components, seed));
}

// One 200 x 200 page showing the large image bottom left and the small one
// top right. filler objects come first, so that equal images of two
// sources have different object numbers there.
std::string SharedImageSource(int filler) {
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>"};
    const int base = 3 + filler;
    auto ref = [&](int k) { return std::to_string(base + k) + " 0 R"; };
    objects.push_back("<< /Type /Pages /Kids [" + ref(0) + "] /Count 1 >>");
    for (int i = 0; i < filler; ++i) objects.push_back("<< /Filler " + std::to_string(i) + " >>");
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 " +
                      ref(1) + " /Im2 " + ref(2) + " >> >> /Contents " + ref(3) + " >>");
    objects.push_back(Image(kLarge, 3, 1));
    objects.push_back(Image(kSmall, 1, 2));
    objects.push_back(StreamObj("", "q 80 0 0 80 10 10 cm /Im1 Do Q q 80 0 0 80 110 110 cm /Im2 Do Q"));
    return BuildPdf(objects);
}

// A source whose only page shows an image no other source has.
std::string OwnImageSource() {
    return BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources << /XObject << /Im1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        Image(kOwn, 1, 3),
        StreamObj("", "q 100 0 0 100 50 50 cm /Im1 Do Q"),
    });
}

// The page (from 1) rendered at 72 dpi shows something at x, y (points
// from the bottom left of a 200 x 200 page).
bool MarkedAt(const std::string& pdf, int page, int x, int y) {
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> pixels;
    if (!testsupport::RenderPage(pdf, page, 72, w, h, pixels) || w != 200 || h != 200) return false;
    const testsupport::Rgb& px = pixels[static_cast<size_t>((h - 1 - y) * w + x)];
    return px.r != 255 || px.g != 255 || px.b != 255;
}

struct Sources {
    TempDir dir;
    std::string a = dir.Path("a.pdf"), b = dir.Path("b.pdf"), own = dir.Path("own.pdf");
    Sources() {
        testsupport::WriteFile(a, SharedImageSource(0));
        testsupport::WriteFile(b, SharedImageSource(5));
        testsupport::WriteFile(own, OwnImageSource());
    }
};

// Opens path as the import file and imports page 1 of it times times.
void ImportFirstPage(void* pdf, const std::string& path, int times) {
    ASSERT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr), 0) << path;
    for (int i = 0; i < times; ++i) EXPECT_GT(pdfImportPage(pdf, 1), 0) << path;
    pdfEndPage(pdf);
}

TEST(ImportSharing, LargeEqualStreamsAreWrittenOnceSmallOnesEach) {
    Sources src;
    const std::string out = src.dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    pdfSetImportFlags(pdf, kPageMode);
    ImportFirstPage(pdf, src.a, 2);  // the same page twice
    ImportFirstPage(pdf, src.b, 1);  // equal images under other numbers
    pdfCloseImportFile(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    ASSERT_EQ(importtest::NPages(out), 3);
    EXPECT_EQ(CountImagesOfWidth(out, kLarge), 1);
    EXPECT_EQ(CountImagesOfWidth(out, kSmall), 2);  // a's once, b's once
    for (int page = 1; page <= 3; ++page) {
        EXPECT_TRUE(MarkedAt(out, page, 50, 50)) << "large image missing on page " << page;
        EXPECT_TRUE(MarkedAt(out, page, 150, 150)) << "small image missing on page " << page;
    }
    importtest::ExpectEveryXrefNumberUsable(out);
}

TEST(ImportSharing, CopiesNobodyUsesAreNullButMergedOnesKeepTheirTwin) {
    Sources src;
    const std::string out = src.dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
    pdfSetImportFlags(pdf, kPageMode);
    ImportFirstPage(pdf, src.a, 1);    // page 1: its large image is the one kept
    ImportFirstPage(pdf, src.b, 1);    // page 2: its large image is merged into a's
    ImportFirstPage(pdf, src.own, 1);  // page 3
    pdfCloseImportFile(pdf);
    EXPECT_EQ(pdfDeletePage(pdf, 3), 2);
    EXPECT_EQ(pdfDeletePage(pdf, 1), 1);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    ASSERT_EQ(importtest::NPages(out), 1);
    EXPECT_EQ(CountImagesOfWidth(out, kLarge), 1);  // reached through b's page
    EXPECT_EQ(CountImagesOfWidth(out, kSmall), 1);  // a's copy is unused
    EXPECT_EQ(CountImagesOfWidth(out, kOwn), 0);
    EXPECT_TRUE(MarkedAt(out, 1, 50, 50)) << "the large image vanished";
    EXPECT_TRUE(MarkedAt(out, 1, 150, 150));
    // Unused copies stay as null objects under their numbers: the resources
    // of both deleted pages, the image only one of them showed and a's small
    // image.
    const std::string objects =
        testsupport::RunTool({"qpdf", "--json=2", "--json-key=qpdf", out}).output;
    int nulls = 0;
    for (size_t at = objects.find("\"value\": null"); at != std::string::npos;
         at = objects.find("\"value\": null", at + 1))
        ++nulls;
    EXPECT_GE(nulls, 4) << objects;
    importtest::ExpectEveryXrefNumberUsable(out);
}

}  // namespace
