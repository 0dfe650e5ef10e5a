/*
 * Creates and edits the drawn annotations of a page: squares, circles, lines, polygons, polylines,
 * ink and markup. Each creator asks CanCreateAnnot first, fills a local record and passes it to
 * AddCreated as its last step, so a refused call returns 0 with nothing added. The setters and
 * readers look a stored record up by handle and check that it is a line or an ink annotation
 * before they use it. Both line setters work the rectangle out anew from the end points, so the
 * one called last decides it.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "annotations/annot_creators.h"
#include "annotations/annotations.h"
#include "document/doc.h"
#include "document/drawing.h"
#include "foundation/checked_int.h"

namespace zorva {

namespace {

void SetTexts(Annot& a, const std::string& author, const std::string& subject, const std::string& contents) {
    a.author = author;
    a.subject = subject;
    a.contents = contents;
}

// The drawing fields the shape creators share: stroke colour, line width
// and the texts; fill is the interior colour, or none.
void SetDrawing(Annot& a, PackedColor stroke, const PackedColor* fill, double lineWidth,
                const std::string& author, const std::string& subject, const std::string& contents) {
    a.hasColor = true;
    a.color = stroke;
    if (fill) {
        a.hasInteriorColor = true;
        a.interiorColor = *fill;
    }
    a.hasBorderWidth = true;
    a.borderWidth = lineWidth;
    SetTexts(a, author, subject, contents);
}

// The segment's box grown by margin on every side.
std::array<double, 4> SegmentBox(double x1, double y1, double x2, double y2, double margin) {
    // The ends may come in either order. A segment from (10, 50) to (30, 20) with margin 10 gives
    // {0, 10, 40, 60}: left, bottom, right, top.
    return {std::min(x1, x2) - margin, std::min(y1, y2) - margin, std::max(x1, x2) + margin,
            std::max(y1, y2) + margin};
}

// count float pairs from the host widened to doubles, with their bounding
// box; false when there are fewer than two points.
bool TakePoints(const float* points, uint32_t count, std::vector<double>& out, std::array<double, 4>& box) {
    if (!points || count < 2) return false;
    // With a 32-bit size_t, 2147483648 points would need 4294967296 floats and wrap to 0; TryMul
    // yields no value instead.
    const auto n = TryMul<size_t>(count, 2);
    if (!n) return false;
    out.assign(points, points + *n);
    // The box starts from the first point and not from zeros, which would pull the origin into it.
    // Points (5, 5) and (8, 3) give {5, 3, 8, 5}.
    box = {out[0], out[1], out[0], out[1]};
    for (size_t i = 0; i < out.size(); i += 2) {
        box[0] = std::min(box[0], out[i]);
        box[1] = std::min(box[1], out[i + 1]);
        box[2] = std::max(box[2], out[i]);
        box[3] = std::max(box[3], out[i + 1]);
    }
    return true;
}

bool IsLine(const Annot* a) { return a && a->kind == kAnnotLine; }

bool IsInk(const Annot* a) { return a && a->subtype == "Ink"; }

}  // namespace

uint32_t AddShapeAnnotH(TRuzuvAduDoc& doc, bool circle, double x, double y, double width, double height,
                        double lineWidth, PackedColor fill, PackedColor stroke, const std::string& author,
                        const std::string& subject, const std::string& contents) {
    if (!CanCreateAnnot(doc)) return 0;
    Annot a =
        circle ? NewAnnotRecord(doc, kAnnotCircle, "Circle") : NewAnnotRecord(doc, kAnnotSquare, "Square");
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    SetDrawing(a, stroke, &fill, lineWidth, author, subject, contents);
    a.wantsPopup = true;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t AddLineAnnotH(TRuzuvAduDoc& doc, double x1, double y1, double x2, double y2, double lineWidth,
                       int32_t startEnding, int32_t endEnding, PackedColor fill, PackedColor stroke,
                       const std::string& author, const std::string& subject, const std::string& contents) {
    if (!CanCreateAnnot(doc)) return 0;
    const DrawingState& state = doc.Part<Drawing>().state;
    const Matrix6& m = state.matrix;
    // Top-down y flips only while nothing else transforms the page: a set
    // matrix already maps the host's coordinates.
    if (m == Matrix6{1, 0, 0, 1, 0, 0} && state.pageCoordMode == 1) {
        // With a page height of 842 a y of 100 becomes 742. The matrix is the identity in this
        // branch, so the mapping below leaves the flipped values alone.
        const double h = CurrentPageHeight(doc);
        y1 = h - y1;
        y2 = h - y2;
    }
    // Each end is mapped by the six-number matrix, offsets last: {2, 0, 0, 2, 10, 20} takes (5, 5)
    // to (20, 30).
    const double px1 = x1 * m[0] + y1 * m[2] + m[4];
    const double py1 = x1 * m[1] + y1 * m[3] + m[5];
    const double px2 = x2 * m[0] + y2 * m[2] + m[4];
    const double py2 = x2 * m[1] + y2 * m[3] + m[5];
    Annot a = NewAnnotRecord(doc, kAnnotLine, "Line");
    // Room for line endings around the segment.
    a.rect = SegmentBox(px1, py1, px2, py2, 10);
    a.points = {px1, py1, px2, py2};
    a.hasLinePoints = true;
    a.linePoints = {px1, py1, px2, py2};
    // The cast turns negatives into large numbers, so one comparison covers both ends of the
    // range: 9 is kept, 10 and -1 become 0.
    a.lineEndStart = static_cast<uint32_t>(startEnding) <= 9 ? startEnding : 0;
    a.lineEndEnd = static_cast<uint32_t>(endEnding) <= 9 ? endEnding : 0;
    SetDrawing(a, stroke, &fill, lineWidth, author, subject, contents);
    a.wantsPopup = true;
    a.wantsDefaultAP = true;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

bool SetLineAnnotParmsH(TRuzuvAduDoc& doc, uint32_t annot, int32_t /*unused1*/, double captionSize,
                        bool caption, float captionOffsetX, float captionOffsetY, int32_t /*unused2*/,
                        float leaderLength, float leaderExtension, float leaderOffset) {
    Annot* r = doc.Part<Annotations>().FindAnnotH(annot);
    if (!IsLine(r)) return false;
    // A size of 0 or less, or a NaN, keeps the size the record already has.
    if (captionSize > 0) r->captionSize = captionSize;
    if (caption) {
        r->extras.emplace_back("Cap", PdfBool(true));
        r->extras.emplace_back("IT", PdfNameObj("LineDimension"));
    }
    // A NaN compares unequal to 0, so it is written like any other value.
    if (leaderLength != 0) r->extras.emplace_back("LL", PdfReal(leaderLength));
    if (leaderExtension != 0) r->extras.emplace_back("LLE", PdfReal(leaderExtension));
    if (leaderOffset != 0) r->extras.emplace_back("LLO", PdfReal(leaderOffset));
    if (captionOffsetX != 0 || captionOffsetY != 0) {
        IPtr<IPdfArray> offset = PdfArray();
        offset->Add(PdfReal(captionOffsetX));
        offset->Add(PdfReal(captionOffsetY));
        r->extras.emplace_back("CO", offset);
    }
    // The rectangle is rebuilt from the end points and not from the old rectangle, so repeated
    // calls do not make it grow. A line from (0, 0) to (100, 0) with leader length -20, offset 5
    // and extension 3 has reach 28 and side -1, so vy is -28 and the rectangle becomes {-0.5,
    // -28.25, 100.5, 0.25}.
    if (r->hasLinePoints) {
        const auto [x1, y1, x2, y2] = r->linePoints;
        const double side = leaderLength < 0 ? -1 : 1;
        const double reach = std::fabs(static_cast<double>(leaderLength)) + leaderOffset + leaderExtension;
        const double dx = x2 - x1;
        const double dy = y2 - y1;
        double len = std::hypot(dx, dy);
        // Coinciding ends would divide by 0. With dx and dy at 0 the length 1 makes the shift 0;
        // the negated test catches a NaN length as well.
        if (!(len > 0)) len = 1;
        // The leader lines shift the segment along its left-hand normal.
        double vx = reach * side * (-dy / len);
        double vy = reach * side * (dx / len);
        // A leader value that is no number must not make the rectangle one.
        if (!std::isfinite(vx) || !std::isfinite(vy)) vx = vy = 0;
        const std::array<double, 4> xs{x1, x2, x1 + vx, x2 + vx};
        const std::array<double, 4> ys{y1, y2, y1 + vy, y2 + vy};
        const auto [minX, maxX] = std::minmax_element(xs.begin(), xs.end());
        const auto [minY, maxY] = std::minmax_element(ys.begin(), ys.end());
        r->rect = {*minX - 0.5, *minY - 0.25, *maxX + 0.5, *maxY + 0.25};
    }
    return true;
}

bool SetLineAnnotPtsH(TRuzuvAduDoc& doc, uint32_t annot, float x1, float y1, float x2, float y2) {
    Annot* r = doc.Part<Annotations>().FindAnnotH(annot);
    if (!IsLine(r)) return false;
    r->hasLinePoints = true;
    // The points are stored as given: neither the matrix nor the top-down flip of AddLineAnnotH is
    // applied here.
    r->linePoints = {x1, y1, x2, y2};
    r->points = {x1, y1, x2, y2};
    // This replaces a rectangle widened by SetLineAnnotParmsH, so leader settings have to be
    // applied after the points for the box to hold them.
    r->rect = SegmentBox(x1, y1, x2, y2, 10);
    return true;
}

uint32_t AddPolyAnnotH(TRuzuvAduDoc& doc, bool polyline, const float* points, uint32_t count,
                       double lineWidth, PackedColor fill, PackedColor stroke, const std::string& author,
                       const std::string& subject, const std::string& contents) {
    if (!CanCreateAnnot(doc)) return 0;
    Annot a = polyline ? NewAnnotRecord(doc, kAnnotPolyLine, "PolyLine")
                       : NewAnnotRecord(doc, kAnnotPolygon, "Polygon");
    // TakePoints writes straight into the record. When it fails, the local record is dropped and
    // nothing reaches the annotation table.
    if (!TakePoints(points, count, a.points, a.rect)) return 0;
    // An open path has no interior to fill.
    SetDrawing(a, stroke, polyline ? nullptr : &fill, lineWidth, author, subject, contents);
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

uint32_t AddInkAnnotH(TRuzuvAduDoc& doc, const float* points, uint32_t count, double lineWidth,
                      PackedColor color, const std::string& author, const std::string& subject,
                      const std::string& contents) {
    if (!CanCreateAnnot(doc)) return 0;
    Annot a = NewAnnotRecord(doc, kAnnotInk, "Ink");
    // These points become stroke 0 of GetInkStrokeH, ahead of the strokes that AddInkListH
    // appends.
    if (!TakePoints(points, count, a.points, a.rect)) return 0;
    SetDrawing(a, color, nullptr, lineWidth, author, subject, contents);
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

bool AddInkListH(TRuzuvAduDoc& doc, uint32_t annot, const double* points, uint32_t count) {
    if (!points || count < 2) return false;
    const auto n = TryMul<size_t>(count, 2);
    if (!n) return false;
    Annot* r = doc.Part<Annotations>().FindAnnotH(annot);
    if (!IsInk(r)) return false;
    // The stroke is copied out of the host's array, two numbers per point: count 3 reads 6
    // doubles. Its coordinates are kept as given.
    r->inkStrokes.emplace_back(points, points + *n);
    return true;
}

uint32_t GetInkStrokeCountH(TRuzuvAduDoc& doc, uint32_t annot) {
    const Annot* r = doc.Part<Annotations>().FindAnnotH(annot);
    if (!IsInk(r)) return 0;
    // The creation's points count as one stroke: with them and two added lists the answer is 3. A
    // count beyond 32 bits is answered with the largest value.
    const size_t count = (r->points.empty() ? 0 : 1) + r->inkStrokes.size();
    return TryCast<uint32_t>(count).value_or(UINT32_MAX);
}

bool GetInkStrokeH(TRuzuvAduDoc& doc, uint32_t annot, int32_t index, std::vector<double>& out) {
    // Cleared before the checks, so a failed call leaves an empty list and not an earlier stroke.
    out.clear();
    if (index < 0) return false;
    const Annot* r = doc.Part<Annotations>().FindAnnotH(annot);
    if (!IsInk(r)) return false;
    // Stroke 0 is the creation's points when there are any.
    size_t i = static_cast<size_t>(index);
    if (!r->points.empty()) {
        if (i == 0) {
            out = r->points;
            return true;
        }
        --i;
    }
    // After the step down i is a position in inkStrokes: with creation points present, index 2
    // reads inkStrokes[1].
    if (i >= r->inkStrokes.size()) return false;
    out = r->inkStrokes[i];
    return true;
}

uint32_t AddMarkupAnnotH(TRuzuvAduDoc& doc, const std::string& subtype, double x, double y, double width,
                         double height, PackedColor color, const std::string& author,
                         const std::string& subject, const std::string& contents) {
    if (!CanCreateAnnot(doc)) return 0;
    Annot a = NewAnnotRecord(doc, kAnnotTextMarkup, subtype);
    a.rect = ComputeAnnotRect(doc, x, y, width, height);
    a.hasColor = true;
    a.color = color;
    SetTexts(a, author, subject, contents);
    a.wantsPopup = true;
    a.wantsDefaultAP = true;
    return doc.Part<Annotations>().AddCreated(std::move(a));
}

}  // namespace zorva
