// At compression level 9 a packed file is no larger than what qpdf makes of
// it when it deflates every stream at its highest level and builds its own
// object streams.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::RunTool;

// Pages of coloured rectangles and lines of Helvetica.
void WritePages(const std::string& path, int pages) {
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    ASSERT_EQ(pdfSetCompressionLevel(pdf, 9), -1);
    char line[96];
    for (int p = 1; p <= pages; ++p) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        pdfSetLineWidth(pdf, 0.5);
        for (int i = 0; i < 200; ++i) {
            // The cycles of 7, 5 and 3 repeat together after 105 shapes. For i = 10 the parts are
            // 3 * 255 / 7 = 109, 0 and 85, which gives 0x55006D.
            const uint32_t color = static_cast<uint32_t>((i % 7) * 255 / 7) |
                                   static_cast<uint32_t>((i % 5) * 255 / 5) << 8 |
                                   static_cast<uint32_t>((i % 3) * 255 / 3) << 16;
            if (i % 2)
                pdfSetFillColor(pdf, color);
            else
                pdfSetStrokeColor(pdf, color);
            // Twenty to a row, ten rows. Subtracting from 842 turns a distance from the top into a
            // y from the bottom: the rows start at 412 and go down to 52.
            pdfRectangle(pdf, i % 2 ? 0 : 1, 20 + (i % 20) * 27, 842 - (400 + (i / 20) * 40) - 30, 20, 30);
        }
        pdfSetFillColor(pdf, 0);
        pdfSetFontA(pdf, "Helvetica", 0, 0, 10);
        for (int l = 1; l <= 40; ++l) {
            std::snprintf(line, sizeof line, "Page %d line %d: The quick brown fox jumps over the lazy dog.",
                          p, l);
            // Baselines run from 802 down to 451, above the highest row of rectangles, which ends
            // at 442.
            pdfWriteTextA(pdf, line, 40, 842 - (31 + l * 9));
        }
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
}

TEST(SmallestFile, LevelNineIsNoLargerThanQpdfsRecompression) {
    testsupport::TempDir dir;
    const std::string ours = dir.Path("ours.pdf"), theirs = dir.Path("qpdf.pdf");
    WritePages(ours, 200);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(ours, &report)) << report;
    // Every object is where the cross-reference stream says.
    const std::string xref = RunTool({"qpdf", "--show-xref", ours}).output;
    // Object 1 must be listed as a member of an object stream, which shows that the file really is
    // packed.
    EXPECT_NE(xref.find("1/0: compressed; stream"), std::string::npos) << xref;
    EXPECT_NE(RunTool({"pdftotext", "-f", "200", "-l", "200", ours, "-"}).output.find("Page 200 line 40:"),
              std::string::npos);
    // Without --recompress-flate qpdf would keep streams that are already deflated as they are,
    // and the size would not be its own result.
    const auto r = RunTool(
        {"qpdf", "--recompress-flate", "--compression-level=9", "--object-streams=generate", ours, theirs});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_LE(std::filesystem::file_size(ours), std::filesystem::file_size(theirs));
}

}  // namespace
