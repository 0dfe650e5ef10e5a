// Images end to end, the way a host builds them: BMP and JPEG files, raw
// samples and masks go in through the exports only, and independent readers
// judge the saved file. qpdf checks it and decodes streams, poppler's
// pdfimages lists and extracts the images, PIL decodes what pdfimages wrote;
// the expected pixels are PIL's decode of each BMP fixture or the samples
// the test handed over.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "images/image_fixtures.h"
#include "support/error_seen.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"
#include "zorva.h"

namespace {

using testsupport::ImageFixtures;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::ToolResult;
using testsupport::WriteFile;

std::string Fixture(const std::string& name) { return ReadFile(ImageFixtures::Path(name)); }

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

const uint8_t* U8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// One open document writing to a scratch file; images made while it is at
// the default settings are stored with Flate (filter 0).
struct Doc {
    TempDir dir;
    std::string path = dir.Path("out.pdf");
    void* pdf = pdfNewPDF();
    testsupport::ErrorSeen seen;

    Doc() {
        EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        EXPECT_EQ(pdfSetCompressionFilter(pdf, ZORVA_FILTER_FLATE), -1);
        EXPECT_EQ(pdfSetOnErrorProc(pdf, &seen, testsupport::ErrorSeen::Remember), -1);
    }
    ~Doc() { pdfDeletePDF(pdf); }

    // Closes the open page, saves, and lets qpdf judge the file.
    void Save() {
        pdfEndPage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    }
};

// One row of `pdfimages -list`.
struct Listed {
    std::string row;  // "type width height color comp bpc enc"
    int object = 0;
};

std::vector<Listed> ImageList(const std::string& path) {
    const ToolResult r = RunTool({"pdfimages", "-list", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Listed> rows;
    std::istringstream lines(r.output);
    std::string line;
    int skip = 2;  // column titles and rule
    while (std::getline(lines, line)) {
        if (skip > 0) {
            --skip;
            continue;
        }
        std::istringstream cols(line);
        std::string page, num, type, width, height, color, comp, bpc, enc, interp;
        int object = 0;
        if (!(cols >> page >> num >> type >> width >> height >> color >> comp >> bpc >> enc >> interp >>
              object))
            continue;
        rows.push_back(
            {type + " " + width + " " + height + " " + color + " " + comp + " " + bpc + " " + enc, object});
    }
    return rows;
}

std::vector<std::string> Rows(const std::vector<Listed>& listed) {
    std::vector<std::string> rows;
    for (const Listed& l : listed) rows.push_back(l.row);
    return rows;
}

// One image file pdfimages wrote, decoded by PIL: 1-bit images as 0/255 grey.
struct Decoded {
    std::string mode;
    int width = 0, height = 0;
    std::string bytes;
};

// Runs pdfimages with the option ("-png" or "-j") into dir and returns the
// files it wrote, in its order (drawing order, each soft mask after its image).
std::vector<std::string> Extract(const std::string& pdf, const std::string& option, const TempDir& dir) {
    const std::string prefix = dir.Path("x");
    const ToolResult r = RunTool({"pdfimages", option, pdf, prefix});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> files;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(prefix).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("x-", 0) == 0 && name.find(".raw") == std::string::npos)
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<Decoded> DecodeWithPil(const std::vector<std::string>& files) {
    static const char* script =
        "import sys\n"
        "from PIL import Image\n"
        "for p in sys.argv[1:]:\n"
        "    im = Image.open(p)\n"
        "    im.load()\n"
        "    if im.mode == '1':\n"
        "        im = im.convert('L')\n"
        "    open(p + '.raw', 'wb').write(im.tobytes())\n"
        "    print(im.mode, im.size[0], im.size[1])\n";
    std::vector<std::string> argv = {"/usr/bin/python3", "-c", script};
    argv.insert(argv.end(), files.begin(), files.end());
    const ToolResult r = RunTool(argv);
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<Decoded> out;
    std::istringstream lines(r.output);
    for (const std::string& file : files) {
        Decoded d;
        lines >> d.mode >> d.width >> d.height;
        d.bytes = ReadFile(file + ".raw");
        out.push_back(d);
    }
    return out;
}

std::vector<Decoded> PngPixels(const std::string& pdf) {
    TempDir dir;
    return DecodeWithPil(Extract(pdf, "-png", dir));
}

// qpdf's view of one object: its dictionary and its data with filters undone.
std::string ObjectText(const std::string& pdf, int object) {
    const ToolResult r = RunTool({"qpdf", "--show-object=" + std::to_string(object), pdf});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

std::string StreamData(const std::string& pdf, int object) {
    const ToolResult r =
        RunTool({"qpdf", "--show-object=" + std::to_string(object), "--filtered-stream-data", pdf});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

constexpr int kW = ImageFixtures::kWidth;
constexpr int kH = ImageFixtures::kHeight;
const std::string kBmpListed = "image 13 7 rgb 3 8 image";

TEST(ImageOracle, BmpFilesAreStoredAsPilDecodesThem) {
    ASSERT_TRUE(ImageFixtures::Ready());
    // 1, 4 and 8 bits, run-length 8 and 4 (one with odd absolute runs and a
    // row ended early), 16 bits 5-5-5 without masks and 5-6-5 with them, 24 bits with a
    // resolution, top-down 24 bits, 32 bits (its fourth byte is no alpha).
    const char* names[] = {"bmp1",      "bmp4",      "bmp8",  "bmp8_rle",      "bmp4_rle", "bmp8_rle_odd",
                           "bmp16_555", "bmp16_565", "bmp24", "bmp24_topdown", "bmp32"};
    Doc d;
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    int i = 0;
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::string path = ImageFixtures::Path(std::string(name) + ".bmp");
        EXPECT_EQ(pdfInsertImageExA(d.pdf, path.c_str(), 20 + 30 * i, 700, 0, 0), i + 1);
        ++i;
    }
    EXPECT_EQ(pdfGetImageObjCount(d.pdf), i);
    d.Save();

    const std::vector<Listed> listed = ImageList(d.path);
    const std::vector<Decoded> pixels = PngPixels(d.path);
    ASSERT_EQ(listed.size(), std::size(names));
    ASSERT_EQ(pixels.size(), std::size(names));
    for (size_t k = 0; k < std::size(names); ++k) {
        SCOPED_TRACE(names[k]);
        EXPECT_EQ(listed[k].row, kBmpListed);
        EXPECT_EQ(pixels[k].mode, "RGB");
        EXPECT_EQ(Hex(pixels[k].bytes), Hex(Fixture(std::string(names[k]) + ".rgb")));
    }
}

// Samples a host hands over, with an optional mask: what pdfimages lists and
// what the pixels of the image (and its soft mask) must be.
struct RawCase {
    const char* name;
    int32_t bitsPerPixel, components, width, height;
    std::string samples;
    int32_t maskBits;  // 0 none
    std::string mask;
    std::vector<std::string> listed;
    std::string pngMode;     // PIL's mode of pdfimages -png; "" when PNG cannot hold it
    std::string maskPixels;  // the soft mask as pdfimages -png writes it
};

// Samples of w x h pixels with c components: a ramp that differs per byte.
std::string Ramp(int w, int h, int c, int step) {
    std::string s;
    for (int i = 0; i < w * h * c; ++i) s.push_back(static_cast<char>((i * step + 11) & 0xFF));
    return s;
}

TEST(ImageOracle, RawSamplesAndMasksAreStoredAsGiven) {
    // A 1-bit mask of a 5-pixel row: rows 0xA8 (10101), 0x50 (01010), 0xF8;
    // widened, a set bit is 255 (opaque), the first pixel in the high bit.
    const std::string mask1 = Bytes({0xA8, 0x50, 0xF8});
    const std::string mask1Pixels = Bytes({255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 255, 255, 255, 255});
    const std::string mask8 = Ramp(5, 3, 1, 17);
    const std::vector<RawCase> cases = {
        {"RGB", 24, 3, 5, 3, Ramp(5, 3, 3, 7), 0, "", {"image 5 3 rgb 3 8 image"}, "RGB", ""},
        {"grey", 8, 1, 5, 3, Ramp(5, 3, 1, 19), 0, "", {"image 5 3 gray 1 8 image"}, "L", ""},
        {"CMYK", 32, 4, 5, 3, Ramp(5, 3, 4, 5), 0, "", {"image 5 3 cmyk 4 8 image"}, "", ""},
        {"RGB, 16 bits per component",
         48,
         3,
         5,
         3,
         Ramp(5, 3, 6, 3),
         0,
         "",
         {"image 5 3 rgb 3 16 image"},
         "",
         ""},
        {"RGB with a 1-bit mask",
         24,
         3,
         5,
         3,
         Ramp(5, 3, 3, 7),
         1,
         mask1,
         {"image 5 3 rgb 3 8 image", "smask 5 3 gray 1 8 image"},
         "RGB",
         mask1Pixels},
        {"grey with an 8-bit mask",
         8,
         1,
         5,
         3,
         Ramp(5, 3, 1, 19),
         8,
         mask8,
         {"image 5 3 gray 1 8 image", "smask 5 3 gray 1 8 image"},
         "L",
         mask8},
    };
    for (const RawCase& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        ASSERT_EQ(pdfAppend(d.pdf), -1);
        const int32_t image = pdfInsertRawImage(d.pdf, U8(c.samples), c.bitsPerPixel, c.components, c.width,
                                                c.height, 50, 50, 0, 0);
        ASSERT_EQ(image, 1);
        if (c.maskBits) {
            ASSERT_EQ(pdfAddMaskImage(d.pdf, image, U8(c.mask), static_cast<uint32_t>(c.mask.size()), 0,
                                      c.maskBits, c.width, c.height),
                      -1);
        }
        d.Save();

        const std::vector<Listed> listed = ImageList(d.path);
        ASSERT_EQ(Rows(listed), c.listed);
        // qpdf undoes the filters: the stream holds the samples as given.
        EXPECT_EQ(Hex(StreamData(d.path, listed[0].object)), Hex(c.samples));
        if (c.pngMode.empty()) continue;
        const std::vector<Decoded> pixels = PngPixels(d.path);
        ASSERT_EQ(pixels.size(), c.listed.size());
        EXPECT_EQ(pixels[0].mode, c.pngMode);
        EXPECT_EQ(Hex(pixels[0].bytes), Hex(c.samples));
        if (c.maskBits) {
            EXPECT_EQ(pixels[1].mode, "L");
            EXPECT_EQ(Hex(pixels[1].bytes), Hex(c.maskPixels));
        }
    }
}

TEST(ImageOracle, RawImageRecordMustGiveItsOwnSize) {
    const std::string samples = Ramp(4, 2, 3, 9);
    for (int32_t size : {64, 60}) {
        SCOPED_TRACE(size);
        Doc d;
        ASSERT_EQ(pdfAppend(d.pdf), -1);
        ZorvaRawImageRecord record;
        std::memset(&record, 0, sizeof record);
        record.structSize = size;
        record.buffer = U8(samples);
        record.bitsPerComponent = 8;
        record.components = 3;
        record.width = 4;
        record.height = 2;
        EXPECT_EQ(pdfInsertRawImageEx(d.pdf, &record, 10, 10, 40, 20), size == 64 ? 1 : 0);
        EXPECT_EQ(pdfGetImageObjCount(d.pdf), size == 64 ? 1 : 0);
        d.Save();
        const std::vector<Listed> listed = ImageList(d.path);
        if (size == 60) {
            EXPECT_TRUE(listed.empty());
            continue;
        }
        ASSERT_EQ(Rows(listed), std::vector<std::string>{"image 4 2 rgb 3 8 image"});
        const std::vector<Decoded> pixels = PngPixels(d.path);
        ASSERT_EQ(pixels.size(), 1u);
        EXPECT_EQ(Hex(pixels[0].bytes), Hex(samples));
    }
}

TEST(ImageOracle, JpegFilesAreCopiedByteForByte) {
    ASSERT_TRUE(ImageFixtures::Ready());
    struct JpegCase {
        const char* file;
        const char* listed;
        bool decode;  // /Decode [1 0 1 0 1 0 1 0] for inverted CMYK
    };
    const JpegCase cases[] = {
        {"jpeg_baseline.jpg", "image 13 7 rgb 3 8 jpeg", false},
        {"jpeg_progressive.jpg", "image 13 7 rgb 3 8 jpeg", false},
        {"jpeg_grey.jpg", "image 13 7 gray 1 8 jpeg", false},
        {"jpeg_cmyk_adobe.jpg", "image 13 7 cmyk 4 8 jpeg", true},
        // An Adobe segment on a 3-component file inverts nothing.
        {"jpeg_rgb_adobe.jpg", "image 13 7 rgb 3 8 jpeg", false},
    };
    Doc d;
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    int i = 0;
    for (const JpegCase& c : cases) {
        const std::string path = ImageFixtures::Path(c.file);
        EXPECT_EQ(pdfInsertImageExA(d.pdf, path.c_str(), 20 + 30 * i, 700, 0, 0), i + 1) << c.file;
        ++i;
    }
    d.Save();

    const std::vector<Listed> listed = ImageList(d.path);
    TempDir dir;
    const std::vector<std::string> files = Extract(d.path, "-j", dir);
    ASSERT_EQ(listed.size(), std::size(cases));
    ASSERT_EQ(files.size(), std::size(cases));
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].file);
        EXPECT_EQ(listed[k].row, cases[k].listed);
        EXPECT_TRUE(ReadFile(files[k]) == Fixture(cases[k].file)) << "pdfimages -j gave another file";
        const std::string dict = ObjectText(d.path, listed[k].object);
        EXPECT_NE(dict.find("/Filter /DCTDecode"), std::string::npos) << dict;
        EXPECT_EQ(dict.find("/Decode [ 1 0 1 0 1 0 1 0 ]") != std::string::npos, cases[k].decode) << dict;
    }
}

TEST(ImageOracle, UnchangedFileIsDecodedOnceAndAChangedOneAgain) {
    ASSERT_TRUE(ImageFixtures::Ready());
    Doc d;
    const std::string file = d.dir.Path("picture.bmp");
    WriteFile(file, Fixture("bmp24.bmp"));
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    EXPECT_EQ(pdfInsertImageExA(d.pdf, file.c_str(), 10, 10, 0, 0), 1);
    EXPECT_EQ(pdfInsertImageExA(d.pdf, file.c_str(), 100, 10, 26, 0), 1);
    EXPECT_EQ(pdfGetImageObjCount(d.pdf), 1);
    // Another picture under the same name (and another size in bytes, so
    // that a coarse file clock cannot hide the change).
    WriteFile(file, Fixture("bmp8.bmp"));
    EXPECT_EQ(pdfInsertImageExA(d.pdf, file.c_str(), 200, 10, 0, 0), 2);
    EXPECT_EQ(pdfInsertImageExA(d.pdf, file.c_str(), 300, 10, 0, 0), 2);
    EXPECT_EQ(pdfGetImageObjCount(d.pdf), 2);
    d.Save();

    // Four drawings of two image objects.
    const std::vector<Listed> listed = ImageList(d.path);
    ASSERT_EQ(Rows(listed), std::vector<std::string>(4, kBmpListed));
    EXPECT_EQ(listed[0].object, listed[1].object);
    EXPECT_EQ(listed[2].object, listed[3].object);
    EXPECT_NE(listed[0].object, listed[2].object);
    const std::vector<Decoded> pixels = PngPixels(d.path);
    ASSERT_EQ(pixels.size(), 4u);
    EXPECT_EQ(Hex(pixels[0].bytes), Hex(Fixture("bmp24.rgb")));
    EXPECT_EQ(Hex(pixels[2].bytes), Hex(Fixture("bmp8.rgb")));
}

// A page that already names two images Im1 and Im2 (1 x 1 and 2 x 1 grey).
std::string PageUsingIm1AndIm2() {
    return testsupport::BuildPdf({
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R"
        " /Resources << /XObject << /Im1 5 0 R /Im2 6 0 R >> >> >>",
        testsupport::StreamObj("", "q 10 0 0 10 0 0 cm /Im1 Do Q q 20 0 0 10 20 0 cm /Im2 Do Q"),
        testsupport::StreamObj(
            "/Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
            std::string(1, '\x40')),
        testsupport::StreamObj(
            "/Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8",
            std::string(2, '\x80')),
    });
}

// "page name width height" for every image every page names, as pikepdf
// (qpdf underneath) reads them; images named inside a form the page draws
// carry "form " before their name.
std::vector<std::string> PageImageNames(const std::string& pdf) {
    static const char* script =
        "import sys, pikepdf\n"
        "def walk(n, res, prefix, depth, out):\n"
        "    xo = res.get('/XObject', {}) if res is not None else {}\n"
        "    for name, x in xo.items():\n"
        "        if x.get('/Subtype') == '/Image':\n"
        "            out.append('%d %s%s %d %d' % (n, prefix, name, x.Width, x.Height))\n"
        "        elif depth < 4:\n"
        "            walk(n, x.get('/Resources'), 'form ', depth + 1, out)\n"
        "out = []\n"
        "doc = pikepdf.open(sys.argv[1])\n"
        "for n, page in enumerate(doc.pages, 1):\n"
        "    walk(n, page.obj.get('/Resources'), '', 0, out)\n"
        "print('\\n'.join(sorted(out)))\n";
    const ToolResult r = RunTool({"/usr/bin/python3", "-c", script, pdf});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::string> lines;
    std::istringstream in(r.output);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

TEST(ImageOracle, NewImagesTakeNamesImportedPagesLeaveFree) {
    ASSERT_TRUE(ImageFixtures::Ready());
    Doc d;
    const std::string source = d.dir.Path("source.pdf");
    WriteFile(source, PageUsingIm1AndIm2());
    ASSERT_EQ(pdfOpenImportFileA(d.pdf, source.c_str(), 0, nullptr), 0);
    ASSERT_EQ(pdfImportPDFFile(d.pdf), 1);
    // Two images on the imported page itself, one on a new page.
    ASSERT_EQ(pdfEditPage(d.pdf, 1), -1);
    const std::string bmp = ImageFixtures::Path("bmp24.bmp");
    EXPECT_EQ(pdfInsertImageExA(d.pdf, bmp.c_str(), 50, 50, 0, 0), 1);
    const std::string samples = Ramp(3, 2, 1, 40);
    EXPECT_EQ(pdfInsertRawImage(d.pdf, U8(samples), 8, 1, 3, 2, 50, 100, 0, 0), 2);
    ASSERT_EQ(pdfEndPage(d.pdf), -1);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    EXPECT_EQ(pdfPlaceImage(d.pdf, 2, 10, 10, 30, 20), -1);
    EXPECT_EQ(pdfInsertImageExA(d.pdf, ImageFixtures::Path("jpeg_grey.jpg").c_str(), 10, 50, 0, 0), 3);
    d.Save();

    EXPECT_EQ(PageImageNames(d.path), (std::vector<std::string>{
                                          "1 /Im3 13 7",
                                          "1 /Im4 3 2",
                                          "1 form /Im1 1 1",
                                          "1 form /Im2 2 1",
                                          "2 /Im4 3 2",
                                          "2 /Im5 13 7",
                                      }));
}

TEST(ImageOracle, FilesThatCannotBeLoadedAddNothing) {
    ASSERT_TRUE(ImageFixtures::Ready());
    struct BadFile {
        const char* name;
        std::string bytes;  // written to the file; "" leaves it missing
        std::string why;    // the reason after the message, if any
    };
    const BadFile cases[] = {
        {"missing.bmp", "", ""},
        {"text.bmp", "not an image at all\n", ""},
        // The header of a 13 x 7 BMP with its pixel rows cut off.
        {"cut.bmp", Fixture("bmp24.bmp").substr(0, 60), ""},
        // A BMP header claiming 8,192 x 8,193 pixels over no data.
        {"huge.bmp",
         Fixture("bmp24.bmp").substr(0, 18) + Bytes({0, 0x20, 0, 0, 1, 0x20, 0, 0}) +
             Fixture("bmp24.bmp").substr(26, 28),
         ""},
        {"cut.jpg", Fixture("jpeg_baseline.jpg").substr(0, 40), "segment runs past the end of the file"},
        // A PNG cut inside its image data has no whole picture to give.
        {"cut.png", Fixture("png_plain.png").substr(0, Fixture("png_plain.png").size() - 20), ""},
    };
    for (const BadFile& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d;
        const std::string path = d.dir.Path(c.name);
        if (!c.bytes.empty()) WriteFile(path, c.bytes);
        ASSERT_EQ(pdfAppend(d.pdf), -1);
        EXPECT_EQ(pdfInsertImageExA(d.pdf, path.c_str(), 10, 10, 0, 0), 0);
        EXPECT_EQ(d.seen.calls, 1);
        EXPECT_EQ(d.seen.code, 0);
        EXPECT_EQ(d.seen.flags, ZORVA_ERRFLAG_FILE);
        const std::string told = "Cannot load image file: " + path + (c.why.empty() ? "" : ": " + c.why);
        EXPECT_EQ(d.seen.message, told);
        ASSERT_NE(pdfGetErrorMessage(d.pdf), nullptr);
        EXPECT_EQ(std::string(pdfGetErrorMessage(d.pdf)), told);
        EXPECT_EQ(pdfGetImageObjCount(d.pdf), 0);

        // Replacing an image's pixels with such a file keeps the old ones.
        const std::string samples = Ramp(2, 2, 3, 50);
        ASSERT_EQ(pdfInsertRawImage(d.pdf, U8(samples), 24, 3, 2, 2, 10, 10, 0, 0), 1);
        EXPECT_EQ(pdfReplaceImageA(d.pdf, nullptr, path.c_str(), 1), 0);
        EXPECT_EQ(d.seen.calls, 2);
        EXPECT_EQ(d.seen.message, told);
        d.Save();
        const std::vector<Decoded> pixels = PngPixels(d.path);
        ASSERT_EQ(pixels.size(), 1u);
        EXPECT_EQ(Hex(pixels[0].bytes), Hex(samples));
    }
}

TEST(ImageOracle, EachImageKeepsTheCompressionFilterOfItsMoment) {
    // One document at compression level 0, the filter changed before each
    // image. Expected bits: light (1) when the luminance (77 R + 150 G +
    // 29 B) / 256 is 128 or more. RGB 127,127,127 gives 127 (dark), 128
    // grey 128 (light), pure red 76 (dark), pure green 149 (light).
    const std::string rgb = Bytes({127, 127, 127, 128, 128, 128, 255, 0, 0, 0, 255, 0});
    // Error diffusion over a uniform 4 x 2 grey of 128 (error v when dark,
    // v - 255 when light; 7/16 right, 3/16 below left, 5/16 below, 1/16
    // below right), worked by hand: the first row meets 128, 72.4, 159.7 and
    // 86.3, the second 101.9, 169.4, 81.5 and 184.7: light, dark, light,
    // dark, then dark, light, dark, light.
    const std::string grey128(8, '\x80');
    struct FilterRow {
        int32_t filter;
        int32_t bitsPerPixel, components, width, height;
        std::string samples;
        const char* listed;
        const char* filterKey;  // in the image dictionary; "" none
        std::string pixels;     // PIL's decode of pdfimages -png, 1-bit widened
    };
    const FilterRow rows[] = {
        {ZORVA_FILTER_LZW, 24, 3, 4, 1, rgb, "image 4 1 rgb 3 8 image", "/Filter /LZWDecode", rgb},
        {ZORVA_FILTER_BILEVEL_LZW, 24, 3, 4, 1, rgb, "image 4 1 gray 1 1 image", "/Filter /LZWDecode",
         Bytes({0, 255, 0, 255})},
        {ZORVA_FILTER_BILEVEL_FLATE, 24, 3, 4, 1, rgb, "image 4 1 gray 1 1 image", "/Filter /FlateDecode",
         Bytes({0, 255, 0, 255})},
        {ZORVA_FILTER_NONE, 24, 3, 4, 1, rgb, "image 4 1 rgb 3 8 image", "", rgb},
        {ZORVA_FILTER_BILEVEL_FLATE | ZORVA_FILTER_DIFFUSION, 8, 1, 4, 2, grey128, "image 4 2 gray 1 1 image",
         "/Filter /FlateDecode", Bytes({255, 0, 255, 0, 0, 255, 0, 255})},
        // Back to Flate, which at level 0 stores the samples unfiltered.
        {ZORVA_FILTER_FLATE, 8, 1, 4, 2, grey128, "image 4 2 gray 1 8 image", "", grey128},
    };
    Doc d;
    ASSERT_EQ(pdfSetCompressionLevel(d.pdf, 0), -1);
    ASSERT_EQ(pdfAppend(d.pdf), -1);
    int i = 0;
    for (const FilterRow& r : rows) {
        ASSERT_EQ(pdfSetCompressionFilter(d.pdf, r.filter), -1);
        EXPECT_EQ(pdfInsertRawImage(d.pdf, U8(r.samples), r.bitsPerPixel, r.components, r.width, r.height,
                                    20 + 50 * i, 400, 40, 0),
                  i + 1);
        ++i;
    }
    d.Save();

    const std::vector<Listed> listed = ImageList(d.path);
    const std::vector<Decoded> pixels = PngPixels(d.path);
    ASSERT_EQ(listed.size(), std::size(rows));
    ASSERT_EQ(pixels.size(), std::size(rows));
    for (size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE("filter " + std::to_string(rows[k].filter));
        EXPECT_EQ(listed[k].row, rows[k].listed);
        const std::string dict = ObjectText(d.path, listed[k].object);
        if (*rows[k].filterKey)
            EXPECT_NE(dict.find(rows[k].filterKey), std::string::npos) << dict;
        else
            EXPECT_EQ(dict.find("/Filter"), std::string::npos) << dict;
        EXPECT_EQ(Hex(pixels[k].bytes), Hex(rows[k].pixels));
    }
}

}  // namespace
