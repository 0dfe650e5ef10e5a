// Images stored as JPEG on save, through the exports a host uses, at the
// default settings (JPEG filter, 150 dpi downsampling). poppler's pdfimages
// says how each image is stored and extracts it, djpeg decodes what it
// extracted, qpdf checks the file, and PIL makes the pictures and their
// scaled-down references.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_seen.h"
#include "support/jpeg_compare.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::DjpegSamples;
using testsupport::ImageList;
using testsupport::Psnr;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using testsupport::WriteFile;

const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A document at the default settings writing to a scratch file, one page open.
struct Doc {
    TempDir dir;
    std::string path = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    testsupport::ErrorSeen seen;

    Doc() {
        EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        EXPECT_EQ(pdfSetOnErrorProc(pdf, &seen, testsupport::ErrorSeen::Remember), -1);
        EXPECT_EQ(pdfAppend(pdf), -1);
    }
    ~Doc() { pdfDeletePDF(pdf); }

    void Save() {
        pdfEndPage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
};

// The JPEG files pdfimages -j extracts, in drawing order.
std::vector<std::string> ExtractedJpegs(const std::string& pdf, const TempDir& dir) {
    const ToolResult r = RunTool({"pdfimages", "-j", pdf, dir.Path("x")});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> files;
    for (int i = 0;; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "x-%03d.jpg", i);
        if (!std::filesystem::exists(dir.Path(name))) break;
        files.push_back(dir.Path(name));
    }
    return files;
}

// Smooth samples with a little structure, one byte per component.
std::string Ramp(int32_t w, int32_t h, int32_t components) {
    std::string px;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < components; ++c)
                px.push_back(
                    static_cast<char>((x * (3 + c) + y * (5 - c) + ((x / 8 + y / 8) % 2) * 40) % 256));
    return px;
}

TEST(JpegSave, RawSamplesAreStoredAsJpegByDefault) {
    Doc d;
    const std::string rgb = Ramp(64, 48, 3), grey = Ramp(40, 30, 1);
    ASSERT_EQ(pdfInsertRawImage(d.pdf, U8(rgb), 24, 3, 64, 48, 50, 50, 128, 96), 1);
    ASSERT_EQ(pdfInsertRawImage(d.pdf, U8(grey), 8, 1, 40, 30, 50, 300, 80, 60), 2);
    d.Save();
    EXPECT_EQ(ImageList(d.path), (std::vector<std::string>{"64 48 rgb 3 8 jpeg", "40 30 gray 1 8 jpeg"}));

    TempDir x;
    const std::vector<std::string> files = ExtractedJpegs(d.path, x);
    ASSERT_EQ(files.size(), 2u);
    // Stored at the default quality 70: as close to the samples as cjpeg
    // gets at that quality (same tables, no subsampling).
    const struct {
        const std::string& samples;
        int32_t width, height;
        const char* magic;
    } stored[] = {{rgb, 64, 48, "P6"}, {grey, 40, 30, "P5"}};
    for (size_t i = 0; i < 2; ++i) {
        const std::string pnm = x.Path("peer.pnm"), jpg = x.Path("peer.jpg");
        WriteFile(pnm, std::string(stored[i].magic) + "\n" + std::to_string(stored[i].width) + " " +
                           std::to_string(stored[i].height) + "\n255\n" + stored[i].samples);
        const ToolResult c = RunTool({"cjpeg", "-quality", "70", "-sample", "1x1", "-outfile", jpg, pnm});
        ASSERT_EQ(c.status, 0) << c.output;
        const double peer = Psnr(DjpegSamples(jpg), stored[i].samples);
        EXPECT_GE(Psnr(DjpegSamples(files[i]), stored[i].samples), peer - 1.0) << "image " << i;
        EXPECT_GE(peer, 25.0);
    }
}

TEST(JpegSave, LargeJpegPlacedSmallIsStoredAtTheDocumentResolution) {
    // 3000 x 2000 made by PIL and coded by cjpeg; PIL's box reduction to
    // 300 x 200 is the reference for what the smaller image shows.
    const char* script = R"PY(
import shutil, subprocess, sys
from PIL import Image, ImageChops, ImageDraw
out = sys.argv[1]
w, h = 3000, 2000
red = Image.linear_gradient("L").resize((w, h))
green = Image.radial_gradient("L").resize((w, h))
blue = red.transpose(Image.Transpose.ROTATE_180)
im = Image.merge("RGB", (red, green, blue))
d = ImageDraw.Draw(im)
d.ellipse((600, 400, 1800, 1400), fill=(200, 40, 60))
d.rectangle((2000, 200, 2800, 1800), fill=(20, 180, 90))
im.save(out + "/big.ppm")
subprocess.run(["cjpeg", "-quality", "90", "-outfile", out + "/big.jpg", out + "/big.ppm"], check=True)
shutil.copy(out + "/big.jpg", out + "/big_copy.jpg")
im.resize((300, 200), Image.Resampling.BOX).save(out + "/small.ppm")
)PY";
    TempDir made;
    const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, made.Path("")});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string big = made.Path("big.jpg");

    Doc d;
    // 144 x 96 points is 2 x 1.33 inches: 300 x 200 pixels at 150 dpi. At
    // 1440 x 960 points the image is not larger than needed and stays as it
    // is (a copy of the file, which the image cache does not share).
    ASSERT_EQ(pdfInsertImageExA(d.pdf, big.c_str(), 50, 50, 144, 96), 1);
    ASSERT_EQ(pdfEndPage(d.pdf), -1);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    ASSERT_EQ(pdfInsertImageExA(d.pdf, made.Path("big_copy.jpg").c_str(), 0, 0, 1440, 960), 2);
    d.Save();
    EXPECT_EQ(ImageList(d.path),
              (std::vector<std::string>{"300 200 rgb 3 8 jpeg", "3000 2000 rgb 3 8 jpeg"}));

    TempDir x;
    const std::vector<std::string> files = ExtractedJpegs(d.path, x);
    ASSERT_EQ(files.size(), 2u);
    const std::string small = ReadFile(made.Path("small.ppm"));
    const std::string reference = small.substr(small.size() - 300 * 200 * 3);
    EXPECT_GE(Psnr(DjpegSamples(files[0]), reference), 28.0);
    EXPECT_EQ(ReadFile(files[1]), ReadFile(big));
}

}  // namespace
