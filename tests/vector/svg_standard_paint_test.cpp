// Paint, lengths and transforms of SVG drawings as the SVG and CSS standards
// draw them, judged against rsvg-convert's picture of the same drawing.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/svg_judge.h"

namespace {

// One case of a table: `what` labels the row in the printed scores and in failure messages, `body`
// is bare SVG markup. Each row becomes a document of its own, so rows can reuse an id such as "g"
// without clashing.
struct Row {
    const char* what;
    std::string body;  // inside a 100x60 root on a white background
};

// Pastes the body in unescaped, after the white rectangle, so that the row paints over it and
// half-transparent colours blend with white. The xlink prefix is declared because a gradient row
// uses xlink:href. Width and height equal the viewBox, so one user unit is one CSS pixel, which
// the rows with absolute units depend on.
std::string Drawing(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"100\" height=\"60\" viewBox=\"0 0 100 60\">"
           "<rect width=\"100\" height=\"60\" fill=\"white\"/>" +
           body + "</svg>";
}

// FAIL, GTEST_SKIP and ASSERT_TRUE return from this function only, not from the test that called
// it. That suffices while the call is a test's whole body; statements added after it would still
// run.
void JudgeRows(const std::vector<Row>& rows) {
    if (!testsupport::RsvgAvailable()) {
        // getenv gives null when CI is unset, hence the check before building the string. Only the
        // exact value "true" turns the missing tool into a failure; with "1", for instance, the
        // test is skipped.
        const char* ci = std::getenv("CI");
        if (ci && std::string(ci) == "true") FAIL() << "rsvg-convert is missing";
        GTEST_SKIP() << "rsvg-convert is missing";
    }
    for (const Row& row : rows) {
        // 100 and 60 repeat the root size written in Drawing, so change them together.
        const testsupport::SvgVerdict v = testsupport::JudgeSvg(Drawing(row.body), 100, 60);
        // A row that gives no picture ends the table, as its score would mean nothing; a row that
        // merely scores low lets the later ones run.
        ASSERT_TRUE(v.drawn) << row.what << ": " << v.why;
        std::printf("  %-60s %5.1f dB\n", row.what, v.db);
        // The limit is inclusive and tested on the unrounded value: 29.96 is printed as 30.0 above
        // and still fails.
        EXPECT_GE(v.db, 30.0) << row.what;
    }
}

// Some expected values: #f008 is red with alpha 0x88, 136/255 or about 0.53, and #00ff0080 is
// green with alpha 128/255. In the currentColor row the rectangle's own color makes it orchid,
// while the circle inherits teal. The last row's stroke ends at 0.5 * 0.8 = 0.4 opacity.
TEST(SvgStandardPaint, ColoursTakeEveryCssForm) {
    JudgeRows({
        {"named colours outside the basic sixteen",
         "<rect x='0' y='0' width='50' height='30' fill='cornflowerblue'/>"
         "<rect x='50' y='0' width='50' height='30' fill='tomato'/>"
         "<rect x='0' y='30' width='50' height='30' fill='darkolivegreen'/>"
         "<rect x='50' y='30' width='50' height='30' fill='PaleVioletRed'/>"},
        {"hex with alpha, short and long",
         "<rect x='0' y='0' width='60' height='60' fill='#00f'/>"
         "<rect x='20' y='10' width='80' height='20' fill='#f008'/>"
         "<rect x='20' y='35' width='80' height='20' fill='#00ff0080'/>"},
        {"rgb percentages, rgba and the space-separated form",
         "<rect x='0' y='0' width='100' height='20' fill='rgb(100%, 50%, 0%)'/>"
         "<rect x='0' y='20' width='100' height='20' fill='rgba(0, 0, 255, 0.5)'/>"
         "<rect x='0' y='40' width='100' height='20' fill='rgb(0 128 0 / 50%)'/>"},
        {"hsl and hsla",
         "<rect x='0' y='0' width='50' height='60' fill='hsl(120, 100%, 25%)'/>"
         "<rect x='50' y='0' width='50' height='60' fill='hsla(300, 60%, 40%, 0.6)'/>"},
        {"currentColor inherited from an ancestor's color",
         "<g color='teal'><g><rect x='10' y='10' width='80' height='40' fill='currentColor' "
         "stroke='currentColor' stroke-width='6' color='orchid'/>"
         "<circle cx='50' cy='30' r='15' fill='currentColor'/></g></g>"},
        {"transparent hides an inherited fill",
         "<g fill='crimson'><rect x='0' y='0' width='100' height='60' fill='transparent'/>"
         "<rect x='30' y='20' width='40' height='20'/></g>"},
        {"stroke colour alpha multiplies stroke-opacity",
         "<rect x='15' y='15' width='70' height='30' fill='none' stroke='rgba(200, 0, 0, 0.5)' "
         "stroke-opacity='0.8' stroke-width='14'/>"},
    });
}

// In the second row the offsets -1, 30%, 0.2, 0.8 and 7 become 0, 0.3, 0.3, 0.8 and 1: clamped to
// 0..1, then raised to the largest offset before them, which leaves a hard edge from navy to red
// at x = 30. The linear reflect row has a ramp 25 units long, so white returns at x = 50 and 100,
// purple at 25 and 75. In the href row, c reaches the stops and the vertical direction of a by way
// of b.
TEST(SvgStandardPaint, GradientsUseEveryStop) {
    JudgeRows({
        {"three stops of a linear gradient",
         "<linearGradient id='g'><stop offset='0' stop-color='red'/><stop offset='0.5' stop-color='lime'/>"
         "<stop offset='1' stop-color='blue'/></linearGradient>"
         "<rect width='100' height='60' fill='url(#g)'/>"},
        {"offsets clamped, in percent and kept monotonic",
         "<linearGradient id='g'><stop offset='-1' stop-color='yellow'/>"
         "<stop offset='30%' stop-color='navy'/><stop offset='0.2' stop-color='red'/>"
         "<stop offset='0.8' stop-color='green'/><stop offset='7' stop-color='white'/></linearGradient>"
         "<rect width='100' height='60' fill='url(#g)'/>"},
        {"stop opacity varies along the gradient",
         "<rect x='0' y='20' width='100' height='20' fill='black'/>"
         "<linearGradient id='g'><stop offset='0' stop-color='blue'/>"
         "<stop offset='1' stop-color='blue' stop-opacity='0'/></linearGradient>"
         "<rect width='100' height='60' fill='url(#g)'/>"},
        {"reflect spread of a short linear gradient",
         "<linearGradient id='g' x2='0.25' spreadMethod='reflect'><stop offset='0' stop-color='white'/>"
         "<stop offset='1' stop-color='purple'/></linearGradient>"
         "<rect width='100' height='60' fill='url(#g)'/>"},
        {"reflect spread of a radial gradient",
         "<radialGradient id='g' r='0.2' spreadMethod='reflect'><stop offset='0' stop-color='orange'/>"
         "<stop offset='1' stop-color='darkblue'/></radialGradient>"
         "<rect width='100' height='60' fill='url(#g)'/>"},
        {"stops and attributes inherited through href",
         "<linearGradient id='a' x1='0' y1='0' x2='0' y2='1'><stop offset='0' stop-color='gold'/>"
         "<stop offset='0.5' stop-color='black'/><stop offset='1' stop-color='cyan'/></linearGradient>"
         "<linearGradient id='b' href='#a' spreadMethod='pad'/>"
         "<linearGradient id='c' xlink:href='#b' gradientTransform='rotate(20 0.5 0.5)'/>"
         "<rect x='5' y='5' width='90' height='50' fill='url(#c)'/>"},
        {"radial gradient with a focus and three stops on a stroke",
         "<radialGradient id='g' fx='0.3' fy='0.4'><stop offset='0' stop-color='white'/>"
         "<stop offset='0.6' stop-color='seagreen'/><stop offset='1' stop-color='maroon'/></radialGradient>"
         "<rect x='10' y='10' width='80' height='40' fill='url(#g)' stroke='url(#g)' stroke-width='10'/>"},
        {"repeat spread of a slanted linear gradient",
         "<linearGradient id='g' x1='0.2' x2='0.4' y2='0.3' spreadMethod='repeat'>"
         "<stop offset='0' stop-color='khaki'/><stop offset='0.5' stop-color='indigo'/>"
         "<stop offset='1' stop-color='khaki'/></linearGradient>"
         "<rect width='100' height='60' fill='url(#g)'/>"},
    });
}

// At 96 pixels to the inch, 0.1in is 9.6, 30pt is 40 and 3pc is 48. A percentage radius refers to
// the viewport's diagonal over the root of two: 20% of sqrt((100² + 60²) / 2) is about 16.5. In
// the opacity row -1 clamps to 0, so the red rectangle vanishes, and 250% and 2 clamp to 1.
TEST(SvgStandardPaint, LengthsTakeUnitsAndPercentages) {
    JudgeRows({
        {"absolute units on rect geometry",
         "<rect x='0.1in' y='2mm' width='2cm' height='30pt' fill='blue'/>"
         "<rect x='40' y='5' width='3pc' height='1cm' fill='red'/>"},
        {"percentages of the viewport",
         "<rect x='10%' y='10%' width='50%' height='50%' fill='green'/>"
         "<circle cx='80%' cy='50%' r='20%' fill='orange'/>"},
        {"em and ex from the font size",
         "<g font-size='10'><circle cx='3em' cy='3em' r='2em' fill='navy'/>"
         "<rect x='50' y='10' width='8ex' height='8ex' fill='red' style='font-size:20px'/></g>"},
        {"stroke width with a unit and line ends in percent",
         "<line x1='10%' y1='50%' x2='90%' y2='50%' stroke='black' stroke-width='4mm'/>"},
        {"opacities as percentages and clamped",
         "<rect x='0' y='0' width='50' height='60' fill='blue' fill-opacity='30%'/>"
         "<rect x='50' y='0' width='50' height='60' fill='red' opacity='250%' fill-opacity='-1'/>"
         "<rect x='25' y='20' width='50' height='20' fill='green' opacity='2'/>"},
    });
}

// The rightmost transform of a list acts on the shape first, so the matrix row skews before it
// moves. skewX(30) shifts a point by y * tan(30°): the corner (10, 50) lands near (38.9, 50). In
// the gradient row skewX(45) slants the colour bands, so pure red reaches x = 60 at the bottom
// edge.
TEST(SvgStandardPaint, TransformsSkewAndTakeAnySeparators) {
    JudgeRows({
        {"skewX on a shape",
         "<rect x='10' y='10' width='40' height='40' fill='teal' transform='skewX(30)'/>"},
        {"skewY on a group, separators of blanks and commas",
         "<g transform='translate(20 5),skewY(20) scale(1,1)'><rect width='50' height='30' "
         "fill='purple'/></g>"},
        {"matrix with blanks after a skew",
         "<rect width='30' height='30' fill='brown' transform='matrix(1 0 0 1 10 10) skewX(-25)'/>"},
        {"skew in a gradient transform",
         "<linearGradient id='g' gradientUnits='userSpaceOnUse' x1='0' y1='0' x2='100' y2='0' "
         "gradientTransform='skewX(45)'><stop offset='0' stop-color='red'/>"
         "<stop offset='1' stop-color='blue'/></linearGradient>"
         "<rect width='100' height='60' fill='url(#g)'/>"},
    });
}

// The initial value of fill is black, so a stroke alone does not leave a shape hollow. The stroke
// lies centred on the outline, over the fill: the 6 wide one covers 3 units inward, leaving black
// from x = 13 to 87 and y = 13 to 47.
TEST(SvgStandardPaint, StrokedShapeWithoutFillIsFilledBlack) {
    JudgeRows({
        {"rect with a stroke only",
         "<rect x='10' y='10' width='80' height='40' stroke='red' stroke-width='6'/>"},
        {"path and circle with a stroke only",
         "<path d='M10 50 L50 10 L90 50 Z' stroke='blue' stroke-width='3'/>"
         "<circle cx='50' cy='40' r='12' stroke='green'/>"},
    });
}

}  // namespace
