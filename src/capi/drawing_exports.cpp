// Paths, graphics state, text state and colours of the current surface.

#include <cstring>

#include "capi/export_frame.h"
#include "document/drawing.h"
#include "document/error_codes.h"
#include "save/color_convert.h"
#include "zorva/pdf.h"

using namespace zorva;

namespace {

// Runs a boolean document method and maps it to -1 / 0.
template <class Body>
int32_t DocBool(void* pdf, Body&& body) {
    // The 0 given to WithDoc is its fallback result and equals what ApiBool makes of false. A host
    // therefore sees 0 both when the document method refuses and when there is no usable document.
    // The body must return a result for ApiBool, which is why plain setters go through DocSet
    // instead.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) { return ApiBool(body(doc)); });
}

// Runs a setter that always succeeds on a document.
template <class Body>
int32_t DocSet(void* pdf, Body&& body) {
    // Whatever the body returns is dropped, and -1 follows once it has run. A 0 can then come just
    // from WithDoc's fallback, not from the value being set. A method that can refuse its argument
    // belongs in DocBool, where the refusal reaches the host.
    return WithDoc(pdf, 0, [&](TRuzuvAduDoc& doc) {
        body(doc);
        return -1;
    });
}

}  // namespace

// Paths and painting.

ZORVA_API int32_t pdfMoveTo(void* pdf, double x, double y) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().MoveTo(x, y); });
}

// No open path is looked for here; the result of LineTo alone tells the host how the call went. A
// host that wants to know beforehand can ask pdfHaveOpenPath.
ZORVA_API int32_t pdfLineTo(void* pdf, double x, double y) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().LineTo(x, y); });
}

// The digits in the three Bezier names match the points passed in: this one takes all of 1, 2 and
// 3, the next two leave one of them out.
ZORVA_API int32_t pdfBezier_1_2_3(void* pdf, double x1, double y1, double x2, double y2, double x3,
                                  double y3) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().Bezier123(x1, y1, x2, y2, x3, y3); });
}

// Point 2 is not a parameter, so Bezier13 gets points 1 and 3 and has to work without it.
ZORVA_API int32_t pdfBezier_1_3(void* pdf, double x1, double y1, double x3, double y3) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().Bezier13(x1, y1, x3, y3); });
}

// Bezier13 and Bezier23 both take four doubles, so calling one in place of the other would compile
// without a warning and still be the wrong curve. Keep the digits of export and method in step.
ZORVA_API int32_t pdfBezier_2_3(void* pdf, double x2, double y2, double x3, double y3) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().Bezier23(x2, y2, x3, y3); });
}

// The fill mode is passed on as a plain integer without a range check here; what Drawing makes of
// it comes back through the bool.
ZORVA_API int32_t pdfClosePath(void* pdf, int32_t fillMode) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().ClosePath(fillMode); });
}

ZORVA_API int32_t pdfStrokePath(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().StrokePath(); });
}

ZORVA_API int32_t pdfAbortPath(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().AbortPath(); });
}

// A result of 0 covers both "no path is open" and a call that found no usable document, so it is
// not proof that the handle works.
ZORVA_API int32_t pdfHaveOpenPath(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().HavePathOpen(); });
}

ZORVA_API int32_t pdfClipPath(void* pdf, int32_t clipMode, int32_t fillMode) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().ClipPath(clipMode, fillMode); });
}

// Unlike its neighbours this calls no method of Drawing. It succeeds as soon as
// EnsureCurrentContent gives a content to draw into. The || runs RefuseNoPage just when that
// pointer is null, so the refusal is raised once and its result becomes the result of the export.
ZORVA_API int32_t pdfBeginClipPath(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) {
        return d.EnsureCurrentContent() != nullptr || RefuseNoPage(d, "BeginClipPath");
    });
}

// The exports take fillMode ahead of the coordinates, while the Drawing methods take it last.
// Integers and doubles convert into each other silently, so arguments forwarded in the export's
// order would still compile and draw with a mode in place of x. Keep the reordering when adding a
// shape.
ZORVA_API int32_t pdfRectangle(void* pdf, int32_t fillMode, double x, double y, double width, double height) {
    return DocBool(
        pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().Rectangle(x, y, width, height, fillMode); });
}

ZORVA_API int32_t pdfRoundRect(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                               double radius) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().RoundRect(x, y, width, height, radius, fillMode);
    });
}

// Takes separate horizontal and vertical radii where pdfRoundRect has a single one; both keep the
// order position, size, radius, mode when they call Drawing.
ZORVA_API int32_t pdfRoundRectEx(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                                 double rx, double ry) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().RoundRectEx(x, y, width, height, rx, ry, fillMode);
    });
}

ZORVA_API int32_t pdfEllipse(void* pdf, int32_t fillMode, double x, double y, double width, double height) {
    return DocBool(pdf,
                   [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().Ellipse(x, y, width, height, fillMode); });
}

// A circle is given by x, y and a radius, whereas pdfEllipse takes a width and a height, so the
// two are not interchangeable by passing the same numbers.
ZORVA_API int32_t pdfDrawCircle(void* pdf, int32_t fillMode, double x, double y, double radius) {
    return DocBool(pdf,
                   [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().DrawCircle(x, y, radius, fillMode); });
}

// An arc has no fill mode, in contrast to the pie and chord exports below. The angles are handed
// on unconverted, so their unit is the one Drawing works in.
ZORVA_API int32_t pdfDrawArc(void* pdf, double x, double y, double radius, double startAngle,
                             double endAngle) {
    return DocBool(
        pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().DrawArc(x, y, radius, startAngle, endAngle); });
}

ZORVA_API int32_t pdfDrawArcEx(void* pdf, double x, double y, double width, double height, double startAngle,
                               double endAngle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().DrawArcEx(x, y, width, height, startAngle, endAngle);
    });
}

// Pie and chord have identical parameter lists, here and in Drawing, so a mix-up of DrawPie and
// DrawChord would not be caught by the compiler.
ZORVA_API int32_t pdfDrawPie(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                             double startAngle, double endAngle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().DrawPie(x, y, width, height, startAngle, endAngle, fillMode);
    });
}

ZORVA_API int32_t pdfDrawChord(void* pdf, int32_t fillMode, double x, double y, double width, double height,
                               double startAngle, double endAngle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().DrawChord(x, y, width, height, startAngle, endAngle, fillMode);
    });
}

// Two integers lead the list here and end it in DrawNGon, again in the order sides, then mode.
// Both are int32_t, so swapping them would compile: a call for 6 sides with mode 1 would ask for 1
// side with mode 6.
ZORVA_API int32_t pdfDrawNGon(void* pdf, int32_t numSides, int32_t fillMode, double x, double y,
                              double radius, double startAngle) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().DrawNGon(x, y, radius, startAngle, numSides, fillMode);
    });
}

ZORVA_API int32_t pdfTriangle(void* pdf, int32_t fillMode, double x1, double y1, double x2, double y2,
                              double x3, double y3) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().DrawTriangle(x1, y1, x2, y2, x3, y3, fillMode);
    });
}

// Line style, graphics-state stack and transformations.

ZORVA_API int32_t pdfSetLineWidth(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetLineWidth(value); });
}

ZORVA_API int32_t pdfSetMiterLimit(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetMiterLimit(value); });
}

ZORVA_API int32_t pdfSetLineCapStyle(void* pdf, int32_t style) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetLineCapStyle(style); });
}

ZORVA_API int32_t pdfSetLineJoinStyle(void* pdf, int32_t style) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetLineJoinStyle(style); });
}

// The getters read the field of the drawing state directly, without going through a method. The
// 0.0 is WithDoc's fallback, so a host cannot tell it from a stored 0.0 by the value alone.
ZORVA_API double pdfGetLineWidth(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.lineWidth; });
}

ZORVA_API double pdfGetMiterLimit(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.miterLimit; });
}

// The style comes back as the stored integer, with no mapping, and 0 doubles as the fallback when
// the document cannot be used.
ZORVA_API int32_t pdfGetLineCapStyle(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.lineCap; });
}

ZORVA_API int32_t pdfGetLineJoinStyle(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.lineJoin; });
}

ZORVA_API int32_t pdfSaveGraphicState(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().SaveGS(); });
}

ZORVA_API int32_t pdfRestoreGraphicState(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().RestoreGS(); });
}

ZORVA_API int32_t pdfTranslateCoords(void* pdf, double dx, double dy) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().TranslateCoords(dx, dy); });
}

ZORVA_API int32_t pdfScaleCoords(void* pdf, double sx, double sy) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().ScaleCoords(sx, sy); });
}

ZORVA_API int32_t pdfRotateCoords(void* pdf, double angle, double x, double y) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().RotateCoords(angle, x, y); });
}

ZORVA_API int32_t pdfSkewCoords(void* pdf, double alpha, double beta, double x, double y) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SkewCoords(alpha, beta, x, y); });
}

// The matrix goes to ConcatMatrix and is not assigned to the state here. The null test has to come
// first because the six members are read through the pointer; a null is refused as an invalid
// argument through the document, so the host gets a reason as well as the 0.
ZORVA_API int32_t pdfSetMatrix(void* pdf, const ZorvaMatrix* m) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        if (!m) return RefuseInvalid(d, "SetMatrix");
        return d.Part<Drawing>().ConcatMatrix(m->a, m->b, m->c, m->d, m->x, m->y);
    });
}

// Both refusals come before the write, so the caller's struct keeps its old contents whenever this
// returns 0.
ZORVA_API int32_t pdfGetMatrix(void* pdf, ZorvaMatrix* m) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        if (!m) return RefuseInvalid(d, "GetMatrix");
        // A matrix is reported just while a page is open: the content must be open and the page
        // index must not be negative. Without this test the state's matrix would be returned with
        // no page to which it applies.
        if (!d.content.open || d.content.currentPage < 0) return RefuseNoPage(d, "GetMatrix");
        // The six entries are in the order a, b, c, d, x, y, the same order in which pdfSetMatrix
        // passes them on.
        const Matrix6& c = d.Part<Drawing>().state.matrix;
        *m = ZorvaMatrix{c[0], c[1], c[2], c[3], c[4], c[5]};
        return true;
    });
}

// Works on plain structs without a document, so a null argument gives 0 with no error report. The
// product is m1 times m2 for row vectors: a point goes through m1 first, then m2. With m1 scaling
// by 2 and m2 moving by (10, 5), the result has a = d = 2, x = 10, y = 5, and (1, 1) lands on (12,
// 7). With the two swapped, x = 10*2 = 20 and y = 5*2 = 10.
ZORVA_API int32_t pdfMultiplyMatrix(const ZorvaMatrix* m1, const ZorvaMatrix* m2, ZorvaMatrix* out) {
    if (!m1 || !m2 || !out) return 0;
    out->a = m1->a * m2->a + m1->b * m2->c;
    out->b = m1->a * m2->b + m1->b * m2->d;
    out->c = m1->c * m2->a + m1->d * m2->c;
    out->d = m1->c * m2->b + m1->d * m2->d;
    // The offset of m1 is itself transformed by the linear part of m2 before the offset of m2 is
    // added; this is what makes the order of the factors matter.
    out->x = m1->x * m2->a + m1->y * m2->c + m2->x;
    out->y = m1->x * m2->b + m1->y * m2->d + m2->y;
    return -1;
}

// A null pattern is replaced by an empty string before the call, so SetLineDashStr does not
// receive a null pointer from here.
ZORVA_API int32_t pdfSetLineDashPattern(void* pdf, const char* dash, int32_t phase) {
    return DocBool(
        pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetLineDashStr(dash ? dash : "", phase); });
}

// Two exports share SetLineDashArr, so the name of the calling one goes along as the last
// argument. The array carries no length of its own: numValues must not exceed the number of floats
// the caller provides.
ZORVA_API int32_t pdfSetLineDashPattern2(void* pdf, const float* dash, int32_t numValues, float phase) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().SetLineDashArr(dash, numValues, phase, "SetLineDashPattern2");
    });
}

// Differs from pdfSetLineDashPattern2 in the phase, which is an integer here, and in the name
// handed over.
ZORVA_API int32_t pdfSetLineDashPatternEx(void* pdf, const float* dash, int32_t numValues, int32_t phase) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) {
        return d.Part<Drawing>().SetLineDashArr(dash, numValues, phase, "SetLineDashPatternEx");
    });
}

ZORVA_API int32_t pdfResetLineDashPattern(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().ResetLineDash(); });
}

// Settings of the drawing state.

ZORVA_API int32_t pdfSetPageCoords(void* pdf, int32_t pageCoords) {
    return DocSet(pdf, [&](TRuzuvAduDoc& d) { d.Part<Drawing>().SetPageCoords(pageCoords); });
}

ZORVA_API int32_t pdfGetPageCoords(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.pageCoordMode; });
}

// Any nonzero reset counts as true, so the -1 that this API itself uses for true works as well as
// 1.
ZORVA_API int32_t pdfSetGStateFlags(void* pdf, int32_t flags, int32_t reset) {
    return DocSet(pdf, [&](TRuzuvAduDoc& d) { d.Part<Drawing>().SetGStateFlags(flags, reset != 0); });
}

ZORVA_API int32_t pdfGetGStateFlags(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.gStateFlags; });
}

ZORVA_API int32_t pdfSetFloatPrecision(void* pdf, int32_t generalPrecision, int32_t contentPrecision) {
    return DocSet(pdf, [&](TRuzuvAduDoc& d) {
        d.Part<Drawing>().SetFloatPrecision(generalPrecision, contentPrecision);
    });
}

ZORVA_API int32_t pdfSetOpacity(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetOpacity(value); });
}

// Opacity is read from the document settings, not from the drawing state. A bad handle yields 1.0,
// full opacity, through OnBadHandle, while 0.0 remains the general fallback.
ZORVA_API double pdfGetOpacity(void* pdf) {
    return WithDoc(pdf, 0.0, OnBadHandle{1.0}, [](TRuzuvAduDoc& doc) { return doc.settings.opacity; });
}

// Any nonzero value switches this on. The field holds just a truth value, so the host's number is
// not kept: 1 set here reads back as -1 from pdfGetUseVisibleCoords.
ZORVA_API int32_t pdfSetUseVisibleCoords(void* pdf, int32_t value) {
    return DocSet(pdf, [&](TRuzuvAduDoc& d) { d.Part<Drawing>().state.useVisibleCoords = value != 0; });
}

ZORVA_API int32_t pdfGetUseVisibleCoords(void* pdf) {
    return DocBool(pdf, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.useVisibleCoords; });
}

// The direction is stored unchecked in the document settings, and pdfGetDrawDirection returns that
// same number.
ZORVA_API int32_t pdfSetDrawDirection(void* pdf, int32_t direction) {
    return DocSet(pdf, [&](TRuzuvAduDoc& d) { d.settings.drawDirection = direction; });
}

ZORVA_API int32_t pdfGetDrawDirection(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& d) { return d.settings.drawDirection; });
}

// The colour lives in the settings, the fact that one was set in the drawing state. The separate
// flag is needed because 0 is a possible colour and so cannot also mean "none"; the two writes
// belong together.
ZORVA_API int32_t pdfSetTransparentColor(void* pdf, uint32_t color) {
    return DocSet(pdf, [&](TRuzuvAduDoc& d) {
        d.settings.transparentColor = color;
        d.Part<Drawing>().state.transparentColorSet = true;
    });
}

// Returns the stored colour without consulting the flag, so the value does not show whether
// pdfSetTransparentColor was ever called.
ZORVA_API uint32_t pdfGetTransparentColor(void* pdf) {
    return WithDoc(pdf, 0u, [](TRuzuvAduDoc& d) { return d.settings.transparentColor; });
}

// Fills a caller-owned block that must have at least 120 writable bytes, since its size is not
// passed in. Zero is not the neutral value for four of the fields, so these are written after the
// memset, which would otherwise wipe them. The fixed byte offsets tie this to the layout of the
// host's struct: moving a field there means changing the offset here.
ZORVA_API int32_t pdfInitExtGState(void* gstate) {
    if (!gstate) return 0;
    auto* bytes = static_cast<uint8_t*>(gstate);
    std::memset(bytes, 0, 120);
    const int32_t blendNormal = 1;
    const int32_t noSoftMask = -1;
    const float opaque = 1.0f;
    // Copying bytes instead of storing through a typed pointer asks nothing of the block's
    // alignment.
    std::memcpy(bytes + 4, &blendNormal, 4);
    std::memcpy(bytes + 32, &opaque, 4);
    std::memcpy(bytes + 36, &opaque, 4);
    std::memcpy(bytes + 48, &noSoftMask, 4);
    return -1;
}

// Text state.

ZORVA_API int32_t pdfSetCharacterSpacing(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetCharSpacing(value); });
}

ZORVA_API int32_t pdfSetWordSpacing(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetWordSpacing(value); });
}

ZORVA_API int32_t pdfSetTextRise(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetTextRise(value); });
}

// The export speaks of a draw mode, the state of a render mode; pdfGetTextDrawMode reads back the
// same notion from textRenderMode.
ZORVA_API int32_t pdfSetTextDrawMode(void* pdf, int32_t mode) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetTextRenderMode(mode); });
}

ZORVA_API int32_t pdfSetTextScaling(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetTextScaling(value); });
}

ZORVA_API int32_t pdfSetLeading(void* pdf, double value) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetLeading(value); });
}

ZORVA_API double pdfGetCharacterSpacing(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.charSpacing; });
}

ZORVA_API double pdfGetWordSpacing(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.wordSpacing; });
}

ZORVA_API double pdfGetTextRise(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.textRise; });
}

ZORVA_API double pdfGetLeading(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.leading; });
}

// Reads horizontalScaling, the field behind what the exports call text scaling. The fallback of
// 0.0 is a failed call's answer, not a default scale.
ZORVA_API double pdfGetTextScaling(void* pdf) {
    return WithDoc(pdf, 0.0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.horizontalScaling; });
}

ZORVA_API int32_t pdfGetTextDrawMode(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.textRenderMode; });
}

// Colours.

ZORVA_API int32_t pdfSetFillColor(void* pdf, uint32_t color) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetFillColor(color); });
}

ZORVA_API int32_t pdfSetStrokeColor(void* pdf, uint32_t color) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetStrokeColor(color); });
}

ZORVA_API int32_t pdfSetColors(void* pdf, uint32_t color) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetColors(color); });
}

// Black or any other colour stored as 0 looks the same as the fallback here.
ZORVA_API uint32_t pdfGetFillColor(void* pdf) {
    return WithDoc(pdf, 0u, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.fillColor; });
}

ZORVA_API uint32_t pdfGetStrokeColor(void* pdf) {
    return WithDoc(pdf, 0u, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.strokeColor; });
}

ZORVA_API int32_t pdfSetColorSpace(void* pdf, int32_t colorSpace) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetColorSpace(colorSpace); });
}

// Writes one field directly, without SetColorSpace and its bool. With a void return the host is
// not told through the result whether the value was stored.
ZORVA_API void pdfSetFillColorSpace(void* pdf, int32_t colorSpace) {
    WithDocVoid(pdf, [&](TRuzuvAduDoc& d) { d.Part<Drawing>().state.fillColorSpace = colorSpace; });
}

ZORVA_API void pdfSetStrokeColorSpace(void* pdf, int32_t colorSpace) {
    WithDocVoid(pdf, [&](TRuzuvAduDoc& d) { d.Part<Drawing>().state.strokeColorSpace = colorSpace; });
}

// Reports the fill colour space alone. After pdfSetFillColorSpace with 1 and
// pdfSetStrokeColorSpace with 2 this returns 1, and no trace of the 2 shows.
ZORVA_API int32_t pdfGetColorSpace(void* pdf) {
    return WithDoc(pdf, 0, [](TRuzuvAduDoc& d) { return d.Part<Drawing>().state.fillColorSpace; });
}

// Components come as bytes here and as floats in the F variants. The pointer says nothing about
// its length, so numComps has to match the array.
ZORVA_API int32_t pdfSetFillColorEx(void* pdf, const uint8_t* color, int32_t numComps) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetFillColorEx(color, numComps); });
}

ZORVA_API int32_t pdfSetStrokeColorEx(void* pdf, const uint8_t* color, int32_t numComps) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetStrokeColorEx(color, numComps); });
}

ZORVA_API int32_t pdfSetFillColorF(void* pdf, const float* color, int32_t numComps) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetFillColorF(color, numComps); });
}

ZORVA_API int32_t pdfSetStrokeColorF(void* pdf, const float* color, int32_t numComps) {
    return DocBool(pdf, [&](TRuzuvAduDoc& d) { return d.Part<Drawing>().SetStrokeColorF(color, numComps); });
}

// Needs no document, so it runs under Guarded instead of WithDoc. The fallback 0 is also a
// possible colour value, so a failure cannot be told from the result.
ZORVA_API uint32_t pdfConvColorEx(const double* color, uint32_t numComps, int32_t inCS,
                                  const void* iccProfile, int32_t outCS, int32_t intent) {
    return Guarded(0u, [&] { return ConvColorI(color, numComps, inCS, iccProfile, outCS, intent); });
}

// The short form fixes the intent at 0 and shares the rest, including the guard, with
// pdfConvColorEx.
ZORVA_API uint32_t pdfConvColor(const double* color, uint32_t numComps, int32_t inCS, const void* iccProfile,
                                int32_t outCS) {
    return pdfConvColorEx(color, numComps, inCS, iccProfile, outCS, 0);
}
