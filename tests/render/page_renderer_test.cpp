// The page renderer judged against two independent readers (mutool draw and
// pdftoppm) on generated pages, and against the colour formulas and sample
// rules it promises.
#include "render/page_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;
using zorva::RenderBundle;
using zorva::RenderOptions;
using zorva::RenderPageToRGB;

// kOutW and kOutH depend on these: 216 * 150 / 72 = 450 and 144 * 150 / 72 = 300. Change one and
// the others must follow, or the pictures no longer line up pixel for pixel.
constexpr double kPageW = 216;  // 450 x 300 pixels at 150 dpi
constexpr double kPageH = 144;
constexpr int kDpi = 150;
constexpr int kOutW = 450;
constexpr int kOutH = 300;

// A one-page file whose page shows content with the given resources.
std::string PagePdf(const std::string& content, const std::string& resources = "",
                    const std::vector<std::string>& extra = {}) {
    // The order of the bodies fixes the object numbers that the strings refer to: catalog 1, page
    // tree 2, page 3, content 4. The casts to int keep decimals out of the MediaBox, so the page
    // size has to be a whole number.
    std::vector<std::string> bodies = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(static_cast<int>(kPageW)) + " " +
            std::to_string(static_cast<int>(kPageH)) + "] /Contents 4 0 R /Resources << " + resources +
            " >> >>",
        testsupport::StreamObj("", content),
    };
    // Extra bodies follow the content stream, so the first one is object 5, the number a resource
    // string has to use for it.
    bodies.insert(bodies.end(), extra.begin(), extra.end());
    return testsupport::BuildPdf(bodies);
}

// The renderer gets the bare content string and the bundle, never the PDF file. Names such as
// /Half must therefore be described twice, in the bundle for this call and in the resource string
// for the readers.
Picture Ours(const std::string& content, const RenderBundle& bundle, int w = kOutW, int h = kOutH) {
    return testsupport::PictureFromRgb(w, h, RenderPageToRGB(content, kPageW, kPageH, w, h, bundle));
}

struct Px {
    int r, g, b;
};

// Pixels are stored row by row, three bytes each, with row 0 at the top. Nothing checks x and y,
// so the caller must stay inside the picture.
Px At(const Picture& p, int x, int y) {
    const size_t i = (static_cast<size_t>(y) * p.width + x) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

zorva::RGState Gs(const std::string& name, double fill, double stroke, int blend) {
    zorva::RGState g;
    g.Name = name;
    g.FillAlpha = fill;
    g.StrokeAlpha = stroke;
    g.BlendMode = blend;
    return g;
}

// ExtGState resources for the same states as Bundle() holds.
const char* kExtGStates =
    "/ExtGState << /Half << /ca 0.5 /CA 0.5 >> /Third << /CA 0.35 >> /Mul << /BM /Multiply >> "
    "/Scr << /BM /Screen >> /Dif << /BM /Difference >> /Lum << /BM /Luminosity >> "
    "/Dark << /BM /Darken >> /Lig << /BM /Lighten >> /Hue << /BM /Hue >> /HalfScr << /ca 0.5 /BM /Screen >> >>";

// The names and values must stay in step with kExtGStates, or the two sides draw different pages.
// An alpha that the resource string leaves out is 1 here, as with the fill of Third, and blend
// number 1 stands where the string has no /BM.
RenderBundle Bundle() {
    RenderBundle b;
    b.GStates = {Gs("Half", 0.5, 0.5, 1), Gs("Third", 1, 0.35, 1), Gs("Mul", 1, 1, 12),
                 Gs("Scr", 1, 1, 15),     Gs("Dif", 1, 1, 6),      Gs("Lum", 1, 1, 11),
                 Gs("Dark", 1, 1, 5),     Gs("Lig", 1, 1, 10),     Gs("Hue", 1, 1, 9),
                 Gs("HalfScr", 0.5, 1, 15)};
    return b;
}

struct PageCase {
    const char* what;
    std::string content;
};

// Each page meets the fidelity rule against mutool draw -N, with pdftoppm as
// the measure of how far two good readers differ.
TEST(PageRendererOracle, GeneratedPagesMatchTheReaders) {
    // Content is in page units with the origin at the lower left. In the translucent polyline the
    // segments overlap at the joins, so painting them one by one would leave darker spots there.
    // The clip that hides everything is a two-point path, which encloses no area, so nothing of
    // the rectangle may show.
    const std::vector<PageCase> cases = {
        {"filled rectangles", "1 0 0 rg 20 20 80 60 re f 0 0 1 rg 60 50 120 70 re f"},
        {"stroked polygon with joins", "0 0.5 0 RG 6 w 20 20 m 100 120 l 180 30 l 200 100 l S"},
        {"closed stroke with bevel and round joins",
         "8 w 2 j 20 20 m 90 20 l 55 120 l s 1 j 120 20 m 190 20 l 155 120 l s"},
        {"curves filled and stroked",
         "0.2 g 30 30 m 30 150 190 -30 190 120 c 100 140 30 100 y h f "
         "1 0 0 RG 3 w 20 70 m 80 140 v 200 10 l S"},
        {"nested save and restore",
         "q 1 0 0 rg q 0 0 1 rg 10 10 50 50 re f Q 70 10 50 50 re f Q 130 10 50 50 re f"},
        {"rotation by the matrix", "q 0.866 0.5 -0.5 0.866 108 30 cm 0 0.6 0 rg -40 -10 80 60 re f Q"},
        {"quarter-turned matrix with thick strokes",
         "q 0 1 -1 0 200 10 cm 10 w 0 0 1 RG 10 20 m 120 20 l S Q"},
        {"dotted round-cap line", "[0 6] 0 d 1 J 3 w 20 70 m 196 70 l S"},
        {"dashed square caps and miter joins", "[12 6] 3 d 2 J 0 j 4 w 20 20 m 100 120 l 180 20 l S"},
        {"translucent polyline", "/Third gs 0 0 1 RG 12 w 20 20 m 100 120 l 130 20 l 200 110 l S"},
        {"grey levels", "0.25 g 10 10 60 120 re f 0.5 g 80 10 60 120 re f 0.75 g 150 10 60 120 re f"},
        {"fill alpha", "0 0 1 rg 20 20 120 80 re f /Half gs 1 0 0 rg 80 40 120 80 re f"},
        {"blend modes",
         "0.2 0.6 0.9 rg 10 10 196 124 re f /Mul gs 0.9 0.5 0.1 rg 20 20 40 100 re f /Scr gs 70 20 40 100 re "
         "f "
         "/Dif gs 120 20 40 100 re f /Lum gs 0.3 0.3 0.3 rg 170 20 30 100 re f"},
        // Each mode crosses two painted bands, the empty page between them
        // and, at the top, a band painted at half alpha.
        {"blend modes over empty areas",
         "0.94 0.78 0.16 rg 10 10 196 36 re f 0.16 0.35 0.78 rg 10 56 196 30 re f "
         "q /Half gs 0.8 0.1 0.4 rg 10 104 196 30 re f Q "
         "/Mul gs 0.78 0.24 0.47 rg 16 4 20 136 re f /Scr gs 0.78 0.35 0.47 rg 40 4 20 136 re f "
         "/Dif gs 0.78 0.47 0.47 rg 64 4 20 136 re f /Lum gs 0.2 0.5 0.8 rg 88 4 20 136 re f "
         "/Dark gs 0.78 0.59 0.47 rg 112 4 20 136 re f /Lig gs 0.3 0.7 0.47 rg 136 4 20 136 re f "
         "/Hue gs 0.9 0.2 0.1 rg 160 4 20 136 re f /HalfScr gs 0.1 0.6 0.3 rg 184 4 20 136 re f"},
        {"triangle clip", "q 20 20 m 196 20 l 108 130 l h W n 0 0.5 1 rg 0 0 216 144 re f Q"},
        {"clip that hides everything", "q 50 50 m 150 50 l W n 1 0 0 rg 0 0 216 144 re f Q"},
        {"nonzero and even-odd", "20 20 80 80 re 50 50 80 80 re f 120 20 80 80 re 150 50 40 40 re f*"},
    };
    const RenderBundle bundle = Bundle();
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string file = dir.Path("page.pdf");
        testsupport::WriteFile(file, PagePdf(c.content, kExtGStates));
        Picture mutool, poppler;
        // A reader that cannot draw the page ends the whole test, since there is nothing to
        // compare with. A failed fidelity check below is only recorded, and the loop goes on to
        // the next page.
        ASSERT_TRUE(testsupport::RenderPageMutool(file, 1, kDpi, mutool));
        ASSERT_TRUE(testsupport::RenderPagePoppler(file, 1, kDpi, poppler));
        const Picture ours = Ours(c.content, bundle);
        std::string why;
        EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << why;
    }
}

// Patch colours that the readers convert by their own colour management are
// judged against the renderer's formulas; only the shapes go to mutool.
TEST(PageRendererOracle, DeviceCmykSeparationAndDeviceNPatches) {
    // Clamps to 0..1 and then rounds halves to the even number, so 0.5 gives 127.5 and then 128.
    auto byte = [](double v) {
        return static_cast<int>(std::nearbyint(std::fmin(1, std::fmax(0, v)) * 255));
    };
    RenderBundle bundle;
    // Separation "Spot": tint t to CMYK (0, t, 0, 0), resolved as a table.
    zorva::RColorSpace sep;
    sep.Name = "Spot";
    sep.Kind = 1;
    sep.InComps = 1;
    // Each of the 256 entries is an RGB triple, found by the tint scaled to 0..255. CMYK (0, t, 0,
    // 0) leaves red and blue full and lowers green: entry 128 is (255, 127, 255).
    for (int i = 0; i < 256; ++i) {
        sep.Lookup += static_cast<char>(255);
        sep.Lookup += static_cast<char>(byte(1 - i / 255.0));
        sep.Lookup += static_cast<char>(255);
    }
    bundle.ColorSpaces.push_back(sep);
    // DeviceN "Two": tints (a, b) through a function to CMYK (a, 0, 0, a/2)
    // by its first input.
    std::shared_ptr<const zorva::PdfFunction> fn =
        zorva::PdfFunction::NewType2({0, 1}, {0, 0, 0, 0}, {1, 0, 0, 0.5}, 1);
    zorva::RColorSpace dn;
    dn.Name = "Two";
    dn.Kind = 2;
    dn.InComps = 2;
    dn.OutComps = 4;
    // TintFn is a bare pointer, so the function must outlive each use of the bundle. The shared
    // pointer fn lives to the end of the test and sees to that.
    dn.TintFn = fn.get();
    bundle.ColorSpaces.push_back(dn);
    bundle.TintFunctions.push_back(fn);

    const std::string content =
        "0.1 0.2 0.3 0.4 k 10 10 60 60 re f "
        "/Spot cs 0.5 scn 80 10 60 60 re f "
        "/Two cs 0.6 0.3 scn 150 10 60 60 re f "
        "0.5 0 0 0 K 8 w 10 120 m 200 120 l S";
    const std::string resources =
        "/ColorSpace << /Spot [/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] "
        "/C1 [0 1 0 0] /N 1 >>] /Two [/DeviceN [/A /B] /DeviceCMYK 5 0 R] >>";
    // For tints 0.6 and 0.3, pop drops 0.3, the roll brings the copy of 0.6 above the two zeros,
    // and the division leaves 0.6 0 0 0.3. That equals what the bundle's type 2 function makes of
    // 0.6 alone.
    const std::string program = "{ pop dup 0 0 3 -1 roll 2 div }";
    const std::string function =
        testsupport::StreamObj("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1 0 1]", program);
    const Picture ours = Ours(content, bundle);
    struct Patch {
        double x, y;  // page units
        Px want;
    };
    // Black scales what each ink leaves over. For (0.1, 0.2, 0.3, 0.4) red is 0.9 * 0.6 = 0.54,
    // which is byte 138.
    auto cmyk = [&](double c, double m, double y, double k) {
        return Px{byte((1 - c) * (1 - k)), byte((1 - m) * (1 - k)), byte((1 - y) * (1 - k))};
    };
    // 127.5 rounds to 128, so the expected green is 127. Computing it straight from 0.5 would give
    // 128 and miss the step through the table.
    const int spot = static_cast<int>(std::nearbyint(0.5 * 255));  // table index of tint 0.5
    const std::vector<Patch> patches = {
        {40, 40, cmyk(0.1, 0.2, 0.3, 0.4)},
        {110, 40, {255, byte(1 - spot / 255.0), 255}},
        {180, 40, cmyk(0.6, 0, 0, 0.3)},
        {100, 120, cmyk(0.5, 0, 0, 0)},
    };
    for (const Patch& p : patches) {
        // Page y runs upwards and pixel rows run downwards, hence the subtraction. Point (40, 40)
        // lands on pixel (83, 216), well inside its patch.
        const Px got =
            At(ours, static_cast<int>(p.x * kDpi / 72), static_cast<int>((kPageH - p.y) * kDpi / 72));
        EXPECT_EQ(got.r, p.want.r) << p.x << "," << p.y;
        EXPECT_EQ(got.g, p.want.g) << p.x << "," << p.y;
        EXPECT_EQ(got.b, p.want.b) << p.x << "," << p.y;
    }
    // Shapes: painted versus white, against mutool.
    testsupport::TempDir dir;
    const std::string file = dir.Path("page.pdf");
    testsupport::WriteFile(file, PagePdf(content, resources, {function}));
    Picture mutool;
    ASSERT_TRUE(testsupport::RenderPageMutool(file, 1, kDpi, mutool));
    // The loop below indexes both pictures by the size of ours, so the sizes must agree first.
    ASSERT_EQ(mutool.rgb.size(), ours.rgb.size());
    size_t differ = 0;
    for (size_t i = 0; i < ours.rgb.size(); i += 3) {
        // A pixel counts as painted when its channels average below 250. The palest colours here,
        // such as (128, 255, 255) with a sum of 638, stay clearly under the limit of 750.
        const bool a = ours.rgb[i] + ours.rgb[i + 1] + ours.rgb[i + 2] < 3 * 250;
        const bool b = mutool.rgb[i] + mutool.rgb[i + 1] + mutool.rgb[i + 2] < 3 * 250;
        differ += a != b;
    }
    // Only edge pixels may disagree.
    EXPECT_LT(differ, ours.rgb.size() / 3 / 100);
}

}  // namespace
