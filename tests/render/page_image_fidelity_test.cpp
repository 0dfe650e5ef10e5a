// Pages to image files through pdfRenderPageToImageA: a PNG of a vector
// page meets the fidelity rule against `mutool draw -N` and pdftoppm, and
// an A3 page at 600 dpi, more pixels than one render pass takes, comes out
// in bands that agree with the same areas rendered in one pass each.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

uint32_t Packed(int r, int g, int b) { return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16; }

// Shapes over the whole w x h page: every area of it and every band
// boundary crosses edges, curves, strokes and translucent paint.
void DrawScene(void* pdf, double w, double h) {
    pdfSetFillColor(pdf, Packed(235, 240, 250));
    pdfRectangle(pdf, ZORVA_FILL, 0.37, 0.41, w - 0.9, h - 0.8);
    for (int i = 0; i < 9; ++i) {
        pdfSetFillColor(pdf, Packed(30 * i % 256, 200 - 20 * i, 90 + 15 * i));
        pdfDrawCircle(pdf, ZORVA_FILL, w * (0.13 + 0.09 * i), h * (0.93 - 0.1 * i), w * (0.05 + 0.013 * i));
    }
    pdfSetLineWidth(pdf, 7.3);
    pdfSetLineCapStyle(pdf, ZORVA_CAP_ROUND);
    pdfSetLineJoinStyle(pdf, ZORVA_JOIN_ROUND);
    for (int i = 0; i < 14; ++i) {
        pdfSetStrokeColor(pdf, Packed(200 - 12 * i, 40 + 11 * i, 60));
        pdfMoveTo(pdf, w * 0.02 + 3.1 * i, h * 0.03 + 83.7 * i);
        pdfBezier_1_2_3(pdf, w * 0.4, h * 0.9 - 40.3 * i, w * 0.7, h * 0.05 + 61.9 * i, w * 0.98 - 5.3 * i,
                        h * 0.97 - 71.1 * i);
        pdfStrokePath(pdf);
    }
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    gs.fillAlpha = 0.45f;
    pdfSetExtGState(pdf, pdfCreateExtGState(pdf, &gs));
    pdfSetFillColor(pdf, Packed(20, 20, 160));
    pdfMoveTo(pdf, w * 0.1, h * 0.1);
    pdfLineTo(pdf, w * 0.93, h * 0.47);
    pdfLineTo(pdf, w * 0.21, h * 0.88);
    pdfLineTo(pdf, w * 0.61, h * 0.06);
    pdfLineTo(pdf, w * 0.72, h * 0.95);
    pdfClosePath(pdf, ZORVA_FILL_EVEN_ODD);
}

// A new document writing to path (in memory for an empty one) whose pages
// are w x h points.
void* SceneDocument(const std::string& path, double w, double h) {
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    EXPECT_EQ(pdfSetPageWidth(pdf, w), -1);
    EXPECT_EQ(pdfSetPageHeight(pdf, h), -1);
    return pdf;
}

// A page of the scene moved by (dx, dy) points.
void AppendScenePage(void* pdf, double w, double h, double dx, double dy) {
    ASSERT_EQ(pdfAppend(pdf), -1) << pdfGetErrorMessage(pdf);
    if (dx != 0 || dy != 0) pdfTranslateCoords(pdf, dx, dy);
    DrawScene(pdf, w, h);
    ASSERT_EQ(pdfEndPage(pdf), -1) << pdfGetErrorMessage(pdf);
}

bool ReadPng(const std::string& png, Picture& pic) {
    const std::string ppm = png + ".ppm";
    testsupport::RunPython("import sys\nfrom PIL import Image\n"
                           "Image.open(sys.argv[1]).convert('RGB').save(sys.argv[2], 'PPM')\n",
                           {png, ppm});
    return testsupport::ReadPpm(testsupport::ReadFile(ppm), pic);
}

TEST(PageImageFidelity, PngOfAVectorPageMeetsTheRule) {
    testsupport::TempDir dir;
    const double w = 420, h = 300;
    const std::string pdfPath = dir.Path("scene.pdf"), png = dir.Path("scene.png");
    void* pdf = SceneDocument(pdfPath, w, h);
    AppendScenePage(pdf, w, h, 0, 0);
    // Format 2: PNG at 150 dpi.
    ASSERT_EQ(pdfRenderPageToImageA(pdf, 1, png.c_str(), 150, 0, 0, 0, 0, 0, 2), -1) << pdfGetErrorMessage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    EXPECT_EQ(testsupport::ReadFile(png).substr(0, 8), "\x89PNG\r\n\x1a\n");

    Picture ours, mutool, poppler;
    ASSERT_TRUE(ReadPng(png, ours));
    EXPECT_EQ(ours.width, 875);  // 420 points at 150 dpi
    EXPECT_EQ(ours.height, 625);
    ASSERT_TRUE(testsupport::RenderPageMutool(pdfPath, 1, 150, mutool, true));
    ASSERT_TRUE(testsupport::RenderPagePoppler(pdfPath, 1, 150, poppler));
    renderpictures::CutToCommonArea(mutool, poppler);
    renderpictures::CutToCommonArea(ours, mutool);
    renderpictures::CutToCommonArea(mutool, poppler);
    const double peers = testsupport::Psnr(mutool, poppler);
    const double psnr = testsupport::Psnr(ours, mutool);
    std::printf("[ figures  ] png page: ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n", psnr, peers);
    EXPECT_GE(psnr, 20.0);
    EXPECT_GE(psnr, peers - 2.0);
}

// A3 at 600 dpi is 7020 x 9920 pixels here (842.4 x 1190.4 points, a whole
// number of pixels per side), above what one pass renders, so the page
// comes out in bands. The reference renders each window of a 3 x 4 grid in
// one pass: a rasterizer at screen resolution 600 shows the top-left part
// of a page, and a page whose scene is moved up and left by a whole number
// of pixels brings the window there. Moving by whole pixels keeps every
// sample where it was.
TEST(PageImageBandsAlone, A3At600DpiInBandsAgreesWithOnePassWindows) {
    testsupport::TempDir dir;
    const double w = 842.4, h = 1190.4, ptPerPx = 72.0 / 600;
    const int pw = 7020, ph = 9920, cols = 3, rows = 4, ww = pw / cols, wh = ph / rows;
    const std::string pdfPath = dir.Path("a3.pdf"), bmp = dir.Path("a3.bmp");
    void* pdf = SceneDocument(pdfPath, w, h);
    AppendScenePage(pdf, w, h, 0, 0);
    // Any format code other than TIFF, JPEG and PNG writes BMP.
    ASSERT_EQ(pdfRenderPageToImageA(pdf, 1, bmp.c_str(), 600, 0, 0, 0, 0, 0, 3), -1) << pdfGetErrorMessage(pdf);
    Picture banded;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, banded));
    std::remove(bmp.c_str());
    ASSERT_EQ(banded.width, pw);
    ASSERT_EQ(banded.height, ph);

    uint64_t total = 0, apart = 0;
    int worst = 0;
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            SCOPED_TRACE("window " + std::to_string(c) + "," + std::to_string(r));
            // A document of its own: its one page is the one a rasterizer draws.
            void* moved = SceneDocument("", w, h);
            AppendScenePage(moved, w, h, -c * ww * ptPerPx, r * wh * ptPerPx);
            const Picture whole = renderpictures::RasterizeCurrentPage(moved, ww, wh, 600);
            pdfDeletePDF(moved);
            ASSERT_EQ(whole.width, ww);
            for (int y = 0; y < wh; ++y)
                for (int x = 0; x < ww; ++x) {
                    const uint8_t* a = &whole.rgb[(size_t(y) * size_t(ww) + size_t(x)) * 3];
                    const uint8_t* b =
                        &banded.rgb[(size_t(r * wh + y) * size_t(pw) + size_t(c * ww + x)) * 3];
                    int d = 0;
                    for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(a[k]) - int(b[k])));
                    worst = std::max(worst, d);
                    apart += d > 1 ? 1 : 0;
                    ++total;
                }
        }
    pdfDeletePDF(pdf);
    ASSERT_EQ(total, uint64_t(pw) * uint64_t(ph));
    std::printf("[ figures  ] A3 at 600 dpi: %llu of %llu pixels differ by more than 1 level (largest %d)\n",
                static_cast<unsigned long long>(apart), static_cast<unsigned long long>(total), worst);
    EXPECT_LE(apart * 1000, total) << "more than 0.1% of the pixels differ by more than 1 level";
}

}  // namespace
