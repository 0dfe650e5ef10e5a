// Smooth shadings in the page renderer. Bundles are built by hand and
// rendered at 150 dpi; the same shadings written as a PDF are rendered by
// two independent readers, and ours must meet the fidelity rule against
// them. Exact checks on a 30 x 30 point page, one pixel per point, follow
// from the shading formulas: end colours beyond an axis, CMYK vertices,
// validation, and the top-left rule on a shared triangle edge.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "render/mesh_stream_writer.h"
#include "render/page_fidelity.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"
#include "render/renderer.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using zorva::RenderBundle;
using zorva::RShading;

constexpr int kDpi = 150;
constexpr double kPageW = 144, kPageH = 96;
constexpr int kOutW = 300, kOutH = 200;  // the page at 150 dpi

// Colour entries of a table sampled from two linear ramps joined at t = 0.4
// (a stitching function over two exponential functions of exponent 1).
const double kStitchA[3] = {1, 0, 0}, kStitchB[3] = {1, 1, 0}, kStitchC[3] = {0, 0, 1};
const char* const kStitchFn =
    "<< /FunctionType 3 /Domain [0 1] /Bounds [0.4] /Encode [0 1 0 1] /Functions ["
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 1 0] /N 1 >> "
    "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 1] /N 1 >>] >>";

uint8_t ToByte(double v) { return static_cast<uint8_t>(std::lround(std::fmin(1, std::fmax(0, v)) * 255)); }

std::string StitchTable() {
    std::string t;
    for (int k = 0; k < 256; ++k) {
        const double x = k / 255.0;
        const double* from = x < 0.4 ? kStitchA : kStitchB;
        const double* to = x < 0.4 ? kStitchB : kStitchC;
        const double u = x < 0.4 ? x / 0.4 : (x - 0.4) / 0.6;
        for (int c = 0; c < 3; ++c) t += static_cast<char>(ToByte(from[c] + u * (to[c] - from[c])));
    }
    return t;
}

// The mesh colour function: a linear ramp from kFnLo to kFnHi.
const double kFnLo[3] = {0.1, 0.2, 0.9}, kFnHi[3] = {1, 0.8, 0};
const char* const kMeshFn = "<< /FunctionType 2 /Domain [0 1] /C0 [0.1 0.2 0.9] /C1 [1 0.8 0] /N 1 >>";

std::string LinearTable() {
    std::string t;
    for (int k = 0; k < 256; ++k)
        for (int c = 0; c < 3; ++c)
            t += static_cast<char>(ToByte(kFnLo[c] + k / 255.0 * (kFnHi[c] - kFnLo[c])));
    return t;
}

std::string Stream(const std::string& dict, const std::string& data) {
    return "<< " + dict + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Renders the bundle ourselves and the PDF (page resources and extra
// objects from number 5 on) by both readers, then applies the fidelity rule.
void Judge(const char* label, const std::string& content, const RenderBundle& bundle,
           const std::string& resources, const std::vector<std::string>& extra) {
    const std::string rgb = zorva::RenderPageToRGB(content, kPageW, kPageH, kOutW, kOutH, bundle);
    ASSERT_EQ(rgb.size(), static_cast<size_t>(kOutW) * kOutH * 3) << label;
    testsupport::TempDir dir;
    const std::string path = dir.Path("shading.pdf");
    testsupport::WriteFile(path, pagefidelity::OnePage(kPageW, kPageH, content, resources, extra));
    testsupport::ExpectMeetsReaders(label, path, kDpi, testsupport::PictureFromRgb(kOutW, kOutH, rgb));
}

RShading Ramp(int type, std::vector<double> coords) {
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = type;
    s.Coords = std::move(coords);
    return s;
}

std::string Numbers(const std::vector<double>& v) {
    std::string s;
    char buf[32];
    for (double d : v) {
        std::snprintf(buf, sizeof buf, "%s%g", s.empty() ? "" : " ", d);
        s += buf;
    }
    return s;
}

TEST(RenderShading, AxialAndRadialMeetTheReaders) {
    struct Case {
        const char* label;
        std::string content;
        int type;
        std::vector<double> coords;
        bool stitched;  // colours from the stitching table, else red to blue
        const char* extend;
    };
    const Case cases[] = {
        {"axial, extended", "/Sh0 sh", 2, {30, 10, 114, 70}, true, "[true true]"},
        // Without /Extend nothing shows beyond the ends; the clip keeps the
        // painting between them.
        {"axial, not extended", "43.2 0 57.6 96 re W n /Sh0 sh", 2, {30, 48, 114, 48}, true, "[false false]"},
        {"radial, concentric, unit space",
         "q 60 0 0 60 72 48 cm /Sh0 sh Q",
         3,
         {0, 0, 0.2, 0, 0, 1},
         false,
         "[true true]"},
        {"radial, two centres, unit space",
         "q 40 0 0 40 72 48 cm /Sh0 sh Q",
         3,
         {-0.4, 0.2, 0.1, 0, 0, 1.2},
         true,
         "[true true]"},
        {"radial, two centres, sheared",
         "q 30 10 -5 35 72 48 cm /Sh0 sh Q",
         3,
         {0.3, -0.2, 0.2, 0, 0, 1.3},
         false,
         "[true true]"},
        // Nothing beyond an end that does not extend, without a clip.
        {"axial, neither end extended", "/Sh0 sh", 2, {30, 10, 114, 70}, true, "[false false]"},
        {"axial, start extended only", "/Sh0 sh", 2, {30, 10, 114, 70}, true, "[true false]"},
        {"radial, two centres, not extended",
         "q 40 0 0 40 72 48 cm /Sh0 sh Q",
         3,
         {-0.4, 0.2, 0.1, 0, 0, 1.2},
         true,
         "[false false]"},
        {"radial, concentric, end extended only",
         "q 30 0 0 30 72 48 cm /Sh0 sh Q",
         3,
         {0, 0, 0.4, 0, 0, 1},
         false,
         "[false true]"},
    };
    for (const Case& c : cases) {
        RenderBundle bundle;
        RShading s = Ramp(c.type, c.coords);
        s.Color0 = {1, 0, 0};
        s.Color1 = {0, 0, 1};
        if (c.stitched) s.Ramp = StitchTable();
        s.ExtendStart = std::strncmp(c.extend, "[true", 5) == 0;
        s.ExtendEnd = std::strstr(c.extend, "true]") != nullptr;
        bundle.Shadings.push_back(s);
        const std::string fn =
            c.stitched ? kStitchFn : "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >>";
        const std::string shading = "<< /ShadingType " + std::to_string(c.type) +
                                    " /ColorSpace /DeviceRGB /Coords [" + Numbers(c.coords) + "] /Function " +
                                    fn + " /Extend " + c.extend + " >>";
        Judge(c.label, c.content, bundle, "/Shading << /Sh0 5 0 R >>", {shading});
    }
}

TEST(RenderShading, ShadingPatternFillAndStroke) {
    RenderBundle bundle;
    RShading s = Ramp(2, {0, 0, 60, 0});
    s.Ramp = StitchTable();
    bundle.Shadings.push_back(s);
    zorva::RPattern p;
    p.Name = "P0";
    p.PatternType = 2;
    p.Matrix = {1, 0.5, -0.5, 1, 20, 10};
    p.ShadingIndex = 0;
    bundle.Patterns.push_back(p);
    const std::string content =
        "/Pattern cs /P0 scn 10 10 60 60 re f /Pattern CS /P0 SCN 9 w 85 15 m 135 85 l 90 80 l S";
    const std::string shading =
        std::string("<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 60 0] /Function ") + kStitchFn +
        " /Extend [true true] >>";
    Judge("shading pattern fill and stroke", content, bundle, "/Pattern << /P0 5 0 R >>",
          {"<< /PatternType 2 /Matrix [1 0.5 -0.5 1 20 10] /Shading 6 0 R >>", shading});
}

using zorva::test::BitWriter;

struct MeshSpec {
    int bits;       // per coordinate and per component
    bool function;  // one component t through kMeshFn, else RGB
};

struct Vtx {
    double x, y, t;  // t in [0, 1]: the colour parameter
};

// The colour of parameter t without a function: a ramp from teal to orange.
void PutColour(BitWriter& w, const MeshSpec& m, double t) {
    const double max = std::ldexp(1.0, m.bits) - 1;
    if (m.function) {
        w.Put(static_cast<uint64_t>(std::lround(t * max)), m.bits);
        return;
    }
    const double rgb[3] = {0.1 + 0.8 * t, 0.6 - 0.3 * t, 0.7 - 0.6 * t};
    for (double c : rgb) w.Put(static_cast<uint64_t>(std::lround(c * max)), m.bits);
}

void PutPoint(BitWriter& w, const MeshSpec& m, double x, double y) {
    const double max = std::ldexp(1.0, m.bits) - 1;
    w.Put(static_cast<uint64_t>(std::lround(x / kPageW * max)), m.bits);
    w.Put(static_cast<uint64_t>(std::lround(y / kPageH * max)), m.bits);
}

std::vector<double> MeshDecode(const MeshSpec& m) {
    std::vector<double> d = {0, kPageW, 0, kPageH};
    for (int i = 0; i < (m.function ? 1 : 3); ++i) {
        d.push_back(0);
        d.push_back(1);
    }
    return d;
}

std::string MeshData(int type, const MeshSpec& m) {
    BitWriter w;
    const int flagBits = 8;
    if (type == 4) {
        const Vtx v[] = {{10, 10, 0}, {130, 20, 0.5}, {40, 88, 1}, {134, 86, 0.2}, {70, 50, 0.8}};
        const int flags[] = {0, 0, 0, 1, 2};
        for (int i = 0; i < 5; ++i) {
            w.Put(static_cast<uint64_t>(flags[i]), flagBits);
            PutPoint(w, m, v[i].x, v[i].y);
            PutColour(w, m, v[i].t);
            w.Align();
        }
    } else if (type == 5) {
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 4; ++c) {
                const double x = 12 + c * 40 + (r == 1 ? 8 : 0), y = 8 + r * 38 + (c == 2 ? 6 : 0);
                PutPoint(w, m, x, y);
                PutColour(w, m, ((r * 4 + c) * 5 % 12) / 11.0);
                w.Align();
            }
    } else {
        // A patch with bulging sides, then one that reuses its right edge.
        const double border[12][2] = {{12, 10}, {30, 30}, {50, 2},  {70, 12}, {80, 40}, {60, 60},
                                      {72, 86}, {50, 70}, {30, 94}, {10, 84}, {24, 60}, {4, 34}};
        const double inner[4][2] = {{30, 30}, {55, 35}, {50, 60}, {25, 55}};
        w.Put(0, flagBits);
        for (const auto& p : border) PutPoint(w, m, p[0], p[1]);
        if (type == 7)
            for (const auto& p : inner) PutPoint(w, m, p[0], p[1]);
        for (double t : {0.0, 0.4, 1.0, 0.7}) PutColour(w, m, t);
        w.Align();
        // Flag 2: the new patch starts on the previous points 6 to 9.
        const double more[8][2] = {{100, 94}, {120, 80}, {140, 90}, {130, 60},
                                   {136, 30}, {110, 0},  {100, 20}, {80, 4}};
        const double inner2[4][2] = {{60, 60}, {80, 60}, {100, 40}, {90, 20}};
        w.Put(2, flagBits);
        for (const auto& p : more) PutPoint(w, m, p[0], p[1]);
        if (type == 7)
            for (const auto& p : inner2) PutPoint(w, m, p[0], p[1]);
        for (double t : {0.1, 0.9}) PutColour(w, m, t);
        w.Align();
    }
    return w.bytes;
}

TEST(RenderShading, MeshesMeetTheReaders) {
    for (int type : {4, 5, 6, 7})
        for (const MeshSpec& m :
             {MeshSpec{8, false}, MeshSpec{16, false}, MeshSpec{8, true}, MeshSpec{16, true}}) {
            RShading s;
            s.Name = "Sh0";
            s.ShadingType = type;
            s.MeshData = MeshData(type, m);
            s.BitsPerCoordinate = m.bits;
            s.BitsPerComponent = m.bits;
            s.BitsPerFlag = type == 5 ? 0 : 8;
            s.VerticesPerRow = type == 5 ? 4 : 0;
            s.MeshDecode = MeshDecode(m);
            s.ValuesPerVertex = m.function ? 1 : 3;
            s.HasFunction = m.function;
            if (m.function) s.Ramp = LinearTable();
            RenderBundle bundle;
            bundle.Shadings.push_back(s);

            std::string dict = "/ShadingType " + std::to_string(type) +
                               " /ColorSpace /DeviceRGB /BitsPerCoordinate " + std::to_string(m.bits) +
                               " /BitsPerComponent " + std::to_string(m.bits) +
                               (type == 5 ? " /VerticesPerRow 4" : " /BitsPerFlag 8") + " /Decode [" +
                               Numbers(s.MeshDecode) + "]";
            if (m.function) dict += std::string(" /Function ") + kMeshFn;
            const std::string label = "mesh type " + std::to_string(type) + ", " + std::to_string(m.bits) +
                                      " bits" + (m.function ? ", function" : "");
            Judge(label.c_str(), "/Sh0 sh", bundle, "/Shading << /Sh0 5 0 R >>", {Stream(dict, s.MeshData)});
        }
}

// Exact checks on a 30 x 30 point page rendered one pixel per point.
constexpr int kSide = 30;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb At(const std::string& rgb, int x, int row) {
    const size_t i = (static_cast<size_t>(row) * kSide + static_cast<size_t>(x)) * 3;
    return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2])};
}

std::string RenderSmall(const std::string& content, const RenderBundle& bundle) {
    return zorva::RenderPageToRGB(content, kSide, kSide, kSide, kSide, bundle);
}

// The small page with shading s painted by sh.
std::string PaintedAlone(const RShading& s) {
    RenderBundle bundle;
    bundle.Shadings.push_back(s);
    return RenderSmall("/Sh0 sh", bundle);
}

// A lattice of 2 x 2 vertices over the whole page, 8-bit, in the given
// components (one value per component, the same at every vertex).
RShading Lattice(const std::vector<int>& comps) {
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = 5;
    s.BitsPerCoordinate = 8;
    s.BitsPerComponent = 8;
    s.VerticesPerRow = 2;
    s.ValuesPerVertex = static_cast<int32_t>(comps.size());
    s.MeshDecode = {0, kSide, 0, kSide};
    for (size_t i = 0; i < comps.size(); ++i) {
        s.MeshDecode.push_back(0);
        s.MeshDecode.push_back(1);
    }
    BitWriter w;
    for (int y : {0, 255})
        for (int x : {0, 255}) {
            w.Put(static_cast<uint64_t>(x), 8);
            w.Put(static_cast<uint64_t>(y), 8);
            for (int c : comps) w.Put(static_cast<uint64_t>(c), 8);
        }
    s.MeshData = w.bytes;
    return s;
}

TEST(RenderShading, ExactColours) {
    const Rgb white{255, 255, 255};
    struct Case {
        const char* label;
        RShading shading;
        const char* content;
        int x, row;
        Rgb want;
    };
    RShading axial = Ramp(2, {10, 0, 20, 0});
    axial.Color0 = {1, 0.5, 0};
    axial.Color1 = {0, 0, 1};
    RShading flat = Ramp(2, {15, 15, 15, 15});
    flat.Color0 = {0.2, 0.4, 0.6};
    flat.Color1 = {1, 1, 1};
    RShading tabled = axial;
    tabled.Ramp.assign(768, '\x40');
    RShading shortTable = axial;
    shortTable.Ramp.assign(767, '\x40');
    RShading noCoords = Ramp(2, {10, 0, 20});
    RShading twoCoords = Ramp(2, {10, 0});
    RShading radialFour = Ramp(3, {15, 15, 5, 15});
    // A function-based shading is not drawn, whatever its coordinates.
    RShading functionBased = axial;
    functionBased.ShadingType = 1;
    RShading unextended = axial;
    unextended.ExtendStart = unextended.ExtendEnd = false;
    RShading startOnly = axial;
    startOnly.ExtendEnd = false;
    RShading radial = Ramp(3, {15, 15, 5, 15, 15, 10});
    radial.Color0 = {1, 0, 0};
    radial.Color1 = {0, 1, 0};
    RShading radialUnextended = radial;
    radialUnextended.ExtendStart = radialUnextended.ExtendEnd = false;
    RShading grey = Lattice({0});
    RShading black = Lattice({0, 0, 0, 255});
    RShading cyan = Lattice({255, 0, 0, 0});
    RShading rgb = Lattice({255, 128, 0});
    RShading bits3 = Lattice({0});
    bits3.BitsPerComponent = 3;
    RShading shortDecode = Lattice({0, 0, 0});
    shortDecode.MeshDecode.pop_back();
    RShading wide = Lattice({0});
    wide.MeshData.pop_back();  // the second row cannot be completed
    const Case cases[] = {
        {"before the axis", axial, "/Sh0 sh", 3, 15, {255, 128, 0}},
        {"after the axis", axial, "/Sh0 sh", 26, 15, {0, 0, 255}},
        {"flat axis", flat, "/Sh0 sh", 27, 3, {51, 102, 153}},
        {"table of 768 bytes", tabled, "/Sh0 sh", 26, 15, {64, 64, 64}},
        {"table of 767 bytes", shortTable, "/Sh0 sh", 26, 15, {0, 0, 255}},
        {"too few coordinates", noCoords, "/Sh0 sh", 26, 15, white},
        {"two coordinates", twoCoords, "/Sh0 sh", 15, 15, white},
        {"radial with four coordinates", radialFour, "/Sh0 sh", 15, 15, white},
        {"function-based", functionBased, "/Sh0 sh", 15, 15, white},
        {"before an axis not extended", unextended, "/Sh0 sh", 3, 15, white},
        {"after an axis not extended", unextended, "/Sh0 sh", 26, 15, white},
        // Sub-pixel centres at t = 0.4167, 0.45 and 0.4833, averaged.
        {"on an axis not extended", unextended, "/Sh0 sh", 14, 15, {140, 70, 114}},
        {"before an axis extended at the start", startOnly, "/Sh0 sh", 3, 15, {255, 128, 0}},
        {"after an axis extended at the start", startOnly, "/Sh0 sh", 26, 15, white},
        {"inside the first circle, not extended", radialUnextended, "/Sh0 sh", 15, 15, white},
        {"outside the last circle, not extended", radialUnextended, "/Sh0 sh", 1, 1, white},
        {"inside the first circle", radial, "/Sh0 sh", 15, 15, {255, 0, 0}},
        {"outside the last circle", radial, "/Sh0 sh", 1, 1, {0, 255, 0}},
        {"clip keeps the shading in", axial, "0 0 5 30 re W n /Sh0 sh", 26, 15, white},
        {"grey vertices", grey, "/Sh0 sh", 15, 15, {0, 0, 0}},
        {"CMYK 0 0 0 1", black, "/Sh0 sh", 15, 15, {0, 0, 0}},
        {"CMYK 1 0 0 0", cyan, "/Sh0 sh", 15, 15, {0, 255, 255}},
        {"RGB vertices", rgb, "/Sh0 sh", 15, 15, {255, 128, 0}},
        {"3 bits per component", bits3, "/Sh0 sh", 15, 15, white},
        {"Decode one value short", shortDecode, "/Sh0 sh", 15, 15, white},
        {"incomplete second row", wide, "/Sh0 sh", 15, 15, white},
    };
    for (const Case& c : cases) {
        RenderBundle bundle;
        bundle.Shadings.push_back(c.shading);
        const std::string out = RenderSmall(c.content, bundle);
        ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3) << c.label;
        EXPECT_EQ(At(out, c.x, c.row), c.want) << c.label;
    }
}

// The colour of a two-colour ramp at sub-pixel centre (sx + 0.5, sy + 0.5)
// of the small page (3 sub-pixels per point, y from the top), by the
// shading formulas; false where the ramp paints nothing.
bool RampSample(const RShading& s, int sx, int sy, int rgb[3]) {
    const double x = (sx + 0.5) / 3, y = kSide - (sy + 0.5) / 3;
    const std::vector<double>& c = s.Coords;
    auto reaches = [&](double v) { return (v >= 0 || s.ExtendStart) && (v <= 1 || s.ExtendEnd); };
    double t = 0;
    if (s.ShadingType == 2) {
        const double dx = c[2] - c[0], dy = c[3] - c[1];
        t = ((x - c[0]) * dx + (y - c[1]) * dy) / (dx * dx + dy * dy);
        if (!reaches(t)) return false;
    } else {
        // The greatest s of the circles through the point whose radius is
        // not negative and that the ramp reaches.
        const double px = x - c[0], py = y - c[1], dx = c[3] - c[0], dy = c[4] - c[1], dr = c[5] - c[2];
        const double a = dx * dx + dy * dy - dr * dr, b = px * dx + py * dy + c[2] * dr;
        const double disc = b * b - a * (px * px + py * py - c[2] * c[2]);
        if (disc < 0) return false;
        const double roots[2] = {(b + std::sqrt(disc)) / a, (b - std::sqrt(disc)) / a};
        bool found = false;
        for (double root : {std::fmax(roots[0], roots[1]), std::fmin(roots[0], roots[1])})
            if (!found && c[2] + root * dr >= 0 && reaches(root)) {
                t = root;
                found = true;
            }
        if (!found) return false;
    }
    t = std::fmin(1, std::fmax(0, t));
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<int>(std::nearbyint(std::fmin(1, std::fmax(0, s.Color0[k] * (1 - t) + s.Color1[k] * t)) * 255));
    return true;
}

TEST(RenderShading, TwoColourRampsAverageEverySample) {
    // Ramps rising less than a level per sub-pixel, so that many pixels
    // hold one colour and many straddle a step: a pixel painted whole is the
    // mean of its nine samples' colours, truncated, wherever the renderer
    // finds it without visiting them. The same page in bands of rows is the
    // whole page, byte for byte.
    const struct {
        const char* label;
        int type;
        std::vector<double> coords;
        bool extendStart, extendEnd;
    } cases[] = {
        {"axial, not extended", 2, {3, 5, 27, 22}, false, false},
        {"circles apart, extended", 3, {8, 10, 2, 20, 18, 6}, true, true},
        {"circles apart, not extended", 3, {9, 20, 1, 19, 12, 9}, false, false},
        {"nested circles, not extended", 3, {14, 15, 1, 15, 15, 12}, false, false},
        {"concentric, extended at the end", 3, {15, 15, 3, 15, 15, 13}, false, true},
    };
    for (const auto& c : cases) {
        RShading s = Ramp(c.type, c.coords);
        s.Color0 = {0.40, 0.10, 0.90};
        s.Color1 = {0.46, 0.21, 0.83};
        s.ExtendStart = c.extendStart;
        s.ExtendEnd = c.extendEnd;
        const std::string out = PaintedAlone(s);
        ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3) << c.label;
        int whole = 0;
        for (int row = 0; row < kSide; ++row)
            for (int x = 0; x < kSide; ++x) {
                int sum[3] = {0, 0, 0}, painted = 0;
                for (int k = 0; k < 9; ++k) {
                    int rgb[3];
                    if (!RampSample(s, 3 * x + k % 3, 3 * row + k / 3, rgb)) continue;
                    ++painted;
                    for (int i = 0; i < 3; ++i) sum[i] += rgb[i];
                }
                if (painted != 9) continue;
                ++whole;
                ASSERT_EQ(At(out, x, row), (Rgb{sum[0] / 9, sum[1] / 9, sum[2] / 9})) << c.label << " pixel " << x
                                                                                        << "," << row;
            }
        EXPECT_GT(whole, 100) << c.label;

        RenderBundle bundle;
        bundle.Shadings.push_back(s);
        std::string banded;
        zorva::RenderOptions o;
        o.bandFullH = kSide;
        for (int y = 0; y < kSide; y += 7) {
            o.bandY = y;
            banded += zorva::RenderPageToRGB("/Sh0 sh", kSide, kSide, kSide, std::min(7, kSide - y), bundle, o);
        }
        EXPECT_TRUE(banded == out) << c.label;
    }
}

TEST(RenderShading, StreamRules) {
    const Rgb white{255, 255, 255};
    // Free-form triangles over the page, grey 0: a first flag of 1 draws
    // nothing until a flag-0 triangle is read; the flags of its second and
    // third records are skipped.
    auto freeForm = [](const std::vector<int>& flags, const std::vector<std::array<int, 2>>& pts) {
        RShading s;
        s.Name = "Sh0";
        s.ShadingType = 4;
        s.BitsPerCoordinate = 8;
        s.BitsPerComponent = 8;
        s.BitsPerFlag = 8;
        s.ValuesPerVertex = 1;
        s.MeshDecode = {0, kSide, 0, kSide, 0, 1};
        BitWriter w;
        for (size_t i = 0; i < flags.size(); ++i) {
            w.Put(static_cast<uint64_t>(flags[i]), 8);
            w.Put(static_cast<uint64_t>(pts[i][0]), 8);
            w.Put(static_cast<uint64_t>(pts[i][1]), 8);
            w.Put(0, 8);
        }
        s.MeshData = w.bytes;
        return s;
    };
    // Page points x, y = v * 30 / 255; (0, 0) is the bottom-left corner.
    struct Case {
        const char* label;
        RShading shading;
        int x, row;
        Rgb want;
    };
    const Case cases[] = {
        {"flag 1 first", freeForm({1, 1}, {{0, 0}, {255, 255}}), 15, 15, white},
        {"flag 1 first, then a triangle",
         freeForm({1, 0, 7, 9}, {{0, 0}, {0, 0}, {255, 0}, {0, 255}}),
         5,
         25,
         {0, 0, 0}},
        {"flag 2 extends the triangle",
         freeForm({0, 0, 0, 2}, {{0, 0}, {255, 0}, {0, 255}, {255, 255}}),
         8,
         3,
         {0, 0, 0}},
        {"unknown flag drops the vertex", freeForm({0, 0, 0, 3}, {{0, 0}, {255, 0}, {0, 255}, {255, 255}}), 8,
         3, white},
    };
    for (const Case& c : cases) {
        RenderBundle bundle;
        bundle.Shadings.push_back(c.shading);
        const std::string out = RenderSmall("/Sh0 sh", bundle);
        ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3) << c.label;
        EXPECT_EQ(At(out, c.x, c.row), c.want) << c.label;
    }

    // A Coons stream that starts with flag 2 paints nothing.
    RShading coons;
    coons.Name = "Sh0";
    coons.ShadingType = 6;
    coons.BitsPerCoordinate = 8;
    coons.BitsPerComponent = 8;
    coons.BitsPerFlag = 8;
    coons.ValuesPerVertex = 1;
    coons.MeshDecode = {0, kSide, 0, kSide, 0, 1};
    BitWriter w;
    w.Put(2, 8);
    for (int i = 0; i < 8; ++i) w.Put(static_cast<uint64_t>(i * 30), 16);
    for (int i = 0; i < 2; ++i) w.Put(0, 8);
    coons.MeshData = w.bytes;
    RenderBundle bundle;
    bundle.Shadings.push_back(coons);
    const std::string out = RenderSmall("/Sh0 sh", bundle);
    for (int row = 0; row < kSide; row += 7)
        for (int x = 0; x < kSide; x += 7) EXPECT_EQ(At(out, x, row), white) << x << "," << row;
}

TEST(RenderShading, SharedEdgesPaintOnce) {
    // Two triangles of one lattice cell share its diagonal: at half alpha a
    // sub-pixel painted twice would come out darker than its neighbours.
    RenderBundle bundle;
    bundle.Shadings.push_back(Lattice({0}));
    zorva::RGState half;
    half.Name = "Half";
    half.FillAlpha = 0.5;
    half.StrokeAlpha = 0.5;
    half.BlendMode = 1;
    bundle.GStates.push_back(half);
    const std::string out = RenderSmall("/Half gs /Sh0 sh", bundle);
    ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3);
    const Rgb first = At(out, 1, 1);
    EXPECT_NE(first, (Rgb{255, 255, 255}));
    for (int row = 1; row < kSide - 1; ++row)
        for (int x = 1; x < kSide - 1; ++x) ASSERT_EQ(At(out, x, row), first) << x << "," << row;
}

TEST(RenderShading, WideTrianglesPaintExactlyTheCentresInside) {
    // One free-form triangle over most of the page, its corners on pixel
    // centres so that edges run through further centres. A pixel is black
    // exactly when its centre is inside by the edge functions, or on an
    // edge that goes up or horizontally to the right; the expectation is
    // computed here in integers, in device half-pixels.
    struct Corner {
        int x, y;  // device, doubled: a centre (i + 0.5, j + 0.5) is (2i + 1, 2j + 1)
    };
    const Corner layouts[][3] = {{{5, 3}, {55, 21}, {17, 57}},
                                 {{3, 3}, {57, 3}, {3, 57}},
                                 {{57, 57}, {3, 31}, {41, 1}}};
    for (const auto& v : layouts) {
        // A grey free-form mesh, its coordinates in half points: a stored
        // value v decodes to v / 2.
        RShading s = Lattice({0});
        s.ShadingType = 4;
        s.BitsPerFlag = 8;
        s.MeshDecode = {0, 127.5, 0, 127.5, 0, 1};
        BitWriter w;
        for (const Corner& c : v) {
            w.Put(0, 8);
            w.Put(static_cast<uint64_t>(c.x), 8);
            w.Put(static_cast<uint64_t>(2 * kSide - c.y), 8);  // page y grows upward
            w.Put(0, 8);
        }
        s.MeshData = w.bytes;
        const std::string out = PaintedAlone(s);
        ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3);

        Corner a = v[0], b = v[1], c = v[2];
        const int64_t f = int64_t{b.x - a.x} * (c.y - a.y) - int64_t{b.y - a.y} * (c.x - a.x);
        if (f < 0) std::swap(b, c);
        auto edge = [](const Corner& from, const Corner& to, int px, int py) {
            return int64_t{to.x - from.x} * (py - from.y) - int64_t{px - from.x} * (to.y - from.y);
        };
        auto topLeft = [](const Corner& from, const Corner& to) {
            return to.y < from.y || (to.y == from.y && to.x > from.x);
        };
        const Corner order[3][2] = {{a, b}, {b, c}, {c, a}};
        int painted = 0;
        for (int row = 0; row < kSide; ++row)
            for (int x = 0; x < kSide; ++x) {
                bool inside = true;
                for (const auto& e : order) {
                    const int64_t value = edge(e[0], e[1], 2 * x + 1, 2 * row + 1);
                    if (value < 0 || (value == 0 && !topLeft(e[0], e[1]))) inside = false;
                }
                painted += inside ? 1 : 0;
                const Rgb want = inside ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
                ASSERT_EQ(At(out, x, row), want) << "corner " << v[0].x << "," << v[0].y << " pixel " << x << ","
                                                 << row;
            }
        EXPECT_GT(painted, 200);
    }
}

TEST(RenderShading, PatternsThatPaintNothing) {
    // A shading pattern over a function-based shading, a tiling pattern
    // without a cell and a pattern naming no shading leave the page white.
    const Rgb white{255, 255, 255};
    for (int variant = 1; variant < 4; ++variant) {
        RenderBundle bundle;
        RShading s = Ramp(variant == 1 ? 1 : 2, {0, 0, 30, 0});
        bundle.Shadings.push_back(s);
        zorva::RPattern p;
        p.Name = "P0";
        p.PatternType = variant == 2 ? 1 : 2;
        p.ShadingIndex = variant == 3 ? 5 : 0;
        bundle.Patterns.push_back(p);
        const std::string out = RenderSmall("/Pattern cs /P0 scn 0 0 30 30 re f", bundle);
        ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3) << variant;
        EXPECT_EQ(At(out, 15, 15), white) << variant;
    }
}

TEST(RenderShading, ThirtyTwoBitCoordinatesReachTheEnds) {
    // All ones decodes to the Decode maximum: the lattice covers the corner
    // pixel at the top right.
    RShading s = Lattice({0});
    s.BitsPerCoordinate = 32;
    BitWriter w;
    for (uint64_t y : {uint64_t{0}, uint64_t{0xFFFFFFFF}})
        for (uint64_t x : {uint64_t{0}, uint64_t{0xFFFFFFFF}}) {
            w.Put(x, 32);
            w.Put(y, 32);
            w.Put(0, 8);
        }
    s.MeshData = w.bytes;
    RenderBundle bundle;
    bundle.Shadings.push_back(s);
    const std::string out = RenderSmall("/Sh0 sh", bundle);
    ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3);
    EXPECT_EQ(At(out, kSide - 1, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(out, 0, kSide - 1), (Rgb{0, 0, 0}));
}

TEST(RenderShading, HostileMeshesEndQuietly) {
    // Scrambled streams with extreme Decode ranges and huge placements end
    // within the budget, without a crash.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return static_cast<char>(seed >> 16);
    };
    const double decodes[][2] = {{-1e300, 1e300}, {0, 30}, {-1e6, 1e6}};
    for (int type = 4; type <= 7; ++type)
        for (const auto& d : decodes)
            for (const char* content : {"/Sh0 sh", "1e5 0 0 1e5 0 0 cm /Sh0 sh"}) {
                RShading s;
                s.Name = "Sh0";
                s.ShadingType = type;
                s.BitsPerCoordinate = 16;
                s.BitsPerComponent = 8;
                s.BitsPerFlag = 2;
                s.VerticesPerRow = 3;
                s.ValuesPerVertex = 3;
                s.MeshDecode = {d[0], d[1], d[0], d[1], 0, 1, 0, 1, 0, 1};
                for (int i = 0; i < 20000; ++i) s.MeshData += next();
                if (type >= 6) s.MeshData[0] = 0;  // the first patch must start afresh
                RenderBundle bundle;
                bundle.Shadings.push_back(s);
                EXPECT_EQ(RenderSmall(content, bundle).size(), static_cast<size_t>(kSide) * kSide * 3)
                    << type;
            }
}

}  // namespace

namespace {

// Patch of side `side` page units from the origin, every point on a grid
// of thirds, 8-bit coordinates one unit per step, grey 0.
RShading SquarePatch(int type, int side) {
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = type;
    s.BitsPerCoordinate = 8;
    s.BitsPerComponent = 8;
    s.BitsPerFlag = 8;
    s.ValuesPerVertex = 1;
    s.MeshDecode = {0, 255, 0, 255, 0, 1};
    static constexpr int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                           {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    static constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    BitWriter w;
    w.Put(0, 8);
    auto point = [&](int row, int col) {
        w.Put(static_cast<uint64_t>(col * side / 3), 8);
        w.Put(static_cast<uint64_t>(row * side / 3), 8);
    };
    for (const auto& p : kBorder) point(p[0], p[1]);
    if (type == 7)
        for (const auto& p : kInner) point(p[0], p[1]);
    for (int i = 0; i < 4; ++i) w.Put(0, 8);
    s.MeshData = w.bytes;
    return s;
}

TEST(RenderShading, MeshGridsCountTheirTriangles) {
    // One sub-pixel per page unit: a patch B = max(w, h) / 3 sub-pixels
    // across is cut into 8 cells a side below B = 8, ceil(B) up to 64, two
    // triangles a cell; a lattice row of n vertices makes 2(n - 1) triangles
    // with the row before it.
    RShading lattice = Lattice({0});
    lattice.VerticesPerRow = 3;
    BitWriter w;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            w.Put(static_cast<uint64_t>(c * 100), 8);
            w.Put(static_cast<uint64_t>(r * 100), 8);
            w.Put(0, 8);
        }
    lattice.MeshData = w.bytes;
    struct Case {
        const char* label;
        RShading shading;
        int64_t triangles;
    };
    const Case cases[] = {
        {"lattice of 3 rows of 3", lattice, 8},
        {"Coons patch 30 sub-pixels wide", SquarePatch(6, 30), 200},
        {"tensor patch 30 sub-pixels wide", SquarePatch(7, 30), 200},
        {"Coons patch 6 sub-pixels wide", SquarePatch(6, 6), 128},
        {"Coons patch 240 sub-pixels wide", SquarePatch(6, 240), 2 * 64 * 64},
    };
    const zorva::Mat6 identity{1, 0, 0, 1, 0, 0};
    for (const Case& c : cases)
        EXPECT_EQ(zorva::PaintMeshOnSurface(c.shading, 300, 300, identity).triangles, c.triangles) << c.label;
}

TEST(RenderShading, PatchGridsChargeEachTriangleItsWholeCells) {
    // A 24-unit patch is cut into 8 x 8 cells of 3 units, its grid points
    // exact. Each triangle is charged the cells from the floor of its least
    // coordinate to the ceiling of its greatest: 4 x 4 when the points lie
    // on whole cells, 5 x 5 when moved off them by half a cell or by less
    // than the rasteriser's snapping step, either way.
    struct Case {
        const char* label;
        double offset;
        int64_t side;  // cells charged along each axis
    };
    const Case cases[] = {
        {"on whole cells", 0, 4},
        {"half a cell off", 0.5, 5},
        {"a 1024th of a cell after", 1.0 / 1024, 5},
        {"a 1024th of a cell before", -1.0 / 1024, 5},
    };
    for (const Case& c : cases)
        for (int type : {6, 7}) {
            // Device x = 10 + offset + u and y = 300 - (v + f) = 10 + offset
            // + (24 - v): both ranges whole cells plus the offset.
            const zorva::Mat6 m{1, 0, 0, 1, 10 + c.offset, 266 - c.offset};
            const zorva::MeshTally t = zorva::PaintMeshOnSurface(SquarePatch(type, 24), 300, 300, m);
            EXPECT_EQ(t.triangles, 128) << c.label << " type " << type;
            EXPECT_EQ(t.work, 128 * c.side * c.side) << c.label << " type " << type;
        }
}

// A free-form mesh of `count` triangles: one flag-0 triangle, then a strip
// of flag-1 vertices; 8-bit flags, coordinates and grey, one byte each.
RShading Strip(int64_t count, bool large) {
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = 4;
    s.BitsPerCoordinate = 8;
    s.BitsPerComponent = 8;
    s.BitsPerFlag = 8;
    s.ValuesPerVertex = 1;
    // Large ones span the 900 x 600 sub-pixels of a page at 150 dpi.
    s.MeshDecode = {0, large ? 3.0 * kOutW : 255, 0, large ? 3.0 * kOutH : 255, 0, 1};
    s.MeshData.reserve(static_cast<size_t>(count + 2) * 4);
    for (int64_t i = 0; i < count + 2; ++i) {
        // Small: a zigzag one unit high; large: corners of the whole page.
        const int x = large ? (i % 3 == 1 ? 255 : 0) : static_cast<int>((i / 2) % 250);
        const int y = large ? (i % 3 == 2 ? 255 : 0) : static_cast<int>(i % 2);
        s.MeshData += static_cast<char>(i < 3 ? 0 : 1);
        s.MeshData += static_cast<char>(x);
        s.MeshData += static_cast<char>(y);
        s.MeshData += static_cast<char>(i % 256);
    }
    return s;
}

TEST(RenderShading, MeshBudgetsStopHostileMeshes) {
    const zorva::Mat6 identity{1, 0, 0, 1, 0, 0};
    // 10 million tiny triangles on the 900 x 600 sub-pixels of a page at
    // 150 dpi: the triangle limit ends the stream once 8,000,000 have been
    // passed.
    const RShading tiny = Strip(10000000, false);
    const zorva::MeshTally many = zorva::PaintMeshOnSurface(tiny, 3 * kOutW, 3 * kOutH, identity);
    EXPECT_EQ(many.triangles, 8000001);
    RenderBundle bundle;
    bundle.Shadings.push_back(tiny);
    EXPECT_EQ(zorva::RenderPageToRGB("/Sh0 sh", kPageW, kPageH, kOutW, kOutH, bundle).size(),
              static_cast<size_t>(kOutW) * kOutH * 3);
    // Triangles over the whole surface: 128 visits per sub-pixel end them
    // after about 128 triangles.
    const int64_t budget = int64_t{3 * kOutW} * (3 * kOutH) * 128;
    const zorva::MeshTally large =
        zorva::PaintMeshOnSurface(Strip(1000, true), 3 * kOutW, 3 * kOutH, identity);
    EXPECT_LT(large.triangles, 300);
    EXPECT_GT(large.work, budget);
    EXPECT_LE(large.work, budget + int64_t{3 * kOutW + 1} * (3 * kOutH + 1));
}

TEST(RenderShading, TruncatedPatchStreamKeepsWhatItPainted) {
    // A black Coons patch over the page, then a second one cut off after
    // five points: the first stays painted, the rest of the data is lost.
    RShading s;
    s.Name = "Sh0";
    s.ShadingType = 6;
    s.BitsPerCoordinate = 8;
    s.BitsPerComponent = 8;
    s.BitsPerFlag = 8;
    s.ValuesPerVertex = 1;
    s.MeshDecode = {0, kSide, 0, kSide, 0, 1};
    static constexpr int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                           {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    BitWriter w;
    w.Put(0, 8);
    for (const auto& p : kBorder) {
        w.Put(static_cast<uint64_t>(p[1] * 85), 8);
        w.Put(static_cast<uint64_t>(p[0] * 85), 8);
    }
    for (int i = 0; i < 4; ++i) w.Put(0, 8);
    w.Put(0, 8);
    for (int i = 0; i < 10; ++i) w.Put(200, 8);
    s.MeshData = w.bytes;
    RenderBundle bundle;
    bundle.Shadings.push_back(s);
    const std::string out = RenderSmall("/Sh0 sh", bundle);
    ASSERT_EQ(out.size(), static_cast<size_t>(kSide) * kSide * 3);
    EXPECT_EQ(At(out, 15, 15), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(out, 2, 27), (Rgb{0, 0, 0}));
}

// A mesh stream's bytes from vertices of 16-bit coordinates over the page
// and 16-bit components; flags of 8 bits first when flagged.
std::string MeshBytes(const std::vector<std::vector<double>>& vertices, bool flagged) {
    BitWriter w;
    for (const auto& v : vertices) {
        if (flagged) w.Put(0, 8);
        w.Put(static_cast<uint64_t>(std::lround(v[0] / kPageW * 65535)), 16);
        w.Put(static_cast<uint64_t>(std::lround(v[1] / kPageH * 65535)), 16);
        for (size_t i = 2; i < v.size(); ++i) w.Put(static_cast<uint64_t>(std::lround(v[i] * 65535)), 16);
        w.Align();
    }
    return w.bytes;
}

TEST(RenderShading, ImportedSpotMeshesAndExtendsMeetTheReaders) {
    const std::string spot =
        "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        "/C1 [0.1 0.9 0.2 0] /N 1 >>]";
    // Its tint transform is object 6: red a, green b, blue 1 - a.
    const std::string duo = "[/DeviceN [/A /B] /DeviceRGB 6 0 R]";
    const std::string duoFn =
        Stream("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 1 index 1 exch sub }");
    const std::string head = "/BitsPerCoordinate 16 /BitsPerComponent 16 /Decode [0 144 0 96 ";
    // Two free-form triangles, one tint per vertex.
    const std::string freeForm = MeshBytes(
        {{10, 10, 0}, {130, 20, 1}, {40, 88, 0.5}, {134, 86, 0.2}, {130, 20, 1}, {40, 88, 0.5}}, true);
    // A lattice of 2 rows of 3, two tints per vertex.
    const std::string lattice = MeshBytes({{8, 8, 0, 1},
                                           {70, 12, 0.5, 0.5},
                                           {136, 8, 1, 0},
                                           {8, 88, 1, 1},
                                           {72, 80, 0, 0},
                                           {136, 88, 0.3, 0.9}},
                                          false);
    struct Case {
        const char* label;
        std::string shading;
    };
    const Case cases[] = {
        {"free-form mesh in a Separation space",
         Stream("/ShadingType 4 /ColorSpace " + spot + " /BitsPerFlag 8 " + head + "0 1]", freeForm)},
        {"free-form mesh in a Separation space with a function",
         Stream("/ShadingType 4 /ColorSpace " + spot + " /BitsPerFlag 8 " + head +
                    "0 1] /Function << /FunctionType 2 /Domain [0 1] /C0 [0.2] /C1 [1] /N 2 >>",
                freeForm)},
        {"lattice in a DeviceN space",
         Stream("/ShadingType 5 /ColorSpace " + duo + " /VerticesPerRow 3 " + head + "0 1 0 1]", lattice)},
        {"axial with the end extended only",
         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [40 20 100 70] /Function " +
             std::string(kStitchFn) + " /Extend [false true] >>"},
        {"radial with neither end extended",
         "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [60 40 5 80 50 40] /Function " +
             std::string(kStitchFn) + " >>"},
    };
    for (const Case& c : cases)
        pagefidelity::JudgeFile(
            c.label,
            pagefidelity::OnePage(kPageW, kPageH, "/Sh0 sh", "/Shading << /Sh0 5 0 R >>", {c.shading, duoFn}),
            kDpi);
}

// Vertices of 8-bit coordinates over the page and one 8-bit parameter,
// flags of 8 bits first when flagged, then trailing bytes as plotting
// packages leave them.
std::string ParamMeshBytes(const std::vector<std::vector<double>>& vertices, bool flagged, double tMax,
                           const std::string& trailing) {
    BitWriter w;
    for (const auto& v : vertices) {
        if (flagged) w.Put(static_cast<uint64_t>(v.size() > 3 ? v[3] : 0), 8);
        w.Put(static_cast<uint64_t>(std::lround(v[0] / kPageW * 255)), 8);
        w.Put(static_cast<uint64_t>(std::lround(v[1] / kPageH * 255)), 8);
        w.Put(static_cast<uint64_t>(std::lround(v[2] / tMax * 255)), 8);
        w.Align();
    }
    return w.bytes + trailing;
}

// A Coons patch over the page's rectangle x0..x1, y0..y1 with straight
// edges: flag 0, the 12 border points in stream order, then one 8-bit
// parameter per corner.
std::string ParamPatchBytes(double x0, double y0, double x1, double y1, const double t[4]) {
    static constexpr int kBorder[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                           {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    BitWriter w;
    w.Put(0, 8);
    for (const auto& p : kBorder) {
        w.Put(static_cast<uint64_t>(std::lround((x0 + (x1 - x0) * p[1] / 3) / kPageW * 255)), 8);
        w.Put(static_cast<uint64_t>(std::lround((y0 + (y1 - y0) * p[0] / 3) / kPageH * 255)), 8);
    }
    for (int i = 0; i < 4; ++i) w.Put(static_cast<uint64_t>(std::lround(t[i] * 255)), 8);
    return w.bytes;
}

// The vertex parameter of a mesh with a function is interpolated across
// each triangle or patch and only then looked up; interpolating the looked
// up colours instead loses the inner colours of a function that is not
// linear (the yellow in the middle of a red-yellow-blue ramp).
TEST(RenderShading, ParameterMeshesMeetTheReaders) {
    const std::string head = "/BitsPerCoordinate 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    const std::string tenFn =
        "<< /FunctionType 3 /Domain [0 10] /Bounds [4] /Encode [0 1 0 1] /Functions ["
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [1 1 0] /N 1 >> "
        "<< /FunctionType 2 /Domain [0 1] /C0 [1 1 0] /C1 [0 0 1] /N 1 >>] >>";
    // Two triangles whose corners run from one end of the function to the
    // other; the second shares the first's last two vertices (flag 1).
    const std::vector<std::vector<double>> tris = {{10, 10, 0}, {134, 14, 1}, {20, 86, 0.5}, {130, 90, 0, 1}};
    const std::vector<std::vector<double>> lattice = {{8, 8, 0},  {72, 8, 1},  {136, 8, 0},
                                                      {8, 88, 1}, {72, 88, 0}, {136, 88, 1}};
    auto scaled = [](std::vector<std::vector<double>> v, double k) {
        for (auto& e : v) e[2] *= k;
        return v;
    };
    const double corners[4] = {0, 1, 0, 1};
    const std::string sh = "/Sh0 sh", shRes = "/Shading << /Sh0 5 0 R >>";
    struct Case {
        const char* label;
        std::string content, resources;
        std::vector<std::string> objects;
    };
    const Case cases[] = {
        {"free-form mesh, parameter through a stitching function",
         sh,
         shRes,
         {Stream("/ShadingType 4 /BitsPerFlag 8 " + head + "/Decode [0 144 0 96 0 1] /Function " + kStitchFn,
                 ParamMeshBytes(tris, true, 1, ""))}},
        {"free-form mesh, parameter decoded to 0..10, trailing bytes",
         sh,
         shRes,
         {Stream("/ShadingType 4 /BitsPerFlag 8 " + head + "/Decode [0 144 0 96 0 10] /Function " + tenFn,
                 ParamMeshBytes(scaled(tris, 10), true, 10, "\n\n"))}},
        {"lattice, parameter through a stitching function, no flag bits",
         sh,
         shRes,
         {Stream(
             "/ShadingType 5 /VerticesPerRow 3 " + head + "/Decode [0 144 0 96 0 1] /Function " + kStitchFn,
             ParamMeshBytes(lattice, false, 1, ""))}},
        {"lattice, parameter decoded to 0..10",
         sh,
         shRes,
         {Stream("/ShadingType 5 /VerticesPerRow 3 " + head + "/Decode [0 144 0 96 0 10] /Function " + tenFn,
                 ParamMeshBytes(scaled(lattice, 10), false, 10, ""))}},
        {"lattice with a stray flag width, as a shading pattern",
         "/Pattern cs /P0 scn 4 4 136 88 re f",
         "/Pattern << /P0 5 0 R >>",
         {"<< /PatternType 2 /Shading 6 0 R >>",
          Stream("/ShadingType 5 /VerticesPerRow 3 /BitsPerFlag 16 " + head +
                     "/Decode [0 144 0 96 0 1] /Function " + kStitchFn,
                 ParamMeshBytes(lattice, false, 1, ""))}},
        {"Coons patch, parameter through a stitching function",
         sh,
         shRes,
         {Stream("/ShadingType 6 /BitsPerFlag 8 " + head + "/Decode [0 144 0 96 0 1] /Function " + kStitchFn,
                 ParamPatchBytes(10, 8, 134, 88, corners))}},
    };
    for (const Case& c : cases)
        pagefidelity::JudgeFile(
            c.label, pagefidelity::OnePage(kPageW, kPageH, c.content, c.resources, c.objects), kDpi);
}

// Radial shadings whose circles are equal, start from a point, touch or
// lie outside one another, with and without their ends extended: the
// parameter is the greatest whose circle is not inverted.
TEST(RenderShading, EdgeRadialsMeetTheReaders) {
    struct Case {
        const char* label;
        const char* coords;
        const char* extend;
    };
    const Case cases[] = {
        {"equal radii, not extended", "30 48 20 110 40 20", "[false false]"},
        {"zero first radius inside, extended", "60 40 0 72 48 40", "[true true]"},
        {"zero first radius outside, start extended", "20 20 0 90 50 30", "[true false]"},
        {"focus on the edge, extended", "112 48 0 72 48 40", "[true true]"},
        {"focus on the edge, not extended", "112 48 0 72 48 40", "[false false]"},
        {"larger first circle, end extended", "50 48 40 100 48 10", "[false true]"},
        {"first circle touching the second inside, extended", "92 48 10 72 48 30", "[true true]"},
        {"first circle touching the second inside, not extended", "92 48 10 72 48 30", "[false false]"},
        {"first circle outside the second, start extended", "20 48 10 100 48 30", "[true false]"},
    };
    for (const Case& c : cases) {
        const std::string shading = std::string("<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [") +
                                    c.coords + "] /Function " + kStitchFn + " /Extend " + c.extend + " >>";
        pagefidelity::JudgeFile(
            std::string("radial, ") + c.label,
            pagefidelity::OnePage(kPageW, kPageH, "/Sh0 sh", "/Shading << /Sh0 5 0 R >>", {shading}), kDpi);
    }
}

// Plotting programs draw each facet of a surface as a form XObject that
// fills a rectangle from a shading pattern of the form's own resources;
// the pattern space is the form's space where it is drawn.
TEST(RenderShading, ShadingPatternsOfFormsMeetTheReaders) {
    const std::string head = "/BitsPerCoordinate 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB ";
    const std::vector<std::vector<double>> tris = {{10, 10, 0}, {134, 14, 1}, {20, 86, 0.5}, {130, 90, 0, 1}};
    const std::string mesh =
        Stream("/ShadingType 4 /BitsPerFlag 8 " + head + "/Decode [0 144 0 96 0 1] /Function " + kStitchFn,
               ParamMeshBytes(tris, true, 1, ""));
    const std::string axial = "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 60 30] /Function " +
                              std::string(kStitchFn) + " /Extend [true true] >>";
    const std::string radial =
        "<< /ShadingType 3 /ColorSpace /DeviceRGB /Coords [20 20 4 30 20 25] /Function " +
        std::string(kStitchFn) + " /Extend [false true] >>";
    // The form (object 5) fills its box from its pattern P0 (object 6),
    // whose shading is object 7.
    auto form = [](const std::string& matrix, const std::string& box, const std::string& fill,
                   const std::string& resources) {
        const std::string content = "q /Pattern cs /P0 scn " + fill + " re f Q";
        return Stream("/Type /XObject /Subtype /Form /BBox [" + box + "] /Matrix [" + matrix +
                          "] /Resources << " + resources + " /Pattern << /P0 6 0 R >> >>",
                      content);
    };
    struct Case {
        const char* label;
        std::string content;
        std::vector<std::string> objects;
    };
    const Case cases[] = {
        {"free-form mesh with a function, pattern moved into the form",
         "q 0.5 0 0 0.5 40 20 cm /Fm0 Do Q",
         {form("1 0 0 1 0 0", "-10 -10 150 100", "-5 -5 150 100", "/ColorSpace << /Pattern /Pattern >>"),
          "<< /PatternType 2 /Matrix [1 0 0 1 -5 -5] /Shading 7 0 R >>", mesh}},
        {"axial, form scaled and turned by its matrix",
         "/Fm0 Do",
         {form("1.5 0.5 -0.5 1.5 50 10", "0 0 60 30", "0 0 60 30", ""),
          "<< /PatternType 2 /Matrix [1 0 0 1 0 0] /Shading 7 0 R >>", axial}},
        {"radial, form drawn twice at two places",
         "q 1 0 0 1 10 10 cm /Fm0 Do Q q 1 0 0 1 80 30 cm /Fm0 Do Q",
         {form("1 0 0 1 0 0", "0 0 50 40", "0 0 50 40", ""),
          "<< /PatternType 2 /Matrix [1 0 0 1 0 0] /Shading 7 0 R >>", radial}},
    };
    for (const Case& c : cases)
        pagefidelity::JudgeFile(
            c.label, pagefidelity::OnePage(kPageW, kPageH, c.content, "/XObject << /Fm0 5 0 R >>", c.objects),
            kDpi);
}

}  // namespace
