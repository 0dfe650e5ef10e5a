// Edge coverage of fills, strokes and clips: each output pixel takes the
// share of its samples a shape covers. Thin lines, hairlines, abutting
// shapes, self-intersecting paths under both fill rules and intersected
// clips are held to the fidelity rule against `mutool draw` and pdftoppm;
// shapes that meet on a pixel boundary leave no seam; and tiles of a page
// with transparency, masks and shadings assemble the whole page byte for
// byte.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/tile_grid.h"
#include "render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::PdfHandle;
using testsupport::Picture;

constexpr int kDpi = 150;
// 450 x 300 pixels at kDpi.
constexpr double kPageW = 216, kPageH = 144;

// A five-pointed star drawn in one stroke: its middle has winding number 2.
std::string Star(double cx, double cy, double r) {
    std::string out;
    char pt[64];
    static const double kPts[5][2] = {{0, 1}, {0.588, -0.809}, {-0.951, 0.309}, {0.951, 0.309}, {-0.588, -0.809}};
    for (int i = 0; i < 5; ++i) {
        std::snprintf(pt, sizeof pt, "%.3f %.3f %s\n", cx + r * kPts[i][0], cy + r * kPts[i][1], i == 0 ? "m" : "l");
        out += pt;
    }
    return out + "h\n";
}

// Lines fanning out from a corner, each a little thinner than the last.
std::string Fan(double width0) {
    std::string out = "0 0 0.6 RG\n";
    char seg[128];
    for (int i = 0; i < 12; ++i) {
        std::snprintf(seg, sizeof seg, "%.3f w 8 8 m %.3f %.3f l S\n", width0 / (1 + i * 0.4), 208.0 - i * 15,
                      20.0 + i * 10);
        out += seg;
    }
    return out;
}

struct EdgeCase {
    const char* label;
    std::string content;
};

TEST(CoverageFidelity, EdgesMeetReaders) {
    const EdgeCase cases[] = {
        {"thin strokes at many angles", Fan(0.6)},
        {"hairline strokes", "0 w 0.5 0 0 RG\n" + Fan(0) + "0 w 10 130 m 200 127.3 l 30 20 m 31.7 135 l S\n"},
        {"abutting rectangles on fractional edges",
         "0 0 0.5 rg 10.3 10.3 50.15 100 re f 60.45 10.3 50.15 100 re f 110.6 10.3 50.15 100 re f\n"
         "0.8 0.1 0.1 rg 10.3 110.3 150.45 20.07 re f 10.3 130.37 150.45 6.2 re f\n"},
        {"abutting triangles of one square", "0.1 0.5 0.2 rg 20.2 20.2 m 190.7 20.2 l 190.7 120.9 l h f\n"
                                             "20.2 20.2 m 190.7 120.9 l 20.2 120.9 l h f\n"},
        {"self-intersecting star, nonzero", "0.3 0.1 0.6 rg\n" + Star(60, 72, 60) + "f\n" +
                                                Star(160, 72, 50) + "f\n"},
        {"self-intersecting star and nested squares, even-odd",
         "0.3 0.1 0.6 rg\n" + Star(60, 72, 60) + "f*\n"
         "0.9 0.5 0 rg 120.4 12.4 90 120 re 135.1 27.1 60 90 re 150.3 42.3 30 60 re f*\n"},
        {"intersected clips", "q 20.5 10.5 170 120 re W n\n" + Star(105, 72, 80) + "W* n\n"
                              "30.25 0 m 216 100.5 l 216 144 l 0 144 l 0 20 l h W n\n"
                              "0.1 0.4 0.7 rg 0 0 216 144 re f Q\n"
                              "0 g 0.3 w 20.5 10.5 170 120 re S\n"},
    };
    for (const EdgeCase& c : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(path, testsupport::OnePagePdf(kPageW, kPageH, "<< >>", c.content));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

// Rectangles that meet along a pixel boundary cover each pixel wholly from
// one side: the shared edges are as dark as the shapes.
TEST(CoverageFidelity, ShapesMeetingOnPixelBoundariesLeaveNoSeam) {
    // At 150 dpi one pixel is 0.48 pt: 24 pt is 50 pixels.
    const std::string content =
        "0 0 0.5 rg 24 24 48 48 re f 72 24 48 48 re f 24 72 96 24 re f\n";
    testsupport::TempDir dir;
    const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
    testsupport::WriteFile(path, testsupport::OnePagePdf(kPageW, kPageH, "<< >>", content));
    ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi));
    Picture ours;
    ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
    ASSERT_EQ(ours.width, 450);
    ASSERT_EQ(ours.height, 300);
    const auto at = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * ours.width + x) * 3;
        return std::vector<int>{ours.rgb[i], ours.rgb[i + 1], ours.rgb[i + 2]};
    };
    // Blue rectangles: device columns 50..249, rows 100..249 (from the top).
    for (int y = 101; y < 249; y += 7)
        for (int x = 51; x < 249; ++x) EXPECT_EQ(at(x, y), (std::vector<int>{0, 0, 128})) << x << "," << y;
    for (int x = 51; x < 249; x += 5)
        for (int y = 101; y < 249; ++y) EXPECT_EQ(at(x, y), (std::vector<int>{0, 0, 128})) << x << "," << y;
}

// A page of transparency: a soft-masked group, an axial shading, a blend
// mode, a tiling pattern and text, with edges at fractional pixels.
std::string WriteTransparentPage(const std::string& path) {
    testsupport::PdfObjects objs(testsupport::OnePageBodies(
        612, 792,
        "<< /ExtGState << /GM 5 0 R /GB 6 0 R >> /XObject << /Fx 7 0 R /Fp 12 0 R >> /Shading << /Sh 9 0 R >> "
        "/Pattern << /P 10 0 R >> /Font << /F 11 0 R >> >>",
        "0.9 0.9 0.2 rg 30.3 40.7 550.1 700.9 re f\n"
        "q /GM gs /Fx Do Q\n"
        "q 100.3 500.6 m 500.2 700.1 l 480.7 300.3 l h W n /Sh sh Q\n"
        "q /GB gs 0 0.5 0.9 rg 200.6 100.2 300.1 300.3 re f Q\n"
        "q /Pattern cs /P scn 60.25 420.1 200.3 150.7 re f Q\n"
        "BT /F 31 Tf 50.3 60.6 Td 0.1 0.1 0.1 rg (Tiles meet seamlessly) Tj ET\n"
        "0 0 0 RG 0.35 w 10 10 m 602 782 l S\n"
        // A plain form placed twice, and an inline image, across tile edges.
        "q 1 0 0 1 150.3 590.2 cm /Fp Do Q q 0.7 0.7 -0.7 0.7 420.6 610.1 cm /Fp Do Q\n"
        "q 90.4 0 0 60.2 330.7 460.3 cm BI /W 3 /H 2 /CS /RGB /BPC 8 /F /AHx ID\n"
        "ff0000 00ff00 0000ff ffff00 00ffff ff00ff>\nEI Q\n"));
    objs.Add("<< /Type /ExtGState /SMask << /Type /Mask /S /Luminosity /G 8 0 R >> /ca 0.8 >>");
    objs.Add("<< /Type /ExtGState /BM /Multiply /ca 0.7 >>");
    objs.Add(testsupport::StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /I true >>",
        "0.8 0.1 0.1 rg 120.4 150.8 m 500 180 l 300.5 650.2 l h f 0 0.6 0.2 rg 250.3 250.3 200.2 200.2 re f"));
    objs.Add(testsupport::StreamObj(
        "/Type /XObject /Subtype /Form /BBox [0 0 612 792] /Group << /S /Transparency /CS /DeviceRGB >>",
        "1 g 80.5 120.5 m 560 300 l 200 700.3 l h f 0.3 g 220.2 260.6 120.5 90.1 re f"));
    objs.Add("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [100 300 500 700] /Function " +
             testsupport::ExpFunction("1 0 0", "0 0 1") + " /Extend [true true] >>");
    objs.Add(testsupport::StreamObj("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 13.3 9.7] "
                                    "/XStep 13.3 /YStep 9.7 /Resources << >>",
                                    "0 0.3 0.6 rg 1.1 1.3 7.2 4.1 re f 0.7 0.2 0 rg 6 2 m 12 9 l 3 8 l h f"));
    objs.Add("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    objs.Add(testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 120.5 80.3] /Resources << >>",
                                    "0.2 0.2 0.2 RG 3.3 w 5 5 m 115 75 l 60 5 l S 0.9 0.4 0 rg 30.2 40.6 50.1 20.3 re f"));
    testsupport::WriteFile(path, objs.Bytes());
    return path;
}

TEST(CoverageTiles, TileGridEqualsWholePageByteForByte) {
    testsupport::TempDir dir;
    const std::string pdf = WriteTransparentPage(dir.Path("page.pdf"));
    // 612 x 792 points at 1.25 pixels per point.
    const int W = 765, H = 990;
    // The whole page as one tile, then in tiles of 200 x 150 pixels
    // (scale mode: each tile a window of the one device grid).
    std::vector<uint8_t> whole, tiled;
    EXPECT_EQ(tilegrid::WholeAgainstTiles(pdf, 1.25f, W, H, 200, 150, whole, tiled), 0u);
    // The page is really drawn: the shading's blue end, the masked group's
    // red and the inline image's green show.
    const auto has = [&](int r, int g, int b) {
        for (size_t i = 0; i + 2 < whole.size(); i += 3)
            if (std::abs(whole[i] - r) < 40 && std::abs(whole[i + 1] - g) < 40 && std::abs(whole[i + 2] - b) < 40)
                return true;
        return false;
    };
    EXPECT_TRUE(has(200, 30, 30));
    EXPECT_TRUE(has(10, 240, 10));
    EXPECT_TRUE(has(10, 10, 240));
}

}  // namespace
