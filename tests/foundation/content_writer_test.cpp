/*
 * Drives a writer of PDF content-stream operators and compares its buffer byte for byte with
 * expected text. The main table pairs a coordinate setup with a callable that issues the
 * operators; WriteWith configures a new writer, runs the callable and returns the buffer, so no
 * mapping state passes from one run to the next. Further tests query the mapping directly, feed in
 * non-finite and oversized numbers, and write under a locale with a decimal comma. The oversized
 * cases are also wrapped in a one-page file and handed to qpdf, so that a real reader judges the
 * syntax as well.
 */
#include "foundation/content_writer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <functional>
#include <iterator>
#include <limits>
#include <locale>
#include <optional>
#include <string>

#include "support/oracle.h"

namespace zorva {
namespace {

using Op = std::function<void(RuzuvAduContent&)>;

// The arguments of SetCoords plus a switch for the reset. Rows fill it with designated
// initializers, which must follow the order of declaration; fields left out keep the defaults
// here, which map a point to itself.
struct Coords {
    // Mirrors y at pageHeight: y becomes pageHeight - y.
    bool flip = false;
    double xOffset = 0;
    double pageHeight = 0;
    // Added to y when not flipping. With flip set it plays no part: page height 100 and offset 9
    // turn y = 2 into 98.
    double yOffset = 0;
    // When false, a cm operator suspends the flip, and later points are written as given.
    bool keepAfterCm = false;
    // When true, q remembers the mapping state and Q brings it back, so a suspension by cm ends
    // with the Q.
    bool saveWithQ = false;
    bool reset = false;  // ForceCoordReset after configuring
};

const Coords kPlain{};
// A height of 842 takes y = 20 to 822. A rectangle is placed by its lower edge, so y = 20 with
// height 50 gives 842 - 20 - 50 = 772.
const Coords kTopDown{.flip = true, .pageHeight = 842};
const Coords kTopDownKeep{.flip = true, .pageHeight = 842, .keepAfterCm = true};
const Coords kTopDownSaveQ{.flip = true, .pageHeight = 842, .saveWithQ = true};
// Configured to flip and then reset, so points come out unmapped. The angle-text row still turns
// its matrix as for a flipped page, because that operator goes by the configured flag.
const Coords kTopDownReset{.flip = true, .pageHeight = 842, .reset = true};
const Coords kOffsets{.xOffset = 5, .yOffset = 7};

// The reset has to come after SetCoords, since it acts on a writer whose mapping is already
// configured.
RuzuvAduContent MakeWriter(int32_t precision, const Coords& c) {
    RuzuvAduContent w;
    w.SetPrecision(precision);
    w.SetCoords(c.flip, c.xOffset, c.pageHeight, c.yOffset, c.keepAfterCm, c.saveWithQ);
    if (c.reset) w.ForceCoordReset();
    return w;
}

// Builds a new writer for each call, so a cm or q in one operation cannot affect the next run.
std::string WriteWith(int32_t precision, const Coords& coords, const Op& op) {
    RuzuvAduContent w = MakeWriter(precision, coords);
    op(w);
    return w.Buffer();
}

struct Case {
    const char* what;
    std::optional<int32_t> precision;  // none: the text must be the same at every precision 0 to 6
    Coords coords;
    // Rows may pass generic lambdas; the conversion to std::function instantiates them for the
    // writer type.
    Op op;
    std::string expected;
};

// Move-to then line-to; only these two operators round to the precision.
Op MoveLine(double x1, double y1, double x2, double y2) {
    // Captures by copy, because the returned callable outlives the parameters of MoveLine.
    return [=](RuzuvAduContent& w) {
        w.WriteMoveTo(x1, y1);
        w.WriteLineTo(x2, y2);
    };
}

// Three of the values are exact in binary and so give true ties: 2.125 at two decimals becomes
// 2.12, 0.0625 at three becomes 0.062, and 1.03125 at four becomes 1.0312. 1.23456789 covers
// ordinary rounding.
const Op kUpMoveLine = MoveLine(1.23456789, 2.125, 0.0625, 1.03125);
// Mirrored at 842 these give 821.9375 and 0.03125.
const Op kDownMoveLine = MoveLine(1.23456789, 20.0625, 0.0625, 841.96875);

// The setups and the two move-line operations are copied into the rows during initialization, so
// they have to be defined above this table. Precision 0, -1 and 7 leave the six-decimal number
// text as it is, while 1 to 6 round first. Trailing zeros are dropped, which is why 1.03125 at
// precision 1 prints as "1".
const Case kCases[] = {
    // Precision of move-to and line-to, ties going to the even neighbour.
    {"precision 0 up", 0, kPlain, kUpMoveLine, "1.234568 2.125 m\n0.0625 1.03125 l\n"},
    {"precision 1 up", 1, kPlain, kUpMoveLine, "1.2 2.1 m\n0.1 1 l\n"},
    {"precision 2 up", 2, kPlain, kUpMoveLine, "1.23 2.12 m\n0.06 1.03 l\n"},
    {"precision 3 up", 3, kPlain, kUpMoveLine, "1.235 2.125 m\n0.062 1.031 l\n"},
    {"precision 4 up", 4, kPlain, kUpMoveLine, "1.2346 2.125 m\n0.0625 1.0312 l\n"},
    {"precision 5 up", 5, kPlain, kUpMoveLine, "1.23457 2.125 m\n0.0625 1.03125 l\n"},
    {"precision 6 up", 6, kPlain, kUpMoveLine, "1.234568 2.125 m\n0.0625 1.03125 l\n"},
    {"precision 7 up", 7, kPlain, kUpMoveLine, "1.234568 2.125 m\n0.0625 1.03125 l\n"},
    {"precision -1 up", -1, kPlain, kUpMoveLine, "1.234568 2.125 m\n0.0625 1.03125 l\n"},
    {"precision 0 down", 0, kTopDown, kDownMoveLine, "1.234568 821.9375 m\n0.0625 0.03125 l\n"},
    {"precision 1 down", 1, kTopDown, kDownMoveLine, "1.2 821.9 m\n0.1 0 l\n"},
    {"precision 2 down", 2, kTopDown, kDownMoveLine, "1.23 821.94 m\n0.06 0.03 l\n"},
    {"precision 3 down", 3, kTopDown, kDownMoveLine, "1.235 821.938 m\n0.062 0.031 l\n"},
    {"precision 4 down", 4, kTopDown, kDownMoveLine, "1.2346 821.9375 m\n0.0625 0.0312 l\n"},
    {"precision 5 down", 5, kTopDown, kDownMoveLine, "1.23457 821.9375 m\n0.0625 0.03125 l\n"},
    {"precision 6 down", 6, kTopDown, kDownMoveLine, "1.234568 821.9375 m\n0.0625 0.03125 l\n"},
    {"precision 2 tie", 2, kPlain, [](auto& w) { w.WriteMoveTo(2.125, 2.5); }, "2.12 2.5 m\n"},
    // Rounding a value this large must not overflow; 2^31 - 1 is the end of
    // the range a reader must accept.
    {"precision 6 large value", 6, kPlain, [](auto& w) { w.WriteMoveTo(123456789012345.0, -5e13); },
     "2147483647 -2147483647 m\n"},
    {"precision 6 at the end of the range", 6, kPlain, [](auto& w) { w.WriteMoveTo(2147483646.5, -2e9); },
     "2147483646.5 -2000000000 m\n"},

    // Number text.
    {"unrounded width", std::nullopt, kPlain, [](auto& w) { w.WriteLineWidth(0.12345); }, "0.12345 w\n"},
    {"integral values", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteFillColorGray(1.0);
         // Negative zero has its sign bit set, yet the text must be a plain 0.
         w.WriteLineWidth(-0.0);
         w.WriteLineWidth(-3);
     },
     "1 g\n0 w\n-3 w\n"},
    {"six decimals at most", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteLineWidth(1.0 / 3);
         w.WriteLineWidth(-1.25);
         // Half of the sixth decimal goes up, to 0.000001. The next value, -4e-7, falls to zero
         // and must lose its sign too.
         w.WriteLineWidth(5e-7);
         w.WriteLineWidth(-4e-7);
     },
     "0.333333 w\n-1.25 w\n0.000001 w\n0 w\n"},
    {"large values", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteLineWidth(1e15);
         w.WriteLineWidth(-1e16);
         // The whole part is still in range, but the fraction takes the value past 2147483647, so
         // it is cut to that limit.
         w.WriteLineWidth(2147483647.25);
     },
     "2147483647 w\n-2147483647 w\n2147483647 w\n"},

    // Mapping.
    {"move down", std::nullopt, kTopDown, [](auto& w) { w.WriteMoveTo(10, 20); }, "10 822 m\n"},
    {"rect up", std::nullopt, kPlain, [](auto& w) { w.WriteRectangle(10, 20, 100, 50); },
     "10 20 100 50 re\n"},
    {"rect down", std::nullopt, kTopDown, [](auto& w) { w.WriteRectangle(10, 20, 100, 50); },
     "10 772 100 50 re\n"},
    {"offsets", std::nullopt, kOffsets,
     [](auto& w) {
         // Offsets move positions and not sizes: 10 + 5 = 15 and 20 + 7 = 27, while the rectangle
         // keeps its 100 by 50.
         w.WriteMoveTo(10, 20);
         w.WriteRectangle(10, 20, 100, 50);
     },
     "15 27 m\n15 27 100 50 re\n"},
    {"flip ignores y offset", std::nullopt,
     Coords{.flip = true, .xOffset = 3, .pageHeight = 100, .yOffset = 9},
     [](auto& w) { w.WriteLineTo(1, 2); }, "4 98 l\n"},
    {"cm suspends flip", std::nullopt, kTopDown,
     [](auto& w) {
         // The matrix operands themselves are written as given and not mirrored. After the cm the
         // move keeps y = 20, where the flip would have given 822.
         w.WriteConcatMatrix(1, 0, 0, 1, 5, 5);
         w.WriteMoveTo(10, 20);
     },
     "1 0 0 1 5 5 cm\n10 20 m\n"},
    {"cm keeps flip", std::nullopt, kTopDownKeep,
     [](auto& w) {
         // Writes the same cm operator, but keepAfterCm leaves the flip in force, so the move
         // still gives 842 - 20 = 822.
         w.WriteCTMMatrix(1, 0, 0, 1, 5, 5);
         w.WriteMoveTo(10, 20);
     },
     "1 0 0 1 5 5 cm\n10 822 m\n"},
    {"Q restores mapping", std::nullopt, kTopDownSaveQ,
     [](auto& w) {
         // The same move is made inside and after the q/Q pair: y is 20 while the cm has suspended
         // the flip, and 822 once Q has restored it.
         w.WriteSaveGS();
         w.WriteConcatMatrix(1, 0, 0, 1, 5, 5);
         w.WriteMoveTo(10, 20);
         w.WriteRestoreGS();
         w.WriteMoveTo(10, 20);
     },
     "q\n1 0 0 1 5 5 cm\n10 20 m\nQ\n10 822 m\n"},
    {"Q without save suspension", std::nullopt, kTopDown,
     [](auto& w) {
         // Without saveWithQ the Q is written but does not end the suspension, so the move after
         // it stays at y = 20.
         w.WriteSaveGS();
         w.WriteCTMMatrix(1, 0, 0, 1, 5, 5);
         w.WriteRestoreGS();
         w.WriteMoveTo(10, 20);
     },
     "q\n1 0 0 1 5 5 cm\nQ\n10 20 m\n"},
    {"reset stays off", std::nullopt, kTopDownReset,
     [](auto& w) {
         // Once reset, the mapping stays off even when SetCoords asks for a flip again; with the
         // flip the move would read 822.
         w.SetCoords(true, 0, 842, 0, true, true);
         w.WriteMoveTo(10, 20);
         w.WriteRectangle(10, 20, 100, 50);
     },
     "10 20 m\n10 20 100 50 re\n"},

    // Path construction.
    {"curves up", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteCubicBezier(1, 2, 3, 4, 5.5, 6.125);
         // The v and y forms take two points instead of three: v uses the current point as the
         // first control point, y uses the end point as the second.
         w.WriteCubicBezierV(3, 4, 5, 6);
         w.WriteCubicBezierY(1, 2, 5, 6);
         w.WriteClosePath();
     },
     "1 2 3 4 5.5 6.125 c\n3 4 5 6 v\n1 2 5 6 y\nh\n"},
    {"curves down", std::nullopt, kTopDown,
     [](auto& w) {
         // Control points are mirrored as well as end points, for example 842 - 6.125 = 835.875.
         // Mirroring the end points alone would change the shape of the curve.
         w.WriteCubicBezier(1, 2, 3, 4, 5.5, 6.125);
         w.WriteCubicBezierV(3, 4, 5, 6);
         w.WriteCubicBezierY(1, 2, 5, 6);
     },
     "1 840 3 838 5.5 835.875 c\n3 838 5 836 v\n1 840 5 836 y\n"},
    {"ellipse up", std::nullopt, kPlain, [](auto& w) { w.WriteEllipsePath(100, 200, 50, 20); },
     "150 200 m\n150 211.046 127.615 220 100 220 c\n72.385 220 50 211.046 50 200 c\n"
     "50 188.954 72.385 180 100 180 c\n127.615 180 150 188.954 150 200 c\n"},
    {"ellipse down", std::nullopt, kTopDown, [](auto& w) { w.WriteEllipsePath(100, 200, 50, 20); },
     "150 642 m\n150 653.046 127.615 662 100 662 c\n72.385 662 50 653.046 50 642 c\n"
     "50 630.954 72.385 622 100 622 c\n127.615 622 150 630.954 150 642 c\n"},
    {"round rect up", std::nullopt, kPlain, [](auto& w) { w.WriteRoundRectPath(10, 20, 100, 50, 10, 5); },
     "20 20 m\n100 20 l\n105.523 20 110 22.2385 110 25 c\n110 65 l\n110 67.7615 105.523 70 100 70 c\n"
     "20 70 l\n14.477 70 10 67.7615 10 65 c\n10 25 l\n10 22.2385 14.477 20 20 20 c\nh\n"},
    {"round rect down", std::nullopt, kTopDown, [](auto& w) { w.WriteRoundRectPath(10, 20, 100, 50, 10, 5); },
     "20 772 m\n100 772 l\n105.523 772 110 774.2385 110 777 c\n110 817 l\n"
     "110 819.7615 105.523 822 100 822 c\n20 822 l\n14.477 822 10 819.7615 10 817 c\n10 777 l\n"
     "10 774.2385 14.477 772 20 772 c\nh\n"},
    {"arc path up", std::nullopt, kPlain, [](auto& w) { w.WriteArcPath(100, 200, 50, 30, 0, 100); },
     "150 200 m\n150 208.867787 143.461245 217.28123 132.13938 222.981333 c\n"
     "120.817516 228.681437 105.872699 231.084108 91.317591 229.544233 c\n"},
    {"arc path down", std::nullopt, kTopDown, [](auto& w) { w.WriteArcPath(100, 200, 50, 30, 0, 100); },
     "150 642 m\n150 633.132213 143.461245 624.71877 132.13938 619.018667 c\n"
     "120.817516 613.318563 105.872699 610.915892 91.317591 612.455767 c\n"},
    {"full circle", std::nullopt, kPlain, [](auto& w) { w.WriteArcSegments(0, 0, 10, 10, 0, 360); },
     "10 5.522847 5.522847 10 0 10 c\n-5.522847 10 -10 5.522847 -10 0 c\n"
     "-10 -5.522847 -5.522847 -10 0 -10 c\n5.522847 -10 10 -5.522847 10 0 c\n"},
    {"negative sweep wraps", std::nullopt, kPlain, [](auto& w) { w.WriteArcSegments(0, 0, 10, 10, 10, -80); },
     "8.889045 7.175425 3.702461 10.80711 -1.736482 9.848078 c\n"
     "-7.175425 8.889045 -10.80711 3.702461 -9.848078 -1.736482 c\n"
     "-8.889045 -7.175425 -3.702461 -10.80711 1.736482 -9.848078 c\n"},
    {"sweep above 360 is a full turn", std::nullopt, kPlain,
     [](auto& w) { w.WriteArcSegments(0, 0, 10, 10, 0, 1000); },
     "10 5.522847 5.522847 10 0 10 c\n-5.522847 10 -10 5.522847 -10 0 c\n"
     "-10 -5.522847 -5.522847 -10 0 -10 c\n5.522847 -10 10 -5.522847 10 0 c\n"},
    {"zero sweep", std::nullopt, kPlain, [](auto& w) { w.WriteArcSegments(0, 0, 10, 10, 90, 90); }, ""},

    // Painting and clipping.
    {"fill modes", std::nullopt, kPlain,
     [](auto& w) {
         // All fourteen calls append to one buffer, so the expected text depends on the order of
         // this list. Some modes write h on a line of its own before the painting operator.
         for (int32_t mode : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1}) w.WriteFillMode(mode);
     },
     "f\nS\nB\nh\nf\nh\nS\nh\nB\nf*\nB*\nf*\nB*\nh\nn\nn\n"},
    {"stroke and no-op", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteStrokePath();
         w.WriteEndPathNoOp();
     },
     "S\nn\n"},
    {"clip", std::nullopt, kPlain,
     [](auto& w) {
         // The second argument is written on its own line after the clip operator. W needs a
         // painting operator behind it to take effect, and n ends the path without painting; an
         // empty string leaves that operator to the caller.
         w.WriteClipPath(false, "n");
         w.WriteClipPath(true, "");
     },
     "W\nn\nW*\n"},

    // Graphics state and colours.
    {"line style", std::nullopt, kTopDown,
     [](auto& w) {
         // Run with the flip on to show that line-style numbers are not mapped. The empty array
         // that follows is still written, as it selects a solid line.
         w.WriteLineDash({3, 1.5}, 0.25);
         w.WriteLineDash({}, 0);
         w.WriteLineCap(1);
         w.WriteLineJoin(2);
         w.WriteMiterLimit(10);
     },
     "[3 1.5] 0.25 d\n[] 0 d\n1 J\n2 j\n10 M\n"},
    {"resource names as given", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteExtGState("GS1");
         // The space goes out unchanged here, whereas WriteDoXObject turns "Fm 1" into /Fm#201.
         w.WriteShading("SH 1");
     },
     "/GS1 gs\n/SH 1 sh\n"},
    {"device colours", std::nullopt, kTopDown,
     [](auto& w) {
         // Upper-case operators set the stroke colour and lower-case ones the fill colour.
         // Components are not positions, so the flip leaves them alone.
         w.WriteStrokeColorRGB(1, 0.5, 0);
         w.WriteFillColorRGB(0.25, 0, 1);
         w.WriteStrokeColorGray(0.75);
         w.WriteStrokeColorCMYK(0, 0.1, 0.2, 1);
         w.WriteFillColorCMYK(1, 0, 0, 0.5);
     },
     "1 0.5 0 RG\n0.25 0 1 rg\n0.75 G\n0 0.1 0.2 1 K\n1 0 0 0.5 k\n"},
    {"named colour spaces", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteFillColorN("CS1", {0.5, 1});
         // Without components the operator stands alone on its line, with no leading space.
         w.WriteStrokeColorN("CS2", {});
     },
     "/CS1 cs\n0.5 1 scn\n/CS2 CS\nSCN\n"},

    // Text blocks.
    {"text block up", std::nullopt, kPlain, [](auto& w) { w.WriteTextBlock(10, 20, 12, "F1", "Hi"); },
     "BT\n/F1 12 Tf\n10 20 Td\n(Hi) Tj\nET\n"},
    {"text block down", std::nullopt, kTopDown, [](auto& w) { w.WriteTextBlock(10, 20, 12, "F1", "Hi"); },
     "BT\n/F1 12 Tf\n10 822 Td\n(Hi) Tj\nET\n"},
    {"upright text after reset", std::nullopt, kTopDownReset, [](auto& w) { w.WriteTextPos(5, 7); },
     "1 0 0 -1 5 7 Tm\n"},
    {"reset without flip", std::nullopt, Coords{.xOffset = 5, .reset = true},
     [](auto& w) { w.WriteTextPos(5, 7); }, "5 7 Td\n"},
    {"glyphs plain", std::nullopt, kPlain,
     [](auto& w) { w.WriteTextBlockGID(10, 20, 12, "F1", std::string("\x00\x41", 2), false, false); },
     "BT\n/F1 12 Tf\n10 20 Td\n<0041> Tj\nET\n"},
    {"glyphs bold", std::nullopt, kPlain,
     [](auto& w) { w.WriteTextBlockGID(10, 20, 12, "F1", std::string("\x00\x41", 2), true, false); },
     "q\n0.36 w\nBT\n/F1 12 Tf\n2 Tr\n10 20 Td\n<0041> Tj\nET\nQ\n"},
    {"glyphs italic down", std::nullopt, kTopDown,
     [](auto& w) { w.WriteTextBlockGID(10, 20, 12, "F1", "\x01\xAB", false, true); },
     "q\nBT\n/F1 12 Tf\n1 0 0.2126 1 10 822 Tm\n<01AB> Tj\nET\nQ\n"},
    {"TJ pieces", std::nullopt, kPlain,
     [](auto& w) {
         // The adjustment goes between the pieces and not after the last one. A negative number
         // moves the next piece to the right, here by 250 / 1000 x 12 = 3 units.
         w.WriteTextBlockTJ(10, 20, 12, "F1", {"a", "b"}, -250, true, false, false);
     },
     "BT\n/F1 12 Tf\n10 20 Td\n[(a)-250 (b)] TJ\nET\n"},
    {"TJ bold italic", std::nullopt, kPlain,
     [](auto& w) { w.WriteTextBlockTJ(10, 20, 10, "F1", {"a"}, 0, false, true, true); },
     "q\n0.3 w\nBT\n/F1 10 Tf\n2 Tr\n1 0 0.2126 1 10 20 Tm\n[(a)] TJ\nET\nQ\n"},
    {"TJ without pieces", std::nullopt, kPlain,
     [](auto& w) { w.WriteTextBlockTJ(10, 20, 12, "F1", {}, -250, false, true, true); }, ""},
    {"angle text up", std::nullopt, kPlain, [](auto& w) { w.WriteAngleTextBlock(10, 20, 12, 30, "F1", "x"); },
     "BT\n/F1 12 Tf\n0.866025 0.5 -0.5 0.866025 10 20 Tm\n(x) Tj\nET\n"},
    {"angle text down", std::nullopt, kTopDown,
     [](auto& w) { w.WriteAngleTextBlock(10, 20, 12, 90, "F1", "x"); },
     "BT\n/F1 12 Tf\n0 -1 1 0 10 822 Tm\n(x) Tj\nET\n"},
    {"angle uses the raw flip flag", std::nullopt, kTopDownReset,
     [](auto& w) { w.WriteAngleTextBlockGID(10, 20, 12, 90, "F1", "\x07"); },
     "BT\n/F1 12 Tf\n0 -1 1 0 10 20 Tm\n<07> Tj\nET\n"},
    {"text matrix", std::nullopt, kTopDown,
     [](auto& w) { w.WriteTextMatrixBlock(2, 0, 0, 2, 10, 20, 12, "F1", "a(b)"); },
     "BT\n/F1 12 Tf\n2 0 0 2 10 822 Tm\n(a\\(b\\)) Tj\nET\n"},
    {"text state", std::nullopt, kTopDown,
     [](auto& w) {
         w.WriteTextRenderMode(3);
         // The rise is relative to the baseline and not a page position, so -1.5 keeps its sign
         // and value under the flip.
         w.WriteTextRise(-1.5);
         w.WriteCharSpacing(0.25);
         w.WriteWordSpacing(2);
     },
     "3 Tr\n-1.5 Ts\n0.25 Tc\n2 Tw\n"},

    // XObjects and raw text.
    {"image up", std::nullopt, kPlain, [](auto& w) { w.WritePlaceXObject(10, 20, 100, 50, "Im1"); },
     "q\n100 0 0 50 10 20 cm\n/Im1 Do\nQ\n"},
    {"image down keeps mapping", std::nullopt, kTopDown,
     [](auto& w) {
         // The image is placed through a cm inside its own q/Q pair. Unlike a cm written by the
         // caller, this one must not suspend the flip, so the move after it still gives 822, even
         // though saveWithQ is off.
         w.WritePlaceXObject(10, 20, 100, 50, "Im1");
         w.WriteMoveTo(10, 20);
     },
     "q\n100 0 0 50 10 772 cm\n/Im1 Do\nQ\n10 822 m\n"},
    {"form scaled into rect", std::nullopt, kPlain,
     [](auto& w) { w.WritePlaceForm(10, 20, 100, 50, 0, 0, 200, 100, "Fm1"); },
     "q\n0.5 0 0 0.5 10 20 cm\n/Fm1 Do\nQ\n"},
    {"form box origin down", std::nullopt, kTopDown,
     [](auto& w) { w.WritePlaceForm(10, 20, 100, 50, 5, 10, 200, 100, "Fm1"); },
     "q\n0.5 0 0 0.5 7.5 767 cm\n/Fm1 Do\nQ\n"},
    {"form with empty box", std::nullopt, kPlain,
     [](auto& w) { w.WritePlaceForm(10, 20, 100, 50, 0, 0, 0, -4, "Fm1"); },
     "q\n100 0 0 50 10 20 cm\n/Fm1 Do\nQ\n"},
    {"do xobject", std::nullopt, kPlain, [](auto& w) { w.WriteDoXObject("Fm 1"); }, "q\n/Fm#201 Do\nQ\n"},
    {"raw", std::nullopt, kPlain,
     [](auto& w) {
         w.WriteRaw("BI");
         // A line break is added even to empty text, which accounts for the second \n in the
         // expected output.
         w.WriteRaw("");
     },
     "BI\n\n"},

    // Tokens.
    {"name token", std::nullopt, kPlain,
     [](auto& w) {
         // A token gets its leading slash but no separator behind it, so the three run together.
         // The space, the # and / characters and the bytes 7F and E9 become # with two hex digits,
         // while ! and ~ stay as they are.
         w.WriteNameToken("a b(");
         w.WriteNameToken("#/!~");
         w.WriteNameToken("\x7F\xE9");
     },
     "/a#20b(/#23#2F!~/#7F#E9"},
    {"literal string", std::nullopt, kPlain, [](auto& w) { w.WriteLitStr("\t\n\r()\\\b\f"); },
     "(\\t\\n\\r\\(\\)\\\\\b\f)"},
    {"literal string with plain runs between escapes", std::nullopt, kPlain,
     [](auto& w) { w.WriteLitStr("ab(cd)e\\f\ng"); }, "(ab\\(cd\\)e\\\\f\\ng)"},
    {"hex string", std::nullopt, kPlain, [](auto& w) { w.WriteHexStr(std::string("\x00\xFF\x1A", 3)); },
     "<00FF1A>"},
};

// A row with a precision runs once; the others run seven times and must give the same text each
// time. Since move-to and line-to do round, a row without a precision may use only such
// coordinates there as one decimal can hold.
TEST(ContentWriter, WritesOperatorsAsExactText) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        if (c.precision) {
            EXPECT_EQ(WriteWith(*c.precision, c.coords, c.op), c.expected);
            continue;
        }
        for (int32_t p = 0; p <= 6; ++p) {
            // Adds the precision to the failure message, as the row's name alone does not tell
            // which of the seven runs failed.
            SCOPED_TRACE(p);
            EXPECT_EQ(WriteWith(p, c.coords, c.op), c.expected);
        }
    }
}

// Reads the mapping through its query methods, step by step on one writer, so the order of the
// calls matters.
TEST(ContentWriter, MappingReportsItsState) {
    RuzuvAduContent w;
    EXPECT_EQ(w.Precision(), 0);
    EXPECT_TRUE(w.Buffer().empty());
    EXPECT_EQ(w.EX(3), 3);
    EXPECT_EQ(w.EY(4), 4);
    EXPECT_FALSE(w.Flipping());

    w.SetCoords(true, 1, 100, 2, false, false);
    EXPECT_TRUE(w.Flipping());
    EXPECT_EQ(w.EX(3), 4);
    // Mirrored at 100: 100 - 4 = 96. The y offset of 2 is ignored, while the x offset of 1 does
    // count in the line before.
    EXPECT_EQ(w.EY(4), 96);
    w.WriteConcatMatrix(1, 0, 0, 1, 0, 0);
    // Flipping reports whether the flip is in force now, not what SetCoords was given.
    EXPECT_FALSE(w.Flipping());
    w.SetCoords(true, 1, 100, 2, true, false);  // keeping the mapping after cm revives it
    EXPECT_TRUE(w.Flipping());
    w.ForceCoordReset();
    EXPECT_FALSE(w.Flipping());
    EXPECT_EQ(w.EY(4), 4);

    RuzuvAduContent p2;
    p2.SetPrecision(2);
    EXPECT_EQ(p2.Precision(), 2);
    // Ties go to the even digit: 2.125 lies between 2.12 and 2.13 and gives 2.12, and -2.375 gives
    // -2.38. Both inputs are exact in binary, so these are real ties.
    EXPECT_DOUBLE_EQ(p2.VP(2.125), 2.12);
    EXPECT_DOUBLE_EQ(p2.VP(-2.375), -2.38);
}

// NaN and infinities have no notation in PDF. As plain operands they become 0, but an arc with a
// non-finite input writes nothing at all, since a curve computed from it would have no meaning.
// This includes a NaN page height under the flip.
TEST(ContentWriter, NonFiniteNumbersNeverReachTheStream) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        Coords coords;
        Op op;
        std::string expected;
    } cases[] = {
        {"width", kPlain, [=](auto& w) { w.WriteLineWidth(nan); }, "0 w\n"},
        {"move", kPlain, [=](auto& w) { w.WriteMoveTo(inf, -inf); }, "0 0 m\n"},
        {"colour", kPlain, [=](auto& w) { w.WriteFillColorRGB(nan, 1, -inf); }, "0 1 0 rg\n"},
        {"dash", kPlain,
         [=](auto& w) {
             w.WriteLineDash({nan, 2}, inf);
         },
         "[0 2] 0 d\n"},
        {"arc start angle", kPlain, [=](auto& w) { w.WriteArcPath(0, 0, 10, 10, nan, 90); }, ""},
        {"arc end angle", kTopDown, [=](auto& w) { w.WriteArcPath(0, 0, 10, 10, 0, inf); }, ""},
        {"arc radius", kPlain, [=](auto& w) { w.WriteArcPath(0, 0, nan, 10, 0, 90); }, ""},
        {"arc centre", kPlain, [=](auto& w) { w.WriteArcPath(-inf, 0, 10, 10, 0, 90); }, ""},
        {"arc segments", kPlain, [=](auto& w) { w.WriteArcSegments(0, 0, 10, inf, 0, 90); }, ""},
        {"arc page height", Coords{.flip = true, .pageHeight = nan},
         [=](auto& w) { w.WriteArcPath(0, 0, 10, 10, 0, 90); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The move row passes through coordinate rounding as well, so the result has to hold at
        // every precision.
        for (int32_t p = 0; p <= 6; ++p) EXPECT_EQ(WriteWith(p, c.coords, c.op), c.expected);
    }
}

// A one-page file around a content stream, so that a reader judges it.
std::string PageFile(const std::string& content) {
    // The element at index i becomes object i + 1, and the references such as "4 0 R" rely on that
    // order. /Length counts the content alone, without the line break before endstream.
    const std::string objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
    };
    std::string file = "%PDF-1.7\n";
    // Five entries: the free entry for object 0, written here, and one for each of the four
    // objects. Another object would need this count and the /Size in the trailer raised together.
    std::string xref = "xref\n0 5\n0000000000 65535 f \n";
    for (size_t i = 0; i < std::size(objects); ++i) {
        // An entry is exactly 20 bytes, which readers rely on to index the table; one more holds
        // the terminating null.
        char entry[21];
        // The size before the object is appended is the object's byte offset. The header takes 9
        // bytes, so the first entry reads 0000000009.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", file.size());
        xref += entry;
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // The table follows directly after the objects, so the size at this point is the offset that
    // startxref has to name.
    const size_t start = file.size();
    return file + xref + "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + std::to_string(start) +
           "\n%%EOF\n";
}

// Whatever a caller passes, every number is one a reader takes: 2^31 - 1 is
// the largest integer a PDF reader must accept, and qpdf refuses an integer
// beyond 64 bits outright.
TEST(ContentWriter, NumbersStayWithinWhatAReaderAccepts) {
    // The limit applies after the mapping: y = -3e9 mirrored at 842 becomes 3000000842 and is cut
    // to 2147483647. Finite values are cut to the limit, unlike infinities, which become 0.
    const struct {
        const char* what;
        Coords coords;
        Op op;
        std::string expected;
    } cases[] = {
        {"move", kPlain, [](auto& w) { w.WriteMoveTo(1e300, -1e300); }, "2147483647 -2147483647 m\n"},
        {"mirrored far below the page", kTopDown, [](auto& w) { w.WriteLineTo(-3e9, -3e9); },
         "-2147483647 2147483647 l\n"},
        {"matrix", kPlain, [](auto& w) { w.WriteConcatMatrix(1e20, 0, 0, 1e-300, -5e18, 3.5); },
         "2147483647 0 0 0 -2147483647 3.5 cm\n"},
        {"dash", kPlain,
         [](auto& w) {
             w.WriteLineDash({1e16, 2}, -1e19);
         },
         "[2147483647 2] -2147483647 d\n"},
        {"rectangle", kTopDown, [](auto& w) { w.WriteRectangle(0, 1e30, 1e30, 10); },
         "0 -2147483647 2147483647 10 re\n"},
    };
    testsupport::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // 0 writes coordinates without rounding to a precision and 6 rounds at the finest step,
        // where scaling a huge value would be most likely to overflow.
        for (int32_t p : {0, 6}) EXPECT_EQ(WriteWith(p, c.coords, c.op), c.expected);
        const std::string path = dir.Path("page.pdf");
        // The move, line and rectangle rows leave a path under construction; the added S paints
        // it, so the page does not end in the middle of a path. The same file name is reused for
        // each case.
        testsupport::WriteFile(path, PageFile(WriteWith(0, c.coords, c.op) + "S\n"));
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
}

// Number text must not follow the host's locale.
TEST(ContentWriter, IgnoresCommaDecimalLocale) {
    // Copied into a string because a later setlocale call may overwrite the text it returned.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    // Reached only when the C library knows the locale, as std::locale's constructor throws for an
    // unknown name. Setting both makes printf-style formatting and newly created C++ streams use
    // the comma.
    const std::locale savedGlobal = std::locale::global(std::locale("de_DE.UTF-8"));

    RuzuvAduContent w;
    w.SetPrecision(3);
    w.WriteLineWidth(0.5);
    // German formatting could also group thousands; the text must stay 1234.568, rounded to three
    // decimals. The colour below ignores the precision and keeps 0.333333.
    w.WriteMoveTo(1234.5678, -2.25);
    w.WriteFillColorCMYK(0.1, 0.2, 0.3, 1.0 / 3);

    // The global C++ locale goes back first, because setting a named one also changes the C
    // locale; the saved C setting is then put back last. Both are restored before the comparison.
    std::locale::global(savedGlobal);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(w.Buffer(), "0.5 w\n1234.568 -2.25 m\n0.1 0.2 0.3 0.333333 k\n");
}

}  // namespace
}  // namespace zorva
