/*
 * Pins the exact text EmitPaint writes for a paint state, and two side effects: the call to the
 * graphics-state service and the measured stroke width. The first two tests build a TSt, often
 * through Stroked or Filled, change a few fields and hand it to Paint, which returns the
 * converter's outContent. The last test keeps one converter across its calls, because the value it
 * watches builds up there. Whole strings are compared, so operator order, decimals and line ends
 * all count.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "vector/svg/svg_converter.h"

namespace zorva {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A new converter per call keeps text from earlier states out of outContent. The callbacks have to
// be in place before EmitPaint, which consults them while it writes.
std::string Paint(const TSt& state, bool closeFirst = false, bool defaultFill = true,
                  const SvgResourceCallbacks& services = {}) {
    SvgConverter conv;
    conv.services = services;
    conv.EmitPaint(state, closeFirst, defaultFill, 0, 0, 10, 10);
    return conv.outContent;
}

// A stroke with the fill set to none.
TSt Stroked(double width = 1) {
    TSt s;
    // Without this the state would also get the default black fill and end in "B" instead of "S",
    // as the stroke-alone case below shows.
    s.fillNone = true;
    s.hasStroke = true;
    s.strokeWidth = width;
    return s;
}

// The components go in unchecked, so cases can pass -1, NaN or 1e300.
TSt Filled(double r, double g, double b) {
    TSt s;
    s.hasFill = true;
    s.fillColor = {r, g, b};
    return s;
}

// The text EmitPaint writes for one state: solid colours, stroke geometry,
// dashes and the painting operator, with no graphics-state service bound.
TEST(SvgPaint, WritesTheOperatorsOfTheState) {
    struct Case {
        const char* what;
        TSt state;
        bool closeFirst;
        bool defaultFill;
        const char* text;
    };
    std::vector<Case> cases;
    // The state is taken by value, so a block can keep changing its own s after add without
    // altering the cases already stored.
    auto add = [&](const char* what, TSt s, const char* text, bool closeFirst = false,
                   bool defaultFill = true) {
        cases.push_back({what, std::move(s), closeFirst, defaultFill, text});
    };

    add("fill only", Filled(1, 0, 0.5), "1.000 0.000 0.500 rg\nf\n");
    add("close first", Filled(1, 0, 0), "h\n1.000 0.000 0.000 rg\nf\n", true);
    {
        TSt s = Filled(0, 0, 1);
        s.hasStroke = true;
        s.strokeColor = {0, 1, 0};
        // The fill colour (rg) comes before the stroke colour (RG), and a single "B" paints both.
        add("fill and stroke", s, "0.000 0.000 1.000 rg\n0.000 1.000 0.000 RG\n1.000 w\nB\n");
    }
    add("default fill of a shape that paints nothing", TSt{}, "0.000 0.000 0.000 rg\nf\n");
    // "n" ends the path without painting it. Only defaultFill differs from the case above, which
    // falls back to black.
    add("no default fill where the shape allows none", TSt{}, "n\n", false, false);
    {
        TSt s;
        s.fillNone = true;
        add("fill none given explicitly, no stroke", s, "n\n");
    }
    {
        TSt s;
        s.hasStroke = true;
        s.strokeColor = {1, 0, 0};
        add("a stroke alone is filled black too", s, "0.000 0.000 0.000 rg\n1.000 0.000 0.000 RG\n1.000 w\nB\n");
        s.fillNone = true;
        add("fill none with a stroke strokes only", s, "1.000 0.000 0.000 RG\n1.000 w\nS\n");
    }
    {
        TSt s = Filled(-1, 0, 0);
        // defaultFill is true here, yet the result is "n": a fill that is set but has no colour
        // does not fall back to black.
        add("a negative red component is no colour", s, "n\n");
    }
    {
        // The width scale is the square root of the matrix's area scale.
        TSt s = Stroked(2);
        // The area scale is 3 * 3 - 0 * 0 = 9, its root 3, so width 2 becomes 6. The translation
        // 5, 7 plays no part.
        s.ctm = {3, 0, 0, 3, 5, 7};
        add("width under a scale of 3", s, "0.000 0.000 0.000 RG\n6.000 w\nS\n");
        s.nonScalingStroke = true;
        add("non-scaling stroke", s, "0.000 0.000 0.000 RG\n2.000 w\nS\n");
    }
    {
        TSt s = Stroked(1);
        // The area scale is 0 * 0 - 2 * -2 = 4, so the factor is 2. Taking the first matrix entry
        // alone would give a width of 0.
        s.ctm = {0, 2, -2, 0, 0, 0};  // a rotation with a scale of 2
        add("width under a rotation", s, "0.000 0.000 0.000 RG\n2.000 w\nS\n");
    }
    add("cap and join not set write nothing", Stroked(), "0.000 0.000 0.000 RG\n1.000 w\nS\n");
    {
        TSt s = Stroked();
        s.lineCap = 1;
        s.lineJoin = 2;
        add("cap and join", s, "0.000 0.000 0.000 RG\n1.000 w\n1 J\n2 j\nS\n");
        // Zero is a real setting and is written out, unlike an unset cap or join, which leaves no
        // line.
        s.lineCap = 0;
        s.lineJoin = 0;
        add("butt cap and miter join", s, "0.000 0.000 0.000 RG\n1.000 w\n0 J\n0 j\nS\n");
    }
    {
        TSt s = Stroked();
        s.ctm = {2, 0, 0, 2, 0, 0};
        // 3 and 1.5 become 6 and 3. Dash numbers drop trailing zeros, while the width keeps three
        // decimals.
        s.dashArray = {3, 1.5};
        add("dashes scaled by 2", s, "0.000 0.000 0.000 RG\n2.000 w\n[6 3] 0 d\nS\n");
        s.dashOffset = 0.25;
        // The phase scales like the lengths, 0.25 * 2 = 0.5, and 0.2469134 is shortened to
        // 0.246913. The odd list is written once, not doubled to an even count.
        s.dashArray = {1, 2, 0.1234567};
        add("odd dash list and a phase", s, "0.000 0.000 0.000 RG\n2.000 w\n[2 4 0.246913] 0.5 d\nS\n");
        s.dashOffset = 0;
        s.dashArray = {4, -1};
        add("a negative dash length is solid", s, "0.000 0.000 0.000 RG\n2.000 w\nS\n");
        s.dashArray = {0, 0};
        add("an all-zero dash list is solid", s, "0.000 0.000 0.000 RG\n2.000 w\nS\n");
        // NaN counts as 0, and the 6 beside it keeps the list from being all zero. Alone, as in
        // the next case, it leaves nothing but zeros and the stroke is solid.
        s.dashArray = {kNaN, 3};
        add("a NaN dash length is written as 0", s, "0.000 0.000 0.000 RG\n2.000 w\n[0 6] 0 d\nS\n");
        s.dashArray = {kNaN};
        add("only NaN dash lengths are solid", s, "0.000 0.000 0.000 RG\n2.000 w\nS\n");
        s.dashArray = {1e300};
        // The NaN phase comes out as 0 and does not cancel the dashes.
        s.dashOffset = kNaN;
        add("a huge dash length is clamped", s, "0.000 0.000 0.000 RG\n2.000 w\n[2147483647] 0 d\nS\n");
    }
    {
        TSt s = Filled(0, 0, 0);
        s.evenOdd = true;
        add("evenodd fill", s, "0.000 0.000 0.000 rg\nf*\n");
        s.hasStroke = true;
        add("evenodd fill and stroke", s, "0.000 0.000 0.000 rg\n0.000 0.000 0.000 RG\n1.000 w\nB*\n");
        s.hasFill = false;
        s.fillNone = true;
        add("evenodd does not change a stroke", s, "0.000 0.000 0.000 RG\n1.000 w\nS\n");
    }
    {
        // Unlike a negative red, a NaN red still counts as a colour. The blue shows that
        // components are clamped to the integer limit, not to 1, and the zero width still ends in
        // "B".
        TSt s = Filled(kNaN, 0.25, 1e300);
        s.hasStroke = true;
        s.strokeColor = {kNaN, kNaN, kNaN};
        s.strokeWidth = kNaN;
        add("NaN colours and width are written as 0", s,
            "0.000 0.250 2147483647.000 rg\n0.000 0.000 0.000 RG\n0.000 w\nB\n");
    }
    {
        // A paint server that does not resolve leaves that paint off; no
        // fallback colour and no default fill.
        TSt s;
        s.hasFill = true;
        s.fillNone = false;
        s.fillIsRef = 1;
        s.fillRef = "grad";
        s.fillColor = {1, 0, 0};
        add("unresolved fill reference", s, "n\n");
        // The two paints are judged separately: the lost fill turns "B" into "S" but leaves the
        // stroke alone.
        s.hasStroke = true;
        add("unresolved fill reference with a stroke", s, "0.000 0.000 0.000 RG\n1.000 w\nS\n");
        s.strokeIsRef = 1;
        s.strokeRef = "grad";
        add("unresolved fill and stroke references", s, "n\n");
    }

    for (const Case& c : cases) EXPECT_EQ(Paint(c.state, c.closeFirst, c.defaultFill), c.text) << c.what;
}

// Opacity and blend go through the graphics-state service before anything
// else, even when nothing is painted afterwards.
TEST(SvgPaint, OpacityAndBlendAskForAGraphicsState) {
    // Holds fill opacity, stroke opacity and blend of each request. It is cleared between states
    // so that the size check counts one state's calls.
    std::vector<std::tuple<double, double, int32_t>> calls;
    SvgResourceCallbacks services;
    services.extGStateService = [&](double fa, double sa, int32_t blend) {
        calls.emplace_back(fa, sa, blend);
        return std::string("GS7");
    };

    TSt s = Filled(1, 1, 1);
    s.fillOpacity = 0.5;
    // closeFirst is set to show that the "gs" line comes even before the closing "h".
    EXPECT_EQ(Paint(s, true, true, services), "/GS7 gs\nh\n1.000 1.000 1.000 rg\nf\n");
    // ASSERT stops the test here if no call was made, so that calls[0] is not read from an empty
    // vector.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(0.5, 1.0, 0));

    calls.clear();
    TSt stroke = Stroked();
    stroke.strokeOpacity = 0.25;
    EXPECT_EQ(Paint(stroke, false, true, services), "/GS7 gs\n0.000 0.000 0.000 RG\n1.000 w\nS\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(1.0, 0.25, 0));

    calls.clear();
    TSt blend = Filled(0, 0, 0);
    blend.blendMode = 2;
    EXPECT_EQ(Paint(blend, false, true, services), "/GS7 gs\n0.000 0.000 0.000 rg\nf\n");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_tuple(1.0, 1.0, 2));

    calls.clear();
    TSt hidden;
    hidden.fillNone = true;
    hidden.fillOpacity = 0.5;
    EXPECT_EQ(Paint(hidden, false, true, services), "/GS7 gs\nn\n");
    EXPECT_EQ(calls.size(), 1u);

    calls.clear();
    EXPECT_EQ(Paint(Filled(0, 0, 0), false, true, services), "0.000 0.000 0.000 rg\nf\n");
    EXPECT_TRUE(calls.empty()) << "full opacity without a blend needs no graphics state";

    // Without a service, or with one that has no state to give, the paint
    // is written without the "gs" line.
    EXPECT_EQ(Paint(s), "1.000 1.000 1.000 rg\nf\n");
    SvgResourceCallbacks refusing;
    // An empty name means no state. The opacity of 0.5 is then dropped and the fill is still
    // painted.
    refusing.extGStateService = [](double, double, int32_t) { return std::string(); };
    EXPECT_EQ(Paint(s, false, true, refusing), "1.000 1.000 1.000 rg\nf\n");
}

// The measured value is the scaled width, 2 * 3 = 6. The later width of 1 gives 3 and must not
// lower it, and a state with only a fill leaves it as it was.
TEST(SvgPaint, MeasuredStrokeWidthGrowsOnlyWhileMeasuring) {
    SvgConverter conv;
    TSt s = Stroked(2);
    s.ctm = {3, 0, 0, 3, 0, 0};
    conv.EmitPaint(s, false, false, 0, 0, 1, 1);
    EXPECT_EQ(conv.measuredStrokeWidth, 0);

    conv.measureOn = true;
    conv.EmitPaint(s, false, false, 0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(conv.measuredStrokeWidth, 6);
    s.strokeWidth = 1;
    conv.EmitPaint(s, false, false, 0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(conv.measuredStrokeWidth, 6) << "the largest width stays";
    conv.EmitPaint(Filled(0, 0, 0), false, false, 0, 0, 1, 1);
    EXPECT_DOUBLE_EQ(conv.measuredStrokeWidth, 6);
}

}  // namespace
}  // namespace zorva
