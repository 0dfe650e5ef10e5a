// Line style, dash patterns, the graphics-state stack, transformations and
// text state: each setter writes its operator on the current surface and
// remembers the value for the getters and for text layout.

#include <cmath>
#include <string>
#include <vector>

#include "document/dash_pattern.h"
#include "document/doc.h"
#include "document/drawing_checks.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "foundation/number_text.h"

namespace zorva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;

// The writer for an operator that may not appear inside a path object.
RuzuvAduContent* StateWriter(TRuzuvAduDoc& doc) {
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (writer) doc.EndUnpaintedPath(writer);
    return writer;
}

// Product that applies m1 first, then m2, in the PDF row-vector convention.
Matrix6 Multiply(const Matrix6& m1, const Matrix6& m2) {
    return {m1[0] * m2[0] + m1[1] * m2[2],         m1[0] * m2[1] + m1[1] * m2[3],
            m1[2] * m2[0] + m1[3] * m2[2],         m1[2] * m2[1] + m1[3] * m2[3],
            m1[4] * m2[0] + m1[5] * m2[2] + m2[4], m1[4] * m2[1] + m1[5] * m2[3] + m2[5]};
}

// Writes M as "cm" and applies it to the tracked CTM.
bool ApplyMatrix(TRuzuvAduDoc& doc, const Matrix6& m, const char* op) {
    for (double v : m)
        if (!std::isfinite(v)) return RefuseInvalid(doc, op);
    RuzuvAduContent* writer = StateWriter(doc);
    if (!writer) return false;
    writer->WriteCTMMatrix(m[0], m[1], m[2], m[3], m[4], m[5]);
    doc.ComposeCTM(m[0], m[1], m[2], m[3], m[4], m[5]);
    return true;
}

bool WriteDash(TRuzuvAduDoc& doc, RuzuvAduContent* writer, const std::vector<double>& values, double phase) {
    if (!ValidDashArray(values) || !std::isfinite(phase)) return RefuseInvalid(doc, "SetLineDashPattern");
    doc.EndUnpaintedPath(writer);
    writer->WriteLineDash(values, phase);
    return true;
}

}  // namespace

bool TRuzuvAduDoc::SetLineWidth(double w) {
    // PDF line widths are non-negative.
    if (!std::isfinite(w) || w < 0) return RefuseInvalid(*this, "SetLineWidth");
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    drawing.lineWidth = w;
    writer->WriteLineWidth(w);
    return true;
}

bool TRuzuvAduDoc::SetMiterLimit(double limit) {
    if (!std::isfinite(limit)) return RefuseInvalid(*this, "SetMiterLimit");
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    drawing.miterLimit = limit;
    writer->WriteMiterLimit(limit);
    return true;
}

bool TRuzuvAduDoc::SetLineCapStyle(int32_t style) {
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    drawing.lineCap = style;
    writer->WriteLineCap(style);
    return true;
}

bool TRuzuvAduDoc::SetLineJoinStyle(int32_t style) {
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    drawing.lineJoin = style;
    writer->WriteLineJoin(style);
    return true;
}

bool TRuzuvAduDoc::SetLineDashStr(std::string_view text, double phase) {
    RuzuvAduContent* writer = EnsureCurrentContent();
    if (!writer) return false;
    std::vector<double> values;
    if (!ParseDashText(text, values)) return RefuseInvalid(*this, "SetLineDashPattern");
    return WriteDash(*this, writer, values, phase);
}

bool TRuzuvAduDoc::SetLineDashArr(const float* values, int32_t count, double phase) {
    RuzuvAduContent* writer = EnsureCurrentContent();
    if (!writer) return false;
    if (count < 0) return RefuseInvalid(*this, "SetLineDashPattern");
    std::vector<double> list;
    if (values && count > 0) list.assign(values, values + count);
    return WriteDash(*this, writer, list, phase);
}

bool TRuzuvAduDoc::ResetLineDash() {
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    writer->WriteLineDash({}, 0);
    return true;
}

bool TRuzuvAduDoc::SaveGS() {
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    writer->WriteSaveGS();
    PushCTM();
    return true;
}

bool TRuzuvAduDoc::RestoreGS() {
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    writer->WriteRestoreGS();
    PopCTM();
    return true;
}

void TRuzuvAduDoc::PushCTM() { drawing.matrixStack.push_back(drawing.matrix); }

void TRuzuvAduDoc::PopCTM() {
    if (drawing.matrixStack.empty()) return;
    drawing.matrix = drawing.matrixStack.back();
    drawing.matrixStack.pop_back();
}

void TRuzuvAduDoc::ComposeCTM(double a, double b, double c, double d, double e, double f) {
    drawing.matrix = Multiply({a, b, c, d, e, f}, drawing.matrix);
}

bool TRuzuvAduDoc::TranslateCoords(double dx, double dy) {
    return ApplyMatrix(*this, {1, 0, 0, 1, dx, dy}, "TranslateCoords");
}

bool TRuzuvAduDoc::ScaleCoords(double sx, double sy) {
    return ApplyMatrix(*this, {sx, 0, 0, sy, 0, 0}, "ScaleCoords");
}

bool TRuzuvAduDoc::RotateCoords(double angle, double x, double y) {
    if (!AllFinite({angle, x, y})) return RefuseInvalid(*this, "RotateCoords");
    if (drawing.pageCoordMode != 1) {
        const double s = std::sin(angle * kDegToRad);
        const double c = std::cos(angle * kDegToRad);
        return ApplyMatrix(*this, {c, s, -s, c, x * (1 - c) + y * s, y * (1 - c) - x * s}, "RotateCoords");
    }
    // Top-down: the origin moves to (x, y) on the page, y keeps pointing
    // down, and the stream's coordinates are taken as given from here on.
    const TRuzuvAduPage* surface = CurrentSurface();
    const double h = surface ? surface->height : output.pendingPageHeight;
    const double s = std::sin(-angle * kDegToRad);
    const double c = std::cos(-angle * kDegToRad);
    if (!ApplyMatrix(*this, {c, s, s, -c, x, h - y}, "RotateCoords")) return false;
    EnsureCurrentContent()->ForceCoordReset();
    return true;
}

bool TRuzuvAduDoc::SkewCoords(double alpha, double beta, double x, double y) {
    if (!AllFinite({alpha, beta, x, y})) return RefuseInvalid(*this, "SkewCoords");
    const double ta = std::tan(alpha * kDegToRad);
    const double tb = std::tan(beta * kDegToRad);
    return ApplyMatrix(*this, {1, tb, ta, 1, -y * ta, -x * tb}, "SkewCoords");
}

bool TRuzuvAduDoc::ConcatMatrix(double a, double b, double c, double d, double e, double f) {
    if (!AllFinite({a, b, c, d, e, f})) return RefuseInvalid(*this, "SetMatrix");
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    writer->WriteConcatMatrix(a, b, c, d, e, f);
    ComposeCTM(a, b, c, d, e, f);
    return true;
}

bool TRuzuvAduDoc::SetCharSpacing(double value) {
    if (!std::isfinite(value)) return RefuseInvalid(*this, "SetCharacterSpacing");
    if (!content.open) return false;
    drawing.charSpacing = value;
    if (RuzuvAduContent* writer = StateWriter(*this)) writer->WriteCharSpacing(value);
    return true;
}

bool TRuzuvAduDoc::SetWordSpacing(double value) {
    if (!std::isfinite(value)) return RefuseInvalid(*this, "SetWordSpacing");
    if (!content.open) return false;
    drawing.wordSpacing = value;
    if (RuzuvAduContent* writer = StateWriter(*this)) writer->WriteWordSpacing(value);
    return true;
}

bool TRuzuvAduDoc::SetTextRise(double value) {
    if (!std::isfinite(value)) return RefuseInvalid(*this, "SetTextRise");
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    drawing.textRise = value;
    writer->WriteTextRise(value);
    return true;
}

bool TRuzuvAduDoc::SetTextRenderMode(int32_t mode) {
    if (static_cast<uint32_t>(mode) > 7) return false;
    RuzuvAduContent* writer = StateWriter(*this);
    if (!writer) return false;
    drawing.textRenderMode = mode;
    writer->WriteTextRenderMode(mode);
    return true;
}

bool TRuzuvAduDoc::SetTextScaling(double percent) {
    if (!std::isfinite(percent)) return RefuseInvalid(*this, "SetTextScaling");
    drawing.horizontalScaling = percent;
    // Positional text as every content number: "1E-5" is no PDF number.
    if (RuzuvAduContent* writer = StateWriter(*this))
        writer->WriteRaw(FormatFloatMask("0.######", percent) + " Tz");
    return true;
}

void TRuzuvAduDoc::SetLeading(double value) {
    if (value >= 0) drawing.leading = value;
}

void TRuzuvAduDoc::SetPageCoords(int32_t mode) { drawing.pageCoordMode = mode; }

void TRuzuvAduDoc::SetGStateFlags(int32_t flags, bool reset) {
    drawing.gStateFlags = reset ? flags : (drawing.gStateFlags | flags);
}

void TRuzuvAduDoc::SetFloatPrecision(int32_t general, int32_t contentDigits) {
    drawing.numberPrecision = general;
    drawing.contentPrecision = contentDigits;
    if (TRuzuvAduPage* surface = CurrentSurface())
        if (RuzuvAduContent* writer = surface->Content()) writer->SetPrecision(contentDigits);
}

void TRuzuvAduDoc::SetOpacity(double value) {
    if (value >= 0 && value <= 1) settings.opacity = value;
}

}  // namespace zorva
