// The loader's view of real font programs against FreeType's, and its
// handling of character maps and damaged programs.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fonts/freetype_oracle.h"
#include "fonts/tt_font.h"
#include "fonts/tt_subset.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"
#include "text/program_fonts.h"

namespace {

using namespace zorva;
using testsupport::FtFace;
namespace fs = std::filesystem;

// A directory that cannot be opened sets ec and gives an empty range, so its fonts drop out
// without an exception. The two single files at the end are listed without a look at the disk.
std::vector<std::string> HostFontFiles() {
    std::vector<std::string> files;
    for (const char* dir : {"/usr/share/fonts/truetype/liberation2", "/usr/share/fonts/truetype/crosextra"}) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(dir, ec)) files.push_back(e.path().string());
    }
    files.push_back("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
    // Code points above U+FFFF through a format 12 subtable.
    files.push_back("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return files;
}

// A collection of one face around a single-font program: table offsets
// move by the 16-byte collection header.
std::string AsCollection(const std::string& font) {
    // The header is four 32-bit fields: tag, version, face count and the first face's offset. They
    // take 16 bytes, so the face starts at 16, the value the last one holds.
    std::string out = "ttcf";
    testsupport::Put32(out, 0x00010000);
    testsupport::Put32(out, 1);
    testsupport::Put32(out, 16);
    std::string moved = font;
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
    // extend its sign into the upper bits.
    const uint32_t tables = (static_cast<uint8_t>(font[4]) << 8) | static_cast<uint8_t>(font[5]);
    for (uint32_t i = 0; i < tables; ++i) {
        // Records of 16 bytes follow the 12-byte header, and the table offset sits 8 bytes into
        // each, so the first is at byte 20 and the second at 36.
        const size_t at = 12 + 16 * i + 8;
        uint32_t off = 0;
        for (int k = 0; k < 4; ++k) off = (off << 8) | static_cast<uint8_t>(font[at + k]);
        std::string patched;
        // Table offsets count from the start of the whole file, not of the face, hence the added
        // header size.
        testsupport::Put32(patched, off + 16);
        moved.replace(at, 4, patched);
    }
    return out + moved;
}

// A failed ASSERT returns from this helper only, so a caller looping over fonts still goes on to
// the next one.
void ExpectAgreesWithFreeType(const std::string& program, const std::string& label) {
    SCOPED_TRACE(label);
    ZorvaTTFont font;
    ASSERT_TRUE(LoadTTFontFromMemory(program, font));
    FtFace face(program);
    ASSERT_TRUE(face);
    EXPECT_EQ(font.unitsPerEm, face->units_per_EM);
    EXPECT_EQ(font.numGlyphs, face->num_glyphs);
    // The raw hhea table is the reference because FreeType may take the face's own ascender and
    // descender from OS/2 instead.
    const auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(face.get(), FT_SFNT_HHEA));
    ASSERT_NE(hhea, nullptr);
    EXPECT_EQ(font.ascender, hhea->Ascender);
    EXPECT_EQ(font.descender, hhea->Descender);
    EXPECT_EQ(font.lineGap, hhea->Line_Gap);
    EXPECT_EQ(font.advanceWidthMax, hhea->advance_Width_Max);
    EXPECT_EQ(LowBytes(font.psName), FT_Get_Postscript_Name(face.get()));
    for (uint32_t g = 0; g < font.numGlyphs; ++g)
        ASSERT_EQ(GetGlyphAdvance(font, static_cast<uint16_t>(g)), face.Advance(g)) << "glyph " << g;
    // Character lookups and the walk below use the active charmap, so the choice must come before
    // them.
    ASSERT_EQ(FT_Select_Charmap(face.get(), FT_ENCODING_UNICODE), 0);
    // The loop stops at U+FFFE. U+FFFF is not compared, being the code that closes the last
    // segment of a format 4 subtable.
    for (uint32_t c = 0; c < 0xFFFF; ++c)
        ASSERT_EQ(GetCharGlyphID(font, static_cast<uint16_t>(c)), FT_Get_Char_Index(face.get(), c))
            << "U+" << c;
    // FreeType reports the end of the map by setting glyph to 0. The code cannot serve as the end
    // mark, since 0 is a valid code.
    FT_UInt glyph = 0;
    for (FT_ULong c = FT_Get_First_Char(face.get(), &glyph); glyph != 0;
         c = FT_Get_Next_Char(face.get(), c, &glyph))
        if (c > 0xFFFF) {
            ASSERT_EQ(GetCodePointGlyphID(font, static_cast<uint32_t>(c)), glyph) << "U+" << c;
        }
    for (const ZorvaKernPair& pair : font.kernPairs) {
        // Unscaled kerning comes back in font units, so the face needs no size set and kern.x
        // compares directly with the loader's value.
        FT_Vector kern{};
        ASSERT_EQ(FT_Get_Kerning(face.get(), pair.left, pair.right, FT_KERNING_UNSCALED, &kern), 0);
        ASSERT_EQ(GetKerningTTF(font, pair.left, pair.right), kern.x);
    }
    // Pairs outside the table are 0 for both.
    FT_Vector none{};
    FT_Get_Kerning(face.get(), 0, 0, FT_KERNING_UNSCALED, &none);
    EXPECT_EQ(GetKerningTTF(font, 0, 0), none.x);
}

TEST(SfntLoader, AgreesWithFreeTypeOnHostFonts) {
    const std::vector<std::string> files = HostFontFiles();
    ASSERT_GE(files.size(), 2u);
    for (const std::string& path : files) ExpectAgreesWithFreeType(testsupport::ReadFile(path), path);
}

// Loader and FreeType both read the wrapped bytes, so a table offset taken relative to the face
// would break the agreement.
TEST(SfntLoader, CollectionYieldsItsFirstFace) {
    const std::string font =
        testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    ExpectAgreesWithFreeType(AsCollection(font), "collection");
}

TEST(SfntLoader, CmapSubtablesBeyondTheWindowsBmpOne) {
    // Format 12 only, under Windows full Unicode and under the Unicode
    // platform: characters inside and outside the BMP reach their glyphs.
    for (uint16_t platform : {3, 0}) {
        // Encoding 10 is full Unicode on the Windows platform (3), and 4 is the full repertoire on
        // the Unicode platform (0).
        const uint16_t encoding = platform == 3 ? 10 : 4;
        const std::string program =
            testsupport::MinimalFont(4,
                                     testsupport::Format12Cmap(platform, encoding, {{0x41, 1}, {0x1F600, 3}}))
                .Build();
        ZorvaTTFont font;
        ASSERT_TRUE(LoadTTFontFromMemory(program, font));
        EXPECT_EQ(GetCharGlyphID(font, 0x41), 1);
        EXPECT_EQ(GetCodePointGlyphID(font, 0x1F600), 3);
        // The two UTF-16 units form one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The
        // width must be one advance, that of glyph 3, and not the sum for two separate units.
        EXPECT_EQ(CalcTextWidthTTW(font, u"\xD83D\xDE00", 1000), GetGlyphAdvance(font, 3));
        FtFace face(program);
        ASSERT_TRUE(face);
        EXPECT_EQ(FT_Get_Char_Index(face.get(), 0x1F600), 3u);
    }
}

// Scaling divides by unitsPerEm, so a zero kept from head would spread into later width
// calculations.
TEST(SfntLoader, UnitsPerEmZeroLoadsAsThousand) {
    auto b = testsupport::MinimalFont(2, testsupport::Format12Cmap(3, 10, {{0x41, 1}}));
    b.tables["head"] = testsupport::HeadTable(0);
    ZorvaTTFont font;
    ASSERT_TRUE(LoadTTFontFromMemory(b.Build(), font));
    EXPECT_EQ(font.unitsPerEm, 1000);
}

// Damaged copies of a real program: refused, or read without leaving the
// data (the sanitizer build checks the latter).
TEST(SfntLoader, DamagedProgramsAreRefusedOrReadInBounds) {
    const std::string good =
        testsupport::ReadFile("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    // Each call starts from a fresh copy of the good program, so damage never adds up. The
    // replacement has the length of what it covers, which leaves all other offsets valid.
    auto patched = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct Case {
        const char* name;
        std::string program;
        // False demands a refusal. True demands nothing: the load may go either way, and only its
        // consistency and memory use are checked.
        bool loads;
    };
    // The explicit length keeps the closing zero byte. As a big-endian offset this is 0xFFFFFF00,
    // where adding a length of 0x100 wraps to 0 in 32 bits, so a bounds check on a 32-bit sum
    // would pass.
    const std::string far("\xFF\xFF\xFF\x00", 4);
    // Eleven bytes are one short of the 12-byte header. Forty hold the header, one whole record
    // (up to 28) and 12 bytes of the next. The collection case points its first face at
    // 0xFFFFFF00.
    std::vector<Case> cases = {
        {"eleven bytes", good.substr(0, 11), false},
        {"directory cut", good.substr(0, 40), false},
        {"tables cut after the directory", good.substr(0, 12 + 16 * 20), false},
        {"unknown version", patched(0, "wOFF"), false},
        {"collection offset past end", "ttcf" + std::string(8, '\0') + far + good, false},
    };
    // Every directory record's offset moved past the end in turn.
    const uint32_t tables = (static_cast<uint8_t>(good[4]) << 8) | static_cast<uint8_t>(good[5]);
    for (uint32_t i = 0; i < tables; ++i)
        cases.push_back({"table offset past end", patched(12 + 16 * i + 8, far), true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZorvaTTFont font;
        const bool loaded = LoadTTFontFromMemory(c.program, font);
        if (!c.loads) {
            EXPECT_FALSE(loaded);
        }
        // The flag in the font must match the return value, whether the damage was fatal or not.
        EXPECT_EQ(loaded, font.loaded);
        // The subsetters meet the same damage, with the glyphs of a line.
        std::vector<uint16_t> map;
        // The list is deliberately simple input for both subsetters, but it is not sorted: 3
        // follows 68.
        const std::vector<uint16_t> glyphs{0, 36, 68, 3, 1000};
        const std::string plain = SubsetTrueTypeFont(c.program, glyphs);
        const std::string compact = SubsetTrueTypeFontCompact(c.program, glyphs, map);
        if (!c.loads) {
            // Refusal shows as an empty result, and the compact form must leave no partial glyph
            // map behind either.
            EXPECT_TRUE(plain.empty());
            EXPECT_TRUE(compact.empty());
            EXPECT_TRUE(map.empty());
        }
    }
    // Huge glyph counts with short metrics: the count is kept, reads stay
    // within hmtx.
    auto b = testsupport::MinimalFont(3, testsupport::Format12Cmap(3, 10, {{0x41, 2}}));
    // Only maxp is replaced, so the program claims 65,535 glyphs while its other tables were built
    // for three.
    b.tables["maxp"] = testsupport::MaxpTable(0xFFFF);
    ZorvaTTFont font;
    ASSERT_TRUE(LoadTTFontFromMemory(b.Build(), font));
    EXPECT_EQ(font.advances.size(), 0xFFFFu);
    // 0xFFFE is the highest glyph ID under that count. It takes the advance of glyph 2, the last
    // one the builder was given.
    EXPECT_EQ(GetGlyphAdvance(font, 0xFFFE), GetGlyphAdvance(font, 2));
    // loca no longer covers the glyphs: nothing to cut.
    std::vector<uint16_t> map;
    EXPECT_TRUE(SubsetTrueTypeFont(b.Build(), {2}).empty());
    EXPECT_TRUE(SubsetTrueTypeFontCompact(b.Build(), {2}, map).empty());
}

TEST(SfntLoader, FreeDropsProgramButKeepsNames) {
    ZorvaTTFont font;
    ASSERT_TRUE(LoadTTFont("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", font));
    // The name is copied before the release, so the later comparison does not depend on what
    // FreeTTFont does to the font.
    const std::u16string name = font.psName;
    FreeTTFont(font);
    EXPECT_FALSE(font.loaded);
    EXPECT_TRUE(font.program.empty());
    EXPECT_EQ(font.psName, name);
    EXPECT_FALSE(LoadTTFont("/nonexistent/font.ttf", font));
}

}  // namespace
