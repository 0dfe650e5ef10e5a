// The picture helpers the rendering tests judge with: turns, crops and the
// PSNR and mean-difference measures, on pictures small enough to check by
// hand.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/oracle.h"

namespace {

using testsupport::Picture;

// A 3 x 2 picture whose pixel (x, y) has red 10 * (y * 3 + x) + 1.
Picture Numbered() {
    std::string rgb;
    for (int i = 0; i < 6; ++i) rgb += std::string{static_cast<char>(10 * i + 1), 0, 0};
    return testsupport::PictureFromRgb(3, 2, rgb);
}

std::string Reds(const Picture& p) {
    std::string s;
    for (size_t i = 0; i < p.rgb.size(); i += 3) s += std::to_string(p.rgb[i]) + " ";
    return std::to_string(p.width) + "x" + std::to_string(p.height) + ": " + s;
}

TEST(RenderOracle, TurnsAndCrops) {
    const Picture p = Numbered();  // rows: 1 11 21 / 31 41 51
    struct Case {
        const char* what;
        Picture got;
        const char* want;
    };
    const Case cases[] = {
        {"no turn", testsupport::QuarterTurn(p, 0), "3x2: 1 11 21 31 41 51 "},
        {"clockwise", testsupport::QuarterTurn(p, 1), "2x3: 31 1 41 11 51 21 "},
        {"half", testsupport::QuarterTurn(p, 2), "3x2: 51 41 31 21 11 1 "},
        {"anticlockwise", testsupport::QuarterTurn(p, -1), "2x3: 21 51 11 41 1 31 "},
        {"four turns", testsupport::QuarterTurn(p, 4), "3x2: 1 11 21 31 41 51 "},
        {"crop", testsupport::Crop(p, 1, 0, 2, 2), "2x2: 11 21 41 51 "},
        {"crop cut to the picture", testsupport::Crop(p, 2, 1, 5, 5), "1x1: 51 "},
        {"crop outside", testsupport::Crop(p, 3, 0, 1, 1), "0x0: "},
    };
    for (const Case& c : cases) EXPECT_EQ(Reds(c.got), c.want) << c.what;
}

TEST(RenderOracle, PsnrAndMeanDifference) {
    const Picture a = Numbered();
    Picture b = a;
    EXPECT_EQ(testsupport::Psnr(a, b), 40);
    EXPECT_EQ(testsupport::MeanDifference(a, b), 0);
    // One channel value off by 18 of 18 values: MSE 18, mean difference 1.
    b.rgb[0] += 18;
    EXPECT_NEAR(testsupport::Psnr(a, b), 10 * std::log10(255.0 * 255.0 / 18), 1e-9);
    EXPECT_NEAR(testsupport::MeanDifference(a, b), 1, 1e-12);
    // Different sizes never pass.
    EXPECT_EQ(testsupport::Psnr(a, testsupport::QuarterTurn(a, 1)), 0);
    std::string why;
    EXPECT_FALSE(testsupport::MeetsFidelity(testsupport::QuarterTurn(a, 1), a, a, &why));
    EXPECT_TRUE(testsupport::MeetsFidelity(a, a, b, &why)) << why;
}

}  // namespace
