// Imported pages rewritten from RGB to CMYK through an output profile: the
// RGB images among their pooled resources and the page loop. Judged with
// pdfimages, ghostscript's ink coverage, transicc and qpdf.

#include "save/rgb_to_cmyk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/byte_stream.h"
#include "foundation/flate.h"
#include "support/imported_pool.h"

namespace {

using namespace importedfixture;
using zorva::IPdfObj;
using zorva::IPdfStreamObj;
using zorva::IPtr;
using zorva::TRuzuvAduPage;

const char* const kProfilePath = "/usr/share/color/icc/ghostscript/default_cmyk.icc";

std::string OutputProfile() {
    if (!std::filesystem::exists(kProfilePath)) return {};
    return testsupport::ReadFile(kProfilePath);
}

#define REQUIRE_PROFILE(bytes) \
    if ((bytes).empty()) GTEST_SKIP() << kProfilePath << " is not installed"

struct Color {
    uint8_t r, g, b;
};

// An RGB image of one colour, its samples unfiltered or Flate-compressed.
IPtr<IPdfStreamObj> RgbImage(int64_t width, int64_t height, Color c, bool flate) {
    IPtr<IPdfStreamObj> s = zorva::PdfStreamObj();
    s->Put("Type", zorva::PdfNameObj("XObject"));
    s->Put("Subtype", zorva::PdfNameObj("Image"));
    s->Put("Width", zorva::PdfInt(width));
    s->Put("Height", zorva::PdfInt(height));
    s->Put("ColorSpace", zorva::PdfNameObj("DeviceRGB"));
    s->Put("BitsPerComponent", zorva::PdfInt(8));
    std::string data;
    for (int64_t i = 0; i < width * height; ++i) data += {char(c.r), char(c.g), char(c.b)};
    if (flate) {
        data = zorva::FlateCompress(data, 6);
        s->Put("Filter", zorva::PdfNameObj("FlateDecode"));
    }
    s->SetData(data.data(), data.size());
    return s;
}

// The object as the writer puts it out: dictionary and data.
std::string PdfText(const IPtr<IPdfObj>& obj) {
    std::string text;
    obj->WritePdf(zorva::NewAppendStream(text));
    return text;
}

// Resources naming each image as /Im0, /Im1, ... (references into the pool).
uint32_t ImageResources(ImportedDoc& d, const std::vector<IPtr<IPdfStreamObj>>& images) {
    IPtr<zorva::IPdfDict> xobjects = zorva::PdfDict();
    for (size_t i = 0; i < images.size(); ++i)
        xobjects->Put("Im" + std::to_string(i), Ref(d.Pool(images[i])));
    return d.Pool(Dict({{"XObject", xobjects}}));
}

// Draws /Im0 over the whole page.
std::string FullPageImage(const TRuzuvAduPage& page) {
    std::ostringstream s;
    s << "q " << page.width << " 0 0 " << page.height << " 0 0 cm /Im0 Do Q\n";
    return s.str();
}

// CMYK 0..1 of an 8-bit sRGB colour through the profile, relative
// colorimetric, as transicc computes it.
std::vector<double> TransiccCmyk(Color c) {
    const std::string command = "echo " + std::to_string(c.r) + " " + std::to_string(c.g) + " " +
                                std::to_string(c.b) + " | transicc -c0 -t1 -n -i '*sRGB' -o " + kProfilePath;
    const testsupport::ToolResult r = testsupport::RunTool({"sh", "-c", command});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<double> cmyk;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::vector<double> values;
        for (double v; fields >> v;) values.push_back(v / 100);
        if (values.size() == 4 && fields.eof()) cmyk = values;
    }
    EXPECT_EQ(cmyk.size(), 4u) << r.output;
    return cmyk;
}

// Ink coverage of each page: cyan, magenta, yellow and black in 0..1.
std::vector<std::vector<double>> InkCoverage(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"gs", "-q", "-o", "-", "-sDEVICE=ink_cov", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<std::vector<double>> pages;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.find("CMYK OK") == std::string::npos) continue;
        std::istringstream fields(line);
        std::vector<double> v(4);
        fields >> v[0] >> v[1] >> v[2] >> v[3];
        for (double& x : v) x /= 100;  // printed as percentages
        pages.push_back(v);
    }
    return pages;
}

// A JPEG of width x height pixels of one colour, as ghostscript writes it.
std::string GhostscriptJpeg(int width, int height) {
    testsupport::TempDir dir;
    const std::string out = dir.Path("image.jpg");
    const testsupport::ToolResult r = testsupport::RunTool(
        {"gs", "-q", "-sDEVICE=jpeg", "-g" + std::to_string(width) + "x" + std::to_string(height), "-o", out,
         "-c", "0.8 0.4 0.2 setrgbcolor clippath fill showpage"});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.status == 0 ? testsupport::ReadFile(out) : std::string();
}

struct ImageRow {
    int width = 0, height = 0, bpc = 0;
    std::string color;
};

// The rows of pdfimages -list.
std::vector<ImageRow> ListImages(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"pdfimages", "-list", path});
    EXPECT_EQ(r.status, 0) << r.output;
    std::vector<ImageRow> rows;
    std::istringstream lines(r.output);
    bool body = false;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("----", 0) == 0) {
            body = true;
            continue;
        }
        if (!body) continue;
        std::istringstream fields(line);
        std::string page, num, type, comp;
        ImageRow row;
        if (fields >> page >> num >> type >> row.width >> row.height >> row.color >> comp >> row.bpc)
            rows.push_back(row);
    }
    return rows;
}

// A uniform 24 x 16 JPEG of the colour, as cjpeg writes it from a PPM.
std::string CjpegUniform(Color c) {
    testsupport::TempDir dir;
    std::string ppm = "P6\n24 16\n255\n";
    for (int i = 0; i < 24 * 16; ++i) ppm += {char(c.r), char(c.g), char(c.b)};
    testsupport::WriteFile(dir.Path("in.ppm"), ppm);
    const testsupport::ToolResult r = testsupport::RunTool(
        {"cjpeg", "-quality", "100", "-sample", "1x1", "-outfile", dir.Path("out.jpg"), dir.Path("in.ppm")});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.status == 0 ? testsupport::ReadFile(dir.Path("out.jpg")) : std::string();
}

TEST(RgbToCmykImages, UniformImageInksAsTheIndependentEngineConverts) {
    const std::string profile = OutputProfile();
    REQUIRE_PROFILE(profile);
    const Color color{200, 100, 50};
    const std::vector<double> expected = TransiccCmyk(color);
    ASSERT_EQ(expected.size(), 4u);
    enum class Coding { kRaw, kFlate, kDct };
    for (Coding coding : {Coding::kRaw, Coding::kFlate, Coding::kDct}) {
        SCOPED_TRACE(coding == Coding::kRaw     ? "unfiltered samples"
                     : coding == Coding::kFlate ? "Flate samples"
                                                : "DCT samples");
        ImportedDoc d;
        // Not square, so swapped sides would show.
        IPtr<IPdfStreamObj> image = RgbImage(24, 16, color, coding == Coding::kFlate);
        if (coding == Coding::kDct) {
            // The dictionary's size is wrong on purpose: the decoded size is the one kept.
            image = RgbImage(3, 5, color, false);
            image->Put("Filter", zorva::PdfNameObj("DCTDecode"));
            const std::string jpeg = CjpegUniform(color);
            ASSERT_FALSE(jpeg.empty());
            image->SetData(jpeg.data(), jpeg.size());
        }
        const uint32_t res = ImageResources(d, {image});
        TRuzuvAduPage& page = d.ImportedPage(res, "");
        page.EnsureOwnContent()->Buffer() = FullPageImage(page);
        page.importedContentLength = page.Content()->Buffer().size();
        EXPECT_EQ(zorva::ConvertImportedRGBtoCMYK(d.Doc(), profile, 1), 1);
        d.Save();

        const std::vector<ImageRow> rows = ListImages(d.path);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].color, "cmyk");
        EXPECT_EQ(rows[0].bpc, 8);
        EXPECT_EQ(rows[0].width, 24);
        EXPECT_EQ(rows[0].height, 16);

        const std::vector<std::vector<double>> inks = InkCoverage(d.path);
        ASSERT_EQ(inks.size(), 1u);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(inks[0][static_cast<size_t>(i)], expected[static_cast<size_t>(i)], 0.01)
                << "plane " << i;
    }
}

// Images this conversion does not take: each lies beside one it does, on
// the same page, and must come back byte for byte.
TEST(RgbToCmykImages, ImagesOutsideTheTestsStayByteForByte) {
    const std::string profile = OutputProfile();
    REQUIRE_PROFILE(profile);
    const Color red{255, 0, 0};
    struct Case {
        const char* name;
        std::function<IPtr<IPdfStreamObj>()> make;
    };
    const std::string flateOfSix = zorva::FlateCompress(std::string(12, '\x7f'), 6);
    const Case cases[] = {
        {"inverted /Decode",
         [&] {
             auto s = RgbImage(2, 2, red, false);
             IPtr<zorva::IPdfArray> decode = zorva::PdfArray();
             for (int v : {1, 0, 1, 0, 1, 0}) decode->Add(zorva::PdfInt(v));
             s->Put("Decode", decode);
             return s;
         }},
        {"16 bits per component",
         [&] {
             auto s = RgbImage(2, 1, red, false);
             s->Put("BitsPerComponent", zorva::PdfInt(16));
             const std::string data(12, '\xff');
             s->SetData(data.data(), data.size());
             return s;
         }},
        {"Flate with /DecodeParms",
         [&] {
             auto s = RgbImage(2, 2, red, true);
             s->Put("DecodeParms", Dict({{"Predictor", zorva::PdfInt(1)}}));
             return s;
         }},
        {"filter array",
         [&] {
             auto s = RgbImage(2, 1, red, false);
             IPtr<zorva::IPdfArray> filters = zorva::PdfArray();
             filters->Add(zorva::PdfNameObj("FlateDecode"));
             s->Put("Filter", filters);
             s->SetData(flateOfSix.data(), flateOfSix.size());
             return s;
         }},
        {"colour-key /Mask",
         [&] {
             auto s = RgbImage(2, 2, red, false);
             IPtr<zorva::IPdfArray> range = zorva::PdfArray();
             for (int v : {250, 255, 0, 5, 0, 5}) range->Add(zorva::PdfInt(v));
             s->Put("Mask", range);
             return s;
         }},
        // The limit holds before any sample is read: three bytes stand for
        // 42,000,000 pixels.
        {"6000 x 7000 pixels",
         [&] {
             auto s = RgbImage(1, 1, red, false);
             s->Put("Width", zorva::PdfInt(6000));
             s->Put("Height", zorva::PdfInt(7000));
             return s;
         }},
        // 65537 x 65537 pixels wrap to 131073 in 32 bits, and their samples
        // to 393219 bytes, which are there.
        {"65537 x 65537 pixels",
         [&] {
             auto s = RgbImage(1, 131073, red, false);
             s->Put("Width", zorva::PdfInt(65537));
             s->Put("Height", zorva::PdfInt(65537));
             return s;
         }},
        // 2^32 + 1 truncates to 1 in 32 bits.
        {"width 4294967297",
         [&] {
             auto s = RgbImage(1, 1, red, false);
             s->Put("Width", zorva::PdfInt(4294967297LL));
             return s;
         }},
        // Once DCT data decode, the decoded size counts against the limit:
        // these 42,000,000 pixels stand behind a 2 x 2 dictionary.
        {"DCT image decoding larger than its dictionary",
         [&] {
             auto s = RgbImage(2, 2, red, false);
             s->Put("Filter", zorva::PdfNameObj("DCTDecode"));
             const std::string jpeg = GhostscriptJpeg(6000, 7000);
             EXPECT_FALSE(jpeg.empty());
             s->SetData(jpeg.data(), jpeg.size());
             return s;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedDoc d;
        const IPtr<IPdfStreamObj> kept = c.make();
        const IPtr<IPdfStreamObj> taken = RgbImage(2, 2, red, false);
        const std::string before = PdfText(kept);
        const uint32_t res = ImageResources(d, {taken, kept});
        d.ImportedPage(res, ShowXObject("Im0", 0, 0) + ShowXObject("Im1", 200, 0));
        EXPECT_EQ(zorva::ConvertImportedRGBtoCMYK(d.Doc(), profile, 1), 1);
        EXPECT_EQ(zorva::PdfGetName(taken->Get("ColorSpace")), "DeviceCMYK");
        EXPECT_EQ(PdfText(kept), before);
        d.Save();
        // A reader may refuse to list an image of absurd size.
        const std::vector<ImageRow> rows = ListImages(d.path);
        ASSERT_GE(rows.size(), 1u);
        EXPECT_EQ(rows[0].color, "cmyk");
        if (rows.size() > 1) {
            EXPECT_EQ(rows[1].color, "rgb");
        }
    }
}

// A soft mask and a stencil mask stream are independent of the colour
// space: their image is converted and keeps them.
TEST(RgbToCmykImages, MaskStreamsStayWithTheConvertedImage) {
    const std::string profile = OutputProfile();
    REQUIRE_PROFILE(profile);
    for (const char* key : {"SMask", "Mask"}) {
        SCOPED_TRACE(key);
        ImportedDoc d;
        IPtr<IPdfStreamObj> mask = GrayImage(2, 2, 0x80);
        if (std::string(key) == "Mask") {
            mask->Drop("ColorSpace");
            mask->Put("ImageMask", zorva::PdfBool(true));
            mask->Put("BitsPerComponent", zorva::PdfInt(1));
            const std::string bits(2, '\x40');
            mask->SetData(bits.data(), bits.size());
        }
        const std::string maskBefore = PdfText(mask);
        IPtr<IPdfStreamObj> image = RgbImage(2, 2, {0, 0, 255}, false);
        image->Put(key, Ref(d.Pool(mask)));
        d.ImportedPage(ImageResources(d, {image}), ShowXObject("Im0", 0, 0));
        EXPECT_EQ(zorva::ConvertImportedRGBtoCMYK(d.Doc(), profile, 1), 1);
        EXPECT_EQ(zorva::PdfGetName(image->Get("ColorSpace")), "DeviceCMYK");
        EXPECT_TRUE(image->HasKey(key));
        EXPECT_EQ(PdfText(mask), maskBefore);
        d.Save();
    }
}

// Only imported pages are converted, each changed page counts once, and an
// image shared by two pages changes only the first.
TEST(RgbToCmykPages, OnlyImportedPagesChangeAndEachCountsOnce) {
    const std::string profile = OutputProfile();
    REQUIRE_PROFILE(profile);
    ImportedDoc d;
    const Color green{0, 200, 0};
    const IPtr<IPdfStreamObj> onAuthored = RgbImage(2, 2, green, false);
    const IPtr<IPdfStreamObj> first = RgbImage(2, 2, green, true);
    const IPtr<IPdfStreamObj> second = RgbImage(3, 2, green, false);
    const std::string authoredBefore = PdfText(onAuthored);

    // An authored page whose resources happen to lie in the pool.
    TRuzuvAduPage& authored = d.ImportedPage(ImageResources(d, {onAuthored}), ShowXObject("Im0", 0, 0));
    authored.imported = 0;
    pdfEndPage(d.pdf);
    // An imported page with nothing in RGB.
    d.ImportedPage(d.Pool(Dict({{"XObject", Dict({{"Im0", Ref(d.Pool(GrayImage(2, 2, 9)))}})}})),
                   ShowXObject("Im0", 0, 0));
    pdfEndPage(d.pdf);
    // Two imported pages with RGB images; the second also shows the first's.
    const uint32_t firstRes = ImageResources(d, {first});
    d.ImportedPage(firstRes, ShowXObject("Im0", 0, 0));
    pdfEndPage(d.pdf);
    d.ImportedPage(ImageResources(d, {second, first}), ShowXObject("Im0", 0, 0) + ShowXObject("Im1", 200, 0));
    pdfEndPage(d.pdf);
    // An imported page without resources.
    d.ImportedPage(0, "0 0 10 10 re f\n");

    EXPECT_EQ(zorva::ConvertImportedRGBtoCMYK(d.Doc(), profile, 1), 2);
    EXPECT_EQ(PdfText(onAuthored), authoredBefore);
    EXPECT_EQ(zorva::PdfGetName(first->Get("ColorSpace")), "DeviceCMYK");
    EXPECT_EQ(zorva::PdfGetName(second->Get("ColorSpace")), "DeviceCMYK");
    // Converted once: a second run finds nothing left.
    EXPECT_EQ(zorva::ConvertImportedRGBtoCMYK(d.Doc(), profile, 1), 0);
    d.Save();
    const std::vector<ImageRow> rows = ListImages(d.path);
    std::vector<std::string> colors;
    for (const ImageRow& r : rows) colors.push_back(r.color);
    // The authored page does not show pool resources; the last page shows two.
    EXPECT_EQ(colors, (std::vector<std::string>{"gray", "cmyk", "cmyk", "cmyk"}));
}

// Page content: imported pages only, a page with content and an image
// counted once, and what was drawn after the import kept apart from the
// imported part (the writer tells them apart by length).
TEST(RgbToCmykPages, ContentOfImportedPagesIsRewrittenKeepingTheAuthoredPart) {
    const std::string profile = OutputProfile();
    REQUIRE_PROFILE(profile);
    const std::string red = "1 0 0 rg 0 0 50 50 re f\n";
    const std::string blue = "0 0 1 rg 10 10 5 5 re f\n";
    ImportedDoc d;
    TRuzuvAduPage& authored = d.ImportedPage(0, red);
    authored.imported = 0;
    pdfEndPage(d.pdf);
    // The stroke colour grows by several bytes as CMYK.
    TRuzuvAduPage& page = d.ImportedPage(ImageResources(d, {RgbImage(2, 2, {0, 0, 255}, false)}),
                                         red + "0 1 0 RG 0 0 m 50 50 l S\n" + ShowXObject("Im0", 0, 0));
    page.EnsureOwnContent()->Buffer() += blue;

    EXPECT_EQ(zorva::ConvertImportedRGBtoCMYK(d.Doc(), profile, 1), 1);
    EXPECT_EQ(authored.Content()->Buffer(), red);
    const std::string content = page.Content()->Buffer();
    ASSERT_LE(page.importedContentLength, content.size());
    const std::string importedPart = content.substr(0, page.importedContentLength);
    const std::string authoredPart = content.substr(page.importedContentLength);
    EXPECT_EQ(importedPart.find("rg"), std::string::npos) << content;
    EXPECT_EQ(importedPart.find("RG"), std::string::npos) << content;
    EXPECT_EQ(authoredPart.find("rg"), std::string::npos) << content;
    EXPECT_NE(importedPart.find("50 50 re"), std::string::npos) << content;
    EXPECT_NE(importedPart.find("Do"), std::string::npos) << content;
    EXPECT_NE(authoredPart.find("10 10 5 5 re"), std::string::npos) << content;
    EXPECT_EQ(authoredPart.find("50 50 re"), std::string::npos) << content;
    EXPECT_EQ(authoredPart.find("Do"), std::string::npos) << content;

    // Red as the four values before the imported part's k.
    std::istringstream values(importedPart);
    std::vector<double> cmyk(4);
    values >> cmyk[0] >> cmyk[1] >> cmyk[2] >> cmyk[3];
    std::string op;
    values >> op;
    EXPECT_EQ(op, "k");
    const std::vector<double> expected = TransiccCmyk({255, 0, 0});
    ASSERT_EQ(expected.size(), 4u);
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(cmyk[i], expected[i], 0.01) << "component " << i;
    d.Save();
}

// A profile that is no CMYK output profile changes nothing.
TEST(RgbToCmykPages, UnusableProfileReturnsZeroAndChangesNothing) {
    const std::string cmyk = OutputProfile();
    REQUIRE_PROFILE(cmyk);
    const std::string rgbProfilePath = "/usr/share/color/icc/ghostscript/srgb.icc";
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"not a profile", std::string(600, 'x')},
        {"cut short", cmyk.substr(0, cmyk.size() / 2)},
        {"RGB input profile",
         std::filesystem::exists(rgbProfilePath) ? testsupport::ReadFile(rgbProfilePath) : std::string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ImportedDoc d;
        const IPtr<IPdfStreamObj> image = RgbImage(2, 2, {10, 20, 30}, false);
        const std::string before = PdfText(image);
        const std::string content = "1 0 0 rg 0 0 10 10 re f\n" + ShowXObject("Im0", 0, 0);
        TRuzuvAduPage& page = d.ImportedPage(ImageResources(d, {image}), content);
        EXPECT_EQ(zorva::ConvertImportedRGBtoCMYK(d.Doc(), c.bytes, 1), 0);
        EXPECT_EQ(PdfText(image), before);
        EXPECT_EQ(page.Content()->Buffer(), content);
    }
}

}  // namespace
