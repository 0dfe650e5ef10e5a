// Tiles painted again over text they have seen, and pages rendered in bands:
// both pass over what they do not show, and both must give the very bytes
// of the whole picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "render/page_renderer.h"
#include "render/tile_grid.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;

// Text in every way that moves the pen: kerning arrays whose shifts run the
// pen back over earlier tiles, the quote operators with their spacing,
// negative character spacing, horizontal scaling, rise, a turned and a
// mirrored matrix, a large size that reaches over tile edges and invisible
// text.
const char* kTextContent =
    "BT /F 11 Tf 13 TL 20.3 760.2 Td (A line of text that crosses the tiles) Tj\n"
    "[(Kerned) -4000 (far) 9000 (back) 250 (again)] TJ\n"
    "T* 2 1.5 (word spacing and character spacing) \" (next) ' -0.6 Tc (tight letters) Tj 0 Tc\n"
    "50 Tz (squeezed) Tj 150 Tz (wide) Tj 100 Tz 4 Ts (raised) Tj 0 Ts\n"
    "/F 47 Tf 0 -60 Td (Big Type) Tj /F 9 Tf\n"
    "0.7 0.7 -0.7 0.7 300.4 420.6 Tm (turned text over several tiles) Tj\n"
    "-1 0 0 1 500.2 200.3 Tm (mirrored) Tj\n"
    "3 Tr 1 0 0 1 40 300 Tm (invisible) Tj 0 Tr ET\n";

std::vector<uint8_t> Tiled(void* cache, int W, int H, float scale, int tw, int th) {
    std::vector<uint8_t> buf(size_t(W) * H * 3, 7);
    tilegrid::RenderInTiles(cache, scale, W, H, tw, th, buf);
    return buf;
}

size_t Differing(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

TEST(TileRepaint, TextTilesSeenBeforeEqualTheWholePage) {
    testsupport::TempDir dir;
    const std::string pdf = dir.Path("text.pdf");
    testsupport::WriteFile(pdf, testsupport::OnePagePdf(612, 792,
                                                        "<< /Font << /F << /Type /Font /Subtype /Type1 "
                                                        "/BaseFont /Helvetica >> >> >>",
                                                        kTextContent));
    PdfHandle doc;
    ASSERT_EQ(pdfOpenImportFileA(doc.h, pdf.c_str(), 0, ""), 0);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
    for (const float scale : {1.0f, 2.0f}) {
        void* cache = rasCreatePageCacheV3(doc.h, 0, scale);
        ASSERT_NE(cache, nullptr);
        const int W = int(612 * scale), H = int(792 * scale);
        // The whole page as one tile first: every text run is then known,
        // and the tiles after it pass over the runs they do not show.
        const std::vector<uint8_t> whole = Tiled(cache, W, H, scale, W, H);
        const std::vector<uint8_t> first = Tiled(cache, W, H, scale, 90, 70);
        const std::vector<uint8_t> again = Tiled(cache, W, H, scale, 90, 70);
        rasDeletePageCache(&cache);
        EXPECT_EQ(Differing(whole, first), 0u) << "scale " << scale;
        EXPECT_EQ(Differing(whole, again), 0u) << "scale " << scale;
        // The text is really drawn.
        size_t dark = 0;
        for (size_t i = 0; i + 2 < whole.size(); i += 3)
            dark += whole[i] < 80 && whole[i + 1] < 80 && whole[i + 2] < 80;
        EXPECT_GT(dark, size_t(2000 * scale * scale));
    }
}

size_t RedPixels(const std::vector<unsigned char>& rgb) {
    size_t n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) n += rgb[i] > 200 && rgb[i + 1] < 80 && rgb[i + 2] < 80;
    return n;
}

// Text shown in a clipping mode clips to its glyphs, also where they add no
// shape: blanks only, a run off the page, and tiles the glyphs miss. A red
// page fill after it must show as readers show it, and a tile grid as the
// whole page.
TEST(TileRepaint, ClippingTextClipsAwayWhatItDoesNotCover) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"blanks", "20 100 Td (   ) Tj"},
        {"off the page", "500 100 Td (Hello) Tj"},
        {"glyphs", "20 100 Td (Hello) Tj"},
    };
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string pdf = dir.Path(std::string(c.name) + ".pdf");
        testsupport::WriteFile(pdf, testsupport::OnePagePdf(200, 200,
                                                            "<< /Font << /F << /Type /Font /Subtype /Type1 "
                                                            "/BaseFont /Helvetica >> >> >>",
                                                            std::string("BT 7 Tr /F 24 Tf ") + c.text +
                                                                " ET 1 0 0 rg 0 0 200 200 re f\n"));
        testsupport::Picture mutool, poppler;
        ASSERT_TRUE(testsupport::RenderPageMutool(pdf, 1, 72, mutool));
        ASSERT_TRUE(testsupport::RenderPagePoppler(pdf, 1, 72, poppler));
        PdfHandle doc;
        ASSERT_EQ(pdfOpenImportFileA(doc.h, pdf.c_str(), 0, ""), 0);
        pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
        ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
        void* cache = rasCreatePageCacheV3(doc.h, 0, 1.0f);
        ASSERT_NE(cache, nullptr);
        const std::vector<uint8_t> whole = Tiled(cache, 200, 200, 1.0f, 200, 200);
        const std::vector<uint8_t> tiles = Tiled(cache, 200, 200, 1.0f, 40, 30);
        rasDeletePageCache(&cache);
        EXPECT_EQ(Differing(whole, tiles), 0u);
        // Red only inside the glyphs: the readers' counts, within the edge
        // pixels they disagree on between themselves.
        const size_t ours = RedPixels(whole), mu = RedPixels(mutool.rgb), pp = RedPixels(poppler.rgb);
        const size_t spread = (mu > pp ? mu - pp : pp - mu) + mu / 10;
        EXPECT_LE(ours, mu + spread) << "mutool " << mu << ", pdftoppm " << pp;
        EXPECT_GE(ours + spread, mu) << "mutool " << mu << ", pdftoppm " << pp;
    }
}

TEST(BandedRender, BandsAreTheRowsOfTheWholePicture) {
    // Shapes on fractional edges, a stroke under a turned matrix, a clip, a
    // translucent fill and text without a font (drawn by the substitute).
    const std::string content =
        "0.2 0.5 0.9 rg 10.3 12.7 180.4 90.9 re f\n"
        "q 0.8 0.6 -0.6 0.8 100.5 20.25 cm 0 0 0 RG 2.5 w 0 0 m 120 3 l 60 80 l h S Q\n"
        "q 30.5 30.5 m 200 40 l 120 130 l h W n 0.9 0.3 0.1 rg 0 0 216 144 re f Q\n"
        "BT /Missing 14 Tf 12.4 100.6 Td (Banded text) Tj ET\n";
    const zorva::RenderBundle bundle;
    const int w = 450, h = 300;
    const std::string whole = zorva::RenderPageToRGB(content, 216, 144, w, h, bundle);
    ASSERT_EQ(whole.size(), size_t(w) * h * 3);
    for (const int rows : {1, 7, 64, 299}) {
        std::string banded;
        zorva::RenderOptions o;
        o.program = zorva::ParseRenderProgram(content);
        o.bandFullH = h;
        for (int y = 0; y < h; y += rows) {
            o.bandY = y;
            const int bh = std::min(rows, h - y);
            const std::string band = zorva::RenderPageToRGB(content, 216, 144, w, bh, bundle, o);
            ASSERT_EQ(band.size(), size_t(w) * bh * 3) << y;
            banded += band;
        }
        EXPECT_TRUE(banded == whole) << "bands of " << rows << " rows";
    }
    // A band that does not lie inside the picture is rendered as a picture
    // of its own size.
    zorva::RenderOptions outside;
    outside.bandFullH = 10;
    outside.bandY = 5;
    EXPECT_EQ(zorva::RenderPageToRGB(content, 216, 144, w, 20, bundle, outside),
              zorva::RenderPageToRGB(content, 216, 144, w, 20, bundle));
}

}  // namespace
