// Arabic shaping through the fonts' own substitution tables. The expected
// glyphs are named by fontTools from the same font: one font names its forms
// after the Unicode presentation forms, the other with form suffixes.

#include "fonts/arabic_shaping.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fonts/sfnt_bytes.h"
#include "fonts/tt_font.h"
#include "support/oracle.h"

namespace {

using namespace zorva;

// The tests that read the next two fonts skip when a file comes back empty, while the Latin one
// has to load.
const char kNaskh[] = "/usr/share/fonts/truetype/noto/NotoNaskhArabic-Regular.ttf";
const char kAmiri[] = "/usr/share/fonts/opentype/fonts-hosny-amiri/Amiri-Regular.ttf";
const char kLatin[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Glyph names in glyph id order, one per output line, so a name's index in the vector is the id
// that ArabicShapeRun returns.
std::vector<std::string> GlyphNames(const char* path) {
    const auto r = testsupport::RunTool({"/usr/bin/python3", "-c",
                                         "import sys\nfrom fontTools.ttLib import TTFont\n"
                                         "print('\\n'.join(TTFont(sys.argv[1]).getGlyphOrder()))",
                                         path});
    std::vector<std::string> names;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) names.push_back(line);
    return names;
}

// "name/source/span" per output glyph, or "unshaped".
std::string Shape(const ZorvaTTFont& font, const std::vector<std::string>& order, std::u16string_view text) {
    std::vector<uint16_t> units(text.begin(), text.end()), glyphs, sources, spans;
    const int count = ArabicShapeRun(font, units, glyphs, sources, &spans);
    // The output arrays are at least as long as the input even when nothing is shaped, so these
    // checks come before the early return. Only the first count entries are results.
    EXPECT_GE(glyphs.size(), units.size());
    EXPECT_GE(sources.size(), units.size());
    if (count == 0) return "unshaped";
    std::ostringstream out;
    for (int i = 0; i < count; ++i) {
        // The hex setting sticks to the stream, so it applies to the span as well as the source.
        // An id beyond the name list prints as "?" instead of indexing past its end.
        out << (i ? " " : "") << (glyphs[i] < order.size() ? order[glyphs[i]] : "?") << "/" << std::hex
            << sources[i] << "/" << spans[i];
    }
    return out.str();
}

// One text with the string Shape must give for it in each font. In "uniFE91/628/1" the glyph
// uniFE91 stands for one character, U+0628.
struct Case {
    const char* what;
    std::u16string text;
    const char* naskh;
    const char* amiri;
};

TEST(ArabicShaping, FormsAndLigaturesInTwoFonts) {
    const std::vector<Case> cases = {
        {"beh yeh teh", u"\u0628\u064A\u062A", "uniFE91/628/1 uniFEF4/64a/1 uniFE96/62a/1",
         "uni0628.init_High/628/1 uni064A.medi_High/64a/1 uni062A.fina/62a/1"},
        // Both fonts join lam and alef through lookups in context.
        {"lam alef", u"\u0644\u0627", "uniFEDF.rlig/644/1 uniFE8E.rlig/627/1",
         "uni0644.init_LamAlfIsol/644/1 uni0627.fina_LamAlfIsol/627/1"},
        {"alef beh stay isolated", u"\u0627\u0628", "unshaped", "unshaped"},
        {"a mark keeps the joining", u"\u0628\u064E\u0628", "uniFE91/628/1 uni064E/64e/1 uniFE90/628/1",
         "uni0628.init/628/1 uni064E/64e/1 uni0628.fina/628/1"},
        {"tatweel joins only forward", u"\u0628\u0640\u0628", "uni0628/628/1 uni0640/640/1 uniFE90/628/1",
         "uni0628/628/1 uni0640/640/1 uni0628.fina/628/1"},
        {"empty run", u"", "unshaped", "unshaped"},
    };
    for (const char* path : {kNaskh, kAmiri}) {
        const std::string program = testsupport::ReadFile(path);
        const std::vector<std::string> order = GlyphNames(path);
        // Skipping leaves the whole test, so a missing first font also leaves the second
        // unchecked. Fewer than 100 names means that the script did not deliver the glyph order.
        if (program.empty() || order.size() < 100) GTEST_SKIP() << path << " or fontTools missing";
        ZorvaTTFont font;
        ASSERT_TRUE(LoadTTFontFromMemory(program, font));
        for (const Case& c : cases)
            EXPECT_EQ(Shape(font, order, c.text), path == kNaskh ? c.naskh : c.amiri)
                << path << ": " << c.what;
    }
}

TEST(ArabicShaping, FontsWithoutUsableSubstitutionsAreUnshaped) {
    ZorvaTTFont latin;
    ASSERT_TRUE(LoadTTFontFromMemory(testsupport::ReadFile(kLatin), latin));
    std::vector<uint16_t> units = {0x0628, 0x064A, 0x062A}, glyphs, sources;
    EXPECT_EQ(ArabicShapeRun(latin, units, glyphs, sources), 0);
    EXPECT_EQ(ArabicShapeRun(ZorvaTTFont{}, units, glyphs, sources), 0);
    // A run that returns 0 still leaves glyphs sized to the three input units.
    EXPECT_EQ(glyphs.size(), 3u);
}

// First and last code points of five Arabic blocks, then code points adjoining those blocks and a
// Latin letter.
TEST(ArabicShaping, ScriptRanges) {
    for (uint16_t u : {0x0600, 0x06FF, 0x0750, 0x077F, 0x08A0, 0x08FF, 0xFB50, 0xFDFF, 0xFE70, 0xFEFF})
        EXPECT_TRUE(IsArabicScriptCP(u)) << std::hex << u;
    for (uint16_t u : {0x05FF, 0x0700, 0x0780, 0x089F, 0x0900, 0xFB4F, 0xFE00, 0xFE6F, 0xFF00, 0x0041})
        EXPECT_FALSE(IsArabicScriptCP(u)) << std::hex << u;
}

TEST(ArabicShaping, CoverageTables) {
    // Format 1 with three glyphs: 5, 9, 7. The length is passed because the bytes contain zeros.
    // The list is out of order on purpose of the lookup: 7 must be found at index 2, which a
    // binary search would miss.
    const std::string format1("\0\1\0\3\0\5\0\x09\0\x07", 10);
    // Format 2 with two ranges: glyphs 10 to 12 starting at index 0, and glyph 20 alone at index
    // 3. Glyph 11 gives 0 + (11 - 10) = 1, and 13 falls between the ranges.
    const std::string format2("\0\2\0\2\0\x0A\0\x0C\0\0\0\x14\0\x14\0\3", 16);
    EXPECT_EQ(CovIdx(format1, 5), 0);
    EXPECT_EQ(CovIdx(format1, 7), 2);
    EXPECT_EQ(CovIdx(format1, 6), -1);
    EXPECT_EQ(CovIdx(format2, 11), 1);
    EXPECT_EQ(CovIdx(format2, 20), 3);
    EXPECT_EQ(CovIdx(format2, 13), -1);
    EXPECT_EQ(CovIdx(std::string("\0\3\0\1\0\5", 6), 5), -1);
    EXPECT_EQ(CovIdx(format1.substr(0, 7), 7), -1);  // array runs past the table
}

// Damaged substitution tables: nothing reads outside the program (the
// sanitizer build proves it).
TEST(ArabicShaping, DamagedTablesStayInBounds) {
    const std::string program = testsupport::ReadFile(kNaskh);
    if (program.empty()) GTEST_SKIP() << kNaskh << " missing";
    const SfntTable gsub = FindSfntTable(SfntBytes(program), 0, SfntTag("GSUB"));
    ASSERT_TRUE(gsub.Present());
    ZorvaTTFont font;
    // The font is loaded before any damage, so the loader never sees the broken bytes. The offset
    // found in program is used on font.program, which must therefore hold the same bytes in the
    // same places.
    ASSERT_TRUE(LoadTTFontFromMemory(program, font));
    const std::vector<uint16_t> units = {0x0644, 0x0627, 0x0020, 0x0628, 0x064E, 0x064A, 0x0640, 0x062A};
    // A fixed seed makes each run damage the same bytes, so a failure can be repeated.
    uint32_t seed = 99;
    for (int copy = 0; copy < 40; ++copy) {
        ZorvaTTFont damaged = font;
        // Early copies hit the headers and lists, later ones anywhere.
        const uint32_t span = copy < 20 ? 64 : gsub.length;
        for (int k = 0; k < 8; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The position comes from the bits above the lowest eight, the new value from the top
            // eight.
            damaged.program[gsub.offset + (seed >> 8) % span] = static_cast<char>(seed >> 24);
        }
        // Every fifth copy, from copy 4 to copy 39, is also cut off somewhere inside the
        // substitution table, so offsets and counts can point past the end of the program.
        if (copy % 5 == 4) damaged.program.resize(gsub.offset + (seed >> 4) % gsub.length);
        std::vector<uint16_t> glyphs, sources;
        (void)ArabicShapeRun(damaged, units, glyphs, sources);
    }
}

}  // namespace
