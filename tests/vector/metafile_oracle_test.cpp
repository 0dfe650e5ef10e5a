// Each metafile fixture, written with the metafile writer, drawn over the
// whole page of a new document (a page the size of the drawing) with
// pdfInsertMetafileEx, saved and judged twice.
// Geometry, every fixture: mutool trace of our page. The fixture works out
// what each record must draw from the record's own values, mapped through
// the world transform, the window and viewport and the fit into the page,
// and the trace must hold exactly those operations in that order: path
// points, image corners and glyph origins within 0.01 point, text matrices,
// colours, line widths, dash arrays, winding rules and font names.
// Pixels, for the fixtures whose records the independent converters draw as
// we do: EMF through emf2svg-conv, WMF through wmf2svg, each SVG drawn by
// rsvg-convert at twice the drawing's size. Our page and rsvg-convert's own
// PDF of that SVG are each drawn at the same size by pdftoppm and by mutool
// draw; our page must come as close to the SVG's picture as that PDF does,
// less 2 dB, and never below 20 dB. Rows where we draw on purpose unlike the
// platform (hatches as line patterns, dashes in point units, dot pens,
// square round rectangles, hatched WMF brushes filled solid, WMF text
// without alignment or background), and rows whose records the independent
// converter draws wrongly itself, keep the geometry check only; the reason
// stands beside each such row. Every row prints its figures.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/metafile_seeds.h"
#include "support/metafile_writer.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::EmfWriter;
using testsupport::MfPoint;
using testsupport::Picture;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::TraceOp;
using testsupport::TracePoint;
using testsupport::TraceSegment;
using testsupport::WmfWriter;
namespace mf = testsupport::mf;

constexpr double kTolerance = 0.01;
constexpr double kColourTolerance = 0.003;
constexpr double kMarginDb = 2;
constexpr double kFloorDb = 20;
constexpr int kScale = 2;

bool UnderCi() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

struct Rgb3 {
    double r = 0, g = 0, b = 0;
};
Rgb3 FromRef(uint32_t ref) {
    return {(ref & 255) / 255.0, ((ref >> 8) & 255) / 255.0, ((ref >> 16) & 255) / 255.0};
}

// What one trace operation must be. kind is a trace operation, or
// "hatch_lines" for a run of two-point strokes of a hatch, or "text" for the
// fill_text operations of one text record.
struct Want {
    explicit Want(std::string k) : kind(std::move(k)) {}
    std::string kind;
    std::vector<TraceSegment> path;
    bool hasColour = false;
    Rgb3 colour;
    std::string winding;
    double width = -1;  // page points; below 0 not checked
    bool checkDash = false;
    std::vector<double> dash;  // page points
    std::vector<int> directions;
    TracePoint topLeft, bottomRight;
    int pixelsWide = 0, pixelsHigh = 0;
    std::string text, font;
    std::vector<TracePoint> origins;  // every glyph, or the first only
    double trm[4] = {0, 0, 0, 0};
};

std::string Describe(const TraceSegment& s) {
    std::ostringstream o;
    o << s.op;
    for (const TracePoint& p : s.points) o << " " << p.x << "," << p.y;
    return o.str();
}
std::string DescribePath(const std::vector<TraceSegment>& path) {
    std::string out;
    for (const TraceSegment& s : path) out += "[" + Describe(s) + "]";
    return out;
}
bool Near(double a, double b, double tol = kTolerance) { return std::fabs(a - b) <= tol; }
bool NearPoint(const TracePoint& a, const TracePoint& b) { return Near(a.x, b.x) && Near(a.y, b.y); }

// A 2-D affine map as the world transform writes it: x' = a x + c y + e,
// y' = b x + d y + f.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
    TracePoint Map(double x, double y) const { return {a * x + c * y + e, b * x + d * y + f}; }
    // This map first, then o.
    Affine Then(const Affine& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d,       c * o.a + d * o.c,
                c * o.b + d * o.d, e * o.a + f * o.c + o.e, e * o.b + f * o.d + o.f};
    }
};

// The fit: device (or WMF logical) units to page points, y downward from the
// page top, the box's top left at the page's top left.
struct Fit {
    double left = 0, top = 0, sx = 1, sy = 1;
    TracePoint Page(TracePoint d) const { return {(d.x - left) * sx, (d.y - top) * sy}; }
};

// A built fixture: the bytes, the page size and the wanted operations.
struct Built {
    std::string bytes;
    bool emf = true;
    double width = 0, height = 0;
    std::vector<Want> wants;
};

// Paths of page points.
struct PathBuilder {
    std::vector<TraceSegment> segs;
    void M(TracePoint p) { segs.push_back({'m', {p}}); }
    void L(TracePoint p) { segs.push_back({'l', {p}}); }
    void C(TracePoint a, TracePoint b, TracePoint c) { segs.push_back({'c', {a, b, c}}); }
    void H() { segs.push_back({'h', {}}); }
};

// ---------------------------------------------------------------------------
// EMF fixtures: each call writes the record and what it must draw.

class EmfFixture {
public:
    struct Pen {
        Rgb3 colour;
        double width = 1;  // 0 for a cosmetic pen
        int style = 0;
        bool isNull = false;
    };
    struct Brush {
        Rgb3 colour;
        bool isNull = true;
        int hatch = -1;
        bool ownBg = false;  // a monochrome pattern brush's background
        Rgb3 bg;
    };
    struct Font {
        double height = 12;
        int escapement = 0;
        std::string face;
        bool underline = false;
    };
    struct State {
        Affine world;
        bool mapping = false;
        double winOrg[2] = {0, 0}, winExt[2] = {1, 1}, vpOrg[2] = {0, 0}, vpExt[2] = {1, 1};
        Pen pen;
        Brush brush;
        TracePoint cur;
        int bkMode = 2;
        Rgb3 bk{1, 1, 1};
        Rgb3 text;
        int align = 0;
        Font font;
    };

    // Bounds in device units; fit is page points per device unit.
    EmfFixture(int32_t l, int32_t t, int32_t r, int32_t b, double fit) : w_(l, t, r, b) {
        fit_ = {double(l), double(t), fit, fit};
        built_.width = (r - l) * fit;
        built_.height = (b - t) * fit;
    }
    EmfWriter& Writer() { return w_; }

    Built Finish() {
        while (clips_.size() > 1) PopLevel();
        for (int i = 0; i < clips_[0]; ++i) built_.wants.push_back(Want("pop_clip"));
        built_.bytes = w_.Finish();
        built_.emf = true;
        return built_;
    }

    // Objects.
    EmfFixture& CreatePen(uint32_t i, uint32_t style, int32_t width, uint32_t ref) {
        w_.CreatePen(i, style, width, ref);
        pens_[i] = {FromRef(ref), width < 1 ? 0.0 : double(width), int(style & 0xF), style == mf::PS_NULL};
        return *this;
    }
    EmfFixture& ExtCreatePen(uint32_t i, uint32_t style, uint32_t width, uint32_t ref) {
        w_.ExtCreatePen(i, style, width, ref);
        pens_[i] = {FromRef(ref), width < 1 ? 0.0 : double(width), int(style & 0xF),
                    (style & 0xF) == mf::PS_NULL};
        return *this;
    }
    EmfFixture& CreateBrush(uint32_t i, uint32_t style, uint32_t ref, uint32_t hatch = 0) {
        w_.CreateBrushIndirect(i, style, ref, hatch);
        brushes_[i] = {
            FromRef(ref), style == mf::BS_NULL, style == mf::BS_HATCHED ? int(hatch) : -1, false, {}};
        return *this;
    }
    // A monochrome pattern brush: drawn as a diagonal cross of its
    // foreground over its own background.
    EmfFixture& CreateMonoBrush(uint32_t i, uint32_t bgRef, uint32_t fgRef) {
        std::vector<uint8_t> stripes;
        for (int k = 0; k < 64; ++k) stripes.push_back(static_cast<uint8_t>((k / 8 + k % 8) % 2));
        w_.CreateMonoBrush(i, testsupport::MakeIndexedDib(8, 8, 1, {bgRef, fgRef}, stripes));
        brushes_[i] = {FromRef(fgRef), false, 5, true, FromRef(bgRef)};
        return *this;
    }
    EmfFixture& CreateFont(uint32_t i, const std::string& face, int32_t height, int32_t escapement = 0,
                           bool underline = false) {
        w_.ExtCreateFontIndirectW(i, face, height, 400, false, underline, escapement);
        fonts_[i] = {std::fabs(double(height)) == 0 ? 12.0 : std::fabs(double(height)), escapement, face,
                     underline};
        return *this;
    }
    EmfFixture& Select(uint32_t i) {
        w_.SelectObject(i);
        if (i & mf::STOCK) {
            const uint32_t k = i & 0x7FFFFFFF;
            const double greys[] = {1, 0.75, 0.5, 0.25, 0};
            if (k <= 4) s_.brush = {{greys[k], greys[k], greys[k]}, false, -1, false, {}};
            if (k == 5) s_.brush.isNull = true;
            if (k == 6 || k == 7) {
                const double v = k == 6 ? 1 : 0;
                s_.pen = {{v, v, v}, 1, 0, false};
            }
            if (k == 8) s_.pen.isNull = true;
        } else if (pens_.count(i)) {
            s_.pen = pens_[i];
        } else if (brushes_.count(i)) {
            s_.brush = brushes_[i];
        } else if (fonts_.count(i)) {
            s_.font = fonts_[i];
        }
        return *this;
    }

    // State.
    EmfFixture& MapMode(uint32_t mode) {
        w_.SetMapMode(mode);
        if (mode == mf::MM_TEXT) {
            s_.mapping = false;
            s_.winOrg[0] = s_.winOrg[1] = s_.vpOrg[0] = s_.vpOrg[1] = 0;
            s_.winExt[0] = s_.winExt[1] = s_.vpExt[0] = s_.vpExt[1] = 1;
        }
        return *this;
    }
    EmfFixture& WindowOrg(int32_t x, int32_t y) {
        w_.SetWindowOrgEx(x, y);
        s_.winOrg[0] = x, s_.winOrg[1] = y, s_.mapping = true;
        return *this;
    }
    EmfFixture& WindowExt(int32_t x, int32_t y) {
        w_.SetWindowExtEx(x, y);
        s_.winExt[0] = x, s_.winExt[1] = y, s_.mapping = true;
        return *this;
    }
    EmfFixture& ViewportOrg(int32_t x, int32_t y) {
        w_.SetViewportOrgEx(x, y);
        s_.vpOrg[0] = x, s_.vpOrg[1] = y, s_.mapping = true;
        return *this;
    }
    EmfFixture& ViewportExt(int32_t x, int32_t y) {
        w_.SetViewportExtEx(x, y);
        s_.vpExt[0] = x, s_.vpExt[1] = y, s_.mapping = true;
        return *this;
    }
    EmfFixture& SetWorld(const Affine& m) {
        w_.SetWorldTransform(float(m.a), float(m.b), float(m.c), float(m.d), float(m.e), float(m.f));
        s_.world = m;
        return *this;
    }
    // Left multiply applies m before the present transform, right multiply after it.
    EmfFixture& ModifyWorld(const Affine& m, uint32_t mode) {
        w_.ModifyWorldTransform(float(m.a), float(m.b), float(m.c), float(m.d), float(m.e), float(m.f), mode);
        if (mode == mf::MWT_IDENTITY) s_.world = Affine{};
        if (mode == mf::MWT_LEFTMULTIPLY) s_.world = m.Then(s_.world);
        if (mode == mf::MWT_RIGHTMULTIPLY) s_.world = s_.world.Then(m);
        if (mode == mf::MWT_SET) s_.world = m;
        return *this;
    }
    EmfFixture& BkMode(uint32_t mode) {
        w_.SetBkMode(mode);
        s_.bkMode = int(mode);
        return *this;
    }
    EmfFixture& BkColour(uint32_t ref) {
        w_.SetBkColor(ref);
        s_.bk = FromRef(ref);
        return *this;
    }
    EmfFixture& TextColour(uint32_t ref) {
        w_.SetTextColor(ref);
        s_.text = FromRef(ref);
        return *this;
    }
    EmfFixture& TextAlign(uint32_t align) {
        w_.SetTextAlign(align);
        s_.align = int(align);
        return *this;
    }
    EmfFixture& SaveDC() {
        w_.SaveDC();
        if (slots_.size() <= depth_) slots_.resize(depth_ + 1);
        slots_[depth_++] = s_;
        clips_.push_back(0);
        return *this;
    }
    EmfFixture& RestoreDC(int32_t n) {
        w_.RestoreDC(n);
        int levels = n < 0 ? -n : (int(depth_) - n > 0 ? int(depth_) - n : 0);
        for (; levels > 0 && depth_ > 0; --levels) {
            --depth_;
            PopLevel();
        }
        if (depth_ < slots_.size()) s_ = slots_[depth_];
        return *this;
    }
    EmfFixture& ClipRect(int32_t l, int32_t t, int32_t r, int32_t b) {
        w_.IntersectClipRect(l, t, r, b);
        const TracePoint p = Dev(l, t), q = Dev(r, b);
        const TracePoint lo = Page({std::min(p.x, q.x), std::min(p.y, q.y)});
        const TracePoint hi = Page({std::max(p.x, q.x), std::max(p.y, q.y)});
        PathBuilder pb;
        pb.M(lo), pb.L({hi.x, lo.y}), pb.L(hi), pb.L({lo.x, hi.y}), pb.H();
        Want c("clip_path");
        c.path = pb.segs;
        c.winding = "nonzero";
        built_.wants.push_back(c);
        ++clips_.back();
        return *this;
    }

    // Drawing.
    EmfFixture& Polygon(const std::vector<MfPoint>& p, bool sixteen = false) {
        w_.Polygon(p, sixteen);
        return Figure(p, false, true, true);
    }
    EmfFixture& Polyline(const std::vector<MfPoint>& p, bool sixteen = false) {
        w_.Polyline(p, sixteen);
        return Figure(p, false, false, false);
    }
    EmfFixture& PolyBezier(const std::vector<MfPoint>& p, bool sixteen = false) {
        w_.PolyBezier(p, sixteen);
        return Figure(p, true, false, false);
    }
    EmfFixture& PolylineTo(const std::vector<MfPoint>& p, bool sixteen = false) {
        w_.PolylineTo(p, sixteen);
        return FigureFromCurrent(p, false);
    }
    EmfFixture& PolyBezierTo(const std::vector<MfPoint>& p, bool sixteen = false) {
        w_.PolyBezierTo(p, sixteen);
        return FigureFromCurrent(p, true);
    }
    EmfFixture& MoveTo(int32_t x, int32_t y) {
        w_.MoveToEx(x, y);
        s_.cur = Dev(x, y);
        if (inPath_) path_.M(Page(s_.cur));
        return *this;
    }
    EmfFixture& LineTo(int32_t x, int32_t y) {
        w_.LineTo(x, y);
        const TracePoint to = Dev(x, y);
        if (inPath_) {
            path_.L(Page(to));
        } else {
            PathBuilder pb;
            pb.M(Page(s_.cur)), pb.L(Page(to));
            Stroke(pb.segs);
        }
        s_.cur = to;
        return *this;
    }
    EmfFixture& Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
        w_.Rectangle(l, t, r, b);
        const TracePoint p = Page(Dev(l, t)), q = Page(Dev(r, b));
        PathBuilder pb;
        pb.M(p), pb.L({q.x, p.y}), pb.L(q), pb.L({p.x, q.y}), pb.H();
        return Paint(pb.segs, Box(p, q));
    }
    EmfFixture& Ellipse(int32_t l, int32_t t, int32_t r, int32_t b) {
        w_.Ellipse(l, t, r, b);
        const TracePoint p = Dev(l, t), q = Dev(r, b);
        const double cx = (p.x + q.x) / 2, cy = (p.y + q.y) / 2, rx = (q.x - p.x) / 2, ry = (q.y - p.y) / 2;
        const double kx = 0.5523 * rx, ky = 0.5523 * ry;
        auto P = [&](double x, double y) { return Page({x, y}); };
        PathBuilder pb;
        pb.M(P(cx + rx, cy));
        pb.C(P(cx + rx, cy + ky), P(cx + kx, cy + ry), P(cx, cy + ry));
        pb.C(P(cx - kx, cy + ry), P(cx - rx, cy + ky), P(cx - rx, cy));
        pb.C(P(cx - rx, cy - ky), P(cx - kx, cy - ry), P(cx, cy - ry));
        pb.C(P(cx + kx, cy - ry), P(cx + rx, cy - ky), P(cx + rx, cy));
        pb.H();
        return Paint(pb.segs, Box(Page(p), Page(q)));
    }
    EmfFixture& PolyPolygon(const std::vector<std::vector<MfPoint>>& polys, bool sixteen = false) {
        w_.PolyPolygon(polys, sixteen);
        PathBuilder pb;
        for (const auto& poly : polys) {
            for (size_t i = 0; i < poly.size(); ++i)
                i ? pb.L(Page(Dev(poly[i].x, poly[i].y))) : pb.M(Page(Dev(poly[i].x, poly[i].y)));
            pb.H();
        }
        if (s_.brush.isNull) return Stroke(pb.segs);
        if (s_.brush.hatch >= 0) return Paint(pb.segs, BoxOf(pb.segs));
        Fill(pb.segs, "eofill", s_.brush.colour);
        if (!s_.pen.isNull) Stroke(pb.segs);
        return *this;
    }
    // Open figures, stroked only.
    EmfFixture& PolyPolyline(const std::vector<std::vector<MfPoint>>& polys, bool sixteen = false) {
        w_.PolyPolyline(polys, sixteen);
        PathBuilder pb;
        for (const auto& poly : polys)
            for (size_t i = 0; i < poly.size(); ++i)
                i ? pb.L(Page(Dev(poly[i].x, poly[i].y))) : pb.M(Page(Dev(poly[i].x, poly[i].y)));
        return Stroke(pb.segs);
    }

    // Path brackets.
    EmfFixture& BeginPath() {
        w_.BeginPath();
        inPath_ = true;
        path_ = {};
        return *this;
    }
    EmfFixture& EndPath() {
        w_.EndPath();
        inPath_ = false;
        return *this;
    }
    EmfFixture& CloseFigure() {
        w_.CloseFigure();
        path_.H();
        return *this;
    }
    EmfFixture& FillPath() {
        w_.FillPath();
        Fill(path_.segs, "eofill", s_.brush.colour);
        return *this;
    }
    EmfFixture& StrokePath() {
        w_.StrokePath();
        return Stroke(path_.segs);
    }
    EmfFixture& StrokeAndFillPath() {
        w_.StrokeAndFillPath();
        Fill(path_.segs, "eofill", s_.brush.colour);
        return Stroke(path_.segs);
    }

    // Text: one fill_text; with advances every glyph's origin is checked,
    // without them the first.
    EmfFixture& TextW(int32_t x, int32_t y, const std::string& utf8, const std::vector<int32_t>& dx = {},
                      const std::string& font = "") {
        w_.ExtTextOutW(x, y, utf8, 0, dx);
        return TextModel(x, y, utf8, dx, font);
    }
    EmfFixture& TextModel(int32_t x, int32_t y, const std::string& utf8, const std::vector<int32_t>& dx,
                          const std::string& font) {
        const double sx = ScaleX(), sy = ScaleY(), h = s_.font.height;
        TracePoint ref = Dev(x, y);
        double total = 0;
        for (int32_t d : dx) total += d;
        const double wide = sx * total;
        if ((s_.align & 6) == 6)
            ref.x -= wide / 2;
        else if (s_.align & 2)
            ref.x -= wide;
        if ((s_.align & 24) == 24) {
        } else if (s_.align & 8) {
            ref.y -= 0.2 * h * sy;
        } else {
            ref.y += 0.8 * h * sy;
        }
        const double theta = s_.font.escapement / 10.0 * 0.017453292519943295;
        if (total > 0 && s_.bkMode == 2) {
            PathBuilder pb;
            const TracePoint p = Page({ref.x, ref.y - 0.85 * h * sy});
            const TracePoint q = Page({ref.x + wide, ref.y - 0.85 * h * sy + 1.05 * h * sy});
            pb.M(p), pb.L({q.x, p.y}), pb.L(q), pb.L({p.x, q.y}), pb.H();
            Fill(pb.segs, "nonzero", s_.bk);
        }
        Want t("text");
        t.hasColour = true;
        t.colour = s_.text;
        t.text = utf8;
        t.font = font;
        const double a = sx * std::cos(theta), b = -sy * std::sin(theta), c = -sx * std::sin(theta),
                     d = -sy * std::cos(theta);
        t.trm[0] = h * a * fit_.sx, t.trm[1] = h * b * fit_.sy, t.trm[2] = h * c * fit_.sx,
        t.trm[3] = h * d * fit_.sy;
        double advance = 0;
        if (dx.size() >= 2) {
            for (int32_t dxi : dx) {
                t.origins.push_back(
                    Page({ref.x + sx * std::cos(theta) * advance, ref.y - sy * std::sin(theta) * advance}));
                advance += dxi;
            }
        } else {
            t.origins.push_back(Page(ref));
        }
        built_.wants.push_back(t);
        // The underline: 0.15 of the height below the baseline, across the advances.
        if (s_.font.underline && total > 0) {
            const double o = 0.15 * h;
            const TracePoint from{ref.x + sx * std::sin(theta) * o, ref.y + sy * std::cos(theta) * o};
            const TracePoint to{from.x + sx * std::cos(theta) * total, from.y - sy * std::sin(theta) * total};
            Want u("stroke_path");
            PathBuilder pb;
            pb.M(Page(from)), pb.L(Page(to));
            u.path = pb.segs;
            u.hasColour = true;
            u.colour = s_.text;
            u.width = 0.06 * h * sy * fit_.sx;
            u.checkDash = true;
            built_.wants.push_back(u);
        }
        return *this;
    }

    EmfFixture& StretchDIBits(int32_t x, int32_t y, int32_t cx, int32_t cy, const testsupport::Dib& dib) {
        w_.StretchDIBits(x, y, cx, cy, dib);
        return Image(x, y, cx, cy, dib);
    }
    EmfFixture& Image(int32_t x, int32_t y, int32_t cx, int32_t cy, const testsupport::Dib& dib) {
        Want i("fill_image");
        i.topLeft = Page(Dev(x, y));
        i.bottomRight = Page(Dev(x + cx, y + cy));
        i.pixelsWide = dib.width;
        i.pixelsHigh = std::abs(dib.height);
        built_.wants.push_back(i);
        return *this;
    }

    EmfFixture& BitBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, const testsupport::Dib& dib,
                       bool stretch = false) {
        stretch ? w_.StretchBlt(x, y, cx, cy, dib) : w_.BitBlt(x, y, cx, cy, dib);
        return Image(x, y, cx, cy, dib);
    }
    // The whole bitmap at its own size.
    EmfFixture& SetDIBitsToDevice(int32_t x, int32_t y, const testsupport::Dib& dib) {
        w_.SetDIBitsToDevice(x, y, dib);
        return Image(x, y, dib.width, std::abs(dib.height), dib);
    }
    // A blit without a bitmap fills its rectangle: black, white or the brush.
    EmfFixture& PatBlt(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop) {
        w_.PatBlt(x, y, cx, cy, rop);
        const TracePoint p = Page(Dev(x, y)), q = Page(Dev(x + cx, y + cy));
        PathBuilder pb;
        pb.M(p), pb.L({q.x, p.y}), pb.L(q), pb.L({p.x, q.y}), pb.H();
        if (rop == mf::BLACKNESS) Fill(pb.segs, "nonzero", {0, 0, 0});
        if (rop == mf::WHITENESS) Fill(pb.segs, "nonzero", {1, 1, 1});
        if (rop == mf::PATCOPY && !s_.brush.isNull) Fill(pb.segs, "nonzero", s_.brush.colour);
        return *this;
    }
    // 8-bit text: each byte is the character of that code.
    EmfFixture& TextA(int32_t x, int32_t y, const std::string& ascii, const std::string& font = "") {
        w_.ExtTextOutA(x, y, ascii);
        return TextModel(x, y, ascii, {}, font);
    }

private:
    TracePoint Dev(double x, double y) const {
        TracePoint p = s_.world.Map(x, y);
        if (s_.mapping) {
            if (s_.winExt[0] != 0) p.x = s_.vpExt[0] / s_.winExt[0] * (p.x - s_.winOrg[0]) + s_.vpOrg[0];
            if (s_.winExt[1] != 0) p.y = s_.vpExt[1] / s_.winExt[1] * (p.y - s_.winOrg[1]) + s_.vpOrg[1];
        }
        return p;
    }
    TracePoint Page(TracePoint d) const { return fit_.Page(d); }
    double ScaleX() const {
        double v = std::hypot(s_.world.a, s_.world.b);
        if (s_.mapping && s_.winExt[0] != 0) v *= std::fabs(s_.vpExt[0] / s_.winExt[0]);
        return v > 0 ? v : 1;
    }
    double ScaleY() const {
        double v = std::hypot(s_.world.c, s_.world.d);
        if (s_.mapping && s_.winExt[1] != 0) v *= std::fabs(s_.vpExt[1] / s_.winExt[1]);
        return v > 0 ? v : 1;
    }
    struct Rect {
        double x0, y0, x1, y1;
    };
    static Rect Box(TracePoint p, TracePoint q) {
        return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
    }
    static Rect BoxOf(const std::vector<TraceSegment>& segs) {
        Rect r{1e300, 1e300, -1e300, -1e300};
        for (const TraceSegment& s : segs)
            for (const TracePoint& p : s.points)
                r = {std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
        return r;
    }
    void PopLevel() {
        for (int i = 0; i < clips_.back(); ++i) built_.wants.push_back(Want("pop_clip"));
        clips_.pop_back();
    }
    EmfFixture& Figure(const std::vector<MfPoint>& pts, bool bezier, bool close, bool fill) {
        if (pts.empty()) return *this;
        PathBuilder pb;
        std::vector<TracePoint> d;
        for (const MfPoint& p : pts) d.push_back(Dev(p.x, p.y));
        if (inPath_) return InPath(d, bezier, close, false);
        pb.M(Page(d[0]));
        Points(pb, d, 1, bezier);
        s_.cur = d.back();
        if (close) pb.H();
        if (!fill) return Stroke(pb.segs);
        return Paint(pb.segs, BoxOf(pb.segs));
    }
    EmfFixture& FigureFromCurrent(const std::vector<MfPoint>& pts, bool bezier) {
        std::vector<TracePoint> d;
        for (const MfPoint& p : pts) d.push_back(Dev(p.x, p.y));
        if (inPath_) return InPath(d, bezier, false, true);
        PathBuilder pb;
        pb.M(Page(s_.cur));
        Points(pb, d, 0, bezier);
        if (!d.empty()) s_.cur = d.back();
        return Stroke(pb.segs);
    }
    EmfFixture& InPath(const std::vector<TracePoint>& d, bool bezier, bool close, bool fromCurrent) {
        if (!fromCurrent) path_.M(Page(d[0]));
        Points(path_, d, fromCurrent ? 0 : 1, bezier);
        if (!d.empty()) s_.cur = d.back();
        if (close) path_.H();
        return *this;
    }
    void Points(PathBuilder& pb, const std::vector<TracePoint>& d, size_t from, bool bezier) const {
        for (size_t i = from; i < d.size();) {
            if (bezier && i + 2 < d.size()) {
                pb.C(Page(d[i]), Page(d[i + 1]), Page(d[i + 2]));
                i += 3;
            } else {
                pb.L(Page(d[i]));
                ++i;
            }
        }
    }
    // A closed figure with the present pen and brush: stroked only under a
    // hollow brush, filled (nonzero) and stroked, or hatched.
    EmfFixture& Paint(const std::vector<TraceSegment>& segs, Rect box) {
        if (s_.brush.isNull) return Stroke(segs);
        if (s_.brush.hatch < 0) {
            Fill(segs, "nonzero", s_.brush.colour);
            if (!s_.pen.isNull) Stroke(segs);
            return *this;
        }
        if (s_.bkMode == 2 || s_.brush.ownBg) Fill(segs, "nonzero", s_.brush.ownBg ? s_.brush.bg : s_.bk);
        Want clip("clip_path");
        clip.path = segs;
        clip.winding = "nonzero";
        built_.wants.push_back(clip);
        Want lines("hatch_lines");
        lines.hasColour = true;
        lines.colour = s_.brush.colour;
        lines.width = 0.5;
        const int h = s_.brush.hatch;
        if (h == 0 || h == 4) lines.directions.push_back(0);
        if (h == 1 || h == 4) lines.directions.push_back(1);
        if (h == 2 || h == 5) lines.directions.push_back(2);
        if (h == 3 || h == 5) lines.directions.push_back(3);
        lines.topLeft = {box.x0, box.y0};
        lines.bottomRight = {box.x1, box.y1};
        built_.wants.push_back(lines);
        built_.wants.push_back(Want("pop_clip"));
        if (!s_.pen.isNull) Stroke(segs);
        return *this;
    }
    void Fill(const std::vector<TraceSegment>& segs, const char* winding, Rgb3 colour) {
        Want f("fill_path");
        f.path = segs;
        f.winding = winding;
        f.hasColour = true;
        f.colour = colour;
        built_.wants.push_back(f);
    }
    EmfFixture& Stroke(const std::vector<TraceSegment>& segs) {
        Want s("stroke_path");
        s.path = segs;
        s.hasColour = true;
        s.colour = s_.pen.colour;
        const double sx = ScaleX(), sy = ScaleY();
        double w = s_.pen.width <= 0 ? 1.0 : s_.pen.width * (sx + sy) / 2;
        if (w <= 0) w = 0.1;
        s.width = w * fit_.sx;
        const double p = std::max(0.01, 1.5 / fit_.sx);
        s.checkDash = true;
        std::vector<double> dev;
        switch (s_.pen.style) {
            case 1:
                dev = {3 * p, 2 * p};
                break;
            case 2:
                dev = w > p / 2 ? std::vector<double>{0.001, 2 * w} : std::vector<double>{p / 2, 1.5 * p};
                break;
            case 3:
                dev = {3 * p, 1.5 * p, p / 2, 1.5 * p};
                break;
            case 4:
                dev = {3 * p, 1.5 * p, p / 2, 1.5 * p, p / 2, 1.5 * p};
                break;
            default:
                break;
        }
        for (double v : dev) s.dash.push_back(v * fit_.sx);
        built_.wants.push_back(s);
        return *this;
    }

    EmfWriter w_;
    Fit fit_;
    Built built_;
    State s_;
    std::vector<State> slots_;
    size_t depth_ = 0;
    std::vector<int> clips_{0};
    std::map<uint32_t, Pen> pens_;
    std::map<uint32_t, Brush> brushes_;
    std::map<uint32_t, Font> fonts_;
    bool inPath_ = false;
    PathBuilder path_;
};

// ---------------------------------------------------------------------------
// WMF fixtures. The picture box comes from the placeable header, or from
// the window records of a plain file.

class WmfFixture {
public:
    struct Obj {
        int kind = 0;  // 1 pen, 2 brush, 3 font
        Rgb3 colour;
        double width = 1;
        bool isNull = false;
        double height = 12;
    };

    // A placeable file over the box (pageScale page points per unit), or a
    // plain one with its window set to the box.
    WmfFixture(bool placeable, int16_t l, int16_t t, int16_t r, int16_t b, double pageScale)
        : w_(placeable ? WmfWriter::Placeable(l, t, r, b) : WmfWriter::Plain()) {
        fit_ = {double(l), double(t), pageScale, pageScale};
        built_.width = (r - l) * pageScale;
        built_.height = (b - t) * pageScale;
        // libwmf fits the drawn extent: a window over the box and a frame around it.
        w_.SetWindowOrg(l, t).SetWindowExt(int16_t(r - l), int16_t(b - t));
    }
    WmfWriter& Writer() { return w_; }
    Built Finish() {
        built_.bytes = w_.Finish();
        built_.emf = false;
        return built_;
    }

    uint16_t Pen(uint16_t style, int16_t width, uint32_t ref) {
        uint16_t slot = 0;
        w_.CreatePenIndirect(style, width, ref, &slot);
        Put(slot, {1, FromRef(ref), width > 0 ? double(width) : 1.0, style == mf::PS_NULL, 12});
        return slot;
    }
    uint16_t Brush(uint16_t style, uint32_t ref, uint16_t hatch = 0) {
        uint16_t slot = 0;
        w_.CreateBrushIndirect(style, ref, hatch, &slot);
        Put(slot, {2, FromRef(ref), 1, style == mf::BS_NULL, 12});
        return slot;
    }
    uint16_t Font(int16_t height, const std::string& face) {
        uint16_t slot = 0;
        w_.CreateFontIndirect(height, face, 400, false, 0, &slot);
        Put(slot, {3, {}, 1, false, height == 0 ? 12.0 : std::fabs(double(height))});
        return slot;
    }
    // A palette takes a slot as every created object does, and selects nothing here.
    uint16_t Palette(const std::vector<uint32_t>& refs) {
        uint16_t slot = 0;
        w_.CreatePalette(refs, &slot);
        Put(slot, {0, {}, 1, false, 12});
        return slot;
    }
    WmfFixture& Select(uint16_t slot) {
        w_.SelectObject(slot);
        if (slot < objs_.size()) {
            if (objs_[slot].kind == 1) pen_ = objs_[slot];
            if (objs_[slot].kind == 2) brush_ = objs_[slot];
            if (objs_[slot].kind == 3) fontHeight_ = objs_[slot].height;
        }
        return *this;
    }
    WmfFixture& Delete(uint16_t slot) {
        w_.DeleteObject(slot);
        if (slot < objs_.size()) objs_[slot].kind = 0;
        return *this;
    }
    WmfFixture& TextColour(uint32_t ref) {
        w_.SetTextColor(ref);
        text_ = FromRef(ref);
        return *this;
    }
    WmfFixture& MoveTo(int16_t x, int16_t y) {
        w_.MoveTo(x, y);
        cur_ = {double(x), double(y)};
        return *this;
    }
    WmfFixture& LineTo(int16_t x, int16_t y) {
        w_.LineTo(x, y);
        PathBuilder pb;
        pb.M(P(cur_.x, cur_.y)), pb.L(P(x, y));
        Stroke(pb.segs);
        cur_ = {double(x), double(y)};
        return *this;
    }
    WmfFixture& Polygon(const std::vector<MfPoint>& p) {
        w_.Polygon(p);
        return Poly(p, true);
    }
    WmfFixture& Polyline(const std::vector<MfPoint>& p) {
        w_.Polyline(p);
        return Poly(p, false);
    }
    WmfFixture& Rectangle(int16_t l, int16_t t, int16_t r, int16_t b) {
        w_.Rectangle(l, t, r, b);
        return RectPaint(l, t, r, b);
    }
    WmfFixture& RoundRect(int16_t l, int16_t t, int16_t r, int16_t b, int16_t cw, int16_t ch) {
        w_.RoundRect(l, t, r, b, cw, ch);
        return RectPaint(l, t, r, b);
    }
    WmfFixture& Ellipse(int16_t l, int16_t t, int16_t r, int16_t b) {
        w_.Ellipse(l, t, r, b);
        const double cx = (r + l) * 0.5, cy = (t + b) * 0.5, rx = (r - l) * 0.5, ry = (b - t) * 0.5;
        const double kx = rx * 0.5523, ky = ry * 0.5523;
        PathBuilder pb;
        pb.M(P(cx + rx, cy));
        pb.C(P(cx + rx, cy + ky), P(cx + kx, cy + ry), P(cx, cy + ry));
        pb.C(P(cx - kx, cy + ry), P(cx - rx, cy + ky), P(cx - rx, cy));
        pb.C(P(cx - rx, cy - ky), P(cx - kx, cy - ry), P(cx, cy - ry));
        pb.C(P(cx + kx, cy - ry), P(cx + rx, cy - ky), P(cx + rx, cy));
        pb.H();
        return Paint(pb.segs);
    }
    // Text sits in the one default font, the record's y the top of the line.
    WmfFixture& TextOut(int16_t x, int16_t y, const std::string& bytes, bool ext = false) {
        if (ext)
            w_.ExtTextOut(x, y, bytes);
        else
            w_.TextOut(x, y, bytes);
        Want t("text");
        t.hasColour = true;
        t.colour = text_;
        t.text = bytes;
        t.font = "Helvetica";
        t.origins.push_back(P(x, y + 0.8 * fontHeight_));
        t.trm[0] = fontHeight_ * fit_.sx, t.trm[3] = -fontHeight_ * fit_.sy;
        built_.wants.push_back(t);
        return *this;
    }
    WmfFixture& DibBitBlt(int16_t x, int16_t y, int16_t w, int16_t h, const testsupport::Dib& dib,
                          bool stretch = false) {
        stretch ? w_.DibStretchBlt(x, y, w, h, dib) : w_.DibBitBlt(x, y, w, h, dib);
        return Image(x, y, w, h, dib);
    }
    WmfFixture& SetDibToDev(int16_t x, int16_t y, const testsupport::Dib& dib) {
        w_.SetDibToDev(x, y, dib);
        return Image(x, y, int16_t(dib.width), int16_t(std::abs(dib.height)), dib);
    }
    WmfFixture& StretchDib(int16_t x, int16_t y, int16_t w, int16_t h, const testsupport::Dib& dib) {
        w_.StretchDib(x, y, w, h, dib);
        return Image(x, y, w, h, dib);
    }
    WmfFixture& Image(int16_t x, int16_t y, int16_t w, int16_t h, const testsupport::Dib& dib) {
        Want i("fill_image");
        i.topLeft = P(x, y);
        i.bottomRight = P(x + w, y + h);
        i.pixelsWide = dib.width;
        i.pixelsHigh = std::abs(dib.height);
        built_.wants.push_back(i);
        return *this;
    }

private:
    void Put(uint16_t slot, const Obj& o) {
        if (objs_.size() <= slot) objs_.resize(slot + 1);
        objs_[slot] = o;
    }
    TracePoint P(double x, double y) const { return fit_.Page({x, y}); }
    WmfFixture& Poly(const std::vector<MfPoint>& p, bool closed) {
        PathBuilder pb;
        for (size_t i = 0; i < p.size(); ++i) i ? pb.L(P(p[i].x, p[i].y)) : pb.M(P(p[i].x, p[i].y));
        if (closed) pb.H();
        return Paint(pb.segs);
    }
    WmfFixture& RectPaint(double l, double t, double r, double b) {
        PathBuilder pb;
        pb.M(P(l, t)), pb.L(P(r, t)), pb.L(P(r, b)), pb.L(P(l, b)), pb.H();
        return Paint(pb.segs);
    }
    WmfFixture& Paint(const std::vector<TraceSegment>& segs) {
        if (!brush_.isNull) {
            Want f("fill_path");
            f.path = segs;
            f.winding = "nonzero";
            f.hasColour = true;
            f.colour = brush_.colour;
            built_.wants.push_back(f);
            if (pen_.isNull) return *this;
        }
        return Stroke(segs);
    }
    WmfFixture& Stroke(const std::vector<TraceSegment>& segs) {
        Want s("stroke_path");
        s.path = segs;
        s.hasColour = true;
        s.colour = pen_.colour;
        s.width = pen_.width * fit_.sx;
        s.checkDash = true;
        built_.wants.push_back(s);
        return *this;
    }

    WmfWriter w_;
    Fit fit_;
    Built built_;
    std::vector<Obj> objs_;
    Obj pen_{1, {0, 0, 0}, 1, false, 12};
    Obj brush_{2, {0, 0, 0}, 1, true, 12};
    double fontHeight_ = 12;
    Rgb3 text_;
    TracePoint cur_;
};

// ---------------------------------------------------------------------------
// Comparing the trace with what the fixture wants.

bool SamePath(const std::vector<TraceSegment>& want, const std::vector<TraceSegment>& got) {
    if (want.size() != got.size()) return false;
    for (size_t i = 0; i < want.size(); ++i) {
        if (want[i].op != got[i].op || want[i].points.size() != got[i].points.size()) return false;
        for (size_t k = 0; k < want[i].points.size(); ++k)
            if (!NearPoint(want[i].points[k], got[i].points[k])) return false;
    }
    return true;
}

std::string ColourText(const Rgb3& c) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f", c.r, c.g, c.b);
    return buf;
}

bool SameColour(const Want& w, const TraceOp& op, std::string& why) {
    if (!w.hasColour) return true;
    const std::vector<double> c = op.Numbers("color");
    if (c.size() == 3 && Near(c[0], w.colour.r, kColourTolerance) &&
        Near(c[1], w.colour.g, kColourTolerance) && Near(c[2], w.colour.b, kColourTolerance))
        return true;
    why = "colour " + (op.attrs.count("color") ? op.attrs.at("color") : std::string("none")) + ", want " +
          ColourText(w.colour);
    return false;
}

bool SameStroke(const Want& w, const TraceOp& op, std::string& why) {
    const double scale = op.Scale();
    if (w.width >= 0) {
        const double got = op.Numbers("linewidth").empty() ? 1 : op.Numbers("linewidth")[0];
        if (!Near(got * scale, w.width)) {
            why = "line width " + std::to_string(got * scale) + ", want " + std::to_string(w.width);
            return false;
        }
    }
    if (w.checkDash) {
        const std::vector<double> dash = op.Numbers("dash");
        bool same = dash.size() == w.dash.size();
        for (size_t i = 0; same && i < dash.size(); ++i) same = Near(dash[i] * scale, w.dash[i]);
        if (!same) {
            std::string got, want;
            for (double v : dash) got += std::to_string(v * scale) + " ";
            for (double v : w.dash) want += std::to_string(v) + " ";
            why = "dash [" + got + "], want [" + want + "]";
            return false;
        }
    }
    return true;
}

// One hatch line: two points, along one of the wanted directions (0 across,
// 1 down, 2 falling to the right, 3 rising to the right on the page), inside
// the figure's box.
bool IsHatchLine(const Want& w, const TraceOp& op) {
    if (op.kind != "stroke_path" || op.path.size() != 2 || op.path[0].op != 'm' || op.path[1].op != 'l')
        return false;
    const TracePoint a = op.path[0].points[0], b = op.path[1].points[0];
    const double dx = b.x - a.x, dy = b.y - a.y;
    int dir = -1;
    if (Near(dy, 0))
        dir = 0;
    else if (Near(dx, 0))
        dir = 1;
    else if (Near(dx, dy, 0.02 * std::fabs(dx)))
        dir = 2;
    else if (Near(dx, -dy, 0.02 * std::fabs(dx)))
        dir = 3;
    bool wanted = false;
    for (int d : w.directions) wanted = wanted || d == dir;
    if (dir == 0 && (a.y < w.topLeft.y - kTolerance || a.y > w.bottomRight.y + kTolerance)) return false;
    if (dir == 1 && (a.x < w.topLeft.x - kTolerance || a.x > w.bottomRight.x + kTolerance)) return false;
    return wanted;
}

// The trace against the wants, in order; the first difference ends the
// comparison (later ones would only repeat it).
void CompareTrace(const std::string& name, const std::vector<Want>& wants, const std::vector<TraceOp>& ops) {
    size_t j = 0;
    for (size_t i = 0; i < wants.size(); ++i) {
        const Want& w = wants[i];
        const std::string at = name + ": wanted operation " + std::to_string(i) + " (" + w.kind + ")";
        std::string why;
        if (w.kind == "hatch_lines") {
            size_t lines = 0;
            for (; j < ops.size() && IsHatchLine(w, ops[j]); ++j, ++lines) {
                if (!SameColour(w, ops[j], why) || !SameStroke(w, ops[j], why)) {
                    ADD_FAILURE() << at << ": hatch line " << lines << ": " << why;
                    return;
                }
            }
            if (lines == 0) {
                ADD_FAILURE() << at << ": no hatch line"
                              << (j < ops.size()
                                      ? ", the trace has " + ops[j].kind + " " + DescribePath(ops[j].path)
                                      : std::string(", the trace ends"));
                return;
            }
            continue;
        }
        if (j >= ops.size()) {
            ADD_FAILURE() << at << ": the trace ends";
            return;
        }
        if (w.kind == "text") {
            std::vector<testsupport::TraceSpan::Glyph> glyphs;
            std::string font, colourWhy;
            double trm[4] = {0, 0, 0, 0};
            const std::u16string units = testsupport::Utf16(w.text);
            while (j < ops.size() && ops[j].kind == "fill_text" && glyphs.size() < units.size()) {
                if (!SameColour(w, ops[j], colourWhy)) {
                    ADD_FAILURE() << at << ": " << colourWhy;
                    return;
                }
                for (const auto& span : ops[j].spans) {
                    if (font.empty()) {
                        font = span.font;
                        std::copy(span.trm, span.trm + 4, trm);
                    }
                    glyphs.insert(glyphs.end(), span.glyphs.begin(), span.glyphs.end());
                }
                ++j;
            }
            std::string text;
            for (const auto& g : glyphs) text += g.unicode;
            if (text != w.text) {
                ADD_FAILURE() << at << ": text \"" << text << "\", want \"" << w.text << "\"";
                return;
            }
            if (!w.font.empty() && font.find(w.font) == std::string::npos) {
                ADD_FAILURE() << at << ": font " << font << ", want " << w.font;
                return;
            }
            for (int k = 0; k < 4; ++k)
                if (!Near(trm[k], w.trm[k])) {
                    ADD_FAILURE() << at << ": text matrix " << trm[0] << " " << trm[1] << " " << trm[2] << " "
                                  << trm[3] << ", want " << w.trm[0] << " " << w.trm[1] << " " << w.trm[2]
                                  << " " << w.trm[3];
                    return;
                }
            for (size_t k = 0; k < w.origins.size() && k < glyphs.size(); ++k)
                if (!NearPoint(glyphs[k].origin, w.origins[k])) {
                    ADD_FAILURE() << at << ": glyph " << k << " at " << glyphs[k].origin.x << ","
                                  << glyphs[k].origin.y << ", want " << w.origins[k].x << ","
                                  << w.origins[k].y;
                    return;
                }
            continue;
        }
        const TraceOp& op = ops[j++];
        if (op.kind != w.kind) {
            ADD_FAILURE() << at << ": the trace has " << op.kind << " " << DescribePath(op.path);
            return;
        }
        if (!w.path.empty() && !SamePath(w.path, op.path)) {
            ADD_FAILURE() << at << ": path " << DescribePath(op.path) << ", want " << DescribePath(w.path);
            return;
        }
        if (!w.winding.empty() && op.attrs.count("winding") && op.attrs.at("winding") != w.winding) {
            ADD_FAILURE() << at << ": winding " << op.attrs.at("winding") << ", want " << w.winding;
            return;
        }
        if (!SameColour(w, op, why) || (w.kind == "stroke_path" && !SameStroke(w, op, why))) {
            ADD_FAILURE() << at << ": " << why;
            return;
        }
        if (w.kind == "fill_image") {
            const TracePoint tl = op.Map(0, 0), br = op.Map(1, 1);
            const std::vector<double> wide = op.Numbers("width"), high = op.Numbers("height");
            if (!NearPoint(tl, w.topLeft) || !NearPoint(br, w.bottomRight) || wide.empty() || high.empty() ||
                int(wide[0]) != w.pixelsWide || int(high[0]) != w.pixelsHigh) {
                ADD_FAILURE() << at << ": image " << (wide.empty() ? 0 : wide[0]) << " x "
                              << (high.empty() ? 0 : high[0]) << " from " << tl.x << "," << tl.y << " to "
                              << br.x << "," << br.y << ", want " << w.pixelsWide << " x " << w.pixelsHigh
                              << " from " << w.topLeft.x << "," << w.topLeft.y << " to " << w.bottomRight.x
                              << "," << w.bottomRight.y;
                return;
            }
        }
    }
    if (j < ops.size())
        ADD_FAILURE() << name << ": the trace has more: " << ops[j].kind << " " << DescribePath(ops[j].path);
}

// ---------------------------------------------------------------------------
// The fixtures.

const uint32_t kRed = testsupport::ColorRef(220, 30, 30), kBlue = testsupport::ColorRef(30, 60, 200),
               kGreen = testsupport::ColorRef(40, 160, 60), kYellow = testsupport::ColorRef(240, 200, 40),
               kBlack = testsupport::ColorRef(0, 0, 0), kWhite = testsupport::ColorRef(255, 255, 255);

// A wide pen that both the platform and we draw at its width.
constexpr uint32_t kWidePen = mf::PS_GEOMETRIC | mf::PS_SOLID;

std::vector<uint32_t> Gradient(int w, int h) {
    std::vector<uint32_t> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(testsupport::ColorRef(x * 255 / (w - 1), y * 255 / (h - 1), 128));
    return px;
}
// Blocks of block x block pixels in turn through the colours.
std::vector<uint8_t> Checker(int w, int h, int colours, int block) {
    std::vector<uint8_t> idx;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) idx.push_back(static_cast<uint8_t>((x / block + y / block) % colours));
    return idx;
}

Built EmfPolys() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 3, kBlue).CreateBrush(2, mf::BS_SOLID, kYellow).Select(1).Select(2);
    f.Polygon({{10, 10}, {100, 20}, {60, 70}});
    f.Polygon({{130, 10}, {220, 10}, {220, 60}, {130, 60}}, true);
    f.Polyline({{10, 90}, {60, 140}, {110, 90}});
    f.Polyline({{130, 90}, {180, 140}, {230, 90}}, true);
    f.MoveTo(10, 150).PolylineTo({{60, 120}, {110, 150}});
    f.PolyBezier({{130, 150}, {150, 100}, {210, 100}, {230, 150}});
    return f.Finish();
}

Built EmfPolyPolygons() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 2, kBlack).CreateBrush(2, mf::BS_SOLID, kGreen).Select(1).Select(2);
    // A square with a square hole, turning the other way: even-odd and
    // nonzero (emf2svg-conv's rule) both leave the hole open.
    f.PolyPolygon({{{10, 10}, {110, 10}, {110, 110}, {10, 110}}, {{40, 40}, {40, 80}, {80, 80}, {80, 40}}});
    f.PolyPolygon({{{130, 10}, {230, 10}, {180, 70}}, {{130, 80}, {230, 80}, {180, 140}}}, true);
    f.PolyPolyline({{{10, 130}, {60, 150}}, {{70, 130}, {120, 150}}});
    return f.Finish();
}

Built EmfRectanglesEllipses() {
    EmfFixture f(0, 0, 240, 160, 1.5);
    f.ExtCreatePen(1, kWidePen, 4, kRed).CreateBrush(2, mf::BS_SOLID, kBlue).Select(1).Select(2);
    f.Rectangle(10, 10, 110, 70);
    f.Select(mf::STOCK | mf::LTGRAY_BRUSH).Rectangle(130, 10, 230, 70);
    f.Select(mf::STOCK | mf::BLACK_PEN).Select(2).Ellipse(10, 90, 110, 150);
    f.Select(1).Select(mf::STOCK | mf::NULL_BRUSH).Ellipse(130, 90, 230, 150);
    return f.Finish();
}

Built EmfPaths() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 3, kBlack).CreateBrush(2, mf::BS_SOLID, kYellow).Select(1).Select(2);
    f.BeginPath().MoveTo(10, 10).LineTo(100, 10).LineTo(100, 70).CloseFigure().EndPath().FillPath();
    f.BeginPath().MoveTo(130, 10).PolyBezierTo({{160, 80}, {200, -10}, {230, 60}}).CloseFigure().EndPath();
    f.StrokePath();
    f.BeginPath().MoveTo(10, 90).LineTo(110, 90).LineTo(110, 150).LineTo(10, 150).CloseFigure().EndPath();
    f.StrokeAndFillPath();
    f.BeginPath().Polygon({{130, 90}, {230, 90}, {180, 150}}).EndPath().StrokeAndFillPath();
    return f.Finish();
}

// Paths under clip rectangles, one kept in a save level; an open stroked
// path, and one path painted twice.
Built EmfPathsClipped() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 3, kBlack).CreateBrush(2, mf::BS_SOLID, kYellow).Select(1).Select(2);
    f.ClipRect(0, 0, 230, 150);
    f.BeginPath().MoveTo(130, 10).PolyBezierTo({{160, 80}, {200, -10}, {230, 60}}).EndPath().StrokePath();
    f.SaveDC().ClipRect(0, 80, 120, 130);
    f.BeginPath().MoveTo(10, 90).LineTo(110, 90).LineTo(110, 150).LineTo(10, 150).CloseFigure().EndPath();
    f.StrokeAndFillPath();
    f.RestoreDC(-1);
    f.BeginPath()
        .Polyline({{130, 90}, {230, 90}, {180, 150}})
        .CloseFigure()
        .EndPath()
        .FillPath()
        .StrokePath();
    return f.Finish();
}

Built EmfWorldSet() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 2, kBlue).CreateBrush(2, mf::BS_SOLID, kGreen).Select(1).Select(2);
    const double c = std::cos(0.5), s = std::sin(0.5);
    f.SetWorld({c, s, -s, c, 120, 20});
    f.Polygon({{0, 0}, {80, 0}, {80, 40}, {0, 40}});
    f.SetWorld({1.25, 0, 0, 1.25, 20, 90});
    f.Rectangle(0, 0, 60, 60).Polyline({{80, 0}, {120, 60}});
    return f.Finish();
}

Built EmfWorldModify() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 2, kRed).CreateBrush(2, mf::BS_SOLID, kYellow).Select(1).Select(2);
    const double c = std::cos(-0.4), s = std::sin(-0.4);
    f.ModifyWorld({1, 0, 0, 1, 30, 40}, mf::MWT_SET);
    f.ModifyWorld({c, s, -s, c, 0, 0}, mf::MWT_LEFTMULTIPLY);
    f.Polygon({{0, 0}, {70, 0}, {70, 30}, {0, 30}});
    f.ModifyWorld({1, 0, 0, 1, 100, 60}, mf::MWT_RIGHTMULTIPLY);
    f.Polygon({{0, 0}, {70, 0}, {35, 40}});
    f.ModifyWorld({}, mf::MWT_IDENTITY);
    f.Polygon({{10, 120}, {60, 120}, {35, 150}});
    return f.Finish();
}

Built EmfMapModes() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.CreatePen(1, mf::PS_SOLID, 0, kBlue).CreateBrush(2, mf::BS_SOLID, kYellow).Select(1).Select(2);
    // Logical 0..2400 x 0..1600 onto the device, the window origin shifted.
    f.MapMode(mf::MM_ANISOTROPIC)
        .WindowOrg(-100, -100)
        .WindowExt(2400, 1600)
        .ViewportOrg(0, 0)
        .ViewportExt(240, 160);
    f.Rectangle(0, 0, 1000, 600).Ellipse(1200, 0, 2200, 600);
    f.Polygon({{0, 800}, {1000, 800}, {500, 1400}});
    f.MapMode(mf::MM_TEXT).Polyline({{130, 100}, {230, 150}});
    return f.Finish();
}

Built EmfSaveRestore() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 3, kBlack).CreateBrush(2, mf::BS_SOLID, kBlue).Select(1).Select(2);
    f.SaveDC();
    f.ExtCreatePen(3, kWidePen, 6, kRed).CreateBrush(4, mf::BS_SOLID, kGreen).Select(3).Select(4);
    // emf2svg-conv 1.x keeps a world transform across RestoreDC: none here.
    f.ClipRect(10, 10, 120, 160).Rectangle(10, 10, 160, 70);
    f.SaveDC().ClipRect(10, 90, 110, 130).Rectangle(10, 80, 160, 150);
    f.RestoreDC(-2);
    f.Rectangle(130, 10, 230, 70).Ellipse(130, 90, 230, 150);
    return f.Finish();
}

Built EmfWidePens() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 8, kGreen).Select(1).Polyline({{10, 20}, {230, 20}});
    f.ExtCreatePen(2, kWidePen, 14, kBlue).Select(2).Polyline({{20, 60}, {120, 80}, {220, 50}});
    f.SetWorld({2, 0, 0, 2, 0, 0}).ExtCreatePen(3, kWidePen, 5, kRed).Select(3);
    f.Polyline({{10, 55}, {60, 70}, {110, 55}});
    return f.Finish();
}

// Dashes are written in 1.5-point units, whatever the pen's width.
Built EmfDashedPens() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.CreatePen(1, mf::PS_DASH, 0, kBlack).Select(1).Polyline({{10, 10}, {230, 10}});
    f.CreatePen(2, mf::PS_DASHDOT, 0, kBlue).Select(2).Polyline({{10, 30}, {230, 30}});
    f.CreatePen(3, mf::PS_DASHDOTDOT, 0, kRed).Select(3).Polyline({{10, 50}, {230, 50}});
    f.ExtCreatePen(4, mf::PS_GEOMETRIC | mf::PS_DASH, 6, kGreen).Select(4).Polyline({{10, 80}, {230, 80}});
    f.SetWorld({0.5, 0, 0, 0.5, 0, 0}).CreatePen(5, mf::PS_DASH, 4, kBlue).Select(5);
    f.Rectangle(20, 220, 440, 300);
    return f.Finish();
}

Built EmfDotPens() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.CreatePen(1, mf::PS_DOT, 0, kBlack).Select(1).Polyline({{10, 20}, {230, 20}});
    f.CreatePen(2, mf::PS_DOT, 6, kRed).Select(2).Polyline({{10, 60}, {230, 60}});
    f.SetWorld({0.25, 0, 0, 0.25, 0, 0}).CreatePen(3, mf::PS_DOT, 1, kBlue).Select(3);
    f.Polyline({{40, 400}, {920, 400}});
    return f.Finish();
}

Built EmfBrushes() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 2, kBlack).Select(1);
    f.CreateBrush(2, mf::BS_SOLID, kRed).Select(2).Rectangle(10, 10, 70, 70);
    f.Select(mf::STOCK | mf::NULL_BRUSH).Rectangle(90, 10, 150, 70);
    f.Select(mf::STOCK | mf::DKGRAY_BRUSH).Ellipse(170, 10, 230, 70);
    f.CreateBrush(3, mf::BS_NULL, kRed).Select(3).Polygon({{10, 90}, {70, 90}, {40, 150}});
    return f.Finish();
}

Built EmfHatches() {
    EmfFixture f(0, 0, 240, 200, 1);
    f.ExtCreatePen(1, kWidePen, 2, kBlack).Select(1).BkMode(mf::TRANSPARENT);
    const uint32_t hatches[] = {mf::HS_HORIZONTAL, mf::HS_VERTICAL, mf::HS_FDIAGONAL,
                                mf::HS_BDIAGONAL,  mf::HS_CROSS,    mf::HS_DIAGCROSS};
    for (int i = 0; i < 6; ++i) {
        f.CreateBrush(2 + i, mf::BS_HATCHED, kBlue, hatches[i]).Select(2 + i);
        const int x = 10 + (i % 3) * 78, y = 10 + (i / 3) * 75;
        if (i == 5) f.BkMode(mf::OPAQUE).BkColour(kYellow);
        if (i % 2)
            f.Ellipse(x, y, x + 64, y + 64);
        else
            f.Rectangle(x, y, x + 64, y + 64);
    }
    // A hatched polygon with a null pen: the lines, no outline.
    f.Select(mf::STOCK | mf::NULL_PEN).Select(4).Polygon({{20, 150}, {60, 140}, {40, 158}});
    // A monochrome pattern brush in transparent mode still fills its own background.
    f.BkMode(mf::TRANSPARENT)
        .Select(1)
        .CreateMonoBrush(9, kYellow, kRed)
        .Select(9)
        .Rectangle(90, 160, 230, 195);
    return f.Finish();
}

// Baseline text in the left, centre and right alignments. The advances are
// where rsvg-convert's own layout of these strings in DejaVu Sans at 20
// units puts each glyph (kerning included; read once from its PDF with
// mutool trace), to a tenth of a unit: the logical units are tenths of
// device units.
Built EmfText() {
    EmfFixture f(0, 0, 300, 200, 1);
    f.MapMode(mf::MM_ANISOTROPIC).WindowExt(3000, 2000).ViewportExt(300, 200);
    f.CreateFont(1, "DejaVu Sans", -200).Select(1).BkMode(mf::TRANSPARENT).TextColour(kBlue);
    f.TextAlign(mf::TA_BASELINE).TextW(100, 300, "Caf\xC3\xA9 \xE2\x82\xAC 5", {}, "DejaVuSans");
    f.TextColour(kRed).TextW(100, 700, "\xE2\x80\x9CQuoted\xE2\x80\x9D",
                             {96, 158, 126, 123, 78, 123, 127, 103}, "DejaVuSans");
    f.TextAlign(mf::TA_CENTER | mf::TA_BASELINE)
        .TextW(1500, 1100, "Centre", {140, 123, 126, 79, 77, 123}, "DejaVuSans");
    f.TextAlign(mf::TA_RIGHT | mf::TA_BASELINE)
        .TextW(2900, 1400, "Right", {139, 55, 127, 127, 79}, "DejaVuSans");
    return f.Finish();
}

// Text turned by escapements, top and bottom alignment (the baseline 0.8
// and 0.2 of the height away), the opaque box behind text with advances,
// and underlines, level and turned.
Built EmfTextTurnedBoxed() {
    EmfFixture f(0, 0, 300, 200, 1);
    f.CreateFont(2, "DejaVu Sans", -16, 900).Select(2).TextAlign(mf::TA_BASELINE).TextColour(kGreen);
    f.BkMode(mf::TRANSPARENT).TextW(30, 190, "Up", {}, "DejaVuSans");
    f.CreateFont(3, "DejaVu Sans", -16, 300).Select(3).TextW(120, 190, "Slope", {}, "DejaVuSans");
    f.BkMode(mf::OPAQUE);
    f.CreateFont(1, "DejaVu Sans", -20).Select(1).TextColour(kBlack).BkColour(kYellow);
    f.TextAlign(mf::TA_TOP).TextW(10, 10, "Top", {14, 12, 13}, "DejaVuSans");
    f.TextAlign(mf::TA_BOTTOM | mf::TA_CENTER).TextW(150, 60, "Bottom", {16, 12, 8, 8, 12, 18}, "DejaVuSans");
    f.BkMode(mf::TRANSPARENT)
        .TextAlign(mf::TA_TOP | mf::TA_RIGHT)
        .TextW(290, 80, "Clear", {14, 6, 12, 12, 8}, "DejaVuSans");
    f.CreateFont(4, "DejaVu Sans", -18, 0, true).Select(4).TextColour(kBlue).TextAlign(mf::TA_BASELINE);
    f.TextW(20, 120, "Under", {13, 11, 11, 11, 8}, "DejaVuSans");
    f.CreateFont(5, "DejaVu Sans", -18, 450, true)
        .Select(5)
        .TextW(200, 150, "Slant", {12, 5, 11, 11, 7}, "DejaVuSans");
    return f.Finish();
}

// Bitmaps of two pixels per unit, so that every picture (drawn at two
// pixels per unit) shows them pixel for pixel, whatever each renderer's
// smoothing; none stretched out of its aspect (the reference SVG keeps an
// image's aspect).
Built EmfBitmaps() {
    EmfFixture f(0, 0, 240, 160, 1);
    const auto mono = testsupport::MakeIndexedDib(128, 128, 1, {kBlack, kYellow}, Checker(128, 128, 2, 16));
    const auto eight = testsupport::MakeIndexedDib(96, 80, 8, {kRed, kGreen, kBlue, kYellow, kBlack, kWhite},
                                                   Checker(96, 80, 6, 16));
    const auto rgb = testsupport::MakeRgbDib(140, 84, Gradient(140, 84));
    f.StretchDIBits(10, 10, 64, 64, mono);
    f.StretchDIBits(90, 10, 48, 40, eight);
    f.StretchDIBits(160, 10, 70, 42, rgb);
    f.StretchDIBits(90, 80, 140, 70, testsupport::MakeRgbDib(280, 140, Gradient(280, 140)));
    return f.Finish();
}

// The other records: 16-bit Bézier and line forms, the blits with a
// bitmap, and 8-bit text.
Built EmfMoreRecords() {
    EmfFixture f(0, 0, 240, 160, 1);
    f.ExtCreatePen(1, kWidePen, 2, kBlue).Select(1);
    f.PolyBezier({{10, 40}, {30, 0}, {70, 80}, {100, 30}}, true);
    f.MoveTo(10, 60)
        .PolylineTo({{40, 80}, {70, 60}}, true)
        .PolyBezierTo({{80, 40}, {90, 90}, {100, 60}}, true);
    f.PolyPolyline({{{130, 10}, {180, 40}, {230, 10}}, {{130, 50}, {230, 50}}}, true);
    f.BitBlt(10, 100, 40, 40, testsupport::MakeRgbDib(80, 80, Gradient(80, 80)));
    f.BitBlt(60, 100, 40, 20, testsupport::MakeRgbDib(80, 40, Gradient(80, 40)), true);
    f.CreateFont(3, "DejaVu Sans", -16).Select(3).BkMode(mf::TRANSPARENT).TextAlign(mf::TA_BASELINE);
    f.TextColour(kRed).TextA(130, 90, "Bytes (A)", "DejaVuSans");
    return f.Finish();
}

// A bitmap at its own size, and blits without a bitmap filling their
// rectangle black, white or with the brush.
Built EmfBlitFills() {
    EmfFixture f(0, 0, 240, 80, 1);
    f.SetDIBitsToDevice(10, 10, testsupport::MakeRgbDib(60, 40, Gradient(60, 40)));
    f.CreateBrush(2, mf::BS_SOLID, kGreen).Select(2);
    f.PatBlt(90, 10, 40, 40, mf::BLACKNESS).PatBlt(140, 10, 40, 40, mf::WHITENESS);
    f.PatBlt(190, 10, 40, 40, mf::PATCOPY);
    return f.Finish();
}

// WMF fixtures use colours with SVG names: libwmf writes every colour as
// the nearest named one.
const uint32_t kPureRed = testsupport::ColorRef(255, 0, 0), kPureBlue = testsupport::ColorRef(0, 0, 255),
               kPureYellow = testsupport::ColorRef(255, 255, 0),
               kNamedGreen = testsupport::ColorRef(0, 128, 0);

// WMF: a frame over the whole box first, so that libwmf fits the same box.
void Frame(WmfFixture& f, int16_t r, int16_t b) {
    const uint16_t pen = f.Pen(mf::PS_NULL, 1, kWhite), brush = f.Brush(mf::BS_SOLID, kWhite);
    f.Select(pen).Select(brush).Rectangle(0, 0, r, b);
    f.Delete(pen).Delete(brush);
}

Built WmfPlaceableShapes() {
    WmfFixture f(true, 0, 0, 240, 160, 0.75);
    Frame(f, 240, 160);
    const uint16_t pen = f.Pen(mf::PS_SOLID, 3, kPureBlue), brush = f.Brush(mf::BS_SOLID, kPureYellow);
    f.Select(pen).Select(brush);
    f.Polygon({{10, 10}, {100, 20}, {60, 70}});
    f.Rectangle(130, 10, 230, 70);
    f.Ellipse(10, 90, 110, 150);
    const uint16_t hollow = f.Brush(mf::BS_NULL, kPureRed), red = f.Pen(mf::PS_SOLID, 5, kPureRed);
    f.Select(hollow).Select(red).Polyline({{130, 90}, {180, 150}, {230, 90}});
    f.MoveTo(130, 150).LineTo(230, 150);
    return f.Finish();
}

Built WmfPlain() {
    WmfFixture f(false, 0, 0, 200, 100, 1);
    Frame(f, 200, 100);
    const uint16_t pen = f.Pen(mf::PS_SOLID, 2, kBlack), brush = f.Brush(mf::BS_SOLID, kNamedGreen);
    f.Select(pen).Select(brush).Rectangle(20, 20, 90, 80).Ellipse(110, 20, 180, 80);
    f.Delete(brush);
    const uint16_t blue = f.Brush(mf::BS_SOLID, kPureBlue);  // takes the freed slot
    f.Select(blue).Polygon({{40, 30}, {70, 30}, {55, 70}});
    return f.Finish();
}

// Object slots as the format numbers them: a palette takes the lowest free
// slot like a pen or brush, so the objects after it keep their numbers;
// a deleted slot is taken again by the next object.
Built WmfSlots() {
    WmfFixture f(true, 0, 0, 200, 100, 1);
    Frame(f, 200, 100);
    f.Palette({kPureRed, kPureBlue});
    const uint16_t pen = f.Pen(mf::PS_SOLID, 4, kPureRed), brush = f.Brush(mf::BS_SOLID, kPureBlue);
    f.Select(pen).Select(brush).Rectangle(20, 20, 90, 80);
    f.Delete(brush);
    const uint16_t yellow = f.Brush(mf::BS_SOLID, kPureYellow);
    f.Select(yellow).Ellipse(110, 20, 180, 80);
    return f.Finish();
}

Built WmfText() {
    WmfFixture f(true, 0, 0, 240, 100, 1);
    Frame(f, 240, 100);
    const uint16_t font = f.Font(-18, "Arial");
    f.Select(font).TextColour(kPureBlue).TextOut(10, 10, "Metafile text");
    f.TextColour(kPureRed).TextOut(10, 50, "Second (line)", true);
    return f.Finish();
}

Built WmfBlits() {
    WmfFixture f(true, 0, 0, 240, 120, 1);
    Frame(f, 240, 120);
    // A blit copies pixels one for one (the platform crops a larger bitmap; we draw it whole).
    f.DibBitBlt(10, 10, 60, 40, testsupport::MakeRgbDib(60, 40, Gradient(60, 40)));
    f.DibBitBlt(90, 10, 60, 40, testsupport::MakeRgbDib(120, 80, Gradient(120, 80)), true);
    // A bitmap at its own size, one pixel per unit: smooth, as renderers smooth it differently.
    f.SetDibToDev(170, 10, testsupport::MakeRgbDib(50, 40, Gradient(50, 40)));
    f.StretchDib(10, 60, 50, 25, testsupport::MakeRgbDib(100, 50, Gradient(100, 50)));
    return f.Finish();
}

Built WmfHatchedRound() {
    WmfFixture f(true, 0, 0, 240, 100, 1);
    Frame(f, 240, 100);
    const uint16_t pen = f.Pen(mf::PS_SOLID, 2, kBlack),
                   hatch = f.Brush(mf::BS_HATCHED, kPureBlue, mf::HS_CROSS);
    f.Select(pen).Select(hatch).Rectangle(10, 10, 110, 90);
    f.RoundRect(130, 10, 230, 90, 30, 30);
    return f.Finish();
}

Built WmfStretchDib() {
    WmfFixture f(true, 0, 0, 240, 120, 1);
    Frame(f, 240, 120);
    f.StretchDib(10, 10, 100, 100,
                 testsupport::MakeIndexedDib(200, 200, 8, {kPureRed, kNamedGreen, kPureBlue, kPureYellow},
                                             Checker(200, 200, 4, 40)));
    f.StretchDib(130, 20, 100, 60, testsupport::MakeRgbDib(200, 120, Gradient(200, 120)));
    return f.Finish();
}

// How a row is judged beside its geometry.
enum class Judge {
    kGeometry,  // the independent converter draws these records unlike the platform or us
    kPixels,    // under pdftoppm and mutool draw
    // Under mutool draw only: pdftoppm paints the pixel column and row past
    // an image's right and bottom edges when they fall on pixel boundaries,
    // which the reference PDF escapes by padding its images and clipping
    // them; its figures are printed all the same.
    kPixelsMutool,
};

struct Row {
    const char* name;
    Built (*make)();
    Judge judge;
};

const Row kRows[] = {
    {"emf_polys", EmfPolys, Judge::kPixels},
    {"emf_polypolygons", EmfPolyPolygons, Judge::kPixels},
    {"emf_rectangles_ellipses", EmfRectanglesEllipses, Judge::kPixels},
    {"emf_paths", EmfPaths, Judge::kPixels},
    // emf2svg-conv 1.x applies no clip rectangle to paths and closes open stroked paths.
    {"emf_paths_clipped", EmfPathsClipped, Judge::kGeometry},
    {"emf_world_set", EmfWorldSet, Judge::kPixels},
    {"emf_world_modify", EmfWorldModify, Judge::kPixels},
    {"emf_map_modes", EmfMapModes, Judge::kPixels},
    {"emf_save_restore", EmfSaveRestore, Judge::kPixels},
    {"emf_wide_pens", EmfWidePens, Judge::kPixels},
    // emf2svg-conv draws dashes five pen widths long, cosmetic ones solid.
    {"emf_dashed_pens", EmfDashedPens, Judge::kGeometry},
    {"emf_dot_pens", EmfDotPens, Judge::kGeometry},
    {"emf_brushes", EmfBrushes, Judge::kPixels},
    {"emf_hatches", EmfHatches, Judge::kGeometry},
    {"emf_text", EmfText, Judge::kPixels},
    // emf2svg-conv moves turned text as if aligned at its top, places top and
    // bottom by the font's own ascent and draws no opaque box.
    {"emf_text_turned_boxed", EmfTextTurnedBoxed, Judge::kGeometry},
    {"emf_bitmaps", EmfBitmaps, Judge::kPixelsMutool},
    {"emf_more_records", EmfMoreRecords, Judge::kPixels},
    // emf2svg-conv draws no SETDIBITSTODEVICE and fills every blit without a bitmap with the brush.
    {"emf_blit_fills", EmfBlitFills, Judge::kGeometry},
    {"wmf_placeable_shapes", WmfPlaceableShapes, Judge::kPixels},
    {"wmf_plain", WmfPlain, Judge::kPixels},
    {"wmf_slots", WmfSlots, Judge::kPixels},
    {"wmf_text", WmfText, Judge::kGeometry},
    {"wmf_hatched_round", WmfHatchedRound, Judge::kGeometry},
    {"wmf_stretchdib", WmfStretchDib, Judge::kPixelsMutool},
    {"wmf_blits", WmfBlits, Judge::kPixelsMutool},
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// A new document at path with one page of the drawing's size, the metafile
// drawn over all of it, saved.
bool WriteOurPage(const Built& b, const std::string& path, std::string& why) {
    void* pdf = pdfNewPDF();
    if (!pdf) {
        why = "no document";
        return false;
    }
    // Bitmaps are kept lossless, as a host that judges them would keep them.
    bool ok = pdfCreateNewPDFA(pdf, path.c_str()) == -1 &&
              pdfSetCompressionFilter(pdf, ZORVA_FILTER_FLATE) == -1 && pdfSetPageWidth(pdf, b.width) == -1 &&
              pdfSetPageHeight(pdf, b.height) == -1 && pdfAppend(pdf) == -1;
    if (ok && pdfInsertMetafileEx(pdf, reinterpret_cast<const uint8_t*>(b.bytes.data()),
                                  static_cast<uint32_t>(b.bytes.size()), 0, 0, b.width, b.height) != -1) {
        why = "pdfInsertMetafileEx refused the drawing";
        ok = false;
    }
    ok = ok && pdfEndPage(pdf) == -1;
    if (ok && !pdfCloseFile(pdf)) {
        why = "the document did not save";
        ok = false;
    }
    pdfDeletePDF(pdf);
    if (!ok && why.empty()) why = "the page could not be made";
    return ok;
}

// The independent converter's SVG of the fixture, in dir.
bool ReferenceSvg(const Built& b, TempDir& dir, std::string& svgPath, std::string& why) {
    const std::string in = dir.Path(b.emf ? "fixture.emf" : "fixture.wmf");
    svgPath = dir.Path("reference.svg");
    testsupport::WriteFile(in, b.bytes);
    const testsupport::ToolResult r =
        b.emf ? RunTool({"emf2svg-conv", "-i", in, "-o", svgPath}) : RunTool({"wmf2svg", "-o", svgPath, in});
    if (r.status != 0) {
        why = (b.emf ? "emf2svg-conv: " : "wmf2svg: ") + r.output;
        return false;
    }
    if (!b.emf) {
        // libwmf's SVG names images with xlink:href without declaring the
        // prefix, places each image twice, by its box and again by a
        // transform that scales the box (the box is kept), and gives
        // polylines no fill, which SVG fills black.
        std::string svg = ReadFile(svgPath);
        for (size_t at = 0; (at = svg.find("<polyline", at)) != std::string::npos; ++at) {
            const size_t style = svg.find("style=\"", at);
            if (style != std::string::npos) svg.insert(style + 7, "fill:none; ");
        }
        const size_t root = svg.find("<svg");
        if (root != std::string::npos && svg.find("xmlns:xlink") == std::string::npos)
            svg.insert(root + 4, " xmlns:xlink=\"http://www.w3.org/1999/xlink\"");
        // libwmf maps the picture's extent with half a unit of border on
        // every side (units are taken as pixel centres): the fixture's first
        // record, a frame over the whole box, shows where the box lies, and
        // the SVG is viewed through it.
        std::smatch frame;
        if (root != std::string::npos &&
            std::regex_search(
                svg, frame,
                std::regex(
                    R"re(<rect x="([-0-9.]+)" y="([-0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re")))
            svg.insert(root + 4, " viewBox=\"" + frame[1].str() + " " + frame[2].str() + " " +
                                     frame[3].str() + " " + frame[4].str() +
                                     "\" preserveAspectRatio=\"none\"");
        for (size_t at; (at = svg.find("\ttransform=\"matrix(")) != std::string::npos;) {
            const size_t end = svg.find('"', svg.find('(', at));
            svg.erase(at, end - at + 1);
        }
        testsupport::WriteFile(svgPath, svg);
    }
    return true;
}

class MetafileOracle : public ::testing::TestWithParam<Row> {};

TEST_P(MetafileOracle, DrawsWhatItsRecordsSay) {
    for (const char* tool : {"mutool", "qpdf"})
        if (RunTool({tool, "--version"}).status < 0) {
            if (UnderCi()) FAIL() << tool << " is missing under CI";
            GTEST_SKIP() << tool << " is missing";
        }
    const Row& row = GetParam();
    const Built b = row.make();
    TempDir dir;
    const std::string ours = dir.Path("ours.pdf");
    std::string why;
    ASSERT_TRUE(WriteOurPage(b, ours, why)) << row.name << ": " << why;
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(ours, &report)) << row.name << ": " << report;

    bool traced = false;
    const std::vector<TraceOp> ops = testsupport::MutoolTrace(ours, 1, &traced);
    ASSERT_TRUE(traced) << row.name << ": mutool trace failed";
    CompareTrace(row.name, b.wants, ops);
    // ZORVA_KEEP_METAFILE_PAGES names a folder that keeps every page drawn, to look at.
    if (const char* keep = std::getenv("ZORVA_KEEP_METAFILE_PAGES"))
        RunTool({"cp", ours, std::string(keep) + "/" + row.name + ".pdf"});

    if (row.judge == Judge::kGeometry) {
        std::printf("%s: geometry only\n", row.name);
        return;
    }
    const char* converter = b.emf ? "emf2svg-conv" : "wmf2svg";
    if (RunTool({"rsvg-convert", "--version"}).status != 0 || RunTool({"which", converter}).status != 0) {
        if (UnderCi())
            FAIL() << converter << " or rsvg-convert is missing under CI (scripts/setup installs them)";
        GTEST_SKIP() << converter << " or rsvg-convert is missing (scripts/setup installs them)";
    }
    std::string svg;
    ASSERT_TRUE(ReferenceSvg(b, dir, svg, why)) << row.name << ": " << why;
    const int w = int(std::lround(b.width * kScale)), h = int(std::lround(b.height * kScale));
    Picture reference;
    ASSERT_TRUE(testsupport::RenderSvg(svg, w, h, reference, &why)) << row.name << ": " << why;
    const std::string theirs = dir.Path("reference.pdf");
    const testsupport::ToolResult made = RunTool({"rsvg-convert", "-f", "pdf", "-o", theirs, svg});
    ASSERT_EQ(made.status, 0) << row.name << ": rsvg-convert -f pdf: " << made.output;

    struct Reader {
        const char* name;
        bool (*render)(const std::string&, int, int, int, Picture&);
    };
    const Reader readers[] = {
        {"pdftoppm",
         [](const std::string& pdf, int page, int pw, int ph, Picture& out) {
             return testsupport::RenderPagePopplerSized(pdf, page, pw, ph, out);
         }},
        {"mutool", [](const std::string& pdf, int page, int pw, int ph,
                      Picture& out) { return testsupport::RenderPageMutoolSized(pdf, page, pw, ph, out); }},
    };
    std::string line = std::string(row.name) + ":";
    for (const Reader& reader : readers) {
        Picture ourPicture, theirPicture;
        ASSERT_TRUE(reader.render(ours, 1, w, h, ourPicture))
            << row.name << ": " << reader.name << " on our page";
        ASSERT_TRUE(reader.render(theirs, 1, w, h, theirPicture))
            << row.name << ": " << reader.name << " on the reference PDF";
        const double ourDb = testsupport::Psnr(ourPicture, reference);
        const double theirDb = testsupport::Psnr(theirPicture, reference);
        const bool judged = !(row.judge == Judge::kPixelsMutool && std::string(reader.name) == "pdftoppm");
        char figures[128];
        std::snprintf(figures, sizeof figures, " %s ours %.2f dB, %s PDF %.2f dB%s;", reader.name, ourDb,
                      converter, theirDb, judged ? "" : " (not judged)");
        line += figures;
        if (!judged) continue;
        EXPECT_GE(ourDb, theirDb - kMarginDb) << row.name << " under " << reader.name;
        EXPECT_GE(ourDb, kFloorDb) << row.name << " under " << reader.name;
    }
    std::printf("%s\n", line.c_str());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, MetafileOracle, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& info) {
                             return std::string(info.param.name);
                         });

// The fuzz seeds in fuzz/emf/ and fuzz/wmf/ are the metafile writer's bytes:
// a change of the writer shows here, and with ZORVA_WRITE_METAFILE_SEEDS set
// the test writes them into the source tree first.
TEST(MetafileFuzzSeeds, AreTheWritersBytes) {
    const bool write = std::getenv("ZORVA_WRITE_METAFILE_SEEDS") != nullptr;
    const struct {
        const char* folder;
        std::vector<testsupport::MetafileSeed> seeds;
    } sets[] = {{"emf", testsupport::EmfSeeds()}, {"wmf", testsupport::WmfSeeds()}};
    for (const auto& set : sets)
        for (const auto& [name, bytes] : set.seeds) {
            const std::string path = std::string(ZORVA_SOURCE_DIR) + "/fuzz/" + set.folder + "/" + name;
            if (write) testsupport::WriteFile(path, bytes);
            EXPECT_TRUE(ReadFile(path) == bytes) << path << " differs from the writer's bytes";
        }
}

}  // namespace
