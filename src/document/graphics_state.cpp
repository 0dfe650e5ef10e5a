// Line style, dash patterns, the graphics-state stack, transformations and
// text state: each setter writes its operator on the current surface and
// remembers the value for the getters and for text layout.

#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "document/dash_pattern.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "document/drawing_checks.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// The writer for an operator that may not appear inside a path object;
// null, told as "<op>: No open page!", without a surface.
RuzuvAduContent* StateWriter(TRuzuvAduDoc& doc, Drawing& drawing, std::string_view op) {
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (writer)
        drawing.EndUnpaintedPath(writer);
    else
        RefuseNoPage(doc, op);
    return writer;
}

// Product that applies m1 first, then m2, in the PDF row-vector convention.
Matrix6 Multiply(const Matrix6& m1, const Matrix6& m2) {
    return {m1[0] * m2[0] + m1[1] * m2[2],         m1[0] * m2[1] + m1[1] * m2[3],
            m1[2] * m2[0] + m1[3] * m2[2],         m1[2] * m2[1] + m1[3] * m2[3],
            m1[4] * m2[0] + m1[5] * m2[2] + m2[4], m1[4] * m2[1] + m1[5] * m2[3] + m2[5]};
}

// A matrix a content stream can hold and a reader can invert.
bool WritableMatrix(const Matrix6& m) {
    return AllFit({m[0], m[1], m[2], m[3], m[4], m[5]}) && WrittenInvertible(m[0], m[1], m[2], m[3]);
}

// Writes M as "cm" and applies it to the tracked CTM.
bool ApplyMatrix(TRuzuvAduDoc& doc, Drawing& drawing, const Matrix6& m, const char* op) {
    if (!WritableMatrix(m)) return RefuseInvalid(doc, op);
    RuzuvAduContent* writer = StateWriter(doc, drawing, op);
    if (!writer) return false;
    writer->WriteCTMMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    drawing.ComposeCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
    return true;
}

bool WriteDash(TRuzuvAduDoc& doc, Drawing& drawing, RuzuvAduContent* writer,
               const std::vector<double>& values, double phase, std::string_view op) {
    if (!ValidDashArray(values) || !IsPdfCoordinate(phase)) return RefuseInvalid(doc, op);
    for (double v : values)
        if (!IsPdfCoordinate(v)) return RefuseInvalid(doc, op);
    drawing.EndUnpaintedPath(writer);
    writer->WriteLineDash(values, phase);
    return true;
}

}  // namespace

bool Drawing::SetLineWidth(double w) {
    // PDF line widths are non-negative.
    if (!FitsNonNegative(w)) return RefuseInvalid(doc_, "SetLineWidth");
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SetLineWidth");
    if (!writer) return false;
    state.lineWidth = w;
    writer->WriteLineWidth(w);
    return true;
}

bool Drawing::SetMiterLimit(double limit) {
    // A miter is never shorter than the line is wide: a limit below 1 is
    // no ratio a join can have.
    if (!IsPdfCoordinate(limit) || limit < 1) return RefuseInvalid(doc_, "SetMiterLimit");
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SetMiterLimit");
    if (!writer) return false;
    state.miterLimit = limit;
    writer->WriteMiterLimit(limit);
    return true;
}

// PDF knows three caps and three joins: 0, 1 and 2.
bool Drawing::SetLineCapStyle(int32_t style) {
    if (style < 0 || style > 2) return RefuseInvalid(doc_, "SetLineCapStyle");
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SetLineCapStyle");
    if (!writer) return false;
    state.lineCap = style;
    writer->WriteLineCap(style);
    return true;
}

bool Drawing::SetLineJoinStyle(int32_t style) {
    if (style < 0 || style > 2) return RefuseInvalid(doc_, "SetLineJoinStyle");
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SetLineJoinStyle");
    if (!writer) return false;
    state.lineJoin = style;
    writer->WriteLineJoin(style);
    return true;
}

bool Drawing::SetLineDashStr(std::string_view text, double phase) {
    constexpr std::string_view op = "SetLineDashPattern";
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return RefuseNoPage(doc_, op);
    std::vector<double> values;
    if (!ParseDashText(text, values)) return RefuseInvalid(doc_, op);
    return WriteDash(doc_, *this, writer, values, phase, op);
}

bool Drawing::SetLineDashArr(const float* values, int32_t count, double phase, std::string_view op) {
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return RefuseNoPage(doc_, op);
    if (count < 0) return RefuseInvalid(doc_, op);
    std::vector<double> list;
    if (values && count > 0) list.assign(values, values + count);
    return WriteDash(doc_, *this, writer, list, phase, op);
}

bool Drawing::ResetLineDash() {
    RuzuvAduContent* writer = StateWriter(doc_, *this, "ResetLineDashPattern");
    if (!writer) return false;
    writer->WriteLineDash({}, 0);
    return true;
}

bool Drawing::SaveGS() {
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SaveGraphicState");
    if (!writer) return false;
    writer->WriteSaveGS();
    PushCTM();
    return true;
}

bool Drawing::RestoreGS() {
    RuzuvAduContent* writer = StateWriter(doc_, *this, "RestoreGraphicState");
    if (!writer) return false;
    writer->WriteRestoreGS();
    PopCTM();
    return true;
}

void Drawing::PushCTM() { state.matrixStack.push_back(state.matrix); }

void Drawing::PopCTM() {
    if (state.matrixStack.empty()) return;
    state.matrix = state.matrixStack.back();
    state.matrixStack.pop_back();
}

void Drawing::ComposeCTM(double a, double b, double c, double d, double e, double f) {
    state.matrix = Multiply({a, b, c, d, e, f}, state.matrix);
}

bool Drawing::TranslateCoords(double dx, double dy) {
    return ApplyMatrix(doc_, *this, {1, 0, 0, 1, dx, dy}, "TranslateCoords");
}

bool Drawing::ScaleCoords(double sx, double sy) {
    return ApplyMatrix(doc_, *this, {sx, 0, 0, sy, 0, 0}, "ScaleCoords");
}

bool Drawing::RotateCoords(double angle, double x, double y) {
    if (!AllFit({angle, x, y})) return RefuseInvalid(doc_, "RotateCoords");
    if (state.pageCoordMode != 1) {
        const double s = std::sin(angle * kDegToRad);
        const double c = std::cos(angle * kDegToRad);
        return ApplyMatrix(doc_, *this, {c, s, -s, c, x * (1 - c) + y * s, y * (1 - c) - x * s},
                           "RotateCoords");
    }
    // Top-down: the origin moves to (x, y) on the page, y keeps pointing
    // down, and the stream's coordinates are taken as given from here on.
    const TRuzuvAduPage* surface = doc_.CurrentSurface();
    const double h = surface ? surface->height : doc_.output.pendingPageHeight;
    const double s = std::sin(-angle * kDegToRad);
    const double c = std::cos(-angle * kDegToRad);
    if (!ApplyMatrix(doc_, *this, {c, s, s, -c, x, h - y}, "RotateCoords")) return false;
    doc_.EnsureCurrentContent()->ForceCoordReset();
    return true;
}

bool Drawing::SkewCoords(double alpha, double beta, double x, double y) {
    if (!AllFit({alpha, beta, x, y})) return RefuseInvalid(doc_, "SkewCoords");
    const double ta = std::tan(alpha * kDegToRad);
    const double tb = std::tan(beta * kDegToRad);
    return ApplyMatrix(doc_, *this, {1, tb, ta, 1, -y * ta, -x * tb}, "SkewCoords");
}

bool Drawing::ConcatMatrix(double a, double b, double c, double d, double e, double f) {
    if (!WritableMatrix({a, b, c, d, e, f})) return RefuseInvalid(doc_, "SetMatrix");
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SetMatrix");
    if (!writer) return false;
    writer->WriteConcatMatrix(a, b, c, d, e, f);
    ComposeCTM(a, b, c, d, e, f);
    return true;
}

bool Drawing::SetCharSpacing(double value) {
    if (!IsPdfCoordinate(value)) return RefuseInvalid(doc_, "SetCharacterSpacing");
    if (!doc_.content.open) return RefuseNoDocument(doc_, "SetCharacterSpacing");
    state.charSpacing = value;
    // Without a page the value waits for the text drawn later.
    if (RuzuvAduContent* writer = doc_.EnsureCurrentContent()) {
        EndUnpaintedPath(writer);
        writer->WriteCharSpacing(value);
    }
    return true;
}

bool Drawing::SetWordSpacing(double value) {
    if (!IsPdfCoordinate(value)) return RefuseInvalid(doc_, "SetWordSpacing");
    if (!doc_.content.open) return RefuseNoDocument(doc_, "SetWordSpacing");
    state.wordSpacing = value;
    if (RuzuvAduContent* writer = doc_.EnsureCurrentContent()) {
        EndUnpaintedPath(writer);
        writer->WriteWordSpacing(value);
    }
    return true;
}

bool Drawing::SetTextRise(double value) {
    if (!IsPdfCoordinate(value)) return RefuseInvalid(doc_, "SetTextRise");
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SetTextRise");
    if (!writer) return false;
    state.textRise = value;
    writer->WriteTextRise(value);
    return true;
}

bool Drawing::SetTextRenderMode(int32_t mode) {
    if (static_cast<uint32_t>(mode) > 7) return RefuseInvalid(doc_, "SetTextDrawMode");
    RuzuvAduContent* writer = StateWriter(doc_, *this, "SetTextDrawMode");
    if (!writer) return false;
    state.textRenderMode = mode;
    writer->WriteTextRenderMode(mode);
    return true;
}

bool Drawing::SetTextScaling(double percent) {
    // A scaling that prints as 0 squeezes every glyph to nothing.
    if (!IsPdfCoordinate(percent) || AsWritten(percent) == 0) return RefuseInvalid(doc_, "SetTextScaling");
    state.horizontalScaling = percent;
    // Positional text as every content number: "1E-5" is no PDF number.
    if (RuzuvAduContent* writer = doc_.EnsureCurrentContent()) {
        EndUnpaintedPath(writer);
        writer->WriteRaw(FormatFloatMask("0.######", percent) + " Tz");
    }
    return true;
}

bool Drawing::SetLeading(double value) {
    if (!IsPdfCoordinate(value)) return RefuseInvalid(doc_, "SetLeading");
    // A negative leading is ignored, as documented; it is not an error.
    if (value >= 0) state.leading = value;
    return true;
}

void Drawing::SetPageCoords(int32_t mode) { state.pageCoordMode = mode; }

void Drawing::SetGStateFlags(int32_t flags, bool reset) {
    state.gStateFlags = reset ? flags : (state.gStateFlags | flags);
}

void Drawing::SetFloatPrecision(int32_t general, int32_t contentDigits) {
    state.numberPrecision = general;
    state.contentPrecision = contentDigits;
    if (TRuzuvAduPage* surface = doc_.CurrentSurface())
        if (RuzuvAduContent* writer = surface->Content()) writer->SetPrecision(contentDigits);
}

bool Drawing::SetOpacity(double value) {
    if (!std::isfinite(value)) return RefuseInvalid(doc_, "SetOpacity");
    // Other values outside 0..1 are ignored, as documented.
    if (value >= 0 && value <= 1) doc_.settings.opacity = value;
    return true;
}

}  // namespace zorva
