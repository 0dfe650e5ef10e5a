// Text drawing of the page renderer on hand-made font records: outline
// glyphs, FreeType bitmaps of own, substitute and host programs, and Type 3
// glyph procedures. The page maps one unit to one output pixel, so expected
// ink positions follow from the glyph geometry.
#include "render/render_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <filesystem>
#include <string>
#include <vector>

#include "fonts/cid_to_unicode.h"
#include "fonts/cmap_predefined.h"
#include "fonts/substitute_fonts.h"
#include "render/page_renderer.h"
#include "render/substitute_programs.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;
using zorva::RenderBundle;
using zorva::RFont;
using zorva::RGlyphPt;

constexpr int kSize = 100;  // page units and output pixels alike

std::vector<RGlyphPt> Rect(float x0, float y0, float x1, float y1) {
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// "A" is a 500 x 700 box advancing 600; "B" the same box with a smaller one
// inside, turning the same way; the space advances 250.
RFont OutlineFont(size_t glyphs = 256) {
    RFont f;
    f.Name = "F";
    f.HasOutlines = true;
    f.Glyphs.assign(glyphs, {});
    f.Advances.assign(glyphs, 0);
    f.Glyphs[0x41] = {Rect(0, 0, 500, 700)};
    f.Glyphs[0x42] = {Rect(0, 0, 500, 700), Rect(200, 200, 300, 500)};
    f.Advances[0x41] = 600;
    f.Advances[0x42] = 600;
    f.Advances[0x20] = 250;
    return f;
}

// The same box as a Type 3 glyph.
RFont Type3Font(const std::string& procA = "0 0 500 700 re f") {
    RFont f;
    f.Name = "T";
    f.IsType3 = true;
    f.Type3Procs.assign(256, "");
    f.Type3Procs[0x41] = procA;
    f.FirstChar = 0x20;
    f.Widths.assign(0x22, 0);
    f.Widths[0] = 250;     // space
    f.Widths[0x21] = 600;  // A
    return f;
}

RFont SubstituteFont(const std::string& name, const std::string& family) {
    RFont f;
    f.Name = name;
    f.SingleByte = true;
    f.Family = family;
    return f;
}

RenderBundle Bundle() {
    RenderBundle b;
    b.Fonts = {OutlineFont(), Type3Font()};
    RFont wide = OutlineFont(300);
    wide.Name = "W";
    b.Fonts.push_back(wide);
    RFont vertical = OutlineFont(300);
    vertical.Name = "V";
    vertical.Vertical = true;
    b.Fonts.push_back(vertical);
    return b;
}

Picture Render(const std::string& content, const RenderBundle& bundle, int w = kSize, int h = kSize) {
    return testsupport::PictureFromRgb(w, h, zorva::RenderPageToRGB(content, w, h, w, h, bundle));
}

struct Box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; empty when x1 < x0
    bool operator==(const Box& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
    return os << "(" << b.x0 << "," << b.y0 << ")-(" << b.x1 << "," << b.y1 << ")";
}

// Pixels that are not white, within columns x0..x1.
Box InkBox(const Picture& p, int x0 = 0, int x1 = -1) {
    if (x1 < 0) x1 = p.width - 1;
    Box b{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; ++y) {
        for (int x = x0; x <= x1; ++x) {
            const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
            if (p.rgb[i] == 255 && p.rgb[i + 1] == 255 && p.rgb[i + 2] == 255) continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    }
    return b.x1 < 0 ? Box{} : b;
}

std::array<int, 3> At(const Picture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

// A box glyph at text position (x, y) with size 10 covers page x..x+5 and
// y..y+7, that is output columns x..x+4 and rows 100-y-7..100-y-1.
struct PlacementCase {
    const char* what;
    const char* content;
    Box ink;
};

TEST(RenderTextTest, OutlineAndType3GlyphsLandWhereTheTextStateSays) {
    const PlacementCase cases[] = {
        {"one glyph", "BT /F 10 Tf 10 20 Td (A) Tj ET", {10, 73, 14, 79}},
        {"two glyphs advance 6", "BT /F 10 Tf 10 20 Td (AA) Tj ET", {10, 73, 20, 79}},
        {"Tz 50 halves widths and advances", "BT /F 10 Tf 50 Tz 10 20 Td (AA) Tj ET", {10, 73, 15, 79}},
        {"Tz 0 keeps 50", "BT /F 10 Tf 50 Tz 0 Tz 10 20 Td (AA) Tj ET", {10, 73, 15, 79}},
        {"negative Tz keeps 50", "BT /F 10 Tf 50 Tz -20 Tz 10 20 Td (AA) Tj ET", {10, 73, 15, 79}},
        {"Tr 3 draws nothing but advances",
         "BT /F 10 Tf 10 20 Td 3 Tr (A) Tj 0 Tr (A) Tj ET",
         {16, 73, 20, 79}},
        {"Tr 7 draws nothing but advances",
         "BT /F 10 Tf 10 20 Td 7 Tr (A) Tj 0 Tr (A) Tj ET",
         {16, 73, 20, 79}},
        {"Tr 4 paints like 0", "BT /F 10 Tf 10 20 Td 4 Tr (A) Tj ET", {10, 73, 14, 79}},
        // The shift of 10 is scaled as the advances are: 13 + 5.
        {"TJ number is scaled by Tz", "BT /F 10 Tf 50 Tz 10 20 Td [(A) -1000 (A)] TJ ET", {10, 73, 20, 79}},
        {"TJ without strings still moves", "BT /F 10 Tf 10 20 Td [-1000] TJ (A) Tj ET", {20, 73, 24, 79}},
        {"empty strings draw and move nothing",
         "BT /F 10 Tf 10 20 Td () Tj [()] TJ (A) Tj ET",
         {10, 73, 14, 79}},
        {"Tc after every glyph", "BT /F 10 Tf 2 Tc 10 20 Td (AA) Tj ET", {10, 73, 22, 79}},
        {"Tc scaled by Tz", "BT /F 10 Tf 50 Tz 2 Tc 10 20 Td (AA) Tj ET", {10, 73, 16, 79}},
        {"Tw after the space", "BT /F 10 Tf 3 Tw 10 20 Td (A A) Tj ET", {10, 73, 26, 79}},
        {"Ts raises the baseline", "BT /F 10 Tf 5 Ts 10 20 Td (A) Tj ET", {10, 68, 14, 74}},
        {"Tr is restored by Q", "BT /F 10 Tf 10 20 Td q 3 Tr Q (A) Tj ET", {10, 73, 14, 79}},
        {"quote moves to the next line", "BT /F 10 Tf 12 TL 10 32 Td (A) ' ET", {10, 73, 14, 79}},
        // aw 2 is word spacing (no space shown), ac 1 character spacing.
        {"double quote", "BT /F 10 Tf 12 TL 10 40 Td 2 1 (AA) \" ET", {10, 65, 21, 71}},
        {"three bytes of a wide font are one glyph", "BT /W 10 Tf 10 20 Td <004142> Tj ET", {10, 73, 14, 79}},
        // Rotated a quarter turn: text x runs up the page, text y to the left.
        {"rotated run", "BT /F 10 Tf 0 1 -1 0 50 20 Tm (AA) Tj ET", {43, 69, 49, 79}},
        // Vertical: each glyph sits half its advance (3) left and 8.8 below
        // the pen, which moves down by 10.
        {"vertical font advances down", "BT /V 10 Tf 10 50 Td <00410041> Tj ET", {7, 51, 11, 68}},
        {"vertical TJ number moves down", "BT /V 10 Tf 10 60 Td [<0041> 1000 <0041>] TJ ET", {7, 41, 11, 68}},
        {"Type 3 glyphs", "BT /T 10 Tf 10 20 Td (AA) Tj ET", {10, 73, 20, 79}},
        {"Type 3 Tc", "BT /T 10 Tf 2 Tc 10 20 Td (AA) Tj ET", {10, 73, 22, 79}},
        {"Type 3 Ts", "BT /T 10 Tf 5 Ts 10 20 Td (A) Tj ET", {10, 68, 14, 74}},
        {"Type 3 TJ", "BT /T 10 Tf 10 20 Td [(A) -1000 (A)] TJ ET", {10, 73, 30, 79}},
    };
    const RenderBundle bundle = Bundle();
    for (const PlacementCase& c : cases) {
        const Picture p = Render(c.content, bundle);
        EXPECT_EQ(InkBox(p), c.ink) << c.what;
    }
}

// A wide outline font whose CMap decodes the shown bytes: the box glyph
// and the space sit at the CIDs of "A" and " ".
RFont CMapFont(const std::string& name, const char* cmap, uint32_t codeA, uint32_t codeSpace) {
    RFont f;
    f.Name = name;
    f.HasOutlines = true;
    EXPECT_TRUE(zorva::LoadPredefinedCMap(cmap, f.CMap)) << cmap;
    f.HasCMap = true;
    const int32_t a = zorva::CMapCodeToCID(f.CMap, codeA), space = zorva::CMapCodeToCID(f.CMap, codeSpace);
    EXPECT_GT(a, 0) << cmap;
    EXPECT_GT(space, 0) << cmap;
    const size_t n = std::max<size_t>(300, static_cast<size_t>(std::max(a, space)) + 1);
    f.Glyphs.assign(n, {});
    f.Advances.assign(n, 0);
    f.Glyphs[static_cast<size_t>(a)] = {Rect(0, 0, 500, 700)};
    f.Advances[static_cast<size_t>(a)] = 600;
    f.Advances[static_cast<size_t>(space)] = 250;
    return f;
}

TEST(RenderTextTest, WordSpacingFollowsOnlyTheOneByteSpace) {
    RenderBundle bundle;
    bundle.Fonts = {CMapFont("R", "90ms-RKSJ-H", 0x41, 0x20), CMapFont("U", "UniJIS-UCS2-H", 0x41, 0x20)};
    // A at 10, the space advances 6 + 2.5, word spacing 3 more where the
    // space is the single byte 32: the second A ends at 26.5 or 23.5.
    const PlacementCase cases[] = {
        {"one-byte space", "BT /R 10 Tf 3 Tw 10 20 Td <412041> Tj ET", {10, 73, 26, 79}},
        {"two-byte space", "BT /U 10 Tf 3 Tw 10 20 Td <004100200041> Tj ET", {10, 73, 23, 79}},
        {"one-byte space without Tw", "BT /R 10 Tf 10 20 Td <412041> Tj ET", {10, 73, 23, 79}},
    };
    for (const PlacementCase& c : cases) EXPECT_EQ(InkBox(Render(c.content, bundle)), c.ink) << c.what;
}

TEST(RenderTextTest, OutlineGlyphsFillByNonzeroInTheirColours) {
    const RenderBundle bundle = Bundle();
    // The inner box of B turns the same way as the outer one: no hole.
    const Picture filled = Render("BT /F 10 Tf 1 0 0 rg 10 20 Td (B) Tj ET", bundle);
    EXPECT_EQ(At(filled, 12, 76), (std::array<int, 3>{255, 0, 0}));
    // Stroke mode paints the outline in the stroke colour and leaves the
    // inside of the outer box empty.
    const Picture stroked = Render("3 w BT /F 30 Tf 0 0 1 RG 1 Tr 10 20 Td (A) Tj ET", bundle);
    EXPECT_EQ(At(stroked, 10, 69), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(At(stroked, 17, 69), (std::array<int, 3>{255, 255, 255}));
    // Fill and stroke: the inside in the fill colour, the edge in the stroke.
    const Picture both = Render("3 w BT /F 30 Tf 1 0 0 rg 0 0 1 RG 2 Tr 10 20 Td (A) Tj ET", bundle);
    EXPECT_EQ(At(both, 17, 69), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(At(both, 10, 69), (std::array<int, 3>{0, 0, 255}));
}

TEST(RenderTextTest, Type3EmptyProceduresAdvanceByTheirWidths) {
    RenderBundle bundle = Bundle();
    bundle.Fonts[1] = Type3Font("");
    // Two empty glyphs of width 600 at size 10: the next text starts 12 on.
    const Picture p = Render("BT /T 10 Tf 10 20 Td (AA) Tj /F 10 Tf (A) Tj ET", bundle);
    EXPECT_EQ(InkBox(p), (Box{22, 73, 26, 79}));
}

TEST(RenderTextTest, Type3NestingStopsAtTheLevelLimit) {
    // Each glyph of font Ti draws its box and shows the glyph of font Ti+1
    // 10 units further right, in its own glyph space: 24 levels fit on the
    // program stack, the 25th and deeper are dropped. A font showing
    // itself is drawn once: its box of 5 units, pixels 0 to 4.
    struct Case {
        bool self;
        Box ink;
    };
    for (const Case& c : {Case{false, Box{0, 73, 234, 79}}, Case{true, Box{0, 73, 4, 79}}}) {
        RenderBundle bundle;
        for (int i = 0; i < 30; ++i) {
            const std::string next = c.self ? "T0" : "T" + std::to_string(i + 1);
            RFont t = Type3Font("0 0 5 7 re f BT /" + next + " 1 Tf 10 0 Td (A) Tj ET");
            t.Name = "T" + std::to_string(i);
            t.FontMatrix = {1, 0, 0, 1, 0, 0};
            bundle.Fonts.push_back(t);
        }
        const Picture p = Render("BT /T0 1 Tf 0 20 Td (A) Tj ET", bundle, 300, kSize);
        EXPECT_EQ(InkBox(p), c.ink) << c.self;
        EXPECT_EQ(At(p, 0, 76), (std::array<int, 3>{0, 0, 0})) << c.self;
    }
}

TEST(RenderTextTest, SelfShowingType3GlyphsTerminate) {
    // One glyph showing itself, and one showing itself twice (which would
    // double the work at every level): both end, and the outer glyph shows.
    for (const char* proc :
         {"0 0 500 700 re f BT /T 1 Tf (A) Tj ET", "0 0 500 700 re f BT /T 1 Tf (AA) Tj ET",
          "0 0 500 700 re f BT /T 1000 Tf [(AAAA) 10 (AAAA)] TJ ET"}) {
        RenderBundle bundle;
        bundle.Fonts = {Type3Font(proc)};
        const Picture p = Render("BT /T 10 Tf 10 20 Td (A) Tj ET", bundle);
        ASSERT_EQ(p.rgb.size(), static_cast<size_t>(kSize * kSize * 3)) << proc;
        EXPECT_EQ(At(p, 12, 76), (std::array<int, 3>{0, 0, 0})) << proc;
    }
}

TEST(RenderTextTest, Type3PixelsDoNotDependOnTheLocale) {
    RenderBundle bundle = Bundle();
    // Glyph matrices with fractions in every number.
    const std::string content = "BT /T 10.5 Tf 0.9 0.2 -0.2 0.9 10.25 20.75 Tm (AA) Tj ET";
    const Picture plain = Render(content, bundle);
    ASSERT_NE(InkBox(plain).x1, -1);
    const std::string old = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && std::setlocale(LC_ALL, "de_DE.utf8") == nullptr)
        GTEST_SKIP() << "no comma-decimal locale";
    const Picture comma = Render(content, bundle);
    std::setlocale(LC_ALL, old.c_str());
    EXPECT_EQ(plain.rgb, comma.rgb);
}

TEST(RenderTextTest, SubstituteGlyphsSitAtTheirWidths) {
    // Wide widths spread the glyphs: each one's ink starts 30 pixels after
    // the one before, whatever the program's own advance.
    RenderBundle bundle;
    RFont f = SubstituteFont("S", "Arial");
    f.FirstChar = 73;  // I
    f.Widths = {1000};
    bundle.Fonts = {f};
    const Picture p = Render("BT /S 30 Tf 10 20 Td (III) Tj ET", bundle);
    const Box first = InkBox(p, 0, 35), second = InkBox(p, 36, 65), third = InkBox(p, 66, 99);
    ASSERT_NE(first.x1, -1);
    ASSERT_NE(second.x1, -1);
    ASSERT_NE(third.x1, -1);
    EXPECT_NEAR(second.x0 - first.x0, 30, 1);
    EXPECT_NEAR(third.x0 - second.x0, 30, 1);
    EXPECT_LT(first.x1, 36);
}

TEST(RenderTextTest, BitmapRunsPaintByRenderMode) {
    RenderBundle bundle;
    bundle.Fonts = {SubstituteFont("S", "Arial")};
    // Fill and stroke fills the glyphs and strokes their outlines over the
    // fill: both colours show.
    const Picture both = Render("BT /S 30 Tf 1 0 0 rg 0 0 1 RG 2 Tr 10 20 Td (HH) Tj ET", bundle);
    ASSERT_NE(InkBox(both).x1, -1);
    bool red = false, blue = false;
    for (size_t i = 0; i < both.rgb.size(); i += 3) {
        red = red || (both.rgb[i] == 255 && both.rgb[i + 1] == 0 && both.rgb[i + 2] == 0);
        blue = blue || (both.rgb[i] == 0 && both.rgb[i + 1] == 0 && both.rgb[i + 2] == 255);
    }
    EXPECT_TRUE(red);
    EXPECT_TRUE(blue);
    // Invisible text draws nothing; clipping modes paint like the others.
    EXPECT_EQ(InkBox(Render("BT /S 30 Tf 3 Tr 10 20 Td (HH) Tj ET", bundle)).x1, -1);
    EXPECT_EQ(Render("BT /S 30 Tf 4 Tr 10 20 Td (HH) Tj ET", bundle).rgb,
              Render("BT /S 30 Tf 10 20 Td (HH) Tj ET", bundle).rgb);
    // Tc moves the second glyph right by 10.
    const Box plain = InkBox(Render("BT /S 30 Tf 10 20 Td (HH) Tj ET", bundle));
    const Box spaced = InkBox(Render("BT /S 30 Tf 10 Tc 10 20 Td (HH) Tj ET", bundle));
    EXPECT_EQ(spaced.x0, plain.x0);
    EXPECT_NEAR(spaced.x1 - plain.x1, 10, 1);
}

TEST(RenderTextTest, RotatedBitmapRunsFollowTheBaseline) {
    RenderBundle bundle;
    bundle.Fonts = {SubstituteFont("S", "Arial")};
    // A quarter turn: the run goes up the page from (50, 10), its glyphs
    // standing on the left of the baseline.
    const Box b = InkBox(Render("BT /S 20 Tf 0 1 -1 0 50 10 Tm (HHH) Tj ET", bundle));
    ASSERT_NE(b.x1, -1);
    EXPECT_LE(b.x1, 50);
    EXPECT_GE(b.x0, 50 - 20);
    EXPECT_LE(b.y1, 90);
    EXPECT_GT(b.y1 - b.y0, 30);  // three glyphs stacked upward
}

// The glyph matrix takes the horizontal scaling, skew and sign of the
// text state: at Tz 50 the run's ink is half as wide, glyphs and advances
// alike; a skew of 0.5 moves the top of the glyphs right by half their
// height above the baseline.
TEST(RenderTextTest, BitmapRunsFollowHorizontalScalingAndSkew) {
    RenderBundle bundle;
    bundle.Fonts = {SubstituteFont("S", "Arial")};
    const Box plain = InkBox(Render("BT /S 30 Tf 10 20 Td (HHH) Tj ET", bundle));
    const Box half = InkBox(Render("BT /S 30 Tf 50 Tz 10 20 Td (HHH) Tj ET", bundle));
    ASSERT_NE(plain.x1, -1);
    ASSERT_NE(half.x1, -1);
    EXPECT_NEAR(half.x0 - 10, (plain.x0 - 10) / 2.0, 1);
    EXPECT_NEAR(half.x1 - half.x0, (plain.x1 - plain.x0) / 2.0, 1.5);
    EXPECT_EQ(half.y0, plain.y0);
    EXPECT_EQ(half.y1, plain.y1);
    // Text after a scaled run starts where the scaled advances end: three
    // 30-unit widths at Tz 50 move the pen by 45.
    RFont wide = SubstituteFont("W", "Arial");
    wide.FirstChar = 72;  // H
    wide.Widths = {1000};
    RenderBundle widths;
    widths.Fonts = {wide};
    const Box after = InkBox(Render("BT /W 30 Tf 50 Tz 10 20 Td (HHH) Tj 100 Tz (H) Tj ET", widths), 53, 99);
    const Box alone = InkBox(Render("BT /W 30 Tf 55 20 Td (H) Tj ET", widths));
    EXPECT_EQ(after, alone);

    const Box skewed = InkBox(Render("BT /S 30 Tf 1 0 0.5 1 10 20 Tm (HHH) Tj ET", bundle));
    ASSERT_NE(skewed.x1, -1);
    const double baseline = kSize - 20;  // rows from the top
    EXPECT_NEAR(skewed.x1 - plain.x1, 0.5 * (baseline - plain.y0), 1.5);
    EXPECT_NEAR(skewed.x0, plain.x0, 1);
    EXPECT_EQ(skewed.y0, plain.y0);

    // A negative size turns the glyph over the pen: it hangs below the
    // baseline and to its left.
    const Box over = InkBox(Render("BT /S -30 Tf 50 50 Td (H) Tj ET", bundle));
    ASSERT_NE(over.x1, -1);
    EXPECT_GE(over.y0, 49);
    EXPECT_GT(over.y1, 60);
    EXPECT_LE(over.x1, 50);
}

TEST(RenderTextTest, MissingFamiliesFallBackToTheirClass) {
    struct ClassCase {
        const char* family;
        const char* builtIn;
    };
    const ClassCase cases[] = {
        {"Georgia", "Times New Roman"},
        {"Cambria", "Times New Roman"},
        {"Palatino Linotype", "Times New Roman"},
        {"DejaVu Serif", "Times New Roman"},
        {"Verdana", "Arial"},
        {"Tahoma", "Arial"},
        {"Microsoft Sans Serif", "Arial"},
        {"NotoSansMono", "Courier New"},
        {"Lucida Console", "Courier New"},
        {"Consolas", "Courier New"},
        {"Unheard Of", "Arial"},
    };
    for (const ClassCase& c : cases) {
        EXPECT_EQ(zorva::SubstituteClassFamily(c.family), c.builtIn) << c.family;
        for (int32_t style = 0; style < 4; ++style) {
            // The built-in program: what is drawn when the host has no
            // program of the class's design.
            const zorva::SubstituteProgram sub = zorva::SubstituteProgramFor(c.family, style, false);
            EXPECT_FALSE(sub.rawCodes);
            EXPECT_EQ(sub.program.Bytes, zorva::EmbeddedFontProgramFor(c.builtIn, style))
                << c.family << style;
        }
    }
    // Families with their own built-in program keep it.
    EXPECT_EQ(zorva::SubstituteProgramFor("Calibri", 1).program.Bytes,
              zorva::EmbeddedFontProgramFor("Calibri", 1));
    // And a page in Georgia is the page in Times New Roman.
    RenderBundle georgia, times;
    georgia.Fonts = {SubstituteFont("S", "Georgia")};
    times.Fonts = {SubstituteFont("S", "Times New Roman")};
    const std::string content = "BT /S 24 Tf 5 40 Td (Gag) Tj ET";
    const Picture g = Render(content, georgia);
    EXPECT_NE(InkBox(g).x1, -1);
    EXPECT_EQ(g.rgb, Render(content, times).rgb);
}

bool HostHas(const char* path) { return std::filesystem::exists(path); }

// The standard Latin families, and those that fall back to them, draw with
// the host's programs of the same design: those in its font folders, as
// .otf or Type 1. The built-in program is the fallback (see above).
TEST(RenderTextTest, StandardFamiliesPreferTheHostProgramsOfTheirDesign) {
    struct Case {
        const char* family;
        int32_t style;
        const char* host;
    };
    const Case cases[] = {
        {"Helvetica", 0, "NimbusSans-Regular"},
        {"Arial", 1, "NimbusSans-Bold"},
        {"Helvetica-Oblique", 0, "NimbusSans-Italic"},
        {"Helvetica-BoldOblique", 0, "NimbusSans-BoldItalic"},
        {"Times-Roman", 0, "NimbusRoman-Regular"},
        {"Times New Roman", 1, "NimbusRoman-Bold"},
        {"Times-Italic", 0, "NimbusRoman-Italic"},
        {"Times-BoldItalic", 0, "NimbusRoman-BoldItalic"},
        {"Courier", 0, "NimbusMonoPS-Regular"},
        {"Courier-Bold", 0, "NimbusMonoPS-Bold"},
        {"Courier New", 2, "NimbusMonoPS-Italic"},
        {"Courier-BoldOblique", 0, "NimbusMonoPS-BoldItalic"},
        {"Georgia", 0, "NimbusRoman-Regular"},
        {"Verdana", 3, "NimbusSans-BoldItalic"},
        {"Calibri", 0, ""},
    };
    for (const Case& c : cases) {
        std::string resource = zorva::EmbeddedFontResName(c.family, c.style);
        if (resource.empty())
            resource = zorva::EmbeddedFontResName(zorva::SubstituteClassFamily(c.family), c.style);
        EXPECT_EQ(zorva::HostStandardFamily(resource), c.host) << c.family << " " << c.style;
        if (*c.host == 0) continue;
        const std::string otf = std::string("/usr/share/fonts/opentype/urw-base35/") + c.host + ".otf";
        const std::string t1 = std::string("/usr/share/fonts/type1/urw-base35/") + c.host + ".t1";
        if (!HostHas(otf.c_str())) continue;
        const zorva::SubstituteProgram sub = zorva::SubstituteProgramFor(c.family, c.style);
        ASSERT_FALSE(sub.program.Empty()) << c.family;
        EXPECT_FALSE(sub.rawCodes);
        const std::string& bytes = *sub.program.Bytes;
        EXPECT_TRUE(bytes == testsupport::ReadFile(otf) ||
                    (HostHas(t1.c_str()) && bytes == testsupport::ReadFile(t1)))
            << c.family << " " << c.style << " is not " << c.host;
    }
}

TEST(RenderTextTest, SymbolSetsDrawThroughHostPrograms) {
    if (!HostHas("/usr/share/fonts/opentype/urw-base35/StandardSymbolsPS.otf") ||
        !HostHas("/usr/share/fonts/opentype/urw-base35/D050000L.otf"))
        GTEST_SKIP() << "no host symbol fonts";
    for (const char* family : {"Symbol", "ZapfDingbats"}) {
        const zorva::SubstituteProgram sub = zorva::SubstituteProgramFor(family, 0);
        EXPECT_TRUE(sub.rawCodes) << family;
        ASSERT_FALSE(sub.program.Empty()) << family;
        RenderBundle bundle, arial;
        bundle.Fonts = {SubstituteFont("S", family)};
        arial.Fonts = {SubstituteFont("S", "Arial")};
        const std::string content = "BT /S 30 Tf 5 40 Td (abc) Tj ET";
        const Picture p = Render(content, bundle);
        EXPECT_NE(InkBox(p).x1, -1) << family;
        EXPECT_NE(p.rgb, Render(content, arial).rgb) << family;
    }
}

TEST(RenderTextTest, HostCIDFontsDrawCJKGlyphs) {
    if (!HostHas("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"))
        GTEST_SKIP() << "no host CJK font";
    RFont f;
    f.Name = "C";
    f.Family = "KozMinPr6N";
    f.HostCIDFont = true;
    ASSERT_TRUE(zorva::LoadPredefinedCMap("UniJIS-UCS2-H", f.CMap));
    f.HasCMap = true;
    ASSERT_TRUE(zorva::LoadCID2Unicode("Japan1", f.CIDToUnicode));
    f.HasCIDToUnicode = true;
    RenderBundle bundle;
    bundle.Fonts = {f};
    // U+65E5 U+672C: two ideographs, side by side.
    const Picture p = Render("BT /C 30 Tf 10 40 Td <65E5672C> Tj ET", bundle);
    const Box b = InkBox(p);
    ASSERT_NE(b.x1, -1);
    EXPECT_GT(b.x1 - b.x0, 40);
    EXPECT_GT(b.y1 - b.y0, 15);
    // Without the CID-to-Unicode map the glyphs are left out, never boxes.
    bundle.Fonts[0].HasCIDToUnicode = false;
    EXPECT_EQ(InkBox(Render("BT /C 30 Tf 10 40 Td <65E5672C> Tj ET", bundle)).x1, -1);
}

// A character the host CJK program has no glyph for is left out, not
// drawn as the program's empty-glyph box, and the text after it still
// shows.
TEST(RenderTextTest, HostCIDFontsLeaveOutCharactersWithoutAGlyph) {
    if (!HostHas("/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"))
        GTEST_SKIP() << "no host CJK font";
    RFont f;
    f.Name = "C";
    f.Family = "KozGoPr6N";
    f.HostCIDFont = true;
    // CID 1 is a private-use character, CID 2 an ideograph.
    ASSERT_TRUE(
        zorva::ParseCID2UnicodeText("2 beginbfchar <0001> <E000> <0002> <65E5> endbfchar", f.CIDToUnicode));
    f.HasCIDToUnicode = true;
    RenderBundle bundle;
    bundle.Fonts = {f};
    EXPECT_EQ(InkBox(Render("BT /C 30 Tf 10 40 Td <0001> Tj ET", bundle)).x1, -1);
    const Box both = InkBox(Render("BT /C 30 Tf 10 40 Td <00010002> Tj ET", bundle));
    const Box one = InkBox(Render("BT /C 30 Tf 10 40 Td <0002> Tj ET", bundle));
    ASSERT_NE(both.x1, -1);
    ASSERT_NE(one.x1, -1);
    EXPECT_GE(both.x0, one.x0 + 20);  // after the advance of the missing one
    EXPECT_EQ(both.x1 - both.x0, one.x1 - one.x0);
}

// A font whose own program is read by glyph index, writing vertically.
RFont VerticalProgramFont() {
    RFont f;
    f.Name = "G";
    f.HasProgram = true;
    f.Program = zorva::MakeFontProgram(zorva::EmbeddedFontProgramFor("Arial", 0));
    f.Vertical = true;
    return f;
}

TEST(RenderTextTest, VerticalGlyphIndexRunsGoDown) {
    RenderBundle bundle;
    bundle.Fonts = {VerticalProgramFont()};
    ASSERT_FALSE(bundle.Fonts[0].Program.Empty());
    // Glyph 36 twice at size 20: stacked one em apart below the pen, about
    // half an advance left of it.
    const Box b = InkBox(Render("BT /G 20 Tf 50 80 Td <00240024> Tj ET", bundle));
    ASSERT_NE(b.x1, -1);
    EXPECT_GE(b.x0, 50 - 20);
    EXPECT_LE(b.x1, 50 + 20);
    EXPECT_GE(b.y0, 100 - 80);
    EXPECT_GT(b.y1 - b.y0, 20);
}

TEST(RenderTextTest, HostileTextStateEndsWithAPicture) {
    RenderBundle bundle = Bundle();
    bundle.Fonts.push_back(SubstituteFont("S", "Arial"));
    bundle.Fonts.push_back(VerticalProgramFont());
    const char* contents[] = {
        "BT /S 1e30 Tf (A) Tj ET",
        "BT /F 1e30 Tf (AB) Tj ET",
        "BT /T 1e300 Tf (AA) Tj ET",
        "BT /G 1e30 Tf <0024> Tj ET",
        "BT /S 10 Tf 1e300 0 0 1e300 0 0 Tm (AAA) Tj ET",
        "BT /S 10 Tf 1e300 1e300 1e300 1e300 1e300 1e300 Tm (AAA) Tj ET",
        "BT /S -10 Tf 10 20 Td (A) Tj ET",
        "BT /S 10 Tf 0 0 0 0 0 0 Tm (A) Tj ET",
        "BT /S 10 Tf 1e308 Tc 1e308 Tw (A A A) Tj ET",
        "BT /F 10 Tf 1e308 Tc 1e308 Ts (A A A) Tj ET",
        "BT /X 10 Tf 10 20 Td (A) Tj ET",
        "BT Tf (A) Tj ET",
        "BT /S 10 Tf 99 Tr (A) Tj -5 Tr (A) Tj 1e300 Tr (A) Tj ET",
        "BT /S 10 Tf [(A) [1 2] /N (B) << >> 1e308] TJ ET",
        "BT /V 10 Tf <00> Tj /G 10 Tf <00> Tj /W 10 Tf <41> Tj ET",
        "BT /G 10 Tf 1e308 Tc <00240024> Tj ET",
        "Tj TJ ' \" BT /F 10 Tf ' \" ET",
    };
    for (const char* content : contents) {
        const Picture p = Render(content, bundle);
        EXPECT_EQ(p.rgb.size(), static_cast<size_t>(kSize * kSize * 3)) << content;
    }
}

// Text state judged by two independent readers: a Type 3 font of two box
// glyphs (B with a box inside that turns the same way) shown through
// skewed and rotated text matrices with character spacing, rise and TJ.
TEST(RenderTextTest, Type3TextMeetsTheFidelityRule) {
    const std::string procA = "600 0 d0 0 0 500 700 re f";
    const std::string procB = "600 0 d0 0 0 500 700 re 200 200 100 300 re f";
    const char* cases[] = {
        "BT /T3 24 Tf 1 0 0.2 1 20 100 Tm 3 Tc (AAB) Tj 0 -40 Td 6 Ts (A) Tj [(A) -500 (B)] TJ ET",
        "1 0 0 rg BT /T3 30 Tf 0.8 0.6 -0.6 0.8 150 20 Tm (ABA) Tj ET",
        "0 0 1 rg BT /T3 12 Tf 14 TL 10 130 Td (AB AB) Tj 4 Tw (AB AB) ' 2 1 (BA) \" ET",
    };
    RenderBundle bundle;
    RFont t;
    t.Name = "T3";
    t.IsType3 = true;
    t.Type3Procs.assign(256, "");
    t.Type3Procs['A'] = procA;
    t.Type3Procs['B'] = procB;
    t.FirstChar = 32;
    t.Widths.assign(35, 0);
    t.Widths[0] = 250;
    t.Widths['A' - 32] = 600;
    t.Widths['B' - 32] = 600;
    bundle.Fonts = {t};
    constexpr int kW = 450, kH = 300;  // 216 x 144 at 150 dpi
    for (const char* content : cases) {
        SCOPED_TRACE(content);
        const std::string pdf = testsupport::BuildPdf({
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 216 144] /Contents 4 0 R "
            "/Resources << /Font << /T3 5 0 R >> >> >>",
            testsupport::StreamObj("", content),
            "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 500 700] /FontMatrix [0.001 0 0 0.001 0 0] "
            "/CharProcs << /A 6 0 R /B 7 0 R >> /Encoding << /Type /Encoding /Differences [65 /A /B] >> "
            "/FirstChar 32 /LastChar 66 /Widths [250 " +
                [] {
                    std::string zeros;
                    for (int i = 33; i < 65; ++i) zeros += "0 ";
                    return zeros;
                }() +
                "600 600] /Resources << >> >>",
            testsupport::StreamObj("", procA),
            testsupport::StreamObj("", procB),
        });
        testsupport::TempDir dir;
        const std::string file = dir.Path("text.pdf");
        testsupport::WriteFile(file, pdf);
        Picture mutool, poppler;
        ASSERT_TRUE(testsupport::RenderPageMutool(file, 1, 150, mutool));
        ASSERT_TRUE(testsupport::RenderPagePoppler(file, 1, 150, poppler));
        const Picture ours =
            testsupport::PictureFromRgb(kW, kH, zorva::RenderPageToRGB(content, 216, 144, kW, kH, bundle));
        std::string why;
        EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << why;
    }
}

}  // namespace
