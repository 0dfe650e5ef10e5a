// The renderer's set-up, sample rules, compositing arithmetic and its
// behaviour on hostile content, each against values derived by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "render/page_renderer.h"

namespace {

using zorva::RenderBundle;
using zorva::RenderOptions;
using zorva::RenderPageToRGB;

struct Px {
    int r, g, b;
    bool operator==(const Px& o) const { return r == o.r && g == o.g && b == o.b; }
};

Px At(const std::string& rgb, int w, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * w + x) * 3;
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
}

int RoundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

zorva::RGState Gs(const std::string& name, double alpha, int blend) {
    zorva::RGState g;
    g.Name = name;
    g.FillAlpha = alpha;
    g.StrokeAlpha = alpha;
    g.BlendMode = blend;
    return g;
}

RenderBundle Bundle() {
    RenderBundle b;
    b.GStates = {Gs("Half", 0.5, 1), Gs("Faint", 0.0005, 1), Gs("Mul", 1, 12),
                 Gs("Scr", 1, 15),   Gs("Dif", 1, 6),        Gs("Lum", 1, 11),
                 Gs("Col", 1, 2),    Gs("Over", 2, 1),       Gs("NaN", std::nan(""), 1)};
    zorva::RPattern p;
    p.Name = "P";
    b.Patterns.push_back(p);
    return b;
}

TEST(PageRendererRules, PassSetUpAndSizeLimits) {
    const RenderBundle bundle;
    // An empty content stream gives the background.
    EXPECT_EQ(RenderPageToRGB("", 10, 10, 4, 3, bundle), std::string(36, '\xff'));
    RenderOptions custom;
    custom.customBackground = true;
    custom.bgR = 10;
    custom.bgG = 20;
    custom.bgB = 30;
    std::vector<uint8_t> alpha(12, 99);
    custom.alphaOut = alpha.data();
    const std::string bg = RenderPageToRGB("", 10, 10, 4, 3, bundle, custom);
    ASSERT_EQ(bg.size(), 36u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(At(bg, 4, i % 4, i / 4), (Px{10, 20, 30}));
    EXPECT_EQ(alpha, std::vector<uint8_t>(12, 0));
    // One pixel: all black, or black over its left third: 6 * 255 / 9.
    EXPECT_EQ(RenderPageToRGB("0 0 3 3 re f", 3, 3, 1, 1, bundle), std::string(3, '\0'));
    EXPECT_EQ(RenderPageToRGB("0 0 1 3 re f", 3, 3, 1, 1, bundle), std::string(3, static_cast<char>(170)));
    // Sizes are checked in 64 bits: 9 * 7724 * 7724 and 9 * 65535 * 65535
    // are over the limit and give nothing, without allocating.
    EXPECT_TRUE(RenderPageToRGB("", 10, 10, 7724, 7724, bundle).empty());
    EXPECT_TRUE(RenderPageToRGB("", 10, 10, 65535, 65535, bundle).empty());
    EXPECT_TRUE(RenderPageToRGB("", 10, 10, 0, 5, bundle).empty());
    EXPECT_TRUE(RenderPageToRGB("", 10, 10, 5, -1, bundle).empty());
    // A page without area is white and leaves the alpha plane alone.
    std::vector<uint8_t> untouched(12, 99);
    RenderOptions withAlpha;
    withAlpha.alphaOut = untouched.data();
    EXPECT_EQ(RenderPageToRGB("0 0 10 10 re f", 0, 10, 4, 3, bundle, withAlpha), std::string(36, '\xff'));
    EXPECT_EQ(untouched, std::vector<uint8_t>(12, 99));
}

TEST(PageRendererRules, ViewAndTileFrame) {
    const RenderBundle bundle;
    // The view (10, 10, 10, 10) of a 100 x 100 page: a square at (10, 10)
    // size 5 fills the lower-left quarter of the output.
    RenderOptions view;
    view.viewX = 10;
    view.viewY = 10;
    view.viewW = 10;
    view.viewH = 10;
    const std::string v = RenderPageToRGB("10 10 5 5 re f", 100, 100, 10, 10, bundle, view);
    ASSERT_EQ(v.size(), 300u);
    EXPECT_EQ(At(v, 10, 2, 7), (Px{0, 0, 0}));
    EXPECT_EQ(At(v, 10, 7, 7), (Px{255, 255, 255}));
    EXPECT_EQ(At(v, 10, 2, 2), (Px{255, 255, 255}));
    // Tile of scale 1 at x = 100, y = 0 of a page 792 high, 100 x 100: the
    // square at (100, 0) size 10 shows at the tile's bottom left.
    zorva::RenderPageFrame frame{1, 100, 0, 792};
    RenderOptions tile;
    tile.frame = &frame;
    const std::string t =
        RenderPageToRGB("100 0 10 10 re f 0 0 99 99 re f", 612, 792, 100, 100, bundle, tile);
    ASSERT_EQ(t.size(), 30000u);
    EXPECT_EQ(At(t, 100, 5, 95), (Px{0, 0, 0}));
    EXPECT_EQ(At(t, 100, 15, 95), (Px{255, 255, 255}));
    EXPECT_EQ(At(t, 100, 5, 85), (Px{255, 255, 255}));
}

// Each case renders one 1 x 1 pixel page, fully covered, and reads the pixel.
TEST(PageRendererRules, CompositingArithmetic) {
    struct Case {
        const char* content;
        Px want;
    };
    const int lumRed = RoundHalfEven(0.3 * 255);  // the luminosity of pure red
    const std::vector<Case> cases = {
        {"/Half gs 1 0 0 rg 0 0 1 1 re f", {255, 128, 128}},
        {"0.50196 g 0 0 1 1 re f /Mul gs 0 0 1 1 re f", {RoundHalfEven(128.0 * 128 / 255), 64, 64}},
        {"0.7843 g 0 0 1 1 re f /Scr gs 0 g 0 0 1 1 re f", {200, 200, 200}},
        {"0.3 0.6 0.9 rg 0 0 1 1 re f /Dif gs 0 0 1 1 re f", {0, 0, 0}},
        {"1 0 0 rg 0 0 1 1 re f /Lum gs 0 g 0 0 1 1 re f", {0, 0, 0}},
        {"1 0 0 rg 0 0 1 1 re f /Col gs 0.5 g 0 0 1 1 re f", {lumRed, lumRed, lumRed}},
        {"/Faint gs 0 g 0 0 1 1 re f", {255, 255, 255}},
        // Over an untouched page every blend mode gives the source colour:
        // the page starts as an empty backdrop laid over white.
        {"/Scr gs 0.2 0.4 0.6 rg 0 0 1 1 re f", {51, 102, 153}},
        {"/Dif gs 0.2 0.4 0.6 rg 0 0 1 1 re f", {51, 102, 153}},
        {"/Mul gs 0.2 0.4 0.6 rg 0 0 1 1 re f", {51, 102, 153}},
        {"/Lum gs 0.2 0.4 0.6 rg 0 0 1 1 re f", {51, 102, 153}},
        {"/Col gs 0.2 0.4 0.6 rg 0 0 1 1 re f", {51, 102, 153}},
        // A white paint is a painted backdrop, not an empty one.
        {"1 g 0 0 1 1 re f /Dif gs 0.2 0.4 0.6 rg 0 0 1 1 re f", {204, 153, 102}},
        // Alphas a bundle may carry from a damaged file stay within [0, 1].
        {"/Over gs 1 0 0 rg 0 0 1 1 re f", {255, 0, 0}},
        {"/NaN gs 1 0 0 rg 0 0 1 1 re f", {255, 255, 255}},
        // k, K: red = (1 - c)(1 - k) and so on.
        {"0.2 0.4 0.6 0.5 k 0 0 1 1 re f",
         {RoundHalfEven(0.8 * 0.5 * 255), RoundHalfEven(0.6 * 0.5 * 255), 51}},
        // A pattern the bundle lacks hides fills until the next colour.
        {"/Pattern cs /Nope scn 0 0 1 1 re f", {255, 255, 255}},
        {"/Pattern cs /Nope scn 0 0 1 1 re f 0.5 g 0 0 1 1 re f", {128, 128, 128}},
        // A colour with a pattern name sets the colour, not the pattern.
        {"/Pattern cs 0.5 /P scn 0 0 1 1 re f", {128, 128, 128}},
    };
    const RenderBundle bundle = Bundle();
    for (const Case& c : cases) {
        const std::string out = RenderPageToRGB(c.content, 1, 1, 1, 1, bundle);
        ASSERT_EQ(out.size(), 3u) << c.content;
        EXPECT_EQ(At(out, 1, 0, 0), c.want) << c.content;
    }
    // Alpha 0.5 over a transparent custom background leaves alpha 128.
    RenderOptions o;
    o.customBackground = true;
    uint8_t a = 0;
    o.alphaOut = &a;
    RenderPageToRGB("/Half gs 0 0 1 1 re f", 1, 1, 1, 1, bundle, o);
    EXPECT_EQ(a, 128);
    // A custom background is a backdrop: Difference over white (alpha 0)
    // inverts the source.
    o.bgR = o.bgG = o.bgB = 255;
    EXPECT_EQ(At(RenderPageToRGB("/Dif gs 0.2 0.4 0.6 rg 0 0 1 1 re f", 1, 1, 1, 1, bundle, o), 1, 0, 0),
              (Px{204, 153, 102}));
    // A plain page reports itself opaque, painted or not.
    RenderOptions plain;
    a = 0;
    plain.alphaOut = &a;
    RenderPageToRGB("", 1, 1, 1, 1, bundle, plain);
    EXPECT_EQ(a, 255);
    // White under Difference over black painted at alpha 0.5: the empty half
    // shows the source and the painted half |1 - 0|, so white (grey 127 if
    // the blend saw the grey laid over white; one step of rounding allowed).
    const std::string half =
        RenderPageToRGB("/Half gs 0 g 0 0 1 1 re f /Dif gs 1 g 0 0 1 1 re f", 1, 1, 1, 1, bundle);
    ASSERT_EQ(half.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(static_cast<unsigned char>(half[i]), 255, 1);
    // A faint paint in a knockout pass restores the starting surface.
    RenderOptions ko;
    ko.knockout = true;
    EXPECT_EQ(RenderPageToRGB("0 g 0 0 1 1 re f /Faint gs 0 0 1 1 re f", 1, 1, 1, 1, bundle, ko),
              std::string(3, '\xff'));
}

// Counts the pixels darker than white in an area of the output.
int Painted(const std::string& rgb, int w, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Px p = At(rgb, w, x, y);
            n += p.r + p.g + p.b < 3 * 255;
        }
    return n;
}

// Sample rules of fills, clips and strokes, on a 100 x 100 page at one
// pixel per unit (y of a pixel row is 99 - page y).
TEST(PageRendererRules, FillClipAndStrokeRules) {
    const RenderBundle bundle = Bundle();
    auto render = [&](const std::string& content) {
        return RenderPageToRGB(content, 100, 100, 100, 100, bundle);
    };
    struct Case {
        const char* what;
        const char* content;
        int x, y;  // a pixel
        Px want;
    };
    const std::vector<Case> cases = {
        // Two squares turning the same way overlap at (40, 40): nonzero paints
        // the overlap, even-odd leaves it.
        {"f is nonzero", "10 10 40 40 re 30 30 40 40 re f", 40, 59, {0, 0, 0}},
        {"F is nonzero", "10 10 40 40 re 30 30 40 40 re F", 40, 59, {0, 0, 0}},
        {"f* is even-odd", "10 10 40 40 re 30 30 40 40 re f*", 40, 59, {255, 255, 255}},
        {"B is nonzero", "10 10 40 40 re 30 30 40 40 re B", 40, 59, {0, 0, 0}},
        {"b* is even-odd", "10 10 40 40 re 30 30 40 40 re b*", 40, 59, {255, 255, 255}},
        {"W is nonzero", "10 10 40 40 re 30 30 40 40 re W n 0 0 100 100 re f", 40, 59, {0, 0, 0}},
        {"W* is even-odd", "10 10 40 40 re 30 30 40 40 re W* n 0 0 100 100 re f", 40, 59, {255, 255, 255}},
        {"rectangle clip", "20 20 10 10 re W n 0 0 100 100 re f", 25, 74, {0, 0, 0}},
        {"outside the rectangle clip", "20 20 10 10 re W n 0 0 100 100 re f", 35, 74, {255, 255, 255}},
        {"a line clip hides everything", "10 10 m 90 90 l W n 0 0 100 100 re f", 50, 49, {255, 255, 255}},
        {"an empty rectangle clip hides everything",
         "50 50 0 0 re W n 0 0 100 100 re f",
         50,
         49,
         {255, 255, 255}},
        {"the clip is restored by Q", "q 50 50 0 0 re W n Q 0 0 100 100 re f", 50, 49, {0, 0, 0}},
        {"zero-height re fills nothing", "10 50 80 0 re f 0 0 0 0 re f", 50, 49, {255, 255, 255}},
        // The stroke width scales with the matrix's area: a quarter turn
        // keeps a 10-unit line 10 units wide.
        {"quarter-turned wide stroke", "0 1 -1 0 100 0 cm 10 w 10 50 m 90 50 l S", 53, 50, {0, 0, 0}},
        {"quarter-turned wide stroke ends",
         "0 1 -1 0 100 0 cm 10 w 10 50 m 90 50 l S",
         57,
         50,
         {255, 255, 255}},
        // b closes the triangle and strokes three sides, B strokes two.
        {"b strokes the closing side", "1 1 0 rg 4 w 10 10 m 90 10 l 50 90 l b", 30, 49, {0, 0, 0}},
        {"B leaves it", "1 1 0 rg 4 w 10 10 m 90 10 l 50 90 l B", 33, 49, {255, 255, 0}},
        // After h, l draws on from the subpath's start.
        {"line after h starts at the start", "4 w 10 10 m 50 10 l 50 50 l h 90 90 l S", 70, 29, {0, 0, 0}},
        {"line after h leaves the last point",
         "4 w 10 10 m 50 10 l 50 50 l h 90 90 l S",
         70,
         49,
         {255, 255, 255}},
        {"line width restored by Q", "q 20 w Q 0 50 m 100 50 l S", 50, 47, {255, 255, 255}},
        {"miter join", "10 w 0 j 10 10 m 50 50 l 90 10 l S", 50, 44, {0, 0, 0}},
        {"bevel join cuts the tip", "10 w 2 j 10 10 m 50 50 l 90 10 l S", 50, 44, {255, 255, 255}},
        {"miter limit cuts the tip", "10 w 1.2 M 10 10 m 50 50 l 90 10 l S", 50, 44, {255, 255, 255}},
        {"square cap", "10 w 2 J 20 50 m 80 50 l S", 17, 49, {0, 0, 0}},
        {"butt cap", "10 w 20 50 m 80 50 l S", 17, 49, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        const std::string out = render(c.content);
        ASSERT_EQ(out.size(), 30000u) << c.what;
        EXPECT_EQ(At(out, 100, c.x, c.y), c.want) << c.what;
    }
}

TEST(PageRendererRules, StrokesArePaintedOnce) {
    const RenderBundle bundle = Bundle();
    // A translucent polyline: its vertices look like its segments.
    const std::string poly = RenderPageToRGB("/Half gs 12 w 1 J 1 j 10 10 m 50 80 l 90 10 l 10 40 l S", 100,
                                             100, 100, 100, bundle);
    ASSERT_EQ(poly.size(), 30000u);
    EXPECT_EQ(At(poly, 100, 50, 20), At(poly, 100, 30, 55));  // vertex and the middle of a segment
    EXPECT_EQ(At(poly, 100, 30, 55), (Px{128, 128, 128}));
    int darker = 0;
    for (int i = 0; i < 10000; ++i) darker += At(poly, 100, i % 100, i / 100).r < 127;
    EXPECT_EQ(darker, 0);
    // Zero-length dashes with round caps are dots; with butt caps nothing.
    const std::string dots =
        RenderPageToRGB("[0 10] 0 d 1 J 4 w 5 50 m 95 50 l S", 100, 100, 100, 100, bundle);
    ASSERT_EQ(dots.size(), 30000u);
    EXPECT_EQ(At(dots, 100, 5, 49), (Px{0, 0, 0}));
    EXPECT_EQ(At(dots, 100, 45, 49), (Px{0, 0, 0}));
    EXPECT_EQ(At(dots, 100, 50, 49), (Px{255, 255, 255}));
    EXPECT_EQ(Painted(dots, 100, 0, 0, 100, 100), Painted(dots, 100, 0, 45, 100, 55));
    EXPECT_GT(Painted(dots, 100, 0, 0, 100, 100), 10 * 9);
    EXPECT_EQ(RenderPageToRGB("[0 10] 0 d 4 w 5 50 m 95 50 l S", 100, 100, 100, 100, bundle),
              std::string(30000, '\xff'));
}

// Content that tries to break the renderer: each case must end and give a
// picture of the requested size.
TEST(PageRendererRules, HostileContentEnds) {
    RenderBundle bundle = Bundle();
    zorva::RForm self;
    self.Name = "Me";
    self.Content = "0 0 10 10 re f 0.5 0 0 0.5 5 5 cm /Me Do";
    self.BBox = {0, 0, 100, 100};
    bundle.Forms.push_back(self);
    std::string deep;
    for (int i = 0; i < 10000; ++i) deep += "q 1 0 0 1 0.001 0 cm 0 0 m 100 0 l 50 100 l W n ";
    deep += "0 0 100 100 re f";
    std::string edges = "0 0 m";
    for (int i = 0; i < 100000; ++i) {
        const double a = i * 2 * 3.14159265358979 / 100000;
        const double r = (i % 2) ? 40 : 45;
        edges +=
            " " + std::to_string(50 + r * std::cos(a)) + " " + std::to_string(50 + r * std::sin(a)) + " l";
    }
    edges += " h W n 0 0 100 100 re f";
    const std::vector<std::string> cases = {
        "Q Q Q 0 0 10 10 re f Q",
        "/Me Do",
        "1e308 0 0 1e308 0 0 cm 0 0 m 1 1 l S 0 0 5 5 re f",
        "1e308 0 0 1e308 0 0 cm 1e308 0 0 1e308 0 0 cm 0 0 0 0 0 0 cm 0 0 m 9 9 l 3 3 5 5 7 7 c f",
        "0 0 1e308 1e308 re f 1e308 w 0 0 m 10 10 l S 0 0 m 1e308 -1e308 1e308 1e308 -1e308 1e308 c S",
        "[0.0001 0.0001] 0 d 1 J 0 0 m 100 100 l S",
        "[1e308 1] 1e308 d 0 0 m 100 100 l S [-1 2] 0 d 0 0 m 10 10 l S",
        "1e-300 w 2 J 0 0 m 0 0 l S 1 J 50 50 m 50 50 l S",
        "0 0 m 10 10 l 20 ",
        "q BI /W 10 /H",
        "[1 2 (",
        "q 0 0 m 100 0 l 50 100 l W n /Me Do Q",
        deep,
        edges,
    };
    for (const std::string& c : cases) {
        const std::string out = RenderPageToRGB(c, 100, 100, 100, 100, bundle);
        EXPECT_EQ(out.size(), 30000u) << c.substr(0, 80);
    }
    // Saved states share the knockout backdrop: at 150 dpi on Letter it is
    // 76 MB, which 10,000 copies could never hold.
    RenderOptions ko;
    ko.knockout = true;
    std::string nested;
    for (int i = 0; i < 10000; ++i) nested += "q ";
    nested += "/Half gs 0 0 612 792 re f";
    EXPECT_EQ(RenderPageToRGB(nested, 612, 792, 1275, 1650, bundle, ko).size(), 1275u * 1650u * 3u);
    EXPECT_EQ(RenderPageToRGB(deep, 100, 100, 100, 100, bundle, ko).size(), 30000u);
    // The 100,000-edge star clip lets the fill through inside the star only.
    const std::string star = RenderPageToRGB(edges, 100, 100, 100, 100, bundle);
    EXPECT_EQ(At(star, 100, 50, 50), (Px{0, 0, 0}));
    EXPECT_EQ(At(star, 100, 2, 2), (Px{255, 255, 255}));
}

}  // namespace
