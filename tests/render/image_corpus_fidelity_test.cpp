// Corpus pages of images drawn by pdfRenderPDFFileExA at 150 dpi: indexed,
// 1- and 2-bit, Separation, YCbCr and YCCK JPEG, predicted, fax, inline and
// form-drawn images. Every page meets the fidelity rule against
// `mutool draw -N` and pdftoppm, the readers' pictures turned back by the
// page's /Rotate and cut to the area all three share; each prints its
// figures; a page mutool refuses is judged against pdftoppm alone. Files
// that damage their images render without a crash or hang,
// as far as they decode.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;

// pdfRenderPDFFileExA writes page 1 to the path given, page n to
// <stem>_<n>.bmp beside it.
std::string BmpOfPage(const std::string& bmp, int page) {
    if (page == 1) return bmp;
    return bmp.substr(0, bmp.size() - 4) + "_" + std::to_string(page) + ".bmp";
}

TEST(ImageCorpusFidelity, ImagePagesMeetTheRule) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    for (const char* need : {"/usr/bin/mutool", "/usr/bin/pdftoppm", "/usr/bin/pdfinfo"})
        if (!std::filesystem::exists(need)) GTEST_SKIP() << "missing: " << need;

    const char* const files[] = {
        "podofo/TestImage1.pdf",
        "podofo/TestIndexedRGB.pdf",
        "podofo/TestIndexedRGB_OutOfPalette.pdf",
        "podofo/TestBitsPerComponent1.pdf",
        "podofo/TestBitsPerComponent2.pdf",
        "podofo/TestImageSeparation.pdf",
        "podofo/YCbCr-jpeg.pdf",
        "podofo/YCCK-jpeg.pdf",
        "qpdf/tiff-predictor.pdf",
        "qpdf/fax-decode-parms.pdf",
        "qpdf/inline-images.pdf",
        "qpdf/nested-form-xobjects-inline-images.pdf",
        "qpdf/form-xobjects-some-resources1.pdf",
        "qpdf/shared-form-images.pdf",
        "qpdf/fxo-red-rotate.pdf",
    };
    testsupport::TempDir dir;
    for (size_t r = 0; r < std::size(files); ++r) {
        const std::string path = corpus + "/" + files[r];
        SCOPED_TRACE(files[r]);
        const std::vector<testsupport::PageGeometry> pages = testsupport::PageGeometries(path);
        EXPECT_FALSE(pages.empty()) << "pdfinfo reads no page";
        const std::string bmp = dir.Path("row" + std::to_string(r) + ".bmp");
        if (!renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) {
            ADD_FAILURE() << "pdfRenderPDFFileExA failed";
            continue;
        }
        for (size_t i = 0; i < pages.size(); ++i) {
            const int page = int(i) + 1;
            SCOPED_TRACE("page " + std::to_string(page));
            Picture ours, mutool, poppler;
            ASSERT_TRUE(renderpictures::ReadBmp24(BmpOfPage(bmp, page), ours));
            ASSERT_TRUE(testsupport::RenderPagePoppler(path, page, kDpi, poppler));
            if (!testsupport::RenderPageMutool(path, page, kDpi, mutool)) {
                // mutool gives up on a page whose form names an image its
                // resources lack; pdftoppm draws the rest, and so must we.
                renderpictures::CutToCommonArea(ours, poppler);
                const double psnr = testsupport::Psnr(ours, poppler);
                std::printf("[ figures  ] %-48s mutool cannot render it; ours vs pdftoppm %.2f dB\n",
                            files[r], psnr);
                EXPECT_GE(psnr, 20.0);
                continue;
            }
            ASSERT_TRUE(testsupport::UndoUserUnit(path, page, kDpi, poppler, mutool));
            const testsupport::Figures f = testsupport::JudgePictures(ours, mutool, poppler, pages[i].rotate);
            const std::string label =
                std::string(files[r]) + (pages.size() > 1 ? " p" + std::to_string(page) : "");
            std::printf("[ figures  ] %s\n", testsupport::FiguresLine(label, f).c_str());
            ::testing::Test::RecordProperty(label + " ours_mutool", std::to_string(f.ours));
            ::testing::Test::RecordProperty(label + " mutool_pdftoppm", std::to_string(f.peers));
            EXPECT_TRUE(f.meets) << f.why;
        }
    }
}

// Damaged JPEG data, an inline image cut short and one running into the end
// of the file: each page renders, and what decodes still shows as pdftoppm
// shows it (mutool draws parts of these pages its own way).
TEST(ImageCorpusFidelity, DamagedImagesRenderAsFarAsTheyDecode) {
    ZORVA_NEED_CORPUS();
    const std::string corpus = testsupport::CorpusDir();
    if (!std::filesystem::exists("/usr/bin/pdftoppm")) GTEST_SKIP() << "missing: pdftoppm";
    testsupport::TempDir dir;
    for (const char* file :
         {"qpdf/bad-jpeg.pdf", "qpdf/damaged-inline-image.pdf", "qpdf/eof-in-inline-image.pdf"}) {
        SCOPED_TRACE(file);
        const std::string path = corpus + "/" + file;
        const std::string bmp = dir.Path("out.bmp");
        std::filesystem::remove(bmp);
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi));
        Picture ours, poppler;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
        ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, kDpi, poppler));
        renderpictures::CutToCommonArea(ours, poppler);
        const double psnr = testsupport::Psnr(ours, poppler);
        std::printf("[ figures  ] %-48s ours vs pdftoppm %.2f dB\n", file, psnr);
        EXPECT_GE(psnr, 20.0);
    }
}

}  // namespace
