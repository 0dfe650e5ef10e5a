// Transparency groups and soft masks in the page renderer, judged on exact
// bytes: a 30 x 30 point page rendered one pixel per point, so output pixel
// (x, row) covers page x..x+1 and 29-row..30-row. Expected values follow
// from the compositing formulas: a colour byte mixed at alpha a is
// RoundHalfEven(source * a + destination * (1 - a)).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "document/graphics_resources.h"
#include "render/assembly/build_render_resources.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"
#include "support/doc_access.h"
#include "zorva.h"

namespace {

using zorva::RenderBundle;
using zorva::RForm;
using zorva::RGState;

constexpr int kSide = 30;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

Rgb At(const std::string& rgb, int width, int x, int row) {
    const size_t i = (static_cast<size_t>(row) * width + static_cast<size_t>(x)) * 3;
    return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]), static_cast<uint8_t>(rgb[i + 2])};
}

RForm Form(const char* name, std::string content, bool isolated = false, bool knockout = false,
           std::array<double, 4> bbox = {0, 0, 30, 30}) {
    RForm f;
    f.Name = name;
    f.Content = std::move(content);
    f.BBox = bbox;
    f.IsGroup = true;
    f.Isolated = isolated;
    f.Knockout = knockout;
    return f;
}

RGState State(const char* name, double fillAlpha = 1, int32_t blend = 1) {
    RGState g;
    g.Name = name;
    g.FillAlpha = fillAlpha;
    g.StrokeAlpha = fillAlpha;
    g.BlendMode = blend;
    return g;
}

RGState Mask(const char* name, std::string content, bool luminosity,
             std::array<uint8_t, 3> backdrop = {0, 0, 0}, std::array<double, 4> bbox = {0, 0, 30, 30}) {
    RGState g = State(name);
    g.SoftMaskLuminosity = luminosity;
    g.SoftMaskContent = std::move(content);
    g.SoftMaskBackdrop = backdrop;
    g.SoftMaskBBox = bbox;
    return g;
}

// A filled circle of radius 10 around (15, 15).
const char* const kCircle =
    "0 g 25 15 m 25 20.523 20.523 25 15 25 c 9.477 25 5 20.523 5 15 c 5 9.477 9.477 5 15 5 c "
    "20.523 5 25 9.477 25 15 c f";

std::string InverseTable() {
    std::string t(256, '\0');
    for (int v = 0; v < 256; ++v) t[static_cast<size_t>(v)] = static_cast<char>(255 - v);
    return t;
}

RenderBundle Bundle() {
    RenderBundle b;
    b.GStates.push_back(State("A", 0.5));
    b.GStates.push_back(State("M", 1, 12));
    b.GStates.push_back(Mask("S", kCircle, false));
    b.GStates.push_back(Mask("L0", "1 g 10 10 10 10 re f", true, {0, 0, 0}));
    b.GStates.push_back(Mask("L1", "1 g 10 10 10 10 re f", true, {255, 255, 255}));
    RGState inverse = Mask("LI", "1 g 10 10 10 10 re f", true, {0, 0, 0});
    inverse.SoftMaskTransfer = InverseTable();
    b.GStates.push_back(inverse);
    // The box is empty across, so it restricts nothing.
    b.GStates.push_back(Mask("E", "0 g 0 0 30 30 re f", false, {0, 0, 0}, {5, 0, 5, 30}));
    // States that name only some entries: a blend mode alone, /SMask /None
    // alone.
    RGState blendOnly = State("Bo", 1, 12);
    blendOnly.SetsFillAlpha = blendOnly.SetsStrokeAlpha = false;
    b.GStates.push_back(blendOnly);
    RGState noMask = State("Z");
    noMask.SetsFillAlpha = noMask.SetsStrokeAlpha = noMask.SetsBlendMode = false;
    noMask.ClearsSoftMask = true;
    b.GStates.push_back(noMask);
    b.Forms.push_back(Form("G", "0 g 0 0 10 10 re f"));
    b.Forms.push_back(Form("I", "0 g 0 0 10 10 re f", true));
    b.Forms.push_back(Form("K", "/A gs 1 0 0 rg 0 0 20 20 re f 0 0 1 rg 10 10 20 20 re f", false, true));
    b.Forms.push_back(Form("N", "0.5 g 0 0 10 10 re f"));
    // Five groups inside each other, each drawn at alpha 0.5.
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "C" + std::to_string(i);
        b.Forms.push_back(
            Form(name.c_str(),
                 i < 5 ? "/A gs /C" + std::to_string(i + 1) + " Do" : std::string("/A gs 0 g 0 0 10 10 re f"),
                 true));
    }
    return b;
}

struct Probe {
    int x, row;
    Rgb want;
};

struct GroupCase {
    const char* label;
    const char* content;
    std::vector<Probe> probes;
};

TEST(RenderGroup, GroupsAndSoftMasksCompositeAsOneObject) {
    const Rgb white{255, 255, 255};
    const GroupCase cases[] = {
        // Black at the group's alpha 0.5 over white: RoundHalfEven(127.5).
        {"group at half alpha", "/A gs /G Do", {{5, 25, {128, 128, 128}}, {20, 5, white}}},
        // Nothing makes the group visible as a group: it runs inline.
        {"group at full alpha", "/G Do", {{5, 25, {0, 0, 0}}, {20, 5, white}}},
        // Inside the knockout group the blue square replaces the red one where
        // they overlap: blue at half over white; red alone keeps its half.
        {"knockout",
         "/K Do",
         {{15, 14, {128, 128, 255}}, {5, 25, {255, 128, 128}}, {25, 5, {128, 128, 255}}}},
        // An isolated group leaves what it does not paint as it was.
        {"isolated over green",
         "0 1 0 rg 0 0 30 30 re f /A gs /I Do",
         {{20, 5, {0, 255, 0}}, {5, 25, {0, 128, 0}}}},
        // Multiply of grey 128 with the group's grey 128 gives 64 where the
        // group paints; elsewhere the page keeps its own pixels, grey or white.
        {"non-isolated multiply",
         "0.5 g 0 0 30 20 re f /M gs /N Do",
         {{5, 25, {64, 64, 64}}, {20, 15, {128, 128, 128}}, {20, 5, white}}},
        {"non-isolated multiply over white", "/M gs /N Do", {{5, 25, {128, 128, 128}}, {20, 5, white}}},
        // Later fills show only inside the mask's circle.
        {"alpha mask circle",
         "/S gs 1 0 0 rg 0 0 30 30 re f",
         {{15, 14, {255, 0, 0}}, {1, 1, white}, {28, 28, white}, {15, 7, {255, 0, 0}}}},
        {"luminosity mask, black backdrop",
         "/L0 gs 0 0 1 rg 0 0 30 30 re f",
         {{15, 14, {0, 0, 255}}, {3, 3, white}, {25, 25, white}}},
        {"luminosity mask, white backdrop",
         "/L1 gs 0 0 1 rg 0 0 30 30 re f",
         {{15, 14, {0, 0, 255}}, {3, 3, {0, 0, 255}}, {25, 25, {0, 0, 255}}}},
        {"inverting transfer",
         "/LI gs 0 0 1 rg 0 0 30 30 re f",
         {{15, 14, white}, {3, 3, {0, 0, 255}}, {25, 25, {0, 0, 255}}}},
        {"mask with an empty box",
         "/E gs 1 0 0 rg 0 0 30 30 re f",
         {{2, 2, {255, 0, 0}}, {27, 27, {255, 0, 0}}}},
        // A state naming only the blend mode keeps the alpha set before it:
        // black multiplied over white at 0.5.
        {"blend mode alone", "/A gs /Bo gs 0 g 0 0 30 30 re f", {{15, 15, {128, 128, 128}}}},
        // /SMask /None ends the circle's mask.
        {"mask ended", "/S gs /Z gs 1 0 0 rg 0 0 30 30 re f", {{1, 1, {255, 0, 0}}, {15, 14, {255, 0, 0}}}},
        // Four groups composite at 0.5 each; the fifth, too deep, runs inline
        // and its fill adds the fifth 0.5: 255 * (1 - 0.5^5) = 247.03.
        {"five deep", "/A gs /C1 Do", {{5, 25, {247, 247, 247}}, {20, 5, white}}},
    };
    const RenderBundle bundle = Bundle();
    for (const GroupCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string rgb = zorva::RenderPageToRGB(c.content, kSide, kSide, kSide, kSide, bundle);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(kSide) * kSide * 3);
        for (const Probe& p : c.probes) EXPECT_EQ(At(rgb, kSide, p.x, p.row), p.want) << p.x << "," << p.row;
    }

    // Under every blend mode, what a non-isolated group does not paint keeps
    // the page's pixels, grey and white alike.
    for (int32_t mode = 1; mode <= 16; ++mode) {
        SCOPED_TRACE(mode);
        RenderBundle b = bundle;
        b.GStates.push_back(State("Bm", 1, mode));
        const std::string rgb =
            zorva::RenderPageToRGB("0.5 g 0 0 30 20 re f /Bm gs /N Do", kSide, kSide, kSide, kSide, b);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(kSide) * kSide * 3);
        EXPECT_EQ(At(rgb, kSide, 20, 15), (Rgb{128, 128, 128}));
        EXPECT_EQ(At(rgb, kSide, 20, 5), white);
    }

    // A tile of a 60 x 60 page masks the same pixels as the whole page: the
    // tile is page x 20..50, y 0..30, rows 30..59 of the whole picture.
    RenderBundle tiled;
    tiled.GStates.push_back(Mask("T", "0 g 0 0 60 60 re f", false, {0, 0, 0}, {10, 10, 40, 40}));
    const std::string paint = "/T gs 1 0 0 rg 0 0 60 60 re f";
    const std::string whole = zorva::RenderPageToRGB(paint, 60, 60, 60, 60, tiled);
    zorva::RenderPageFrame frame;
    frame.scale = 1;
    frame.x = 20;
    frame.y = 0;
    frame.fullHeight = 60;
    zorva::RenderOptions options;
    options.frame = &frame;
    const std::string tile = zorva::RenderPageToRGB(paint, 60, 60, 30, 30, tiled, options);
    ASSERT_EQ(whole.size(), 60u * 60 * 3);
    ASSERT_EQ(tile.size(), 30u * 30 * 3);
    int differ = 0;
    for (int row = 0; row < 30; ++row)
        for (int x = 0; x < 30; ++x)
            if (!(At(tile, 30, x, row) == At(whole, 60, x + 20, row + 30))) ++differ;
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(At(whole, 60, 25, 35), (Rgb{255, 0, 0}));  // inside the box
    EXPECT_EQ(At(whole, 60, 5, 35), (Rgb{255, 255, 255}));
}

// Contents that nest without end: each must render and stop.
TEST(RenderGroup, HostileNestingEnds) {
    RenderBundle chain;
    chain.GStates.push_back(State("A", 0.5));
    chain.GStates.push_back(Mask("S", kCircle, false));
    // A thousand group forms, each drawing the next at alpha 0.5.
    for (int i = 0; i < 1000; ++i)
        chain.Forms.push_back(Form(("F" + std::to_string(i)).c_str(),
                                   "/A gs 0 g 0 0 2 2 re f /F" + std::to_string(i + 1) + " Do", i % 2 == 0,
                                   false, {0, 0, 612, 792}));
    // A group that draws itself.
    chain.Forms.push_back(Form("Self", "/A gs 0 g 0 0 10 10 re f /Self Do"));
    std::string deepQ = "/S gs ";
    for (int i = 0; i < 10000; ++i) deepQ += "q ";
    deepQ += "0 g 0 0 30 30 re f";
    for (int i = 0; i < 10000; ++i) deepQ += " Q";
    const struct {
        const char* label;
        std::string content;
        int x, row;
        Rgb want;
        bool cornerPainted;  // the first fill, at page 0..2, shows
    } cases[] = {
        {"chain", "/A gs /F0 Do", 20, 5, {255, 255, 255}, true},
        {"self", "/A gs /Self Do", 20, 5, {255, 255, 255}, true},
        {"deep q under a mask", deepQ, 15, 14, {0, 0, 0}, false},
        {"deep q outside the mask", deepQ, 1, 1, {255, 255, 255}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string rgb = zorva::RenderPageToRGB(c.content, kSide, kSide, kSide, kSide, chain);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(kSide) * kSide * 3);
        EXPECT_EQ(At(rgb, kSide, c.x, c.row), c.want);
        if (c.cornerPainted) {
            EXPECT_NE(At(rgb, kSide, 0, 29), (Rgb{255, 255, 255}));
        }
    }

    // The chain over a Letter page at 150 dpi, in a child process whose
    // peak memory is reported: nested passes hold 4 bytes per sub-pixel of
    // the page each.
    fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string rgb = zorva::RenderPageToRGB("/A gs /F0 Do", 612, 792, 1275, 1650, chain);
        _exit(rgb.size() == size_t{1275} * 1650 * 3 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    std::printf("[ figures  ] 1000-deep group chain on Letter at 150 dpi: peak RSS %ld MB\n",
                usage.ru_maxrss / 1024);
}

// The document's own soft masks and groups in the bundle: a mask state
// carries its template's content, box, matrix, mask type and backdrop, and
// a group template answers its group flags.
class AuthoredTransparency : public testsupport::WithDoc<testsupport::PageTest> {};

TEST_F(AuthoredTransparency, MasksAndGroupFlagsReachTheBundle) {
    const double box[4] = {0, 0, 30, 30};
    const double matrix[6] = {2, 0, 0, 2, 5, 6};
    const int32_t plain = pdfBeginTemplateEx(pdf, box, matrix);
    ASSERT_GT(plain, 0);
    pdfRectangle(pdf, ZORVA_FILL, 10, 10, 10, 10);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    const int32_t group = pdfBeginTransparencyGroup(pdf, 1, 1, ZORVA_CS_DEVICE_RGB, 1, 2, 40, 50);
    ASSERT_GT(group, 0);
    pdfRectangle(pdf, ZORVA_FILL, 10, 10, 10, 10);
    ASSERT_EQ(pdfEndTemplate(pdf), -1);
    const int32_t luminosity = pdfCreateSoftMask(pdf, plain, ZORVA_SOFTMASK_LUMINOSITY, 0x0000FFu);  // red
    const int32_t alpha = pdfCreateSoftMask(pdf, group, ZORVA_SOFTMASK_ALPHA, 0);
    ASSERT_GT(luminosity, 0);
    ASSERT_GT(alpha, 0);
    ZorvaExtGState none;
    pdfInitExtGState(&none);
    none.softMaskNone = 1;
    ASSERT_GT(pdfCreateExtGState(pdf, &none), 0);

    const zorva::RenderBundle b = zorva::BuildRenderResources(&Doc());
    ASSERT_EQ(b.GStates.size(), 3u);
    const RGState& lum = b.GStates[0];
    EXPECT_TRUE(lum.SoftMaskLuminosity);
    EXPECT_NE(lum.SoftMaskContent.find("re"), std::string::npos);
    EXPECT_EQ(lum.SoftMaskBBox, (std::array<double, 4>{0, 0, 30, 30}));
    EXPECT_EQ(lum.SoftMaskMatrix, (zorva::RMatrix{2, 0, 0, 2, 5, 6}));
    EXPECT_EQ(lum.SoftMaskBackdrop, (std::array<uint8_t, 3>{255, 0, 0}));
    const RGState& al = b.GStates[1];
    EXPECT_FALSE(al.SoftMaskLuminosity);
    EXPECT_NE(al.SoftMaskContent.find("re"), std::string::npos);
    EXPECT_EQ(al.SoftMaskBBox, (std::array<double, 4>{1, 2, 40, 50}));
    EXPECT_EQ(al.SoftMaskMatrix, zorva::kRIdentity);
    EXPECT_TRUE(b.GStates[2].SoftMaskContent.empty());  // /SMask /None

    const zorva::GraphicsResources& res = Doc().Part<zorva::GraphicsResources>();
    bool isolated = true, knockout = true;
    EXPECT_FALSE(res.GetRenderTemplateGroupH(res.FindTemplateH(plain), isolated, knockout));
    EXPECT_FALSE(isolated);
    EXPECT_FALSE(knockout);
    EXPECT_TRUE(res.GetRenderTemplateGroupH(res.FindTemplateH(group), isolated, knockout));
    EXPECT_TRUE(isolated);
    EXPECT_TRUE(knockout);
    EXPECT_FALSE(res.GetRenderTemplateGroupH(-1, isolated, knockout));
}

}  // namespace
