// Character-map repair and family renaming: the rebuilt programs are read
// back by fontTools and FreeType, never by the code that wrote them.

#include "fonts/sfnt_repair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "fonts/freetype_oracle.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"

namespace {

using namespace zorva;
using testsupport::Put16;
using testsupport::Put32;

// The tests that read this font skip themselves when it is missing or empty.
const char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Whole-program checksum, as a reader verifying head's adjustment sums it.
uint32_t WholeSum(const std::string& p) {
    // The unsigned sum wraps modulo 2^32, as the format defines its checksums. Over a whole
    // program with a correct head adjustment it comes to 0xB1B0AFBA, the value the tests expect
    // after each rebuild.
    uint32_t sum = 0;
    for (size_t i = 0; i < p.size(); i += 4) {
        uint32_t w = 0;
        // A last word cut short is filled with zero bytes on the right: a fifth and final byte of
        // 0x01 counts as 0x01000000.
        for (size_t k = 0; k < 4; ++k)
            w = (w << 8) | (i + k < p.size() ? static_cast<uint8_t>(p[i + k]) : 0u);
        sum += w;
    }
    return sum;
}

// fontTools' view of a program: one line per cmap subtable
// ("platform encoding format code:gid ...") and the name table's family.
std::string FontToolsView(const std::string& program) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("f.ttf");
    testsupport::WriteFile(path, program);
    // Each cmap line shows the four lowest codes in hex with decimal glyph IDs, then the number of
    // mappings. A two-entry Macintosh map thus reads "1 0 0 41:36 42:37 2". The slice on keys()
    // drops fontTools' GlyphOrder entry, which is not a table.
    const auto r = testsupport::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
         "if 'cmap' in f:\n"
         "  for t in f['cmap'].tables:\n"
         "    print(t.platformID, t.platEncID, t.format, ' '.join('%x:%d' % (c, f.getGlyphID(n)) for c, n in "
         "sorted(t.cmap.items())[:4]), len(t.cmap))\n"
         "print('family', f['name'].getDebugName(1))\n"
         "print('tables', ' '.join(f.keys()[1:]))",
         path});
    // A failed run comes back as text and not as an assertion, so the caller's search misses and
    // the tool's output appears in its failure message.
    return r.status == 0 ? r.output : "fontTools failed: " + r.output;
}

// The import fails if either Python or the module is missing, and the tests then skip instead of
// failing.
bool HaveFontTools() {
    return testsupport::RunTool({"/usr/bin/python3", "-c", "import fontTools"}).status == 0;
}

// The length 262 is the 6-byte header plus one glyph byte for each of 256 codes. Codes must
// therefore lie in 0 to 255 and glyph IDs must fit a byte. Codes not listed keep glyph 0, which
// means unmapped.
std::string Format0Subtable(const std::vector<std::pair<int, int>>& map) {
    std::string s;
    Put16(s, 0);
    Put16(s, 262);
    Put16(s, 0);
    std::string codes(256, '\0');
    for (const auto& [code, glyph] : map) codes[code] = static_cast<char>(glyph);
    return s + codes;
}

// The subtable starts at 12: 4 bytes of version and record count, then a single 8-byte record. The
// offset counts from the start of the cmap table.
std::string OneSubtableCmap(uint16_t platform, uint16_t encoding, const std::string& sub) {
    std::string t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, platform);
    Put16(t, encoding);
    Put32(t, 12);
    return t + sub;
}

TEST(EnsureTTFCmap, BuildsAWindowsMapFromAMacintoshMap) {
    if (!HaveFontTools()) GTEST_SKIP() << "fontTools unavailable";
    // Forty glyphs make 36 and 37 valid targets for the codes of A and B.
    const std::string in =
        testsupport::MinimalFont(40, OneSubtableCmap(1, 0, Format0Subtable({{65, 36}, {66, 37}}))).Build();
    EXPECT_FALSE(TTFHasWinUnicodeCmap(in));
    const std::string out = EnsureTTFCmap(in);
    ASSERT_NE(out, in);
    // Adding a map changes table contents and offsets, so this holds only if head's adjustment was
    // computed again for the finished program.
    EXPECT_EQ(WholeSum(out), 0xB1B0AFBAu);
    // Codes at U+F000 + code make a symbol map, (3,0), not a Unicode one.
    EXPECT_FALSE(TTFHasWinUnicodeCmap(out));
    const std::string view = FontToolsView(out);
    // The Macintosh map must survive the repair with its mappings intact, next to the new one.
    EXPECT_NE(view.find("1 0 0 41:36 42:37 2\n"), std::string::npos) << view;
    // Code 65 is 0x41 and moves to 0xF041 with the same glyph, 36.
    EXPECT_NE(view.find("3 0 4 f041:36 f042:37 2\n"), std::string::npos) << view;
    testsupport::FtFace face(out);
    ASSERT_TRUE(face);
    // FreeType offers this encoding only if it accepts the new (3,0) subtable, and the lookup
    // below needs it to be the active map.
    ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_MS_SYMBOL), 0);
    EXPECT_EQ(FT_Get_Char_Index(face.get(), 0xF042), 37u);
}

// A program without a cmap gets one through which every glyph has a code:
// U+F000 + g for the first 4,095 glyphs, codes from U+0000 for the rest.
TEST(EnsureTTFCmap, AddsAMapReachingEveryGlyphWhenThereIsNone) {
    if (!HaveFontTools()) GTEST_SKIP() << "fontTools unavailable";
    // The codes probe both sides of each boundary, with glyph 0 for an unmapped code. With 500
    // glyphs the last is 0xF000 + 499 = 0xF1F3. With 5,000, glyph 4094 lands on 0xFFFE. Glyph 4095
    // would need 0xFFFF, the code that ends a format 4 map, so it starts again at 0, and the last
    // glyph sits at 4999 - 4095 = 904.
    const struct {
        uint16_t glyphs;
        const char* fontTools;  // fontTools leaves out the mapping to glyph 0
        std::vector<std::pair<FT_ULong, FT_UInt>> codes;
    } cases[] = {
        {500,
         "3 0 4 f001:1 f002:2 f003:3 f004:4 499\n",
         {{0xF0DF, 223}, {0xF0E0, 224}, {0xF1F3, 499}, {0xF1F4, 0}}},
        {5000,
         "3 0 4 0:4095 1:4096 2:4097 3:4098 4999\n",
         {{0xFFFE, 4094}, {0, 4095}, {904, 4999}, {905, 0}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyphs);
        testsupport::SfntBuilder b = testsupport::MinimalFont(c.glyphs, "");
        // The entry is erased, not left empty, so the directory has no cmap record at all.
        b.tables.erase("cmap");
        const std::string in = b.Build();
        const std::string out = EnsureTTFCmap(in);
        EXPECT_EQ(WholeSum(out), 0xB1B0AFBAu);
        // Byte 5 is the low byte of the table count, enough for these small directories.
        EXPECT_EQ(static_cast<uint8_t>(out[5]), static_cast<uint8_t>(in[5]) + 1);
        const std::string view = FontToolsView(out);
        EXPECT_NE(view.find(c.fontTools), std::string::npos) << view;
        testsupport::FtFace face(out);
        ASSERT_TRUE(face);
        ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_MS_SYMBOL), 0);
        for (const auto& [code, glyph] : c.codes)
            EXPECT_EQ(FT_Get_Char_Index(face.get(), code), glyph) << code;
        // Every glyph but 0 is reached by some code.
        std::vector<bool> reached(c.glyphs, false);
        // FreeType's walk gives glyph 0 only as its end mark, so that entry of reached stays false
        // and the count below starts after it.
        FT_UInt glyph = 0;
        for (FT_ULong code = FT_Get_First_Char(face.get(), &glyph); glyph != 0;
             code = FT_Get_Next_Char(face.get(), code, &glyph))
            if (glyph < c.glyphs) reached[glyph] = true;
        EXPECT_EQ(std::count(reached.begin() + 1, reached.end(), false), 0);
        // cmap takes its sorted place in the directory.
        for (size_t i = 1; i < static_cast<uint8_t>(out[5]); ++i)
            EXPECT_LT(out.substr(12 + 16 * (i - 1), 4), out.substr(12 + 16 * i, 4));
    }
}

// Each program must come back byte for byte, so a caller can tell from equality that nothing was
// done.
TEST(EnsureTTFCmap, LeavesWhatItCannotOrNeedNotRepair) {
    const std::string symbolMap = OneSubtableCmap(3, 0, Format0Subtable({{65, 3}}));
    // The Macintosh map here is of the repairable kind, so the missing table alone is what stops
    // the repair. The same holds for the program without head.
    testsupport::SfntBuilder noMaxp =
        testsupport::MinimalFont(10, OneSubtableCmap(1, 0, Format0Subtable({{65, 3}})));
    noMaxp.tables.erase("maxp");
    testsupport::SfntBuilder noHead =
        testsupport::MinimalFont(10, OneSubtableCmap(1, 0, Format0Subtable({{65, 3}})));
    noHead.tables.erase("head");
    // This cmap is four bytes, version 0 and no records. It is left alone, unlike an absent cmap,
    // for which a map is built.
    std::string noRecords;
    Put16(noRecords, 0);
    Put16(noRecords, 0);
    const std::vector<std::tuple<const char*, std::string>> cases = {
        {"symbol map only", testsupport::MinimalFont(10, symbolMap).Build()},
        {"format 12 only",
         testsupport::MinimalFont(10, testsupport::Format12Cmap(0, 4, {{0x41, 3}})).Build()},
        {"no maxp", noMaxp.Build()},
        {"no head", noHead.Build()},
        {"cmap without records", testsupport::MinimalFont(10, noRecords).Build()},
        {"too short", "OTTO"},
    };
    for (const auto& [what, program] : cases) EXPECT_EQ(EnsureTTFCmap(program), program) << what;
    // A symbol map does not count as a Unicode one, yet the program was left unchanged above. A
    // false answer here therefore does not mean that EnsureTTFCmap will alter the program.
    EXPECT_FALSE(TTFHasWinUnicodeCmap(std::get<1>(cases[0])));
}

// A real font stripped to its Macintosh map by fontTools, repaired here,
// then read by fontTools and FreeType.
TEST(EnsureTTFCmap, RepairsARealFont) {
    if (!HaveFontTools() || testsupport::ReadFile(kSans).empty()) GTEST_SKIP() << "fontTools or font missing";
    testsupport::TempDir dir;
    const std::string mac = dir.Path("mac.ttf");
    // The script keeps the platform 1 subtables only and saves to the second path, which gives a
    // real program in need of repair.
    const auto r = testsupport::RunTool(
        {"/usr/bin/python3", "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
         "f['cmap'].tables=[t for t in f['cmap'].tables if t.platformID==1]\nf.save(sys.argv[2])",
         kSans, mac});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string in = testsupport::ReadFile(mac);
    // Checking the untouched font first shows that the stripping, and not the font itself,
    // accounts for the false answer that follows.
    EXPECT_TRUE(TTFHasWinUnicodeCmap(testsupport::ReadFile(kSans)));
    EXPECT_FALSE(TTFHasWinUnicodeCmap(in));
    const std::string out = EnsureTTFCmap(in);
    EXPECT_EQ(WholeSum(out), 0xB1B0AFBAu);
    testsupport::FtFace face(out), original(testsupport::ReadFile(kSans));
    ASSERT_TRUE(face);
    ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_MS_SYMBOL), 0);
    // The original face is read through the Unicode map FreeType selects on opening. A has code
    // 0x41 in both Mac Roman and Unicode, so 0xF041 must reach the same glyph.
    EXPECT_EQ(FT_Get_Char_Index(face.get(), 0xF041), FT_Get_Char_Index(original.get(), 'A'));
    // The repair must carry the name table over as well.
    EXPECT_NE(FontToolsView(out).find("family Liberation Sans"), std::string::npos);
}

TEST(RetagTTFFamily, PrefixesTheNamesReadersShow) {
    if (!HaveFontTools() || testsupport::ReadFile(kSans).empty()) GTEST_SKIP() << "fontTools or font missing";
    const std::string in = testsupport::ReadFile(kSans);
    // The tag goes in front of the name with a plus sign, the form PDF uses for subset fonts.
    const std::string out = RetagTTFFamily(in, "ABCDEF");
    EXPECT_EQ(WholeSum(out), 0xB1B0AFBAu);
    testsupport::FtFace face(out);
    ASSERT_TRUE(face);
    EXPECT_STREQ(face->family_name, "ABCDEF+Liberation Sans");
    EXPECT_STREQ(FT_Get_Postscript_Name(face.get()), "ABCDEF+LiberationSans");
    // The name table is replaced, not added, so the table count stays the same.
    EXPECT_EQ(static_cast<uint8_t>(out[5]), static_cast<uint8_t>(in[5]));
    // The caller guards against a second prefix; the function itself adds one.
    EXPECT_NE(FontToolsView(RetagTTFFamily(out, "ABCDEF")).find("family ABCDEF+ABCDEF+Liberation Sans"),
              std::string::npos);
}

TEST(RetagTTFFamily, KeepsOnlyTheNamesItUnderstands) {
    if (!HaveFontTools()) GTEST_SKIP() << "fontTools unavailable";
    testsupport::SfntBuilder b = testsupport::MinimalFont(3, OneSubtableCmap(1, 0, Format0Subtable({})));
    // One record for each name ID from 0 to 6 shows which are dropped, kept or prefixed.
    b.tables["name"] = testsupport::NameTable({{0, "c"},
                                               {1, "Fam"},
                                               {2, "Regular"},
                                               {3, "uid"},
                                               {4, "Fam Regular"},
                                               {5, "1.0"},
                                               {6, "Fam-Regular"}});
    const std::string out = RetagTTFFamily(b.Build(), "QWERTY");
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("f.ttf"), out);
    const auto r =
        testsupport::RunTool({"/usr/bin/python3", "-c",
                              "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                              "print(';'.join('%d=%s' % (n.nameID, n.toUnicode()) for n in f['name'].names))",
                              dir.Path("f.ttf")});
    EXPECT_EQ(r.output, "1=QWERTY+Fam;2=Regular;3=uid;4=QWERTY+Fam Regular;6=QWERTY+Fam-Regular\n");

    // Only German records, or a format-1 name table: nothing to rename.
    std::string german = testsupport::NameTable({{1, "Fam"}});
    german[8] = 0x04, german[9] = 0x07;
    std::string format1 = testsupport::NameTable({{1, "Fam"}});
    // The format is a big-endian 16-bit field at the start of the table, so setting its second
    // byte turns 0 into 1.
    format1[1] = 1;
    for (const std::string& name : {german, format1}) {
        b.tables["name"] = name;
        const std::string program = b.Build();
        EXPECT_EQ(RetagTTFFamily(program, "QWERTY"), program);
    }
    // Four bytes cannot hold the 12-byte header, and such input is returned as it came, not as an
    // empty string.
    EXPECT_EQ(RetagTTFFamily("tiny", "QWERTY"), "tiny");
}

}  // namespace
