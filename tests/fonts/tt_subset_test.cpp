// Subset programs judged by FreeType against the full program.

#include "fonts/tt_subset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fonts/freetype_oracle.h"
#include "fonts/tt_font.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"

namespace {

using namespace zorva;
using testsupport::FtFace;

const char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

std::vector<uint16_t> GlyphsOf(const ZorvaTTFont& font, std::u16string_view text) {
    std::vector<uint16_t> glyphs;
    for (char16_t c : text) glyphs.push_back(GetCharGlyphID(font, c));
    std::sort(glyphs.begin(), glyphs.end());
    glyphs.erase(std::unique(glyphs.begin(), glyphs.end()), glyphs.end());
    return glyphs;
}

long PointCount(const FtFace& face, FT_UInt glyph) {
    if (FT_Load_Glyph(face.get(), glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return -1;
    return face->glyph->outline.n_points;
}

TEST(SubsetTag, KnownTags) {
    EXPECT_EQ(MakeSubsetTag({}), "DWGLPH");
    EXPECT_EQ(MakeSubsetTag({0}), "LSWKYF");
    EXPECT_EQ(MakeSubsetTag({0, 3, 4}), "EAKPUH");
    EXPECT_EQ(MakeSubsetTagFromBytes("abc"), "HHUDKS");
}

// Both subsetters keep every used glyph with its outline and advance; the
// accented capitals are composites, so their parts must come along.
TEST(TrueTypeSubset, UsedGlyphsSurviveWithTheirAdvances) {
    const std::string full = testsupport::ReadFile(kSans);
    ZorvaTTFont font;
    ASSERT_TRUE(LoadTTFontFromMemory(full, font));
    FtFace fullFace(full);
    ASSERT_TRUE(fullFace);
    const std::vector<uint16_t> glyphs = GlyphsOf(font, u"Hello, wide world \u00C1\u00C9\u00D6 \u03A9\u0416");

    const std::string plain = SubsetTrueTypeFont(full, glyphs);
    FtFace plainFace(plain);
    ASSERT_TRUE(plainFace);
    std::vector<uint16_t> map;
    const std::string compact = SubsetTrueTypeFontCompact(full, glyphs, map);
    FtFace compactFace(compact);
    ASSERT_TRUE(compactFace);
    ASSERT_EQ(map.size(), font.numGlyphs);
    for (uint16_t g : glyphs) {
        SCOPED_TRACE(g);
        EXPECT_EQ(plainFace.Advance(g), fullFace.Advance(g));
        EXPECT_EQ(PointCount(plainFace, g), PointCount(fullFace, g));
        ASSERT_NE(map[g], 0);
        EXPECT_EQ(compactFace.Advance(map[g]), fullFace.Advance(g));
        EXPECT_EQ(PointCount(compactFace, map[g]), PointCount(fullFace, g));
    }
    // The tagged names are what a reader sees.
    EXPECT_EQ(std::string(FT_Get_Postscript_Name(compactFace.get())),
              MakeSubsetTag(glyphs) + "+" + FT_Get_Postscript_Name(fullFace.get()));
}

// The embedded (compact) subset of one line; the id-keeping subset carries
// the full metrics and maps by design.
TEST(TrueTypeSubset, OneLineSubsetIsSmall) {
    const std::string full = testsupport::ReadFile(kSans);
    ZorvaTTFont font;
    ASSERT_TRUE(LoadTTFontFromMemory(full, font));
    const std::vector<uint16_t> glyphs = GlyphsOf(font, u"The quick brown fox jumps over the lazy dog.");
    std::vector<uint16_t> map;
    const std::string compact = SubsetTrueTypeFontCompact(full, glyphs, map);
    ASSERT_FALSE(compact.empty());
    EXPECT_LT(compact.size() * 10, full.size());
}

TEST(TrueTypeSubset, RefusesWhatItCannotCut) {
    const std::string full = testsupport::ReadFile(kSans);
    std::vector<uint16_t> map{1};
    const std::string otto =
        testsupport::ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
    EXPECT_TRUE(SubsetTrueTypeFont(otto, {1}).empty());
    EXPECT_TRUE(SubsetTrueTypeFontCompact(otto, {1}, map).empty());
    EXPECT_TRUE(map.empty());
    EXPECT_TRUE(SubsetTrueTypeFont(full.substr(0, 11), {}).empty());
    EXPECT_TRUE(SubsetTrueTypeFont(full.substr(0, full.size() / 2), {}).empty());
}

// A composite whose component records would run past its own end: the
// walk stops at the glyph's end instead of reading the next glyph's bytes
// as further components.
TEST(TrueTypeSubset, CompositeWalkStaysInsideTheGlyph) {
    std::string composite;
    for (uint32_t v : {0xFFFFu, 0u, 0u, 0u, 0u}) testsupport::Put16(composite, v);  // header
    testsupport::Put16(composite, 0x0020);  // MORE_COMPONENTS, byte arguments
    testsupport::Put16(composite, 2);       // component glyph 2
    std::string next;                       // glyph 2: bytes that read like a component naming glyph 3
    testsupport::Put16(next, 0);
    testsupport::Put16(next, 3);
    next += std::string(6, '\0');
    const auto [glyf, loca] = testsupport::GlyfLoca({"", composite, next, std::string(12, '\x01')});
    auto b = testsupport::MinimalFont(4, testsupport::Format12Cmap(3, 10, {{0x41, 1}}));
    b.tables["glyf"] = glyf;
    b.tables["loca"] = loca;
    std::vector<uint16_t> map;
    const std::string compact = SubsetTrueTypeFontCompact(b.Build(), {1}, map);
    ASSERT_EQ(map.size(), 4u);
    EXPECT_NE(map[2], 0);  // the real component
    EXPECT_EQ(map[3], 0);  // not pulled in through the next glyph's bytes
}

// Every kept glyph has a code in the subset's own map, FreeType judging:
// U+F000 onward for the first 4,095, codes from U+0000 for the rest.
TEST(TrueTypeSubset, CompactMapReachesEveryGlyphAndKeepsAllMetrics) {
    const struct {
        const char* path;
        uint16_t kept;  // glyphs 1..kept, besides .notdef
    } cases[] = {{kSans, 300}, {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 5000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string full = testsupport::ReadFile(c.path);
        std::vector<uint16_t> glyphs;
        for (uint16_t g = 1; g <= c.kept; ++g) glyphs.push_back(g);
        std::vector<uint16_t> map;
        const std::string compact = SubsetTrueTypeFontCompact(full, glyphs, map);
        FtFace face(compact);
        ASSERT_TRUE(face);
        ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_MS_SYMBOL), 0);
        ZorvaTTFont sub;
        ASSERT_TRUE(LoadTTFontFromMemory(compact, sub));
        EXPECT_EQ(sub.numHMetrics, sub.numGlyphs);
        ASSERT_GT(sub.numGlyphs, c.kept);  // composites pull in their components
        for (uint32_t g = 0; g < sub.numGlyphs; ++g) {
            const uint32_t code = g < 4095 ? 0xF000 + g : g - 4095;
            ASSERT_EQ(FT_Get_Char_Index(face.get(), code), g) << code;
        }
        EXPECT_EQ(FT_Get_Char_Index(face.get(), 0xF000 + std::min<uint32_t>(sub.numGlyphs, 4095)), 0u);
    }
}

}  // namespace
