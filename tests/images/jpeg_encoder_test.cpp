// The baseline JPEG encoder judged by libjpeg-turbo's tools: djpeg decodes
// every file without a warning and close to the input, cjpeg (4:4:4,
// baseline) writes the same header bytes for the same quality, and PIL makes
// the photo-like picture whose PSNR is measured. Byte-level rules of the scan
// data are checked against codes worked out from the example Huffman tables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "images/raster_writers.h"
#include "support/oracle.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using testsupport::WriteFile;

// Bytes are read as unsigned char, because a plain char of 0x80 or more can be negative and would
// index outside the digits. Two bytes 0x28 0xAF give "28 af", with no space at either end, and an
// empty string gives an empty one.
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A refusal is recorded with EXPECT rather than ASSERT, since ASSERT cannot be used in a function
// that returns a value. The caller then carries on with whatever is in the output string.
std::string Encode(const std::string& pixels, int32_t w, int32_t h, int32_t quality, int32_t components) {
    std::string out;
    EXPECT_TRUE(zorva::EncodeJPEG24(pixels, w, h, quality, components, out));
    return out;
}

// Gradients crossed with a fixed pseudo-random grain: smooth enough for
// small errors, busy enough to use many AC codes.
std::string Pattern(int32_t w, int32_t h, int32_t components) {
    // The seed is set anew on each call and wraps modulo 2^32, so the same size and component
    // count give the same bytes. Tests rely on this when they compare two files made from one
    // picture.
    std::string px;
    uint32_t seed = 12345;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < components; ++c) {
                seed = seed * 1103515245u + 12345u;
                // The remainder 0 to 8 less 4 gives a grain of -4 to 4, taken from the upper half
                // of the seed because the low bits of such a generator repeat after short periods.
                const int grain = static_cast<int>((seed >> 16) % 9) - 4;
                // Each component has its own slopes, so colour pictures are not grey. For a 16 x 8
                // picture, component 0 at x 8, y 4 has 8 * 40 / 16 + 4 * 200 / 8 = 120, which
                // becomes 136 to 144 once the offset of 20 and the grain are added.
                const int base =
                    (x * (40 + 60 * c) / std::max(w, 1) + y * (200 - 50 * c) / std::max(h, 1)) % 256;
                px.push_back(static_cast<char>(std::clamp(base + 20 + grain, 0, 255)));
            }
    return px;
}

// A PPM (3 components) or PGM (1) of the samples, for the peer encoder.
std::string Pnm(const std::string& px, int32_t w, int32_t h, int32_t components) {
    return std::string(components == 3 ? "P6\n" : "P5\n") + std::to_string(w) + " " + std::to_string(h) +
           "\n255\n" + px;
}

// The samples are interleaved by pixel, row after row without padding, so a parsed picture holds
// width * height * components bytes.
struct Image {
    int32_t width = 0, height = 0, components = 0;
    std::string samples;
};

// Reads a binary PGM or PPM with maxval 255.
bool ParsePnm(const std::string& bytes, Image& image) {
    std::istringstream in(bytes);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> image.width >> image.height >> max) || max != 255) return false;
    // Exactly one whitespace byte separates the maxval from the samples. Skipping more would lose
    // samples whose value happens to be a space or newline, such as 0x20 or 0x0A.
    in.get();
    // An unknown magic gives 0 components, which the return below turns into a failure. The fields
    // may already be partly filled by then, so the picture counts only when the result is true.
    image.components = magic == "P6" ? 3 : magic == "P5" ? 1 : 0;
    image.samples = bytes.substr(static_cast<size_t>(in.tellg()));
    return image.components != 0 &&
           image.samples.size() == size_t(image.width) * image.height * image.components;
}

// djpeg's decode of a JPEG; `warnings` gets whatever djpeg printed (the
// image goes to a file, so any output at all is a warning or an error).
bool Djpeg(const std::string& jpeg, Image& image, std::string& warnings,
           const std::vector<std::string>& opts = {}) {
    // Input and output live in a temporary folder, so the picture is read into memory before
    // returning. Extra options go ahead of -outfile and the input name, which djpeg expects last.
    TempDir dir;
    WriteFile(dir.Path("in.jpg"), jpeg);
    std::vector<std::string> argv = {"djpeg"};
    argv.insert(argv.end(), opts.begin(), opts.end());
    argv.insert(argv.end(), {"-outfile", dir.Path("out.pnm"), dir.Path("in.jpg")});
    const ToolResult r = RunTool(argv);
    // Stored before the status is looked at, so that callers can print the message when the call
    // fails. A status other than 0 is a failure even if djpeg wrote a picture, as it does with
    // status 2 for damaged data.
    warnings = r.output;
    return r.status == 0 && ParsePnm(ReadFile(dir.Path("out.pnm")), image);
}

// Peak signal-to-noise ratio in decibels, 10 * log10(255^2 / mean squared error). If every sample
// is off by 1 the mean is 1 and the result about 48.1 dB; 32 dB corresponds to a mean of about 41,
// or 6.4 per sample. The second string must be at least as long as the first, so callers compare
// the sizes beforehand.
double Psnr(const std::string& a, const std::string& b) {
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const double d = static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i]);
        sum += d * d;
    }
    const double mse = sum / static_cast<double>(a.size());
    // Identical inputs would divide by zero, so they get 99 in place of infinity, more than the
    // pictures here reach with any real error.
    return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The loop runs over the first string and indexes the second with the same position, so the sizes
// must be compared before calling, as for Psnr.
int MaxError(const std::string& a, const std::string& b) {
    int most = 0;
    for (size_t i = 0; i < a.size(); ++i)
        most = std::max(most, std::abs(static_cast<unsigned char>(a[i]) - static_cast<unsigned char>(b[i])));
    return most;
}

// A JPEG file cut into its marker segments and the scan data between SOS and EOI.
struct Segment {
    // Holds the byte after 0xFF, so the start of scan is 0xDA here and not 0xFFDA.
    int marker = 0;
    std::string payload;  // after the length field
    // Counts its own two bytes as well as the payload, so it is payload.size() + 2. A quantisation
    // table of one id byte and 64 values has length 67 and a payload of 65.
    int length = 0;       // the length field itself
};
// The flag becomes true when the walk reaches a start of scan inside a file framed by the start
// and end markers. Segments met before a walk that gives up stay in the list, while header and
// scan stay empty.
struct Parsed {
    bool ok = false;
    std::vector<Segment> segments;
    std::string header;  // SOI up to the end of SOS
    std::string scan;
};

// The walk follows the length fields from segment to segment and expects each to start right after
// the last, without fill bytes or stand-alone markers. That suits files whose exact layout is
// being compared, not JPEG files in general.
Parsed Parse(const std::string& f) {
    Parsed p;
    if (f.size() < 4 || f.compare(0, 2, "\xFF\xD8", 2) != 0 || f.compare(f.size() - 2, 2, "\xFF\xD9", 2) != 0)
        return p;
    size_t at = 2;
    while (at + 4 <= f.size() && static_cast<unsigned char>(f[at]) == 0xFF) {
        const int marker = static_cast<unsigned char>(f[at + 1]);
        const int length =
            static_cast<unsigned char>(f[at + 2]) * 256 + static_cast<unsigned char>(f[at + 3]);
        // A length below 2 cannot even cover its own field and would make length - 2 negative in
        // the substr below. One that runs past the end of the file ends the walk as well.
        if (length < 2 || at + 2 + length > f.size()) return p;
        p.segments.push_back({marker, f.substr(at + 4, length - 2), length});
        // The length leaves out the two marker bytes, hence the extra 2: a table segment of length
        // 67 moves the position by 69.
        at += 2 + length;
        if (marker == 0xDA) {
            p.header = f.substr(0, at);
            // The two bytes taken off the end are the end marker, so checks on the scan see
            // entropy-coded bytes alone.
            p.scan = f.substr(at, f.size() - 2 - at);
            p.ok = true;
            return p;
        }
    }
    return p;
}

// Keeps the file order, so index 0 is the first table written; the comparison of quantisation
// tables depends on that.
std::vector<Segment> All(const Parsed& p, int marker) {
    std::vector<Segment> out;
    for (const Segment& s : p.segments)
        if (s.marker == marker) out.push_back(s);
    return out;
}

// The zigzag order walked along the anti-diagonals, independently of the
// encoder's own list: even diagonals run up and to the right.
std::vector<int> ZigzagOrder() {
    // Row and column add up to d on each of the 15 diagonals, and positions outside the 8 x 8
    // block are dropped, which leaves 64 entries. The order starts 0, 1, 8, 16, 9, 2: diagonal 1
    // runs down from row 0, diagonal 2 runs up from row 2.
    std::vector<int> order;
    for (int d = 0; d < 15; ++d)
        for (int i = 0; i <= d; ++i) {
            const int row = d % 2 == 0 ? d - i : i;
            const int col = d - row;
            if (row < 8 && col < 8) order.push_back(row * 8 + col);
        }
    return order;
}

// The example quantisation tables of the baseline JPEG standard, natural order.
const int kLumaK1[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                         14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                         18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                         49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
const int kChromaK2[64] = {17, 18, 24, 47, 99, 99, 99, 99, 18, 21, 26, 66, 99, 99, 99, 99,
                           24, 26, 56, 99, 99, 99, 99, 99, 47, 66, 99, 99, 99, 99, 99, 99,
                           99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99,
                           99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99, 99};

// Builds the expected segment content: one byte with the table id, whose zero upper half means
// 8-bit values, then the 64 values reordered from natural to zigzag. For the luminance table with
// id 0 it starts 0, 16, 11, 12, 14, 12, 10.
std::string DqtPayload(int id, const int (&natural)[64]) {
    std::string out(1, static_cast<char>(id));
    for (int n : ZigzagOrder()) out.push_back(static_cast<char>(natural[n]));
    return out;
}

TEST(JpegEncoder, OutputDecodesWithoutWarningsAndCloseToTheInput) {
    struct Case {
        const char* name;
        int32_t width, height, components, quality;
        int maxError;  // largest sample difference after djpeg, -1 not compared
    };
    // The allowed error grows with the quantisation: 3 or 4 for small colour pictures or fine
    // tables, 16 at quality 85 on busier ones. Quality 1 and the 65,500-wide picture are checked
    // for a clean decode and the right size, not for closeness.
    const Case cases[] = {
        {"1 x 1 colour", 1, 1, 3, 85, 3},      {"1 x 1 grey", 1, 1, 1, 100, 1},
        {"width 9", 9, 5, 3, 100, 4},          {"odd colour sizes", 13, 7, 3, 85, 16},
        {"odd grey sizes", 17, 31, 1, 85, 16}, {"several rows of blocks", 70, 45, 3, 100, 4},
        {"quality 1", 40, 24, 3, 1, -1},       {"widest side djpeg takes", 65500, 2, 1, 50, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string px = Pattern(c.width, c.height, c.components);
        Image decoded;
        std::string warnings;
        ASSERT_TRUE(Djpeg(Encode(px, c.width, c.height, c.quality, c.components), decoded, warnings))
            << warnings;
        EXPECT_EQ(warnings, "");
        EXPECT_EQ(decoded.width, c.width);
        EXPECT_EQ(decoded.height, c.height);
        EXPECT_EQ(decoded.components, c.components);
        // ParsePnm has tied the sample count to the decoded size, so differing counts mean that
        // one of the three checks above has already failed. Skipping the comparison then hides
        // nothing and keeps MaxError inside both strings.
        if (c.maxError >= 0 && decoded.samples.size() == px.size()) {
            EXPECT_LE(MaxError(px, decoded.samples), c.maxError);
        }
    }
}

struct Photo {
    std::string name;
    Image image;
};

// The colour and grey photos a PIL script saves as "photo.ppm" and
// "photo.pgm" in the folder it is given; none when the script fails.
std::vector<Photo> ScriptPhotos(const char* script) {
    TempDir dir;
    // With -c, Python puts the first argument after the script in sys.argv[1], where the scripts
    // look for the output folder.
    const ToolResult made = RunTool({"/usr/bin/python3", "-c", script, dir.Path("")});
    EXPECT_EQ(made.status, 0) << made.output;
    std::vector<Photo> photos;
    for (const char* name : {"photo.ppm", "photo.pgm"}) {
        Photo photo{name, {}};
        // One missing or malformed picture discards both, so callers need just one check for a
        // count of 2. The colour photo comes first.
        if (made.status != 0 || !ParsePnm(ReadFile(dir.Path(name)), photo.image)) return {};
        photos.push_back(std::move(photo));
    }
    return photos;
}

// The noise has its mean at 128, and the offset of -128 in the script takes that off again, so the
// grain varies around each gradient instead of brightening it. The grey photo is the colour one
// converted, which gives both encoder paths the same content.
TEST(JpegEncoder, PhotoLikePictureKeepsAtLeast32dBAtQuality85) {
    // Gradients, grain, flat shapes with sharp edges and text, made by PIL.
    const char* script = R"PY(
import sys
from PIL import Image, ImageChops, ImageDraw
w = h = 512
red = Image.linear_gradient("L").resize((w, h))
green = Image.radial_gradient("L").resize((w, h))
blue = red.transpose(Image.Transpose.ROTATE_180)
grain = Image.effect_noise((w, h), 12)
im = Image.merge("RGB", [ImageChops.add(b, grain, scale=1.0, offset=-128) for b in (red, green, blue)])
d = ImageDraw.Draw(im)
d.ellipse((100, 100, 300, 260), fill=(200, 40, 60))
d.rectangle((320, 50, 480, 400), fill=(20, 180, 90))
d.line((0, 511, 511, 300), fill=(250, 250, 250), width=3)
d.text((50, 420), "Zorva 2718", fill=(255, 255, 255))
im.save(sys.argv[1] + "/photo.ppm")
im.convert("L").save(sys.argv[1] + "/photo.pgm")
)PY";
    const std::vector<Photo> photos = ScriptPhotos(script);
    ASSERT_EQ(photos.size(), 2u);
    for (const Photo& photo : photos) {
        const Image& source = photo.image;
        SCOPED_TRACE(photo.name);
        Image decoded;
        std::string warnings;
        // The size is written out and must match the w = h = 512 of the script, as the encoder
        // refuses a buffer that is too small for the size it is given.
        ASSERT_TRUE(Djpeg(Encode(source.samples, 512, 512, 85, source.components), decoded, warnings));
        EXPECT_EQ(warnings, "");
        ASSERT_EQ(decoded.samples.size(), source.samples.size());
        const double psnr = Psnr(source.samples, decoded.samples);
        std::printf("PSNR of the %s at quality 85: %.2f dB\n", photo.name.c_str(), psnr);
        EXPECT_GE(psnr, 32.0);
    }
}

// The peer tools must be there for the comparisons below; outside CI a
// machine without them skips, under CI it fails.
#define REQUIRE_PEER_TOOLS()                                                                                 \
    do {                                                                                                     \
        const bool ci = std::getenv("CI") != nullptr && std::string(std::getenv("CI")) == "true";            \
        if (!ci && (RunTool({"cjpeg", "-version"}).status < 0 || RunTool({"djpeg", "-version"}).status < 0)) \
            GTEST_SKIP() << "cjpeg or djpeg is not installed";                                               \
    } while (0)

// The peer encoder's file for the same samples: no subsampling and its
// default tables, as ours.
std::string Cjpeg(const std::string& px, int32_t w, int32_t h, int32_t components, int quality) {
    TempDir dir;
    WriteFile(dir.Path("in.pnm"), Pnm(px, w, h, components));
    // The -baseline option keeps the table values within 8 bits. At quality 1 libjpeg multiplies
    // its tables by 50, so that 16 would become 800; with the option it stops at 255.
    std::vector<std::string> argv = {"cjpeg", "-quality", std::to_string(quality), "-baseline"};
    // For colour input cjpeg halves the chrominance resolution by default, which would change the
    // frame header, the file size and the error. Grey input has nothing to subsample.
    if (components == 3) argv.insert(argv.end(), {"-sample", "1x1"});
    argv.insert(argv.end(), {"-outfile", dir.Path("peer.jpg"), dir.Path("in.pnm")});
    const ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    return ReadFile(dir.Path("peer.jpg"));
}

// Equal quality numbers alone would not show a coder that spends more bytes for the same picture,
// so size is judged at equal PSNR. At 803 x 597 the last block column holds 3 real columns and the
// last block row 5 real rows.
TEST(JpegEncoder, PhotoMatchesThePeerEncoderInErrorAndInSizeAtEqualPsnr) {
    REQUIRE_PEER_TOOLS();
    // A photo-like picture: smooth light, fine grain, flat shapes with sharp
    // edges, lines and text, at a size that is no multiple of 8 or 64.
    const char* script = R"PY(
import sys
from PIL import Image, ImageChops, ImageDraw, ImageFilter
w, h = 803, 597
red = Image.linear_gradient("L").resize((w, h))
green = Image.radial_gradient("L").resize((w, h))
blue = red.transpose(Image.Transpose.ROTATE_90).resize((w, h))
grain = Image.effect_noise((w, h), 10).filter(ImageFilter.GaussianBlur(0.7))
im = Image.merge("RGB", [ImageChops.add(b, grain, scale=1.0, offset=-128) for b in (red, green, blue)])
d = ImageDraw.Draw(im)
d.ellipse((120, 90, 420, 330), fill=(210, 150, 110))
d.rectangle((470, 60, 760, 520), fill=(40, 90, 170))
d.polygon([(60, 560), (300, 380), (520, 590)], fill=(235, 210, 40))
for y in range(20, 580, 37):
    d.line((0, y, w, y + 60), fill=(250, 250, 250), width=1)
d.text((480, 540), "Zorva 2718 photo", fill=(0, 0, 0))
im = im.filter(ImageFilter.GaussianBlur(0.6))
im.save(sys.argv[1] + "/photo.ppm")
im.convert("L").save(sys.argv[1] + "/photo.pgm")
)PY";
    const std::vector<Photo> photos = ScriptPhotos(script);
    ASSERT_EQ(photos.size(), 2u);
    for (const Photo& photo : photos) {
        const Image& source = photo.image;
        SCOPED_TRACE(photo.name);
        // The ASSERT macros need a function returning void, so the PSNR comes back through a
        // reference. A failing ASSERT leaves just this lambda and the caller's 0 stays in place;
        // for our own file the range check further down then ends the test.
        const auto measure = [&](const std::string& jpeg, double& psnr) {
            Image decoded;
            std::string warnings;
            ASSERT_TRUE(Djpeg(jpeg, decoded, warnings)) << warnings;
            EXPECT_EQ(warnings, "");
            ASSERT_EQ(decoded.samples.size(), source.samples.size());
            psnr = Psnr(source.samples, decoded.samples);
        };
        const std::string ours = Encode(source.samples, source.width, source.height, 85, source.components);
        double oursPsnr = 0;
        measure(ours, oursPsnr);

        // The peer's size-against-PSNR curve over qualities around 85.
        struct Point {
            int quality;
            double psnr, size;
        };
        std::vector<Point> curve;
        // Keep this list ascending and 85 in third place: curve[2] is used as the peer's result at
        // 85, and the search for neighbouring points expects PSNR to rise along the list.
        for (int q : {75, 80, 85, 90, 95}) {
            const std::string peer = Cjpeg(source.samples, source.width, source.height, source.components, q);
            double psnr = 0;
            measure(peer, psnr);
            curve.push_back({q, psnr, static_cast<double>(peer.size())});
        }
        const Point& peer85 = curve[2];
        std::printf("%s at quality 85: ours %zu bytes %.3f dB, peer %.0f bytes %.3f dB\n", photo.name.c_str(),
                    ours.size(),
                    oursPsnr, peer85.size, peer85.psnr);
        EXPECT_NEAR(oursPsnr, peer85.psnr, 0.1);

        // The peer's size at our PSNR, interpolated between the two
        // qualities around it.
        ASSERT_GT(oursPsnr, curve.front().psnr);
        // Together with the check above, this ensures that the search below stops inside the
        // curve. It also makes a.psnr smaller than b.psnr, so the interpolation does not divide by
        // zero.
        ASSERT_LT(oursPsnr, curve.back().psnr);
        size_t i = 1;
        while (curve[i].psnr < oursPsnr) ++i;
        const Point &a = curve[i - 1], &b = curve[i];
        // Linear interpolation between the two points. With made-up numbers, 60,000 bytes at 36 dB
        // and 70,000 at 37 dB give 65,000 at 36.5 dB, and our file could then have up to 68,250
        // bytes.
        const double peerSize = a.size + (oursPsnr - a.psnr) / (b.psnr - a.psnr) * (b.size - a.size);
        EXPECT_LE(static_cast<double>(ours.size()), 1.05 * peerSize);
    }
}

TEST(JpegEncoder, OddSizesDecodeAsCloseAsThePeerEncoders) {
    REQUIRE_PEER_TOOLS();
    // Partial blocks at the right and bottom edges, and a last run of
    // blocks shorter than the encoder works on at once.
    struct Case {
        int32_t width, height, components;
    };
    // A width of 4001 is 500 full blocks and one more with a single real column; 17 x 13 leaves
    // one real column at the right and five real rows at the bottom. Each edge block has to be
    // filled up from the picture.
    const Case cases[] = {{1, 1, 3},    {1, 1, 1},    {17, 13, 3}, {17, 13, 1},
                          {4001, 3, 3}, {4001, 3, 1}, {67, 9, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", " +
                     std::to_string(c.components) + " components");
        const std::string px = Pattern(c.width, c.height, c.components);
        Image ours, peer;
        std::string warnings;
        ASSERT_TRUE(Djpeg(Encode(px, c.width, c.height, 85, c.components), ours, warnings)) << warnings;
        // Checked before the next call, because decoding the peer's file overwrites the same
        // string.
        EXPECT_EQ(warnings, "");
        ASSERT_TRUE(Djpeg(Cjpeg(px, c.width, c.height, c.components, 85), peer, warnings)) << warnings;
        ASSERT_EQ(ours.samples.size(), px.size());
        ASSERT_EQ(peer.samples.size(), px.size());
        EXPECT_LE(MaxError(px, ours.samples), MaxError(px, peer.samples) + 2);
        // An exact decode counts as 99 dB, so if the peer reproduces the 1 x 1 picture exactly,
        // ours must too: one colour sample off by 1 already drops the result to about 52.9 dB.
        EXPECT_GE(Psnr(px, ours.samples), Psnr(px, peer.samples) - 0.2);
    }
}

TEST(JpegEncoder, HeadersMatchThePeerEncoderAtTheSameQuality) {
    // cjpeg without subsampling and with its default tables writes the same
    // JFIF segment, quantisation tables, frame, Huffman tables and scan
    // header, in the same order.
    struct Case {
        int32_t components, quality;
        const char* cjpegQuality;  // the quality the peer is given for it
    };
    // Quality 0 and below stands for 85 and anything above 100 for 100, so the peer is given the
    // number that ours should have fallen back to.
    const Case cases[] = {{3, 1, "1"},   {3, 50, "50"}, {3, 85, "85"},   {3, 100, "100"}, {1, 50, "50"},
                          {1, 85, "85"}, {3, 0, "85"},  {3, 250, "100"}, {1, -5, "85"}};
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.components) + " components, quality " + std::to_string(c.quality));
        const std::string px = Pattern(24, 16, c.components);
        WriteFile(dir.Path("in.pnm"), Pnm(px, 24, 16, c.components));
        std::vector<std::string> argv = {"cjpeg",     "-quality", c.cjpegQuality,
                                         "-baseline", "-outfile", dir.Path("peer.jpg")};
        if (c.components == 3) argv.insert(argv.end(), {"-sample", "1x1"});
        argv.push_back(dir.Path("in.pnm"));
        const ToolResult r = RunTool(argv);
        // The folder is shared by all cases, so stopping here also keeps the previous case's
        // peer.jpg from being compared after a failed run.
        ASSERT_EQ(r.status, 0) << r.output;
        const Parsed peer = Parse(ReadFile(dir.Path("peer.jpg")));
        const Parsed ours = Parse(Encode(px, 24, 16, c.quality, c.components));
        ASSERT_TRUE(peer.ok && ours.ok);
        // The comparison ends with the scan header. The entropy-coded data may differ, since two
        // encoders can round their transforms differently.
        EXPECT_EQ(Hex(ours.header), Hex(peer.header));
    }
}

TEST(JpegEncoder, ByteLevelRules) {
    const std::string colour = Pattern(16, 8, 3);
    const std::string noise = [] {
        std::string px;
        uint32_t seed = 7;
        for (int i = 0; i < 64 * 64 * 3; ++i) {
            seed = seed * 1664525u + 1013904223u;
            // The top byte of the seed is the least regular part of this generator. Full-range
            // noise at quality 100 gives many large coefficients and so enough scan data for 0xFF
            // bytes to turn up.
            px.push_back(static_cast<char>(seed >> 24));
        }
        return px;
    }();
    // Column 8 of a 9-wide picture repeated into columns 9 to 15.
    const std::string nine = Pattern(9, 8, 3);
    std::string sixteen;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) sixteen += nine.substr((y * 9 + std::min(x, 8)) * 3, 3);

    // The checks capture the pictures above by reference and run at the end of this test, while
    // those still exist. An ASSERT inside one leaves that rule alone, and the remaining rules
    // still run.
    struct Rule {
        const char* name;
        std::function<void()> check;
    };
    // The expected mid-grey scans can be worked out by hand. Two grey blocks are 001010 001010,
    // padded with 1111 to 28 af; four are 24 bits, exactly 28 a2 8a. One colour unit is 001010
    // 0000 0000, padded with 11 to 28 03.
    const Rule rules[] = {
        {"quality 50 writes the example tables in zigzag order",
         [&] {
             const std::vector<Segment> dqt = All(Parse(Encode(colour, 16, 8, 50, 3)), 0xDB);
             ASSERT_EQ(dqt.size(), 2u);
             EXPECT_EQ(Hex(dqt[0].payload), Hex(DqtPayload(0, kLumaK1)));
             EXPECT_EQ(Hex(dqt[1].payload), Hex(DqtPayload(1, kChromaK2)));
         }},
        {"quality 0, -5 and 85 give the same file",
         [&] {
             const std::string q85 = Encode(colour, 16, 8, 85, 3);
             EXPECT_EQ(Encode(colour, 16, 8, 0, 3), q85);
             EXPECT_EQ(Encode(colour, 16, 8, -5, 3), q85);
             // Shows that quality does change the file, so the two equalities above cannot come
             // from an encoder that ignores it.
             EXPECT_NE(Encode(colour, 16, 8, 84, 3), q85);
         }},
        {"quality 100 and 250 give the same file with all-ones tables",
         [&] {
             // In libjpeg's scaling, quality 100 multiplies the tables by 0 and raises the result
             // to 1, the smallest divisor allowed. The first payload byte is the table id and is
             // left out of the comparison.
             const std::string q100 = Encode(colour, 16, 8, 100, 3);
             EXPECT_EQ(Encode(colour, 16, 8, 250, 3), q100);
             for (const Segment& s : All(Parse(q100), 0xDB))
                 EXPECT_EQ(s.payload.substr(1), std::string(64, '\x01'));
         }},
        {"quality 1 gives 255 everywhere",
         [&] {
             // The smallest example value is 10, and times 50 it is already 500, so each entry of
             // both tables hits the 8-bit limit.
             for (const Segment& s : All(Parse(Encode(colour, 16, 8, 1, 3)), 0xDB))
                 EXPECT_EQ(s.payload.substr(1), std::string(64, '\xFF'));
         }},
        {"grey has one table of each kind, a short frame and scan header",
         [&] {
             const Parsed p = Parse(Encode(Pattern(16, 8, 1), 16, 8, 85, 1));
             EXPECT_EQ(All(p, 0xDB).size(), 1u);
             EXPECT_EQ(All(p, 0xC4).size(), 2u);
             ASSERT_EQ(All(p, 0xC0).size(), 1u);
             // A frame header has length 8 + 3 per component and a scan header 6 + 2 per
             // component: 11 and 8 for grey, 17 and 12 for colour.
             EXPECT_EQ(All(p, 0xC0)[0].length, 11);
             ASSERT_EQ(All(p, 0xDA).size(), 1u);
             EXPECT_EQ(All(p, 0xDA)[0].length, 8);
         }},
        {"colour has two tables of quantisation and four of codes",
         [&] {
             const Parsed p = Parse(Encode(colour, 16, 8, 85, 3));
             EXPECT_EQ(All(p, 0xDB).size(), 2u);
             EXPECT_EQ(All(p, 0xC4).size(), 4u);
             EXPECT_EQ(All(p, 0xC0).at(0).length, 17);
             EXPECT_EQ(All(p, 0xDA).at(0).length, 12);
         }},
        // Uniform 128 leaves every coefficient 0: each block is the DC code
        // of category 0 then end of block. Luminance: 00 and 1010; chrominance:
        // 00 and 00. Pending bits are completed with ones.
        {"uniform mid-grey: two grey blocks, 12 bits padded",
         [&] { EXPECT_EQ(Hex(Parse(Encode(std::string(16 * 8, '\x80'), 16, 8, 85, 1)).scan), "28 af"); }},
        {"uniform mid-grey: four grey blocks fill 3 bytes, no padding byte",
         [&] { EXPECT_EQ(Hex(Parse(Encode(std::string(32 * 8, '\x80'), 32, 8, 85, 1)).scan), "28 a2 8a"); }},
        {"uniform mid-grey colour: one unit of 14 bits",
         [&] { EXPECT_EQ(Hex(Parse(Encode(std::string(8 * 8 * 3, '\x80'), 8, 8, 85, 3)).scan), "28 03"); }},
        {"every 0xFF of the scan is followed by 0x00",
         [&] {
             const std::string scan = Parse(Encode(noise, 64, 64, 100, 3)).scan;
             int stuffed = 0;
             for (size_t i = 0; i < scan.size(); ++i)
                 if (static_cast<unsigned char>(scan[i]) == 0xFF) {
                     ASSERT_LT(i + 1, scan.size());
                     EXPECT_EQ(scan[i + 1], '\0') << "at " << i;
                     ++stuffed;
                     // Steps over the stuffed zero, so the next byte looked at is coded data
                     // again. The count below makes sure that the rule was exercised at all.
                     ++i;
                 }
             EXPECT_GT(stuffed, 0) << "the noise must produce 0xFF bytes";
         }},
        {"the frame holds sides up to 65,535",
         [&] {
             const Parsed p = Parse(Encode(std::string(65535, '\x30'), 65535, 1, 85, 1));
             ASSERT_EQ(All(p, 0xC0).size(), 1u);
             // In order: 8 bits per sample, height 1, width 65,535, one component, then its id 1,
             // sampling 1 x 1 and quantisation table 0. Only the header is read, as djpeg stops at
             // sides of 65,500.
             EXPECT_EQ(Hex(All(p, 0xC0)[0].payload), "08 00 01 ff ff 01 01 11 00");
         }},
        {"a 1 x 1 picture codes as 8 x 8 copies of its pixel",
         [&] {
             const std::string pixel = "\x20\xC0\x70";
             std::string block;
             for (int i = 0; i < 64; ++i) block += pixel;
             EXPECT_EQ(Hex(Parse(Encode(pixel, 1, 1, 85, 3)).scan),
                       Hex(Parse(Encode(block, 8, 8, 85, 3)).scan));
         }},
        {"width 9 repeats its ninth column to 16",
         [&] {
             // Just the scans are compared, because the frame headers differ in the width they
             // declare, 9 against 16.
             EXPECT_EQ(Hex(Parse(Encode(nine, 9, 8, 85, 3)).scan),
                       Hex(Parse(Encode(sixteen, 16, 8, 85, 3)).scan));
         }},
    };
    for (const Rule& r : rules) {
        SCOPED_TRACE(r.name);
        r.check();
    }
}

TEST(JpegEncoder, RefusesWhatItCannotEncodeAndLeavesNothing) {
    const std::string px = Pattern(4, 4, 3);
    struct Case {
        const char* name;
        std::string pixels;
        int32_t width, height, components;
    };
    // Each case should fail for the reason in its name, so the rest is kept valid: the 48 bytes of
    // px are enough for 4 x 4 with two components and for 2 x 2 with four. The 65,536 cases bring
    // all their pixels, leaving the 16-bit size field as the sole obstacle.
    const Case cases[] = {
        {"no pixels", "", 4, 4, 3},
        {"one byte short", px.substr(0, px.size() - 1), 4, 4, 3},
        {"grey one byte short", px.substr(0, 15), 4, 4, 1},
        {"two components", px, 4, 4, 2},
        {"four components", px, 2, 2, 4},
        {"no components", px, 4, 4, 0},
        {"width 0", px, 0, 4, 3},
        {"negative height", px, 4, -3, 3},
        {"width 65,536", std::string(65536, 'a'), 65536, 1, 1},
        {"height 65,536", std::string(65536, 'a'), 1, 65536, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled beforehand, so that the check below shows the encoder clearing the output on
        // refusal and not merely leaving it alone.
        std::string out = "left over";
        EXPECT_FALSE(zorva::EncodeJPEG24(c.pixels, c.width, c.height, 85, c.components, out));
        EXPECT_EQ(out, "");
    }
}

TEST(JpegEncoder, FileWriterRefusesBeforeTouchingTheFile) {
    struct Case {
        const char* name;
        std::string rgb;
        int32_t width, height;
    };
    const Case cases[] = {
        {"one byte short", std::string(4 * 3 * 3 - 1, '\x40'), 4, 3},
        {"width 0", std::string(12, '\x40'), 0, 4},
        {"width 65,536", std::string(65536 * 3, '\x40'), 65536, 1},
    };
    TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        zorva::ImgOutPath fresh;
        fresh.path = dir.Path("fresh.jpg");
        EXPECT_FALSE(zorva::WriteJPEG24(fresh, c.rgb, c.width, c.height, 85));
        EXPECT_EQ(fresh.failure, "Invalid image size!");
        EXPECT_FALSE(std::filesystem::exists(fresh.path));

        zorva::ImgOutPath kept;
        kept.path = dir.Path("kept.jpg");
        // Written again in each round. The contents survive only if the size is checked before the
        // file is opened for writing, since opening would truncate it.
        WriteFile(kept.path, "earlier contents");
        EXPECT_FALSE(zorva::WriteJPEG24(kept, c.rgb, c.width, c.height, 85));
        EXPECT_EQ(ReadFile(kept.path), "earlier contents");
    }
}

TEST(JpegEncoder, FileWriterWritesTheEncodedColourFile) {
    TempDir dir;
    const std::string px = Pattern(21, 11, 3);
    zorva::ImgOutPath path;
    path.path = dir.Path("out.jpg");
    WriteFile(path.path, std::string(100000, 'x'));  // truncated, not overwritten in place
    ASSERT_TRUE(zorva::WriteJPEG24(path, px + "longer buffers are fine", 21, 11, 85)) << path.failure;
    EXPECT_EQ(path.failure, "");
    // Equal to encoding the exact 21 x 11 picture, so the surplus bytes after the pixels had no
    // influence and nothing of the long earlier contents is left at the end.
    EXPECT_EQ(ReadFile(path.path), Encode(px, 21, 11, 85, 3));

    zorva::ImgOutPath nowhere;
    nowhere.path = dir.Path("no such folder/out.jpg");
    EXPECT_FALSE(zorva::WriteJPEG24(nowhere, px, 21, 11, 85));
    // Searching backwards from position 0 can match at the start alone, which makes this a prefix
    // test. The reason in brackets comes after the prefix and is not compared.
    EXPECT_EQ(nowhere.failure.rfind("Cannot create file: " + nowhere.path + " (", 0), 0u) << nowhere.failure;
}

}  // namespace
