// Placed JPEGs shrunk on save by several threads: the file holds the same
// images as a save on one thread (ZORVA_SAVE_THREADS=1) makes, image by
// image, in the same order, and the box filter behind the shrink gives the
// truncated box means numpy computes from the same samples. pdfimages lists
// and extracts the images, qpdf checks the files, PIL and cjpeg make the
// pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "serializer/doc_serializer.h"
#include "support/jpeg_compare.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ImageList;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using testsupport::WriteFile;

// Skips (fails under CI) when a tool the test needs is missing.
#define REQUIRE_TOOL(argv)                                                                \
    do {                                                                                  \
        const ToolResult probe = RunTool(argv);                                           \
        if (probe.status != 0) {                                                          \
            if (std::getenv("CI")) FAIL() << "missing tool: " << probe.output;            \
            GTEST_SKIP() << "missing tool (" << std::vector<std::string>(argv)[0] << ")"; \
        }                                                                                 \
    } while (0)

// Sets ZORVA_SAVE_THREADS for the life of the object.
struct SaveThreads {
    explicit SaveThreads(const char* count) { setenv("ZORVA_SAVE_THREADS", count, 1); }
    ~SaveThreads() { unsetenv("ZORVA_SAVE_THREADS"); }
};

// The files pdfimages -j extracts, in drawing order.
std::vector<std::string> Extracted(const std::string& pdf, const TempDir& dir, const std::string& prefix) {
    const ToolResult r = RunTool({"pdfimages", "-j", pdf, dir.Path(prefix)});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> files;
    for (int i = 0;; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "%s-%03d.jpg", prefix.c_str(), i);
        if (!std::filesystem::exists(dir.Path(name))) break;
        files.push_back(ReadFile(dir.Path(name)));
    }
    return files;
}

// Pages 0 to 23 show pictures 0 to 3 in turn, each from a file of its own
// (the image-file cache keeps files apart by path), at 48 x 36 points:
// 100 x 75 pixels at 150 dpi. Every seventh page shows its picture at
// 96 x 72 points (200 x 150, not smaller: kept as it is) and every fifth
// adds a grey JPEG (never shrunk), so entries that stay sit between the
// ones that shrink. More pages than the save keeps in flight.
std::string SaveShrinkingDocument(const TempDir& made, const std::string& path) {
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    for (int p = 0; p < 24; ++p) {
        EXPECT_EQ(pdfAppend(pdf), -1);
        const std::string file = made.Path("page" + std::to_string(p) + ".jpg");
        std::filesystem::copy_file(made.Path("pic" + std::to_string(p % 4) + ".jpg"), file);
        const double scale = p % 7 == 3 ? 2 : 1;
        EXPECT_GT(pdfInsertImageExA(pdf, file.c_str(), 10, 10, 48 * scale, 36 * scale), 0)
            << pdfGetErrorMessage(pdf);
        if (p % 5 == 2) {
            const std::string grey = made.Path("grey" + std::to_string(p) + ".jpg");
            std::filesystem::copy_file(made.Path("grey.jpg"), grey);
            EXPECT_GT(pdfInsertImageExA(pdf, grey.c_str(), 100, 100, 24, 18), 0) << pdfGetErrorMessage(pdf);
        }
        EXPECT_EQ(pdfEndPage(pdf), -1);
    }
    EXPECT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    for (int p = 0; p < 24; ++p) std::filesystem::remove(made.Path("page" + std::to_string(p) + ".jpg"));
    for (int p = 2; p < 24; p += 5) std::filesystem::remove(made.Path("grey" + std::to_string(p) + ".jpg"));
    return path;
}

TEST(JpegSaveParallel, ShrunkImagesEqualThoseOfASaveOnOneThread) {
    REQUIRE_TOOL((std::vector<std::string>{"/usr/bin/python3", "-c", "import PIL"}));
    REQUIRE_TOOL((std::vector<std::string>{"cjpeg", "-version"}));
    REQUIRE_TOOL((std::vector<std::string>{"pdfimages", "-v"}));
    const char* script = R"PY(
import subprocess, sys
from PIL import Image, ImageChops, ImageDraw
out = sys.argv[1]
w, h = 200, 150
for i in range(4):
    red = Image.linear_gradient("L").resize((w, h)).rotate(90 * i)
    green = Image.radial_gradient("L").resize((w, h))
    grain = Image.effect_noise((w, h), 10 + 5 * i)
    im = Image.merge("RGB", [ImageChops.add(b, grain, scale=1.0, offset=-128) for b in (red, green, red)])
    d = ImageDraw.Draw(im)
    d.ellipse((20 + 10 * i, 20, 120, 100 + 10 * i), fill=(200, 40 * i, 60))
    im.save(out + "/pic.ppm")
    subprocess.run(["cjpeg", "-quality", "92", "-outfile", out + "/pic%d.jpg" % i, out + "/pic.ppm"], check=True)
im.convert("L").save(out + "/grey.pgm")
subprocess.run(["cjpeg", "-quality", "92", "-outfile", out + "/grey.jpg", out + "/grey.pgm"], check=True)
)PY";
    TempDir made;
    const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, made.Path("")});
    ASSERT_EQ(r.status, 0) << r.output;

    TempDir out;
    const std::string parallel = SaveShrinkingDocument(made, out.Path("parallel.pdf"));
    std::string serial;
    {
        SaveThreads one("1");
        serial = SaveShrinkingDocument(made, out.Path("serial.pdf"));
    }
    for (const std::string& path : {parallel, serial}) {
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << path << ": " << report;
    }

    // The rows pdfimages lists: shrunk pictures at 100 x 75, the ones shown
    // at 200 x 150 and the grey ones as they came.
    std::vector<std::string> expected;
    std::vector<size_t> shrunkPicture0;  // where picture 0 stands shrunk
    for (int p = 0; p < 24; ++p) {
        if (p % 4 == 0 && p % 7 != 3) shrunkPicture0.push_back(expected.size());
        expected.push_back(p % 7 == 3 ? "200 150 rgb 3 8 jpeg" : "100 75 rgb 3 8 jpeg");
        if (p % 5 == 2) expected.push_back("200 150 gray 1 8 jpeg");
    }
    EXPECT_EQ(ImageList(parallel), expected);
    EXPECT_EQ(ImageList(serial), expected);

    TempDir x;
    const std::vector<std::string> fromParallel = Extracted(parallel, x, "p");
    const std::vector<std::string> fromSerial = Extracted(serial, x, "s");
    ASSERT_EQ(fromParallel.size(), expected.size());
    ASSERT_EQ(fromSerial.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_TRUE(fromParallel[i] == fromSerial[i]) << "image " << i;
    // Files of one picture shrink to the same bytes, wherever they stand.
    for (size_t i : shrunkPicture0) EXPECT_TRUE(fromParallel[i] == fromParallel[0]) << "image " << i;
}

// Deterministic bytes that are not smooth, so every box mean is its own.
std::string Noise(size_t size, uint32_t seed) {
    std::string out(size, '\0');
    for (char& c : out) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        c = static_cast<char>(seed >> 24);
    }
    return out;
}

TEST(JpegSaveParallel, BoxFilterGivesTheTruncatedMeansOfItsBoxes) {
    REQUIRE_TOOL((std::vector<std::string>{"/usr/bin/python3", "-c", "import numpy"}));
    // Each target pixel is the truncated mean of source columns x*w/tw up to
    // max((x+1)*w/tw, that + 1), rows likewise. For a target no larger than
    // the source the boxes tile it, and numpy sums them in 64 bits.
    const char* script = R"PY(
import sys
import numpy as np
path, w, h, tw, th = sys.argv[1], *map(int, sys.argv[2:6])
assert tw <= w and th <= h
src = np.fromfile(path, dtype=np.uint8).reshape(h, w, 3).astype(np.uint64)
xs = [x * w // tw for x in range(tw)]
ys = [y * h // th for y in range(th)]
sums = np.add.reduceat(np.add.reduceat(src, ys, axis=0), xs, axis=1)
counts = np.outer(np.diff(ys + [h]), np.diff(xs + [w])).astype(np.uint64)
(sums // counts[:, :, None]).astype(np.uint8).tofile(path + ".out")
)PY";
    const struct {
        const char* name;
        int32_t width, height, targetWidth, targetHeight;
    } cases[] = {
        {"a page picture to 150 dpi: boxes of 1 and 2 columns", 2000, 1500, 1600, 1200},
        {"boxes of 2 and 3", 1001, 7, 400, 3},
        {"boxes of 3 and 4, rows of 5 and 6", 37, 23, 10, 4},
        {"equal sizes", 5, 4, 5, 4},
        {"one column and one row", 13, 9, 1, 1},
        {"a box of 9 million pixels", 3000, 3000, 1, 1},
    };
    TempDir dir;
    uint32_t seed = 0x9E3779B9u;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string rgb = Noise(size_t(c.width) * size_t(c.height) * 3, seed += 0x1234567u);
        const std::string path = dir.Path("src.rgb");
        WriteFile(path, rgb);
        const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, path, std::to_string(c.width),
                                      std::to_string(c.height), std::to_string(c.targetWidth),
                                      std::to_string(c.targetHeight)});
        ASSERT_EQ(r.status, 0) << r.output;
        const std::string expected = ReadFile(path + ".out");
        const std::string got =
            zorva::BoxDownsampleRGB24(rgb, c.width, c.height, c.targetWidth, c.targetHeight);
        ASSERT_EQ(got.size(), expected.size());
        size_t differ = 0;
        for (size_t i = 0; i < got.size(); ++i) differ += got[i] != expected[i];
        EXPECT_EQ(differ, 0u);
    }
}

}  // namespace
