// Page boxes whose numbers, or whose whole arrays, are objects of their own,
// on the page or inherited from the tree: the boxes the import file
// reports, the boxes of the imported page and the pictures of the page
// agree with what pdfinfo and mutool make of the same file.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/pdf_fixture.h"
#include "render/render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

using testsupport::PageGeometry;
using testsupport::Picture;

constexpr int kDpi = 150;

// Skips (fails under CI) when a reader the test needs is missing.
bool HaveReaders() {
    for (const char* tool : {"/usr/bin/pdfinfo", "/usr/bin/pdftoppm", "/usr/bin/mutool"}) {
        if (std::filesystem::exists(tool)) continue;
        if (testsupport::UnderCi()) ADD_FAILURE() << "missing under CI: " << tool;
        return false;
    }
    return true;
}

struct BoxCase {
    const char* name;
    const char* treeEntries;  // entries of the page tree's root, inherited by the page
    const char* pageEntries;
};

// Objects 5 on, which the cases refer to: numbers (5 to 12) and three box
// arrays (13 is 0 0 200 100, 15 is 5 5 195 95).
const std::vector<std::string> kReferred = {"200",
                                            "100",
                                            "5",
                                            "195",
                                            "95",
                                            "20",
                                            "180",
                                            "80",
                                            "[0 0 5 0 R 6 0 R]",
                                            "[15 15 185 85]",
                                            "[7 0 R 7 0 R 8 0 R 9 0 R]"};

const std::vector<BoxCase> kCases = {
    {"numbers of the page's boxes as references", "",
     "/MediaBox [0 0 5 0 R 6 0 R] /CropBox [7 0 R 7 0 R 8 0 R 9 0 R] /ArtBox [10 0 R 10 0 R 11 0 R 12 0 R]"},
    {"inherited boxes with numbers as references",
     "/MediaBox [0 0 5 0 R 6 0 R] /CropBox [7 0 R 7 0 R 8 0 R 9 0 R]", ""},
    {"box arrays as references, one inherited", "/CropBox 15 0 R", "/MediaBox 13 0 R /TrimBox 14 0 R"},
};

// A 200 x 100 page in two colours with a diagonal, so that a wrong size or
// a wrong cut shows in the picture.
std::string CaseFile(const BoxCase& c) {
    const std::string content =
        "0.9 0.6 0.2 rg 0 0 200 100 re f 0.1 0.3 0.7 rg 30 20 140 60 re f 0 0 m 200 100 l S";
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 ") + c.treeEntries + " >>",
        std::string("<< /Type /Page /Parent 2 0 R ") + c.pageEntries + " /Contents 4 0 R /Resources << >> >>",
        testsupport::StreamObj("", content)};
    bodies.insert(bodies.end(), kReferred.begin(), kReferred.end());
    return fixture::BuildPdf(bodies).bytes;
}

// pdfinfo's box by ZORVA_BOX_* code.
const double* ReaderBox(const PageGeometry& g, int type) {
    switch (type) {
        case ZORVA_BOX_ART:
            return g.art;
        case ZORVA_BOX_BLEED:
            return g.bleed;
        case ZORVA_BOX_CROP:
            return g.crop;
        case ZORVA_BOX_TRIM:
            return g.trim;
        default:
            return g.media;
    }
}

std::string BoxText(const double b[4]) {
    char text[96];
    std::snprintf(text, sizeof text, "[%g %g %g %g]", b[0], b[1], b[2], b[3]);
    return text;
}

// A box of the imported page as the readers fill in a missing one: art,
// bleed and trim from the crop box, the crop box from the media box.
std::string ImportedBox(void* page, int type) {
    float box[4] = {0, 0, 0, 0};
    if (pdfGetPageBBox(page, type, box) != -1 && type != ZORVA_BOX_MEDIA &&
        pdfGetPageBBox(page, ZORVA_BOX_CROP, box) != -1)
        pdfGetPageBBox(page, ZORVA_BOX_MEDIA, box);
    const double b[4] = {box[0], box[1], box[2], box[3]};
    return BoxText(b);
}

// Our picture of the media box: its size follows pdfinfo's media box, and
// cut to the crop box it meets the fidelity rule against both readers.
void JudgeMedia(const std::string& pdf, const PageGeometry& g, const Picture& media,
                const std::string& label) {
    SCOPED_TRACE(label);
    EXPECT_EQ(media.width, std::lround((g.media[2] - g.media[0]) * kDpi / 72.0));
    EXPECT_EQ(media.height, std::lround((g.media[3] - g.media[1]) * kDpi / 72.0));
    testsupport::Figures f;
    ASSERT_TRUE(
        testsupport::JudgePage(pdf, 1, kDpi, testsupport::CutMediaToCrop(media, g, kDpi), g.rotate, f))
        << "a reader drew nothing";
    std::printf("[ figures  ] %s\n", testsupport::FiguresLine(label, f).c_str());
    EXPECT_TRUE(f.meets) << f.why;
}

TEST(IndirectPageBoxes, BoxesAndPicturesAgreeWithTheReaders) {
    if (!HaveReaders()) GTEST_SKIP() << "pdfinfo, pdftoppm or mutool is missing";
    for (const BoxCase& c : kCases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const std::string path = dir.Path("boxes.pdf");
        testsupport::WriteFile(path, CaseFile(c));
        const std::vector<PageGeometry> pages = testsupport::PageGeometries(path);
        ASSERT_EQ(pages.size(), 1u) << "pdfinfo read no page";
        const PageGeometry& g = pages[0];
        ASSERT_EQ(BoxText(g.media), "[0 0 200 100]") << "pdfinfo's media box";

        // The import file's boxes, and its page as the renderer draws it.
        {
            testsupport::PdfHandle doc(testsupport::Start::kDocument);
            ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
            for (int type = ZORVA_BOX_ART; type <= ZORVA_BOX_MEDIA; ++type) {
                double rect[4] = {-1, -1, -1, -1};
                EXPECT_EQ(pdfGetInBBox(doc.h, 1, type, rect), -1) << "box " << type;
                EXPECT_EQ(BoxText(rect), BoxText(ReaderBox(g, type))) << "pdfGetInBBox, box " << type;
            }
        }
        const std::string bmp = dir.Path("page.bmp");
        Picture fromFile;
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << "pdfRenderPDFFileExA failed";
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, fromFile));
        JudgeMedia(path, g, fromFile, std::string(c.name) + " (import file)");

        // The page imported: its size and boxes, and its picture.
        testsupport::PdfHandle doc(testsupport::Start::kDocument);
        ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
        pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
        void* page = pdfGetPageObject(doc.h, 1);
        ASSERT_NE(page, nullptr);
        for (int type = ZORVA_BOX_ART; type <= ZORVA_BOX_MEDIA; ++type)
            EXPECT_EQ(ImportedBox(page, type), BoxText(ReaderBox(g, type))) << "imported page, box " << type;
        Picture imported;
        ASSERT_TRUE(testsupport::RenderDocumentPage(doc.h, 1, kDpi, imported)) << pdfGetErrorMessage(doc.h);
        JudgeMedia(path, g, imported, std::string(c.name) + " (imported page)");
    }
}

}  // namespace
