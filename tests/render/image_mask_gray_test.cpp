// An image whose /Mask is a gray image, not a stencil (no /ImageMask entry,
// a /ColorSpace /DeviceGray): mutool and pdftoppm both take the mask's
// decoded gray as the image's alpha, so a 1-bit mask is opaque where it
// decodes to 1 (the inverse of a stencil) and an 8-bit one blends. Each
// row draws a red 8 x 8 image under such a mask over a blue page at 150
// dpi, held to the fidelity rule against both readers.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/render_pictures.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::Picture;

constexpr int kDpi = 150;

struct MaskCase {
    const char* label;
    const char* entries;  // of the mask, beyond /Width 8 /Height 8
    std::string data;
};

TEST(ImageMaskGray, GrayMaskImageIsAlpha) {
    // Rows of 1-bit samples: halves, swapped halves, alternate columns.
    const std::string bits("\xF0\xF0\xF0\xF0\x0F\x0F\xAA\xAA", 8);
    std::string ramp;  // 8-bit samples rising from 0 to 224 across each row
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) ramp.push_back(static_cast<char>(x * 32));
    const std::vector<MaskCase> cases = {
        {"1-bit gray", "/ColorSpace /DeviceGray /BitsPerComponent 1", bits},
        {"1-bit gray, /Decode [1 0]", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", bits},
        {"8-bit gray", "/ColorSpace /DeviceGray /BitsPerComponent 8", ramp},
        {"8-bit gray, /Decode [1 0]", "/ColorSpace /DeviceGray /BitsPerComponent 8 /Decode [1 0]", ramp},
    };
    std::string red;
    for (int i = 0; i < 64; ++i) red += std::string("\xFF\x00\x00", 3);
    for (const MaskCase& c : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.Path("page.pdf"), bmp = dir.Path("ours.bmp");
        testsupport::WriteFile(
            path,
            testsupport::BuildPdf(
                {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                 "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 130] /Contents 4 0 R "
                 "/Resources << /XObject << /Im 5 0 R >> >> >>",
                 testsupport::StreamObj("", "0 0 1 rg 0 0 200 130 re f q 160 0 0 100 20 15 cm /Im Do Q\n"),
                 testsupport::StreamObj(
                     "/Type /XObject /Subtype /Image /Width 8 /Height 8 /ColorSpace /DeviceRGB "
                     "/BitsPerComponent 8 /Mask 6 0 R",
                     red),
                 testsupport::StreamObj(
                     std::string("/Type /XObject /Subtype /Image /Width 8 /Height 8 ") + c.entries,
                     c.data)}));
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << c.label;
        Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours)) << c.label;
        testsupport::ExpectMeetsReaders(c.label, path, kDpi, ours);
    }
}

}  // namespace
