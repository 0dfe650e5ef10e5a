// Images painted by the page renderer: placement through the matrix, the
// sample rule, compositing and the clip, and records or placements that
// must draw nothing. Expected colours follow from the geometry of each
// placement on a 200 x 200 point page rendered one pixel per point.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "render/page_renderer.h"
#include "render/render_pictures.h"
#include "render/render_resources.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"

namespace {

using zorva::RenderBundle;
using zorva::RImage;

constexpr int kSide = 200;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& os, const Rgb& c) {
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kYellow{255, 255, 0};

// Output pixel positions (from the top-left) of the centres of the four
// quadrants of the square 50..150 in page space.
struct Probe {
    int x, y;
};
constexpr Probe kUpperLeft{75, 75}, kUpperRight{125, 75}, kLowerLeft{75, 125}, kLowerRight{125, 125};

RImage Image(int32_t w, int32_t h, int32_t comps, std::string pixels, std::string alpha = {}) {
    RImage img;
    img.Name = "Im";
    img.Width = w;
    img.Height = h;
    img.Components = comps;
    img.Pixels = std::move(pixels);
    img.Alpha = std::move(alpha);
    return img;
}

// 2 x 2 RGB: top row red, green; bottom row blue, yellow.
RImage Quad(std::string alpha = {}) {
    return Image(2, 2, 3, std::string("\xFF\x00\x00\x00\xFF\x00\x00\x00\xFF\xFF\xFF\x00", 12),
                 std::move(alpha));
}

struct Render {
    std::string rgb;
    Rgb At(Probe p) const {
        const size_t i = (static_cast<size_t>(p.y) * kSide + static_cast<size_t>(p.x)) * 3;
        return {static_cast<uint8_t>(rgb[i]), static_cast<uint8_t>(rgb[i + 1]),
                static_cast<uint8_t>(rgb[i + 2])};
    }
};

Render Draw(const std::string& content, RImage img, std::vector<zorva::RGState> states = {}) {
    RenderBundle bundle;
    bundle.Images.push_back(std::move(img));
    bundle.GStates = std::move(states);
    Render out{zorva::RenderPageToRGB(content, kSide, kSide, kSide, kSide, bundle)};
    EXPECT_EQ(out.rgb.size(), static_cast<size_t>(kSide) * kSide * 3);
    return out;
}

struct PlacementCase {
    const char* label;
    const char* cm;
    Rgb upperLeft, upperRight, lowerLeft, lowerRight;
};

TEST(RenderImage, PlacementPutsEachSourcePixelInItsQuadrant) {
    const PlacementCase cases[] = {
        // The first row lies along the top edge.
        {"upright", "100 0 0 100 50 50", kRed, kGreen, kBlue, kYellow},
        // Turned a quarter counter-clockwise: the first row runs up the left edge.
        {"rotated", "0 100 -100 0 150 50", kGreen, kYellow, kRed, kBlue},
        // Negative d: upside down.
        {"flipped", "100 0 0 -100 50 150", kBlue, kYellow, kRed, kGreen},
        // Negative a: mirrored.
        {"mirrored", "-100 0 0 100 150 50", kGreen, kRed, kYellow, kBlue},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Render r = Draw(std::string("q ") + c.cm + " cm /Im Do Q", Quad());
        EXPECT_EQ(r.At(kUpperLeft), c.upperLeft);
        EXPECT_EQ(r.At(kUpperRight), c.upperRight);
        EXPECT_EQ(r.At(kLowerLeft), c.lowerLeft);
        EXPECT_EQ(r.At(kLowerRight), c.lowerRight);
        EXPECT_EQ(r.At({25, 25}), kWhite);
        EXPECT_EQ(r.At({175, 175}), kWhite);
        // Edges: the square covers output pixels 50..149 exactly.
        EXPECT_NE(r.At({50, 50}), kWhite);
        EXPECT_NE(r.At({149, 149}), kWhite);
        EXPECT_EQ(r.At({49, 100}), kWhite);
        EXPECT_EQ(r.At({150, 100}), kWhite);
    }
}

TEST(RenderImage, RotatedByAnEighthTurnPaintsEveryCorner) {
    // A 1 x 1 red image as a diamond centred on (100, 100), corners 50 apart
    // from the centre along the axes.
    const Render r =
        Draw("q 50 50 -50 50 100 50 cm /Im Do Q", Image(1, 1, 3, std::string("\xFF\x00\x00", 3)));
    for (Probe p : {Probe{100, 100}, Probe{100, 55}, Probe{100, 144}, Probe{55, 100}, Probe{144, 100}})
        EXPECT_EQ(r.At(p), kRed) << p.x << "," << p.y;
    EXPECT_EQ(r.At({60, 60}), kWhite);
    EXPECT_EQ(r.At({140, 140}), kWhite);
}

TEST(RenderImage, GreyImagePaintsEqualChannels) {
    const Render r =
        Draw("q 100 0 0 100 50 50 cm /Im Do Q", Image(2, 2, 1, std::string("\x00\x64\xC8\xFF", 4)));
    EXPECT_EQ(r.At(kUpperLeft), (Rgb{0, 0, 0}));
    EXPECT_EQ(r.At(kUpperRight), (Rgb{100, 100, 100}));
    EXPECT_EQ(r.At(kLowerLeft), (Rgb{200, 200, 200}));
    EXPECT_EQ(r.At(kLowerRight), (Rgb{255, 255, 255}));
}

TEST(RenderImage, AlphaMixesWithTheBackground) {
    zorva::RGState half;
    half.Name = "Half";
    half.FillAlpha = 0.5;
    // Grey 51 at half strength over white: 0.5 * 51 + 0.5 * 255 = 153.
    const RImage grey = Image(1, 1, 1, std::string("\x33", 1));
    EXPECT_EQ(Draw("q /Half gs 100 0 0 100 50 50 cm /Im Do Q", grey, {half}).At({100, 100}),
              (Rgb{153, 153, 153}));

    // An alpha plane of zero leaves the page as it was.
    const Render clear = Draw("q 100 0 0 100 50 50 cm /Im Do Q", Quad(std::string(4, '\0')));
    for (Probe p : {kUpperLeft, kUpperRight, kLowerLeft, kLowerRight}) EXPECT_EQ(clear.At(p), kWhite);

    // Black at alpha 128 over white: 255 * (1 - 128 / 255) = 127.
    const Render part = Draw("q 100 0 0 100 50 50 cm /Im Do Q", Image(1, 1, 1, std::string(1, '\0'), "\x80"));
    EXPECT_EQ(part.At({100, 100}), (Rgb{127, 127, 127}));
}

TEST(RenderImage, BlendModeAppliesToImages) {
    zorva::RGState multiply;
    multiply.Name = "Mul";
    multiply.BlendMode = 12;
    // Grey 102 multiplied over red 1 0 0: red 255 * 102 / 255, the rest 0.
    const Render r = Draw("q 1 0 0 rg 0 0 200 200 re f /Mul gs 100 0 0 100 50 50 cm /Im Do Q",
                          Image(1, 1, 1, std::string("\x66", 1)), {multiply});
    EXPECT_EQ(r.At({100, 100}), (Rgb{102, 0, 0}));
    EXPECT_EQ(r.At({10, 10}), (Rgb{255, 0, 0}));
}

TEST(RenderImage, ClipCutsTheImage) {
    struct ClipCase {
        const char* label;
        const char* clip;
        Probe inside, outside;
    };
    // Both clips lie in the image's lower-left (blue) quadrant or cut it.
    const ClipCase cases[] = {
        {"rectangle", "60 60 20 20 re W n", {70, 130}, {90, 110}},
        {"triangle", "50 50 m 150 50 l 50 150 l h W n", {60, 140}, {140, 60}},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.label);
        for (const char* cm : {"100 0 0 100 50 50", "0 100 -100 0 150 50"}) {
            const Render r = Draw(std::string("q ") + c.clip + " " + cm + " cm /Im Do Q", Quad());
            EXPECT_NE(r.At(c.inside), kWhite) << cm;
            EXPECT_EQ(r.At(c.outside), kWhite) << cm;
        }
        const Render r = Draw(std::string("q ") + c.clip + " 100 0 0 100 50 50 cm /Im Do Q", Quad());
        EXPECT_EQ(r.At(c.inside), kBlue);
    }
}

TEST(RenderImage, RecordsAndPlacementsThatDrawNothing) {
    struct NothingCase {
        const char* label;
        const char* content;
        RImage image;
    };
    const NothingCase cases[] = {
        {"huge width", "q 100 0 0 100 50 50 cm /Im Do Q", Image(INT32_MAX, 1, 1, std::string(2, '\0'))},
        {"huge both", "q 100 0 0 100 50 50 cm /Im Do Q",
         Image(INT32_MAX, INT32_MAX, 3, std::string(2, '\0'))},
        // Far smaller than a sub-pixel, so averaged, with samples for two
        // pixels off the page: the work and memory follow those samples.
        {"huge width minified", "q 100000000 0 0 100 -50000000 50 cm /Im Do Q",
         Image(INT32_MAX, 1, 1, std::string(2, '\0'))},
        {"no width", "q 100 0 0 100 50 50 cm /Im Do Q", Image(0, 1, 1, std::string(2, '\0'))},
        {"negative height", "q 100 0 0 100 50 50 cm /Im Do Q", Image(1, -1, 1, std::string(2, '\0'))},
        {"zero-width placement", "q 0 0 0 100 50 50 cm /Im Do Q", Image(1, 1, 1, std::string(1, '\0'))},
        {"far off the page", "q 100 0 0 100 1000000000 50 cm /Im Do Q", Image(1, 1, 1, std::string(1, '\0'))},
    };
    for (const NothingCase& c : cases) {
        SCOPED_TRACE(c.label);
        const Render r = Draw(c.content, c.image);
        for (Probe p : {kUpperLeft, kUpperRight, kLowerLeft, kLowerRight, Probe{100, 100}})
            EXPECT_EQ(r.At(p), kWhite);
    }
}

TEST(RenderImage, ShortSamplesDrawAsFarAsTheyGo) {
    // The last of the four pixels lacks one byte: the other three show.
    const std::string bytes = Quad().Pixels.substr(0, 11);
    const Render r = Draw("q 100 0 0 100 50 50 cm /Im Do Q", Image(2, 2, 3, bytes));
    EXPECT_EQ(r.At(kUpperLeft), kRed);
    EXPECT_EQ(r.At(kUpperRight), kGreen);
    EXPECT_EQ(r.At(kLowerLeft), kBlue);
    EXPECT_EQ(r.At(kLowerRight), kWhite);
}

TEST(RenderImage, HugePlacementCostsOnlyThePage) {
    // A 1 x 1 image a billion points wide covers the page, and the work is
    // bounded by the page's sub-pixels.
    const RImage red = Image(1, 1, 3, std::string("\xFF\x00\x00", 3));
    for (const char* cm : {"1000000000 0 0 1000000000 -500000000 -500000000",
                           "700000000 700000000 -700000000 700000000 0 -900000000"}) {
        SCOPED_TRACE(cm);
        const Render r = Draw(std::string("q ") + cm + " cm /Im Do Q", red);
        for (Probe p : {Probe{0, 0}, Probe{100, 100}, Probe{199, 199}}) EXPECT_EQ(r.At(p), kRed);
    }
}

// A file whose page draws one 16 x 12 RGB image upright, turned by 30
// degrees, flipped, at half strength and through a triangle clip, judged
// against two independent readers.
TEST(RenderImageFidelity, ImagesOfAFileMeetTheRule) {
    std::string samples;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            samples.push_back(static_cast<char>(x * 16));
            samples.push_back(static_cast<char>(y * 21));
            samples.push_back(static_cast<char>((x + y) % 2 == 0 ? 230 : 40));
        }
    const std::string content =
        "q 160 0 0 120 20 250 cm /Im Do Q\n"
        "q 0.866 0.5 -0.5 0.866 260 230 cm 138.6 0 0 104 0 0 cm /Im Do Q\n"
        "q 160 0 0 -120 20 230 cm /Im Do Q\n"
        "q 0.2 0.3 0.9 rg 200 20 180 100 re f /Half gs 160 0 0 120 210 0 cm /Im Do Q\n";
    const std::string clip = "q 20 400 m 380 400 l 200 560 l h W n 360 0 0 160 20 400 cm /Im Do Q\n";
    const std::string pdf = testsupport::OnePagePdf(
        400, 580, "<< /XObject << /Im 5 0 R >> /ExtGState << /Half << /ca 0.5 >> >> >>", content + clip,
        {testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 16 /Height 12 /ColorSpace /DeviceRGB "
                                "/BitsPerComponent 8",
                                samples)});
    testsupport::TempDir dir;
    const std::string path = dir.Path("images.pdf");
    testsupport::WriteFile(path, pdf);
    // The bundle holds what the file's image decodes to.
    RenderBundle bundle;
    bundle.Images.push_back(Image(16, 12, 3, samples));
    zorva::RGState half;
    half.Name = "Half";
    half.FillAlpha = 0.5;
    bundle.GStates.push_back(half);
    constexpr int kDpi = 72, kW = 400, kH = 580;
    testsupport::Picture ours =
        testsupport::PictureFromRgb(kW, kH, zorva::RenderPageToRGB(content + clip, kW, kH, kW, kH, bundle));
    testsupport::Figures f;
    ASSERT_TRUE(testsupport::JudgePage(path, 1, kDpi, ours, 0, f));
    std::printf("[ figures  ] %s\n", testsupport::FiguresLine("images", f).c_str());
    EXPECT_TRUE(f.meets) << f.why;
}

// Source pixels smaller than output pixels average over each output pixel:
// 2 image pixels per output pixel, alternating black and white, give the
// mean of one black and one white pixel, 255 / 2 = 127.5, everywhere inside.
TEST(RenderImage, MinifiedImageAveragesItsPixels) {
    struct AverageCase {
        const char* label;
        const char* cm;
        bool (*black)(int x, int y);
    };
    const AverageCase cases[] = {
        {"columns", "100 0 0 100 50 50", [](int x, int) { return x % 2 == 0; }},
        {"rows", "100 0 0 100 50 50", [](int, int y) { return y % 2 == 0; }},
        {"checkerboard", "100 0 0 100 50 50", [](int x, int y) { return (x + y) % 2 == 0; }},
        {"columns turned a quarter", "0 100 -100 0 150 50", [](int x, int) { return x % 2 == 0; }},
    };
    constexpr int kPixels = 200;
    for (const AverageCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::string grey;
        for (int y = 0; y < kPixels; ++y)
            for (int x = 0; x < kPixels; ++x) grey.push_back(c.black(x, y) ? '\0' : '\xFF');
        const Render r = Draw(std::string("q ") + c.cm + " cm /Im Do Q", Image(kPixels, kPixels, 1, grey));
        std::string firstOff;
        for (int y = 50; y < 150 && firstOff.empty(); ++y)
            for (int x = 50; x < 150 && firstOff.empty(); ++x) {
                const Rgb px = r.At({x, y});
                if (!(px == Rgb{127, 127, 127} || px == Rgb{128, 128, 128}))
                    firstOff = std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(px.r);
            }
        EXPECT_EQ(firstOff, "") << "every pixel inside is 127 or 128";
        EXPECT_EQ(r.At({49, 100}), kWhite);
        EXPECT_EQ(r.At({150, 100}), kWhite);
    }
}

// Images with several pixels to an output pixel, each drawn by a file
// through the import renderer and judged against two independent readers:
// fine patterns in 1-bit and 8-bit grey and RGB at 2, 2.5 and 3 image pixels
// per output pixel (and far more), upright off the pixel grid, a quarter
// turned and turned by 30 degrees.
TEST(RenderImageFidelity, MinifiedPatternsMeetTheRule) {
    enum Kind { kBit, kMask, kGrey, kRgb };
    enum Pattern { kColumns, kRows, kChecker, kDither };
    struct MinifyCase {
        const char* label;
        Kind kind;
        Pattern pattern;
        double ratio;  // image pixels per output pixel
        const char* placement;
    };
    // Placements of a 100 x 100 point square on a 220 x 220 point page.
    const char* const upright = "100 0 0 100 50.4 49.7";
    const char* const quarter = "0 100 -100 0 150.3 50.6";
    // cos 30 = 0.866025, sin 30 = 0.5; the square's lowest corner at (110, 30).
    const char* const turned = "86.6025 50 -50 86.6025 110 30";
    const MinifyCase cases[] = {
        {"1-bit columns 2x upright", kBit, kColumns, 2, upright},
        {"1-bit rows 3x upright", kBit, kRows, 3, upright},
        {"1-bit checkerboard 2.5x upright", kBit, kChecker, 2.5, upright},
        {"1-bit dither 2x quarter", kBit, kDither, 2, quarter},
        {"1-bit checkerboard 3x turned", kBit, kChecker, 3, turned},
        // Far smaller pixels: the image is shrunk by whole factors first.
        {"1-bit dither 8x upright", kBit, kDither, 8, upright},
        {"rgb checkerboard 4.5x turned", kRgb, kChecker, 4.5, turned},
        {"stencil checkerboard 2x upright", kMask, kChecker, 2, upright},
        {"stencil dither 2.5x turned", kMask, kDither, 2.5, turned},
        {"grey columns 2.5x upright", kGrey, kColumns, 2.5, upright},
        {"grey checkerboard 2x quarter", kGrey, kChecker, 2, quarter},
        {"grey rows 2x turned", kGrey, kRows, 2, turned},
        {"rgb columns 3x upright", kRgb, kColumns, 3, upright},
        {"rgb checkerboard 2x upright", kRgb, kChecker, 2, upright},
        {"rgb rows 2.5x quarter", kRgb, kRows, 2.5, quarter},
        {"rgb dither 2.5x turned", kRgb, kDither, 2.5, turned},
    };
    testsupport::TempDir dir;
    for (const MinifyCase& c : cases) {
        SCOPED_TRACE(c.label);
        const int n = static_cast<int>(c.ratio * 100);
        auto on = [&](int x, int y) {
            switch (c.pattern) {
                case kColumns:
                    return x % 2 == 0;
                case kRows:
                    return y % 2 == 0;
                case kChecker:
                    return (x + y) % 2 == 0;
                default:
                    // An ordered 2 x 2 dither whose level drifts across the image.
                    return ((x % 2) * 2 + (y % 2) * 3) % 4 < (x * 4) / n + 1;
            }
        };
        std::string samples, colour;
        if (c.kind == kBit || c.kind == kMask) {
            colour = c.kind == kBit ? " /ColorSpace /DeviceGray /BitsPerComponent 1" : " /ImageMask true";
            for (int y = 0; y < n; ++y) {
                std::string row(static_cast<size_t>((n + 7) / 8), '\0');
                for (int x = 0; x < n; ++x)
                    if (on(x, y)) row[static_cast<size_t>(x / 8)] |= static_cast<char>(0x80 >> (x % 8));
                samples += row;
            }
        } else {
            colour = c.kind == kGrey ? " /ColorSpace /DeviceGray /BitsPerComponent 8"
                                     : " /ColorSpace /DeviceRGB /BitsPerComponent 8";
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) {
                    if (c.kind == kGrey) {
                        samples.push_back(static_cast<char>(on(x, y) ? 230 : 20));
                    } else {
                        // Red and blue stripes over a green ramp.
                        samples.push_back(static_cast<char>(on(x, y) ? 220 : 10));
                        samples.push_back(static_cast<char>(x * 255 / n));
                        samples.push_back(static_cast<char>(on(x, y) ? 10 : 220));
                    }
                }
        }
        const std::string size = std::to_string(n);
        // A stencil paints the fill colour where its samples are 0.
        const std::string pdf = testsupport::OnePagePdf(
            220, 220, "<< /XObject << /Im 5 0 R >> >>",
            std::string("q 0.8 0.1 0.3 rg ") + c.placement + " cm /Im Do Q\n",
            {testsupport::StreamObj(
                "/Type /XObject /Subtype /Image /Width " + size + " /Height " + size + colour, samples)});
        const std::string path = dir.Path("minified.pdf"), bmp = dir.Path("minified.bmp");
        testsupport::WriteFile(path, pdf);
        constexpr int kDpi = 72;
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi));
        testsupport::Picture ours;
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, ours));
        testsupport::Figures f;
        ASSERT_TRUE(testsupport::JudgePage(path, 1, kDpi, ours, 0, f));
        std::printf("[ figures  ] %s\n", testsupport::FiguresLine(c.label, f).c_str());
        EXPECT_TRUE(f.meets) << f.why;
    }
}

}  // namespace
