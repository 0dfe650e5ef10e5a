// pdfRenderPage* and pdfRenderPDFFile*: the host's record, the page chosen,
// the copy into a rasterizer's bitmap, and the import file's pages written
// as BMP and TIFF files.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Start;
using testsupport::TempDir;

void OnePage(void* pdf, double w, double h, const std::string& content) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfSetPageWidth(pdf, w), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf, h), -1);
    if (!content.empty()) {
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
    }
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

ZorvaRasterImg NewRecord() {
    ZorvaRasterImg r;
    std::memset(&r, 0xA5, sizeof r);
    r.structSize = 240;
    r.flags = 0;
    r.scaleMode = 0;
    r.clipLeft = r.clipTop = r.clipRight = r.clipBottom = 0;
    const double identity[6] = {1, 0, 0, 1, 0, 0};
    std::memcpy(r.matrix, identity, sizeof identity);
    return r;
}

std::vector<double> Result(const ZorvaRasterImg& r) { return {r.resultMatrix, r.resultMatrix + 6}; }

std::vector<uint8_t> Pixel(const std::vector<uint8_t>& rgb, int width, int x, int y) {
    const uint8_t* p = rgb.data() + (static_cast<size_t>(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
}

const std::vector<uint8_t> kRed{255, 0, 0}, kWhite{255, 255, 255}, kBlue{0, 0, 255},
    kUntouched{0x5A, 0x5A, 0x5A};

// The record's checks, the counts of the example page, the scales with and
// without a rasterizer and the formats a bitmap must have, in one table of
// calls on a 100 x 100 page.
TEST(RenderPageRecord, ChecksCountsAndScales) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, "BT (abc) Tj [(de) 5 (f)] TJ ET 0 0 m 1 1 l S /Im0 Do");
    std::vector<uint8_t> wide(200 * 100 * 3, 0x5A), odd(4 * 4 * 3, 0x5A);
    void* ras = rasCreateRasterizer(doc.h, 0, wide.data(), 200, 100, 600, 2);
    void* format8 = rasCreateRasterizer(doc.h, 0, odd.data(), 4, 4, 12, 8);
    ASSERT_NE(ras, nullptr);
    ASSERT_NE(format8, nullptr);
    int32_t x = 0, y = 0;
    struct Case {
        const char* what;
        int32_t size;
        uint32_t scaleMode;
        void* rasterizer;
        bool ex;
        int32_t* px;
        int32_t result;
        std::vector<double> matrix;  // empty: the record stays as it was
    };
    const double s150 = 208.0 / 100;  // lround(100 * 150 / 72) pixels a side
    const Case cases[] = {
        {"size 239", 239, 0, ras, false, &x, 0, {}},
        {"size 241", 241, 0, ras, false, &x, 0, {}},
        {"Ex without x", 240, 0, ras, true, nullptr, 0, {}},
        {"format 8 bitmap", 240, 0, format8, false, &x, 0, {}},
        {"no rasterizer: 150 dpi", 240, 0, nullptr, false, &x, -1, {s150, 0, 0, -s150, 0, 208}},
        {"a document as rasterizer: 150 dpi", 240, 1, doc.h, false, &x, -1, {s150, 0, 0, -s150, 0, 208}},
        {"ScaleMode 1: the smaller scale", 240, 1, ras, false, &x, -1, {1, 0, 0, -1, 0, 100}},
        {"ScaleMode 3: both scales", 240, 3, ras, true, &x, -1, {2, 0, 0, -1, 0, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZorvaRasterImg record = NewRecord();
        record.structSize = c.size;
        record.scaleMode = c.scaleMode;
        const ZorvaRasterImg before = record;
        const int32_t got = c.ex ? pdfRenderPageEx(doc.h, 0, c.px, &y, nullptr, c.rasterizer, &record)
                                 : pdfRenderPage(doc.h, nullptr, c.rasterizer, &record);
        EXPECT_EQ(got, c.result);
        if (c.matrix.empty()) {
            EXPECT_EQ(std::memcmp(&record, &before, sizeof record), 0) << "the record is untouched";
            continue;
        }
        EXPECT_EQ(Result(record), c.matrix);
        EXPECT_EQ(record.textBytes, 6);
        EXPECT_EQ(record.xObjectCount, 1);
        EXPECT_EQ(record.pathPaintCount, 1);
        EXPECT_EQ(record.textBytesTotal, 6);
        // Reserved bytes stay the host's.
        EXPECT_EQ(record.reserved12, before.reserved12);
        EXPECT_EQ(record.reserved200, before.reserved200);
        EXPECT_EQ(record.reserved236, before.reserved236);
        EXPECT_EQ(std::memcmp(record.reserved128, before.reserved128, 64), 0);
    }
    EXPECT_EQ(pdfRenderPage(doc.h, nullptr, ras, nullptr), 0);
    EXPECT_EQ(pdfRenderPage(nullptr, nullptr, ras, nullptr), 0);
    EXPECT_EQ(odd, std::vector<uint8_t>(4 * 4 * 3, 0x5A)) << "format 8 receives nothing";
    rasDeleteRasterizer(&ras);
    rasDeleteRasterizer(&format8);
}

// Which page is drawn, and which part of the picture is copied: page 1 is
// red, page 2 blue. A page pointer of the document's list wins; any other
// renders the current page, or the last without one. The clip copies its
// rectangle only, the rest of the bitmap stays the host's; an empty clip
// (right = left) copies everything, a negative left starts at column 0. Flag
// 0x800 leaves the untouched pixels black.
TEST(RenderPageRecord, PageAndClipChoices) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, "1 0 0 rg\n0 0 100 100 re f\n");
    OnePage(doc.h, 100, 100, "0 0 1 rg\n0 0 100 50 re f\n");
    std::vector<uint8_t> bm(4 * 4 * 3, 0x5A);
    void* ras = rasCreateRasterizer(doc.h, 0, bm.data(), 4, 4, 12, 2);
    ASSERT_NE(ras, nullptr);
    int stranger = 0;
    struct Case {
        const char* what;
        void* page;
        int32_t clip[4];
        uint32_t flags;
        std::vector<uint8_t> topLeft, bottomRight, topRight;
    };
    const Case cases[] = {
        {"page 1 by its object", pdfGetPageObject(doc.h, 1), {0, 0, 0, 0}, 0, kRed, kRed, kRed},
        {"page 2 by its object", pdfGetPageObject(doc.h, 2), {0, 0, 0, 0}, 0, kWhite, kBlue, kWhite},
        {"an unknown page: the last", &stranger, {0, 0, 0, 0}, 0, kWhite, kBlue, kWhite},
        {"clip 0..2 x 0..2", pdfGetPageObject(doc.h, 1), {0, 0, 2, 2}, 0, kRed, kUntouched, kUntouched},
        {"negative left", pdfGetPageObject(doc.h, 1), {-5, 2, 4, 4}, 0, kUntouched, kRed, kUntouched},
        {"right = left", pdfGetPageObject(doc.h, 1), {3, 0, 3, 4}, 0, kRed, kRed, kRed},
        {"no white background",
         pdfGetPageObject(doc.h, 2),
         {0, 0, 0, 0},
         0x800,
         std::vector<uint8_t>{0, 0, 0},
         kBlue,
         std::vector<uint8_t>{0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::fill(bm.begin(), bm.end(), 0x5A);
        ZorvaRasterImg record = NewRecord();
        record.clipLeft = c.clip[0];
        record.clipTop = c.clip[1];
        record.clipRight = c.clip[2];
        record.clipBottom = c.clip[3];
        record.flags = c.flags;
        ASSERT_EQ(pdfRenderPage(doc.h, c.page, ras, &record), -1);
        EXPECT_EQ(Pixel(bm, 4, 0, 0), c.topLeft);
        EXPECT_EQ(Pixel(bm, 4, 3, 3), c.bottomRight);
        EXPECT_EQ(Pixel(bm, 4, 3, 0), c.topRight);
    }
    rasDeleteRasterizer(&ras);
}

// The extra matrix is used unless it is the identity or degenerate: the
// lower-left quarter scaled by 2 fills the page.
TEST(RenderPageRecord, MatrixUnlessDegenerate) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, "1 0 0 rg\n0 0 50 50 re f\n");
    std::vector<uint8_t> bm(4 * 4 * 3, 0x5A);
    void* ras = rasCreateRasterizer(doc.h, 0, bm.data(), 4, 4, 12, 2);
    ASSERT_NE(ras, nullptr);
    struct Case {
        const char* what;
        double m[6];
        std::vector<uint8_t> topLeft;
    };
    const Case cases[] = {
        {"identity", {1, 0, 0, 1, 0, 0}, kWhite},
        {"scale 2", {2, 0, 0, 2, 0, 0}, kRed},
        {"determinant 1e-10", {1e-5, 0, 0, 1e-5, 0, 0}, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZorvaRasterImg record = NewRecord();
        std::memcpy(record.matrix, c.m, sizeof c.m);
        ASSERT_EQ(pdfRenderPage(doc.h, nullptr, ras, &record), -1);
        EXPECT_EQ(Pixel(bm, 4, 0, 0), c.topLeft);
        EXPECT_EQ(Pixel(bm, 4, 0, 3), kRed);
    }
    rasDeleteRasterizer(&ras);
}

// ---- Import file pages to files

// Three source pages: 200 x 200 points whose media box starts at
// (100, 100) with its lower-left quarter red, 100 x 50 blue, 50 x 50 with
// the colour 1 0.2 0.6.
std::string ThreePageFile() {
    const std::string first = "1 0 0 rg\n100 100 100 100 re f\n";
    const std::string second = "0 0 1 rg\n0 0 100 50 re f\n";
    const std::string third = "1 0.2 0.6 rg\n0 0 50 50 re f\n";
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [100 100 300 300] /Contents 4 0 R >>",
        testsupport::StreamObj("", first),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 50] /Contents 6 0 R >>",
        testsupport::StreamObj("", second),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 50 50] /Contents 8 0 R >>",
        testsupport::StreamObj("", third),
    });
}

// Each image file as python3-pil reads it: format, mode, size and, per
// frame, the pixel at (x, y) = (width / 4, 3 height / 4) and at
// (3 width / 4, height / 4).
std::string Frames(const std::string& path) {
    return testsupport::RunPython(
        "import sys\nfrom PIL import Image, ImageSequence\nim = Image.open(sys.argv[1])\n"
        "for f in ImageSequence.Iterator(im):\n"
        "    w, h = f.size\n"
        "    print(im.format, f.mode, w, h, f.getpixel((w // 4, 3 * h // 4)), f.getpixel((3 * w // 4, h // "
        "4)))\n",
        {path});
}

class RenderFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string bytes = ThreePageFile();
        ASSERT_EQ(pdfOpenImportBuffer(doc.h, bytes.data(), static_cast<uint32_t>(bytes.size())), 0);
        sourcePath = dir.Path("source.pdf");
        testsupport::WriteFile(sourcePath, bytes);
    }
    PdfHandle doc{Start::kDocument};
    TempDir dir;
    std::string sourcePath;
};

// The naming of the files, one TIFF for .tif and .tiff whatever the case,
// and the pixel sizes: dpi 0 is 150, a width or height below 1 recomputes
// both. Pixels of the first page match its source area (the media box at
// (100, 100)): red lower left, white upper right.
TEST_F(RenderFileTest, NamesFormatsAndSizes) {
    ASSERT_EQ(testsupport::RunTool({"mkdir", "-p", dir.Path("dir.v2")}).status, 0);
    const std::string red = "(255, 0, 0)", white = "(255, 255, 255)", blue = "(0, 0, 255)";
    const std::string pink = "(255, 51, 153)";
    ASSERT_EQ(pdfRenderPDFFileA(doc.h, dir.Path("doc.bmp").c_str(), 72, 0, 0, 0), -1);
    EXPECT_EQ(Frames(dir.Path("doc.bmp")), "BMP RGB 200 200 " + red + " " + white + "\n");
    EXPECT_EQ(Frames(dir.Path("doc_2.bmp")), "BMP RGB 100 50 " + blue + " " + blue + "\n");
    EXPECT_EQ(Frames(dir.Path("doc_3.bmp")), "BMP RGB 50 50 " + pink + " " + pink + "\n");

    ASSERT_EQ(pdfRenderPDFFileA(doc.h, dir.Path("doc.TIFF").c_str(), 72, 0, 0, 6), -1);
    EXPECT_EQ(Frames(dir.Path("doc.TIFF")), "TIFF RGB 200 200 " + red + " " + white + "\nTIFF RGB 100 50 " +
                                                blue + " " + blue + "\nTIFF RGB 50 50 " + pink + " " + pink +
                                                "\n");

    ASSERT_EQ(pdfRenderPDFFileA(doc.h, dir.Path("dir.v2/out").c_str(), 36, 0, 0, 0), -1);
    EXPECT_EQ(Frames(dir.Path("dir.v2/out")), "BMP RGB 100 100 " + red + " " + white + "\n");
    EXPECT_EQ(Frames(dir.Path("dir.v2/out_2")), "BMP RGB 50 25 " + blue + " " + blue + "\n");
    EXPECT_TRUE(std::ifstream(dir.Path("dir.v2/out_3")).good());

    // Width 0 and height 500 at dpi 0: both from 150 dpi; a grey BMP
    // holds RoundHalfEven(0.299 R + 0.587 G + 0.114 B).
    ASSERT_EQ(pdfRenderPDFFileExA(doc.h, dir.Path("grey.bmp").c_str(), 0, 0, 500, 0, 1, 0), -1);
    EXPECT_EQ(Frames(dir.Path("grey.bmp")), "BMP L 417 417 76 255\n");
    EXPECT_EQ(Frames(dir.Path("grey_3.bmp")), "BMP L 104 104 124 124\n");
    ASSERT_EQ(pdfRenderPDFFileExA(doc.h, dir.Path("fixed.bmp").c_str(), 0, 40, 30, 0, 0, 0), -1);
    EXPECT_EQ(Frames(dir.Path("fixed_2.bmp")), "BMP RGB 40 30 " + blue + " " + blue + "\n");

    // The W form opens the path by its UTF-8 name.
    const std::u16string wide = u"caf\u00e9.bmp";
    std::vector<uint16_t> path;
    for (char16_t u : dir.Path("") + std::string()) path.push_back(static_cast<uint16_t>(u));
    for (char16_t u : wide) path.push_back(static_cast<uint16_t>(u));
    path.push_back(0);
    ASSERT_EQ(pdfRenderPDFFileW(doc.h, path.data(), 72, 0, 0, 0), -1);
    EXPECT_EQ(Frames(dir.Path("caf\xC3\xA9.bmp")), "BMP RGB 200 200 " + red + " " + white + "\n");
    EXPECT_TRUE(std::ifstream(dir.Path("caf\xC3\xA9_2.bmp")).good());
}

// The first page against pdftoppm: the same area of the page, pixel for
// pixel at the centres of its four quarters.
TEST_F(RenderFileTest, OffsetMediaBoxShowsWhatPdftoppmShows) {
    int w = 0, h = 0;
    std::vector<testsupport::Rgb> oracle;
    ASSERT_TRUE(testsupport::RenderPage(sourcePath, 1, 72, w, h, oracle));
    ASSERT_EQ(pdfRenderPDFFileA(doc.h, dir.Path("p.bmp").c_str(), 72, 0, 0, 0), -1);
    const std::string ours = testsupport::RunPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1]).convert('RGB')\n"
        "w, h = im.size\nprint(w, h)\n"
        "for y in (h // 4, 3 * h // 4):\n"
        "    for x in (w // 4, 3 * w // 4):\n"
        "        print('%d %d %d' % im.getpixel((x, y)))\n",
        {dir.Path("p.bmp")});
    std::string expected = std::to_string(w) + " " + std::to_string(h) + "\n";
    for (int y : {h / 4, 3 * h / 4})
        for (int x : {w / 4, 3 * w / 4}) {
            const testsupport::Rgb& p = oracle[static_cast<size_t>(y) * w + x];
            expected += std::to_string(p.r) + " " + std::to_string(p.g) + " " + std::to_string(p.b) + "\n";
        }
    EXPECT_EQ(ours, expected);

    // The page imported into the document keeps its source coordinates and
    // shows the same area in a rasterizer.
    pdfSetImportFlags(doc.h, static_cast<int32_t>(0x8FFFFFFEu));
    ASSERT_EQ(pdfImportPage(doc.h, 1), 1) << pdfGetErrorMessage(doc.h);
    std::vector<uint8_t> bm(4 * 4 * 3, 0x5A);
    void* ras = rasCreateRasterizer(doc.h, 0, bm.data(), 4, 4, 12, 2);
    ASSERT_NE(ras, nullptr);
    EXPECT_EQ(Pixel(bm, 4, 0, 3), kRed);
    EXPECT_EQ(Pixel(bm, 4, 3, 0), kWhite);
    rasDeleteRasterizer(&ras);
}

// Without an import file, or with a null path, nothing is written and the
// document says why.
TEST(RenderFile, RefusalsTellWhy) {
    PdfHandle doc(Start::kDocument);
    TempDir dir;
    EXPECT_EQ(pdfRenderPDFFileA(doc.h, dir.Path("x.bmp").c_str(), 72, 0, 0, 0), 0);
    EXPECT_EQ(std::string(pdfGetErrorMessage(doc.h)), "RenderPDFFile: No import file is open!");
    EXPECT_FALSE(std::ifstream(dir.Path("x.bmp")).good());
    EXPECT_EQ(pdfRenderPDFFileExA(doc.h, nullptr, 72, 0, 0, 0, 0, 0), 0);
    EXPECT_EQ(pdfRenderPDFFileExW(nullptr, nullptr, 72, 0, 0, 0, 0, 0), 0);
}

}  // namespace
