// Glyph bitmaps composited into the page: through clips of several runs a
// row, in opaque, translucent and blended paint, and the code-page reading
// of the shown bytes that picks the glyphs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/glyph_rasterizer.h"
#include "render/page_renderer.h"
#include "render/render_text.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"

namespace {

using testsupport::Picture;
using zorva::RenderBundle;
using zorva::RFont;

constexpr int kSize = 100;  // page units and output pixels alike

Picture Render(const std::string& content, const RenderBundle& bundle) {
    return testsupport::PictureFromRgb(kSize, kSize, zorva::RenderPageToRGB(content, kSize, kSize, kSize, kSize, bundle));
}

RenderBundle TextBundle() {
    RenderBundle b;
    RFont f;
    f.Name = "F";
    f.SingleByte = true;
    f.Family = "Arial";
    b.Fonts.push_back(f);
    zorva::RGState half;
    half.Name = "Half";
    half.FillAlpha = 0.5;
    b.GStates.push_back(half);
    zorva::RGState multiply;
    multiply.Name = "Mul";
    multiply.BlendMode = 12;  // Multiply
    b.GStates.push_back(multiply);
    return b;
}

// The clip of both rectangles below, whole output pixels each: column x,
// row y (from the top).
bool InClip(int x, int y) { return x < 30 || (x >= 45 && y >= 60); }

size_t Differing(const Picture& a, const Picture& b, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * kSize + static_cast<size_t>(x)) * 3;
    return a.rgb[i] != b.rgb[i] || a.rgb[i + 1] != b.rgb[i + 1] || a.rgb[i + 2] != b.rgb[i + 2];
}

// The clipped picture shows the plain text's pixels inside the clip and
// the backdrop (none) outside it, with ink on both sides of its edge.
template <class InClipFn>
void ExpectClipShowsPlainText(const Picture& plain, const Picture& clipped, const Picture& none,
                              InClipFn inClip) {
    size_t shownInk = 0, hiddenInk = 0, wrong = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const bool ink = Differing(plain, none, x, y) != 0;
            (inClip(x, y) ? shownInk : hiddenInk) += ink;
            wrong += Differing(clipped, inClip(x, y) ? plain : none, x, y);
        }
    }
    EXPECT_GT(shownInk, 100u);
    EXPECT_GT(hiddenInk, 100u);
    EXPECT_EQ(wrong, 0u);
}

// A clip of whole pixels shows each of them as the text draws it without
// the clip and hides the rest, whatever the paint; the clip has two runs on
// the rows the second rectangle reaches.
TEST(GlyphBlitTest, ClipOfSeveralRunsShowsWholePixelsAsUnclippedTextDrawsThem) {
    const RenderBundle bundle = TextBundle();
    const std::string backdrop = "0.9 0.8 0.6 rg 0 0 100 100 re f ";
    const std::string text = "BT /F 40 Tf 2 30 Td (Wg&) Tj ET";
    const struct {
        const char* name;
        std::string paint;
    } cases[] = {
        {"opaque", "0.2 0.4 0.8 rg "},
        {"translucent", "/Half gs 0.2 0.4 0.8 rg "},
        {"multiply", "/Mul gs 0.2 0.4 0.8 rg "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Picture plain = Render(backdrop + c.paint + text, bundle);
        const Picture clipped = Render(backdrop + "0 0 30 100 re 45 0 55 40 re W n " + c.paint + text, bundle);
        ExpectClipShowsPlainText(plain, clipped, Render(backdrop, bundle), InClip);
    }
}

// One rectangle of whole pixels cuts glyphs on every side (as a tile's
// edges do): each pixel it shows is the one the text draws without it,
// over white and over paint, at several pen fractions.
TEST(GlyphBlitTest, RectangleClipOnPixelEdgesShowsCutGlyphsAsUnclippedTextDrawsThem) {
    const RenderBundle bundle = TextBundle();
    // Columns 31..67, rows 37..77 from the top.
    auto inClip = [](int x, int y) { return x >= 31 && x < 68 && y >= 37 && y < 78; };
    const char* const backdrops[] = {"", "0.9 0.8 0.6 rg 0 0 100 100 re f "};
    const char* const paints[] = {"0.2 0.4 0.8 rg ", "/Half gs 0.2 0.4 0.8 rg ", "/Mul gs 0.2 0.4 0.8 rg "};
    const char* const pens[] = {"2 30", "2.37 30.71", "1.71 29.37"};
    for (const char* backdrop : backdrops) {
        for (const char* paint : paints) {
            for (const char* pen : pens) {
                SCOPED_TRACE(std::string(backdrop) + paint + pen);
                const std::string text = std::string("BT /F 40 Tf ") + pen + " Td (Wg&) Tj ET";
                const Picture plain = Render(backdrop + (paint + text), bundle);
                const Picture clipped = Render(backdrop + ("31 22 37 41 re W n " + (paint + text)), bundle);
                ExpectClipShowsPlainText(plain, clipped, Render(backdrop, bundle), inClip);
            }
        }
    }
}

// The code page as iconv and other converters read it: a byte it lacks
// (0x81, 0x8D) leaves the whole string to its bytes.
TEST(GlyphBlitTest, ShownBytesReadThroughCodePage1252) {
    const struct {
        std::string bytes;
        std::vector<uint32_t> codes;
    } cases[] = {
        {"", {}},
        {"A\x80 z", {0x41, 0x20AC, 0x20, 0x7A}},
        {"\x9f\xe9\x92", {0x178, 0xE9, 0x2019}},
        {"\x81\x80", {0x81, 0x80}},
        {"ab\x8d", {0x61, 0x62, 0x8D}},
    };
    for (const auto& c : cases) {
        std::vector<uint32_t> codes{7};
        zorva::DecodeCp1252Codes(c.bytes, codes);
        EXPECT_EQ(codes, c.codes) << testing::PrintToString(c.bytes);
    }
}

// A program of empty glyphs whose 'A' advances `advance` of a 1000-unit em.
std::string ProgramWithA(uint16_t advance) {
    testsupport::SfntBuilder b = testsupport::MinimalFont(2, testsupport::Format12Cmap(3, 1, {{0x41, 1}}));
    b.tables["hmtx"] = testsupport::HmtxTable({500, advance});
    return b.Build();
}

// A page's bundle reads its programs anew: a copy of an open program finds
// its face again and again, while another string of the same owner, length
// and hash never does, however often the copy was seen before.
TEST(GlyphBlitTest, CopiesOfAnOpenProgramKeepFindingItsFace) {
    struct Pair {
        std::string first, second;
    };
    const std::string tag = "copies of an open program";
    auto pair = std::make_shared<Pair>(Pair{ProgramWithA(510) + tag, ProgramWithA(770) + tag});
    ASSERT_EQ(pair->first.size(), pair->second.size());
    const zorva::FontProgram open = zorva::MakeFontProgram(pair->first);
    const zorva::FontProgram copy =
        zorva::MakeFontProgram(std::shared_ptr<const std::string>(pair, &pair->first));
    zorva::FontProgram other = zorva::MakeFontProgram(std::shared_ptr<const std::string>(pair, &pair->second));
    other.Hash = copy.Hash;
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(zorva::RasterizeGlyphByChar(open, 0x41, zorva::kNoRawCode, 100, 0).advance, 51 * 64);
        EXPECT_EQ(zorva::RasterizeGlyphByChar(copy, 0x41, zorva::kNoRawCode, 100, 0).advance, 51 * 64);
        EXPECT_EQ(zorva::FaceCachePrograms().front(), open.Bytes.get());
        EXPECT_EQ(zorva::RasterizeGlyphByChar(other, 0x41, zorva::kNoRawCode, 100, 0).advance, 77 * 64);
    }
}

}  // namespace
