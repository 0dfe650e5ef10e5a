// Tiling patterns at every placement on the device: square to it, a
// quarter turn, mirrored, turned freely; translucent and blended paint; a
// cell so large that its pixels do not repeat within the page. Tiles of a
// page holding all of them assemble the whole page byte for byte, turned
// and mirrored cells meet the readers, and probes on a page of one pixel per
// point follow from the cell geometry.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "render/page_fidelity.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"
#include "support/doc_fixture.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;

std::string Disc(double x, double y, double r) {
    const double k = 0.5523 * r;
    auto n = [](double v) { return std::to_string(v); };
    return n(x + r) + " " + n(y) + " m " + n(x + r) + " " + n(y + k) + " " + n(x + k) + " " + n(y + r) + " " +
           n(x) + " " + n(y + r) + " c " + n(x - k) + " " + n(y + r) + " " + n(x - r) + " " + n(y + k) + " " +
           n(x - r) + " " + n(y) + " c " + n(x - r) + " " + n(y - k) + " " + n(x - k) + " " + n(y - r) + " " +
           n(x) + " " + n(y - r) + " c " + n(x + k) + " " + n(y - r) + " " + n(x + r) + " " + n(y - k) + " " +
           n(x + r) + " " + n(y) + " c f\n";
}

std::string Pattern(const std::string& entries, const std::string& content) {
    return testsupport::StreamObj(
        "/Type /Pattern /PatternType 1 /TilingType 1 " + entries + " /Resources << >>", content);
}

// A cell of two colours, some of it transparent, with edges off the grid.
const char* const kCell = "0.9 0.2 0.1 rg 1.1 1.3 6.2 4.1 re f 0.1 0.3 0.8 rg 6 2 m 12.5 9 l 3 8.4 l h f";

TEST(TilingPlacement, TilesOfAPageOfPatternsEqualTheWholePage) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf");
    // 450 x 450 points at 1.25 pixels per point: the large cell's pixels
    // do not repeat within the page.
    const std::string content =
        "/Pattern cs /P5 scn 0 0 450 450 re f\n"
        "/Pattern cs /P0 scn 20 20 200 150 re f\n"
        "q /GS0 gs /Pattern cs /P0 scn " + Disc(300, 120, 90) + "Q\n"
        "/Pattern cs /P1 scn " + Disc(120, 300, 80) +
        "/Pattern CS /P1 SCN 9 w 240 240 m 430 430 l 240 430 l S\n"
        "/Pattern cs /P2 scn 240 240 190 60 re f\n"
        "q /GS1 gs /Pattern cs /P3 scn " + Disc(330, 350, 70) + "Q\n"
        "/Pattern cs /P3 scn 30 200 m 200 260 l 60 420 l h f\n"
        "/CS0 cs 0.1 0.6 0.3 /P4 scn 200 20 m 440 60 l 300 200 l h f\n";
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 450 450] /Contents 4 0 R /Resources << "
        "/ColorSpace << /CS0 [/Pattern /DeviceRGB] >> "
        "/ExtGState << /GS0 11 0 R /GS1 12 0 R >> "
        "/Pattern << /P0 5 0 R /P1 6 0 R /P2 7 0 R /P3 8 0 R /P4 9 0 R /P5 10 0 R >> >> >>",
        testsupport::StreamObj("", content),
        // Square to the device, steps that are no whole number of pixels.
        Pattern("/PaintType 1 /BBox [0 0 13.3 9.7] /XStep 13.3 /YStep 9.7", kCell),
        // A quarter turn.
        Pattern("/PaintType 1 /BBox [0 0 13.3 9.7] /XStep 13.3 /YStep 9.7 /Matrix [0 1.5 -1.5 0 7 3]", kCell),
        // Mirrored left to right.
        Pattern("/PaintType 1 /BBox [0 0 13.3 9.7] /XStep 13.3 /YStep 9.7 /Matrix [-1 0 0 1 5 0]", kCell),
        // Turned freely.
        Pattern("/PaintType 1 /BBox [0 0 13.3 9.7] /XStep 13.3 /YStep 9.7 /Matrix [1.6 1.2 -1.2 1.6 2 9]", kCell),
        // Uncoloured.
        Pattern("/PaintType 2 /BBox [0 0 12 12] /XStep 12 /YStep 12", Disc(6, 6, 4.3)),
        // A cell larger than the page's view of it.
        Pattern("/PaintType 1 /BBox [0 0 440 430] /XStep 440 /YStep 430",
                "0.95 0.85 0.3 rg " + Disc(220, 215, 200) + "0.3 0.7 0.9 rg 10.3 10.7 m 430 40 l 200 420 l h f"),
        "<< /Type /ExtGState /ca 0.6 /CA 0.6 >>",
        "<< /Type /ExtGState /BM /Multiply >>",
    };
    testsupport::WriteFile(path, testsupport::BuildPdf(objects));

    const int W = 562, H = 562;
    PdfHandle doc;
    ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0);
    pdfSetImportFlags(doc.h, pdfGetImportFlags(doc.h) | ZORVA_IMPORT_AS_PAGE);
    ASSERT_EQ(pdfImportPDFFile(doc.h), 1) << pdfGetErrorMessage(doc.h);
    void* cache = rasCreatePageCacheV3(doc.h, 0, 1.25f);
    ASSERT_NE(cache, nullptr);
    std::vector<uint8_t> whole(size_t(W) * H * 3, 0), tiled(size_t(W) * H * 3, 7);
    const auto render = [&](std::vector<uint8_t>& buf, int tw, int th) {
        ASSERT_EQ(rasInitMainTile(cache, buf.data(), W, H, W * 3, ZORVA_RAS_RGB), -1);
        for (int ty = 0; ty < H; ty += th)
            for (int tx = 0; tx < W; tx += tw) {
                ZorvaRasTile tile{};
                tile.destX = float(tx);
                tile.destY = float(ty);
                tile.scale = 1.25f;
                tile.tileWidth = std::min(tw, W - tx);
                tile.tileHeight = std::min(th, H - ty);
                tile.originX = float(tx / 1.25);
                tile.originY = float((H - ty - tile.tileHeight) / 1.25);
                ASSERT_EQ(rasRenderTile(cache, 1, 0, 0, 0, 0, &tile), -1) << tx << "," << ty;
            }
    };
    render(whole, W, H);
    // Tiles of odd sizes start spans and rows at every phase of the cells.
    render(tiled, 97, 61);
    rasDeletePageCache(&cache);
    size_t differing = 0;
    for (size_t i = 0; i < whole.size(); ++i) differing += whole[i] != tiled[i];
    EXPECT_EQ(differing, 0u);
    // The patterns are really drawn: many colours of their mixes show.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < whole.size(); i += 3)
        colours.insert(uint32_t{whole[i]} << 16 | uint32_t{whole[i + 1]} << 8 | whole[i + 2]);
    EXPECT_GT(colours.size(), 200u);
}

TEST(TilingPlacement, TurnedAndMirroredCellsMeetTheReaders) {
    // Large shapes in the cell, as the readers place cells a pixel apart.
    const std::string cell = "1 0 0 rg 3 3 16 16 re f 0 0.5 1 rg " + Disc(26, 26, 8);
    const char* const matrices[][2] = {
        {"a quarter turn", "[0 1 -1 0 10 5]"},
        {"three quarter turns, scaled", "[0 -0.8 0.8 0 4 2]"},
        {"mirrored", "[-1 0 0 1 6 0]"},
        {"upside down", "[1 0 0 -1 0 3]"},
        {"a half turn", "[-1.2 0 0 -1.2 0 0]"},
    };
    for (const auto& m : matrices) {
        const std::string pattern =
            Pattern(std::string("/PaintType 1 /BBox [0 0 36 36] /XStep 36 /YStep 36 /Matrix ") + m[1], cell);
        pagefidelity::JudgeFile(m[0],
                                pagefidelity::OnePage(144, 96, "/Pattern cs /P0 scn 8 8 128 80 re f",
                                                      "/Pattern << /P0 5 0 R >>", {pattern}),
                                150);
    }
}

// A 30 x 30 point page at one pixel per point, probed on column 15 (rows
// from the top) or row 15.
TEST(TilingPlacement, TurnedStripesFollowTheCell) {
    constexpr int kSide = 30;
    struct Probe {
        int x, row;
        int r, g, b;
    };
    struct Case {
        const char* label;
        zorva::RMatrix matrix;
        const char* content;
        std::vector<Probe> probes;
    };
    // The cell paints [0, 5) x [0, 20) of a 10 x 20 step red. A quarter
    // turn maps pattern x to page y: red where y mod 10 is below 5.
    const Case cases[] = {
        {"a quarter turn",
         {0, 1, -1, 0, 0, 0},
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{15, 27, 255, 0, 0}, {15, 22, 255, 255, 255}, {15, 17, 255, 0, 0}, {15, 12, 255, 255, 255}}},
        // Mirrored: pattern x is minus page x.
        {"mirrored",
         {-1, 0, 0, 1, 0, 0},
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{2, 15, 255, 255, 255}, {7, 15, 255, 0, 0}, {12, 15, 255, 255, 255}, {17, 15, 255, 0, 0}}},
        // Paint at alpha one half over white, under a quarter turn.
        {"translucent, a quarter turn",
         {0, 1, -1, 0, 0, 0},
         "/Half gs /Pattern cs /P scn 0 0 30 30 re f",
         {{15, 27, 255, 128, 128}, {15, 22, 255, 255, 255}}},
    };
    for (const Case& c : cases) {
        zorva::RenderBundle bundle;
        zorva::RPattern p;
        p.Name = "P";
        p.PatternType = 1;
        p.PaintType = 1;
        p.BBox = {0, 0, 10, 20};
        p.XStep = 10;
        p.YStep = 20;
        p.Matrix = c.matrix;
        p.Content = "1 0 0 rg 0 0 5 20 re f";
        bundle.Patterns.push_back(p);
        zorva::RGState half;
        half.Name = "Half";
        half.FillAlpha = 0.5;
        bundle.GStates.push_back(half);
        const std::string out = zorva::RenderPageToRGB(c.content, kSide, kSide, kSide, kSide, bundle);
        ASSERT_EQ(out.size(), size_t{kSide} * kSide * 3) << c.label;
        for (const Probe& pr : c.probes) {
            const size_t i = (size_t(pr.row) * kSide + size_t(pr.x)) * 3;
            EXPECT_NEAR(uint8_t(out[i]), pr.r, 1) << c.label << " at " << pr.x << "," << pr.row;
            EXPECT_NEAR(uint8_t(out[i + 1]), pr.g, 1) << c.label << " at " << pr.x << "," << pr.row;
            EXPECT_NEAR(uint8_t(out[i + 2]), pr.b, 1) << c.label << " at " << pr.x << "," << pr.row;
        }
    }
}

}  // namespace
