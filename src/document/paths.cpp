// Paths and painting on the current surface.

#include <cmath>
#include <string_view>

#include "document/doc.h"
#include "document/drawing.h"
#include "document/drawing_checks.h"
#include "document/page.h"
#include "foundation/content_writer.h"

namespace zorva {

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// Far beyond any drawing that makes sense; a count from a negative host
// number would otherwise write billions of operators.
constexpr int32_t kMaxPolygonSides = 65536;

// Fill modes 10 (nothing) and 11 ("h") leave the path without a painting operator.
bool Paints(int32_t fillMode) { return fillMode != 10 && fillMode != 11; }

// The path flags describe the stream of one surface. When the current
// surface is another one, or its content was replaced by something shorter,
// the flags no longer mean anything and are dropped.
void SyncPathSurface(TRuzuvAduDoc& doc, DrawingState& d) {
    const TRuzuvAduPage* surface = doc.CurrentSurface();
    const RuzuvAduContent* writer = surface ? surface->Content() : nullptr;
    const size_t size = writer ? writer->Buffer().size() : 0;
    if (surface != d.pathSurface || size < d.pathContentSize) {
        d.pathOpen = false;
        d.pathUnpainted = false;
        d.pathSurface = surface;
    }
    d.pathContentSize = size;
}

// The writer of the current surface; null, told as "<op>: No open page!",
// without one.
RuzuvAduContent* SurfaceWriter(TRuzuvAduDoc& doc, DrawingState& d, std::string_view op) {
    SyncPathSurface(doc, d);
    RuzuvAduContent* writer = doc.EnsureCurrentContent();
    if (!writer) RefuseNoPage(doc, op);
    return writer;
}

// The writer for an operation that continues an open path; null, and told
// why, without a surface or an open path. The surface is left alone then.
RuzuvAduContent* OpenPathWriter(TRuzuvAduDoc& doc, DrawingState& d, std::string_view op) {
    SyncPathSurface(doc, d);
    if (!doc.CurrentSurface()) {
        RefuseNoPage(doc, op);
        return nullptr;
    }
    if (!d.pathOpen) {
        RefuseNoPath(doc, op);
        return nullptr;
    }
    return doc.EnsureCurrentContent();
}

// Remembers how far the stream reached when the flags were last set, so a
// replaced, shorter content is noticed.
void NotePathEnd(DrawingState& d, const RuzuvAduContent& writer) {
    d.pathContentSize = writer.Buffer().size();
}

void FinishFill(DrawingState& d, RuzuvAduContent& writer, int32_t fillMode) {
    writer.WriteFillMode(fillMode);
    d.pathUnpainted = !Paints(fillMode);
    NotePathEnd(d, writer);
}

// A closed shape: drawn on the current surface, then painted by the fill mode.
template <class Draw>
bool Shape(TRuzuvAduDoc& doc, DrawingState& d, std::string_view op, int32_t fillMode, Draw&& draw) {
    RuzuvAduContent* writer = SurfaceWriter(doc, d, op);
    if (!writer) return false;
    draw(*writer);
    FinishFill(d, *writer, fillMode);
    return true;
}

std::string_view ClipPaintText(int32_t fillMode) {
    switch (fillMode) {
        case 0:
        case 3:
        case 6:
            return "f";
        case 1:
        case 4:
            return "S";
        case 2:
        case 5:
            return "B";
        default:
            return "n";
    }
}

}  // namespace

bool Drawing::HavePathOpen() {
    SyncPathSurface(doc_, state);
    return state.pathOpen;
}

void Drawing::EndUnpaintedPath(RuzuvAduContent* writer) {
    SyncPathSurface(doc_, state);
    const TRuzuvAduPage* surface = doc_.CurrentSurface();
    if (!state.pathUnpainted || !writer || !surface || surface->Content() != writer) return;
    writer->WriteEndPathNoOp();
    state.pathUnpainted = false;
    state.pathOpen = false;
}

bool Drawing::Rectangle(double x, double y, double w, double h, int32_t fillMode) {
    // Negative sizes are valid: the rectangle extends the other way.
    if (!AllFit({x, y, w, h})) return RefuseInvalid(doc_, "Rectangle");
    if (!Shape(doc_, state, "Rectangle", fillMode, [&](RuzuvAduContent& c) { c.WriteRectangle(x, y, w, h); }))
        return false;
    // A rectangle keeps the path open even when painted, so lines may follow.
    state.pathOpen = true;
    return true;
}

bool Drawing::MoveTo(double x, double y) {
    if (!AllFit({x, y})) return RefuseInvalid(doc_, "MoveTo");
    RuzuvAduContent* writer = SurfaceWriter(doc_, state, "MoveTo");
    if (!writer) return false;
    writer->WriteMoveTo(x, y);
    state.pathOpen = true;
    NotePathEnd(state, *writer);
    return true;
}

bool Drawing::LineTo(double x, double y) {
    if (!AllFit({x, y})) return RefuseInvalid(doc_, "LineTo");
    RuzuvAduContent* writer = OpenPathWriter(doc_, state, "LineTo");
    if (!writer) return false;
    writer->WriteLineTo(x, y);
    return true;
}

bool Drawing::Bezier123(double x1, double y1, double x2, double y2, double x3, double y3) {
    if (!AllFit({x1, y1, x2, y2, x3, y3})) return RefuseInvalid(doc_, "Bezier_1_2_3");
    RuzuvAduContent* writer = OpenPathWriter(doc_, state, "Bezier_1_2_3");
    if (!writer) return false;
    writer->WriteCubicBezier(x1, y1, x2, y2, x3, y3);
    return true;
}

bool Drawing::Bezier13(double x1, double y1, double x3, double y3) {
    if (!AllFit({x1, y1, x3, y3})) return RefuseInvalid(doc_, "Bezier_1_3");
    RuzuvAduContent* writer = OpenPathWriter(doc_, state, "Bezier_1_3");
    if (!writer) return false;
    writer->WriteCubicBezierY(x1, y1, x3, y3);
    return true;
}

bool Drawing::Bezier23(double x2, double y2, double x3, double y3) {
    if (!AllFit({x2, y2, x3, y3})) return RefuseInvalid(doc_, "Bezier_2_3");
    RuzuvAduContent* writer = OpenPathWriter(doc_, state, "Bezier_2_3");
    if (!writer) return false;
    writer->WriteCubicBezierV(x2, y2, x3, y3);
    return true;
}

bool Drawing::ClosePath(int32_t fillMode) {
    RuzuvAduContent* writer = OpenPathWriter(doc_, state, "ClosePath");
    if (!writer) return false;
    FinishFill(state, *writer, fillMode);
    state.pathOpen = false;
    return true;
}

bool Drawing::StrokePath() {
    RuzuvAduContent* writer = OpenPathWriter(doc_, state, "StrokePath");
    if (!writer) return false;
    writer->WriteStrokePath();
    state.pathOpen = false;
    state.pathUnpainted = false;
    return true;
}

bool Drawing::AbortPath() {
    SyncPathSurface(doc_, state);
    if (!state.pathOpen) return RefuseNoPath(doc_, "AbortPath");
    RuzuvAduContent* writer = doc_.EnsureCurrentContent();
    if (!writer) return RefuseNoPage(doc_, "AbortPath");
    writer->WriteEndPathNoOp();
    state.pathOpen = false;
    state.pathUnpainted = false;
    return true;
}

bool Drawing::ClipPath(int32_t clipMode, int32_t fillMode) {
    RuzuvAduContent* writer = SurfaceWriter(doc_, state, "ClipPath");
    if (!writer) return false;
    writer->WriteClipPath(clipMode == 0, ClipPaintText(fillMode));
    state.pathUnpainted = false;
    return true;
}

bool Drawing::Ellipse(double x, double y, double w, double h, int32_t fillMode) {
    // A negative size mirrors the bounding box, as for a rectangle.
    if (!AllFit({x, y, w, h})) return RefuseInvalid(doc_, "Ellipse");
    return Shape(doc_, state, "Ellipse", fillMode,
                 [&](RuzuvAduContent& c) { c.WriteEllipsePath(x + w / 2, y + h / 2, w / 2, h / 2); });
}

bool Drawing::DrawCircle(double x, double y, double r, int32_t fillMode) {
    if (!AllFit({x, y}) || !FitsNonNegative(r)) return RefuseInvalid(doc_, "DrawCircle");
    return Shape(doc_, state, "DrawCircle", fillMode,
                 [&](RuzuvAduContent& c) { c.WriteEllipsePath(x, y, r, r); });
}

bool Drawing::RoundRect(double x, double y, double w, double h, double r, int32_t fillMode) {
    if (!AllFit({x, y, w, h}) || !FitsNonNegative(r)) return RefuseInvalid(doc_, "RoundRect");
    return Shape(doc_, state, "RoundRect", fillMode,
                 [&](RuzuvAduContent& c) { c.WriteRoundRectPath(x, y, w, h, r, r); });
}

bool Drawing::RoundRectEx(double x, double y, double w, double h, double rx, double ry, int32_t fillMode) {
    if (!AllFit({x, y, w, h}) || !FitsNonNegative(rx) || !FitsNonNegative(ry))
        return RefuseInvalid(doc_, "RoundRectEx");
    return Shape(doc_, state, "RoundRectEx", fillMode,
                 [&](RuzuvAduContent& c) { c.WriteRoundRectPath(x, y, w, h, rx, ry); });
}

bool Drawing::DrawArc(double x, double y, double r, double start, double end) {
    if (!AllFit({x, y, start, end}) || !FitsNonNegative(r)) return RefuseInvalid(doc_, "DrawArc");
    // Arcs are always stroked: fill mode 1 writes exactly "S".
    return Shape(doc_, state, "DrawArc", 1,
                 [&](RuzuvAduContent& c) { c.WriteArcPath(x, y, r, r, start, end); });
}

bool Drawing::DrawArcEx(double x, double y, double w, double h, double start, double end) {
    if (!AllFit({x, y, w, h, start, end})) return RefuseInvalid(doc_, "DrawArcEx");
    return Shape(doc_, state, "DrawArcEx", 1,
                 [&](RuzuvAduContent& c) { c.WriteArcPath(x, y, w / 2, h / 2, start, end); });
}

bool Drawing::DrawPie(double x, double y, double w, double h, double start, double end, int32_t fillMode) {
    if (!AllFit({x, y, w, h, start, end})) return RefuseInvalid(doc_, "DrawPie");
    return Shape(doc_, state, "DrawPie", fillMode, [&](RuzuvAduContent& c) {
        c.WriteMoveTo(x, y);
        c.WriteLineTo(x + std::cos(start * kDegToRad) * w / 2, y + std::sin(start * kDegToRad) * h / 2);
        c.WriteArcSegments(x, y, w / 2, h / 2, start, end);
    });
}

bool Drawing::DrawChord(double x, double y, double w, double h, double start, double end, int32_t fillMode) {
    if (!AllFit({x, y, w, h, start, end})) return RefuseInvalid(doc_, "DrawChord");
    return Shape(doc_, state, "DrawChord", fillMode,
                 [&](RuzuvAduContent& c) { c.WriteArcPath(x, y, w / 2, h / 2, start, end); });
}

bool Drawing::DrawNGon(double x, double y, double r, double startAngle, int32_t sides, int32_t fillMode) {
    if (!AllFit({x, y, startAngle}) || !FitsNonNegative(r) || sides < 3 || sides > kMaxPolygonSides)
        return RefuseInvalid(doc_, "DrawNGon");
    return Shape(doc_, state, "DrawNGon", fillMode, [&](RuzuvAduContent& c) {
        const double step = (360.0 / sides) * kDegToRad;
        double a = startAngle * kDegToRad;
        c.WriteMoveTo(x + r * std::cos(a), y + r * std::sin(a));
        for (int32_t i = 1; i < sides; ++i) {
            a += step;
            c.WriteLineTo(x + r * std::cos(a), y + r * std::sin(a));
        }
    });
}

bool Drawing::DrawTriangle(double x1, double y1, double x2, double y2, double x3, double y3,
                           int32_t fillMode) {
    if (!AllFit({x1, y1, x2, y2, x3, y3})) return RefuseInvalid(doc_, "Triangle");
    return Shape(doc_, state, "Triangle", fillMode, [&](RuzuvAduContent& c) {
        c.WriteMoveTo(x1, y1);
        c.WriteLineTo(x2, y2);
        c.WriteLineTo(x3, y3);
    });
}

}  // namespace zorva
