// Records the renderer reads in a compact form: one-bit images and masks
// kept packed, and large images kept encoded until they are drawn. Each
// must come out exactly as the one-byte-a-pixel record decoded at once.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "reader/cos_parser.h"
#include "reader/pdf_fixture.h"
#include "render/image_stream_fixture.h"
#include "render/image_xobject.h"
#include "render/page_renderer.h"
#include "render/render_resources.h"
#include "support/oracle.h"

namespace {

using zorva::RImage;

zorva::IPtr<zorva::IPdfStreamObj> Stream(const std::string& dict, std::string data) {
    return fixture::ImageStream(dict, std::move(data));
}

const zorva::PdfImpRes kNoDoc(nullptr, nullptr);

// Bits from a fixed generator, with runs of blank bytes as scans have.
std::string Bits(size_t bytes, uint32_t seed) {
    std::string s;
    uint32_t x = seed;
    for (size_t i = 0; i < bytes; ++i) {
        x = x * 1664525u + 1013904223u;
        const uint32_t r = x >> 24;
        s.push_back(static_cast<char>(r < 64 ? 0x00 : r < 96 ? 0xFF : r));
    }
    return s;
}

constexpr int kSide = 160;

std::string Draw(const std::string& content, const RImage& img) {
    zorva::RenderBundle bundle;
    bundle.Images.push_back(img);
    bundle.Images.back().Name = "Im";
    return zorva::RenderPageToRGB(content, kSide, kSide, kSide, kSide, bundle);
}

// Placements of every route: averaged upright (at odd offsets and sizes,
// flipped, mirrored), turned a quarter, skewed, magnified, and through a
// clip of runs.
const char* const kPlacements[] = {
    "q 37.3 0 0 23.1 10.7 20.2 cm /Im Do Q",
    "q 101 0 0 -77 3.5 150.25 cm /Im Do Q",
    "q -60 0 0 41 140.6 9.9 cm /Im Do Q",
    "q 0 50 -70 0 120 10 cm /Im Do Q",
    "q 40 23 -23 40 60 30 cm /Im Do Q",
    "q 900 0 0 700 -20 -15 cm /Im Do Q",
    "q 20 20 m 150 40 l 60 140 l h W n 140 0 0 130 5 7 cm /Im Do Q",
};

TEST(PackedImages, OneBitImagesAndMasksDrawAsTheirBytes) {
    struct Case {
        const char* label;
        std::string dict;
        int width, height;
        size_t rowBytes;
    };
    const Case cases[] = {
        {"grey, width 1", "/ColorSpace /DeviceGray /BitsPerComponent 1", 1, 300, 1},
        {"grey, odd width", "/ColorSpace /DeviceGray /BitsPerComponent 1", 203, 151, 26},
        {"grey inverted", "/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]", 61, 257, 8},
        {"mask", "/ImageMask true", 333, 129, 42},
        {"mask inverted", "/ImageMask true /Decode [1 0]", 9, 400, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string dict = "<< " + c.dict + " /Width " + std::to_string(c.width) + " /Height " +
                                 std::to_string(c.height) + " >>";
        // A row and a half short: the rows the data reaches draw.
        std::string data = Bits(c.rowBytes * static_cast<size_t>(c.height), 11);
        data.resize(data.size() - c.rowBytes - c.rowBytes / 2);
        RImage bytes, packed;
        ASSERT_TRUE(zorva::DecodeImageStream(kNoDoc, Stream(dict, data), bytes));
        ASSERT_TRUE(zorva::DecodeImageStreamPacked(kNoDoc, Stream(dict, data), packed));
        EXPECT_EQ(packed.BitsPerSample, 1);
        EXPECT_EQ(packed.RowBytes, c.rowBytes);
        EXPECT_LT((packed.Stencil ? packed.Alpha : packed.Pixels).size(), c.rowBytes * c.height);
        RImage expanded = packed;
        zorva::ExpandPackedImage(expanded);
        EXPECT_EQ(expanded.Pixels, bytes.Pixels);
        EXPECT_EQ(expanded.Alpha, bytes.Alpha);
        for (const char* content : kPlacements) {
            SCOPED_TRACE(content);
            const std::string colour = std::string("0.2 0.5 0.7 rg ") + content;
            EXPECT_EQ(Draw(colour, packed), Draw(colour, bytes));
        }
    }
}

TEST(PackedImages, FaxRowsWiderThanTheImageAndAlphaBesidePackedGrey) {
    // Rows of 40 bytes for an image 300 pixels wide, as fax data of more
    // columns than the image reads, and a soft mask of bytes beside them.
    RImage bytes;
    bytes.Width = 300;
    bytes.Height = 90;
    bytes.Components = 1;
    const std::string bits = Bits(40 * 90, 5);
    RImage packed = bytes;
    packed.BitsPerSample = 1;
    packed.RowBytes = 40;
    packed.Levels = {30, 220};
    packed.Pixels = bits;
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 300; ++x) {
            const int bit = static_cast<uint8_t>(bits[static_cast<size_t>(y * 40 + x / 8)]) >> (7 - x % 8) & 1;
            bytes.Pixels.push_back(static_cast<char>(bit ? 220 : 30));
            bytes.Alpha.push_back(static_cast<char>((x * 7 + y * 3) % 256));
        }
    packed.Alpha = bytes.Alpha;
    for (const char* content : kPlacements) {
        SCOPED_TRACE(content);
        EXPECT_EQ(Draw(content, packed), Draw(content, bytes));
    }
}

// Run-length data of runs of length 1 to 128, so that the encoded stream
// is far smaller than its pixels.
std::string RunLength(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size();) {
        size_t n = 1;
        while (i + n < raw.size() && n < 128 && raw[i + n] == raw[i]) ++n;
        out.push_back(static_cast<char>(257 - n));
        out.push_back(raw[i]);
        i += n;
    }
    out.push_back('\x80');
    return out;
}

TEST(DeferredImages, DecodeWhenDrawnAsTheyWouldAtOnce) {
    std::string rgb;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 400; ++x) rgb.append(3, static_cast<char>(y / 10 * 20 + x / 100));
    const struct {
        const char* label;
        std::string dict, data;
    } cases[] = {
        {"RGB strip", "<< /Width 400 /Height 120 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /RunLengthDecode >>",
         RunLength(rgb)},
        {"indexed, filters in an array",
         "<< /W 400 /H 120 /CS [/Indexed /DeviceRGB 1 <FF000000FF00>] /BPC 8 /F [/RL] /D [1 0] >>",
         RunLength(std::string(400 * 120, '\x01'))},
        {"mask", "<< /Width 1600 /Height 400 /ImageMask true /Filter /RunLengthDecode >>",
         RunLength(std::string(200 * 200, '\x0F') + std::string(200 * 200, '\xF0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RImage now, later;
        later.Name = "Im";
        ASSERT_TRUE(zorva::DecodeImageStreamPacked(kNoDoc, Stream(c.dict, c.data), now));
        ASSERT_TRUE(zorva::DeferImageStream(kNoDoc, Stream(c.dict, c.data), later));
        EXPECT_EQ(later.Name, "Im");
        EXPECT_TRUE(later.Pixels.empty() && later.Alpha.empty());
        EXPECT_EQ(later.Stencil, now.Stencil);
        RImage decoded;
        ASSERT_TRUE(zorva::DecodeDeferredImage(later, decoded));
        EXPECT_EQ(decoded.Pixels, now.Pixels);
        EXPECT_EQ(decoded.Alpha, now.Alpha);
        EXPECT_EQ(decoded.Width, now.Width);
        EXPECT_EQ(decoded.BitsPerSample, now.BitsPerSample);
        for (const char* content : kPlacements) {
            SCOPED_TRACE(content);
            EXPECT_EQ(Draw(content, later), Draw(content, now));
        }
    }
    // Records drawn in turn, each made anew, show their own pixels whatever
    // was decoded before them.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::string shade = rgb;
        for (char& b : shade) b = static_cast<char>(static_cast<uint8_t>(b) + 60 * round);
        const std::string dict = "<< /Width 400 /Height 120 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /RL >>";
        RImage now, later;
        ASSERT_TRUE(zorva::DecodeImageStream(kNoDoc, Stream(dict, RunLength(shade)), now));
        ASSERT_TRUE(zorva::DeferImageStream(kNoDoc, Stream(dict, RunLength(shade)), later));
        EXPECT_EQ(Draw(kPlacements[0], later), Draw(kPlacements[0], now));
    }
    // Small images, data that does not shrink, and images whose decoding
    // reads other streams (a soft mask) are decoded at once.
    RImage kept;
    EXPECT_FALSE(zorva::DeferImageStream(
        kNoDoc, Stream("<< /Width 40 /Height 40 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /RL >>",
                       RunLength(rgb.substr(0, 4800))),
        kept));
    EXPECT_FALSE(zorva::DeferImageStream(
        kNoDoc, Stream("<< /Width 400 /Height 120 /ColorSpace /DeviceRGB /BitsPerComponent 8 >>", rgb), kept));
    zorva::IPtr<zorva::IPdfStreamObj> masked = Stream(
        "<< /Width 400 /Height 120 /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /RL >>", RunLength(rgb));
    masked->Put("SMask", Stream("<< /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 >>", "\x80"));
    EXPECT_FALSE(zorva::DeferImageStream(kNoDoc, masked, kept));
    EXPECT_TRUE(kept.Deferred == nullptr);
}

// An image in an ICC space: samples, the profile and an optional /Decode.
RImage IccImage(const std::string& profile, int w, int h, const std::string& samples, const char* decode = "") {
    zorva::IPtr<zorva::IPdfStreamObj> image =
        Stream("<< /Width " + std::to_string(w) + " /Height " + std::to_string(h) + " /BitsPerComponent 8 " +
                   decode + " >>",
               samples);
    zorva::IPtr<zorva::IPdfArray> space = zorva::PdfArray();
    space->Add(zorva::PdfNameObj("ICCBased"));
    space->Add(Stream("<< /N 3 >>", profile));
    image->Put("ColorSpace", space);
    RImage img;
    EXPECT_TRUE(zorva::DecodeImageStream(kNoDoc, image, img));
    return img;
}

TEST(IccImageTable, LargeImagesOfEachProfileConvertAsTheirColoursOneByOne) {
    const std::string dir = "/usr/share/color/icc/";
    const std::string profiles[] = {testsupport::ReadFile(dir + "ghostscript/default_rgb.icc"),
                                    testsupport::ReadFile(dir + "compatibleWithAdobeRGB1998.icc")};
    if (profiles[0].empty() || profiles[1].empty()) GTEST_SKIP() << "the colour profiles are not installed";
    // Every 15th level on each axis (18^3 colours), repeated over an image
    // large enough for the table.
    std::string colours;
    for (int r = 0; r < 256; r += 15)
        for (int g = 0; g < 256; g += 15)
            for (int b = 0; b < 256; b += 15) colours.append({char(r), char(g), char(b)});
    constexpr int kW = 600, kH = 600;
    std::string big;
    while (big.size() < size_t{kW} * kH * 3) big += colours;
    big.resize(size_t{kW} * kH * 3);
    // The second profile after the first, then the first again under a
    // decode of its own: each table serves only its profile and decode.
    const struct {
        int profile;
        const char* decode;
    } cases[] = {{0, ""}, {1, ""}, {0, "/Decode [1 0 0 1 1 0]"}, {0, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.profile) + " " + c.decode);
        const RImage large = IccImage(profiles[c.profile], kW, kH, big, c.decode);
        ASSERT_EQ(large.Pixels.size(), big.size());
        int worst = 0;
        double total = 0;
        // 20 x 20 images convert colour by colour.
        for (size_t part = 0; part < colours.size() / 3; part += 400) {
            const std::string slice = big.substr(part * 3, 1200);
            const RImage small = IccImage(profiles[c.profile], 20, 20, slice, c.decode);
            ASSERT_EQ(small.Pixels.size(), 1200u);
            for (size_t i = 0; i < 1200; ++i) {
                const int d = std::abs(uint8_t(small.Pixels[i]) - uint8_t(large.Pixels[part * 3 + i]));
                worst = std::max(worst, d);
                total += d;
            }
        }
        // The table's nodes are exact conversions five levels apart; between
        // them a level or two where the profile bends.
        EXPECT_LE(worst, 2);
        EXPECT_LE(total / static_cast<double>(colours.size()), 0.5);
    }
}

}  // namespace
