#pragma once

// Drawing on the current surface: paths and painting, line style and dash
// patterns, the graphics-state stack with the tracked CTM, text-state
// operators and colours in the active colour spaces. The state it keeps
// (current colours, spaces, line style, coordinate mode) belongs to the
// document object and outlives a reset; only the open path, the matrix stack
// of an unfinished page and the graphics-state flags start afresh.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class RuzuvAduContent;
class TRuzuvAduDoc;
class TRuzuvAduPage;

using Matrix6 = std::array<double, 6>;

struct DrawingState {
    int fillColorSpace = 0;  // colour-space selectors: 0 RGB, 1 CMYK, 2 grey, else a handle
    int strokeColorSpace = 0;
    int pageCoordMode = 0;  // 1 = top-down
    int contentPrecision = 0;
    bool useVisibleCoords = false;
    int gStateFlags = 8;
    bool pathOpen = false;
    double lineWidth = 1;
    double miterLimit = 10;
    int lineCap = 0;
    int lineJoin = 0;
    uint32_t fillColor = 0;
    uint32_t strokeColor = 0;
    Matrix6 matrix{1, 0, 0, 1, 0, 0};
    std::vector<Matrix6> matrixStack;
    std::string saveWork;
    double charSpacing = 0;
    double wordSpacing = 0;
    double textRise = 0;
    double leading = 0;
    int textRenderMode = 0;
    double horizontalScaling = 100;
    int numberPrecision = 0;
    // The path flags belong to the surface they were set on; a drawing call
    // that finds another surface (or that surface's content shortened) drops them.
    const TRuzuvAduPage* pathSurface = nullptr;
    size_t pathContentSize = 0;
    bool pathUnpainted = false;  // fill mode 10 or 11 left a path without a painting operator
    uint32_t extFillCSHandle = 0;
    uint32_t extStrokeCSHandle = 0;
    bool transparentColorSet = false;
};

// Red, green and blue (0..1) of a packed colour.
void CRefToRGB(uint32_t color, double& r, double& g, double& b);

class Drawing final : public DocComponent {
public:
    explicit Drawing(TRuzuvAduDoc& doc);
    // The open path and the matrix stack of an unfinished page mean nothing
    // in the next document, and the flags return to their default.
    void OnReset() override;

    // Paths and painting: true when a surface took the operators. Every
    // failure is told on the error channel: numbers a content stream cannot
    // hold (foundation/pdf_limits.h) and negative radii with error 15, no
    // surface with error 19, no open path with error 20.
    bool Rectangle(double x, double y, double w, double h, int32_t fillMode);
    bool MoveTo(double x, double y);
    bool LineTo(double x, double y);
    bool Bezier123(double x1, double y1, double x2, double y2, double x3, double y3);
    bool Bezier13(double x1, double y1, double x3, double y3);
    bool Bezier23(double x2, double y2, double x3, double y3);
    bool ClosePath(int32_t fillMode);
    bool StrokePath();
    bool AbortPath();
    bool ClipPath(int32_t clipMode, int32_t fillMode);
    bool Ellipse(double x, double y, double w, double h, int32_t fillMode);
    bool DrawCircle(double x, double y, double r, int32_t fillMode);
    bool RoundRect(double x, double y, double w, double h, double r, int32_t fillMode);
    bool RoundRectEx(double x, double y, double w, double h, double rx, double ry, int32_t fillMode);
    bool DrawArc(double x, double y, double r, double start, double end);
    bool DrawArcEx(double x, double y, double w, double h, double start, double end);
    bool DrawPie(double x, double y, double w, double h, double start, double end, int32_t fillMode);
    bool DrawChord(double x, double y, double w, double h, double start, double end, int32_t fillMode);
    bool DrawNGon(double x, double y, double r, double startAngle, int32_t sides, int32_t fillMode);
    bool DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3, int32_t fillMode);
    // The path-open flag of the current surface.
    bool HavePathOpen();
    // Ends a path that a non-painting fill mode left open ("n"), so that the
    // operator the caller writes next is not inside a path object.
    void EndUnpaintedPath(RuzuvAduContent* writer);

    // Line style and dash patterns.
    bool SetLineWidth(double w);
    bool SetMiterLimit(double limit);
    bool SetLineCapStyle(int32_t style);
    bool SetLineJoinStyle(int32_t style);
    bool SetLineDashStr(std::string_view text, double phase);
    // op names the export in a refusal.
    bool SetLineDashArr(const float* values, int32_t count, double phase,
                        std::string_view op = "SetLineDashPattern2");
    bool ResetLineDash();
    // Graphics-state stack and transformations (the CTM is tracked beside the content).
    bool SaveGS();
    bool RestoreGS();
    void PushCTM();
    void PopCTM();
    bool TranslateCoords(double dx, double dy);
    bool ScaleCoords(double sx, double sy);
    bool RotateCoords(double angle, double x, double y);
    bool SkewCoords(double alpha, double beta, double x, double y);
    bool ConcatMatrix(double a, double b, double c, double d, double e, double f);
    void ComposeCTM(double a, double b, double c, double d, double e, double f);
    // Text state.
    bool SetCharSpacing(double value);
    bool SetWordSpacing(double value);
    bool SetTextRise(double value);
    bool SetTextRenderMode(int32_t mode);
    bool SetTextScaling(double percent);
    // False for a value that is no number; a negative one is ignored.
    bool SetLeading(double value);
    // Settings without an operator.
    void SetPageCoords(int32_t mode);
    void SetGStateFlags(int32_t flags, bool reset);
    void SetFloatPrecision(int32_t general, int32_t contentDigits);
    // False for NaN; other values outside 0..1 are ignored.
    bool SetOpacity(double value);

    // Colours in the active colour spaces.
    bool EmitColorRef(RuzuvAduContent* writer, bool fill, int32_t selector, uint32_t color);
    bool EmitColorComps(RuzuvAduContent* writer, bool fill, int32_t selector,
                        const std::vector<double>& comps);
    bool SetFillColor(uint32_t color);
    bool SetStrokeColor(uint32_t color);
    bool SetColors(uint32_t color);
    bool SetColorSpace(int32_t selector);
    bool SetExtCSH(uint32_t handle);
    bool SetExtFillCSH(uint32_t handle);
    bool SetExtStrokeCSH(uint32_t handle);
    bool SetFillColorEx(const uint8_t* bytes, int32_t count);
    bool SetStrokeColorEx(const uint8_t* bytes, int32_t count);
    bool SetFillColorF(const float* values, int32_t count);
    bool SetStrokeColorF(const float* values, int32_t count);

    DrawingState state;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva
