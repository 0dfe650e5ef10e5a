// The Type 1 charstring interpreter on charstrings written here operator
// by operator, and accented characters composed with seac.

#include "fonts/type1_charstring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fonts/type1_program.h"
#include "fonts/type1_test_util.h"

using namespace zorva;
using namespace type1test;

namespace {

// Runs charstrings assembled from operands and operators through InterpretCharstring and compares
// the segments, width and side bearing with coordinates worked out by hand. Operators take
// relative distances while the segments hold absolute points, so each expected value is a running
// sum. Accented characters take two steps: the interpreter records only the two component codes
// and the offsets, and ComposeSeacGlyph then builds the outline from the other charstrings.
const std::vector<std::string> kNoSubrs;

// The standard flex prologue and epilogue around seven rmoveto points.
std::string Flex(const std::vector<std::pair<int, int>>& moves) {
    // The operands of callothersubr end with the argument count and the othersubr number, so {0,
    // 1} calls number 1 with no arguments and {50, 0, 0, 3, 0} calls number 0 with three.
    std::string cs = Op({0, 1}, kEscape, kCallOtherSubr);  // start flex
    for (const auto& [dx, dy] : moves) cs += Op({dx, dy}, kRmoveto) + Op({0, 2}, kEscape, kCallOtherSubr);
    // The end point is passed as 0, 0 although the flex in the test below ends at (140, 0). The
    // line drawn after it still starts at (140, 0), so the current point has to come from the
    // seven moves and not from these operands.
    cs += Op({50, 0, 0, 3, 0}, kEscape, kCallOtherSubr) + Op({}, kEscape, kPop) + Op({}, kEscape, kPop) +
          Op({}, kEscape, kSetCurrentPoint);
    return cs;
}

}  // namespace

TEST(Type1Charstrings, PathWidthAndSideBearing) {
    const T1Glyph g =
        InterpretCharstring(Op({0, 500}, kHsbw) + Op({100, 0}, kRmoveto) + Op({0, 700}, kRlineto) +
                                Op({}, kClosepath) + Op({}, kEndchar) + Op({5, 5}, kRlineto),
                            kNoSubrs);
    EXPECT_TRUE(g.ok);
    EXPECT_EQ(g.width, 500);
    EXPECT_EQ(g.sbx, 0);
    ASSERT_EQ(g.segs.size(), 3u);  // nothing after endchar
    EXPECT_EQ(g.segs[0].kind, kT1Move);
    EXPECT_EQ(g.segs[0].x3, 100);
    EXPECT_EQ(g.segs[0].y3, 0);
    EXPECT_EQ(g.segs[1].kind, kT1Line);
    EXPECT_EQ(g.segs[1].x3, 100);
    EXPECT_EQ(g.segs[1].y3, 700);
    EXPECT_EQ(g.segs[2].kind, kT1Close);

    // The side bearing sets the current point to (50, 0), so a line of (0, 10) with no move before
    // it ends at (50, 10).
    const T1Glyph side = InterpretCharstring(Op({50, 600}, kHsbw) + Op({0, 10}, kRlineto), kNoSubrs);
    EXPECT_EQ(side.sbx, 50);
    ASSERT_EQ(side.segs.size(), 1u);
    EXPECT_EQ(side.segs[0].x3, 50);
    EXPECT_EQ(side.segs[0].y3, 10);

    // An empty charstring counts as success, so ok does not tell whether a glyph draws anything.
    const T1Glyph empty = InterpretCharstring("", kNoSubrs);
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.segs.empty());
}

TEST(Type1Charstrings, CurvesAndFlex) {
    // Operators 30 and 31 are vhcurveto and hvcurveto, whose first tangent is vertical or
    // horizontal, so four operands are enough. Each curve starts where the last one ended: the
    // first goes through (10, 20) and (40, 60) to (90, 120), and the second starts there.
    const T1Glyph curve = InterpretCharstring(Op({0, 0}, kHsbw) + Op({10, 20, 30, 40, 50, 60}, kRrcurveto) +
                                                  Op({1, 2, 3, 4}, 30) + Op({1, 2, 3, 4}, 31),
                                              kNoSubrs);
    ASSERT_EQ(curve.segs.size(), 3u);
    const T1Seg& c = curve.segs[0];
    EXPECT_EQ(c.kind, kT1Curve);
    EXPECT_EQ(std::vector<double>({c.x1, c.y1, c.x2, c.y2, c.x3, c.y3}),
              std::vector<double>({10, 20, 40, 60, 90, 120}));
    const T1Seg& vh = curve.segs[1];  // dy1 dx2 dy2 dx3 from (90, 120)
    EXPECT_EQ(std::vector<double>({vh.x1, vh.y1, vh.x2, vh.y2, vh.x3, vh.y3}),
              std::vector<double>({90, 121, 92, 124, 96, 124}));
    const T1Seg& hv = curve.segs[2];  // dx1 dx2 dy2 dy3 from (96, 124)
    EXPECT_EQ(std::vector<double>({hv.x1, hv.y1, hv.x2, hv.y2, hv.x3, hv.y3}),
              std::vector<double>({97, 124, 99, 127, 99, 131}));

    // Reference point, then six points relative to the previous one.
    const T1Glyph flex = InterpretCharstring(
        Op({0, 0}, kHsbw) + Op({100, 0}, kRmoveto) +
            Flex({{10, 0}, {5, 5}, {5, 5}, {5, 0}, {5, -5}, {5, -5}, {5, 0}}) + Op({0, 10}, kRlineto),
        kNoSubrs);
    ASSERT_EQ(flex.segs.size(), 4u);
    EXPECT_EQ(flex.segs[0].kind, kT1Move);
    EXPECT_EQ(flex.segs[1].kind, kT1Curve);
    EXPECT_EQ(flex.segs[2].kind, kT1Curve);
    EXPECT_EQ(flex.segs[1].x1, 115);  // the reference point (110, 0) is not drawn
    EXPECT_EQ(flex.segs[1].y3, 10);
    EXPECT_EQ(flex.segs[2].x3, 140);
    EXPECT_EQ(flex.segs[2].y3, 0);
    // pop pop setcurrentpoint restores the seventh point.
    EXPECT_EQ(flex.segs[3].x3, 140);
    EXPECT_EQ(flex.segs[3].y3, 10);
}

// Division by zero gives 0 and not infinity. Othersubr 3 answers 3 and not its argument 7, while
// number 12 hands its argument 9 back to pop.
TEST(Type1Charstrings, ArithmeticAndOtherSubrsLeaveTheirResultsOnTheStack) {
    // Each result is taken as the dx of a move from (0, 0).
    struct Case {
        const char* what;
        // Must leave exactly one number on the stack; the loop adds the dy of 0 and the rmoveto.
        std::string prefix;
        double x;
    } cases[] = {
        {"6 2 div", Num(6) + Num(2) + Op({}, kEscape, kDiv), 3},
        {"6 0 div", Num(6) + Num(0) + Op({}, kEscape, kDiv), 0},
        {"7 1 3 callothersubr pop", Op({7, 1, 3}, kEscape, kCallOtherSubr) + Op({}, kEscape, kPop), 3},
        {"other othersubr moves its operands",
         Op({9, 1, 12}, kEscape, kCallOtherSubr) + Op({}, kEscape, kPop), 9},
        {"pop of an empty stack gives 0", Op({}, kEscape, kPop), 0},
        {"large number", Num(100000) + Num(4) + Op({}, kEscape, kDiv), 25000},
    };
    for (const Case& c : cases) {
        const T1Glyph g =
            InterpretCharstring(Op({0, 0}, kHsbw) + c.prefix + Num(0) + Op({}, kRmoveto), kNoSubrs);
        ASSERT_EQ(g.segs.size(), 1u) << c.what;
        EXPECT_EQ(g.segs[0].x3, c.x) << c.what;
    }
}

TEST(Type1Charstrings, SubroutinesNestTwentyDeepAtMost) {
    const std::vector<std::string> subrs = {
        Op({1, 0}, kRlineto) + Op({0}, kCallsubr) + Op({}, kReturn),  // calls itself
        Op({0, 1}, kRlineto) + Op({}, kReturn),
    };
    // Each level draws one unit to the right before calling itself. The twenty-first call is
    // skipped without an error, the levels return, and the (5, 5) line still follows: 20 + 1
    // segments, with index 19 ending at x = 20.
    const T1Glyph self =
        InterpretCharstring(Op({0, 0}, kHsbw) + Op({0}, kCallsubr) + Op({5, 5}, kRlineto), subrs);
    EXPECT_TRUE(self.ok);
    ASSERT_EQ(self.segs.size(), 21u);  // twenty levels, then the line after the call
    EXPECT_EQ(self.segs[19].x3, 20);

    // Numbers 7 and -1 lie outside the two subroutines. Those calls are passed over and the third
    // still draws its line to (0, 1).
    const T1Glyph outOfRange = InterpretCharstring(
        Op({0, 0}, kHsbw) + Op({7}, kCallsubr) + Op({-1}, kCallsubr) + Op({1}, kCallsubr), subrs);
    ASSERT_EQ(outOfRange.segs.size(), 1u);
    EXPECT_EQ(outOfRange.segs[0].y3, 1);

    // Every level calling the next twice: the work stays bounded.
    std::vector<std::string> fan(21);
    // Calls double at each level, so with only the depth limited, subroutine 19 would run 2^19 =
    // 524288 times. The test checks ok and not the number of segments.
    for (int i = 0; i < 20; ++i) fan[i] = Op({i + 1}, kCallsubr) + Op({i + 1}, kCallsubr) + Op({}, kReturn);
    fan[20] = Op({1, 1}, kRlineto) + Op({}, kReturn);
    const T1Glyph bounded = InterpretCharstring(Op({0, 0}, kHsbw) + Op({0}, kCallsubr), fan);
    EXPECT_TRUE(bounded.ok);
}

TEST(Type1Charstrings, SeacComposesBaseAndMovedAccent) {
    std::vector<std::string> standard;
    FillStandardEncoding(standard);
    const std::vector<std::string> names = {"A", "acute", "Aacute", "Aring"};
    // Entry i belongs to names[i]. The first seac operand, 50, differs from the accent's own side
    // bearing of 20 so that a shift computed from the wrong one shows: it would put the accent at
    // x = 230 instead of 200.
    const std::vector<std::string> charStrings = {
        Op({10, 600}, kHsbw) + Op({0, 0}, kRmoveto) + Op({100, 0}, kRlineto) + Op({}, kClosepath) +
            Op({}, kEndchar),
        Op({20, 300}, kHsbw) + Op({0, 5}, kRmoveto) + Op({7, 0}, kRlineto) + Op({}, kEndchar),
        Op({30, 600}, kHsbw) + Op({50, 200, 150, 65, 194}, kEscape, kSeac),
        Op({30, 600}, kHsbw) + Op({50, 200, 150, 65, 202}, kEscape, kSeac),  // ring is not among the glyphs
    };
    const T1Glyph seac = InterpretCharstring(charStrings[2], kNoSubrs);
    ASSERT_TRUE(seac.isSeac);
    EXPECT_EQ(seac.bchar, 65);
    EXPECT_EQ(seac.achar, 194);
    EXPECT_TRUE(seac.segs.empty());

    const T1Glyph composed = ComposeSeacGlyph(seac, names, standard, charStrings, kNoSubrs);
    EXPECT_TRUE(composed.ok);
    EXPECT_FALSE(composed.isSeac);
    EXPECT_EQ(composed.width, 600);
    EXPECT_EQ(composed.sbx, 30);
    // Three segments come from the base and two from the accent, in that order.
    ASSERT_EQ(composed.segs.size(), 5u);
    EXPECT_EQ(composed.segs[1].x3, 110);  // base as it is, from its own side bearing
    // Accent at (20, 5) and (27, 5), moved by (200 - 50 + 30, 150).
    EXPECT_EQ(composed.segs[3].x3, 200);
    EXPECT_EQ(composed.segs[3].y3, 155);
    EXPECT_EQ(composed.segs[4].x3, 207);

    // An accent with no glyph is left out, and the base's three segments remain.
    const T1Glyph baseOnly = ComposeSeacGlyph(InterpretCharstring(charStrings[3], kNoSubrs), names, standard,
                                              charStrings, kNoSubrs);
    EXPECT_EQ(baseOnly.segs.size(), 3u);

    // Two operands where seac needs five: the glyph is not marked as composed.
    const T1Glyph noOperands = InterpretCharstring(Op({0, 0}, kHsbw) + Op({1, 2}, kEscape, kSeac), kNoSubrs);
    EXPECT_FALSE(noOperands.isSeac);
}
