// Pages of other files whose text or whole page once went missing when
// drawn: blank pages of an import file, a CID font whose CFF program is
// keyed by name (as the engine itself writes OpenType fonts), a symbolic
// subset TrueType font with only a Macintosh cmap, and a CID font whose
// encoding is an embedded CMap stream. Pictures are judged against
// `mutool draw` and pdftoppm under the fidelity rule.

#include <gtest/gtest.h>

#include <cstdio>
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
constexpr const char* kNimbusRoman = "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf";

// Skips (fails under CI) when a file the test needs is missing.
bool Have(const std::vector<std::string>& needs) {
    for (const std::string& need : needs) {
        if (std::filesystem::exists(need)) continue;
        if (testsupport::UnderCi()) ADD_FAILURE() << "missing under CI: " << need;
        return false;
    }
    return true;
}

std::string BmpOfPage(const std::string& bmp, int page) {
    if (page == 1) return bmp;
    return bmp.substr(0, bmp.size() - 4) + "_" + std::to_string(page) + ".bmp";
}

// Our picture of a page's media box judged over its crop box.
void JudgeMedia(const std::string& pdf, int page, const Picture& media, const std::string& label) {
    SCOPED_TRACE(label);
    const std::vector<testsupport::PageGeometry> pages = testsupport::PageGeometries(pdf);
    ASSERT_GE(static_cast<int>(pages.size()), page);
    const testsupport::PageGeometry& g = pages[size_t(page - 1)];
    const Picture ours = testsupport::CutMediaToCrop(media, g, kDpi);
    testsupport::Figures f;
    ASSERT_TRUE(testsupport::JudgePage(pdf, page, kDpi, ours, g.rotate, f)) << "a reader drew nothing";
    std::printf("[ figures  ] %s\n", testsupport::FiguresLine(label, f).c_str());
    EXPECT_TRUE(f.meets) << f.why;
}

// Every page of pdf through pdfRenderPDFFileExA, as BMP pictures.
std::vector<Picture> ImportFilePictures(const std::string& pdf, int pages) {
    testsupport::TempDir dir;
    const std::string bmp = dir.Path("page.bmp");
    std::vector<Picture> out;
    if (!renderpictures::RenderImportFileToBmp(pdf, bmp, kDpi)) {
        ADD_FAILURE() << "pdfRenderPDFFileExA failed on " << pdf;
        return out;
    }
    for (int page = 1; page <= pages; ++page) {
        Picture pic;
        EXPECT_TRUE(renderpictures::ReadBmp24(BmpOfPage(bmp, page), pic)) << "page " << page;
        out.push_back(pic);
    }
    return out;
}

struct BlankCase {
    const char* file;
    int pages;                // pages of the file
    std::vector<int> blanks;  // pages with no content or an empty content stream
};

// A page without /Contents, or with an empty content stream, and without a
// media box anywhere, is a white US Letter page and does not fail the call.
TEST(ImportedTextFaults, BlankImportFilePagesRenderWhite) {
    const std::vector<BlankCase> cases = {
        {"qpdf/page-no-content.pdf", 3, {2}},
        {"qpdf/issue-449.pdf", 2, {1, 2}},
    };
    for (const BlankCase& c : cases) {
        SCOPED_TRACE(c.file);
        ZORVA_NEED_CORPUS(c.file);
        const std::string path = testsupport::CorpusPath(c.file);
        const std::vector<Picture> pics = ImportFilePictures(path, c.pages);
        ASSERT_EQ(static_cast<int>(pics.size()), c.pages);
        for (int page : c.blanks) {
            const Picture& pic = pics[size_t(page - 1)];
            EXPECT_EQ(pic.width, 1275) << "page " << page;
            EXPECT_EQ(pic.height, 1650) << "page " << page;
            size_t dark = 0;
            for (unsigned char v : pic.rgb) dark += v != 255;
            EXPECT_EQ(dark, 0u) << "page " << page;
        }
    }
}

// A page of the import file that cannot be drawn still fails: blank is
// not the same as broken.
TEST(ImportedTextFaults, AreaLessImportFilePageStillFails) {
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("flat.pdf");
    // The only page has a media box without area.
    const std::string body =
        "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
        "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
        "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 0 0] >> endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
    FILE* f = std::fopen(pdf.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(body.data(), 1, body.size(), f);
    std::fclose(f);
    void* h = pdfNewPDF();
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(pdfCreateNewPDFA(h, ""), -1);
    ASSERT_EQ(pdfOpenImportFileA(h, pdf.c_str(), 0, ""), 0) << pdfGetErrorMessage(h);
    EXPECT_NE(pdfRenderPDFFileExA(h, dir.Path("page.bmp").c_str(), kDpi, 0, 0, 0, 0, 0), -1);
    EXPECT_NE(std::string(pdfGetErrorMessage(h)).find("has no area"), std::string::npos)
        << pdfGetErrorMessage(h);
    pdfDeletePDF(h);
}

// A media box may name any two opposite corners; readers draw the page the
// rectangle spans (a real file gives [0 792 612 0]).
TEST(ImportedTextFaults, MediaBoxOfOtherCornersDrawsItsPage) {
    if (!Have({"/usr/bin/mutool", "/usr/bin/pdftoppm"})) GTEST_SKIP() << "a reader is missing";
    for (const char* box : {"[0 792 612 0]", "[612 0 0 792]", "[300 500 0 0]"}) {
        SCOPED_TRACE(box);
        testsupport::TempDir dir;
        const std::string pdf = dir.Path("corners.pdf");
        const std::string content = "0 0 1 rg 20 20 100 50 re f 1 0 0 rg 150 300 120 200 re f";
        const std::string body = std::string("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n") +
                                 "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n" +
                                 "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox " + box +
                                 " /Contents 4 0 R >> endobj\n4 0 obj << /Length " +
                                 std::to_string(content.size()) + " >> stream\n" + content +
                                 "\nendstream endobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
        FILE* f = std::fopen(pdf.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(body.data(), 1, body.size(), f);
        std::fclose(f);
        const std::vector<Picture> pics = ImportFilePictures(pdf, 1);
        ASSERT_EQ(pics.size(), 1u);
        JudgeMedia(pdf, 1, pics[0], box);
    }
}

// Text in an OpenType font the engine embeds as a name-keyed CFF program
// under a CID font, whose CIDs are glyph ids: drawn with the right glyphs
// both as a page of the import file and as an imported page.
TEST(ImportedTextFaults, NameKeyedCffInCidFontDrawsItsGlyphs) {
    if (!Have({kNimbusRoman, "/usr/bin/mutool", "/usr/bin/pdftoppm", "/usr/bin/pdfinfo"})) {
        GTEST_SKIP() << "a font or reader is missing";
    }
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("otf.pdf");
    {
        void* h = pdfNewPDF();
        ASSERT_NE(h, nullptr);
        const bool ok = pdfCreateNewPDFA(h, pdf.c_str()) == -1 && pdfSetPageWidth(h, 360) == -1 &&
                        pdfSetPageHeight(h, 120) == -1 && pdfAppend(h) == -1 &&
                        pdfLoadFontExA(h, kNimbusRoman, 24) > 0 &&
                        pdfWriteTextA(h, "Nimbus Roman from OpenType", 20, 60) == -1 && pdfEndPage(h) == -1 &&
                        pdfCloseFile(h) == -1;
        EXPECT_TRUE(ok) << pdfGetErrorMessage(h);
        pdfDeletePDF(h);
        ASSERT_TRUE(ok);
    }
    const std::vector<Picture> pics = ImportFilePictures(pdf, 1);
    ASSERT_EQ(pics.size(), 1u);
    JudgeMedia(pdf, 1, pics[0], "OpenType text (import file)");

    testsupport::PdfHandle doc(testsupport::Start::kDocument);
    ASSERT_EQ(pdfOpenImportFileA(doc.h, pdf.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
    Picture media;
    ASSERT_TRUE(testsupport::RenderDocumentPage(doc.h, 1, kDpi, media));
    JudgeMedia(pdf, 1, media, "OpenType text (imported page)");
}

struct CorpusCase {
    const char* file;
    int pages;
    int page;  // the page whose text went missing
};

// A filled form whose page text is in a symbolic subset TrueType font with
// only a (1,0) cmap, and files whose pattern cells write in a CID font
// encoded by an embedded CMap: their pages through both routes.
TEST(ImportedTextFaults, CorpusTextFontsDraw) {
    const std::vector<CorpusCase> cases = {
        {"qpdf/form-filled-by-acrobat.pdf", 3, 1},
        {"podofo/TestColouredPatternRef.pdf", 1, 1},
        {"podofo/TestUncolouredPatternRef.pdf", 1, 1},
    };
    for (const CorpusCase& c : cases) {
        SCOPED_TRACE(c.file);
        ZORVA_NEED_CORPUS(c.file);
        const std::string path = testsupport::CorpusPath(c.file);
        if (!Have({"/usr/bin/mutool", "/usr/bin/pdftoppm", "/usr/bin/pdfinfo"})) {
            GTEST_SKIP() << "a reader is missing";
        }
        const std::vector<Picture> pics = ImportFilePictures(path, c.pages);
        ASSERT_EQ(static_cast<int>(pics.size()), c.pages);
        JudgeMedia(path, c.page, pics[size_t(c.page - 1)], std::string(c.file) + " (import file)");

        testsupport::PdfHandle doc(testsupport::Start::kDocument);
        ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
        pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_EQ(pdfImportPDFFile(doc.h), c.pages) << pdfGetErrorMessage(doc.h);
        Picture media;
        ASSERT_TRUE(testsupport::RenderDocumentPage(doc.h, c.page, kDpi, media));
        JudgeMedia(path, c.page, media, std::string(c.file) + " (imported page)");
    }
}

}  // namespace
