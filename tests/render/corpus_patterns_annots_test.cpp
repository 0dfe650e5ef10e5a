// Corpus files of tiling patterns, a Type 3 radial shading and annotations
// (a comment, a filled form, annotations on a turned page) drawn at 150 dpi
// two ways: (a) by pdfRenderPDFFileExA as pages of the import file and (b)
// imported as pages of a new document, their annotations with them, and
// drawn by pdfRenderPage into a rasterizer. Every page meets the fidelity
// rule against `mutool draw -N` and pdftoppm over its crop box, the readers'
// pictures turned back by the page's /Rotate; each prints its figures.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;

class CorpusPatternsAnnots : public ::testing::TestWithParam<const char*> {
protected:
    // The file's path and its pages as pdfinfo sees them; skips outside CI
    // (fails under CI) when the file or a reader is missing.
    void SetUp() override {
        ZORVA_NEED_CORPUS(GetParam());
        path_ = testsupport::CorpusPath(GetParam());
        std::string missing;
        for (const std::string& need : {std::string("/usr/bin/mutool"),
                                        std::string("/usr/bin/pdftoppm"), std::string("/usr/bin/pdfinfo")})
            if (missing.empty() && !std::filesystem::exists(need)) missing = need;
        if (!missing.empty()) {
            if (testsupport::UnderCi()) FAIL() << "missing under CI: " << missing;
            GTEST_SKIP() << "missing: " << missing;
        }
        pages_ = testsupport::PageGeometries(path_);
        ASSERT_FALSE(pages_.empty()) << "pdfinfo reads no page of " << path_;
    }

    // Ours (a picture of page's media box) judged over its crop box.
    void Judge(const char* route, int page, const Picture& media) {
        SCOPED_TRACE(std::string(route) + " page " + std::to_string(page));
        const testsupport::PageGeometry& g = pages_[size_t(page - 1)];
        const Picture ours = testsupport::CutMediaToCrop(media, g, kDpi);
        // Our picture is of the unturned crop box.
        EXPECT_NEAR(ours.width, (g.crop[2] - g.crop[0]) * kDpi / 72, 1.0);
        EXPECT_NEAR(ours.height, (g.crop[3] - g.crop[1]) * kDpi / 72, 1.0);
        testsupport::Figures f;
        ASSERT_TRUE(testsupport::JudgePage(path_, page, kDpi, ours, g.rotate, f)) << "a reader drew nothing";
        const std::string label = std::string(GetParam()) +
                                  (pages_.size() > 1 ? " p" + std::to_string(page) : "") + " (" + route + ")";
        std::printf("[ figures  ] %s\n", testsupport::FiguresLine(label, f).c_str());
        RecordProperty(label + " ours_mutool", std::to_string(f.ours));
        RecordProperty(label + " mutool_pdftoppm", std::to_string(f.peers));
        EXPECT_TRUE(f.meets) << f.why;
    }

    std::string path_;
    std::vector<testsupport::PageGeometry> pages_;
};

// pdfRenderPDFFileExA writes page 1 to the path given, page n to
// <stem>_<n>.bmp beside it.
std::string BmpOfPage(const std::string& bmp, int page) {
    if (page == 1) return bmp;
    return bmp.substr(0, bmp.size() - 4) + "_" + std::to_string(page) + ".bmp";
}

TEST_P(CorpusPatternsAnnots, ImportFilePagesMeetTheRule) {
    testsupport::TempDir dir;
    const std::string bmp = dir.Path("page.bmp");
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path_, bmp, kDpi));
    for (int page = 1; page <= static_cast<int>(pages_.size()); ++page) {
        Picture media;
        ASSERT_TRUE(renderpictures::ReadBmp24(BmpOfPage(bmp, page), media)) << "page " << page;
        Judge("import file", page, media);
    }
}

TEST_P(CorpusPatternsAnnots, ImportedPagesMeetTheRule) {
    testsupport::PdfHandle doc(testsupport::Start::kDocument);
    ASSERT_EQ(pdfOpenImportFileA(doc.h, path_.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc.h), static_cast<int32_t>(pages_.size())) << pdfGetErrorMessage(doc.h);
    ASSERT_EQ(pdfGetPageCount(doc.h), static_cast<int32_t>(pages_.size()));
    for (int page = 1; page <= static_cast<int>(pages_.size()); ++page) {
        Picture media;
        ASSERT_TRUE(testsupport::RenderDocumentPage(doc.h, page, kDpi, media)) << "page " << page;
        Judge("imported page", page, media);
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusPatternsAnnots,
                         ::testing::Values("podofo/TestColouredPatternRef.pdf",
                                           "podofo/TestUncolouredPatternRef.pdf",
                                           "podofo/TestType3RadialShadingRef.pdf",
                                           "qpdf/comment-annotation.pdf", "qpdf/form-filled-by-acrobat.pdf",
                                           "qpdf/annotations-rotated-90.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = std::filesystem::path(info.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
