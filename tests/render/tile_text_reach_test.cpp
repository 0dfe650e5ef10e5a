// Tiles pass by glyphs near them whose bitmaps earlier tiles saw miss
// them: tiles drawn before the whole page, again in another grid that
// cuts the glyphs elsewhere, and the whole page drawn last must all agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "render/tile_grid.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

TEST(TileTextReach, TilesDrawnBeforeAndAfterOneAnotherEqualTheWholePage) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("text.pdf");
    // Lines at pens a fraction of a pixel apart, in sizes whose pens snap
    // to quarter, half and whole pixels, some turned; a word per line
    // repeats the glyphs at other fractions.
    std::string content = "0.1 0.2 0.5 rg\n";
    for (int k = 0; k < 40; ++k) {
        const double x = 3 + k * 0.137, y = 290 - k * 7.1;
        const int size = k % 4 == 0 ? 5 : k % 4 == 1 ? 9 : k % 4 == 2 ? 14 : 23;
        content += "BT /F1 " + std::to_string(size) + " Tf " + std::to_string(x) + " " + std::to_string(y) +
                   " Td (Wagen ix Wagen &Tj yg) Tj ET\n";
    }
    content += "BT /F1 11 Tf 0.94 0.34 -0.34 0.94 120 40 Tm (turned Wagen lines) Tj ET\n";
    // Widths of the font's own: the pens come from them, not the glyphs.
    std::string widths;
    for (int c = 32; c <= 126; ++c) widths += std::to_string(420 + c * 3 % 250) + " ";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /Resources << "
        "/Font << /F1 5 0 R >> >> >>",
        testsupport::StreamObj("", content),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 32 /LastChar 126 /Widths [" + widths +
            "] >>",
    };
    testsupport::WriteFile(path, testsupport::BuildPdf(objects));

    const float scale = 2;
    const int W = 600, H = 600;
    testsupport::PdfHandle doc;
    ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
    void* cache = rasCreatePageCacheV3(doc.h, 0, scale);
    ASSERT_NE(cache, nullptr);
    std::vector<uint8_t> first(size_t(W) * H * 3, 7), second(first.size(), 9), whole(first.size(), 0);
    tilegrid::RenderInTiles(cache, scale, W, H, 53, 37, first);
    tilegrid::RenderInTiles(cache, scale, W, H, 71, 29, second);
    tilegrid::RenderInTiles(cache, scale, W, H, W, H, whole);
    rasDeletePageCache(&cache);
    size_t ink = 0, firstOff = 0, secondOff = 0;
    for (size_t i = 0; i < whole.size(); ++i) {
        ink += whole[i] != 255;
        firstOff += first[i] != whole[i];
        secondOff += second[i] != whole[i];
    }
    EXPECT_GT(ink, 20000u);
    EXPECT_EQ(firstOff, 0u);
    EXPECT_EQ(secondOff, 0u);
}

}  // namespace
