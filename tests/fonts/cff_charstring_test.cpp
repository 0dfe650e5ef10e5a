// The Type 2 charstring interpreter on hand-written charstrings: widths,
// moves and lines, curve flattening, subroutine nesting, hint masks and
// stack limits; and accented compositions against FreeType.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fonts/cff_builder.h"
#include "fonts/cff_parser.h"
#include "fonts/freetype_oracle.h"
#include "fonts/tt_font.h"
#include "fonts/type2_charstring.h"
#include "support/oracle.h"

namespace {

using namespace zorva;
using cfftest::N;
using Points = std::vector<std::vector<std::pair<float, float>>>;

// Runs the charstring interpreter on fonts filled in by hand, without the parser, so that a
// failure points at the interpreter. FontOf wraps one charstring as glyph 0, a test adds widths, a
// scale or subroutines to that font, and Drawn returns the glyph's points and advance for
// comparison with values worked out on paper. The last test instead parses a generated OpenType
// font and compares the composed glyph with the outline FreeType loads from the same bytes.
const std::string kRMoveTo = "\x15", kHMoveTo = "\x16", kRLineTo = "\x05", kRRCurveTo = "\x08",
                  kEndchar = "\x0e", kCallSubr = "\x0a", kReturn = "\x0b", kHStem = "\x01", kVStem = "\x03",
                  kHintMask = "\x13", kFlex1 = "\x0c\x25";

std::string Ns(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += N(v);
    return out;
}

// ok has to be set by hand because no parser ran; CFFGlyphContours refuses a font without it.
CFFReadFont FontOf(std::string charstring) {
    CFFReadFont font;
    font.charStrings = {std::move(charstring)};
    font.ok = true;
    return font;
}

Points Drawn(const CFFReadFont& font, int32_t& advance) {
    std::vector<CFFContour> contours;
    // EXPECT rather than ASSERT, since gtest's ASSERT macros return without a value and this
    // function has to return its points.
    EXPECT_TRUE(CFFGlyphContours(font, 0, contours, advance));
    Points out;
    for (const CFFContour& c : contours) {
        out.emplace_back();
        for (const CFFPointF& p : c) out.back().push_back({p.x, p.y});
    }
    return out;
}

TEST(Type2Charstrings, WidthsMovesAndLines) {
    struct Case {
        const char* name;
        std::string charstring;
        // defaultWidth is the advance of a charstring without a width operand; otherwise the
        // operand is added to nominalWidth. The scale then applies to points and advance alike.
        double defaultWidth, nominalWidth, scale;
        Points points;
        int32_t advance;
    };
    std::string seventy;
    // Of the 70 ones the stack keeps 64, which make 32 line pairs: the start (0,0) followed by
    // (1,1) up to (32,32).
    for (int i = 0; i < 70; ++i) seventy += N(1);
    Points diagonal{{{0, 0}}};
    for (int i = 1; i <= 32; ++i) diagonal[0].push_back({float(i), float(i)});
    // A width shows as one operand more than the operator takes: 10 100 50 before rmoveto gives
    // 500 + 10 = 510, and 20 30 before hmoveto gives 20. The call with operand 50 finds no
    // subroutine; its operand must still leave the stack, so that the next line runs from (5,5) to
    // (15,5). A line without a move starts from the origin, but the origin itself is not recorded
    // as a point.
    const Case cases[] = {
        {"no width operand",
         Ns({100, 50}) + kRMoveTo + Ns({200, 0}) + kRLineTo + kEndchar,
         333.4,
         0,
         1,
         {{{100, 50}, {300, 50}}},
         333},
        {"width before rmoveto", Ns({10, 100, 50}) + kRMoveTo + kEndchar, 0, 500, 1, {{{100, 50}}}, 510},
        {"width before hmoveto", Ns({20, 30}) + kHMoveTo + kEndchar, 7, 0, 1, {{{30, 0}}}, 20},
        {"hmoveto without width", N(30) + kHMoveTo + kEndchar, 7, 0, 1, {{{30, 0}}}, 7},
        {"scaled points and width", Ns({250, 10, 10}) + kRMoveTo + kEndchar, 0, 0, 2, {{{20, 20}}}, 500},
        {"width on endchar alone", N(40) + kEndchar, 0, 600, 1, {}, 640},
        {"subroutine out of range",
         Ns({5, 5}) + kRMoveTo + N(50) + kCallSubr + Ns({10, 0}) + kRLineTo + kEndchar,
         0,
         0,
         1,
         {{{5, 5}, {15, 5}}},
         0},
        {"seventy operands keep the first 64", Ns({0, 0}) + kRMoveTo + seventy + kRLineTo + kEndchar, 0, 0, 1,
         diagonal, 0},
        {"line before any move", Ns({5, 6}) + kRLineTo + kEndchar, 0, 0, 1, {{{5, 6}}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFFReadFont font = FontOf(c.charstring);
        font.defaultWidthX = c.defaultWidth;
        font.nominalWidthX = c.nominalWidth;
        font.fontScale = c.scale;
        // No case expects -1, so an advance that was never written cannot pass as an expected 0.
        int32_t advance = -1;
        EXPECT_EQ(Drawn(font, advance), c.points);
        EXPECT_EQ(advance, c.advance);
    }
}

TEST(Type2Charstrings, CurvesAreEightPiecesEndingOnTheEndPoint) {
    int32_t advance = 0;
    const Points curve =
        Drawn(FontOf(Ns({0, 0}) + kRMoveTo + Ns({10, 20, 30, 40, 50, 60}) + kRRCurveTo + kEndchar), advance);
    ASSERT_EQ(curve.size(), 1u);
    // The start point plus one point for each of the eight pieces.
    ASSERT_EQ(curve[0].size(), 9u);
    EXPECT_EQ(curve[0].back(), (std::pair<float, float>{90, 120}));
    // B(1/2) of (0,0) (10,20) (40,60) (90,120).
    EXPECT_EQ(curve[0][4], (std::pair<float, float>{30, 45}));

    // flex1 whose five pairs sum to (100, 4) ends at the start's y.
    const Points flex =
        Drawn(FontOf(Ns({0, 0}) + kRMoveTo + Ns({10, 1, 20, 1, 20, 1, 20, 1, 30, 0, 7}) + kFlex1 + kEndchar),
              advance);
    ASSERT_EQ(flex.size(), 1u);
    ASSERT_EQ(flex[0].size(), 17u);
    // As the sum moves further in x than in y, flex1 reads its last operand, 7, as an x distance:
    // 100 + 7 = 107, with y back at 0. Two curves of eight pieces after the start make the 17
    // points.
    EXPECT_EQ(flex[0].back(), (std::pair<float, float>{107, 0}));
}

TEST(Type2Charstrings, SubroutinesNestTenDeep) {
    CFFReadFont font = FontOf(Ns({0, 0}) + kRMoveTo + N(0 - 107) + kCallSubr + kEndchar);
    // Subroutine i calls i + 1, then draws one line when that returns.
    for (int i = 0; i < 12; ++i)
        font.localSubrs.push_back(N(i + 1 - 107) + kCallSubr + Ns({1, 0}) + kRLineTo + kReturn);
    int32_t advance = 0;
    const Points points = Drawn(font, advance);
    ASSERT_EQ(points.size(), 1u);
    // Ten nested calls draw; the eleventh is skipped and its caller goes on.
    EXPECT_EQ(points[0].size(), 11u);

    // Each level calling the next ten times would take 10^10 calls; the
    // glyph's work is bounded instead.
    CFFReadFont fan = FontOf(Ns({0, 0}) + kRMoveTo + N(0 - 107) + kCallSubr + kEndchar);
    for (int i = 0; i < 11; ++i) {
        std::string subr;
        for (int k = 0; k < 10; ++k) subr += N(i + 1 - 107) + kCallSubr;
        fan.localSubrs.push_back(subr + Ns({1, 0}) + kRLineTo + kReturn);
    }
    const Points fanned = Drawn(fan, advance);
    ASSERT_EQ(fanned.size(), 1u);
    EXPECT_LE(fanned[0].size(), static_cast<size_t>(T2Interp::kTokenBudget));

    // Global subroutines have their own bias.
    CFFReadFont global = FontOf(Ns({0, 0}) + kRMoveTo + N(-107) + "\x1d" + kEndchar);
    // The local list stays empty, so the line can only come from the global one.
    global.globalSubrs = {Ns({3, 4}) + kRLineTo + kReturn};
    EXPECT_EQ(Drawn(global, advance), (Points{{{0, 0}, {3, 4}}}));
}

TEST(Type2Charstrings, HintMasksSkipOneByteForEachEightStems) {
    // The mask bytes are rmoveto codes: read as operators they would start
    // contours of their own.
    const std::string threeStems = Ns({0, 10, 20, 30}) + kHStem + Ns({40, 50}) + kVStem + kHintMask + "\x15";
    // Nine stems need two mask bytes, where the three above need one. Skipping too few would run a
    // mask byte as rmoveto; skipping too many would swallow the operand 1 of the real move.
    std::string nineStems;
    for (int i = 0; i < 9; ++i) nineStems += Ns({i * 10, 5});
    nineStems += kHStem + kHintMask + "\x15\x15";
    for (const std::string& hints : {threeStems, nineStems}) {
        int32_t advance = 0;
        EXPECT_EQ(Drawn(FontOf(hints + Ns({1, 2}) + kRMoveTo + Ns({5, 0}) + kRLineTo + kEndchar), advance),
                  (Points{{{1, 2}, {6, 2}}}));
    }
}

TEST(Type2Charstrings, RefusesGlyphsOutsideTheFont) {
    CFFReadFont font = FontOf(kEndchar);
    // Both outputs start with something in them, so the checks show that a refusal clears them
    // rather than leaving the last glyph's values behind.
    std::vector<CFFContour> contours{CFFContour{}};
    int32_t advance = 5;
    EXPECT_FALSE(CFFGlyphContours(font, 1, contours, advance));
    EXPECT_TRUE(contours.empty());
    EXPECT_EQ(advance, 0);
    EXPECT_FALSE(CFFGlyphContours(font, -1, contours, advance));
    font.ok = false;
    EXPECT_FALSE(CFFGlyphContours(font, 0, contours, advance));
}

// An endchar with four more operands composes a base glyph and an accent,
// as FreeType draws it. The program is made by fontTools.
TEST(Type2Charstrings, AccentedCompositionAgreesWithFreeType) {
    testsupport::TempDir dir;
    const std::string path = dir.Path("seac.otf");
    // Aacute's operands are its width 600, the accent's offset (150, 20) and the two codes. The
    // acute's corner at (100, 750) therefore has to end up at (250, 770), while A stays where it
    // is.
    const std::string script =
        "import sys\n"
        "from fontTools.fontBuilder import FontBuilder\n"
        "from fontTools.misc.psCharStrings import T2CharString\n"
        "fb = FontBuilder(1000, isTTF=False)\n"
        "order = ['.notdef', 'A', 'acute', 'Aacute']\n"
        "fb.setupGlyphOrder(order)\n"
        "fb.setupCharacterMap({0x41: 'A', 0xC1: 'Aacute'})\n"
        "cs = {'.notdef': T2CharString(program=[500, 'endchar']),\n"
        "      'A': T2CharString(program=[600, 50, 0, 'rmoveto', 500, 0, 0, 700, -500, 0, 'rlineto', "
        "'endchar']),\n"
        "      'acute': T2CharString(program=[300, 100, 750, 'rmoveto', 100, 0, 0, 120, -100, 0, 'rlineto', "
        "'endchar']),\n"
        "      'Aacute': T2CharString(program=[600, 150, 20, 65, 194, 'endchar'])}\n"
        "fb.setupCFF('SeacTest', {}, cs, {})\n"
        "fb.setupHorizontalMetrics({n: (500 if n == '.notdef' else 300 if n == 'acute' else 600, 0) for n in "
        "order})\n"
        "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
        "fb.setupNameTable({'familyName': 'SeacTest', 'styleName': 'Regular'})\n"
        "fb.setupOS2()\n"
        "fb.setupPost()\n"
        "fb.save(sys.argv[1])\n";
    const auto made = testsupport::RunTool({"/usr/bin/python3", "-c", script, path});
    ASSERT_EQ(made.status, 0) << made.output;
    const std::string program = testsupport::ReadFile(path);
    ZorvaTTFont sfnt;
    ASSERT_TRUE(LoadTTFontFromMemory(program, sfnt));
    CFFReadFont font;
    ASSERT_TRUE(CFFParseFont(std::string_view(program).substr(sfnt.cffOffset, sfnt.cffLength), font));
    const int32_t aacute = CFFGIDForName(font, "Aacute");
    ASSERT_GE(aacute, 0);

    std::vector<CFFContour> contours;
    int32_t advance = 0;
    ASSERT_TRUE(CFFGlyphContours(font, aacute, contours, advance));
    testsupport::FtFace face(program);
    ASSERT_TRUE(face);
    EXPECT_EQ(advance, face.Advance(static_cast<FT_UInt>(aacute)));
    // Unscaled and unhinted, FreeType's points stay in font units, the units of our contours.
    ASSERT_EQ(FT_Load_Glyph(face.get(), static_cast<FT_UInt>(aacute), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING),
              0);
    const FT_Outline& outline = face->glyph->outline;
    ASSERT_EQ(static_cast<size_t>(outline.n_contours), contours.size());
    // Lines only: FreeType's points are the corners, ours the same corners.
    std::vector<std::pair<float, float>> ours, theirs;
    for (const CFFContour& c : contours)
        for (const CFFPointF& p : c) ours.push_back({p.x, p.y});
    for (int i = 0; i < outline.n_points; ++i)
        theirs.push_back({static_cast<float>(outline.points[i].x), static_cast<float>(outline.points[i].y)});
    // The two sides may start a contour at another corner or repeat its first point at the end.
    // Sorting and dropping duplicates compares the sets of corners alone; the contour count was
    // compared before.
    std::sort(ours.begin(), ours.end());
    std::sort(theirs.begin(), theirs.end());
    ours.erase(std::unique(ours.begin(), ours.end()), ours.end());
    theirs.erase(std::unique(theirs.begin(), theirs.end()), theirs.end());
    EXPECT_EQ(ours, theirs);
}

}  // namespace
