// Operators written by the drawing exports, read back with pdfGetContent.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

// Opens a document without a page, so drawing tests call pdfAppend first.
struct Pdf : testsupport::PdfHandle {
    std::string Message() {
        const char* m = pdfGetErrorMessage(h);
        // A std::string must not be built from a null pointer, so no message becomes an empty
        // string that tests can compare.
        return m ? m : "";
    }
};

struct OperatorCase {
    const char* name;
    // Results of the calls inside are not looked at; a failure shows in the content or in the
    // error message instead.
    std::function<void(void*)> draw;
    // Exact stream text, except that a bare c stands for a curve with any numbers. As an example,
    // the ellipse in the box 90 40 20 10 has centre 100, 45 and radii 10 and 5, so control points
    // lie 5 x 0.5523 = 2.7615 above the centre, at 47.7615.
    const char* expected;
};

// Expected texts follow the operator rules: integral numbers without a
// point, others with at most six decimals; 0.5523 is the ellipse factor and
// 4/3 tan(22.5 degrees) = 0.5522847... the factor of a 90-degree arc segment.
const OperatorCase kOperatorCases[] = {
    {"line and stroke",
     [](void* p) {
         pdfMoveTo(p, 10, 20);
         pdfLineTo(p, 30, 40);
         pdfStrokePath(p);
     },
     "10 20 m\n30 40 l\nS\n"},
    {"three Bezier forms, close only",
     [](void* p) {
         pdfMoveTo(p, 0, 0);
         // The digits name the points that are passed. Without point 2 the operator is y, where
         // the second control point falls on the end point; without point 1 it is v, where the
         // first falls on the current point.
         pdfBezier_1_2_3(p, 1, 2, 3, 4, 5, 6);
         pdfBezier_1_3(p, 1, 2, 5, 6);
         pdfBezier_2_3(p, 3, 4, 5, 6);
         // Mode 11 closes the path with h and neither paints nor ends it.
         pdfClosePath(p, 11);
     },
     "0 0 m\n1 2 3 4 5 6 c\n1 2 5 6 y\n3 4 5 6 v\nh\n"},
    {"rectangle left open, then clip",
     [](void* p) {
         // Mode 10 writes no painting operator, which leaves the path open for the clip that
         // follows.
         pdfRectangle(p, 10, 10, 20, 30, 40);
         pdfClipPath(p, 1, 10);
     },
     "10 20 30 40 re\nW\nn\n"},
    {"even-odd clip paints without closing",
     [](void* p) {
         pdfRectangle(p, 10, 0, 0, 5, 5);
         // A first argument of 0 selects the even-odd W*, 1 the nonzero W. Mode 3 gives a plain f
         // here, while pdfRectangle writes h before it.
         pdfClipPath(p, 0, 3);
     },
     "0 0 5 5 re\nW*\nf\n"},
    {"clip with fill mode 7 ends the path",
     [](void* p) {
         pdfRectangle(p, 10, 0, 0, 5, 5);
         // Modes mean different things here and in the shape calls: pdfRectangle paints B* for 7,
         // the clip just ends the path with n.
         pdfClipPath(p, 1, 7);
     },
     "0 0 5 5 re\nW\nn\n"},
    {"even-odd fill modes",
     [](void* p) {
         // 6 and 8 both give f*, 7 and 9 both give B*.
         for (int mode : {6, 7, 8, 9}) pdfRectangle(p, mode, 0, 0, 1, 1);
     },
     "0 0 1 1 re\nf*\n0 0 1 1 re\nB*\n0 0 1 1 re\nf*\n0 0 1 1 re\nB*\n"},
    {"closing fill modes and unknown modes",
     [](void* p) {
         // 3, 4 and 5 close the path before f, S and B. 12 and -1 are no known modes; the path is
         // then ended unpainted and no error is raised.
         for (int mode : {3, 4, 5, 12, -1}) pdfRectangle(p, mode, 0, 0, 1, 1);
     },
     "0 0 1 1 re\nh\nf\n0 0 1 1 re\nh\nS\n0 0 1 1 re\nh\nB\n0 0 1 1 re\nn\n0 0 1 1 re\nn\n"},
    {"circle", [](void* p) { pdfDrawCircle(p, 1, 0, 0, 10); },
     "10 0 m\n10 5.523 5.523 10 0 10 c\n-5.523 10 -10 5.523 -10 0 c\n-10 -5.523 -5.523 -10 0 -10 c\n"
     "5.523 -10 10 -5.523 10 0 c\nS\n"},
    {"ellipse from its bounding box", [](void* p) { pdfEllipse(p, 0, 90, 40, 20, 10); },
     "110 45 m\n110 47.7615 105.523 50 100 50 c\n94.477 50 90 47.7615 90 45 c\n"
     "90 42.2385 94.477 40 100 40 c\n105.523 40 110 42.2385 110 45 c\nf\n"},
    {"rounded rectangle", [](void* p) { pdfRoundRect(p, 2, 0, 0, 100, 50, 10); },
     "10 0 m\n90 0 l\n95.523 0 100 4.477 100 10 c\n100 40 l\n100 45.523 95.523 50 90 50 c\n10 50 l\n"
     "4.477 50 0 45.523 0 40 c\n0 10 l\n0 4.477 4.477 0 10 0 c\nh\nB\n"},
    {"arc is always stroked", [](void* p) { pdfDrawArc(p, 0, 0, 10, 0, 90); },
     "10 0 m\n10 5.522847 5.522847 10 0 10 c\nS\n"},
    {"arc over 100 degrees takes two curves", [](void* p) { pdfDrawArcEx(p, 0, 0, 20, 20, 0, 100); },
     "10 0 m\nc\nc\nS\n"},
    {"pie starts at the centre", [](void* p) { pdfDrawPie(p, 0, 0, 0, 20, 20, 0, 90); },
     "0 0 m\n10 0 l\n10 5.522847 5.522847 10 0 10 c\nf\n"},
    {"chord closes by its fill mode", [](void* p) { pdfDrawChord(p, 4, 0, 0, 20, 20, 0, 90); },
     "10 0 m\n10 5.522847 5.522847 10 0 10 c\nh\nS\n"},
    {"triangle", [](void* p) { pdfTriangle(p, 3, 0, 0, 10, 0, 5, 5); }, "0 0 m\n10 0 l\n5 5 l\nh\nf\n"},
    {"polygon of three sides from 90 degrees", [](void* p) { pdfDrawNGon(p, 3, 0, 0, 0, 10, 90); },
     "0 10 m\n-8.660254 -5 l\n8.660254 -5 l\nf\n"},
    {"dash text", [](void* p) { pdfSetLineDashPattern(p, "3, 2", 0); }, "[3 2] 0 d\n"},
    {"dash text with doubled separators and a second point",
     [](void* p) { pdfSetLineDashPattern(p, "3,,2\t1.5.2", 1); }, "[3 2 1.5] 1 d\n"},
    {"empty dash text is solid", [](void* p) { pdfSetLineDashPattern(p, nullptr, 0); }, "[] 0 d\n"},
    {"dash array",
     [](void* p) {
         // A zero length is fine as long as another one is not zero; an array of zeros is refused,
         // see kRefused.
         const float dash[] = {4, 0};
         pdfSetLineDashPattern2(p, dash, 2, 1.5f);
         pdfResetLineDashPattern(p);
     },
     "[4 0] 1.5 d\n[] 0 d\n"},
    {"line style",
     [](void* p) {
         pdfSetLineWidth(p, 0.25);
         pdfSetMiterLimit(p, 4);
         pdfSetLineCapStyle(p, 1);
         pdfSetLineJoinStyle(p, 2);
     },
     "0.25 w\n4 M\n1 J\n2 j\n"},
    {"skew about a point", [](void* p) { pdfSkewCoords(p, 45, 0, 0, 10); }, "1 0 1 1 -10 0 cm\n"},
    {"precision rounds move-to and line-to only",
     [](void* p) {
         // Two decimals for path points. 2.125 is exact in binary, and the tie goes to the even
         // digit, 2.12; 1.005 is stored slightly below its value and becomes 1. The line width
         // keeps its five decimals.
         pdfSetFloatPrecision(p, 0, 2);
         pdfMoveTo(p, 2.125, 2.5);
         pdfLineTo(p, 1.005, 3);
         pdfSetLineWidth(p, 0.12345);
     },
     "2.12 2.5 m\n1 3 l\n0.12345 w\n"},
    {"identity matrix",
     [](void* p) {
         // An identity matrix changes nothing but is written all the same.
         const ZorvaMatrix m{1, 0, 0, 1, 0, 0};
         pdfSetMatrix(p, &m);
     },
     "1 0 0 1 0 0 cm\n"},
    {"text state",
     [](void* p) {
         pdfSetCharacterSpacing(p, 1.5);
         pdfSetWordSpacing(p, 2);
         pdfSetTextRise(p, -3);
         pdfSetTextDrawMode(p, 2);
         pdfSetTextScaling(p, 80);
     },
     "1.5 Tc\n2 Tw\n-3 Ts\n2 Tr\n80 Tz\n"},
    {"tiny text scaling stays positional", [](void* p) { pdfSetTextScaling(p, 0.00005); }, "0.00005 Tz\n"},
    {"device colours",
     [](void* p) {
         // RGB values hold red in the lowest byte, so 0x0000FF is 1 0 0. In CMYK, colour space 1,
         // the highest byte is black. Colour space 2 is grey, and 0x80 becomes 128 / 255 =
         // 0.501961.
         pdfSetFillColor(p, 0x0000FF);
         pdfSetColorSpace(p, 1);
         pdfSetStrokeColor(p, 0xFF000000);
         pdfSetColorSpace(p, 2);
         pdfSetFillColor(p, 0x80);
     },
     "1 0 0 rg\n0 0 0 1 K\n0.501961 g\n"},
    {"component colours follow their count",
     [](void* p) {
         // Bytes are divided by 255, so 51 becomes 0.2, while the float form below writes its
         // components as they are. Three components fit RGB; four need the switch to colour space
         // 1.
         const uint8_t rgb[] = {255, 0, 51};
         pdfSetFillColorEx(p, rgb, 3);
         pdfSetColorSpace(p, 1);
         const float cmyk[] = {0.5f, 0, 0, 0.25f};
         pdfSetStrokeColorF(p, cmyk, 4);
     },
     "1 0 0.2 rg\n0.5 0 0 0.25 K\n"},
    {"fill mode 10 path ended before a colour",
     [](void* p) {
         // PDF allows no colour or q operator between building a path and painting it. A path left
         // open by mode 10 is therefore ended with n first, once before rg and once before q.
         pdfEllipse(p, 10, 0, 0, 2, 2);
         pdfSetFillColor(p, 0);
         pdfRectangle(p, 10, 0, 0, 1, 1);
         pdfSaveGraphicState(p);
         pdfRestoreGraphicState(p);
     },
     "2 1 m\nc\nc\nc\nc\nn\n0 0 0 rg\n0 0 1 1 re\nn\nq\nQ\n"},
    {"shapes of fill mode 10 combine into one painted path",
     [](void* p) {
         // The circle stays open and the rectangle joins it, so one f* paints both. The path is
         // finished by then, and the colour needs no n before it.
         pdfDrawCircle(p, 10, 0, 0, 1);
         pdfRectangle(p, 6, 0, 0, 1, 1);
         pdfSetFillColor(p, 0);
     },
     "1 0 m\nc\nc\nc\nc\n0 0 1 1 re\nf*\n0 0 0 rg\n"},
};

// Curves are compared by operator only where the case leaves out their numbers.
std::string OperatorsOnlyForCurves(const std::string& content, const std::string& expected) {
    // A bare c line in the expected text, in the middle or at the very start, switches the
    // reduction on. Otherwise the content comes back unchanged and is compared number by number.
    if (expected.find("\nc\n") == std::string::npos && expected.rfind("c\n", 0) != 0) return content;
    std::string out;
    size_t start = 0;
    while (start < content.size()) {
        const size_t end = content.find('\n', start);
        std::string line = content.substr(start, end - start);
        // "10 5.5 5.5 10 0 10 c" becomes "c". Other lines keep their operands, so the number and
        // order of curves are still checked.
        if (line.size() > 2 && line.compare(line.size() - 2, 2, " c") == 0) line = "c";
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

TEST(DrawingExports, WriteTheOperatorsOfEachOperation) {
    for (const OperatorCase& c : kOperatorCases) {
        Pdf pdf;
        // Drawing calls need an open page; without it the stream would stay empty for reasons
        // unrelated to the case.
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        c.draw(pdf.h);
        const std::string content = pdf.Content();
        EXPECT_EQ(OperatorsOnlyForCurves(content, c.expected), c.expected) << c.name;
        // Also holds for the rows with unknown fill modes: they are handled without an error
        // message.
        EXPECT_EQ(pdf.Message(), "") << c.name;
    }
}

TEST(DrawingExports, ClosedPathsRefuseToContinue) {
    Pdf pdf;
    pdfAppend(pdf.h);
    // No pdfMoveTo has run yet, so there is no current point to draw from and nothing to close or
    // stroke.
    EXPECT_EQ(pdfLineTo(pdf.h, 1, 1), 0);
    EXPECT_EQ(pdfClosePath(pdf.h, 0), 0);
    EXPECT_EQ(pdfStrokePath(pdf.h), 0);
    EXPECT_EQ(pdfMoveTo(pdf.h, 0, 0), -1);
    EXPECT_EQ(pdfHaveOpenPath(pdf.h), -1);
    EXPECT_EQ(pdfAbortPath(pdf.h), -1);
    EXPECT_EQ(pdfHaveOpenPath(pdf.h), 0);
    // The first abort wrote n and cleared the path, so the second has nothing to end. The final
    // content shows that none of the refused calls left an operator behind.
    EXPECT_EQ(pdfAbortPath(pdf.h), 0);
    EXPECT_EQ(pdf.Message(), "AbortPath: No open path found!");
    EXPECT_EQ(pdf.Content(), "0 0 m\nn\n");
}

TEST(DrawingExports, PathFlagBelongsToItsSurface) {
    Pdf pdf;
    // Without a page nothing is drawn, so no path is open either.
    EXPECT_EQ(pdfMoveTo(pdf.h, 5, 5), 0);
    EXPECT_EQ(pdfHaveOpenPath(pdf.h), 0);
    pdfAppend(pdf.h);
    // The pdfMoveTo before the page was opened must not count: had it set the flag, this would
    // write a line with no starting point.
    EXPECT_EQ(pdfLineTo(pdf.h, 10, 10), 0);
    EXPECT_EQ(pdf.Content(), "");

    // A path opened on one page does not continue on the next.
    EXPECT_EQ(pdfMoveTo(pdf.h, 1, 1), -1);
    // Ends the page with its path still open, which must clear the flag.
    pdfEndPage(pdf.h);
    EXPECT_EQ(pdfHaveOpenPath(pdf.h), 0);
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfLineTo(pdf.h, 2, 2), 0);
    EXPECT_EQ(pdf.Content(), "");
}

TEST(DrawingExports, PolygonSideCounts) {
    // Below three sides there is no polygon, down to the smallest integer; three is accepted, as
    // the operator table shows.
    for (int sides : {2, 0, -1, std::numeric_limits<int32_t>::min()}) {
        Pdf pdf;
        pdfAppend(pdf.h);
        EXPECT_EQ(pdfDrawNGon(pdf.h, sides, 0, 0, 0, 10, 0), 0) << sides;
        EXPECT_EQ(pdf.Content(), "") << sides;
    }
    Pdf pdf;
    pdfAppend(pdf.h);
    // There is an upper limit as well, applied before the first point is written, so the stream
    // stays empty instead of growing by millions of lines.
    EXPECT_EQ(pdfDrawNGon(pdf.h, 100000000, 0, 0, 0, 10, 0), 0);
    EXPECT_EQ(pdf.Content(), "");
    EXPECT_EQ(pdf.Message(), "DrawNGon: Invalid value!");
}

struct RefusedCase {
    const char* name;
    // Returns the result of the call under test; calls before it in the same lambda only prepare
    // the state.
    std::function<int32_t(void*)> call;
    const char* message;
};

// Declared at namespace scope so that the lambdas below can use them without a capture.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const RefusedCase kRefused[] = {
    {"NaN move", [](void* p) { return pdfMoveTo(p, kNaN, 0); }, "MoveTo: Invalid value!"},
    {"infinite rectangle", [](void* p) { return pdfRectangle(p, 0, 0, 0, kInf, 1); },
     "Rectangle: Invalid value!"},
    {"NaN circle", [](void* p) { return pdfDrawCircle(p, 0, 0, 0, kNaN); }, "DrawCircle: Invalid value!"},
    {"infinite arc angle", [](void* p) { return pdfDrawArc(p, 0, 0, 1, 0, -kInf); },
     "DrawArc: Invalid value!"},
    {"NaN translation", [](void* p) { return pdfTranslateCoords(p, kNaN, 0); },
     "TranslateCoords: Invalid value!"},
    {"negative line width", [](void* p) { return pdfSetLineWidth(p, -1); }, "SetLineWidth: Invalid value!"},
    {"NaN text scaling", [](void* p) { return pdfSetTextScaling(p, kNaN); },
     "SetTextScaling: Invalid value!"},
    {"dash text with a minus", [](void* p) { return pdfSetLineDashPattern(p, "3 -2", 0); },
     "SetLineDashPattern: Invalid value!"},
    {"dash text of zeros", [](void* p) { return pdfSetLineDashPattern(p, "0 0", 0); },
     "SetLineDashPattern: Invalid value!"},
    {"dash text with a letter", [](void* p) { return pdfSetLineDashPattern(p, "3 x", 0); },
     "SetLineDashPattern: Invalid value!"},
    {"dash array of zeros",
     [](void* p) {
         const float zeros[] = {0, 0};
         return pdfSetLineDashPattern2(p, zeros, 2, 0);
     },
     "SetLineDashPattern2: Invalid value!"},
    {"dash array with a negative length",
     [](void* p) {
         const float dash[] = {3, -1};
         return pdfSetLineDashPatternEx(p, dash, 2, 0);
     },
     "SetLineDashPatternEx: Invalid value!"},
    {"negative dash count",
     [](void* p) {
         // The array is valid, so the count alone causes the refusal.
         const float dash[] = {3};
         return pdfSetLineDashPatternEx(p, dash, -1, 0);
     },
     "SetLineDashPatternEx: Invalid value!"},
    {"unknown fill colour space",
     [](void* p) {
         // An unknown handle is stored here without complaint and refused only when a colour is
         // set, which is why the message names SetFillColor.
         pdfSetFillColorSpace(p, 77);
         return pdfSetFillColor(p, 0xFF);
     },
     "SetFillColor: Invalid color space handle!"},
    {"unknown stroke colour space",
     [](void* p) {
         pdfSetStrokeColorSpace(p, -4);
         return pdfSetStrokeColor(p, 0xFF);
     },
     "SetStrokeColor: Invalid color space handle!"},
    {"NaN colour component",
     [](void* p) {
         // The bad component stands between good ones: the whole colour has to be checked before
         // any of it is written.
         const float c[] = {0, std::numeric_limits<float>::quiet_NaN(), 0};
         return pdfSetFillColorF(p, c, 3);
     },
     "SetFillColorF: Invalid value!"},
};

TEST(DrawingExports, InvalidArgumentsWriteNothing) {
    for (const RefusedCase& c : kRefused) {
        Pdf pdf;
        pdfAppend(pdf.h);
        EXPECT_EQ(c.call(pdf.h), 0) << c.name;
        EXPECT_EQ(pdf.Content(), "") << c.name;
        // The message starts with the name of the export that was called, so related exports such
        // as SetLineDashPattern2 and SetLineDashPatternEx can be told apart.
        EXPECT_EQ(pdf.Message(), c.message) << c.name;
    }
}

TEST(DrawingExports, UnknownColourSpaceKeepsTheRememberedColour) {
    Pdf pdf;
    pdfAppend(pdf.h);
    EXPECT_EQ(pdfSetFillColor(pdf.h, 0x123456), -1);
    pdfSetFillColorSpace(pdf.h, 9);
    EXPECT_EQ(pdfSetFillColor(pdf.h, 0xFF), 0);
    // The refused 0xFF has not replaced the earlier colour, even though the colour space itself
    // has changed.
    EXPECT_EQ(pdfGetFillColor(pdf.h), 0x123456u);
    EXPECT_EQ(pdfSetColorSpace(pdf.h, 7), 0) << "no table entry 7";
    // pdfSetColorSpace checks its handle at once and keeps the old value, unlike
    // pdfSetFillColorSpace, which took the equally unknown 9.
    EXPECT_EQ(pdfGetColorSpace(pdf.h), 9);
    const uint8_t gray = 1;
    EXPECT_EQ(pdfSetFillColorEx(pdf.h, &gray, 1), 0);
}

TEST(DrawingExports, ColourSetters) {
    Pdf pdf;
    pdfAppend(pdf.h);
    pdfSetFillColor(pdf.h, 0x0000FF);
    // Writes both rg and RG in the stream, but pdfGetFillColor goes on reporting the colour set
    // before.
    EXPECT_EQ(pdfSetColors(pdf.h, 0x00FF00), -1);
    EXPECT_EQ(pdfGetFillColor(pdf.h), 0x0000FFu) << "pdfSetColors leaves the remembered colours";
    const uint8_t rgb[] = {1, 2, 3};
    pdfSetColorSpace(pdf.h, 1);
    // The component count must match the colour space: CMYK takes four. The refused call adds
    // nothing to the content.
    EXPECT_EQ(pdfSetFillColorEx(pdf.h, rgb, 3), 0) << "three bytes for CMYK";
    EXPECT_EQ(pdf.Content(), "1 0 0 rg\n0 1 0 rg\n0 1 0 RG\n");
}

TEST(DrawingExports, MatrixTracking) {
    Pdf pdf;
    // Sevens, not zeros, so that a call which writes nothing can be told from one that clears the
    // matrix.
    ZorvaMatrix m{7, 7, 7, 7, 7, 7};
    EXPECT_EQ(pdfGetMatrix(pdf.h, &m), 0);
    EXPECT_EQ(m.a, 7) << "untouched without an open page";

    pdfAppend(pdf.h);
    // Saves the identity, which the first restore below brings back.
    pdfSaveGraphicState(pdf.h);
    pdfTranslateCoords(pdf.h, 10, 20);
    pdfScaleCoords(pdf.h, 2, 3);
    ASSERT_EQ(pdfGetMatrix(pdf.h, &m), -1);
    // Scale applied after the translation: [2 0 0 3 10 20].
    EXPECT_DOUBLE_EQ(m.a, 2);
    EXPECT_DOUBLE_EQ(m.d, 3);
    EXPECT_DOUBLE_EQ(m.x, 10);
    EXPECT_DOUBLE_EQ(m.y, 20);
    pdfRestoreGraphicState(pdf.h);
    pdfRestoreGraphicState(pdf.h);  // empty stack: Q, matrix kept
    ASSERT_EQ(pdfGetMatrix(pdf.h, &m), -1);
    EXPECT_DOUBLE_EQ(m.a, 1);
    EXPECT_DOUBLE_EQ(m.x, 0);
    EXPECT_EQ(pdf.Content(), "q\n1 0 0 1 10 20 cm\n2 0 0 3 0 0 cm\nQ\nQ\n");

    const ZorvaMatrix translate{1, 0, 0, 1, 10, 0}, scale{2, 0, 0, 2, 0, 0};
    ZorvaMatrix out{};
    // The left matrix applies first: the shift by 10 is then doubled to 20. The other order would
    // leave it at 10.
    EXPECT_EQ(pdfMultiplyMatrix(&translate, &scale, &out), -1);
    EXPECT_DOUBLE_EQ(out.a, 2);
    EXPECT_DOUBLE_EQ(out.d, 2);
    EXPECT_DOUBLE_EQ(out.x, 20);
    EXPECT_EQ(pdfMultiplyMatrix(&translate, nullptr, &out), 0);
}

TEST(DrawingExports, RotationInBothCoordinateModes) {
    Pdf pdf;
    pdfAppend(pdf.h);
    pdfRotateCoords(pdf.h, 90, 0, 0);
    ZorvaMatrix m{};
    pdfGetMatrix(pdf.h, &m);
    // The cosine of 90 degrees comes out as a tiny number, not exactly 0, hence the tolerance; in
    // the stream it is rounded to a plain 0.
    EXPECT_NEAR(m.a, 0, 1e-12);
    EXPECT_DOUBLE_EQ(m.b, 1);
    EXPECT_DOUBLE_EQ(m.c, -1);
    EXPECT_NEAR(m.d, 0, 1e-12);
    EXPECT_EQ(pdf.Content(), "0 1 -1 0 0 0 cm\n");

    Pdf top;
    pdfSetPageCoords(top.h, 1);
    pdfAppend(top.h);  // 595 x 842
    // With top-down coordinates y is measured from the upper edge, so 20 is written as 842 - 20 =
    // 822.
    pdfMoveTo(top.h, 10, 20);
    // The origin 100, 50 becomes 100, 792, and the -1 in the matrix turns the y axis downwards.
    // From here the matrix does the flipping, so later points are written unchanged.
    pdfRotateCoords(top.h, 0, 100, 50);
    pdfLineTo(top.h, 10, 20);  // the mapping is off after the rotation
    EXPECT_EQ(top.Content(), "10 822 m\n1 0 0 -1 100 792 cm\n10 20 l\n");
}

TEST(DrawingExports, StoredSettings) {
    Pdf pdf;
    EXPECT_EQ(pdfSetCharacterSpacing(pdf.h, 2), -1) << "open document, no page: stored only";
    EXPECT_EQ(pdfGetCharacterSpacing(pdf.h), 2);
    // Text draw modes run from 0 to 7, so 8 and -1 lie just outside on either side.
    EXPECT_EQ(pdfSetTextDrawMode(pdf.h, 8), 0);
    EXPECT_EQ(pdfSetTextDrawMode(pdf.h, -1), 0);
    pdfSetOpacity(pdf.h, 0.5);
    // A value above 1 is ignored: the call reports -1, but the stored 0.5 stays.
    EXPECT_EQ(pdfSetOpacity(pdf.h, 1.5), -1);
    EXPECT_EQ(pdfGetOpacity(pdf.h), 0.5);
    EXPECT_EQ(pdfGetOpacity(nullptr), 1.0);
    // With 0 as last argument the flag joins those already set, 8 + 2 = 10; with 1 it replaces
    // them and 2 remains.
    pdfSetGStateFlags(pdf.h, 2, 0);
    EXPECT_EQ(pdfGetGStateFlags(pdf.h), 10);
    pdfSetGStateFlags(pdf.h, 2, 1);
    EXPECT_EQ(pdfGetGStateFlags(pdf.h), 2);
    pdfSetLeading(pdf.h, 12);
    // A negative leading is ignored and 12 stays.
    pdfSetLeading(pdf.h, -1);
    EXPECT_EQ(pdfGetLeading(pdf.h), 12);
    // This and the next two are defaults, as nothing has set them so far: white, line width 1 and
    // miter limit 10.
    EXPECT_EQ(pdfGetTransparentColor(pdf.h), 0xFFFFFFu);
    EXPECT_EQ(pdfGetLineWidth(pdf.h), 1);
    EXPECT_EQ(pdfGetMiterLimit(pdf.h), 10);
    EXPECT_EQ(pdfBeginClipPath(pdf.h), 0) << "no surface";
    // Stored as a truth value: 5 reads back as -1.
    pdfSetUseVisibleCoords(pdf.h, 5);
    EXPECT_EQ(pdfGetUseVisibleCoords(pdf.h), -1);
    pdfSetDrawDirection(pdf.h, 3);
    EXPECT_EQ(pdfGetDrawDirection(pdf.h), 3);
    pdfSetTransparentColor(pdf.h, 0x123456);
    EXPECT_EQ(pdfGetTransparentColor(pdf.h), 0x123456u);
    pdfSetPageCoords(pdf.h, 1);
    EXPECT_EQ(pdfGetPageCoords(pdf.h), 1);
    EXPECT_EQ(pdfSetLineWidth(nullptr, 1), 0);
    EXPECT_EQ(pdfGetColorSpace(nullptr), 0);

    // A bare handle on which no document has been started. No fixture owns it, so it is deleted by
    // hand.
    void* closed = pdfNewPDF();
    EXPECT_EQ(pdfSetCharacterSpacing(closed, 2), 0) << "no open document";
    pdfDeletePDF(closed);
}

TEST(DrawingExports, InitExtGStateRecord) {
    unsigned char record[120];
    // Filled with a nonzero byte, so the zeros at both ends below show that the call cleared the
    // record from first byte to last.
    std::fill(std::begin(record), std::end(record), 0xAB);
    ASSERT_EQ(pdfInitExtGState(record), -1);
    int32_t blend = 0, softMask = 0;
    float fillAlpha = 0, strokeAlpha = 0;
    // The fields are copied out of the byte array at fixed offsets with memcpy, since reading them
    // through a cast pointer would break aliasing and alignment rules.
    std::memcpy(&blend, record + 4, 4);
    std::memcpy(&fillAlpha, record + 32, 4);
    std::memcpy(&strokeAlpha, record + 36, 4);
    std::memcpy(&softMask, record + 48, 4);
    EXPECT_EQ(blend, 1);
    EXPECT_EQ(fillAlpha, 1.0f);
    EXPECT_EQ(strokeAlpha, 1.0f);
    // The soft mask starts at -1 and not at 0 like the cleared rest of the record, so it has to be
    // set separately.
    EXPECT_EQ(softMask, -1);
    EXPECT_EQ(record[0], 0);
    EXPECT_EQ(record[119], 0);
    EXPECT_EQ(pdfInitExtGState(nullptr), 0);
}

}  // namespace
