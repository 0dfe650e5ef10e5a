// PNG, GIF and TIFF through the public exports: each format inserted from a
// file and from a buffer, with the layout and resolution the image record
// reports. (Frame and page selection, image counts and the 72 dpi PNG rows
// are tested beside each decoder.) The files are made in the test by
// python3-pil; `tiffinfo` and `pngcheck` describe them as the expected values
// say, and PIL's decode of each file is the pixel reference for what
// pdfimages extracts from the saved document.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/error_seen.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;

// Runs a python3-pil script with the folder as its only argument (DIR).
void Pil(const TempDir& dir, const std::string& body) {
    const std::string script = "import sys\nfrom PIL import Image\nDIR = sys.argv[1]\n" + body;
    const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, dir.Path("")});
    ASSERT_EQ(r.status, 0) << r.output;
}

std::string ErrorText(void* pdf) {
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

// One file of each kind, inserted from its path and from its bytes on one
// page each; the image record answers, and pdfimages extracts from the saved
// file what PIL decodes from the source (alpha in the soft mask).
//
// Resolution: PIL's dpi 300 becomes pHYs 11811 per metre (pngcheck -v),
// round(11811 * 0.0254) = 300; tiffinfo reads 118.11 pixels/cm,
// 118.11 * 2.54 = 299.9994, rounded 300. Files that give none (GIF, TIFF
// without resolution tags) report 72. The PNG rows of 72 dpi (pHYs 2835 and
// none) sit beside the PNG decoder.
TEST(DecoderExports, EachFormatFromFileAndBuffer) {
    TempDir dir;
    Pil(dir,
        "def ramp(mode, w, h):\n"
        "    im = Image.new(mode, (w, h))\n"
        "    bands = len(im.getbands())\n"
        "    im.putdata([tuple((x * 23 + y * 41 + b * 67) % 256 for b in range(bands)) if bands > 1\n"
        "                else (x * 23 + y * 41) % 256 for y in range(h) for x in range(w)])\n"
        "    return im\n"
        "ramp('RGBA', 9, 6).save(DIR + '/phys300_rgba.png', dpi=(300, 300))\n"
        "gif = ramp('RGB', 10, 7).quantize(16)\n"
        "gif.save(DIR + '/trans.gif', transparency=3)\n"
        "ramp('RGB', 8, 6).save(DIR + '/cm.tif', compression='tiff_lzw', resolution_unit=3,\n"
        "                       x_resolution=118.11, y_resolution=118.11)\n"
        "ramp('CMYK', 7, 3).save(DIR + '/plain_cmyk.tif', compression='tiff_adobe_deflate')\n");

    struct Row {
        const char* file;
        int32_t width, height, components;
        float dpi;
        bool alpha;
        const char* pilMode;  // the layout PIL converts the source to
    };
    const Row rows[] = {
        {"phys300_rgba.png", 9, 6, 3, 300, true, "RGB"},
        {"trans.gif", 10, 7, 3, 72, true, "RGB"},
        {"cm.tif", 8, 6, 3, 300, false, "RGB"},
        {"plain_cmyk.tif", 7, 3, 4, 72, false, "CMYK"},
    };
    // One document per file; a failed assertion ends only its row.
    auto check = [&](const Row& r) {
        const std::string source = dir.Path(r.file);
        const std::string bytes = ReadFile(source);
        const std::string out = dir.Path(std::string(r.file) + ".pdf");
        void* pdf = pdfNewPDF();
        testsupport::ErrorSeen seen;
        ASSERT_EQ(pdfSetOnErrorProc(pdf, &seen, testsupport::ErrorSeen::Remember), -1);
        ASSERT_EQ(pdfCreateNewPDFA(pdf, out.c_str()), -1);
        ASSERT_EQ(pdfSetCompressionFilter(pdf, 0), -1);
        ASSERT_EQ(pdfAppend(pdf), -1);
        const int32_t fromFile = pdfInsertImageExA(pdf, source.c_str(), 10, 10, 0, 0);
        const int32_t fromBuffer =
            pdfInsertImageFromBuffer(pdf, reinterpret_cast<const uint8_t*>(bytes.data()),
                                     static_cast<uint32_t>(bytes.size()), 10, 200, 0, 0);
        ASSERT_GT(fromFile, 0) << seen.message;
        ASSERT_GT(fromBuffer, fromFile) << seen.message;
        for (int32_t handle : {fromFile, fromBuffer}) {
            ZorvaImageRecord rec{};
            ASSERT_EQ(pdfGetImageObj(pdf, handle, 0, &rec), -1);
            EXPECT_EQ(std::vector<int32_t>({rec.width, rec.height, rec.components, rec.bitsPerPixel}),
                      std::vector<int32_t>({r.width, r.height, r.components, r.components * 8}));
            EXPECT_FLOAT_EQ(rec.dpiX, r.dpi);
            EXPECT_FLOAT_EQ(rec.dpiY, r.dpi);
        }
        EXPECT_EQ(seen.calls, 0) << seen.message;
        ASSERT_EQ(pdfEndPage(pdf), -1);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << ErrorText(pdf);
        pdfDeletePDF(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;

        // pdfimages writes the images in drawing order, each soft mask after
        // its image; PIL turns the source and every extracted file into raw
        // samples. With -all, CMYK comes out as TIFF, the rest as PNG.
        const std::string prefix = dir.Path(std::string(r.file) + "-x");
        const ToolResult x = RunTool({"pdfimages", "-all", out, prefix});
        ASSERT_EQ(x.status, 0) << x.output;
        const ToolResult pil =
            RunTool({"/usr/bin/python3", "-c",
                     "import sys, glob\n"
                     "from PIL import Image\n"
                     "src = Image.open(sys.argv[1])\n"
                     "has_alpha = src.mode in ('RGBA', 'LA') or 'transparency' in src.info\n"
                     "want = [src.convert(sys.argv[3]).tobytes().hex()]\n"
                     "if has_alpha:\n"
                     "    want.append(src.convert('RGBA').getchannel('A').tobytes().hex())\n"
                     "want = want * 2\n"
                     "got = [Image.open(p).tobytes().hex() for p in sorted(glob.glob(sys.argv[2] + '-*'))]\n"
                     "print(len(got), len(want))\n"
                     "print('same' if got == want else 'differ')\n",
                     source, prefix, r.pilMode});
        ASSERT_EQ(pil.status, 0) << pil.output;
        const int images = r.alpha ? 4 : 2;
        EXPECT_EQ(pil.output, std::to_string(images) + " " + std::to_string(images) + "\nsame\n");
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.file);
        check(r);
    }
}

}  // namespace
