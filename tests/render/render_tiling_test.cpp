// Tiling patterns. Whole files at 150 dpi are judged against two readers
// (coloured and uncoloured cells, a cell box at negative coordinates,
// pattern strokes, cells with resources of their own). Exact checks on a
// 30 x 30 point page rendered one pixel per point follow from the cell
// geometry: a cell of XStep 10 repeats every 10 pixels, and a cell that
// paints [0, 5) x [0, 20) leaves columns 5 to 9 of each repeat unpainted.
// Hostile cells (huge, self-using, singular) must end with a picture.
// Cells at every placement on the device (square to it, a quarter turn,
// mirrored, turned freely; translucent and blended paint; a cell whose
// pixels do not repeat within the page): tiles of a page of them assemble
// the whole page byte for byte, and turned cells meet the readers.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "render/page_fidelity.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"
#include "render/tile_grid.h"
#include "support/doc_fixture.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using zorva::RenderBundle;
using zorva::RPattern;
using testsupport::PdfHandle;

constexpr int kDpi = 150;

// A disc of radius r around (x, y) as four curves, filled.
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
    const bool resources = entries.find("/Resources") != std::string::npos;
    return testsupport::StreamObj(
        "/Type /Pattern /PatternType 1 /TilingType 1 " + entries + (resources ? "" : " /Resources << >>"),
        content);
}

TEST(RenderTiling, PatternPagesMeetTheReaders) {
    // Large shapes: the readers place cells a pixel or two apart, which
    // fine detail would turn into large differences between them.
    const std::string coloured =
        Pattern("/PaintType 1 /BBox [0 0 36 36] /XStep 36 /YStep 36 /Matrix [0.9 0.35 -0.35 0.9 10 5]",
                "1 0 0 rg 3 3 16 16 re f 0 0.5 1 rg " + Disc(26, 26, 8));
    struct Case {
        const char* label;
        std::string content;
        std::string resources;
        std::vector<std::string> extra;
    };
    const Case cases[] = {
        {"coloured cell, scaled and turned",
         "/Pattern cs /P0 scn 8 8 128 80 re f",
         "/Pattern << /P0 5 0 R >>",
         {coloured}},
        {"pattern stroke",
         "/Pattern CS /P0 SCN 14 w 20 20 m 120 80 l 120 20 l S",
         "/Pattern << /P0 5 0 R >>",
         {coloured}},
        // The view of the cell starts at the lower left of its box: the disc
        // around the pattern origin shows whole.
        {"cell box at negative coordinates",
         "/Pattern cs /P0 scn 10 6 m 134 20 l 70 90 l f",
         "/Pattern << /P0 5 0 R >>",
         {Pattern("/PaintType 1 /BBox [-12 -12 12 12] /XStep 24 /YStep 24",
                  "0 0 1 rg " + Disc(0, 0, 9) + "1 0.6 0 rg -12 -2 24 4 re f")}},
        // An uncoloured cell takes its colour from scn in the pattern
        // space's underlying space, fill and stroke each their own.
        {"uncoloured cell, named pattern space",
         "/CS0 cs 0.77 0.2 0 /P0 scn 8 8 128 80 re f /CS0 CS 0 0.4 0.8 /P0 SCN 12 w 10 40 m 130 90 l S",
         "/ColorSpace << /CS0 [/Pattern /DeviceRGB] >> /Pattern << /P0 5 0 R >>",
         {Pattern("/PaintType 2 /BBox [0 0 24 24] /XStep 24 /YStep 24",
                  "2 2 12 12 re f " + Disc(18, 18, 5))}},
        // The cell's own resources: a form and a shading pattern inside it.
        {"cell with resources of its own",
         "/Pattern cs /P0 scn 0 0 144 96 re f",
         "/Pattern << /P0 5 0 R >>",
         {Pattern("/PaintType 1 /BBox [0 0 24 24] /XStep 24 /YStep 24 /Resources << /XObject << /Fm0 6 0 R "
                  ">> >>",
                  "/Fm0 Do 0 0.6 0.2 rg 12 12 10 10 re f"),
          testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 12 12]",
                                 "0.5 0 0.5 rg " + Disc(6, 6, 5))}},
        // A large cell placed off the pixel grid, painted where less than one
        // repeat shows.
        {"large cell, less than a repeat painted",
         "/Pattern cs /P0 scn 6 8 60 52 re f /Pattern cs /P1 scn 76 8 60 80 re f",
         "/Pattern << /P0 5 0 R /P1 6 0 R >>",
         {Pattern("/PaintType 1 /BBox [0 0 70 70] /XStep 70 /YStep 70 /Matrix [1 0 0 1 3.3 2.7]",
                  "0.2 0.5 0.9 rg 0 0 70 35 re f 1 0.8 0 rg " + Disc(35, 40, 20)),
          Pattern("/PaintType 1 /BBox [0 0 90 90] /XStep 90 /YStep 90 /Matrix [1 0 0 1 70.4 5.6]",
                  "0 0.6 0.3 rg 10 10 50 60 re f 0.8 0 0.4 rg " + Disc(40, 70, 14))}},
    };
    for (const Case& c : cases)
        pagefidelity::JudgeFile(c.label, pagefidelity::OnePage(144, 96, c.content, c.resources, c.extra),
                                kDpi);
}

// Exact checks on a 30 x 30 point page, one pixel per point.
constexpr int kSide = 30;

struct Px {
    int r, g, b;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b; }
};

Px At(const std::string& rgb, int x, int row) {
    const size_t i = (static_cast<size_t>(row) * kSide + static_cast<size_t>(x)) * 3;
    return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2])};
}

// A cell of XStep 10 and YStep 20 that paints [0, 5) x [0, 20) red.
RPattern Stripes() {
    RPattern p;
    p.Name = "P";
    p.PatternType = 1;
    p.PaintType = 1;
    p.BBox = {0, 0, 10, 20};
    p.XStep = 10;
    p.YStep = 20;
    p.Content = "1 0 0 rg 0 0 5 20 re f";
    return p;
}

TEST(RenderTiling, CellGeometryAndColour) {
    const Px white{255, 255, 255}, red{255, 0, 0}, blue{0, 0, 255};
    struct Probe {
        int x;
        Px want;
    };
    struct Case {
        const char* label;
        RPattern pattern;
        const char* content;
        std::vector<Probe> probes;  // on row 15
    };
    RPattern shifted = Stripes();
    shifted.Matrix = {1, 0, 0, 1, 3, 0};  // left of x = 3 wraps into the cell
    RPattern uncoloured = Stripes();
    uncoloured.PaintType = 2;
    RPattern noStep = Stripes();
    noStep.XStep = 0;
    RPattern negativeBox = Stripes();
    negativeBox.BBox = {-5, 0, 5, 20};
    negativeBox.Content = "1 0 0 rg -5 0 5 20 re f";  // [-5, 0): right half of each repeat
    RPattern outsideBox = Stripes();
    outsideBox.BBox = {0, 0, 3, 20};  // content beyond the box is cut off
    RPattern doubled = Stripes();
    doubled.Matrix = {2, 0, 0, 2, 0, 0};
    RPattern halfAlpha = Stripes();
    halfAlpha.Content = "/Half gs 0 0 1 rg 0 0 5 20 re f";
    const Case cases[] = {
        {"repeats every step",
         Stripes(),
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{2, red}, {7, white}, {12, red}, {17, white}, {22, red}, {27, white}}},
        {"wraps left of the origin",
         shifted,
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{1, white}, {4, red}, {7, red}, {9, white}, {14, red}}},
        {"matrix doubles the cell",
         doubled,
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{2, red}, {9, red}, {12, white}, {19, white}, {22, red}}},
        {"fill only inside the path",
         Stripes(),
         "/Pattern cs /P scn 0 0 10 30 re f",
         {{2, red}, {12, white}, {22, white}}},
        {"uncoloured takes the colour of scn",
         uncoloured,
         "/Pattern cs 0 0 1 /P scn 0 0 30 30 re f",
         {{2, blue}, {7, white}, {12, blue}}},
        {"uncoloured stroke colour",
         uncoloured,
         "/Pattern CS 0 0 1 /P SCN 30 w 0 15 m 30 15 l S",
         {{2, blue}, {7, white}}},
        {"components with a coloured pattern set a plain colour",
         Stripes(),
         "/Pattern cs 0 0 1 /P scn 0 0 30 30 re f",
         {{2, blue}, {7, blue}}},
        {"no step paints nothing", noStep, "/Pattern cs /P scn 0 0 30 30 re f", {{2, white}, {12, white}}},
        {"cell box at negative coordinates",
         negativeBox,
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{2, white}, {7, red}, {12, white}, {17, red}}},
        {"content outside the box",
         outsideBox,
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{1, red}, {4, white}, {11, red}, {14, white}}},
        {"transparent parts show what lies beneath",
         Stripes(),
         "0 0 1 rg 0 0 30 30 re f /Pattern cs /P scn 0 0 30 30 re f",
         {{2, red}, {7, blue}}},
        // Blue at alpha 128/255 over white.
        {"cell alpha composes",
         halfAlpha,
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{2, {127, 127, 255}}, {7, white}}},
        {"a later colour ends the pattern",
         Stripes(),
         "/Pattern cs /P scn 0 g 0 0 30 30 re f",
         {{2, {0, 0, 0}}, {7, {0, 0, 0}}}},
    };
    for (const Case& c : cases) {
        RenderBundle bundle;
        bundle.Patterns.push_back(c.pattern);
        zorva::RGState half;
        half.Name = "Half";
        half.FillAlpha = 0.5;
        half.StrokeAlpha = 0.5;
        bundle.GStates.push_back(half);
        const std::string out = zorva::RenderPageToRGB(c.content, kSide, kSide, kSide, kSide, bundle);
        ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3) << c.label;
        // One step of rounding apart from the cell's alpha.
        for (const Probe& p : c.probes) {
            const Px got = At(out, p.x, 15);
            EXPECT_NEAR(got.r, p.want.r, 1) << c.label << ", x " << p.x;
            EXPECT_NEAR(got.g, p.want.g, 1) << c.label << ", x " << p.x;
            EXPECT_NEAR(got.b, p.want.b, 1) << c.label << ", x " << p.x;
        }
    }
}

TEST(RenderTiling, HostileCellsEndWithAPicture) {
    constexpr int kOutW = 300, kOutH = 200;  // 144 x 96 points at 150 dpi
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* label;
        std::vector<RPattern> patterns;
        bool painted;  // the middle of the page shows the pattern
    };
    RPattern huge = Stripes();
    huge.XStep = huge.YStep = 30000;
    huge.BBox = {0, 0, 30000, 30000};
    huge.Content = "1 0 0 rg 0 0 30000 30000 re f";
    RPattern self = Stripes();
    self.Content = "1 0 0 rg 0 0 5 20 re f /Pattern cs /P scn 5 0 5 20 re f";
    RPattern a = Stripes(), b = Stripes();
    a.Content = "/Pattern cs /Q scn 0 0 10 20 re f";
    b.Name = "Q";
    b.Content = "1 0 0 rg 0 0 5 20 re f 0.5 0.5 0 0 5 5 cm /Pattern cs /P scn 0 0 10 20 re f";
    RPattern singular = Stripes();
    singular.Matrix = {1, 2, 2, 4, 0, 0};
    RPattern notANumber = Stripes();
    notANumber.Matrix = {nan, 0, 0, 1, 0, 0};
    RPattern farAway = Stripes();
    farAway.Matrix = {1e300, 0, 0, 1e-300, 1e308, -1e308};
    RPattern tiny = Stripes();
    tiny.XStep = tiny.YStep = 1e-9;
    RPattern thin = Stripes();
    thin.XStep = 1e9;
    thin.YStep = 1e-6;
    const Case cases[] = {
        {"cell of 30000 x 30000 points", {huge}, true},
        {"cell that uses itself", {self}, true},
        {"two cells that use each other", {a, b}, false},
        {"singular pattern matrix", {singular}, false},
        {"pattern matrix not a number", {notANumber}, false},
        {"pattern matrix far away", {farAway}, false},
        {"steps of a billionth", {tiny}, false},
        {"long thin cell", {thin}, false},
    };
    for (const Case& c : cases) {
        RenderBundle bundle;
        bundle.Patterns = c.patterns;
        const std::string out =
            zorva::RenderPageToRGB("/Pattern cs /P scn 0 0 144 96 re f", 144, 96, kOutW, kOutH, bundle);
        ASSERT_EQ(out.size(), static_cast<size_t>(kOutW) * kOutH * 3) << c.label;
        if (c.painted) {
            const size_t i = (static_cast<size_t>(kOutH / 2) * kOutW + 2) * 3;
            EXPECT_EQ(static_cast<uint8_t>(out[i]), 255) << c.label;
            EXPECT_EQ(static_cast<uint8_t>(out[i + 1]), 0) << c.label;
        }
    }
}

// A cell of two colours, some of it transparent, with edges off the grid.
const char* const kCell = "0.9 0.2 0.1 rg 1.1 1.3 6.2 4.1 re f 0.1 0.3 0.8 rg 6 2 m 12.5 9 l 3 8.4 l h f";

TEST(RenderTiling, TilesOfAPageOfPatternsEqualTheWholePage) {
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
    std::vector<uint8_t> whole, tiled;
    // Tiles of odd sizes start spans and rows at every phase of the cells.
    EXPECT_EQ(tilegrid::WholeAgainstTiles(path, 1.25f, W, H, 97, 61, whole, tiled), 0u);
    // The patterns are really drawn: many colours of their mixes show.
    std::set<uint32_t> colours;
    for (size_t i = 0; i + 2 < whole.size(); i += 3)
        colours.insert(uint32_t{whole[i]} << 16 | uint32_t{whole[i + 1]} << 8 | whole[i + 2]);
    EXPECT_GT(colours.size(), 200u);
}

TEST(RenderTiling, TurnedAndMirroredCellsMeetTheReaders) {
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
                                kDpi);
    }
}

// Probes on the 30 x 30 page (x and row from the top) under turned and
// mirrored placements of the stripes cell.
TEST(RenderTiling, TurnedStripesFollowTheCell) {
    struct Probe {
        int x, row;
        Px want;
    };
    struct Case {
        const char* label;
        zorva::RMatrix matrix;
        const char* content;
        std::vector<Probe> probes;
    };
    const Px white{255, 255, 255}, red{255, 0, 0};
    const Case cases[] = {
        // A quarter turn maps pattern x to page y: red where y mod 10 < 5.
        {"a quarter turn",
         {0, 1, -1, 0, 0, 0},
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{15, 27, red}, {15, 22, white}, {15, 17, red}, {15, 12, white}}},
        // Mirrored: pattern x is minus page x.
        {"mirrored",
         {-1, 0, 0, 1, 0, 0},
         "/Pattern cs /P scn 0 0 30 30 re f",
         {{2, 15, white}, {7, 15, red}, {12, 15, white}, {17, 15, red}}},
        // Paint at alpha one half over white, under a quarter turn.
        {"translucent, a quarter turn",
         {0, 1, -1, 0, 0, 0},
         "/Half gs /Pattern cs /P scn 0 0 30 30 re f",
         {{15, 27, {255, 128, 128}}, {15, 22, white}}},
    };
    for (const Case& c : cases) {
        RenderBundle bundle;
        RPattern p = Stripes();
        p.Matrix = c.matrix;
        bundle.Patterns.push_back(p);
        zorva::RGState half;
        half.Name = "Half";
        half.FillAlpha = 0.5;
        bundle.GStates.push_back(half);
        const std::string out = zorva::RenderPageToRGB(c.content, kSide, kSide, kSide, kSide, bundle);
        ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3) << c.label;
        for (const Probe& pr : c.probes) {
            const Px got = At(out, pr.x, pr.row);
            EXPECT_NEAR(got.r, pr.want.r, 1) << c.label << " at " << pr.x << "," << pr.row;
            EXPECT_NEAR(got.g, pr.want.g, 1) << c.label << " at " << pr.x << "," << pr.row;
            EXPECT_NEAR(got.b, pr.want.b, 1) << c.label << " at " << pr.x << "," << pr.row;
        }
    }
}

}  // namespace
