// Structure of SVG drawings as SVG readers draw them: hidden elements, path
// data and arcs, nested viewports, overflow, preserveAspectRatio and markers.
// Each row is a small drawing judged against rsvg-convert's picture of the
// same text (our page drawn by mutool draw); it must come within 30 dB.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/svg_judge.h"

namespace {

// The floor is inclusive and a higher figure means a closer picture, so lowering it loosens the
// judgement of each row below.
constexpr double kMinDb = 30;
// Width and height must agree with the root tag spelled out in JudgeRows, which repeats 100 and 60
// as text.
constexpr int kWidth = 100;
constexpr int kHeight = 60;

// The body is a fragment, not a document: JudgeRows puts the root tag around it. Both members
// point at string literals, so a static table of rows owns nothing.
struct Row {
    const char* what;
    const char* body;  // inside a 100 x 60 root with the same viewBox
};

// Nothing but the exact text "true" counts; "1", "TRUE" or an unset variable gives false. The null
// check has to come first, as std::string cannot be built from a null pointer.
bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

// FAIL and GTEST_SKIP return from this function, not from the test that calls it. The tests
// therefore call it as their last step; code placed after the call would still run.
void JudgeRows(const Row* rows, size_t count) {
    if (!testsupport::RsvgAvailable()) {
        if (UnderCi()) FAIL() << "rsvg-convert is missing under CI";
        GTEST_SKIP() << "rsvg-convert is not installed";
    }
    for (size_t i = 0; i < count; ++i) {
        // Each row becomes a document of its own, so ids such as 'm' can be used again from row to
        // row.
        const std::string svg =
            std::string(
                "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                "width='100' height='60' viewBox='0 0 100 60'>") +
            rows[i].body + "</svg>";
        const testsupport::SvgVerdict v = testsupport::JudgeSvg(svg, kWidth, kHeight);
        // A row that gives no picture has no figure to compare, so the table stops here and later
        // rows go unjudged. A picture that is merely too far off fails below and the loop goes on.
        ASSERT_TRUE(v.drawn) << rows[i].what << ": " << v.why;
        // The figure is printed for passing rows too, which shows how close to the limit a row
        // lies.
        std::printf("  %-48s %6.2f dB\n", rows[i].what, v.db);
        EXPECT_GE(v.db, kMinDb) << rows[i].what;
    }
}

// A wrongly drawn element has to change much of the picture to fall below the limit. In the first
// row the hidden rectangle would cover 80 x 40 = 3200 of the 6000 square units.
TEST(SvgStandardStructure, HiddenElements) {
    static const Row rows[] = {
        {"display none attribute",
         "<rect width='100' height='60' fill='#2a6'/><rect x='10' y='10' width='80' height='40' fill='#c22' "
         "display='none'/>"},
        {"display none in style hides the subtree",
         "<g style='fill:#c22; display : none'><rect width='100' height='60'/></g>"
         "<circle cx='50' cy='30' r='20' fill='#26c'/>"},
        {"display none child of a clip path adds no area",
         "<clipPath id='c'><rect width='50' height='60'/><rect x='50' width='50' height='60' "
         "style='display:none'/></clipPath><rect width='100' height='60' fill='#26c' clip-path='url(#c)'/>"},
        {"display none child of a mask adds nothing",
         "<mask id='m' maskUnits='userSpaceOnUse' x='0' y='0' width='100' height='60'>"
         "<rect width='100' height='60' fill='white'/><rect x='20' y='10' width='60' "
         "height='40' fill='black' display='none'/></mask>"
         "<rect width='100' height='60' fill='#c22' mask='url(#m)'/>"},
        {"visibility hidden, a child shows itself again",
         "<g visibility='hidden' fill='#c22'><rect width='100' height='30'/>"
         "<rect y='30' width='100' height='30' visibility='visible' fill='#26c'/></g>"},
        {"visibility collapse in style",
         "<rect width='100' height='60' fill='#2a6'/>"
         "<rect x='10' y='10' width='80' height='40' fill='#c22' style='visibility:collapse'/>"},
        {"use of a hidden element draws nothing",
         "<rect id='r' x='10' y='10' width='80' height='40' fill='#c22' display='none'/>"
         "<use xlink:href='#r'/>"},
    };
    JudgeRows(rows, std::size(rows));
}

// The T row reflects the control point (25, -20) about (50, 30), which gives (75, 80). In "a30 25
// 0 1020 0" the flags are 1 and 0 and the end is 20 0, relative to the start. Where data goes bad,
// what came before stays: both stroked rows end at (90, 50).
TEST(SvgStandardStructure, PathsAndArcs) {
    static const Row rows[] = {
        {"S after a line takes the current point", "<path d='M5 55 L30 5 S70 5 95 55 Z' fill='#26c'/>"},
        {"S after a quadratic takes the current point",
         "<path d='M5 55 Q5 5 40 30 S95 5 95 55 Z' fill='#26c'/>"},
        {"T reflects the previous quadratic",
         "<path d='M5 30 Q25 -20 50 30 T95 30 L95 60 L5 60 Z' fill='#26c'/>"},
        {"t after a line is a straight segment", "<path d='M5 55 L30 5 t60 40 L95 55 Z' fill='#26c'/>"},
        {"arc flags written without separators", "<path d='M20 30 a30 25 0 1020 0 Z' fill='#26c'/>"},
        {"arc flags run into the next number", "<path d='M10 55 A45 45 0 0160 20 L90 55 Z' fill='#26c'/>"},
        {"bad arc flag ends the path there",
         "<path d='M10 10 L90 10 L90 50 A10 10 0 2 1 10 50 L50 30' fill='none' stroke='#26c' "
         "stroke-width='6'/>"},
        {"a command short of numbers ends the path",
         "<path d='M10 10 L90 10 L90 50 L10' fill='none' stroke='#26c' stroke-width='6'/>"},
    };
    JudgeRows(rows, std::size(rows));
}

// The nested 10 x 10 viewBox scales by 6 and is centred, so its square spans x 20 to 80. In the
// overflow rows the circle is centred on the corner of the 40 x 30 viewport, so three quarters of
// it show only without a clip. The marker under scale(2 4) is 12 wide and 24 high around (90, 40).
// An arc is one segment however it is drawn, so its path has no middle vertex.
TEST(SvgStandardStructure, ViewportsAndMarkers) {
    static const Row rows[] = {
        {"nested svg without size fills the parent",
         "<svg viewBox='0 0 10 10'><rect width='10' height='10' fill='#26c'/></svg>"},
        {"use of a symbol without size fills the viewport",
         "<symbol id='s' viewBox='0 0 10 10' preserveAspectRatio='none'><circle cx='5' cy='5' r='5' "
         "fill='#26c'/></symbol><use xlink:href='#s'/>"},
        {"nested svg overflow auto does not clip",
         "<svg width='40' height='30' overflow='auto'><circle cx='40' cy='30' r='25' fill='#26c'/></svg>"},
        {"nested svg overflow visible in style",
         "<svg width='40' height='30' style='overflow:visible'><circle cx='40' cy='30' r='25' "
         "fill='#26c'/></svg>"},
        {"image keeps its aspect (meet, default)",
         "<image width='100' height='60' xlink:href='data:image/png;base64,"
         "iVBORw0KGgoAAAANSUhEUgAAAAIAAAABCAIAAAB7QOjdAAAADUlEQVR4nGM4IScHRAAIdwIJkXAbPAAAAABJRU5ErkJggg=='/"
         ">"},
        {"image xMaxYMid",
         "<image width='100' height='60' preserveAspectRatio='xMaxYMid' xlink:href='data:image/png;base64,"
         "iVBORw0KGgoAAAANSUhEUgAAAAEAAAACCAIAAAAW4yFwAAAADklEQVR4nGM4ISfHAMQACXwCCcKwEbUAAAAASUVORK5CYII=' "
         "/>"},
        {"marker overflow auto does not clip",
         "<marker id='m' markerWidth='4' markerHeight='4' refX='2' refY='2' overflow='auto'>"
         "<circle cx='2' cy='2' r='4' fill='#c22'/></marker>"
         "<path d='M20 30 L80 30' stroke='#26c' stroke-width='4' marker-end='url(#m)'/>"},
        {"marker scales with a non-uniform transform",
         "<marker id='m' markerWidth='6' markerHeight='6' refX='3' refY='3'>"
         "<rect width='6' height='6' fill='#c22'/></marker>"
         "<path d='M5 10 L45 10' transform='scale(2 4)' fill='none' stroke='none' "
         "marker-end='url(#m)'/>"},
        {"orient angle with a unit",
         "<marker id='m' markerWidth='20' markerHeight='4' refX='0' refY='2' orient='90deg' "
         "markerUnits='userSpaceOnUse'><rect width='20' height='4' fill='#c22'/></marker>"
         "<path d='M20 20 L80 20' stroke='#26c' stroke-width='2' marker-start='url(#m)' "
         "marker-end='url(#m)'/>"},
        {"arc vertices carry no mid markers",
         "<marker id='m' markerWidth='10' markerHeight='10' refX='5' refY='5' markerUnits='userSpaceOnUse'>"
         "<circle cx='5' cy='5' r='5' fill='#c22'/></marker>"
         "<path d='M20 30 A30 20 0 1 1 80 30' fill='none' stroke='#26c' stroke-width='2' "
         "marker-mid='url(#m)'/>"},
    };
    JudgeRows(rows, std::size(rows));
}

}  // namespace
