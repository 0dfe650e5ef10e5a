// Glyphs of in-memory font programs through FreeType and the shared face
// cache: charmap choice, pixel sizes, rotation and general transforms,
// glyph indices and design advances, 1-bit and 8-bit output,
// the cache's order and its keys, hostile programs, and the kept glyphs.

#include "render/glyph_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "foundation/glyph_settings.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"
#include "zorva/pdf.h"

namespace {

using namespace zorva;
using testsupport::Format12Cmap;
using testsupport::HmtxTable;
using testsupport::MinimalFont;

// A program of empty glyphs whose advances are given in a 1000-unit em, so
// an advance at a pixel size follows from the table alone.
std::string ProgramWithAdvances(const std::string& cmap, const std::vector<uint16_t>& advances) {
    testsupport::SfntBuilder b = MinimalFont(static_cast<uint16_t>(advances.size()), cmap);
    b.tables["hmtx"] = HmtxTable(advances);
    if (cmap.empty()) b.tables.erase("cmap");
    return b.Build();
}

// Advances 500 + 10 g, so glyph g is 50 + g pixels wide at a 100-pixel em.
std::string ProgramWithCmap(const std::string& cmap) {
    return ProgramWithAdvances(cmap, {500, 510, 520, 530, 540, 550});
}

// Restores 8-bit coverage whatever a test did to the switch.
struct SoftGlyphsOn {
    ~SoftGlyphsOn() { SetSoftGlyphRendering(true); }
};

// Every field, pixels included.
::testing::AssertionResult SameGlyph(const FtGlyphBitmap& a, const FtGlyphBitmap& b) {
    if (a.ok == b.ok && a.width == b.width && a.rows == b.rows && a.left == b.left && a.top == b.top &&
        a.advance == b.advance && a.pixels == b.pixels)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "glyphs differ: " << a.width << "x" << a.rows << " at " << a.left << "," << a.top << " adv "
           << a.advance << " ok " << a.ok << " vs " << b.width << "x" << b.rows << " at " << b.left << ","
           << b.top << " adv " << b.advance << " ok " << b.ok;
}

const char* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(GlyphRasterizer, CharacterRuleFollowsTheChosenCharmap) {
    struct Case {
        const char* what;
        std::string cmap;
        uint32_t u;
        uint32_t r;
        int glyph;  // expected glyph, seen through its advance
    };
    const std::string unicode = Format12Cmap(3, 1, {{0x41, 3}, {0x20AC, 4}});
    const std::vector<Case> cases = {
        {"unicode: u decides", unicode, 0x41, 0x99, 3},
        {"unicode: no raw code means u", unicode, 0x20AC, kNoRawCode, 4},
        {"unicode: unmapped gives glyph 0", unicode, 0x42, kNoRawCode, 0},
        // A symbolic font's codes at F0xx under a Unicode label, as other
        // producers write them: mutool and pdftoppm both draw these glyphs.
        {"unicode: a symbolic code at F0xx", Format12Cmap(3, 1, {{0xF041, 4}}), 0x41, 0x41, 4},
        {"symbol: raw code in the F0xx area", Format12Cmap(3, 0, {{0x41, 5}, {0xF041, 4}}), 0x2022, 0x41, 4},
        {"symbol: raw code as is when F0xx is absent", Format12Cmap(3, 0, {{0x41, 5}}), 0x2022, 0x41, 5},
        {"symbol: only the low byte goes to F0xx", Format12Cmap(3, 0, {{0xF041, 4}}), 0x41, 0x141, 4},
        {"roman: raw code decides", Format12Cmap(1, 0, {{0x41, 2}, {0x42, 3}}), 0x42, 0x41, 2},
        {"roman: u when the raw code is unmapped", Format12Cmap(1, 0, {{0x41, 2}}), 0x41, 0x80, 2},
        {"no charmap: glyph 0 for everything", "", 0x41, 0x41, 0},
    };
    for (const Case& c : cases) {
        const FontProgram program = MakeFontProgram(ProgramWithCmap(c.cmap));
        const FtGlyphBitmap glyph = RasterizeGlyphByChar(program, c.u, c.r, 100, 0);
        ASSERT_TRUE(glyph.ok) << c.what;
        EXPECT_EQ(glyph.advance, (50 + c.glyph) * 64) << c.what;
        // Empty glyphs, as a space: ok with nothing to paint.
        EXPECT_EQ(glyph.width, 0) << c.what;
        EXPECT_EQ(glyph.rows, 0) << c.what;
        EXPECT_TRUE(glyph.pixels.empty()) << c.what;
    }
}

// A run measures byte by byte through Windows-1252: 0x80 is the euro sign.
TEST(GlyphRasterizer, RunAdvanceReadsBytesAsWindows1252) {
    const FontProgram program =
        MakeFontProgram(ProgramWithCmap(Format12Cmap(3, 1, {{0x41, 1}, {0x20AC, 2}})));
    EXPECT_DOUBLE_EQ(MeasureRunAdvanceByChar(program, "A\x80Z", 100), 51.0 + 52.0 + 50.0);
    EXPECT_DOUBLE_EQ(MeasureRunAdvanceByChar(program, "", 100), 0.0);
    EXPECT_DOUBLE_EQ(MeasureRunAdvanceByChar(FontProgram{}, "A", 100), 0.0);
}

// The pixel em is the size rounded half up, at least 1. Glyph 0 is three
// ems wide, so its advance shows the em FreeType was given.
TEST(GlyphRasterizer, PixelSizeRoundsHalfUpToAtLeastOne) {
    struct Case {
        double size;
        int em;
    };
    const Case cases[] = {{0.4, 1}, {1.49, 1}, {1.5, 2}, {0.0, 1}, {-3.0, 1}, {2.49, 2}, {2.5, 3}};
    const FontProgram program = MakeFontProgram(ProgramWithAdvances(Format12Cmap(3, 1, {}), {3000}));
    for (const Case& c : cases) {
        EXPECT_EQ(GlyphPixelEm(c.size), c.em) << c.size;
        const FtGlyphBitmap glyph = RasterizeGlyphByIndex(program, 0, c.size, 0);
        ASSERT_TRUE(glyph.ok) << c.size;
        EXPECT_EQ(glyph.advance, 3 * c.em * 64) << c.size;
        EXPECT_DOUBLE_EQ(MeasureRunAdvanceByChar(program, "x", c.size), 3.0 * c.em) << c.size;
    }
    // Sizes FreeType cannot take fail as a whole.
    EXPECT_FALSE(RasterizeGlyphByIndex(program, 0, 1e9, 0).ok);
    EXPECT_FALSE(RasterizeGlyphByIndex(program, 0, std::nan(""), 0).ok);
    EXPECT_FALSE(RasterizeGlyphByIndex(program, 0, 10, std::nan("")).ok);
}

// Below 1e-9 radians nothing is rotated; above, the advance is the length of
// the rotated advance vector.
TEST(GlyphRasterizer, RotationReportsTheAdvanceLength) {
    struct Case {
        double theta;
        int tolerance;
    };
    const Case cases[] = {{1e-10, 0}, {-1e-10, 0}, {0.5, 2}, {3.14159265358979 / 2, 2}, {-2.0, 2}};
    const FontProgram program = MakeFontProgram(ProgramWithCmap(Format12Cmap(3, 1, {{0x41, 3}})));
    for (const Case& c : cases) {
        const FtGlyphBitmap glyph = RasterizeGlyphByChar(program, 0x41, kNoRawCode, 100, c.theta);
        ASSERT_TRUE(glyph.ok) << c.theta;
        EXPECT_NEAR(glyph.advance, 53 * 64, c.tolerance) << c.theta;
    }
}

// Real programs of three formats: 8-bit coverage by default, only 0 and 255
// once soft glyphs are switched off, with the ink in the same place.
TEST(GlyphRasterizer, SoftGlyphSwitchChoosesGreyOrMonoOutput) {
    struct Case {
        const char* file;
    };
    const Case cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"},
        {"/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1"},
        {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"},
    };
    SoftGlyphsOn restore;
    for (const Case& c : cases) {
        const std::string bytes = testsupport::ReadFile(c.file);
        ASSERT_FALSE(bytes.empty()) << c.file;
        const FontProgram program = MakeFontProgram(bytes);
        for (const double theta : {0.0, 0.3}) {
            SetSoftGlyphRendering(true);
            const FtGlyphBitmap grey = RasterizeGlyphByChar(program, 'A', kNoRawCode, 40, theta);
            SetSoftGlyphRendering(false);
            const FtGlyphBitmap mono = RasterizeGlyphByChar(program, 'A', kNoRawCode, 40, theta);
            for (const FtGlyphBitmap* g : {&grey, &mono}) {
                ASSERT_TRUE(g->ok) << c.file;
                // An 'A' at a 40-pixel em is some 25 pixels tall.
                EXPECT_GT(g->rows, 20) << c.file;
                EXPECT_LT(g->rows, 40) << c.file;
                ASSERT_EQ(g->pixels.size(), static_cast<size_t>(g->rows) * static_cast<size_t>(g->width));
                EXPECT_GT(std::count(g->pixels.begin(), g->pixels.end(), uint8_t{255}), 20) << c.file;
            }
            const auto between = [](uint8_t v) { return v != 0 && v != 255; };
            EXPECT_TRUE(std::any_of(grey.pixels.begin(), grey.pixels.end(), between))
                << c.file << " " << theta;
            EXPECT_FALSE(std::any_of(mono.pixels.begin(), mono.pixels.end(), between))
                << c.file << " " << theta;
            EXPECT_NEAR(grey.left, mono.left, 2) << c.file;
            EXPECT_NEAR(grey.top, mono.top, 2) << c.file;
            EXPECT_NEAR(grey.width, mono.width, 3) << c.file;
            EXPECT_NEAR(grey.rows, mono.rows, 3) << c.file;
        }
    }
    // The export only ever switches soft glyphs off.
    SetSoftGlyphRendering(true);
    EXPECT_EQ(pdfSetSoftGlyphRendering(nullptr, 1), 0);
    EXPECT_FALSE(SoftGlyphRendering());
}

// Eight faces stay open, most recently used first; the ninth program evicts
// the least recently used one. Programs differ by their trailing bytes.
TEST(GlyphRasterizer, FaceCacheKeepsEightMostRecentlyUsed) {
    const std::string base = ProgramWithCmap(Format12Cmap(3, 1, {{0x41, 1}}));
    std::vector<FontProgram> programs;
    for (size_t i = 0; i < 9; ++i) programs.push_back(MakeFontProgram(base + std::string(i + 1, '\0')));
    struct Step {
        size_t use;
        std::vector<size_t> order;  // expected cache, front first (once eight are open)
    };
    const std::vector<Step> steps = {
        {0, {}},
        {1, {}},
        {2, {}},
        {3, {}},
        {4, {}},
        {5, {}},
        {6, {}},
        {7, {7, 6, 5, 4, 3, 2, 1, 0}},
        {2, {2, 7, 6, 5, 4, 3, 1, 0}},  // a hit moves to the front, the rest keep their order
        {0, {0, 2, 7, 6, 5, 4, 3, 1}},
        {8, {8, 0, 2, 7, 6, 5, 4, 3}},  // the ninth evicts 1, used least recently
        {1, {1, 8, 0, 2, 7, 6, 5, 4}},  // 1 is opened again and evicts 3
        {1, {1, 8, 0, 2, 7, 6, 5, 4}},  // a hit at the front changes nothing
    };
    for (size_t s = 0; s < steps.size(); ++s) {
        const FtGlyphBitmap glyph = RasterizeGlyphByChar(programs[steps[s].use], 0x41, kNoRawCode, 100, 0);
        ASSERT_TRUE(glyph.ok) << "step " << s;
        EXPECT_EQ(glyph.advance, 51 * 64) << "step " << s;
        if (steps[s].order.empty()) continue;
        std::vector<const std::string*> expected;
        for (size_t i : steps[s].order) expected.push_back(programs[i].Bytes.get());
        EXPECT_EQ(FaceCachePrograms(), expected) << "step " << s;
    }
}

// Faces are found by the program's content: equal bytes anywhere hit the
// open face, and other bytes in a reused buffer open their own face.
TEST(GlyphRasterizer, FaceCacheIsKeyedByContentNotAddress) {
    // Same length, different advances: the glyph tells which face answered.
    const std::string first = ProgramWithAdvances(Format12Cmap(3, 1, {{0x41, 1}}), {500, 510});
    const std::string second = ProgramWithAdvances(Format12Cmap(3, 1, {{0x41, 1}}), {500, 770});
    ASSERT_EQ(first.size(), second.size());
    struct Case {
        const char* what;
        bool sameBytes;  // the second program read carries the first one's bytes
        int advance;     // of 'A' from the second program read
    };
    const Case cases[] = {
        {"same bytes at a new address hit", true, 51},
        {"other bytes at a reused address miss", false, 77},
    };
    for (const Case& c : cases) {
        // A bundle's buffer, read into a program, freed and reused.
        std::string buffer = first + c.what;  // a program no earlier case opened
        const char* address = buffer.data();
        const FontProgram one = MakeFontProgram(buffer);
        ASSERT_EQ(RasterizeGlyphByChar(one, 0x41, kNoRawCode, 100, 0).advance, 51 * 64) << c.what;
        ASSERT_EQ(FaceCachePrograms().front(), one.Bytes.get()) << c.what;
        const std::vector<const std::string*> before = FaceCachePrograms();

        if (!c.sameBytes) buffer.replace(0, second.size(), second);
        ASSERT_EQ(buffer.data(), address) << c.what;
        const FontProgram two = MakeFontProgram(c.sameBytes ? std::string(buffer) : buffer);
        EXPECT_EQ(RasterizeGlyphByChar(two, 0x41, kNoRawCode, 100, 0).advance, c.advance * 64) << c.what;
        const std::vector<const std::string*> after = FaceCachePrograms();
        if (c.sameBytes) {
            EXPECT_EQ(after, before) << c.what;  // no new face, the open one keeps its bytes
        } else {
            ASSERT_FALSE(after.empty());
            EXPECT_EQ(after.front(), two.Bytes.get()) << c.what;
            EXPECT_EQ(after[1], one.Bytes.get()) << c.what;
        }
    }
}

// Programs FreeType cannot open give the failed result and leave the cache
// as it was; nothing crashes or reads past the bytes.
TEST(GlyphRasterizer, HostileProgramsGiveNoFace) {
    const std::string dejavu = testsupport::ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const std::string type1 =
        testsupport::ReadFile("/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1");
    const std::string cff =
        testsupport::ReadFile("/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf");
    ASSERT_TRUE(dejavu.size() > 4096 && type1.size() > 4096 && cff.size() > 4096);
    std::string garbage(4096, '\0');
    uint32_t seed = 12345;
    for (char& ch : garbage) {
        seed = seed * 1664525u + 1013904223u;
        ch = static_cast<char>(seed >> 24);
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"empty", ""},
        {"TrueType of 11 bytes", std::string("\0\1\0\0\0\x05\0\x40\0\x02\0", 11)},
        {"garbage", garbage},
        {"TrueType header over garbage", std::string("\0\1\0\0\0\x09\0\x80\0\x03\0\x10", 12) + garbage},
        {"truncated TrueType", dejavu.substr(0, 200)},
        {"truncated Type 1", type1.substr(0, 2000)},
        {"truncated OpenType CFF", cff.substr(0, 300)},
    };
    const std::vector<const std::string*> before = FaceCachePrograms();
    for (const Case& c : cases) {
        const FontProgram program = MakeFontProgram(c.bytes);
        const FtGlyphBitmap byChar = RasterizeGlyphByChar(program, 'A', kNoRawCode, 20, 0);
        EXPECT_FALSE(byChar.ok) << c.what;
        EXPECT_EQ(byChar.width + byChar.rows + byChar.advance, 0) << c.what;
        EXPECT_TRUE(byChar.pixels.empty()) << c.what;
        EXPECT_FALSE(RasterizeGlyphByIndex(program, 1, 20, 0.5).ok) << c.what;
        EXPECT_EQ(MeasureRunAdvanceByChar(program, "AB", 20), 0.0) << c.what;
        EXPECT_EQ(FaceCachePrograms(), before) << c.what;
    }
    // A program that opens but has no such glyph fails only that request.
    const FontProgram small = MakeFontProgram(ProgramWithCmap(Format12Cmap(3, 1, {{0x41, 1}})));
    EXPECT_FALSE(RasterizeGlyphByIndex(small, 60000, 20, 0).ok);
    EXPECT_TRUE(RasterizeGlyphByIndex(small, 1, 20, 0).ok);
    EXPECT_FALSE(RasterizeGlyphByChar(FontProgram{}, 'A', kNoRawCode, 20, 0).ok);
}

// Several threads share the faces while ten programs keep evicting each
// other: every glyph still comes from its own program.
TEST(GlyphRasterizer, ThreadsShareTheFaceCache) {
    constexpr size_t kThreads = 4;
    constexpr size_t kPrograms = 10;
    std::vector<FontProgram> programs;
    for (size_t k = 0; k < kPrograms; ++k)
        programs.push_back(MakeFontProgram(ProgramWithAdvances(Format12Cmap(3, 1, {{0x41, 1}}),
                                                               {500, static_cast<uint16_t>(500 + 10 * k)})));
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (size_t n = 0; n < 300; ++n) {
                const size_t k = (n * (t + 1) + t) % kPrograms;
                const int expected = static_cast<int>(50 + k);
                const int advance =
                    RasterizeGlyphByChar(programs[k], 0x41, kNoRawCode, 100, n % 2 ? 0.0 : 0.25).advance;
                if (std::abs(advance - expected * 64) > 2 ||
                    MeasureRunAdvanceByChar(programs[k], "AA", 100) != 2.0 * expected)
                    ++wrong[t];
            }
        });
    for (std::thread& thread : threads) thread.join();
    for (size_t t = 0; t < kThreads; ++t) EXPECT_EQ(wrong[t], 0) << "thread " << t;
}

// A glyph asked for again comes from the cache and equals, field by field,
// what FreeType renders once the cache is emptied.
TEST(GlyphRasterizer, KeptGlyphEqualsAFreshRendering) {
    struct Case {
        const char* file;
        bool byIndex;
        uint32_t code;  // character, or glyph index
        double size;
        double theta;
    };
    const char* const type1 = "/usr/share/fonts/type1/urw-base35/NimbusSans-Regular.t1";
    const char* const cff = "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf";
    const Case cases[] = {
        {kDejaVu, false, 'g', 37.4, 0}, {kDejaVu, false, 0x20AC, 12, 0.3}, {kDejaVu, true, 40, 61, -2.0},
        {kDejaVu, false, ' ', 20, 0},   {kDejaVu, true, 65000, 20, 0},     {type1, false, 'Q', 45, 0},
        {type1, true, 12, 30, 1.2},     {cff, false, '&', 33, 0},          {cff, false, 'a', 90, 2.5},
    };
    SoftGlyphsOn restore;
    for (const bool soft : {true, false}) {
        SetSoftGlyphRendering(soft);
        for (const Case& c : cases) {
            const FontProgram program = MakeFontProgram(testsupport::ReadFile(c.file));
            ASSERT_FALSE(program.Empty()) << c.file;
            auto draw = [&] {
                return c.byIndex ? RasterizeGlyphByIndex(program, c.code, c.size, c.theta)
                                 : RasterizeGlyphByChar(program, c.code, kNoRawCode, c.size, c.theta);
            };
            const std::string what = std::string(c.file) + " code " + std::to_string(c.code) + " soft " +
                                     std::to_string(soft) + " theta " + std::to_string(c.theta);
            ClearGlyphCache();
            ResetGlyphCacheStats();
            const FtGlyphBitmap first = draw();
            const FtGlyphBitmap kept = draw();
            const GlyphCacheStats stats = GetGlyphCacheStats();
            EXPECT_EQ(stats.glyphMisses, 1u) << what;
            EXPECT_EQ(stats.glyphHits, 1u) << what;
            EXPECT_EQ(stats.glyphEntries, 1u) << what;
            EXPECT_EQ(stats.faceHits + stats.faceMisses, 2u) << what;
            ClearGlyphCache();
            const FtGlyphBitmap fresh = draw();
            EXPECT_TRUE(SameGlyph(kept, first)) << what;
            EXPECT_TRUE(SameGlyph(kept, fresh)) << what;
        }
    }
}

// Many sizes of one glyph keep the cache under its byte bound: the oldest
// sizes make room, the newest stay.
TEST(GlyphRasterizer, GlyphCacheStaysUnderItsByteBound) {
    const FontProgram program = MakeFontProgram(testsupport::ReadFile(kDejaVu));
    ASSERT_FALSE(program.Empty());
    ClearGlyphCache();
    size_t drawn = 0;
    for (int size = 40; size <= 700; size += 2) {
        const FtGlyphBitmap glyph = RasterizeGlyphByChar(program, 'W', kNoRawCode, size, 0);
        ASSERT_TRUE(glyph.ok) << size;
        drawn += glyph.pixels.size();
        EXPECT_LE(GetGlyphCacheStats().glyphBytes, kGlyphCacheByteBound) << size;
    }
    ASSERT_GT(drawn, 2 * kGlyphCacheByteBound);  // the run really overflows the bound
    EXPECT_GT(GetGlyphCacheStats().glyphBytes, kGlyphCacheByteBound / 2);
    ResetGlyphCacheStats();
    RasterizeGlyphByChar(program, 'W', kNoRawCode, 700, 0);
    EXPECT_EQ(GetGlyphCacheStats().glyphHits, 1u);
    RasterizeGlyphByChar(program, 'W', kNoRawCode, 40, 0);
    EXPECT_EQ(GetGlyphCacheStats().glyphMisses, 1u);
}

// Two programs of one length, even with one hash, never answer for each
// other: the glyph and the measured run come from their own bytes.
TEST(GlyphRasterizer, ProgramsOfEqualLengthNeverShareGlyphs) {
    const std::string first = ProgramWithAdvances(Format12Cmap(3, 1, {{0x41, 1}}), {500, 510});
    const std::string second = ProgramWithAdvances(Format12Cmap(3, 1, {{0x41, 1}}), {500, 770});
    ASSERT_EQ(first.size(), second.size());
    struct Case {
        const char* what;
        bool sameHash;
    };
    const Case cases[] = {{"own hashes", false}, {"colliding hashes", true}};
    for (const Case& c : cases) {
        // Bytes no other case opened, so each case starts with new faces.
        const FontProgram one = MakeFontProgram(first + c.what);
        FontProgram two = MakeFontProgram(second + c.what);
        if (c.sameHash) two.Hash = one.Hash;
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(RasterizeGlyphByChar(one, 0x41, kNoRawCode, 100, 0).advance, 51 * 64) << c.what;
            EXPECT_EQ(RasterizeGlyphByChar(two, 0x41, kNoRawCode, 100, 0).advance, 77 * 64) << c.what;
            EXPECT_EQ(RasterizeGlyphByIndex(two, 1, 100, 0.5).advance, 77 * 64) << c.what;
            EXPECT_EQ(RasterizeGlyphByIndex(one, 1, 100, 0.5).advance, 51 * 64) << c.what;
            EXPECT_DOUBLE_EQ(MeasureRunAdvanceByChar(one, "AA", 100), 102.0) << c.what;
            EXPECT_DOUBLE_EQ(MeasureRunAdvanceByChar(two, "AA", 100), 154.0) << c.what;
        }
    }
}

// Grey and 1-bit glyphs of one character are kept apart: switching the
// mode never returns the other mode's pixels, and switching back hits.
TEST(GlyphRasterizer, GreyAndMonoGlyphsAreKeptApart) {
    const FontProgram program = MakeFontProgram(testsupport::ReadFile(kDejaVu));
    ASSERT_FALSE(program.Empty());
    SoftGlyphsOn restore;
    const auto between = [](uint8_t v) { return v != 0 && v != 255; };
    ClearGlyphCache();
    for (int round = 0; round < 2; ++round) {
        ResetGlyphCacheStats();
        SetSoftGlyphRendering(true);
        const FtGlyphBitmap grey = RasterizeGlyphByChar(program, 'S', kNoRawCode, 40, 0);
        SetSoftGlyphRendering(false);
        const FtGlyphBitmap mono = RasterizeGlyphByChar(program, 'S', kNoRawCode, 40, 0);
        EXPECT_TRUE(std::any_of(grey.pixels.begin(), grey.pixels.end(), between)) << round;
        EXPECT_FALSE(std::any_of(mono.pixels.begin(), mono.pixels.end(), between)) << round;
        EXPECT_EQ(GetGlyphCacheStats().glyphHits, round == 0 ? 0u : 2u) << round;
    }
}

// The box and advance of DejaVu Sans 'H' in font units, as fontTools reads
// them, with the units per em.
const char kBoxScript[] =
    "import sys\n"
    "from fontTools.ttLib import TTFont\n"
    "f = TTFont(sys.argv[1])\n"
    "g = f['glyf']['H']\n"
    "print(g.xMin, g.yMin, g.xMax, g.yMax, f['hmtx']['H'][0], f['head'].unitsPerEm)\n";

// The transform reaches FreeType whole: the bitmap covers the glyph's box
// taken through it (to a pixel, as coverage rounds outward), and the
// advance in ems is the design advance whatever the transform.
TEST(GlyphRasterizer, TransformShapesTheGlyphAndKeepsTheDesignAdvance) {
    if (!std::filesystem::exists(kDejaVu) ||
        testsupport::RunTool({"/usr/bin/python3", "-c", "import fontTools"}).status != 0)
        GTEST_SKIP() << "needs DejaVu Sans and fontTools";
    std::istringstream in(testsupport::RunPython(kBoxScript, {kDejaVu}));
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0, advance = 0, upem = 0;
    ASSERT_TRUE(in >> x0 >> y0 >> x1 >> y1 >> advance >> upem);
    const FontProgram program = MakeFontProgram(testsupport::ReadFile(kDejaVu));
    constexpr int kEm = 100;
    struct Case {
        const char* what;
        GlyphTransform t;
    };
    const Case cases[] = {
        {"identity", {}},
        {"half width", {0.5, 0, 0, 1}},
        {"mirrored", {-1, 0, 0, 1}},
        {"upside down", {1, 0, 0, -1}},
        {"skewed", {1, 0.25, 0, 1}},
        {"quarter turn", {0, -1, 1, 0}},
        {"size residue", {1.3, 0, 0, 1.3}},
    };
    for (const Case& c : cases) {
        const FtGlyphBitmap g = RasterizeGlyphByChar(program, 'H', kNoRawCode, kEm, c.t);
        ASSERT_TRUE(g.ok) << c.what;
        EXPECT_DOUBLE_EQ(g.emAdvance, advance / upem) << c.what;
        EXPECT_NE(g.index, 0u) << c.what;
        double lo[2] = {1e300, 1e300}, hi[2] = {-1e300, -1e300};
        for (const double x : {x0, x1})
            for (const double y : {y0, y1}) {
                const double px = x * kEm / upem, py = y * kEm / upem;
                const double d[2] = {c.t.xx * px + c.t.xy * py, c.t.yx * px + c.t.yy * py};
                for (int i = 0; i < 2; ++i) lo[i] = std::min(lo[i], d[i]), hi[i] = std::max(hi[i], d[i]);
            }
        EXPECT_NEAR(g.left, std::floor(lo[0]), 1) << c.what;
        EXPECT_NEAR(g.left + g.width, std::ceil(hi[0]), 1) << c.what;
        EXPECT_NEAR(g.top, std::ceil(hi[1]), 1) << c.what;
        EXPECT_NEAR(g.top - g.rows, std::floor(lo[1]), 1) << c.what;
    }
}

// The key holds the matrix as FreeType takes it: a transform that rounds
// to the identity is the untransformed glyph, found in the cache; entries
// FreeType cannot hold give no glyph.
TEST(GlyphRasterizer, TransformKeyIsTheMatrixFreeTypeTakes) {
    const FontProgram program = MakeFontProgram(ProgramWithCmap(Format12Cmap(3, 1, {{0x41, 1}})));
    const FtGlyphBitmap plain = RasterizeGlyphByChar(program, 0x41, kNoRawCode, 100, 0.0);
    ASSERT_TRUE(plain.ok);
    ResetGlyphCacheStats();
    const FtGlyphBitmap near =
        RasterizeGlyphByChar(program, 0x41, kNoRawCode, 100, GlyphTransform{1 + 1e-7, 0, 0, 1});
    EXPECT_TRUE(SameGlyph(plain, near));
    EXPECT_EQ(GetGlyphCacheStats().glyphHits, 1u);
    const double nan = std::nan("");
    for (const GlyphTransform& t :
         {GlyphTransform{nan, 0, 0, 1}, GlyphTransform{1, 0, 0, 1e6}, GlyphTransform{1, -INFINITY, 0, 1}})
        EXPECT_FALSE(RasterizeGlyphByChar(program, 0x41, kNoRawCode, 100, t).ok);
}

// Each glyph names its index, so that a caller can tell a character the
// program has no glyph for (index 0) from one it draws; advances in ems
// come from the table.
TEST(GlyphRasterizer, GlyphsReportTheirIndexAndDesignAdvance) {
    const FontProgram program = MakeFontProgram(ProgramWithCmap(Format12Cmap(3, 1, {{0x41, 1}, {0x43, 3}})));
    struct Case {
        uint32_t u;
        uint32_t index;
        double emAdvance;
    };
    const Case cases[] = {{0x41, 1, 0.51}, {0x43, 3, 0.53}, {0x42, 0, 0.5}};
    for (const Case& c : cases) {
        for (const double theta : {0.0, 0.7}) {
            const FtGlyphBitmap g = RasterizeGlyphByChar(program, c.u, kNoRawCode, 37, theta);
            ASSERT_TRUE(g.ok) << c.u;
            EXPECT_EQ(g.index, c.index) << c.u;
            EXPECT_DOUBLE_EQ(g.emAdvance, c.emAdvance) << c.u;
        }
    }
    EXPECT_EQ(RasterizeGlyphByIndex(program, 5, 20, 0.0).index, 5u);
}

}  // namespace
