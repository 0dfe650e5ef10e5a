// Progressive, four-component and every-sampling JPEGs, written at test time
// by cjpeg, ImageMagick and PIL from one photo-like picture, decode to RGB
// within 2 of djpeg's floating-point decode without smoothing; the stream's
// own components, with subsampled colour smoothed, come out as djpeg and
// ImageMagick read them by default.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "images/image_loader.h"
#include "images/jpeg_bands.h"
#include "support/oracle.h"

namespace zorva {
namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using testsupport::WriteFile;

bool HaveTools() {
    return RunTool({"cjpeg", "-version"}).status >= 0 && RunTool({"djpeg", "-version"}).status >= 0 &&
           RunTool({"convert", "-version"}).status == 0 &&
           RunTool({"/usr/bin/python3", "-c", "import PIL"}).status == 0;
}

void SkipWithoutTools() {
    const char* ci = std::getenv("CI");
    if (ci && std::string(ci) == "true") FAIL() << "cjpeg, djpeg, ImageMagick or PIL missing under CI";
    GTEST_SKIP() << "cjpeg, djpeg, ImageMagick or PIL missing";
}

// Smooth gradients, hard-edged patches and some texture, like a photo, as
// a binary PPM.
std::string PhotoPpm(int w, int h) {
    std::string ppm = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double r = 128 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0);
            double g = 40 + 180.0 * x / std::max(w - 1, 1);
            double b = 200 - 150.0 * y / std::max(h - 1, 1);
            if ((x / 11 + y / 7) % 5 == 0) {
                r = 250 - g / 2;
                g = 20;
                b = b / 3;
            }
            const double t = ((x * 7919 + y * 104729) % 61) - 30;
            for (double v : {r, g, b}) ppm.push_back(static_cast<char>(std::clamp(v + t * 0.6, 0.0, 255.0)));
        }
    return ppm;
}

// The samples of a binary PNM (P5 grey is widened to RGB); empty on error.
std::string PnmSamples(const std::string& pnm, int& w, int& h) {
    std::istringstream in(pnm);
    std::string magic;
    int max = 0;
    if (!(in >> magic >> w >> h >> max) || max != 255) return {};
    in.get();
    std::string s = pnm.substr(static_cast<size_t>(in.tellg()));
    if (magic == "P5") {
        std::string rgb;
        for (char c : s) rgb.append(3, c);
        return rgb;
    }
    return magic == "P6" ? s : std::string();
}

int MaxDifference(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return -1;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<uint8_t>(a[i]) - static_cast<uint8_t>(b[i])));
    return worst;
}

struct Case {
    const char* name;
    int width, height;
    std::vector<std::string> tool;  // the command, before "-outfile OUT IN" or "IN OUT"
    bool cmyk;                      // written by ImageMagick as four components
};

// PIL's CMYK JPEG of a PPM: python3 -c kPilCmyk IN OUT [progressive].
constexpr const char* kPilCmyk =
    "import sys\n"
    "from PIL import Image\n"
    "Image.open(sys.argv[1]).convert('CMYK').save(sys.argv[2], quality=90, progressive=len(sys.argv) > 3)\n";

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"progressive", 131, 77, {"cjpeg", "-progressive"}, false},
        {"progressive grey", 131, 77, {"cjpeg", "-progressive", "-grayscale"}, false},
        {"progressive 4:4:4 restart",
         131,
         77,
         {"cjpeg", "-progressive", "-sample", "1x1", "-restart", "1"},
         false},
        {"progressive 4:1:1", 131, 77, {"cjpeg", "-progressive", "-sample", "4x1"}, false},
        {"progressive 4:4:0", 131, 77, {"cjpeg", "-progressive", "-sample", "1x2"}, false},
        {"progressive 17x13", 17, 13, {"cjpeg", "-progressive"}, false},
        {"progressive 1x1", 1, 1, {"cjpeg", "-progressive"}, false},
        {"progressive 4001x3", 4001, 3, {"cjpeg", "-progressive", "-restart", "7B"}, false},
        {"optimized restart 1", 131, 77, {"cjpeg", "-optimize", "-restart", "1"}, false},
        {"4:1:1 17x13", 17, 13, {"cjpeg", "-sample", "4x1"}, false},
        {"4:4:0 17x13", 17, 13, {"cjpeg", "-sample", "1x2"}, false},
        {"4x2 beside 1x1", 67, 45, {"cjpeg", "-sample", "4x2,1x1,1x1"}, false},
        {"1x4 beside 2x2 progressive", 67, 45, {"cjpeg", "-progressive", "-sample", "1x4,1x1,1x2"}, false},
        {"3x2 beside 1x1", 67, 45, {"cjpeg", "-sample", "3x2,1x1,3x1"}, false},
        {"1x4 2x2 1x1", 67, 45, {"cjpeg", "-progressive", "-sample", "1x4,2x2,1x1"}, false},
        {"baseline 4001x3", 4001, 3, {"cjpeg"}, false},
        // ImageMagick writes CMYK as YCCK (Adobe transform 2); PIL writes
        // plain Adobe CMYK (transform 0).
        {"ImageMagick CMYK", 131, 77, {"convert", "-colorspace", "CMYK"}, true},
        {"ImageMagick CMYK 2x2 progressive",
         67,
         45,
         {"convert", "-colorspace", "CMYK", "-sampling-factor", "2x2,1x1,1x1,2x2", "-interlace", "Plane"},
         true},
        {"ImageMagick CMYK 2x2 17x13",
         17,
         13,
         {"convert", "-colorspace", "CMYK", "-sampling-factor", "2x2,1x1,1x1,2x2"},
         true},
        {"PIL CMYK", 131, 77, {"/usr/bin/python3", "-c", kPilCmyk}, true},
        {"PIL CMYK progressive", 67, 45, {"/usr/bin/python3", "-c", kPilCmyk, "progressive"}, true},
    };
    return cases;
}

// Writes the case's JPEG in dir; its path.
std::string MakeJpeg(const TempDir& dir, const Case& c) {
    const std::string ppm = dir.Path("in.ppm"), out = dir.Path("out.jpg");
    WriteFile(ppm, PhotoPpm(c.width, c.height));
    std::vector<std::string> argv = c.tool;
    if (argv[0] == "cjpeg") {
        argv.insert(argv.end(), {"-outfile", out, ppm});
    } else if (argv[0] == "/usr/bin/python3") {
        argv.insert(argv.begin() + 3, {ppm, out});
    } else {
        argv.insert(argv.begin() + 1, ppm);
        argv.push_back(out);
    }
    const ToolResult made = RunTool(argv);
    EXPECT_EQ(made.status, 0) << made.output;
    return out;
}

TEST(JpegFormats, DecodeWithinTwoOfDjpeg) {
    if (!HaveTools()) SkipWithoutTools();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = MakeJpeg(dir, c);
        // djpeg turns CMYK into RGB only when not asked for RGB by name.
        std::vector<std::string> argv = {
            "djpeg", "-dct", "float", "-nosmooth", "-pnm", "-outfile", dir.Path("djpeg.pnm"), path};
        if (!c.cmyk) argv.insert(argv.begin() + 4, "-rgb");
        const ToolResult djpeg = RunTool(argv);
        ASSERT_EQ(djpeg.status, 0) << djpeg.output;
        int w = 0, h = 0;
        const std::string expected = PnmSamples(ReadFile(dir.Path("djpeg.pnm")), w, h);
        ASSERT_FALSE(expected.empty());

        const std::string jpeg = ReadFile(path);
        int32_t width = -1, height = -1;
        std::string rgb;
        ASSERT_TRUE(DecodeImageRGB(jpeg, width, height, rgb, ""));
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        const int worst = MaxDifference(rgb, expected);
        EXPECT_GE(worst, 0);
        EXPECT_LE(worst, 2);

        // The banded decoder gives the same rows.
        struct Collect : JpegBandSink {
            std::string rgb;
            int32_t width = 0;
            bool Start(int32_t w, int32_t) override {
                width = w;
                return true;
            }
            bool Rows(int32_t, int32_t rows, const uint8_t* data) override {
                rgb.append(reinterpret_cast<const char*>(data), static_cast<size_t>(width) * 3 * rows);
                return true;
            }
        } bands;
        EXPECT_TRUE(DecodeJpegBands(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), bands));
        EXPECT_TRUE(bands.rgb == rgb);
    }
}

// Subsampled colour through DecodeImageNative (what pages are drawn from)
// is smoothed as djpeg smooths it by default: within 2 of its floating-point
// decode, at odd sizes, across bands and scans, and where a plane is only
// one or two samples wide (replicated there).
TEST(JpegFormats, NativeSmoothsLikeDjpeg) {
    if (!HaveTools()) SkipWithoutTools();
    const Case cases[] = {
        {"4:2:0", 131, 77, {"cjpeg"}, false},
        {"4:2:0 17x13", 17, 13, {"cjpeg"}, false},
        {"4:2:0 progressive 67x45", 67, 45, {"cjpeg", "-progressive"}, false},
        {"4:2:0 optimized restart 1 33x35", 33, 35, {"cjpeg", "-optimize", "-restart", "1"}, false},
        {"4:2:0 9x131", 9, 131, {"cjpeg"}, false},
        {"4:2:0 4001x3", 4001, 3, {"cjpeg"}, false},
        {"4:2:0 5x9", 5, 9, {"cjpeg"}, false},
        {"4:2:0 3x19", 3, 19, {"cjpeg", "-progressive"}, false},
        {"4:2:0 1x1", 1, 1, {"cjpeg"}, false},
        {"4:2:2", 131, 77, {"cjpeg", "-sample", "2x1"}, false},
        {"4:2:2 progressive 17x13", 17, 13, {"cjpeg", "-progressive", "-sample", "2x1"}, false},
        {"4:4:0 67x45", 67, 45, {"cjpeg", "-sample", "1x2"}, false},
        {"4:4:0 progressive 17x13", 17, 13, {"cjpeg", "-progressive", "-sample", "1x2"}, false},
        {"2x2 beside 1x2 and 1x1", 67, 45, {"cjpeg", "-sample", "2x2,1x2,1x1"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = MakeJpeg(dir, c);
        const ToolResult djpeg =
            RunTool({"djpeg", "-dct", "float", "-rgb", "-pnm", "-outfile", dir.Path("djpeg.pnm"), path});
        ASSERT_EQ(djpeg.status, 0) << djpeg.output;
        int w = 0, h = 0;
        const std::string expected = PnmSamples(ReadFile(dir.Path("djpeg.pnm")), w, h);
        ASSERT_FALSE(expected.empty());
        int32_t width = -1, height = -1, components = -1;
        std::string samples;
        ASSERT_TRUE(DecodeImageNative(ReadFile(path), width, height, components, samples));
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_EQ(components, 3);
        const int worst = MaxDifference(samples, expected);
        EXPECT_GE(worst, 0);
        EXPECT_LE(worst, 2);
    }
}

// The stream's own components: grey stays one sample, YCbCr becomes RGB,
// CMYK and YCCK become amounts of ink (0 none), as ImageMagick reads them
// with the same transform and its default smoothing.
TEST(JpegFormats, NativeComponentsMatchImageMagick) {
    if (!HaveTools()) SkipWithoutTools();
    for (const Case& c : Cases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = MakeJpeg(dir, c);
        const std::string jpeg = ReadFile(path);
        int32_t width = -1, height = -1, components = -1;
        std::string samples;
        ASSERT_TRUE(DecodeImageNative(jpeg, width, height, components, samples));
        const bool grey = c.tool.size() > 2 && c.tool[2] == "-grayscale";
        EXPECT_EQ(components, c.cmyk ? 4 : grey ? 1 : 3);
        const std::string raw = dir.Path(c.cmyk ? "im.cmyk" : grey ? "im.gray" : "im.rgb");
        const ToolResult im = RunTool({"convert", "-define", "jpeg:dct-method=float", "-define",
                                       "jpeg:fancy-upsampling=on", path, "-depth", "8",
                                       (c.cmyk ? "cmyk:"
                                        : grey ? "gray:"
                                               : "rgb:") +
                                           raw});
        ASSERT_EQ(im.status, 0) << im.output;
        const int worst = MaxDifference(samples, ReadFile(raw));
        EXPECT_GE(worst, 0) << samples.size() << " samples";
        EXPECT_LE(worst, 2);
    }
}

// Cut files come out whole: sequential ones as djpeg shows them (it warns,
// status 2, and leaves what is missing empty); the banded decoder fails on
// them instead of making rows up. djpeg smooths the blocks of a progressive
// file whose scans are incomplete, which this decoder does not, so those
// are only checked for size.
TEST(JpegFormats, CutFilesDecodeAsDjpegShowsThem) {
    if (!HaveTools()) SkipWithoutTools();
    const struct {
        const char* name;
        std::string file;  // the name of the case that writes the file
        double keep;       // the part of the file kept
        bool compare;      // with djpeg's samples
    } cuts[] = {
        {"progressive at two thirds", "progressive", 0.66, false},
        {"progressive at four fifths", "progressive", 0.8, false},
        {"progressive 4:4:4 restart at half", "progressive 4:4:4 restart", 0.5, false},
        {"baseline 4001x3 at half", "baseline 4001x3", 0.5, true},
        {"optimized restart 1 at half", "optimized restart 1", 0.5, true},
        {"ImageMagick CMYK at four fifths", "ImageMagick CMYK", 0.8, true},
    };
    for (const auto& cut : cuts) {
        const auto found =
            std::find_if(Cases().begin(), Cases().end(), [&](const Case& c) { return cut.file == c.name; });
        ASSERT_NE(found, Cases().end());
        const Case& c = *found;
        SCOPED_TRACE(cut.name);
        TempDir dir;
        const std::string whole = ReadFile(MakeJpeg(dir, c));
        const std::string jpeg =
            whole.substr(0, static_cast<size_t>(static_cast<double>(whole.size()) * cut.keep));
        WriteFile(dir.Path("cut.jpg"), jpeg);
        std::vector<std::string> argv = {"djpeg",
                                         "-dct",
                                         "float",
                                         "-nosmooth",
                                         "-pnm",
                                         "-outfile",
                                         dir.Path("djpeg.pnm"),
                                         dir.Path("cut.jpg")};
        if (!c.cmyk) argv.insert(argv.begin() + 4, "-rgb");
        const ToolResult djpeg = RunTool(argv);
        ASSERT_EQ(djpeg.status, 2) << djpeg.output;
        int w = 0, h = 0;
        const std::string expected = PnmSamples(ReadFile(dir.Path("djpeg.pnm")), w, h);
        int32_t width = -1, height = -1;
        std::string rgb;
        ASSERT_TRUE(DecodeImageRGB(jpeg, width, height, rgb, ""));
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_EQ(rgb.size(), expected.size());
        if (cut.compare) {
            const int worst = MaxDifference(rgb, expected);
            EXPECT_GE(worst, 0);
            EXPECT_LE(worst, c.cmyk ? 3 : 2);
        }

        struct Count : JpegBandSink {
            int32_t rows = 0;
            bool Start(int32_t, int32_t) override { return true; }
            bool Rows(int32_t, int32_t n, const uint8_t*) override {
                rows += n;
                return true;
            }
        } bands;
        EXPECT_FALSE(DecodeJpegBands(reinterpret_cast<const uint8_t*>(jpeg.data()), jpeg.size(), bands));
    }
}

// Streams the decoder still refuses, made by patching a progressive file's
// frame header: the answer is false with nothing left behind.
TEST(JpegFormats, NativeRefusesWhatRgbRefuses) {
    if (!HaveTools()) SkipWithoutTools();
    TempDir dir;
    const std::string jpeg = ReadFile(MakeJpeg(dir, Cases()[0]));
    const size_t sof = jpeg.find("\xFF\xC2");
    ASSERT_NE(sof, std::string::npos);
    for (const auto& [what, at, value] : std::vector<std::tuple<const char*, size_t, char>>{
             {"arithmetic", sof + 1, '\xCA'}, {"12-bit", sof + 4, 12}, {"lossless", sof + 1, '\xC3'}}) {
        SCOPED_TRACE(what);
        std::string bad = jpeg;
        bad[at] = value;
        int32_t width = -1, height = -1, components = -1;
        std::string samples = "stale";
        EXPECT_FALSE(DecodeImageNative(bad, width, height, components, samples));
        EXPECT_EQ(width, 0);
        EXPECT_EQ(height, 0);
        EXPECT_EQ(components, 0);
        EXPECT_TRUE(samples.empty());
    }
}

}  // namespace
}  // namespace zorva
