// Gradients, patterns, templates, transparency and spot colours drawn
// through the exports and judged by qpdf, pdftoppm, mutool and ghostscript.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Rgb;

// Packed colours: byte 0 red, byte 1 green, byte 2 blue.
constexpr uint32_t kRed = 0x0000FF, kBlue = 0xFF0000, kGreen = 0x00FF00, kYellow = 0x00FFFF,
                   kWhite = 0xFFFFFF, kBlack = 0;

struct Sample {
    // At 72 dpi a point is one pixel, but PDF y grows upwards while image rows count downwards, so
    // the test flips y. The point (5, 9) is read from column 5, row 190.
    double x, y;  // PDF point on a 200 x 200 page
    Rgb expected;
};

// draw runs on an open page, between pdfAppend and pdfEndPage in Save. A failed ASSERT inside it
// returns from the lambda only, so the page is still saved, checked and sampled.
struct PaintCase {
    const char* name;
    std::function<void(void*)> draw;
    std::vector<Sample> samples;
    // Largest difference allowed in each channel, bounds included, and shared by all samples of
    // the case.
    int tolerance;
};

// A state from pdfInitExtGState is written with /SMask /None. Clearing softMaskNone drops that
// entry, which the exact dictionary comparison for GS1 and GS2 depends on.
ZorvaExtGState InitState() {
    ZorvaExtGState gs;
    pdfInitExtGState(&gs);
    gs.softMaskNone = 0;
    return gs;
}

// Paints with whatever colour, pattern or graphics state is current, so select those first. The
// size matches the page that Save sets up.
void FillPage(void* pdf) { pdfRectangle(pdf, 0, 0, 0, 200, 200); }

int32_t Hatch(void* pdf, int32_t style, uint32_t background) {
    return pdfCreateStdPattern(pdf, style, kBlack, background, 2, 20);
}

// Captures by value because the returned function runs long after this call has ended, when a test
// walks kCases. The default background 0xFFFFFFFF means none: the cell gets no fill and the white
// page shows between the lines.
std::function<void(void*)> HatchPage(int32_t style, uint32_t background = 0xFFFFFFFF) {
    return [=](void* p) {
        ASSERT_GT(Hatch(p, style, background), 0);
        // Handle 1 is the hatch just created, as each case starts with a new document.
        ASSERT_EQ(pdfApplyPattern(p, 1, 0, 0), -1);
        FillPage(p);
    };
}

// Expected pixels as red, green, blue. They are not interchangeable with the packed words above,
// where red is the low byte.
const Rgb kWhitePx{255, 255, 255}, kBlackPx{0, 0, 0}, kRedPx{255, 0, 0};

// Cells of the hatches are 20 x 20 with lines 2 wide through the cell.
const PaintCase kCases[] = {
    {"axial RGB",
     [](void* p) {
         // The axis runs from x = 50 to 150 and both ends are extended. The samples at 20 and 180
         // lie beyond the axis, so they would stay white without the extension. The middle, x =
         // 100, is half of each colour: 127.5, or 128.
         ASSERT_EQ(pdfCreateAxialShading(p, kRed, kBlue, 1, 1, 50, 100, 150, 100), 1);
         ASSERT_EQ(pdfApplyShading(p, 1), -1);
     },
     {{20, 100, {255, 0, 0}}, {180, 100, {0, 0, 255}}, {100, 100, {128, 0, 128}}},
     8},
    {"axial gray",
     [](void* p) {
         // Has to come before the shading is created, so that 0x00 and 0xFF are read as single
         // gray bytes instead of packed RGB.
         pdfSetColorSpace(p, 2);
         ASSERT_EQ(pdfCreateAxialShading(p, 0x00, 0xFF, 1, 1, 50, 100, 150, 100), 1);
         ASSERT_EQ(pdfApplyShading(p, 1), -1);
     },
     {{20, 100, {0, 0, 0}}, {180, 100, {255, 255, 255}}, {100, 100, {128, 128, 128}}},
     8},
    {"axial CMYK keeps black",
     [](void* p) {
         // White (no ink) to full black ink: the black byte is the fourth.
         pdfSetColorSpace(p, 1);
         // The axis is vertical here, from y = 50 to 150, so the samples move along y. At y = 100
         // the ink is half black, the 136 that the DeviceCMYK page also expects.
         ASSERT_EQ(pdfCreateAxialShading(p, 0, 0xFF000000, 1, 1, 100, 50, 100, 150), 1);
         ASSERT_EQ(pdfApplyShading(p, 1), -1);
     },
     // Renderers show full black ink a little lighter than 0 (see the colour-space test).
     {{100, 20, {255, 255, 255}}, {100, 180, {20, 20, 20}}, {100, 100, {136, 136, 136}}},
     25},
    {"radial RGB",
     [](void* p) {
         // Both circles share the centre (100, 100), with radii 0 and 80. The sample at (140, 100)
         // is 40 away, halfway between the colours. The one at (195, 195) is about 134 away and
         // gets its blue from the extension.
         ASSERT_EQ(pdfCreateRadialShading(p, kRed, kBlue, 1, 1, 100, 100, 0, 100, 100, 80), 1);
         ASSERT_EQ(pdfApplyShading(p, 1), -1);
     },
     {{100, 100, {255, 0, 0}}, {140, 100, {128, 0, 128}}, {195, 195, {0, 0, 255}}},
     10},
    {"coloured pattern",
     [](void* p) {
         const int32_t pt = pdfBeginPattern(p, 1, 0, 10, 10);
         ASSERT_EQ(pt, 1);
         pdfSetFillColor(p, kRed);
         // Fills the left half of a 10 x 10 cell, so what counts is x modulo 10: 2 is red and 7 is
         // bare paper. The point (52, 13) falls in another cell at offset (2, 3) and shows that
         // the cell repeats.
         pdfRectangle(p, 0, 0, 0, 5, 10);
         ASSERT_EQ(pdfEndPattern(p), -1);
         ASSERT_EQ(pdfApplyPattern(p, pt, 0, 0), -1);
         FillPage(p);
     },
     {{2, 100, kRedPx}, {7, 100, kWhitePx}, {52, 13, kRedPx}},
     3},
    {"uncoloured pattern in the applied colour",
     [](void* p) {
         // Paint type 2: the cell holds only a shape and sets no colour. The green arrives with
         // pdfApplyPattern, so the same cell could be painted in another colour.
         const int32_t pt = pdfBeginPattern(p, 2, 0, 10, 10);
         pdfRectangle(p, 0, 0, 0, 5, 10);
         ASSERT_EQ(pdfEndPattern(p), -1);
         ASSERT_EQ(pdfApplyPattern(p, pt, 0, kGreen), -1);
         FillPage(p);
     },
     {{2, 100, {0, 255, 0}}, {7, 100, kWhitePx}},
     3},
    {"hatch 0 horizontal on yellow", HatchPage(0, kYellow), {{5, 9, kBlackPx}, {5, 4, {255, 255, 0}}}, 30},
    {"hatch 1 vertical", HatchPage(1), {{10, 5, kBlackPx}, {5, 5, kWhitePx}}, 30},
    {"hatch 2 rising", HatchPage(2), {{5, 5, kBlackPx}, {15, 5, kWhitePx}}, 30},
    {"hatch 3 falling", HatchPage(3), {{5, 14, kBlackPx}, {5, 5, kWhitePx}}, 30},
    {"hatch 4 cross", HatchPage(4), {{5, 9, kBlackPx}, {10, 5, kBlackPx}, {5, 5, kWhitePx}}, 30},
    {"hatch 5 diagonal cross", HatchPage(5), {{5, 5, kBlackPx}, {5, 14, kBlackPx}, {10, 4, kWhitePx}}, 30},
    {"template own size and scaled",
     [](void* p) {
         const int32_t t = pdfBeginTemplate(p, 20, 20);
         pdfSetFillColor(p, kRed);
         pdfRectangle(p, 0, 0, 0, 20, 20);
         ASSERT_EQ(pdfEndTemplate(p), -1);
         // Width and height 0 keep the template's own 20 x 20, which covers 10 to 30. That makes
         // (35, 15) a miss.
         ASSERT_EQ(pdfPlaceTemplate(p, t, 10, 10, 0, 0), -1);
         // Scaled to 60 x 40, it covers x 100 to 160 and y 100 to 140, so (155, 135) is red and
         // (165, 145) is not.
         ASSERT_EQ(pdfPlaceTemplate(p, t, 100, 100, 60, 40), -1);
     },
     {{15, 15, kRedPx}, {35, 15, kWhitePx}, {155, 135, kRedPx}, {165, 145, kWhitePx}, {105, 105, kRedPx}},
     3},
    {"alpha 0.5 red on white",
     [](void* p) {
         ZorvaExtGState gs = InitState();
         // Half of red over white keeps red at 255 and leaves green and blue at 255 * 0.5, rounded
         // to 128.
         gs.fillAlpha = 0.5f;
         ASSERT_EQ(pdfSetExtGState(p, pdfCreateExtGState(p, &gs)), -1);
         pdfSetFillColor(p, kRed);
         FillPage(p);
     },
     {{100, 100, {255, 128, 128}}},
     3},
    {"multiply blue on yellow",
     [](void* p) {
         pdfSetFillColor(p, kYellow);
         // Painted before the blend state is set, so the yellow itself is not multiplied. It
         // covers x 0 to 100.
         pdfRectangle(p, 0, 0, 0, 100, 200);
         ZorvaExtGState gs = InitState();
         // Mode 12 is Multiply. In the overlap, x 50 to 100, yellow (255, 255, 0) times blue (0,
         // 0, 255) gives 0 in every channel. Over white paper the blue stays as it is.
         gs.blendMode = 12;
         ASSERT_EQ(pdfSetExtGState(p, pdfCreateExtGState(p, &gs)), -1);
         pdfSetFillColor(p, kBlue);
         pdfRectangle(p, 0, 50, 0, 150, 200);
     },
     {{75, 100, kBlackPx}, {25, 100, {255, 255, 0}}, {150, 100, {0, 0, 255}}},
     3},
    {"luminosity soft mask hides half",
     [](void* p) {
         // Gray group: white (visible) left half, the right half left to the black backdrop.
         const int32_t g = pdfBeginTransparencyGroup(p, 0, 0, 2, 0, 0, 200, 200);
         pdfSetFillColor(p, kWhite);
         pdfRectangle(p, 0, 0, 0, 100, 200);
         // Groups are captured like templates and closed by the same call. Until then, drawing
         // goes into the group and not onto the page.
         ASSERT_EQ(pdfEndTemplate(p), -1);
         // Type 1 takes the mask from the group's luminosity. The black backdrop gives the
         // unpainted right half a luminosity of 0, which hides whatever is drawn there.
         const int32_t mask = pdfCreateSoftMask(p, g, 1, kBlack);
         ASSERT_GT(mask, 0);
         // The soft mask is itself a graphics state handle, so it is selected like any other
         // state.
         ASSERT_EQ(pdfSetExtGState(p, mask), -1);
         pdfSetFillColor(p, kRed);
         // Spans x 20 to 180, so the sample at x = 150 lies inside the rectangle and is white only
         // because of the mask.
         pdfRectangle(p, 0, 20, 20, 160, 160);
     },
     {{50, 100, kRedPx}, {150, 100, kWhitePx}},
     3},
    {"transparency group placed at half alpha",
     [](void* p) {
         // Two overlapping greens inside an isolated group: the group is
         // composited once, so the overlap is no darker than the rest.
         const int32_t g = pdfBeginTransparencyGroup(p, 1, 0, 0, 0, 0, 200, 200);
         pdfSetFillColor(p, kGreen);
         pdfRectangle(p, 0, 0, 0, 120, 200);
         // Overlaps the first rectangle from x = 80 to 120. Blended one by one at half alpha, the
         // two would leave about (64, 255, 64) at x = 100 instead of (128, 255, 128).
         pdfRectangle(p, 0, 80, 0, 120, 200);
         ASSERT_EQ(pdfEndTemplate(p), -1);
         ZorvaExtGState gs = InitState();
         gs.fillAlpha = 0.5f;
         // Selected after the group is closed, so the alpha acts on the placed group and not on
         // the rectangles inside it.
         ASSERT_EQ(pdfSetExtGState(p, pdfCreateExtGState(p, &gs)), -1);
         ASSERT_EQ(pdfPlaceTemplate(p, g, 0, 0, 0, 0), -1);
     },
     {{40, 100, {128, 255, 128}}, {100, 100, {128, 255, 128}}},
     3},
    {"Separation in its alternate colour",
     [](void* p) {
         // The alternate colour 0x0080FF is red 255, green 128, blue 0, the expected pixel at full
         // tint.
         const int32_t cs = pdfCreateSeparationCS(p, "Orange", 0, 0, 0x0080FF);
         ASSERT_EQ(pdfSetExtFillColorSpace(p, cs), -1);
         ASSERT_EQ(pdfSetFillColor(p, 0xFF), -1);
         pdfRectangle(p, 0, 0, 0, 100, 200);
         // Tint 128 / 255 is about 0.502 of the way from white to the alternate: green 255 - 127 *
         // 0.502 = 191, blue 255 - 255 * 0.502 = 127.
         ASSERT_EQ(pdfSetFillColor(p, 0x80), -1);
         pdfRectangle(p, 0, 100, 0, 100, 200);
     },
     {{50, 100, {255, 128, 0}}, {150, 100, {255, 191, 127}}},
     3},
    {"DeviceN with attributes in its alternate colour",
     [](void* p) {
         const int32_t gold = pdfCreateSeparationCS(p, "Gold", 0, 0, 0x00D7FF);
         const char* names[] = {"Gold", "Cyan"};
         // The function finds Gold and Cyan on the stack, Cyan on top. It drops Cyan, turns Gold
         // into 1 - Gold and pushes 1 and 0.
         const int32_t dn = pdfCreateDeviceNColorSpace(p, names, 2, "{pop 1 exch sub 1 0}", 0);
         const char* spot[] = {"Gold"};
         const char* process[] = {"Cyan"};
         // Describes the Gold colorant with its own Separation space. The expected pixel is green,
         // not gold, so the colour must come from the tint function and not from this attribute.
         ASSERT_EQ(pdfAddDeviceNSeparations(p, dn, spot, &gold, 1), -1);
         ASSERT_EQ(pdfAddDeviceNProcessColorants(p, dn, process, 1, 1), -1);
         ASSERT_EQ(pdfSetExtFillColorSpace(p, dn), -1);
         ASSERT_EQ(pdfSetFillColor(p, 0x00FF), -1);  // Gold 1, Cyan 0: the function gives 0 1 0
         FillPage(p);
     },
     {{100, 100, {0, 255, 0}}},
     3},
};

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

// Writes a one-page document and returns its path. The checks are EXPECT because ASSERT needs a
// function that returns void.
std::string Save(const testsupport::TempDir& dir, const std::string& name,
                 const std::function<void(void*)>& draw) {
    const std::string path = dir.Path(name + ".pdf");
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    // Level 0 leaves the streams unfiltered, so their operators can be compared as text.
    pdfSetCompressionLevel(pdf, 0);
    // The page size is set before pdfAppend so that the page it opens is already 200 x 200.
    pdfSetPageWidth(pdf, 200);
    pdfSetPageHeight(pdf, 200);
    EXPECT_EQ(pdfAppend(pdf), -1);
    draw(pdf);
    pdfEndPage(pdf);
    EXPECT_EQ(pdfCloseFile(pdf), -1) << name;
    pdfDeletePDF(pdf);
    return path;
}

// Makes comparisons independent of the tool's line breaks and indentation: each run of blanks
// becomes one space, and none remain at either end. "<<\n  /CA 1\n>>\n" becomes "<< /CA 1 >>".
std::string Compact(std::string text) {
    std::string out;
    for (char c : text) {
        const bool blank = c == ' ' || c == '\n' || c == '\r' || c == '\t';
        if (blank && (out.empty() || out.back() == ' ')) continue;
        out.push_back(blank ? ' ' : c);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The object as mutool prints it, without its "n 0 obj" and "endobj" frame.
std::string Show(const std::string& path, const std::string& what) {
    std::string text = Compact(testsupport::RunTool({"mutool", "show", path, what}).output);
    const size_t obj = text.find(" 0 obj ");
    // " 0 obj " is 7 characters long, so "12 0 obj << ..." keeps everything from "<<". The limit
    // of 12 accepts the match only near the start, where the object header stands, and not inside
    // the content.
    if (obj != std::string::npos && obj < 12) text.erase(0, obj + 7);
    // Can be matched at the very end only because Compact has trimmed the trailing blanks.
    const std::string tail = " endobj";
    if (text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0)
        text.resize(text.size() - tail.size());
    return text;
}

TEST(GraphicsOracle, PaintedCasesRenderAtTheirSamplePixels) {
    testsupport::TempDir dir;
    for (const PaintCase& c : kCases) {
        // Every case reuses the same file name, so all checks on a case must finish before the
        // next one is saved.
        const std::string path = Save(dir, "case", c.draw);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << c.name << "\n" << report;
        const auto mu = testsupport::RunTool({"mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", path});
        EXPECT_EQ(mu.output.find("error"), std::string::npos) << c.name << "\n" << mu.output;
        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels)) << c.name;
        // The pixel index is computed from w and from x values meant for 200 columns, so a wrong
        // page width ends the test here.
        ASSERT_EQ(w, 200);
        for (const Sample& s : c.samples) {
            const int px = static_cast<int>(s.x), py = h - 1 - static_cast<int>(s.y);
            const Rgb got = pixels[static_cast<size_t>(py) * w + px];
            EXPECT_TRUE(Near(got, s.expected, c.tolerance))
                << c.name << " at " << s.x << "," << s.y << ": " << got.r << " " << got.g << " " << got.b
                << " expected " << s.expected.r << " " << s.expected.g << " " << s.expected.b;
        }
    }
}

// Resource names follow the handles, which count up in order of creation: GS1 to GS3, and Tpl2 for
// the form because the group is template 1. Adding or moving a call in the lambda changes the
// names looked up below.
TEST(GraphicsOracle, ObjectsCarryTheirEntriesInOrder) {
    testsupport::TempDir dir;
    const std::string path = Save(dir, "objects", [](void* p) {
        ZorvaExtGState unset = InitState();
        // The values from here to renderingIntent mean "not set" and keep their entries out of the
        // dictionary. Only /ca and /CA remain, as the GS1 check shows.
        unset.blendMode = 0;
        unset.flatness = unset.smoothness = -1;
        unset.fillOverprint = unset.strokeOverprint = unset.overprintMode = 2;
        unset.strokeAdjustment = unset.textKnockout = 2;
        unset.renderingIntent = 4;
        ASSERT_EQ(pdfSetExtGState(p, pdfCreateExtGState(p, &unset)), -1);  // GS1
        ZorvaExtGState multiply = unset;
        multiply.blendMode = 12;
        ASSERT_EQ(pdfSetExtGState(p, pdfCreateExtGState(p, &multiply)), -1);  // GS2
        const int32_t group = pdfBeginTransparencyGroup(p, 1, 0, 2, 0, 0, 50, 40);
        pdfRectangle(p, 0, 0, 0, 10, 10);
        ASSERT_EQ(pdfEndTemplate(p), -1);
        ASSERT_EQ(pdfSetExtGState(p, pdfCreateSoftMask(p, group, 1, kWhite)), -1);  // GS3
        // The extend flags 1 and 0 become /Extend [ true false ].
        ASSERT_EQ(pdfCreateAxialShading(p, kRed, kBlue, 1, 0, 10, 20, 30, 40), 1);
        ASSERT_EQ(pdfApplyShading(p, 1), -1);
        ASSERT_EQ(pdfCreateStdPattern(p, 4, kBlack, 0xFFFFFFFF, 0.5, 8), 1);
        ASSERT_EQ(pdfApplyPattern(p, 1, 0, 0), -1);
        const double box[] = {5, 5, 25, 45};
        const double matrix[] = {1, 0, 0, 1, 3, 4};
        const int32_t form = pdfBeginTemplateEx(p, box, matrix);
        ASSERT_EQ(pdfEndTemplate(p), -1);
        ASSERT_EQ(pdfPlaceTemplate(p, form, 0, 0, 0, 0), -1);
        ASSERT_EQ(pdfSetSeparationInfo(p, pdfCreateSeparationCS(p, "Spot", 1, 0, 0xFF000000)), -1);
    });
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const std::string res = "pages/1/Resources/";
    EXPECT_EQ(Show(path, res + "ExtGState/GS1"), "<< /Type /ExtGState /ca 1 /CA 1 >>");
    EXPECT_EQ(Show(path, res + "ExtGState/GS2"), "<< /Type /ExtGState /ca 1 /CA 1 /BM /Multiply >>");
    const std::string mask = Show(path, res + "ExtGState/GS3");
    // rfind with position 0 tests for a prefix. The text stops at /G because the group's object
    // number follows.
    EXPECT_EQ(mask.rfind("<< /Type /ExtGState /ca 1 /CA 1 /SMask << /Type /Mask /S /Luminosity /G ", 0), 0)
        << mask;
    // White in the group's gray space is the single component 1.
    EXPECT_NE(mask.find(" /BC [ 1 ] >> >>"), std::string::npos) << mask;
    EXPECT_EQ(Show(path, res + "ExtGState/GS3/SMask/G/Group"),
              "<< /Type /Group /S /Transparency /I true /CS /DeviceGray >>");
    EXPECT_EQ(Show(path, res + "Shading/SH1"),
              "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [ 10 20 30 40 ] /Function << /FunctionType 2 "
              "/Domain [ 0 1 ] /C0 [ 1 0 0 ] /C1 [ 0 0 1 ] /N 1 >> /Extend [ true false ] >>");
    const std::string hatch = Show(path, res + "Pattern/Pt1");
    EXPECT_NE(hatch.find("/BBox [ 0 0 8 8 ]"), std::string::npos) << hatch;
    EXPECT_NE(hatch.find("/Resources << >>"), std::string::npos) << hatch;
    // A cross in an 8 x 8 cell runs through the middle, at 4, in both directions. With no
    // background, the stream starts directly with the line width and stroke colour.
    EXPECT_NE(hatch.find("stream 0.5 w 0 0 0 RG 0 4 m 8 4 l S 4 0 m 4 8 l S endstream"), std::string::npos)
        << hatch;
    const std::string xobject = Show(path, res + "XObject/Tpl2");
    EXPECT_NE(xobject.find("/BBox [ 5 5 25 45 ] /Matrix [ 1 0 0 1 3 4 ]"), std::string::npos) << xobject;
    const std::string group = Show(path, res + "ExtGState/GS3/SMask/G");
    EXPECT_NE(group.find("/BBox [ 0 0 50 40 ]"), std::string::npos) << group;
    const std::string info = Show(path, "pages/1/SeparationInfo");
    EXPECT_NE(info.find("/DeviceColorant /Spot /ColorSpace "), std::string::npos) << info;
    EXPECT_NE(Show(path, "pages/1/SeparationInfo/ColorSpace").find("[ /Separation /Spot /DeviceCMYK "),
              std::string::npos);
}

// The tiffsep device writes one gray image per colorant and puts the colorant's name in the file
// name, hence plate(Varnish).tif.
TEST(GraphicsOracle, SeparationPlateIsInkedOnlyAtTheSpot) {
    testsupport::TempDir dir;
    const std::string path = Save(dir, "plate", [](void* p) {
        // The alternate is only about half ink, 0x80 in one byte. The plate must still show 255,
        // since it records the tint and not the alternate colour.
        const int32_t cs = pdfCreateSeparationCS(p, "Varnish", 1, 0, 0x00000080);
        ASSERT_EQ(pdfSetExtFillColorSpace(p, cs), -1);
        ASSERT_EQ(pdfSetFillColor(p, 0xFF), -1);
        pdfRectangle(p, 0, 20, 20, 60, 60);  // pixels 20..79 from the left and from the bottom
    });
    const auto gs =
        testsupport::RunTool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffsep",
                              "-sCompression=none", "-r72", "-sOutputFile=" + dir.Path("plate.tif"), path});
    ASSERT_EQ(gs.status, 0) << gs.output;
    // Rows count from the top of the 200-point page.
    const auto ink =
        testsupport::RunTool({"python3", std::string(ZORVA_SOURCE_DIR) + "/tests/serializer/plate_ink.py",
                              dir.Path("plate(Varnish).tif"), "50,150", "10,10", "150,150", "50,50"});
    ASSERT_EQ(ink.status, 0) << ink.output;
    // Only the first point is inked: column 50, row 150 from the top is 49 from the bottom, inside
    // 20 to 79. Column 50, row 50 would be inked if the plate were upside down.
    EXPECT_EQ(ink.output, "255\n0\n0\n0\n");
}

}  // namespace
