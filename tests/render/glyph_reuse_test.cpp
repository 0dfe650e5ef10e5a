// Glyphs drawn again from what an earlier draw kept: the per-pixel sums
// kept with a glyph, and the glyphs a thread drew last. Whatever is reused,
// the page comes out byte for byte as the glyph drawn afresh through a clip
// that is no rectangle, which sums every pixel as it goes.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "render/glyph_rasterizer.h"
#include "render/page_renderer.h"

namespace {

using zorva::RenderBundle;
using zorva::RFont;

constexpr int kSize = 120;

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RFont ProgramFont(const std::string& path) {
    RFont f;
    f.Name = "P";
    f.HasProgram = true;
    f.SingleByte = true;
    f.Program = zorva::MakeFontProgram(ReadFile(path));
    return f;
}

std::string Render(const std::string& content, const RenderBundle& bundle) {
    return zorva::RenderPageToRGB(content, kSize, kSize, kSize, kSize, bundle);
}

// Lines of text at pen fractions of a quarter pixel apart, in opaque and
// translucent paint, and a rotated run.
std::string TextLines(const std::string& clip) {
    std::string content = clip;
    const char* const starts[] = {"4 100", "4.25 86", "4.5 72", "4.75 58", "5.1 44"};
    for (const char* at : starts)
        content += std::string("BT /P 11 Tf 0.2 0.3 0.6 rg ") + at + " Td (Reused AVAV) Tj ET\n";
    content += "BT /P 9 Tf 0 0 0 rg 0.9 0.3 -0.3 0.9 20 10 Tm (turned text) Tj ET\n";
    content += "/GS gs BT /P 14 Tf 0.8 0 0 rg 3.3 26 Td (see through) Tj ET\n";
    return content;
}

RenderBundle Bundle(const std::string& path) {
    RenderBundle bundle;
    bundle.Fonts = {ProgramFont(path)};
    zorva::RGState gs;
    gs.Name = "GS";
    gs.FillAlpha = 0.5;
    bundle.GStates.push_back(gs);
    return bundle;
}

// A pentagon far around the text: nothing is cut off, but the clip is not
// a rectangle.
const char* const kWideClip = "1 1 m 119 1 l 119 118 l 60 119.5 l 1 118 l h W n\n";

TEST(GlyphReuse, KeptGlyphsDrawAsGlyphsSummedAfresh) {
    const RenderBundle bundle = Bundle("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_FALSE(bundle.Fonts[0].Program.Empty());
    zorva::ClearGlyphCache();
    const std::string first = Render(TextLines(""), bundle);
    ASSERT_FALSE(first.empty());
    ASSERT_NE(first, std::string(first.size(), '\xff'));
    EXPECT_EQ(Render(TextLines(""), bundle), first);
    EXPECT_EQ(Render(TextLines(kWideClip), bundle), first);
    zorva::ClearGlyphCache();
    EXPECT_EQ(Render(TextLines(kWideClip), bundle), first);
    EXPECT_EQ(Render(TextLines(""), bundle), first);
}

// Threads drawing the same new glyphs at once share what the first of them
// keeps, and all draw the same page.
TEST(GlyphReuse, ThreadsDrawingTheSameGlyphsAgree) {
    const RenderBundle bundle = Bundle("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    ASSERT_FALSE(bundle.Fonts[0].Program.Empty());
    const std::string expected = Render(TextLines(kWideClip), bundle);
    zorva::ClearGlyphCache();
    std::vector<std::string> pages(4);
    std::vector<std::thread> threads;
    for (std::string& page : pages) threads.emplace_back([&] { page = Render(TextLines(""), bundle); });
    for (std::thread& t : threads) t.join();
    for (const std::string& page : pages) EXPECT_EQ(page, expected);
}

// A program dropped and another drawn in its place never gets the first
// one's glyphs, though the same text asks for the same glyphs of both.
TEST(GlyphReuse, AnotherProgramNeverGetsTheGlyphsOfOneBefore) {
    const std::string serif = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
    const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    const std::string serifPage = Render(TextLines(kWideClip), Bundle(serif));
    zorva::ClearGlyphCache();
    const std::string sansPage = Render(TextLines(""), Bundle(sans));
    ASSERT_NE(sansPage, serifPage);
    EXPECT_EQ(Render(TextLines(""), Bundle(serif)), serifPage);
    EXPECT_EQ(Render(TextLines(""), Bundle(sans)), sansPage);
}

}  // namespace
