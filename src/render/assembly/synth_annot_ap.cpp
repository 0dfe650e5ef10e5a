/*
 * Writes PDF drawing operators for six annotation subtypes from the entries of their dictionaries.
 * SynthesizeImportAnnotAPH checks subtype and rectangle, gets the colour operators from
 * SynthAPColorH, settles the line width, and then emits the graphics state followed by the path
 * and paint operator of one shape. The text grows in a local string that is handed over at the
 * very end, so a failure at any stage leaves content empty and box and rect untouched.
 */
#include "render/assembly/synth_annot_ap.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "import/object_importer.h"

namespace zorva {

namespace {

// The ellipse's control-point distance for a quarter arc, as a fraction of
// the radius.
constexpr double kBezierCircle = 0.5522847498307936;

// "%.6g" of value into out, whatever the host's locale says.
void AppendG6(std::string& out, double value) {
    char buffer[64];
    // Six significant digits fit the buffer easily, and 12.3456789 becomes "12.3457"; a failed
    // conversion would append nothing.
    const auto done = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, done.ec == std::errc() ? done.ptr : buffer);
}

double Number(const PdfImpRes& res, const IPtr<IPdfObj>& obj) { return PdfGetReal(res.DR(obj), 0); }

double Item(const PdfImpRes& res, const IPtr<IPdfArray>& array, int32_t i) {
    return Number(res, array->Items(i));
}

// Pairs x y of a point array, the first with "m" and the others with "l";
// false when not even one pair exists.
bool AppendPolyline(const PdfImpRes& res, const IPtr<IPdfArray>& points, std::string& text) {
    const int32_t n = points->Count();
    // An odd trailing coordinate is dropped: five items give two points.
    for (int32_t i = 0; i + 1 < n; i += 2) {
        SynthAPNumH(text, Item(res, points, i));
        SynthAPNumH(text, Item(res, points, i + 1));
        text += i == 0 ? "m\n" : "l\n";
    }
    return n >= 2;
}

}  // namespace

void SynthAPNumH(std::string& content, double value) {
    AppendG6(content, value);
    content += ' ';
}

bool SynthAPColorH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, const char* key, std::string& op,
                   bool stroking) {
    op.clear();
    if (!res || !dict) return false;
    IPtr<IPdfArray> array = res->DRArr(dict->Get(key));
    if (!array) return false;
    // Items past the fourth are ignored, so a longer array is read as four components.
    const int32_t count = std::min<int32_t>(array->Count(), 4);
    const char* name = nullptr;
    switch (count) {
        case 1:
            name = stroking ? "G" : "g";
            break;
        case 3:
            name = stroking ? "RG" : "rg";
            break;
        case 4:
            name = stroking ? "K" : "k";
            break;
        // Zero or two items give no colour, and op stays empty as cleared above.
        default:
            return false;
    }
    // Components come before the operator: [1 0 0] under a stroking key gives "1 0 0 RG".
    for (int32_t i = 0; i < count; ++i) {
        AppendG6(op, Item(*res, array, i));
        op += ' ';
    }
    op += name;
    return true;
}

bool SynthesizeImportAnnotAPH(const PdfImpRes* res, const IPtr<IPdfDict>& dict, std::string& content,
                              std::array<double, 4>& box, std::array<double, 4>& rect) {
    content.clear();
    if (!res || !dict) return false;
    const std::string subtype = PdfGetName(res->DR(dict->Get("Subtype")));
    if (subtype != "Square" && subtype != "Circle" && subtype != "Line" && subtype != "Ink" &&
        subtype != "Polygon" && subtype != "PolyLine")
        return false;

    IPtr<IPdfArray> r = res->DRArr(dict->Get("Rect"));
    if (!r || r->Count() < 4) return false;
    double x1 = Item(*res, r, 0), y1 = Item(*res, r, 1), x2 = Item(*res, r, 2), y2 = Item(*res, r, 3);
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // The negated comparisons also reject NaN, which would pass a plain "<= 0" test.
    if (!(x2 - x1 > 0) || !(y2 - y1 > 0)) return false;

    std::string strokeOp, fillOp;
    const bool hasStroke = SynthAPColorH(res, dict, "C", strokeOp, true);
    const bool fill = SynthAPColorH(res, dict, "IC", fillOp, false);

    // The width is 1 unless /BS has a /W; failing that, the third item of /Border is taken.
    double w = 1.0;
    IPtr<IPdfDict> bs = res->DRDict(dict->Get("BS"));
    if (bs && bs->HasKey("W")) {
        w = Number(*res, bs->Get("W"));
    } else if (IPtr<IPdfArray> border = res->DRArr(dict->Get("Border")); border && border->Count() >= 3) {
        w = Item(*res, border, 2);
    }
    // The argument order matters: with 0.0 first, a NaN width becomes 0 just as a negative one
    // does.
    w = std::max(0.0, w);

    // A zero width turns the stroke off even when /C gives a colour; the annotation then needs a
    // fill to be drawn at all.
    const bool stroke = hasStroke && w > 0;
    if (!stroke && !fill) return false;

    std::string text;
    // Colour and width have to come before the path, since PDF allows no such operators between
    // building a path and painting it.
    if (fill) text += fillOp + "\n";
    if (stroke) {
        text += strokeOp + "\n";
        SynthAPNumH(text, w);
        text += "w\n";
    }

    // A stroke spreads half its width to each side of the path, so the path moves inward by that
    // much. For a rectangle 0 0 100 50 and width 4 it runs from 2 2 to 98 48, and the outer edge
    // of the stroke meets the rectangle.
    const double d = stroke ? w * 0.5 : 0;
    const double ix1 = x1 + d, iy1 = y1 + d, ix2 = x2 - d, iy2 = y2 - d;
    if (!(ix2 - ix1 > 0) || !(iy2 - iy1 > 0)) return false;
    // At least one of stroke and fill holds here, so the last case means stroke alone.
    const char* paint = stroke && fill ? "B\n" : fill ? "f\n" : "S\n";

    if (subtype == "Square") {
        for (double v : {ix1, iy1, ix2 - ix1, iy2 - iy1}) SynthAPNumH(text, v);
        text += "re\n";
        text += paint;
    } else if (subtype == "Circle") {
        const double cx = (ix1 + ix2) * 0.5, cy = (iy1 + iy2) * 0.5;
        const double rx = (ix2 - ix1) * 0.5, ry = (iy2 - iy1) * 0.5;
        const double kx = rx * kBezierCircle, ky = ry * kBezierCircle;
        SynthAPNumH(text, cx - rx);
        SynthAPNumH(text, cy);
        text += "m\n";
        // Four quarter arcs run from the leftmost point over the top, right and bottom back to the
        // start. Each row holds two control points and an end point, and begins where the row
        // before ended, so the rows can't be reordered. With rx 50, kx is about 27.61.
        const double arcs[4][6] = {
            {cx - rx, cy + ky, cx - kx, cy + ry, cx, cy + ry},
            {cx + kx, cy + ry, cx + rx, cy + ky, cx + rx, cy},
            {cx + rx, cy - ky, cx + kx, cy - ry, cx, cy - ry},
            {cx - kx, cy - ry, cx - rx, cy - ky, cx - rx, cy},
        };
        for (const auto& arc : arcs) {
            for (double v : arc) SynthAPNumH(text, v);
            text += "c\n";
        }
        text += "h\n";
        text += paint;
    } else if (subtype == "Line") {
        // A line has no interior, so a fill colour alone gives nothing to paint.
        if (!stroke) return false;
        IPtr<IPdfArray> l = res->DRArr(dict->Get("L"));
        if (!l || l->Count() < 4) return false;
        SynthAPNumH(text, Item(*res, l, 0));
        SynthAPNumH(text, Item(*res, l, 1));
        text += "m\n";
        SynthAPNumH(text, Item(*res, l, 2));
        SynthAPNumH(text, Item(*res, l, 3));
        text += "l\nS\n";
    } else if (subtype == "Ink") {
        if (!stroke) return false;
        IPtr<IPdfArray> ink = res->DRArr(dict->Get("InkList"));
        if (!ink || ink->Count() < 1) return false;
        // Round caps and joins, set once for all the strokes that follow.
        text += "1 J 1 j\n";
        bool drawn = false;
        for (int32_t i = 0; i < ink->Count(); ++i) {
            IPtr<IPdfArray> path = res->DRArr(ink->Items(i));
            // Fewer than two points make no stroke; such a path is skipped and the others are
            // still drawn.
            if (!path || path->Count() < 4) continue;
            AppendPolyline(*res, path, text);
            text += "S\n";
            drawn = true;
        }
        // Without this check, a list of unusable paths would succeed with content that only sets
        // state.
        if (!drawn) return false;
    } else {
        IPtr<IPdfArray> vertices = res->DRArr(dict->Get("Vertices"));
        if (!vertices || vertices->Count() < 4) return false;
        AppendPolyline(*res, vertices, text);
        if (subtype == "Polygon") {
            // Closing the path makes the stroke include the edge from the last vertex back to the
            // first.
            text += "h\n";
            text += paint;
        } else {
            text += "S\n";
        }
    }

    content = std::move(text);
    // The full rectangle goes out, not the inset one, so the form's box does not clip the outer
    // half of a square's or circle's stroke.
    box = {x1, y1, x2, y2};
    rect = box;
    return true;
}

}  // namespace zorva
