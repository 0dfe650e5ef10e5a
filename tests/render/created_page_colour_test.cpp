// Colours of created colour spaces convert the same way whichever route
// renders the page: the rasterizer on the document being built, the page
// written to an image file, and the saved file read back; pdftoppm judges.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::Picture;

// At 72 dots per inch one page point is one pixel, so this number serves both as the page size and
// as the expected picture width.
constexpr int kSide = 120;  // page and picture side: 72 dots per inch
constexpr const char* kAdobeRgb = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";

struct ColourCase {
    const char* name;
    std::function<bool(void*)> setColour;  // selects the space and the fill colour
};

// Creating a space yields a handle above zero, and the setters yield -1 on success. The && chain
// tests the handle first, so a failed creation never reaches the cast to uint32_t, and the test
// gets a plain false to report with the library's message.
const ColourCase kCases[] = {
    {"Lab",
     [](void* p) {
         // A saturated blue; painted by component count it turns yellow.
         const int32_t h = pdfCreateCIEColorSpace(p, ZORVA_CS_LAB, nullptr, nullptr, nullptr, nullptr);
         const float blue[] = {45, 20, -60};
         return h > 0 && pdfSetExtFillColorSpace(p, uint32_t(h)) == -1 && pdfSetFillColorF(p, blue, 3) == -1;
     }},
    {"Lab with a D50 white",
     [](void* p) {
         const float white[] = {0.9642f, 1.0f, 0.8249f};
         // Minimum and maximum of a*, then of b*. The colour below has 45 and -35, inside both
         // ranges, so clipping plays no part in the result.
         const float range[] = {-50, 50, -40, 40};
         const int32_t h = pdfCreateCIEColorSpace(p, ZORVA_CS_LAB, white, nullptr, nullptr, range);
         const float colour[] = {60, 45, -35};
         return h > 0 && pdfSetExtFillColorSpace(p, uint32_t(h)) == -1 && pdfSetFillColorF(p, colour, 3) == -1;
     }},
    {"ICCBased wide-gamut RGB",
     [](void* p) {
         const int32_t h = pdfCreateICCBasedColorSpaceA(p, kAdobeRgb);
         const float colour[] = {0.2f, 0.5f, 0.8f};
         return h > 0 && pdfSetExtFillColorSpace(p, uint32_t(h)) == -1 && pdfSetFillColorF(p, colour, 3) == -1;
     }},
    {"Indexed over Lab",
     [](void* p) {
         const int32_t lab = pdfCreateCIEColorSpace(p, ZORVA_CS_LAB, nullptr, nullptr, nullptr, nullptr);
         // Entry 1: L* 45, a* 30, b* -60 as bytes over 0..100 and -100..100.
         const uint8_t table[] = {255, 128, 128, 115, 166, 51};
         // Six bytes at three per entry make the two entries given as the last argument. In entry
         // 1, 115 / 255 * 100 is about 45, 166 / 255 * 200 - 100 is about 30, and 51 / 255 * 200 -
         // 100 is -60.
         const int32_t h = pdfCreateIndexedColorSpace(p, ZORVA_CS_LAB, lab, table, sizeof table, 2);
         return h > 0 && pdfSetExtFillColorSpace(p, uint32_t(h)) == -1 && pdfSetFillColor(p, 1) == -1;
     }},
    {"Indexed over ICCBased",
     [](void* p) {
         const int32_t icc = pdfCreateICCBasedColorSpaceA(p, kAdobeRgb);
         const uint8_t table[] = {0, 0, 0, 40, 200, 90};
         const int32_t h = pdfCreateIndexedColorSpace(p, ZORVA_CS_ICC_BASED, icc, table, sizeof table, 2);
         return h > 0 && pdfSetExtFillColorSpace(p, uint32_t(h)) == -1 && pdfSetFillColor(p, 1) == -1;
     }},
};

// Rows follow each other without padding, three bytes to a pixel: at 120 x 120 the offset is (60 *
// 120 + 60) * 3 = 21780. The index is not checked, so the picture must not be empty.
std::array<int, 3> Centre(const Picture& p) {
    const size_t at = (size_t(p.height / 2) * size_t(p.width) + size_t(p.width / 2)) * 3;
    return {p.rgb[at], p.rgb[at + 1], p.rgb[at + 2]};
}

// The tolerance is inclusive and applies to each channel alone: at 3, a difference of 3 passes and
// one of 4 fails.
bool Near(const std::array<int, 3>& a, const std::array<int, 3>& b, int tolerance) {
    for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
}

std::string Text(const std::array<int, 3>& c) {
    return std::to_string(c[0]) + " " + std::to_string(c[1]) + " " + std::to_string(c[2]);
}

TEST(CreatedPageColour, EveryRouteConvertsAsThePopplerReaderDoes) {
    testsupport::TempDir dir;
    for (const ColourCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string pdfPath = dir.Path("page.pdf");
        void* pdf = pdfNewPDF();
        ASSERT_NE(pdf, nullptr);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, pdfPath.c_str()), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, kSide), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, kSide), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_TRUE(c.setColour(pdf)) << pdfGetErrorMessage(pdf);
        // The inset of 10 leaves a 100 x 100 square whose edges are 50 points from the page
        // centre, so edge smoothing cannot reach the sampled pixel.
        ASSERT_EQ(pdfRectangle(pdf, ZORVA_FILL, 10, 10, kSide - 20, kSide - 20), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);

        // Both pictures of the document being built are taken between pdfEndPage and pdfCloseFile;
        // the other two need the finished file and come after it.
        const Picture rasterized = renderpictures::RasterizeCurrentPage(pdf, kSide, kSide);
        const std::string imagePath = dir.Path("page.bmp");
        Picture toImage;
        ASSERT_EQ(pdfRenderPageToImageA(pdf, 1, imagePath.c_str(), 72, 0, 0, 0, 0, 0, 3), -1)
            << pdfGetErrorMessage(pdf);
        ASSERT_TRUE(renderpictures::ReadBmp24(imagePath, toImage));
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        pdfDeletePDF(pdf);

        const std::string readBackPath = dir.Path("read-back.bmp");
        Picture readBack, poppler;
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(pdfPath, readBackPath, 72));
        ASSERT_TRUE(renderpictures::ReadBmp24(readBackPath, readBack));
        ASSERT_TRUE(testsupport::RenderPagePoppler(pdfPath, 1, 72, poppler));

        const std::array<int, 3> expected = Centre(poppler);
        const struct {
            const char* route;
            const Picture& picture;
        } routes[] = {{"rasterizer", rasterized}, {"page to image", toImage}, {"saved file", readBack}};
        for (const auto& r : routes) {
            // Another width would move the sampled index, so the test stops here before Centre
            // reads the picture.
            ASSERT_EQ(r.picture.width, kSide) << r.route;
            const std::array<int, 3> got = Centre(r.picture);
            EXPECT_TRUE(Near(got, expected, 3))
                << r.route << ": " << Text(got) << ", pdftoppm " << Text(expected);
        }
    }
}

}  // namespace
