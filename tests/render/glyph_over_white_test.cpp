// Opaque text over a white page: the pixels a glyph covers come out as
// over any other backdrop, at every placement of the pen within a pixel,
// whether the white is the page's own or painted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/page_renderer.h"
#include "support/oracle.h"

namespace {

using testsupport::Picture;

constexpr int kSize = 100;  // page units and output pixels alike

Picture Render(const std::string& content) {
    zorva::RenderBundle b;
    zorva::RFont f;
    f.Name = "F";
    f.SingleByte = true;
    f.Family = "Arial";
    b.Fonts.push_back(f);
    return testsupport::PictureFromRgb(kSize, kSize,
                                       zorva::RenderPageToRGB(content, kSize, kSize, kSize, kSize, b));
}

// Lines of text at twelve pen placements a pixel apart by twelfths, in
// sizes whose pens snap differently.
std::string Lines(const std::string& colour) {
    std::string s = colour;
    for (int k = 0; k < 12; ++k) {
        const std::string x = std::to_string(2 + k * (1.0 / 12)), y = std::to_string(4 + k * 8 + k / 12.0);
        s += "BT /F " + std::to_string(k % 2 ? 9 : 15) + " Tf " + x + " " + y + " Td (Wagen&ix) Tj ET ";
    }
    return s;
}

TEST(GlyphOverWhiteTest, TextOverThePageMatchesTextOverPaintedWhiteAndNearWhite) {
    for (const char* colour : {"0 0 0 rg ", "0.2 0.4 0.8 rg ", "1 0.5 0 rg "}) {
        SCOPED_TRACE(colour);
        const Picture page = Render(Lines(colour));
        const Picture white = Render("1 1 1 rg 0 0 100 100 re f " + Lines(colour));
        // Not white: every pixel composites the general way.
        const Picture nearWhite = Render("0.996 1 1 rg 0 0 100 100 re f " + Lines(colour));
        const Picture blank = Render("0.996 1 1 rg 0 0 100 100 re f");
        ASSERT_EQ(page.rgb.size(), size_t{kSize} * kSize * 3);
        EXPECT_EQ(page.rgb, white.rgb);
        size_t ink = 0, far = 0;
        for (size_t i = 0; i < page.rgb.size(); ++i) {
            ink += nearWhite.rgb[i] != blank.rgb[i];
            far += std::abs(int{page.rgb[i]} - int{nearWhite.rgb[i]}) > 1;
        }
        EXPECT_GT(ink, 2000u);
        EXPECT_EQ(far, 0u);
    }
}

}  // namespace
