// Documents built through the exported interface, judged by qpdf, pdfinfo
// and pdftoppm.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/doc_access.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Rgb;

// Builds a three-page document through the exported calls and lets outside tools decide whether
// the saved file is right. AddPages draws one coloured square on each page of kPages, and
// ExpectReadersAgree compares what qpdf, pdfinfo and a 72 dpi rendering report with that same
// table, so drawing and expectation cannot drift apart. The main test repeats this over PDF
// versions and compression levels, once through pdfCloseFile and once through pdfGetBuffer. A
// second test saves a document with no pages.
struct PageSpec {
    double w, h;
    const char* fill;  // "r g b" of the square drawn at 100,100 size 100
    Rgb expected;
};

const PageSpec kPages[] = {
    {595, 842, "1 0 0", {255, 0, 0}},
    {300, 400, "0 0.5 0", {0, 128, 0}},
    {842, 595, "0 0 1", {0, 0, 255}},
};

// The page size is set before pdfAppend opens the page. A failed ASSERT leaves only this helper,
// so the calling test goes on to its own checks.
void AddPages(void* pdf) {
    for (const PageSpec& p : kPages) {
        pdfSetPageWidth(pdf, p.w);
        pdfSetPageHeight(pdf, p.h);
        ASSERT_EQ(pdfAppend(pdf), -1);
        const std::string content = std::string(p.fill) + " rg\n100 100 100 100 re\nf\n";
        ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
}

void SetVersion(void* pdf, int version);

// The value of a "Key:   value" line of pdfinfo's report, blanks collapsed.
std::string InfoField(const std::string& report, const std::string& key) {
    // A hit counts only at the start of a line, so a key that is the tail of a longer label is
    // passed over.
    size_t at = 0;
    while ((at = report.find(key + ":", at)) != std::string::npos) {
        if (at == 0 || report[at - 1] == '\n') break;
        ++at;
    }
    if (at == std::string::npos) return "<missing " + key + ">";
    // Only the blanks after the colon are skipped, so "300 x 400 pts" keeps its inner ones. On a
    // last line without a line break, end is npos and substr stops at the end of the report.
    size_t start = report.find_first_not_of(' ', at + key.size() + 1);
    const size_t end = report.find('\n', start);
    return report.substr(start, end - start);
}

// Every check an independent reader can make of the three-page document.
void ExpectReadersAgree(const std::string& path, const char* versionText) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;

    // The page range makes pdfinfo print one size line per page, with the number padded to four
    // places, hence the blanks in the "Page    1 size" keys.
    const auto info = testsupport::RunTool({"pdfinfo", "-f", "1", "-l", "3", path});
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(InfoField(info.output, "Pages"), "3");
    EXPECT_EQ(InfoField(info.output, "Producer"), "Zorva PDF Engine");
    EXPECT_EQ(InfoField(info.output, "PDF version"), versionText);
    EXPECT_EQ(InfoField(info.output, "Page    1 size"), "595 x 842 pts (A4)");
    EXPECT_EQ(InfoField(info.output, "Page    2 size"), "300 x 400 pts");
    EXPECT_EQ(InfoField(info.output, "Page    3 size"), "842 x 595 pts (A4)");

    for (int page = 1; page <= 3; ++page) {
        const PageSpec& spec = kPages[page - 1];
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        ASSERT_TRUE(testsupport::RenderPage(path, page, 72, w, h, pixels)) << "page " << page;
        EXPECT_EQ(w, static_cast<int>(spec.w));
        EXPECT_EQ(h, static_cast<int>(spec.h));
        // Pixel rows run from the top and PDF coordinates from the bottom. On page 1, h is 842, so
        // the point (150, 150) lies in row 692, column 150.
        const Rgb inside = pixels[static_cast<size_t>(h - 150) * w + 150];  // centre of the square
        const Rgb outside = pixels[static_cast<size_t>(h - 50) * w + 50];
        // The tolerance absorbs rounding: a green of 0.5 is 127.5 of 255.
        EXPECT_NEAR(inside.r, spec.expected.r, 2) << "page " << page;
        EXPECT_NEAR(inside.g, spec.expected.g, 2) << "page " << page;
        EXPECT_NEAR(inside.b, spec.expected.b, 2) << "page " << page;
        EXPECT_EQ(outside.r + outside.g + outside.b, 3 * 255) << "page " << page << " background";
    }
}

}  // namespace

// Reaches the document behind a handle to choose a PDF version; the export
// for it belongs to the settings family.
namespace {
void SetVersion(void* pdf, int version) { testsupport::DocOf(pdf).output.pdfVersion = version; }
}  // namespace

TEST(SaveOracle, EveryVersionToFileAndBuffer) {
    const char* kVersionText[] = {"1.0", "1.1", "1.2", "1.3", "1.4", "1.5", "1.6", "1.7", "2.0"};
    testsupport::TempDir dir;
    for (int version = -1; version <= 8; ++version) {
        SCOPED_TRACE(testing::Message() << "version index " << version);
        // Index -1 stands for no version chosen and must be caught before it is used as an array
        // index.
        const char* text = version < 0 ? "1.7" : kVersionText[version];
        for (int level : {0, 1, 9}) {
            // Closing with compression repacks into object streams, and a
            // repacked file with no version chosen says 1.5.
            const char* closedText = version < 0 && level != 0 ? "1.5" : text;
            const std::string path =
                dir.Path("v" + std::to_string(version) + "_" + std::to_string(level) + ".pdf");
            void* pdf = pdfNewPDF();
            ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
            SetVersion(pdf, version);
            pdfSetCompressionLevel(pdf, level);
            AddPages(pdf);
            ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
            ExpectReadersAgree(path, closedText);

            // The same document into memory.
            ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
            SetVersion(pdf, version);
            AddPages(pdf);
            uint32_t size = 0;
            // The buffer is taken without pdfCloseFile, so the repacking does not apply: with
            // version -1 and level 9 the file says 1.5 and the buffer 1.7.
            const uint8_t* bytes = pdfGetBuffer(pdf, &size);
            ASSERT_NE(bytes, nullptr);
            const std::string memPath = path + ".mem.pdf";
            testsupport::WriteFile(memPath, std::string(reinterpret_cast<const char*>(bytes), size));
            ExpectReadersAgree(memPath, text);
            pdfDeletePDF(pdf);
        }
    }
}

TEST(SaveOracle, EmptyDocumentIsStillAValidFile) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("empty.pdf");
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // qpdf prints the bare page count and a line break, so the comparison is exact.
    const auto pages = testsupport::RunTool({"qpdf", "--show-npages", path});
    EXPECT_EQ(pages.output, "0\n");
    pdfDeletePDF(pdf);
}
