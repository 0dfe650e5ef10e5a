// What a save holds at its peak while it writes images: a placed JPEG far
// larger than it is shown is shrunk band by band (a hostile one whose data
// stop early costs next to nothing and stays as it is), and an image's
// samples are deflated from where the document keeps them. poppler's
// pdfimages says how each image is stored, djpeg decodes it, qpdf checks the
// file, PIL and cjpeg make the honest picture and its reference.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "support/jpeg_compare.h"
#include "support/oracle.h"
#include "support/peak_memory.h"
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

constexpr long long kMiB = 1024 * 1024;

std::string Be16(uint32_t v) { return {static_cast<char>(v >> 8 & 0xFF), static_cast<char>(v & 0xFF)}; }

// A baseline three-component JPEG declaring width x height whose scan holds
// only scanBytes zero bytes. Every table its scan needs is there: one
// quantisation table of ones, and DC and AC Huffman tables of one 1-bit code
// each (DC difference 0, end of block), so each block takes two bits and the
// data cover scanBytes * 4 blocks of the picture.
std::string ShortScanJpeg(uint32_t width, uint32_t height, size_t scanBytes) {
    std::string j = "\xFF\xD8";
    j += std::string("\xFF\xDB\x00\x43\x00", 5) + std::string(64, '\x01');
    j += std::string("\xFF\xC0\x00\x11\x08", 5) + Be16(height) + Be16(width) +
         std::string("\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00", 10);
    const std::string oneCode = std::string("\x01", 1) + std::string(15, '\0') + std::string(1, '\0');
    j += std::string("\xFF\xC4\x00\x26\x00", 5) + oneCode + std::string("\x10", 1) + oneCode;
    j += std::string("\xFF\xDA\x00\x0C\x03\x01\x00\x02\x00\x03\x00\x00\x3F\x00", 14);
    j += std::string(scanBytes, '\0');
    j += "\xFF\xD9";
    return j;
}

// A document at the default settings (150 dpi downsampling) writing to a
// scratch file, one page open; Save reports how far the resident size rose
// above where it stood before the save.
struct Doc {
    TempDir dir;
    std::string path = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();

    Doc() {
        EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        EXPECT_EQ(pdfAppend(pdf), -1);
    }
    ~Doc() { pdfDeletePDF(pdf); }

    // -1 when the peak cannot be measured here.
    long long SaveAndMeasure() {
        EXPECT_EQ(pdfEndPage(pdf), -1);
        const long long base = testsupport::StatusBytes("VmRSS");
        const bool measured = base >= 0 && testsupport::ResetPeak();
        EXPECT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        const long long peak = testsupport::StatusBytes("VmHWM");
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        return measured && peak >= 0 ? peak - base : -1;
    }
    long long Saved() const { return static_cast<long long>(std::filesystem::file_size(path)); }
};

// 8192 x 8192 pixels declared, 64 bytes of scan: the data end after 256 of
// its 3 x 2^20 blocks. Shrinking it is not possible, so it is kept as it is;
// finding that out costs neither the picture's memory nor its time.
TEST(ImageSaveMemory, JpegWhoseDataStopEarlyIsKeptWithoutDecodingItsDeclaredSize) {
    TempDir made;
    const std::string hostile = made.Path("hostile.jpg");
    WriteFile(hostile, ShortScanJpeg(8192, 8192, 64));
    [[maybe_unused]] const long long fileSize = static_cast<long long>(std::filesystem::file_size(hostile));

    Doc d;
    // 144 x 96 points at 150 dpi asks for 300 x 200 pixels.
    ASSERT_EQ(pdfInsertImageExA(d.pdf, hostile.c_str(), 50, 50, 144, 96), 1) << pdfGetErrorMessage(d.pdf);
    [[maybe_unused]] const long long rise = d.SaveAndMeasure();
    EXPECT_EQ(ImageList(d.path), (std::vector<std::string>{"8192 8192 rgb 3 8 jpeg"}));
#ifndef __SANITIZE_ADDRESS__
    if (rise >= 0) {
        EXPECT_LE(rise, 64 * kMiB + fileSize * 3 / 2 + d.Saved()) << "rose by " << rise / kMiB << " MiB";
    }
#endif
}

// An honest 6000 x 4000 JPEG placed at 2 x 1.33 inches is still stored at
// 300 x 200 pixels showing what PIL's box reduction shows, and the save
// holds one band of it, not the whole picture.
TEST(ImageSaveMemory, LargeJpegIsShrunkBandByBand) {
    const char* script = R"PY(
import subprocess, sys
from PIL import Image, ImageDraw
out = sys.argv[1]
w, h = 6000, 4000
red = Image.linear_gradient("L").resize((w, h))
green = Image.radial_gradient("L").resize((w, h))
blue = red.transpose(Image.Transpose.ROTATE_180)
im = Image.merge("RGB", (red, green, blue))
d = ImageDraw.Draw(im)
d.ellipse((1200, 800, 3600, 2800), fill=(200, 40, 60))
d.rectangle((4000, 400, 5600, 3600), fill=(20, 180, 90))
im.save(out + "/big.ppm")
subprocess.run(["cjpeg", "-quality", "90", "-restart", "3", "-outfile", out + "/big.jpg", out + "/big.ppm"],
               check=True)
im.resize((300, 200), Image.Resampling.BOX).save(out + "/small.ppm")
)PY";
    TempDir made;
    const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, made.Path("")});
    ASSERT_EQ(r.status, 0) << r.output;
    std::filesystem::remove(made.Path("big.ppm"));
    const std::string big = made.Path("big.jpg");
    [[maybe_unused]] const long long fileSize = static_cast<long long>(std::filesystem::file_size(big));

    Doc d;
    ASSERT_EQ(pdfInsertImageExA(d.pdf, big.c_str(), 50, 50, 144, 96), 1) << pdfGetErrorMessage(d.pdf);
    [[maybe_unused]] const long long rise = d.SaveAndMeasure();
    EXPECT_EQ(ImageList(d.path), (std::vector<std::string>{"300 200 rgb 3 8 jpeg"}));
#ifndef __SANITIZE_ADDRESS__
    // The whole picture is 72 MiB as RGB.
    if (rise >= 0) {
        EXPECT_LE(rise, 64 * kMiB + fileSize * 3 / 2 + d.Saved()) << "rose by " << rise / kMiB << " MiB";
    }
#endif
    TempDir x;
    const ToolResult e = RunTool({"pdfimages", "-j", d.path, x.Path("x")});
    ASSERT_EQ(e.status, 0) << e.output;
    const std::string small = ReadFile(made.Path("small.ppm"));
    EXPECT_GE(Psnr(DjpegSamples(x.Path("x-000.jpg")), small.substr(small.size() - 300 * 200 * 3)), 28.0);
}

// 48 MiB of samples kept as Flate: the save deflates them from the entry,
// whose samples stay for a second save. Deflating holds an output buffer
// as large as its input; a copy of the samples would add as much again.
TEST(ImageSaveMemory, SamplesAreDeflatedWithoutACopy) {
    constexpr int32_t kSide = 4096;
    std::string samples(size_t{kSide} * kSide * 3, '\0');
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<char>((i * 7 + i / 12288) % 251);
    [[maybe_unused]] const long long size = static_cast<long long>(samples.size());

    Doc d;
    ASSERT_EQ(pdfSetCompressionFilter(d.pdf, 0), -1);
    ASSERT_EQ(pdfInsertRawImage(d.pdf, reinterpret_cast<const uint8_t*>(samples.data()), 24, 3, kSide, kSide,
                                0, 0, 200, 200),
              1);
    samples = std::string();
    [[maybe_unused]] const long long rise = d.SaveAndMeasure();
    EXPECT_EQ(ImageList(d.path), (std::vector<std::string>{"4096 4096 rgb 3 8 image"}));
#ifndef __SANITIZE_ADDRESS__
    if (rise >= 0) {
        EXPECT_LE(rise, size + 16 * kMiB) << "rose by " << rise / kMiB << " MiB";
    }
#endif
}

}  // namespace
