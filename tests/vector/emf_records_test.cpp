#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "support/metafile_writer.h"
#include "vector/emf/emf_converter.h"

// The content text the EMF converter writes around its record loop: the
// fitting and prologue, the loop's stop rules, objects and stock objects,
// save levels, paths, shapes, poly-polygons, clipping and world transforms.
// Expected numbers are worked out by hand from the records (derivations
// beside the rows). Pen and brush lines belong to the drawing members and
// are left out of these rows: each row names the operator lines it expects,
// in order, and the ones it must not hold.

namespace {

using testsupport::ColorRef;
using testsupport::EmfWriter;
using testsupport::MfPoint;
namespace mf = testsupport::mf;
namespace mfbytes = testsupport::mfbytes;

struct Result {
    bool ok = false;
    std::string out;
    std::vector<std::string> faces;  // what the font callback was asked for
};

Result Convert(const std::string& emf, double x = 0, double y = 0, double w = 0, double h = 0) {
    Result r;
    const zorva::MetafileImageCallback image = [](const std::string&) { return std::string("Im1"); };
    const zorva::MetafileFontCallback font = [&r](const std::string& face, bool, bool) {
        r.faces.push_back(face);
        return std::string("F1");
    };
    const zorva::MetafileGlyphCallback glyph;
    r.ok = zorva::EMFToPDF(emf, x, y, w, h, "F0", image, 0, r.out, font, glyph, 4.0);
    return r;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// Everything after the prologue's "1 j 1 J" line.
std::string Body(const std::string& out) {
    const size_t at = out.find("1 j 1 J\n");
    return at == std::string::npos ? out : out.substr(at + 8);
}

// A 100 x 100 drawing at one point per unit.
EmfWriter Frame() { return EmfWriter(0, 0, 100, 100); }

struct Row {
    const char* name;
    std::function<std::string()> emf;
    std::vector<std::string> has = {};    // each found after the previous one
    std::vector<std::string> lacks = {};  // none of these anywhere
    double x = 0, y = 0, w = 100, h = 100;
    std::string counted = {};  // with `count`: how often it occurs
    size_t count = 0;
};

std::string Triangle(EmfWriter e, bool stockBlackBrush) {
    if (stockBlackBrush) e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
    e.PolyPolygon({{{0, 0}, {10, 0}, {10, 10}}});
    return e.Finish();
}

// EMR_POLYPOLYGON with n polygons of the given counts and `points` points.
std::string RawPolyPolygon(uint32_t n, const std::vector<uint32_t>& counts,
                           const std::vector<MfPoint>& points, uint32_t total) {
    std::string s;
    for (int i = 0; i < 4; ++i) mfbytes::I32(s, 0);  // bounds
    mfbytes::U32(s, n);
    mfbytes::U32(s, total);
    for (uint32_t c : counts) mfbytes::U32(s, c);
    for (const MfPoint& p : points) {
        mfbytes::I32(s, p.x);
        mfbytes::I32(s, p.y);
    }
    return s;
}

const Row kRows[] = {
    // Fitting: bounds 10, 20, 110, 70 into 0, 0, 100, 50 is one point per
    // unit; the device point (10, 20) lands on (0, 50): e = 0 - 10 * 1,
    // f = 0 + 50 + 20 * 1.
    {"prologue maps the bounds' top left onto the target's top left",
     [] { return EmfWriter(10, 20, 110, 70).Finish(); },
     {"q\n1.000 0 0 -1.000 -10.000 70.000 cm\n1 j 1 J\n"},
     {},
     0,
     0,
     100,
     50},
    // Width 100, height 0 on bounds 0, 0, 200, 100: h = 100 * 100 / 200 =
    // 50, both scales 0.5, f = 0 + 50.
    {"height follows the aspect ratio",
     [] { return EmfWriter(0, 0, 200, 100).Finish(); },
     {"q\n0.500 0 0 -0.500 0.000 50.000 cm\n"},
     {},
     0,
     0,
     100,
     0},
    {"width follows the aspect ratio",
     [] { return EmfWriter(0, 0, 200, 100).Finish(); },
     {"q\n0.500 0 0 -0.500 0.000 50.000 cm\n"},
     {},
     0,
     0,
     0,
     50},
    // No size at all: one point per device unit, at x 5, y 7; f = 7 + 100.
    {"no size draws one point per unit",
     [] { return EmfWriter(0, 0, 200, 100).Finish(); },
     {"q\n1.000 0 0 -1.000 5.000 107.000 cm\n"},
     {},
     5,
     7,
     0,
     0},
    {"two sizes scale the axes independently",
     [] { return EmfWriter(0, 0, 200, 100).Finish(); },
     {"q\n2.000 0 0 -0.500 0.000 50.000 cm\n"},
     {},
     0,
     0,
     400,
     50},

    // Loop stop rules.
    {"EMR_EOF ends the drawing though records follow",
     [] {
         auto e = Frame();
         e.IntersectClipRect(1, 2, 3, 4);
         e.Raw(mf::EMR_EOF, std::string(12, '\0'));
         e.IntersectClipRect(5, 6, 7, 8);
         return e.Finish();
     },
     {"1.000 2.000 2.000 2.000 re W n\n", "Q\n"},
     {"5.000 6.000"}},
    {"a record of size 4 ends the drawing",
     [] {
         auto e = Frame();
         e.IntersectClipRect(1, 2, 3, 4);
         e.RawSized(mf::EMR_SAVEDC, 4, "");
         e.IntersectClipRect(5, 6, 7, 8);
         return e.Finish();
     },
     {"1.000 2.000 2.000 2.000 re W n\nQ\n"},
     {"5.000 6.000"},
     0,
     0,
     100,
     100,
     "Q\n",
     1},
    {"a record of size 0 ends the drawing",
     [] {
         auto e = Frame();
         e.RawSized(mf::EMR_SAVEDC, 0, std::string(8, '\0'));
         e.IntersectClipRect(5, 6, 7, 8);
         return e.Finish();
     },
     {},
     {"re W n"}},
    {"a record of size 0xFFFFFFFF ends the drawing",
     [] {
         auto e = Frame();
         e.RawSized(mf::EMR_SAVEDC, 0xFFFFFFFFu, std::string(8, '\0'));
         e.IntersectClipRect(5, 6, 7, 8);
         return e.Finish();
     },
     {},
     {"re W n"}},
    {"a record running past the data ends the drawing",
     [] {
         auto e = Frame();
         e.IntersectClipRect(1, 2, 3, 4);
         e.RawSized(mf::EMR_INTERSECTCLIPRECT, 64, std::string(16, '\0'));
         return e.Finish(false);
     },
     {"1.000 2.000 2.000 2.000 re W n\nQ\n"}},

    // Mapping records.
    // Window extent 1000 with the viewport extent 1: logical 1000 is device 1.
    {"a window extent maps through the viewport extent",
     [] {
         auto e = Frame();
         e.SetWindowExtEx(1000, 1000);
         e.IntersectClipRect(0, 0, 1000, 2000);
         return e.Finish();
     },
     {"0.000 0.000 1.000 2.000 re W n\n"}},
    // Window origin 10, 20, extent 2, 4; viewport origin 5, 6, extent 4, 2:
    // x = 4/2 (x - 10) + 5, y = 2/4 (y - 20) + 6; (10, 20) -> (5, 6),
    // (20, 40) -> (25, 16).
    {"window and viewport origins and extents",
     [] {
         auto e = Frame();
         e.SetWindowOrgEx(10, 20);
         e.SetWindowExtEx(2, 4);
         e.SetViewportOrgEx(5, 6);
         e.SetViewportExtEx(4, 2);
         e.IntersectClipRect(10, 20, 20, 40);
         return e.Finish();
     },
     {"5.000 6.000 20.000 10.000 re W n\n"}},
    {"map mode 8 leaves the window and viewport alone",
     [] {
         auto e = Frame();
         e.SetWindowExtEx(1000, 1000);
         e.SetMapMode(mf::MM_ANISOTROPIC);
         e.IntersectClipRect(0, 0, 1000, 2000);
         return e.Finish();
     },
     {"0.000 0.000 1.000 2.000 re W n\n"}},
    {"map mode 1 resets the mapping",
     [] {
         auto e = Frame();
         e.SetWindowExtEx(1000, 1000);
         e.SetViewportOrgEx(7, 7);
         e.SetMapMode(mf::MM_TEXT);
         e.IntersectClipRect(0, 0, 1000, 2000);
         return e.Finish();
     },
     {"0.000 0.000 1000.000 2000.000 re W n\n"}},
    {"a clip rectangle with an empty side writes nothing",
     [] {
         auto e = Frame();
         e.IntersectClipRect(10, 10, 10, 20);
         e.IntersectClipRect(30, 40, 10, 20);
         return e.Finish();
     },
     {"10.000 20.000 20.000 20.000 re W n\n"},
     {"10.000 10.000"}},

    // Save levels.
    // The restore closes the one open level and brings back the mapping
    // saved with it: the clip is written unscaled.
    {"SAVEDC then RESTOREDC -3 closes one level and restores the state",
     [] {
         auto e = Frame();
         e.SaveDC();
         e.SetWindowExtEx(10, 10);
         e.RestoreDC(-3);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"1 j 1 J\nq\nQ\n0.000 0.000 10.000 10.000 re W n\nQ\n"},
     {},
     0,
     0,
     100,
     100,
     "Q\n",
     2},
    {"RESTOREDC -1 without a save writes and restores nothing",
     [] {
         auto e = Frame();
         e.SetWindowExtEx(10, 10);
         e.RestoreDC(-1);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"1 j 1 J\n0.000 0.000 1.000 1.000 re W n\nQ\n"},
     {},
     0,
     0,
     100,
     100,
     "Q\n",
     1},
    // Three saves; RESTOREDC 1 closes 3 - 1 = 2 levels, leaving one open
    // (closed at the end) and bringing back the state of the second save.
    {"a positive restore level counts from the bottom",
     [] {
         auto e = Frame();
         e.SaveDC();
         e.SetWindowExtEx(2, 2);
         e.SaveDC();
         e.SetWindowExtEx(4, 4);
         e.SaveDC();
         e.SetWindowExtEx(8, 8);
         e.RestoreDC(1);
         e.IntersectClipRect(0, 0, 8, 8);
         return e.Finish();
     },
     {"q\nq\nq\nQ\nQ\n0.000 0.000 4.000 4.000 re W n\nQ\nQ\n"},
     {},
     0,
     0,
     100,
     100,
     "Q\n",
     4},
    // Levels left open are closed before the final "Q", so every "q" has
    // its "Q".
    {"save levels left open are closed at the end",
     [] {
         auto e = Frame();
         e.SaveDC();
         e.IntersectClipRect(0, 0, 10, 10);
         e.SaveDC();
         return e.Finish();
     },
     {"q\n0.000 0.000 10.000 10.000 re W n\nq\nQ\nQ\nQ\n"},
     {},
     0,
     0,
     100,
     100,
     "Q\n",
     3},

    // Objects.
    {"a stock black brush fills a poly-polygon", [] { return Triangle(Frame(), true); }, {"h\nB*\n"}},
    {"the initial brush is hollow", [] { return Triangle(Frame(), false); }, {"h\nS\n"}, {"B*"}},
    {"stock object 5 makes the brush hollow",
     [] {
         auto e = Frame();
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         e.SelectObject(mf::STOCK | mf::NULL_BRUSH);
         return Triangle(e, false);
     },
     {"h\nS\n"},
     {"B*"}},
    {"stock object 8 nulls the pen: the poly-polygon is only filled",
     [] {
         auto e = Frame();
         e.SelectObject(mf::STOCK | mf::NULL_PEN);
         return Triangle(e, true);
     },
     {"h\nf*\n"},
     {"B*"}},
    {"stock index 5 without the top bit is an object index",
     [] {
         auto e = Frame();
         e.SetHandleCount(8);
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         e.SelectObject(mf::NULL_BRUSH);
         return Triangle(e, false);
     },
     {"h\nB*\n"}},
    {"a created brush selected fills",
     [] {
         auto e = Frame();
         e.CreateBrushIndirect(1, mf::BS_SOLID, ColorRef(255, 0, 0));
         e.SelectObject(1);
         return Triangle(e, false);
     },
     {"h\nB*\n"}},
    {"selecting a deleted object does nothing",
     [] {
         auto e = Frame();
         e.CreateBrushIndirect(1, mf::BS_SOLID, ColorRef(255, 0, 0));
         e.DeleteObject(1);
         e.SelectObject(1);
         return Triangle(e, false);
     },
     {"h\nS\n"},
     {"B*"}},
    // Two handles: index 2 is the highest valid one, 3 and the negative
    // index are ignored.
    {"object indexes beyond the handle count are ignored",
     [] {
         auto e = Frame();
         e.CreateBrushIndirect(3, mf::BS_SOLID, ColorRef(255, 0, 0));
         e.CreateBrushIndirect(0xFFFFFFFFu, mf::BS_SOLID, ColorRef(255, 0, 0));
         e.SetHandleCount(2);
         e.SelectObject(3);
         e.SelectObject(0xFFFFFFFFu);
         e.SelectObject(0x7FFFFFFFu);
         e.DeleteObject(0xFFFFFFFFu);
         return Triangle(e, false);
     },
     {"h\nS\n"},
     {"B*"}},
    {"the handle count itself is a valid index",
     [] {
         auto e = Frame();
         e.CreateBrushIndirect(2, mf::BS_SOLID, ColorRef(255, 0, 0));
         e.SetHandleCount(2);
         e.SelectObject(2);
         return Triangle(e, false);
     },
     {"h\nB*\n"}},
    {"a brush selected in a saved level is given back by the restore",
     [] {
         auto e = Frame();
         e.SaveDC();
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         e.RestoreDC(-1);
         return Triangle(e, false);
     },
     {"h\nS\n"},
     {"B*"}},

    // Pen objects: the whole style 5 is a null pen for EMR_CREATEPEN, the
    // low four bits for EMR_EXTCREATEPEN; a null pen only fills.
    {"a created pen of style 5 is null",
     [] {
         auto e = Frame();
         e.CreatePen(1, mf::PS_NULL, 1, 0);
         e.SelectObject(1);
         return Triangle(e, true);
     },
     {"h\nf*\n"},
     {"B*"}},
    {"a created pen whose style has more than the low bits is not null",
     [] {
         auto e = Frame();
         e.CreatePen(1, mf::PS_NULL | mf::PS_ENDCAP_FLAT, 1, 0);
         e.SelectObject(1);
         return Triangle(e, true);
     },
     {"h\nB*\n"}},
    {"an extended pen of masked style 5 is null",
     [] {
         auto e = Frame();
         e.ExtCreatePen(1, mf::PS_GEOMETRIC | mf::PS_NULL, 3, 0);
         e.SelectObject(1);
         return Triangle(e, true);
     },
     {"h\nf*\n"},
     {"B*"}},
    // Colour at 24 and width at 16 (CREATEPEN), at 40 and 32 (EXTCREATEPEN).
    {"pen objects carry their colour and width",
     [] {
         auto e = Frame();
         e.CreatePen(1, mf::PS_SOLID, 3, ColorRef(255, 0, 0));
         e.ExtCreatePen(2, mf::PS_GEOMETRIC | mf::PS_SOLID, 5, ColorRef(0, 0, 255));
         e.SelectObject(1);
         e.LineTo(1, 1);
         e.SelectObject(2);
         e.LineTo(2, 2);
         return e.Finish();
     },
     {"1.000 0.000 0.000 RG\n3.000 w\n", "0.000 0.000 1.000 RG\n5.000 w\n"}},
    // A monochrome pattern brush: palette entry 0 (red) is its background,
    // entry 1 (blue) its foreground; it is drawn as a diagonal cross.
    {"a monochrome pattern brush hatches over its own background",
     [] {
         auto e = Frame();
         e.SetBkMode(mf::TRANSPARENT);
         e.CreateMonoBrush(
             1, testsupport::MakeIndexedDib(8, 8, 1, {ColorRef(255, 0, 0), ColorRef(0, 0, 255)}, {}));
         e.SelectObject(1);
         e.PolyPolygon({{{0, 0}, {10, 0}, {10, 10}}});
         return e.Finish();
     },
     {"0.000 0.000 1.000 rg\nq\n1.000 0.000 0.000 rg\n0.000 0.000 m\n", "h\nf\n",
      "W n\n0.000 0.000 1.000 RG\n"}},
    // Fonts: the height's magnitude (12 for 0) sizes the text; a stock font
    // is 16 high and has no resource, so the default font is named.
    {"a created font sizes the text by its height",
     [] {
         auto e = Frame();
         e.ExtCreateFontIndirectW(1, "Face", -20);
         e.ExtCreateFontIndirectW(2, "Face", 0);
         e.SelectObject(1);
         e.ExtTextOutW(10, 20, std::string("a"));
         e.SelectObject(2);
         e.ExtTextOutW(10, 20, std::string("b"));
         e.SelectObject(mf::STOCK | mf::DEFAULT_GUI_FONT);
         e.ExtTextOutW(10, 20, std::string("c"));
         return e.Finish();
     },
     {"/F1 20.000 Tf\n", "(a) Tj\n", "/F1 12.000 Tf\n", "(b) Tj\n", "/F0 16.000 Tf\n", "(c) Tj\n"}},

    // Poly-polygons and poly-polylines.
    {"a poly-polygon writes each polygon closed",
     [] {
         auto e = Frame();
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         e.PolyPolygon({{{0, 0}, {10, 0}, {10, 10}}, {{20, 20}, {30, 20}, {30, 30}, {20, 30}}});
         return e.Finish();
     },
     {"0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nh\n20.000 20.000 m\n30.000 20.000 l\n"
      "30.000 30.000 l\n20.000 30.000 l\nh\nB*\n"}},
    {"16-bit poly-polygon points",
     [] {
         auto e = Frame();
         e.PolyPolygon({{{-1, 2}, {3, -4}, {5, 6}}}, true);
         return e.Finish();
     },
     {"-1.000 2.000 m\n3.000 -4.000 l\n5.000 6.000 l\nh\nS\n"}},
    {"a second polygon count of 0 draws the first and paints it",
     [] {
         auto e = Frame();
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         e.Raw(mf::EMR_POLYPOLYGON, RawPolyPolygon(2, {3, 0}, {{0, 0}, {10, 0}, {10, 10}}, 3));
         return e.Finish();
     },
     {"0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\nh\nB*\n"}},
    {"4097 polygons draw nothing",
     [] {
         auto e = Frame();
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         std::vector<uint32_t> counts(4097, 1);
         std::vector<MfPoint> points(4097, MfPoint{1, 1});
         e.Raw(mf::EMR_POLYPOLYGON, RawPolyPolygon(4097, counts, points, 4097));
         return e.Finish();
     },
     {},
     {" m\n", "B*"}},
    {"4096 polygons are drawn",
     [] {
         auto e = Frame();
         std::vector<uint32_t> counts(4096, 1);
         std::vector<MfPoint> points(4096, MfPoint{1, 1});
         e.Raw(mf::EMR_POLYPOLYGON, RawPolyPolygon(4096, counts, points, 4096));
         return e.Finish();
     },
     {"h\nS\n"},
     {},
     0,
     0,
     100,
     100,
     "1.000 1.000 m\n",
     4096},
    {"a polygon count of 0 draws nothing",
     [] {
         auto e = Frame();
         e.Raw(mf::EMR_POLYPOLYGON, RawPolyPolygon(0, {}, {{1, 1}}, 1));
         return e.Finish();
     },
     {},
     {" m\n", "S\n"}},
    {"a first polygon count of 0 draws nothing",
     [] {
         auto e = Frame();
         e.Raw(mf::EMR_POLYPOLYGON, RawPolyPolygon(1, {0}, {{1, 1}}, 1));
         return e.Finish();
     },
     {},
     {" m\n", "S\n"}},
    // Counts and points must lie in the record: 1000 points claimed, three
    // present, and the following records' bytes are not taken for points.
    {"a point total beyond its record is skipped whole",
     [] {
         auto e = Frame();
         e.Raw(mf::EMR_POLYPOLYGON, RawPolyPolygon(1, {1000}, {{1, 1}, {2, 2}, {3, 3}}, 1000));
         for (int i = 0; i < 400; ++i) e.IntersectClipRect(0, 0, 50, 50);
         return e.Finish();
     },
     {"0.000 0.000 50.000 50.000 re W n\n"},
     {" m\n"}},
    {"a polygon count beyond the point total ends the polygons",
     [] {
         auto e = Frame();
         e.Raw(mf::EMR_POLYPOLYGON, RawPolyPolygon(2, {2, 5}, {{1, 1}, {2, 2}, {3, 3}}, 3));
         return e.Finish();
     },
     {"1.000 1.000 m\n2.000 2.000 l\nh\nS\n"},
     {"3.000 3.000"}},
    {"a poly-polyline is open and only stroked",
     [] {
         auto e = Frame();
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         e.PolyPolyline({{{0, 0}, {10, 0}}, {{20, 20}, {30, 20}, {30, 30}}});
         return e.Finish();
     },
     {"0.000 0.000 m\n10.000 0.000 l\n20.000 20.000 m\n30.000 20.000 l\n30.000 30.000 l\nS\n"},
     {"h\n", "B*", "f*"}},
    {"a 16-bit poly-polyline",
     [] {
         auto e = Frame();
         e.PolyPolyline({{{1, 2}, {3, 4}}}, true);
         return e.Finish();
     },
     {"1.000 2.000 m\n3.000 4.000 l\nS\n"},
     {"h\n"}},

    // Shapes drawn by the loop.
    {"a rectangle keeps the sign of its sides",
     [] {
         auto e = Frame();
         e.Rectangle(10, 10, 0, 0);
         return e.Finish();
     },
     {"10.000 10.000 -10.000 -10.000 re\n"}},
    // Box 0, 0 - 40, 20: centre (20, 10), radii 20 and 10, kx = 11.046,
    // ky = 5.523.
    {"an ellipse is four curves with the factor 0.5523",
     [] {
         auto e = Frame();
         e.Ellipse(0, 0, 40, 20);
         return e.Finish();
     },
     {"40.000 10.000 m\n40.000 15.523 31.046 20.000 20.000 20.000 c\n"
      "8.954 20.000 0.000 15.523 0.000 10.000 c\n0.000 4.477 8.954 0.000 20.000 0.000 c\n"
      "31.046 0.000 40.000 4.477 40.000 10.000 c\n"}},
    {"a line-to strokes one segment from the current position",
     [] {
         auto e = Frame();
         e.MoveToEx(5, 6);
         e.LineTo(7, 8);
         e.LineTo(9, 10);
         return e.Finish();
     },
     {"5.000 6.000 m\n7.000 8.000 l\nS\n", "7.000 8.000 m\n9.000 10.000 l\nS\n"}},

    // Paths.
    {"two fills after one bracket fill the same path twice",
     [] {
         auto e = Frame();
         e.SelectObject(mf::STOCK | mf::BLACK_BRUSH);
         e.BeginPath();
         e.MoveToEx(1, 2);
         e.LineTo(3, 4);
         e.LineTo(5, 2);
         e.CloseFigure();
         e.EndPath();
         e.FillPath();
         e.FillPath();
         return e.Finish();
     },
     {"1.000 2.000 m\n3.000 4.000 l\n5.000 2.000 l\nh\nf*\n",
      "1.000 2.000 m\n3.000 4.000 l\n5.000 2.000 l\nh\nf*\n"},
     {},
     0,
     0,
     100,
     100,
     "f*\n",
     2},
    {"stroke and stroke-and-fill paint the held path",
     [] {
         auto e = Frame();
         e.BeginPath();
         e.MoveToEx(1, 2);
         e.LineTo(3, 4);
         e.EndPath();
         e.StrokePath();
         e.StrokeAndFillPath();
         return e.Finish();
     },
     {"1.000 2.000 m\n3.000 4.000 l\nS\n", "1.000 2.000 m\n3.000 4.000 l\nB*\n"}},
    // A line needs a current point: a bracket's first line, and a line
    // after a closed figure, start a subpath at the current position.
    {"a line-to with no open subpath starts one at the current position",
     [] {
         auto e = Frame();
         e.MoveToEx(1, 2);
         e.BeginPath();
         e.LineTo(3, 4);
         e.CloseFigure();
         e.LineTo(5, 2);
         e.EndPath();
         e.StrokePath();
         return e.Finish();
     },
     {"1.000 2.000 m\n3.000 4.000 l\nh\n3.000 4.000 m\n5.000 2.000 l\nS\n"}},
    {"shapes and clips inside a bracket still draw directly",
     [] {
         auto e = Frame();
         e.BeginPath();
         e.IntersectClipRect(0, 0, 10, 10);
         e.Rectangle(1, 2, 3, 4);
         e.EndPath();
         return e.Finish();
     },
     {"0.000 0.000 10.000 10.000 re W n\n", "1.000 2.000 2.000 2.000 re\n"}},
    {"an aborted path is not painted",
     [] {
         auto e = Frame();
         e.BeginPath();
         e.MoveToEx(1, 2);
         e.LineTo(3, 4);
         e.AbortPath();
         e.FillPath();
         return e.Finish();
     },
     {},
     {"f*", "3.000 4.000 l"}},
    {"painting before any bracket writes nothing",
     [] {
         auto e = Frame();
         e.MoveToEx(1, 2);
         e.FillPath();
         e.StrokePath();
         return e.Finish();
     },
     {},
     {"f*", "S\n"}},
    {"a new bracket forgets the old path",
     [] {
         auto e = Frame();
         e.BeginPath();
         e.MoveToEx(1, 2);
         e.LineTo(3, 4);
         e.EndPath();
         e.BeginPath();
         e.MoveToEx(7, 8);
         e.LineTo(9, 9);
         e.EndPath();
         e.StrokePath();
         return e.Finish();
     },
     {"7.000 8.000 m\n9.000 9.000 l\nS\n"},
     {"3.000 4.000"}},

    // Whole figures with the pen and brush lines: the initial pen is black,
    // 1 unit wide (1.000 w at no transform), solid; the initial brush is
    // hollow, so the rectangle is only stroked.
    {"a rectangle in the initial state is stroked with the black pen",
     [] {
         auto e = Frame();
         e.Rectangle(10, 10, 0, 0);
         return e.Finish();
     },
     {"1 j 1 J\n0.000 0.000 0.000 RG\n1.000 w\n[] 0 d\n10.000 10.000 -10.000 -10.000 re\nS\nQ\n"}},
    {"a line-to writes the pen, then its segment",
     [] {
         auto e = Frame();
         e.MoveToEx(5, 6);
         e.LineTo(7, 8);
         return e.Finish();
     },
     {"1 j 1 J\n0.000 0.000 0.000 RG\n1.000 w\n[] 0 d\n5.000 6.000 m\n7.000 8.000 l\nS\nQ\n"}},
    // A horizontal hatch at pattern distance 4 and one point per unit over
    // the box 0..10: lines at y 0, 4 and 8, 0.5 wide, clipped to the
    // figure, then the outline.
    {"a hatched brush fills a poly-polygon with clipped lines",
     [] {
         auto e = Frame();
         e.SetBkMode(mf::TRANSPARENT);
         e.CreateBrushIndirect(1, mf::BS_HATCHED, ColorRef(255, 0, 0), mf::HS_HORIZONTAL);
         e.SelectObject(1);
         e.PolyPolygon({{{0, 0}, {10, 0}, {10, 10}, {0, 10}}});
         return e.Finish();
     },
     {"[] 0 d\n1.000 0.000 0.000 rg\nq\n0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\n0.000 10.000 l\nh\nW "
      "n\n",
      "1.000 0.000 0.000 RG\n0.500 w\n0.000 0.000 m\n10.000 0.000 l S\n0.000 4.000 m\n10.000 4.000 l S\n"
      "0.000 8.000 m\n10.000 8.000 l S\nQ\n0.000 0.000 m\n10.000 0.000 l\n10.000 10.000 l\n0.000 10.000 "
      "l\nh\nS\n"},
     {"B*", "f*"}},
    // Text in a bracket is held back and written at each painting, before
    // the path, outlined (rendering mode 1) for a stroke.
    {"text inside a path bracket is written when the path is painted",
     [] {
         auto e = Frame();
         e.BeginPath();
         e.ExtTextOutW(10, 20, std::string("Ab"));
         e.MoveToEx(1, 2);
         e.LineTo(3, 4);
         e.EndPath();
         e.IntersectClipRect(0, 0, 50, 50);
         e.StrokePath();
         e.StrokePath();
         return e.Finish();
     },
     {"0.000 0.000 50.000 50.000 re W n\n", "BT\n1 Tr\n/F0 12.000 Tf\n", "(Ab) Tj\nET\n",
      "1.000 2.000 m\n3.000 4.000 l\nS\n", "BT\n1 Tr\n", "(Ab) Tj\nET\n",
      "1.000 2.000 m\n3.000 4.000 l\nS\n"},
     {},
     0,
     0,
     100,
     100,
     "BT\n",
     2},

    // World transforms. Set: x' = 2x + 10, y' = 3y + 20.
    {"a set world transform maps points",
     [] {
         auto e = Frame();
         e.SetWorldTransform(2, 0, 0, 3, 10, 20);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"10.000 20.000 20.000 30.000 re W n\n"}},
    // Current: a quarter turn, (x, y) -> (-y, x). The record translates by
    // (5, 0). Left multiply applies the record first: (0, 0) -> (5, 0) ->
    // (0, 5); (10, 0) -> (15, 0) -> (0, 15).
    {"modify with a left multiply applies the record first",
     [] {
         auto e = Frame();
         e.SetWorldTransform(0, 1, -1, 0, 0, 0);
         e.ModifyWorldTransform(1, 0, 0, 1, 5, 0, mf::MWT_LEFTMULTIPLY);
         e.MoveToEx(0, 0);
         e.LineTo(10, 0);
         return e.Finish();
     },
     {"0.000 5.000 m\n0.000 15.000 l\nS\n"}},
    // Right multiply applies the record after: (0, 0) -> (0, 0) -> (5, 0);
    // (10, 0) -> (0, 10) -> (5, 10).
    {"modify with a right multiply applies the record after",
     [] {
         auto e = Frame();
         e.SetWorldTransform(0, 1, -1, 0, 0, 0);
         e.ModifyWorldTransform(1, 0, 0, 1, 5, 0, mf::MWT_RIGHTMULTIPLY);
         e.MoveToEx(0, 0);
         e.LineTo(10, 0);
         return e.Finish();
     },
     {"5.000 0.000 m\n5.000 10.000 l\nS\n"}},
    {"modify with identity resets the transform",
     [] {
         auto e = Frame();
         e.SetWorldTransform(2, 0, 0, 2, 3, 3);
         e.ModifyWorldTransform(7, 7, 7, 7, 7, 7, mf::MWT_IDENTITY);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"0.000 0.000 10.000 10.000 re W n\n"}},
    {"modify with set replaces the transform",
     [] {
         auto e = Frame();
         e.SetWorldTransform(2, 0, 0, 2, 0, 0);
         e.ModifyWorldTransform(1, 0, 0, 1, 5, 0, mf::MWT_SET);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"5.000 0.000 10.000 10.000 re W n\n"}},
    {"modify with an unknown mode is ignored",
     [] {
         auto e = Frame();
         e.SetWorldTransform(2, 0, 0, 2, 0, 0);
         e.ModifyWorldTransform(1, 0, 0, 1, 5, 0, 7);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"0.000 0.000 20.000 20.000 re W n\n"}},
    // The world transform applies before the window-to-viewport mapping:
    // x' = 2x = 20, then 20 * 1/10 = 2.
    {"the world transform comes before the mapping",
     [] {
         auto e = Frame();
         e.SetWorldTransform(2, 0, 0, 2, 0, 0);
         e.SetWindowExtEx(10, 10);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"0.000 0.000 2.000 2.000 re W n\n"}},
    {"a NaN world transform writes finite numbers",
     [] {
         auto e = Frame();
         const float nan = std::numeric_limits<float>::quiet_NaN();
         e.SetWorldTransform(nan, 0, 0, 1, 0, 0);
         e.MoveToEx(3, 4);
         e.LineTo(10, 10);
         e.Ellipse(0, 0, 10, 10);
         e.PolyPolygon({{{0, 0}, {10, 0}, {10, 10}}});
         return e.Finish();
     },
     {"0.000 4.000 m\n0.000 10.000 l\nS\n"},
     {"nan", "NAN", "inf", "INF"}},
    // Infinity is not finite and writes 0; 1e30 times 10 is beyond the
    // content range and writes its end.
    {"an infinite world transform writes 0",
     [] {
         auto e = Frame();
         e.SetWorldTransform(std::numeric_limits<float>::infinity(), 0, 0, 1, 0, 0);
         e.MoveToEx(0, 4);
         e.LineTo(10, 10);
         return e.Finish();
     },
     {"0.000 4.000 m\n0.000 10.000 l\nS\n"},
     {"nan", "NAN", "inf", "INF"}},
    {"a huge world transform clamps to the content range",
     [] {
         auto e = Frame();
         e.SetWorldTransform(1e30f, 0, 0, -1e30f, 0, 0);
         e.MoveToEx(0, 0);
         e.LineTo(10, 10);
         return e.Finish();
     },
     {"0.000 0.000 m\n2147483647.000 -2147483647.000 l\nS\n"}},
    {"a world transform is saved and restored",
     [] {
         auto e = Frame();
         e.SaveDC();
         e.SetWorldTransform(2, 0, 0, 2, 0, 0);
         e.RestoreDC(-1);
         e.IntersectClipRect(0, 0, 10, 10);
         return e.Finish();
     },
     {"Q\n0.000 0.000 10.000 10.000 re W n\n"}},

    // Field reads are bounded by the record. A window extent record cut to
    // 12 bytes holds only its x (2); its y reads as 0, not as the next
    // record's type (30), so y stays unmapped: (10, 30) -> (5, 30).
    {"a field past the record's end reads as 0",
     [] {
         auto e = Frame();
         std::string cx;
         mfbytes::I32(cx, 2);
         e.RawSized(mf::EMR_SETWINDOWEXTEX, 12, cx);
         e.IntersectClipRect(0, 0, 10, 30);
         return e.Finish();
     },
     {"0.000 0.000 5.000 30.000 re W n\n"}},
};

TEST(EmfRecords, ContentTable) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const Result r = Convert(row.emf(), row.x, row.y, row.w, row.h);
        ASSERT_TRUE(r.ok);
        ASSERT_EQ(r.out.rfind("q\n", 0), 0u) << r.out;
        ASSERT_GE(r.out.size(), 2u);
        EXPECT_EQ(r.out.substr(r.out.size() - 2), "Q\n");
        EXPECT_EQ(Count(r.out, "q\n"), Count(r.out, "Q\n")) << r.out;
        size_t at = 0;
        for (const std::string& piece : row.has) {
            const size_t found = r.out.find(piece, at);
            ASSERT_NE(found, std::string::npos) << "missing, in order: " << piece << "\n" << r.out;
            at = found + piece.size();
        }
        for (const std::string& piece : row.lacks) {
            EXPECT_EQ(r.out.find(piece), std::string::npos) << piece << "\n" << r.out;
        }
        if (!row.counted.empty()) {
            EXPECT_EQ(Count(r.out, row.counted), row.count) << row.counted << "\n" << r.out;
        }
    }
}

TEST(EmfRecords, RejectedHeadersGiveFalseAndNoText) {
    const std::string good = Frame().Finish();
    std::string wrongType = good;
    wrongType[0] = 2;
    std::string noSignature = good;
    noSignature[40] = 'X';
    const struct {
        const char* name;
        std::string emf;
    } cases[] = {
        {"empty", ""},
        {"43 bytes", good.substr(0, 43)},
        {"first record not the header", wrongType},
        {"no signature", noSignature},
        {"empty width", EmfWriter(10, 0, 10, 100).Finish()},
        {"negative height", EmfWriter(0, 100, 100, 0).Finish()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out = "stale";
        const zorva::MetafileImageCallback image;
        const zorva::MetafileFontCallback font;
        const zorva::MetafileGlyphCallback glyph;
        EXPECT_FALSE(zorva::EMFToPDF(c.emf, 0, 0, 100, 100, "F0", image, 0, out, font, glyph, 4));
        EXPECT_TRUE(out.empty());
    }
}

TEST(EmfRecords, FontSelectionAsksTheCallbackEveryTime) {
    // 0x4E2D keeps its low byte 0x2D; the face stops at the first zero unit.
    auto e = Frame();
    e.ExtCreateFontIndirectW(1,
                             "A\xE4\xB8\xAD"
                             "B",
                             -20, 700, true);
    e.SelectObject(1);
    e.SelectObject(1);
    e.SelectObject(mf::STOCK | mf::SYSTEM_FONT);
    e.CreatePen(2, mf::PS_SOLID, 1, 0);
    e.SelectObject(2);  // a pen does not ask for a font
    const Result r = Convert(e.Finish());
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.faces.size(), 2u);
    EXPECT_EQ(r.faces[0], "A-B");
    EXPECT_EQ(r.faces[1], "A-B");
}

TEST(EmfRecords, SaveLevelsAreCapped) {
    // A million saves: 256 are written, the rest ignored; the drawing ends
    // with every written level closed.
    {
        auto e = Frame();
        std::string saves;
        for (int i = 0; i < 1000000; ++i) {
            mfbytes::U32(saves, mf::EMR_SAVEDC);
            mfbytes::U32(saves, 8);
        }
        e.RawBytes(saves);
        const Result r = Convert(e.Finish());
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(Count(r.out, "q\n"), 257u);
        EXPECT_EQ(Count(r.out, "Q\n"), 257u);
        EXPECT_LT(r.out.size(), 4096u);
    }
    // 300 saves and 300 single restores: the 44 ignored levels are closed
    // first, then the 256 written; the clip after them is at the top level.
    {
        auto e = Frame();
        for (int i = 0; i < 300; ++i) e.SaveDC();
        for (int i = 0; i < 300; ++i) e.RestoreDC(-1);
        e.IntersectClipRect(0, 0, 10, 10);
        const Result r = Convert(e.Finish());
        ASSERT_TRUE(r.ok);
        std::string expected;
        for (int i = 0; i < 256; ++i) expected += "q\n";
        for (int i = 0; i < 256; ++i) expected += "Q\n";
        expected += "0.000 0.000 10.000 10.000 re W n\nQ\n";
        EXPECT_EQ(Body(r.out), expected);
    }
}

TEST(EmfRecords, RepaintingEndsAtTheContentLimit) {
    // A long path painted over and over would ask for gigabytes; the
    // drawing ends once the content passes its limit and stays a success.
    auto e = Frame();
    e.BeginPath();
    e.MoveToEx(0, 0);
    for (int i = 0; i < 20000; ++i) e.LineTo(i % 100, (i * 7) % 100);
    e.EndPath();
    std::string fills;
    for (int i = 0; i < 3000; ++i) {
        mfbytes::U32(fills, mf::EMR_STROKEPATH);
        mfbytes::U32(fills, 8);
    }
    e.RawBytes(fills);
    const Result r = Convert(e.Finish());
    ASSERT_TRUE(r.ok);
    EXPECT_GT(r.out.size(), size_t{64} << 20);
    EXPECT_LT(r.out.size(), size_t{160} << 20);
    EXPECT_EQ(r.out.substr(r.out.size() - 4), "S\nQ\n");
}

}  // namespace
