// Glyph outlines and character lookup read straight from program bytes,
// judged against FreeType and fontTools on real fonts and against hand-made
// programs for the cases no installed font shows.

#include "fonts/glyf_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "fonts/freetype_oracle.h"

#include FT_BBOX_H
#include "fonts/sfnt_repair.h"
#include "support/oracle.h"
#include "support/sfnt_builder.h"

namespace {

using namespace zorva;
using testsupport::FtFace;
using testsupport::Put16;
using testsupport::Put32;

const char kSans[] = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Pt {
    int x, y;
    bool on;
};

// A simple glyph; coordinates are absolute and stored as word deltas.
std::string SimpleGlyph(const std::vector<std::vector<Pt>>& contours) {
    std::string g;
    Put16(g, static_cast<uint32_t>(contours.size()));
    for (int i = 0; i < 4; ++i) Put16(g, 0);
    int end = -1;
    std::vector<Pt> all;
    for (const auto& c : contours) {
        end += static_cast<int>(c.size());
        Put16(g, static_cast<uint32_t>(end));
        all.insert(all.end(), c.begin(), c.end());
    }
    Put16(g, 0);
    for (const Pt& p : all) g += static_cast<char>(p.on ? 1 : 0);
    int prev = 0;
    for (const Pt& p : all) Put16(g, static_cast<uint16_t>(p.x - prev)), prev = p.x;
    prev = 0;
    for (const Pt& p : all) Put16(g, static_cast<uint16_t>(p.y - prev)), prev = p.y;
    return g;
}

// A composite of one component offset by (dx, dy).
std::string CompositeGlyph(uint16_t component, int dx, int dy) {
    std::string g;
    Put16(g, 0xFFFF);
    for (int i = 0; i < 4; ++i) Put16(g, 0);
    Put16(g, 0x0001 | 0x0002);
    Put16(g, component);
    Put16(g, static_cast<uint16_t>(dx));
    Put16(g, static_cast<uint16_t>(dy));
    return g;
}

std::string FontOf(const std::vector<std::string>& glyphs, const std::string& cmap = {}) {
    testsupport::SfntBuilder b = testsupport::MinimalFont(static_cast<uint16_t>(glyphs.size()), cmap);
    const auto [glyf, loca] = testsupport::GlyfLoca(glyphs);
    b.tables["glyf"] = glyf;
    b.tables["loca"] = loca;
    if (cmap.empty()) b.tables.erase("cmap");
    return b.Build();
}

const std::vector<Pt> kTriangle = {{0, 0, true}, {100, 0, true}, {50, 80, true}};

TEST(GlyfOutline, ContourShapes) {
    const std::string font = FontOf({
        SimpleGlyph({kTriangle}),                                                             // 0
        std::string(),                                                                        // 1: space
        SimpleGlyph({{{0, 0, false}, {100, 0, false}, {100, 100, false}, {0, 100, false}}}),  // 2
        SimpleGlyph({{{0, 0, true}, {100, 0, true}}, kTriangle}),                             // 3
        SimpleGlyph({{{7, 7, true}}, kTriangle}),                                             // 4
    });
    GlyfOutlineResult r;
    ASSERT_TRUE(GlyfOutline(font, 1, r));
    EXPECT_TRUE(r.contours.empty());
    EXPECT_EQ(r.advance, 510);
    EXPECT_EQ(std::tie(r.xMin, r.yMin, r.xMax, r.yMax), std::make_tuple(0, 0, 0, 0));
    EXPECT_EQ(r.unitsPerEm, 1000);

    // Only off-curve points: the polygon starts and ends at the midpoint of
    // the last and first points; four curves of eight steps follow it.
    ASSERT_TRUE(GlyfOutline(font, 2, r));
    ASSERT_EQ(r.contours.size(), 1u);
    ASSERT_EQ(r.contours[0].size(), 33u);
    EXPECT_FLOAT_EQ(r.contours[0].front().x, 0);
    EXPECT_FLOAT_EQ(r.contours[0].front().y, 50);
    EXPECT_FLOAT_EQ(r.contours[0].back().x, 0);
    EXPECT_FLOAT_EQ(r.contours[0].back().y, 50);
    // The first curve ends at the midpoint of the first two given points.
    EXPECT_FLOAT_EQ(r.contours[0][8].x, 50);
    EXPECT_FLOAT_EQ(r.contours[0][8].y, 0);
    // A two-point contour is dropped, a one-point contour skipped; the
    // triangle beside them stays.
    for (int gid : {3, 4}) {
        ASSERT_TRUE(GlyfOutline(font, gid, r));
        ASSERT_EQ(r.contours.size(), 1u) << gid;
        EXPECT_EQ(r.contours[0].size(), 3u);
    }
    EXPECT_FALSE(GlyfOutline(font, 5, r));
    EXPECT_FALSE(GlyfOutline(font, -1, r));
}

TEST(GlyfOutline, CompositeDepthAndCycles) {
    // Glyph k refers to k + 1, shifted by 10 units; the last one is a triangle.
    const auto chain = [](int composites) {
        std::vector<std::string> glyphs{std::string()};
        for (int k = 1; k <= composites; ++k)
            glyphs.push_back(CompositeGlyph(static_cast<uint16_t>(k + 1), 10, 0));
        glyphs.push_back(SimpleGlyph({kTriangle}));
        return FontOf(glyphs);
    };
    GlyfOutlineResult r;
    ASSERT_TRUE(GlyfOutline(chain(5), 1, r));
    ASSERT_EQ(r.contours.size(), 1u);
    EXPECT_FLOAT_EQ(r.contours[0][0].x, 50);  // five shifts of 10
    // Seven deep: the components below depth 5 contribute nothing.
    ASSERT_TRUE(GlyfOutline(chain(7), 1, r));
    EXPECT_TRUE(r.contours.empty());
    // A composite naming itself once stops at the depth limit; naming itself
    // thirty times it spends the whole budget and fails.
    EXPECT_TRUE(GlyfOutline(FontOf({std::string(), CompositeGlyph(1, 0, 0)}), 1, r));
    std::string wide;
    Put16(wide, 0xFFFF);
    for (int i = 0; i < 4; ++i) Put16(wide, 0);
    for (int k = 0; k < 30; ++k) {
        Put16(wide, 0x0001 | 0x0002 | (k < 29 ? 0x0020 : 0));
        Put16(wide, 1);
        Put32(wide, 0);
    }
    EXPECT_FALSE(GlyfOutline(FontOf({std::string(), wide}), 1, r));
}

std::string Format4Subtable(uint16_t start, uint16_t end, uint16_t firstGlyph) {
    std::string s;
    for (uint32_t v : {4u, 32u, 0u, 4u, 4u, 1u, 0u}) Put16(s, v);
    for (uint32_t v : {uint32_t{end}, 0xFFFFu, 0u, uint32_t{start}, 0xFFFFu,
                       static_cast<uint32_t>(firstGlyph - start) & 0xFFFF, 1u, 0u, 0u})
        Put16(s, v);
    return s;
}

std::string CmapOf(const std::vector<std::tuple<uint16_t, uint16_t, std::string>>& subtables) {
    std::string head, body;
    Put16(head, 0);
    Put16(head, static_cast<uint32_t>(subtables.size()));
    const uint32_t start = 4 + 8 * static_cast<uint32_t>(subtables.size());
    for (const auto& [platform, encoding, bytes] : subtables) {
        Put16(head, platform);
        Put16(head, encoding);
        Put32(head, start + static_cast<uint32_t>(body.size()));
        body += bytes;
    }
    return head + body;
}

TEST(CmapUnicodeToGID, SubtableChoice) {
    const std::vector<std::string> glyphs(10);
    // A symbol map reaches code 0x41 through U+F041.
    const std::string symbol = FontOf(glyphs, CmapOf({{3, 0, Format4Subtable(0xF041, 0xF042, 3)}}));
    EXPECT_EQ(CmapUnicodeToGID(symbol, 0x41), 3);
    EXPECT_EQ(CmapUnicodeToGID(symbol, 0x42), 4);
    EXPECT_EQ(CmapUnicodeToGID(symbol, 0x43), 0);
    // (3,10) wins over (3,1) whatever the record order.
    std::string fmt12 = testsupport::Format12Cmap(3, 10, {{0x41, 7}});
    const std::string both =
        FontOf(glyphs, CmapOf({{3, 1, Format4Subtable(0x41, 0x41, 2)}, {3, 10, fmt12.substr(12)}}));
    EXPECT_EQ(CmapUnicodeToGID(both, 0x41), 7);
    EXPECT_EQ(CmapUnicodeToGID(FontOf(glyphs), 0x41), 0);
    EXPECT_EQ(CmapUnicodeToGID("short", 0x41), 0);
}

bool HasTinyContour(const FT_Outline& outline) {
    for (int c = 0, first = 0; c < outline.n_contours; first = outline.contours[c++] + 1)
        if (outline.contours[c] - first + 1 < 3) return true;
    return false;
}

bool PlacedByPointMatching(const FtFace& face, FT_UInt g) {
    if (FT_Load_Glyph(face.get(), g, FT_LOAD_NO_SCALE | FT_LOAD_NO_RECURSE) != 0) return false;
    if (face->glyph->format != FT_GLYPH_FORMAT_COMPOSITE) return false;
    for (FT_UInt i = 0; i < face->glyph->num_subglyphs; ++i) {
        FT_Int index, arg1, arg2;
        FT_UInt flags;
        FT_Matrix m;
        FT_Get_SubGlyph_Info(face->glyph, i, &index, &flags, &arg1, &arg2, &m);
        if (!(flags & FT_SUBGLYPH_FLAG_ARGS_ARE_XY_VALUES)) return true;
    }
    return false;
}

bool Readable(const char* path) { return !testsupport::ReadFile(path).empty(); }

// Every glyph of two real fonts: the advance is FreeType's unscaled advance
// and the flattened outline spans FreeType's outline box.
TEST(GlyfOutline, AgreesWithFreeType) {
    for (const char* path : {kSans, kDejaVu}) {
        if (!Readable(path)) GTEST_SKIP() << path << " missing";
        SCOPED_TRACE(path);
        const std::string program = testsupport::ReadFile(path);
        FtFace face(program);
        ASSERT_TRUE(face);
        EXPECT_TRUE(HasGlyfOutlines(program));
        int upem = 0;
        std::vector<uint16_t> advances;
        ASSERT_TRUE(GlyfAdvanceTable(program, upem, advances));
        EXPECT_EQ(upem, face->units_per_EM);
        int mismatched = 0;
        for (FT_Long g = 0; g < face->num_glyphs; ++g) {
            GlyfOutlineResult r;
            ASSERT_TRUE(GlyfOutline(program, static_cast<int>(g), r)) << g;
            EXPECT_EQ(r.advance, face.Advance(static_cast<FT_UInt>(g))) << g;
            ASSERT_EQ(
                FT_Load_Glyph(face.get(), static_cast<FT_UInt>(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
            FT_BBox box;
            FT_Outline_Get_BBox(&face->glyph->outline, &box);
            // Contours of one or two points (anchors) are left out here, by
            // design; FreeType counts them in its box.
            if (HasTinyContour(face->glyph->outline)) continue;
            // Components placed by point matching sit at their own origin
            // here, by design; FreeType moves them.
            if (PlacedByPointMatching(face, static_cast<FT_UInt>(g))) continue;
            if (r.contours.empty()) {
                EXPECT_EQ(face->glyph->outline.n_contours, 0) << g;
                continue;
            }
            float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
            for (const auto& c : r.contours)
                for (const GlyfPointF& p : c)
                    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x),
                    y1 = std::max(y1, p.y);
            // Eight steps per curve can miss an extremum that is not a point
            // of the glyph by a little over a unit on large curves.
            const float tol = 2;
            if (std::fabs(x0 - box.xMin) > tol || std::fabs(y0 - box.yMin) > tol ||
                std::fabs(x1 - box.xMax) > tol || std::fabs(y1 - box.yMax) > tol) {
                ++mismatched;
                ADD_FAILURE() << "glyph " << g << ": " << x0 << " " << y0 << " " << x1 << " " << y1 << " vs "
                              << box.xMin << " " << box.yMin << " " << box.xMax << " " << box.yMax;
                if (mismatched > 5) return;
            }
        }
    }
}

// fontTools' best character map of the same font, code by code.
TEST(CmapUnicodeToGID, AgreesWithFontTools) {
    for (const char* path : {kSans, kDejaVu}) {
        if (!Readable(path)) GTEST_SKIP() << path << " missing";
        SCOPED_TRACE(path);
        const auto r =
            testsupport::RunTool({"/usr/bin/python3", "-c",
                                  "import sys\nfrom fontTools.ttLib import TTFont\nf=TTFont(sys.argv[1])\n"
                                  "for c,n in sorted(f.getBestCmap().items()):\n  print(c, f.getGlyphID(n))",
                                  path});
        if (r.status != 0) GTEST_SKIP() << "fontTools unavailable";
        const std::string program = testsupport::ReadFile(path);
        std::istringstream lines(r.output);
        std::map<uint32_t, int> expected;
        uint32_t code;
        int gid;
        while (lines >> code >> gid) expected[code] = gid;
        ASSERT_GT(expected.size(), 500u);
        for (uint32_t c = 0; c <= 0xFFFF; ++c) {
            const auto it = expected.find(c);
            ASSERT_EQ(CmapUnicodeToGID(program, static_cast<uint16_t>(c)),
                      it == expected.end() ? 0 : it->second)
                << std::hex << c;
        }
    }
}

// Damaged copies of a real font: every reader here stays inside the data
// (the sanitizer build proves it) and never reports garbage as a map.
TEST(GlyfOutline, DamagedProgramsStayInBounds) {
    if (!Readable(kSans)) GTEST_SKIP() << kSans << " missing";
    const std::string program = testsupport::ReadFile(kSans);
    std::vector<std::string> damaged;
    for (size_t cut : {size_t{0}, size_t{11}, size_t{12}, size_t{100}, size_t{400}, program.size() / 2,
                       program.size() - 1})
        damaged.push_back(program.substr(0, cut));
    uint32_t seed = 12345;
    for (int copy = 0; copy < 12; ++copy) {
        std::string d = program;
        for (int k = 0; k < 40; ++k) {
            seed = seed * 1103515245u + 12345u;
            // Half the damage lands in the directory and table headers.
            const size_t at = (copy % 2 ? seed % 600 : seed % d.size());
            d[at] = static_cast<char>(seed >> 16);
        }
        damaged.push_back(d);
    }
    for (const std::string& d : damaged) {
        GlyfOutlineResult r;
        for (int g = 0; g < 300; ++g) (void)GlyfOutline(d, g, r);
        for (uint16_t c : {0x41, 0x20AC, 0xF041}) (void)CmapUnicodeToGID(d, c);
        int upem;
        std::vector<uint16_t> advances;
        (void)GlyfAdvanceTable(d, upem, advances);
        (void)EnsureTTFCmap(d);
        (void)RetagTTFFamily(d, "ABCDEF");
        (void)TTFHasWinUnicodeCmap(d);
    }
    GlyfOutlineResult r;
    EXPECT_FALSE(GlyfOutline(damaged[1], 0, r));
}

}  // namespace
