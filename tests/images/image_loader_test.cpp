#include "images/image_loader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "images/loader_steps.h"
#include "support/hex.h"
#include "support/oracle.h"
#include "support/special_files.h"

namespace zorva {
namespace {

using testsupport::FromHex;
using testsupport::ImageFixtures;
using testsupport::ReadFile;

std::string Le16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string Le32(uint32_t v) { return Le16(v & 0xFFFF) + Le16(v >> 16); }

// A bitmap written field by field, so that each damaged case shows the one
// field it breaks. extras lie between the 40-byte information header and the
// pixels (masks or palette); the data offset points right after them unless
// given.
struct BmpLayout {
    int32_t width = 1;
    int32_t height = 1;
    uint16_t bits = 24;
    uint32_t compression = 0;
    std::string extras = std::string();
    std::string pixels = std::string();
    uint32_t headerSize = 40;
    int64_t dataOffset = -1;
    uint32_t colorsUsed = 0;
    uint32_t perMetreX = 0, perMetreY = 0;
};

std::string Bmp(const BmpLayout& s) {
    const uint32_t offset =
        s.dataOffset >= 0 ? static_cast<uint32_t>(s.dataOffset) : static_cast<uint32_t>(54 + s.extras.size());
    std::string b =
        "BM" + Le32(static_cast<uint32_t>(54 + s.extras.size() + s.pixels.size())) + Le32(0) + Le32(offset);
    b += Le32(s.headerSize) + Le32(static_cast<uint32_t>(s.width)) + Le32(static_cast<uint32_t>(s.height)) +
         Le16(1) + Le16(s.bits) + Le32(s.compression) + Le32(static_cast<uint32_t>(s.pixels.size())) +
         Le32(s.perMetreX) + Le32(s.perMetreY) + Le32(s.colorsUsed) + Le32(0);
    return b + s.extras + s.pixels;
}

// Palette entries are stored B, G, R, reserved.
std::string Palette(const std::vector<std::string>& rgbHex) {
    std::string p;
    for (const auto& hex : rgbHex) {
        const std::string rgb = FromHex(hex);
        p += std::string{rgb[2], rgb[1], rgb[0], '\0'};
    }
    return p;
}

bool Load(const std::string& bytes, ZorvaLoadedImage& image, int32_t page = 0) {
    return LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image, page);
}

TEST(ImageLoader, BitmapsDecodeAsPilDoes) {
    ASSERT_TRUE(ImageFixtures::Ready());
    // dpi -1: the writer's choice, not checked. PIL stores 96 dpi unless
    // told otherwise; our own writer stores none.
    struct Case {
        const char* name;
        float dpiX, dpiY;
    } cases[] = {
        {"bmp1", 96, 96},   {"bmp4", -1, -1},       {"bmp8", 96, 96},        {"bmp8_rle", -1, -1},
        {"bmp4_rle", 0, 0}, {"bmp8_rle_odd", 0, 0}, {"bmp16_555", 0, 0},     {"bmp16_565", 0, 0},
        {"bmp24", 96, 150}, {"bmp32", 96, 96},      {"bmp24_topdown", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string expected = ReadFile(ImageFixtures::Path(std::string(c.name) + ".rgb"));
        ZorvaLoadedImage image;
        ASSERT_TRUE(LoadImageFile(ImageFixtures::Path(std::string(c.name) + ".bmp"), image, 0));
        EXPECT_EQ(image.width, ImageFixtures::kWidth);
        EXPECT_EQ(image.height, ImageFixtures::kHeight);
        EXPECT_EQ(image.components, 3);
        EXPECT_EQ(image.bitsPerComponent, 8);
        EXPECT_EQ(image.encoding, 0);
        EXPECT_FALSE(image.hasAlpha);
        EXPECT_TRUE(image.alpha.empty());
        EXPECT_FALSE(image.adobeCmyk);
        EXPECT_EQ(testsupport::ToHex(image.data), testsupport::ToHex(expected));
        if (c.dpiX >= 0) {
            EXPECT_EQ(image.dpiX, c.dpiX);
            EXPECT_EQ(image.dpiY, c.dpiY);
        }
    }
}

TEST(ImageLoader, JpegFilesPassThroughUnchanged) {
    ASSERT_TRUE(ImageFixtures::Ready());
    // Component counts as the tools were asked to write them; all 8-bit.
    struct Case {
        const char* name;
        int32_t components;
        bool adobeCmyk;
    } cases[] = {
        {"jpeg_baseline.jpg", 3, false},  {"jpeg_progressive.jpg", 3, false},
        {"jpeg_grey.jpg", 1, false},      {"jpeg_cmyk_adobe.jpg", 4, true},
        {"jpeg_rgb_adobe.jpg", 3, false}, {"jpeg_jfif_unit2.jpg", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = ReadFile(ImageFixtures::Path(c.name));
        ZorvaLoadedImage image;
        ASSERT_TRUE(LoadImageFile(ImageFixtures::Path(c.name), image, 0));
        EXPECT_EQ(image.encoding, 1);
        EXPECT_TRUE(image.data == file);
        EXPECT_EQ(image.width, ImageFixtures::kWidth);
        EXPECT_EQ(image.height, ImageFixtures::kHeight);
        EXPECT_EQ(image.components, c.components);
        EXPECT_EQ(image.bitsPerComponent, 8);
        EXPECT_EQ(image.adobeCmyk, c.adobeCmyk);
        // Densities in a JFIF header are not the loader's business.
        EXPECT_EQ(image.dpiX, 0);
        EXPECT_EQ(image.dpiY, 0);
    }
}

// Damaged and hand-made inputs: each either fails or decodes to the pixels
// the bitmap rules give (rows top-down, R G B).
TEST(ImageLoader, DamagedAndHandMadeInputs) {
    const std::string red = "ff0000", blue = "0000ff", green = "00ff00";
    const std::string twoColours = Palette({red, blue});
    BmpLayout direct2x2;  // 24-bit, 2 x 2: rows of 6 bytes padded to 8
    direct2x2.width = 2;
    direct2x2.height = 2;
    direct2x2.pixels = FromHex(
        "0000ff00ff000000"
        "ff0000ffffff0000");
    BmpLayout shortDirect = direct2x2;
    shortDirect.pixels.pop_back();
    BmpLayout zeroWidth = direct2x2, negativeWidth = direct2x2, zeroHeight = direct2x2, smallHeader = direct2x2;
    zeroWidth.width = 0;
    negativeWidth.width = -2;
    zeroHeight.height = 0;
    smallHeader.headerSize = 11;
    BmpLayout twoBitPixels = direct2x2;
    twoBitPixels.bits = 2;
    BmpLayout topDown = direct2x2;
    topDown.height = -2;

    // The palette would start beyond the end of the buffer.
    BmpLayout paletteOutside{
        .width = 1, .height = 1, .bits = 8, .pixels = FromHex("00000000"), .headerSize = 4000};
    paletteOutside.dataOffset = 54;
    // Indexes 0, 1, 5 with a two-entry palette: 5 shows entry 0.
    BmpLayout indexBeyond{
        .width = 3, .height = 1, .bits = 8, .extras = twoColours, .pixels = FromHex("00010500")};
    indexBeyond.colorsUsed = 2;
    // 1 and 4 bits: most significant bits first.
    BmpLayout oneBit{.width = 3, .height = 1, .bits = 1, .extras = twoColours, .pixels = FromHex("a0000000")};
    BmpLayout fourBit{.width = 3,
                    .height = 1,
                    .bits = 4,
                    .extras = Palette({red, blue, green}),
                    .pixels = FromHex("21000000")};

    // RLE8, 4 x 2: the bottom row is coded, then the stream stops.
    BmpLayout rle8Cut{.width = 4, .height = 2, .bits = 8, .compression = 1, .extras = twoColours};
    rle8Cut.pixels = FromHex(
        "0401"
        "0000"
        "02");
    // Runs past the row end, after a delta past it and after a delta below
    // the bitmap are dropped.
    BmpLayout rle8Clipped{
        .width = 2, .height = 2, .bits = 8, .compression = 1, .extras = Palette({red, blue, green})};
    rle8Clipped.pixels = FromHex(
        "0901"
        "0000"
        "0302"
        "0002"
        "0500"
        "0201"
        "0002"
        "0009"
        "0201");
    // RLE4 (compression 2 even at 8 bits): a run alternating nibbles, an
    // absolute run of 3 in two bytes; then the same with that run cut off by
    // the end of the buffer.
    BmpLayout rle4{.width = 3, .height = 2, .bits = 8, .compression = 2, .extras = Palette({red, blue, green})};
    rle4.pixels = FromHex(
        "0312"
        "0000"
        "0003"
        "2010"
        "0001");
    BmpLayout rle4Cut = rle4;
    rle4Cut.pixels = FromHex(
        "0312"
        "0000"
        "0003"
        "20");

    // 16 bits without masks are 5-5-5: each field 1 widens to 00001000.
    BmpLayout fields555{.width = 2, .height = 1, .bits = 16, .pixels = FromHex("ff7f2104")};
    // Masks of 2, 14 and 0 bits: short fields repeat their bits, long ones
    // keep the high 8, an empty mask gives 0.
    BmpLayout oddMasks{.width = 2,
                     .height = 1,
                     .bits = 16,
                     .compression = 3,
                     .extras = Le32(0x0003) + Le32(0xFFFC) + Le32(0),
                     .pixels = FromHex("ffff0500")};
    // Masks announced but cut off by the end of the buffer.
    BmpLayout masksMissing{
        .width = 1, .height = 1, .bits = 16, .compression = 3, .pixels = FromHex("ffff0000")};

    struct Case {
        const char* label;
        std::string bytes;
        bool ok;
        int32_t width = 0, height = 0;
        std::string rgbHex = "";
    } cases[] = {
        {"3 bytes", "BM\x36", false},
        {"BM and 2 bytes", std::string("BM\x36\x00", 4), false},
        {"53 bytes of a header", Bmp(direct2x2).substr(0, 53), false},
        {"header size below 12", Bmp(smallHeader), false},
        {"zero width", Bmp(zeroWidth), false},
        {"negative width", Bmp(negativeWidth), false},
        {"zero height", Bmp(zeroHeight), false},
        {"bit count 2", Bmp(twoBitPixels), false},
        {"direct rows cut by one byte", Bmp(shortDirect), false},
        {"palette beyond the buffer", Bmp(paletteOutside), false},
        {"masks beyond the buffer", Bmp(masksMissing), false},
        {"bottom-up 24 bits", Bmp(direct2x2), true, 2, 2,
         "0000ffffffff"
         "ff000000ff00"},
        {"top-down 24 bits", Bmp(topDown), true, 2, 2,
         "ff000000ff00"
         "0000ffffffff"},
        {"index beyond the palette", Bmp(indexBeyond), true, 3, 1,
         "ff0000"
         "0000ff"
         "ff0000"},
        {"1-bit indexes", Bmp(oneBit), true, 3, 1,
         "0000ff"
         "ff0000"
         "0000ff"},
        {"4-bit indexes", Bmp(fourBit), true, 3, 1,
         "00ff00"
         "0000ff"
         "ff0000"},
        {"RLE8 cut off", Bmp(rle8Cut), true, 4, 2,
         "ff0000ff0000ff0000ff0000"
         "0000ff0000ff0000ff0000ff"},
        {"RLE8 clipped", Bmp(rle8Clipped), true, 2, 2,
         "00ff0000ff00"
         "0000ff0000ff"},
        {"RLE4", Bmp(rle4), true, 3, 2,
         "00ff00ff00000000ff"
         "0000ff00ff000000ff"},
        {"RLE4 cut in an absolute run", Bmp(rle4Cut), true, 3, 2,
         "ff0000ff0000ff0000"
         "0000ff00ff000000ff"},
        {"16 bits 5-5-5", Bmp(fields555), true, 2, 1,
         "ffffff"
         "080808"},
        {"16 bits odd masks", Bmp(oddMasks), true, 2, 1,
         "c0ff00"
         "400000"},
        {"JPEG segment length 1", FromHex("ffd8ffe00001ffc0000b08000100010100"), false},
        {"JPEG without a frame header", FromHex("ffd8ffe000040000ffd9"), false},
        {"JPEG frame header cut short", FromHex("ffd8ffc0001108000700"), false},
        {"JPEG byte other than FF at a marker", FromHex("ffd8ffe00004000000c0000b080001000101"), false},
        {"JPEG segment running past the end", FromHex("ffd8ffe00040000000000000"), false},
        {"JPEG SOI and EOI only", FromHex("ffd8ffd9"), false},
        {"no known format", "RIFF....WEBP", false},
        {"GIF87 signature", "GIF87a" + std::string(20, '\0'), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ZorvaLoadedImage image;
        ASSERT_EQ(Load(c.bytes, image), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.components, 3);
        EXPECT_EQ(image.encoding, 0);
        EXPECT_EQ(testsupport::ToHex(image.data), c.rgbHex);
    }
}

TEST(ImageLoader, JpegFrameHeaderFields) {
    // Restart markers stand alone; the frame header gives precision 12,
    // height 0x0102, width 0x0304 and 4 components; the Adobe segment comes
    // first, so the frame is Adobe CMYK. A frame type other than baseline
    // (C1, extended) passes too.
    const std::string adobe =
        "ffee000e"
        "41646f6265"
        "00640000000002";
    const std::string frame =
        "ffc10014"
        "0c"
        "0102"
        "0304"
        "04"
        "011100021100031100041100";
    // One quantisation table, one-code DC and AC tables and a scan of all
    // four components with a byte of data: the least a reader decodes.
    const std::string rest = "ffdb004300" + std::string(128, '1') +
                             "ffc40026"
                             "000100000000000000000000000000000000"
                             "100100000000000000000000000000000000"
                             "ffda000e040100020003000400003f00"
                             "00"
                             "ffd9";
    const std::string jpeg = FromHex(
        "ffd8"
        "ffd0" +
        adobe + frame + rest);
    ZorvaLoadedImage image;
    ASSERT_TRUE(Load(jpeg, image));
    EXPECT_EQ(image.bitsPerComponent, 12);
    EXPECT_EQ(image.height, 0x0102);
    EXPECT_EQ(image.width, 0x0304);
    EXPECT_EQ(image.components, 4);
    EXPECT_TRUE(image.adobeCmyk);
    EXPECT_TRUE(image.data == jpeg);

    // The Adobe segment only counts before the frame header.
    const std::string late = FromHex("ffd8" + frame + adobe + rest);
    ASSERT_TRUE(Load(late, image));
    EXPECT_FALSE(image.adobeCmyk);
}

TEST(ImageLoader, OversizedBitmapRefusedBeforeAnyAllocation) {
    // 8,192 x 8,193 pixels declared in a 58-byte file: refused by the pixel
    // cap before the size is taken over, which leaves the record empty.
    // 8,192 x 8,192 passes the cap and fails only because its rows are not
    // in the buffer, after the size is recorded.
    struct Case {
        int32_t width, height;
        int32_t widthAfter;
    } cases[] = {
        {8192, 8193, 0}, {8193, -8192, 0}, {1, INT32_MIN, 0}, {8192, 8192, 8192}, {8192, -8192, 8192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        BmpLayout layout{.width = c.width, .height = c.height, .pixels = "\0\0\0\0"};
        ZorvaLoadedImage image;
        EXPECT_FALSE(Load(Bmp(layout), image));
        EXPECT_EQ(image.width, c.widthAfter);
        EXPECT_TRUE(image.data.empty());
    }
}

TEST(ImageLoader, RecordIsResetAndReleased) {
    ZorvaLoadedImage image;
    image.width = image.height = 9;
    image.components = 4;
    image.encoding = 1;
    image.data = "stale";
    image.alpha = "a";
    image.hasAlpha = image.adobeCmyk = true;
    image.dpiX = image.dpiY = 300;
    EXPECT_FALSE(Load("BM", image));
    EXPECT_EQ(image.width, 0);
    EXPECT_EQ(image.height, 0);
    EXPECT_EQ(image.components, 0);
    EXPECT_EQ(image.encoding, 0);
    EXPECT_TRUE(image.data.empty() && image.alpha.empty());
    EXPECT_FALSE(image.hasAlpha || image.adobeCmyk);
    EXPECT_EQ(image.dpiX, 0);
    EXPECT_EQ(image.dpiY, 0);
    EXPECT_FALSE(LoadImageFromBuffer(nullptr, 100, image, 0));

    // Freeing gives the samples back and keeps what describes them.
    BmpLayout layout{.width = 1, .height = 1, .pixels = FromHex("01020300")};
    ASSERT_TRUE(Load(Bmp(layout), image));
    FreeLoadedImage(image);
    EXPECT_TRUE(image.data.empty());
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.components, 3);
}

TEST(ImageLoader, OnlyRegularFilesWithContentLoad) {
    ASSERT_TRUE(ImageFixtures::Ready());
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("empty.bmp"), "");
    const testsupport::NonRegularFiles special(dir);
    for (const std::string& path : {dir.Path("missing.bmp"), dir.Path("empty.bmp"), special.folder,
                                    special.fifo, special.device, special.dangling, std::string()}) {
        SCOPED_TRACE(path);
        ZorvaLoadedImage image;
        image.width = 5;
        EXPECT_FALSE(LoadImageFile(path, image, 0));
        EXPECT_EQ(image.width, 0);
    }
    ZorvaLoadedImage image;
    EXPECT_TRUE(LoadImageFile(ImageFixtures::Path("bmp24.bmp"), image, 1));
}

TEST(ImageLoader, DeepJpeg2000SamplesFillSixteenBits) {
    // Decoder samples (high byte first) and what the loaded record holds.
    struct Case {
        int32_t depth;
        std::string in;
        size_t count;
        bool ok;
        int32_t bits;
        std::string out;
    } cases[] = {
        {8, "00ff7f", 3, true, 8, "00ff7f"},
        {1, "01", 1, true, 8, "01"},
        {12, "0fff0001", 2, true, 16, "fff00010"},  // 12-bit value x 16
        {9, "01ff", 1, true, 16, "ff80"},
        {15, "7fff", 1, true, 16, "fffe"},
        {12, "1000", 1, true, 16, "ffff"},  // beyond 12 bits: held at 65535
        {16, "ffff0001", 2, true, 16, "ffff0001"},
        {20, "abcd", 1, true, 16, "abcd"},
        {12, "0fff", 2, false, 0, ""},  // fewer samples than the size says
        {8, "0102", 1, false, 0, ""},
        {0, "01", 1, false, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " " << c.in);
        std::string samples = FromHex(c.in);
        int32_t bits = 0;
        ASSERT_EQ(WidenJ2KSamples(samples, c.count, c.depth, bits), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(testsupport::ToHex(samples), c.out);
    }
}

// A little-endian TIFF whose directories start at the given offsets, each
// with `entries` entries and the next offset after them.
std::string TiffChain(const std::vector<std::pair<uint32_t, uint32_t>>& dirs, uint32_t first, size_t size) {
    std::string t = std::string("II*\0", 4) + Le32(first);
    t.resize(size, '\0');
    for (const auto& [at, next] : dirs) {
        const std::string d = Le16(0) + Le32(next);
        t.replace(at, d.size(), d);
    }
    return t;
}

TEST(ImageFileInfo, CountsImages) {
    ASSERT_TRUE(ImageFixtures::Ready());
    const std::string bigEndianTwo = FromHex(
        "4d4d002a00000008"
        "0000"
        "0000000e"
        "0000"
        "00000000");
    struct Case {
        const char* label;
        std::string bytes;
        int32_t count;
    } cases[] = {
        {"three-page TIFF", ReadFile(ImageFixtures::Path("tiff3.tif")), 3},
        {"GIF with two frames", ReadFile(ImageFixtures::Path("gif2frames.gif")), 1},
        {"BMP", ReadFile(ImageFixtures::Path("bmp8.bmp")), 1},
        {"PNG", ReadFile(ImageFixtures::Path("png_plain.png")), 1},
        {"JPEG", ReadFile(ImageFixtures::Path("jpeg_grey.jpg")), 1},
        {"3 bytes", "GIF", 0},
        {"short GIF", "GIF89", 1},
        {"short TIFF", std::string("II*\0\x08", 5), 0},
        {"I without TIFF signature", "IIxx0000", 0},
        {"M without TIFF signature", "MMxx0000", 0},
        {"unknown", "RIFF0000", 0},
        {"big-endian, two directories", bigEndianTwo, 2},
        {"first directory offset 0", TiffChain({}, 0, 16), 0},
        {"directory beyond the data", TiffChain({}, 64, 16), 0},
        {"directory cut short", TiffChain({}, 8, 12), 1},
        {"looping chain", TiffChain({{8, 8}}, 8, 16), 65536},
        {"two-directory loop", TiffChain({{8, 16}, {16, 8}}, 8, 24), 65536},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(ApiCountImages(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), c.count);
    }
    EXPECT_EQ(ApiCountImages(nullptr, 100), 0);
}

TEST(ImageFileInfo, ReadsStoredResolution) {
    ASSERT_TRUE(ImageFixtures::Ready());
    // PIL stored 2835 pixels per metre for 72 dpi and 3780 x 5906 for
    // 96 x 150 dpi; the JFIF files carry the densities patched into them
    // (unit 2: 118 and 0 per cm; 0 counts as 72, and 72 x 2.54 = 182.88).
    struct Case {
        const char* label;
        std::string bytes;
        bool ok;
        int32_t x, y;
    } cases[] = {
        {"PNG pHYs 2835", ReadFile(ImageFixtures::Path("png_phys72.png")), true, 72, 72},
        {"PNG without pHYs", ReadFile(ImageFixtures::Path("png_plain.png")), false, 0, 0},
        {"BMP 3780 x 5906 per metre", ReadFile(ImageFixtures::Path("bmp24.bmp")), true, 96, 150},
        {"BMP without a resolution", ReadFile(ImageFixtures::Path("bmp16_555.bmp")), false, 0, 0},
        {"JFIF unit 2", ReadFile(ImageFixtures::Path("jpeg_jfif_unit2.jpg")), true, 300, 183},
        {"JFIF unit 1", ReadFile(ImageFixtures::Path("jpeg_jfif_unit1.jpg")), true, 300, 72},
        {"JFIF unit 0", ReadFile(ImageFixtures::Path("jpeg_jfif_unit0.jpg")), false, 0, 0},
        {"JPEG without JFIF", ReadFile(ImageFixtures::Path("jpeg_cmyk_adobe.jpg")), false, 0, 0},
        {"GIF", ReadFile(ImageFixtures::Path("gif2frames.gif")), false, 0, 0},
        {"15 bytes", std::string("BM") + std::string(13, '\x10'), false, 0, 0},
        // The unit byte and the first byte after it must be in the data.
        {"pHYs cut short",
         FromHex("89504e470d0a1a0a"
                 "00000009"
                 "70485973"
                 "00000b1300000b13"
                 "01"),
         false, 0, 0},
        {"pHYs in inches",
         FromHex("89504e470d0a1a0a"
                 "00000009"
                 "70485973"
                 "00000b1300000b13"
                 "0000"),
         false, 0, 0},
        {"pHYs of 0 and 20 per metre",
         FromHex("89504e470d0a1a0a"
                 "00000009"
                 "70485973"
                 "00000000"
                 "00000014"
                 "0100"),
         true, 72, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        int32_t x = -1, y = -1;
        EXPECT_EQ(ApiReadImageDPI(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size(), x, y),
                  c.ok);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
    }
}

}  // namespace
}  // namespace zorva
