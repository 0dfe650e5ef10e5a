// Image sampling fast routes: samples of 1, 2 and 4 bits at odd widths
// expand as each sample reads; RGB and CMYK colours through byte tables
// agree with the colours of the same samples converted one by one; and
// images averaged over output pixels keep the exact means of their blocks
// and cover what a fill through the same clip covers.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "reader/cos_parser.h"
#include "reader/pdf_fixture.h"
#include "render/image_stream_fixture.h"
#include "render/image_xobject.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"

namespace {

using zorva::RImage;

zorva::IPtr<zorva::IPdfStreamObj> Stream(const std::string& dict, std::string data) {
    return fixture::ImageStream(dict, std::move(data));
}

RImage Decode(const std::string& dict, const std::string& data) {
    RImage img;
    zorva::IPtr<zorva::IPdfStreamObj> stream = Stream(dict, data);
    EXPECT_TRUE(stream && zorva::DecodeImageStream(zorva::PdfImpRes(nullptr, nullptr), stream, img)) << dict;
    return img;
}

// Sample x of row y of rows packed MSB first, each starting on a byte; 0
// past the data.
uint32_t SampleAt(const std::string& data, int w, int bpc, int x, int y) {
    const size_t rowBytes = (static_cast<size_t>(w) * bpc + 7) / 8;
    const size_t bit = static_cast<size_t>(x) * bpc;
    const size_t at = static_cast<size_t>(y) * rowBytes + bit / 8;
    if (at >= data.size()) return 0;
    return (static_cast<uint8_t>(data[at]) >> (8 - bpc - bit % 8)) & ((1u << bpc) - 1);
}

TEST(ImageSampling, PackedSamplesAtOddWidthsExpandAsEachSampleReads) {
    for (int bpc : {1, 2, 4}) {
        for (int w : {1, 7, 9, 13, 17}) {
            const int h = 3;
            const size_t rowBytes = (static_cast<size_t>(w) * bpc + 7) / 8;
            std::string data;
            // Mixed bits, a whole row of ones and a row of zeros, cut one
            // byte short so that the last row reads partly as 0.
            for (size_t i = 0; i < rowBytes; ++i) data.push_back(static_cast<char>(0xA5 ^ (i * 0x3B)));
            data.append(rowBytes, '\xFF');
            data.append(rowBytes, '\x00');
            if (rowBytes > 1) data.pop_back();
            const uint32_t top = (1u << bpc) - 1;
            const std::string size = "/Width " + std::to_string(w) + " /Height " + std::to_string(h) +
                                     " /BitsPerComponent " + std::to_string(bpc);
            for (bool inverted : {false, true}) {
                SCOPED_TRACE("bpc " + std::to_string(bpc) + " width " + std::to_string(w) +
                             (inverted ? " inverted" : ""));
                const std::string decode = inverted ? " /Decode [1 0]" : "";
                const RImage grey = Decode("<< /ColorSpace /DeviceGray " + size + decode + " >>", data);
                ASSERT_EQ(grey.Pixels.size(), static_cast<size_t>(w * h));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        uint32_t v = SampleAt(data, w, bpc, x, y);
                        if (inverted) v = top - v;
                        // v / top * 255 rounded; these quotients never end in .5.
                        const uint32_t want = (v * 255 * 2 + top) / (2 * top);
                        EXPECT_EQ(static_cast<uint8_t>(grey.Pixels[static_cast<size_t>(y * w + x)]), want)
                            << x << "," << y;
                    }
                if (bpc != 1) continue;
                // A mask paints where its sample decodes to 0.
                const RImage mask = Decode("<< /ImageMask true " + size + decode + " >>", data);
                ASSERT_TRUE(mask.Stencil);
                ASSERT_EQ(mask.Alpha.size(), static_cast<size_t>(w * h));
                zorva::IPtr<zorva::IPdfStreamObj> withMask =
                    Stream("<< /ColorSpace /DeviceGray /Width 1 /Height 1 /BitsPerComponent 8 >>", std::string(1, '\0'));
                ASSERT_TRUE(withMask);
                withMask->Put("SMask", Stream("<< /ColorSpace /DeviceGray " + size + decode + " >>", data));
                RImage soft;
                ASSERT_TRUE(zorva::DecodeImageStream(zorva::PdfImpRes(nullptr, nullptr), withMask, soft));
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const bool set = (SampleAt(data, w, 1, x, y) != 0) != inverted;
                        EXPECT_EQ(static_cast<uint8_t>(mask.Alpha[static_cast<size_t>(y * w + x)]), set ? 0 : 255)
                            << x << "," << y;
                        // The soft mask is stretched to the image's size:
                        // its first pixel only.
                        if (x == 0 && y == 0) {
                            ASSERT_EQ(soft.Alpha.size(), 1u);
                            EXPECT_EQ(static_cast<uint8_t>(soft.Alpha[0]), set ? 255 : 0);
                        }
                    }
            }
        }
    }
}

TEST(ImageSampling, TabledColoursAgreeWithColoursConvertedOneByOne) {
    // Every ink and black level of a CMYK image large enough for the pair
    // tables, against the first 256 pixels of it as an image too small for
    // them (converted pixel by pixel).
    constexpr int kW = 512, kH = 300;
    std::string cmyk;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int i = y * kW + x;
            cmyk.push_back(static_cast<char>(i % 256));
            cmyk.push_back(static_cast<char>((i * 7) % 256));
            cmyk.push_back(static_cast<char>((i * 13 + 5) % 256));
            cmyk.push_back(static_cast<char>((i / 256 * 31) % 256));
        }
    struct SpaceCase {
        const char* label;
        const char* dict;
        int comps;
    };
    const SpaceCase spaces[] = {
        {"CMYK", "/ColorSpace /DeviceCMYK", 4},
        {"CMYK with a decode", "/ColorSpace /DeviceCMYK /Decode [0.2 0.9 1 0 0 1 0.1 0.7]", 4},
        {"RGB with a decode", "/ColorSpace /DeviceRGB /Decode [1 0 0.25 0.75 0 1]", 3},
        {"RGB", "/ColorSpace /DeviceRGB", 3},
    };
    for (const SpaceCase& c : spaces) {
        SCOPED_TRACE(c.label);
        const std::string data = c.comps == 4 ? cmyk : cmyk.substr(0, static_cast<size_t>(kW) * kH * 3);
        const std::string common = std::string("<< ") + c.dict + " /BitsPerComponent 8 ";
        const RImage large = Decode(common + "/Width " + std::to_string(kW) + " /Height " + std::to_string(kH) + " >>",
                                    data);
        ASSERT_EQ(large.Pixels.size(), static_cast<size_t>(kW) * kH * 3);
        // 16 x 16 pixels, one by one: the same first 256 pixels.
        for (int part = 0; part < kW * kH / 256; part += 97) {
            const std::string slice = data.substr(static_cast<size_t>(part) * 256 * c.comps, 256u * c.comps);
            const RImage small = Decode(common + "/Width 16 /Height 16 >>", slice);
            ASSERT_EQ(small.Pixels.size(), 768u);
            EXPECT_EQ(small.Pixels, large.Pixels.substr(static_cast<size_t>(part) * 768, 768)) << "part " << part;
        }
    }
    // RGB samples are the output bytes; a row cut short reads as black.
    const RImage cut = Decode("<< /ColorSpace /DeviceRGB /BitsPerComponent 8 /Width 2 /Height 2 >>",
                              std::string("\x10\x20\x30\x40\x50\x60\x70", 7));
    EXPECT_EQ(cut.Pixels, std::string("\x10\x20\x30\x40\x50\x60\x70\x00\x00\x00\x00\x00", 12));
}

constexpr int kSide = 200;

std::string Draw(const std::string& content, const RImage& img) {
    zorva::RenderBundle bundle;
    bundle.Images.push_back(img);
    bundle.Images.back().Name = "Im";
    return zorva::RenderPageToRGB(content, kSide, kSide, kSide, kSide, bundle);
}

uint8_t At(const std::string& rgb, int x, int y, int k) {
    return static_cast<uint8_t>(rgb[(static_cast<size_t>(y) * kSide + static_cast<size_t>(x)) * 3 + static_cast<size_t>(k)]);
}

TEST(ImageSampling, AveragedImagesKeepTheMeansOfTheirBlocks) {
    // 60 x 60 grey levels drawn over 20 x 20 output pixels: every output
    // pixel is the mean of a 3 x 3 block, rounded (no mean here ends in .5).
    constexpr int kN = 60, kBlock = 3;
    std::string grey;
    for (int y = 0; y < kN; ++y)
        for (int x = 0; x < kN; ++x) grey.push_back(static_cast<char>((x * 37 + y * 101 + x * y) % 256));
    RImage img;
    img.Width = img.Height = kN;
    img.Components = 1;
    img.Pixels = grey;
    struct PlacementCase {
        const char* label;
        const char* cm;
        // Source block of output pixel (i, j) of the 20 x 20 square.
        int (*col)(int i, int j);
        int (*row)(int i, int j);
    };
    const PlacementCase cases[] = {
        // The image's first row lies at the top of its square.
        {"upright", "20 0 0 20 100 100", [](int i, int) { return i; }, [](int, int j) { return 19 - j; }},
        {"flipped", "20 0 0 -20 100 120", [](int i, int) { return i; }, [](int, int j) { return j; }},
        {"mirrored", "-20 0 0 20 120 100", [](int i, int) { return 19 - i; }, [](int, int j) { return 19 - j; }},
        // Image columns up the page, its first row on the left.
        {"turned a quarter", "0 20 -20 0 120 100", [](int, int j) { return j; }, [](int i, int) { return i; }},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string rgb = Draw(std::string("q ") + c.cm + " cm /Im Do Q", img);
        ASSERT_EQ(rgb.size(), static_cast<size_t>(kSide) * kSide * 3);
        for (int j = 0; j < 20; ++j)
            for (int i = 0; i < 20; ++i) {
                const int bx = c.col(i, j) * kBlock, by = c.row(i, j) * kBlock;
                int sum = 0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) sum += static_cast<uint8_t>(grey[static_cast<size_t>(y * kN + x)]);
                const int want = (2 * sum + 9) / 18;
                // The page's y runs down: output row 80 - 1 - j is page row 100 + j.
                EXPECT_EQ(At(rgb, 100 + i, kSide - 101 - j, 0), want) << i << "," << j;
            }
        EXPECT_EQ(At(rgb, 99, 90, 0), 255);
        EXPECT_EQ(At(rgb, 120, 90, 0), 255);
    }
}

TEST(ImageSampling, AveragedImageOfOneColourCoversWhatAFillCovers) {
    // An image of one colour, many pixels to an output pixel, paints
    // through a clip exactly as a fill of its square in that colour does,
    // whatever the clip cuts off sub-pixels or whole rows.
    constexpr int kN = 250;
    RImage rgb;
    rgb.Width = rgb.Height = kN;
    rgb.Components = 3;
    for (int i = 0; i < kN * kN; ++i) rgb.Pixels.append("\x30\x90\xC0", 3);
    RImage stencil;
    stencil.Width = stencil.Height = kN;
    stencil.Components = 1;
    stencil.Stencil = true;
    stencil.Alpha.assign(static_cast<size_t>(kN) * kN, '\xFF');
    const char* clips[] = {
        "",
        "60.2 55.7 70.4 80.1 re W n",
        "50 50 m 150 50 l 50 150 l h W n",
        "100 40 m 160 100 l 100 160 l 40 100 l h W* n",
    };
    const char* placements[] = {"100 0 0 100 50 50", "0 100 -100 0 150 50", "100 0 0 -100 50 150"};
    for (const char* clip : clips) {
        for (const char* cm : placements) {
            SCOPED_TRACE(std::string(clip) + " / " + cm);
            const std::string fill = Draw(std::string("q ") + clip + " 0.188235 0.564706 0.752941 rg 50 50 100 100 re f Q", rgb);
            EXPECT_EQ(Draw(std::string("q ") + clip + " " + cm + " cm /Im Do Q", rgb), fill);
            EXPECT_EQ(Draw(std::string("q ") + clip + " 0.188235 0.564706 0.752941 rg " + cm + " cm /Im Do Q", stencil),
                      fill);
        }
    }
}

}  // namespace
