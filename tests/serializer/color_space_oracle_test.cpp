// One page per colour-space family, drawn through the exports and judged by
// qpdf, pdftoppm and mutool.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Rgb;

struct FamilyPage {
    const char* name;
    std::function<bool(void*)> setColour;  // selects the space and the fill colour
    Rgb expected;                          // sRGB of the filled square
    int tolerance;
    bool lumaOnly = false;  // judge the luminance only: readers tint calibrated grays differently
};

// sRGB encoding of a linear value, for the expectations of CIE spaces.
int SrgbByte(double linear) {
    const double v = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<int>(std::lround(v * 255));
}

const float kD65[] = {0.9505f, 1.0f, 1.089f};

const FamilyPage kFamilies[] = {
    {"DeviceRGB", [](void* p) { return pdfSetFillColor(p, 0x0000FF) == -1; }, {255, 0, 0}, 2},
    {"DeviceCMYK",
     [](void* p) {
         // Half black ink alone: a neutral gray, 1 - k = 127 by the plain rule;
         // renderers that model ink show it a little lighter.
         return pdfSetColorSpace(p, 1) == -1 && pdfSetFillColor(p, 0x80000000) == -1;
     },
     {136, 136, 136},
     10},
    {"DeviceGray",
     [](void* p) { return pdfSetColorSpace(p, 2) == -1 && pdfSetFillColor(p, 0x40) == -1; },
     {64, 64, 64},
     2},
    {"CalGray",
     [](void* p) {
         const float gamma = 2.2f;
         const int32_t h = pdfCreateCIEColorSpace(p, 3, kD65, nullptr, &gamma, nullptr);
         const float tint = 0.5f;
         return pdfSetExtColorSpace(p, h) == -1 && pdfSetFillColorF(p, &tint, 1) == -1;
     },
     // Y = 0.5^2.2 under a D65 white, shown as sRGB.
     {SrgbByte(std::pow(0.5, 2.2)), 0, 0},
     3,
     true},
    {"CalRGB",
     [](void* p) {
         // sRGB primaries (columns X, Y, Z of red, green, blue) with gamma 2.2.
         const float gamma[] = {2.2f, 2.2f, 2.2f};
         const float matrix[] = {0.4124f, 0.2126f, 0.0193f, 0.3576f, 0.7152f,
                                 0.1192f, 0.1805f, 0.0722f, 0.9505f};
         const int32_t h = pdfCreateCIEColorSpace(p, 4, kD65, nullptr, gamma, matrix);
         const float red[] = {1, 0, 0};
         return pdfSetExtColorSpace(p, h) == -1 && pdfSetFillColorF(p, red, 3) == -1;
     },
     {255, 0, 0},
     6},
    {"Lab",
     [](void* p) {
         const int32_t h = pdfCreateCIEColorSpace(p, 5, kD65, nullptr, nullptr, nullptr);
         const float gray[] = {50, 0, 0};
         return pdfSetExtFillColorSpace(p, h) == -1 && pdfSetFillColorF(p, gray, 3) == -1;
     },
     // L* 50 is a luminance of 0.1842.
     {SrgbByte(0.18419), SrgbByte(0.18419), SrgbByte(0.18419)},
     5},
    {"ICCBased",
     [](void* p) {
         const int32_t h =
             pdfCreateICCBasedColorSpaceA(p, "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc");
         const float colour[] = {0.5f, 0.4f, 0.3f};
         return pdfSetExtColorSpace(p, h) == -1 && pdfSetFillColorF(p, colour, 3) == -1;
     },
     // transicc -i compatibleWithAdobeRGB1998.icc -o '*sRGB' of 127.5 102 76.5: 137.3 102.2 73.8
     {137, 102, 74},
     4},
    {"Indexed",
     [](void* p) {
         const uint8_t table[] = {255, 0, 0, 0, 0, 255};
         const int32_t h = pdfCreateIndexedColorSpace(p, 0, 0, table, sizeof table, 2);
         return pdfSetExtColorSpace(p, h) == -1 && pdfSetFillColor(p, 1) == -1;
     },
     {0, 0, 255},
     2},
    {"DeviceN",
     [](void* p) {
         // Five colorants; the tint transform shows the first as a shade of red.
         const char* names[] = {"Spot1", "Spot2", "Spot3", "Spot4", "Spot5"};
         const int32_t h = pdfCreateDeviceNColorSpace(p, names, 5, "{pop pop pop pop 1 exch sub 0 0}", 0);
         return pdfSetExtColorSpace(p, h) == -1 && pdfSetFillColor(p, 0x33) == -1;
     },
     {204, 0, 0},
     2},
};

int Luma(const Rgb& c) { return static_cast<int>(std::lround(0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b)); }

bool Near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST(ColourSpaceOracle, EachFamilyRendersItsColour) {
    testsupport::TempDir dir;
    for (const FamilyPage& f : kFamilies) {
        const std::string path = dir.Path(std::string(f.name) + ".pdf");
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        pdfSetCompressionLevel(pdf, 0);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_TRUE(f.setColour(pdf)) << f.name;
        ASSERT_EQ(pdfRectangle(pdf, 0, 100, 100, 100, 100), -1);
        pdfEndPage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << f.name;
        pdfDeletePDF(pdf);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << f.name << "\n" << report;
        const auto mu = testsupport::RunTool({"mutool", "draw", "-q", "-F", "pnm", "-o", "/dev/null", path});
        EXPECT_EQ(mu.status, 0) << f.name << "\n" << mu.output;
        EXPECT_EQ(mu.output.find("error"), std::string::npos) << f.name << "\n" << mu.output;

        int w = 0, h = 0;
        std::vector<Rgb> pixels;
        ASSERT_TRUE(testsupport::RenderPage(path, 1, 72, w, h, pixels)) << f.name;
        const Rgb inside = pixels[static_cast<size_t>(h - 150) * w + 150];
        const Rgb outside = pixels[static_cast<size_t>(h - 50) * w + 50];
        if (f.lumaOnly)
            EXPECT_NEAR(Luma(inside), f.expected.r, f.tolerance) << f.name;
        else
            EXPECT_TRUE(Near(inside, f.expected, f.tolerance))
                << f.name << ": " << inside.r << " " << inside.g << " " << inside.b << " expected "
                << f.expected.r << " " << f.expected.g << " " << f.expected.b;
        EXPECT_TRUE(Near(outside, {255, 255, 255}, 0)) << f.name;
    }
}

// Every object of a small file as qpdf shows it, by number.
std::map<int, std::string> ShowObjects(const std::string& path) {
    std::map<int, std::string> objects;
    for (int num = 1; num < 30; ++num) {
        const auto r = testsupport::RunTool({"qpdf", "--show-object=" + std::to_string(num), path});
        if (r.status == 0) objects[num] = r.output;
    }
    return objects;
}

int FindObject(const std::map<int, std::string>& objects, const std::string& part) {
    for (const auto& [num, text] : objects)
        if (text.find(part) != std::string::npos) return num;
    return 0;
}

TEST(ColourSpaceOracle, SpacesReferToTheirObjects) {
    // An Indexed space over a CIE space refers to that space's object, the
    // tint transform stays unfiltered at level 0, and the page names only
    // the space it uses.
    testsupport::TempDir dir;
    const std::string path = dir.Path("refs.pdf");
    void* pdf = pdfNewPDF();
    pdfCreateNewPDFA(pdf, path.c_str());
    pdfSetCompressionLevel(pdf, 0);
    const float gamma[] = {1, 1, 1};
    const int32_t calRgb = pdfCreateCIEColorSpace(pdf, 4, nullptr, nullptr, gamma, nullptr);
    const uint8_t table[] = {10, 20, 30, 40, 50, 60};
    const int32_t indexed = pdfCreateIndexedColorSpace(pdf, 4, calRgb, table, sizeof table, 2);
    const char* names[] = {"One", "Two"};
    ASSERT_EQ(pdfCreateDeviceNColorSpace(pdf, names, 2, "{pop}", 2), 5);
    pdfAppend(pdf);
    pdfSetExtColorSpace(pdf, indexed);
    pdfSetFillColor(pdf, 1);
    pdfRectangle(pdf, 0, 0, 0, 10, 10);
    pdfEndPage(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1);
    pdfDeletePDF(pdf);

    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const auto objects = ShowObjects(path);
    const int cal = FindObject(objects, "/CalRGB");
    ASSERT_NE(cal, 0);
    // No white point given: D65; no matrix given: the identity.
    EXPECT_NE(objects.at(cal).find("/WhitePoint [ 0.95047 1. 1.08883 ]"), std::string::npos)
        << objects.at(cal);
    EXPECT_NE(objects.at(cal).find("/Matrix [ 1. 0. 0. 0. 1. 0. 0. 0. 1. ]"), std::string::npos);
    const int idx = FindObject(objects, "/Indexed");
    ASSERT_NE(idx, 0);
    EXPECT_EQ(objects.at(idx), "[ /Indexed " + std::to_string(cal) + " 0 R 1 <0a141e28323c> ]\n");

    const int devn = FindObject(objects, "/DeviceN [ /One /Two ] /DeviceGray ");
    ASSERT_NE(devn, 0);
    const int fn = FindObject(objects, "/FunctionType 4");
    EXPECT_NE(objects.at(devn).find(std::to_string(fn) + " 0 R"), std::string::npos);
    EXPECT_NE(objects.at(fn).find("/Domain [ 0 1 0 1 ]"), std::string::npos) << objects.at(fn);
    EXPECT_NE(objects.at(fn).find("/Range [ 0 1 ]"), std::string::npos);
    EXPECT_EQ(objects.at(fn).find("/Filter"), std::string::npos);

    const int page = FindObject(objects, "/Type /Page ");
    ASSERT_NE(page, 0);
    EXPECT_NE(objects.at(page).find("/ColorSpace << /CS4 " + std::to_string(idx) + " 0 R >>"),
              std::string::npos)
        << objects.at(page);
}

}  // namespace
