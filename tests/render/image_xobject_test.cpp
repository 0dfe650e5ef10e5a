// Image XObjects decoded into render records. One table of images written
// into one file: each decodes to the bytes its formula gives (or the bytes
// an independent decoder gives, for JPEG and JPEG 2000 data, and the
// bitmap an independent fax encoder was given), and the page drawing all
// of them meets the fidelity rule against mutool and pdftoppm. Then hostile
// images, fill colours of Indexed and Lab spaces, and inline images.

#include "render/image_xobject.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/flate.h"
#include "import/object_importer.h"
#include "reader/cos_parser.h"
#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "render/image_stream_fixture.h"
#include "render/page_renderer.h"
#include "render/render_pictures.h"
#include "render/render_resources.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_bytes.h"
#include "support/pdf_fixtures.h"

namespace {

using testsupport::Picture;
using zorva::RImage;

std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s.push_back(static_cast<char>(b));
    return s;
}

// Grey levels repeated into RGB triples.
std::string Grey3(const std::string& grey) {
    std::string s;
    for (char c : grey) s.append(3, c);
    return s;
}

std::string RunOk(const std::vector<std::string>& argv) {
    const testsupport::ToolResult r = testsupport::RunTool(argv);
    EXPECT_EQ(r.status, 0) << argv[0] << ": " << r.output;
    return r.output;
}

uint32_t TiffNum(const std::string& t, size_t at, int size, bool le) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) {
        const uint32_t b = static_cast<uint8_t>(t.at(at + static_cast<size_t>(i)));
        v |= le ? b << (8 * i) : b << (8 * (size - 1 - i));
    }
    return v;
}

// The data of the one strip of a TIFF file.
std::string TiffStrip(const std::string& path) {
    const std::string t = testsupport::ReadFile(path);
    if (t.size() < 8) return {};
    const bool le = t[0] == 'I';
    const size_t ifd = TiffNum(t, 4, 4, le);
    const uint32_t n = TiffNum(t, ifd, 2, le);
    uint32_t offset = 0, count = 0;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + 12 * i;
        const uint32_t tag = TiffNum(t, e, 2, le), type = TiffNum(t, e + 2, 2, le);
        const uint32_t value = type == 3 ? TiffNum(t, e + 8, 2, le) : TiffNum(t, e + 8, 4, le);
        if (tag == 273) offset = value;
        if (tag == 279) count = value;
    }
    return offset + static_cast<uint64_t>(count) <= t.size() ? t.substr(offset, count) : std::string();
}

// Samples of a binary PNM file (P5 or P6, maxval below 256).
std::string PnmSamples(const std::string& pnm) {
    size_t at = 0;
    int fields = 0;
    while (fields < 4 && at < pnm.size()) {
        while (at < pnm.size() && std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
        while (at < pnm.size() && !std::isspace(static_cast<unsigned char>(pnm[at]))) ++at;
        ++fields;
    }
    return at < pnm.size() ? pnm.substr(at + 1) : std::string();
}

// Expected RGB of CMYK bytes: (1 - c)(1 - k) and so on, rounded.
std::string CmykToRgb(const std::string& cmyk) {
    std::string rgb;
    for (size_t i = 0; i + 3 < cmyk.size(); i += 4) {
        const double k = static_cast<uint8_t>(cmyk[i + 3]) / 255.0;
        for (int j = 0; j < 3; ++j) {
            const double v = (1 - static_cast<uint8_t>(cmyk[i + static_cast<size_t>(j)]) / 255.0) * (1 - k);
            rgb.push_back(static_cast<char>(static_cast<int>(v * 255 + 0.5)));
        }
    }
    return rgb;
}

struct Case {
    std::string label;
    // Entries of the image dictionary; @0, @1 ... stand for references to
    // the extra objects.
    std::string dict;
    std::string data;
    std::vector<std::string> extra;  // bodies of further objects
    int comps;                       // 1 grey, 3 RGB, 0 a stencil (expected bytes in alpha)
    std::string pixels;
    std::string alpha;
    int tolerance = 0;  // per byte, for lossy data decoded by another decoder
    // The mutool at hand has no colour management and draws Lab through a
    // stand-in conversion (white comes out cyan), so such a cell is judged
    // against pdftoppm alone.
    bool popplerOnly = false;
};

constexpr int kW = 16, kH = 12;  // source size of the tool-made images

// A kW x kH RGB picture with ramps in every channel.
std::string SourceRgb() {
    std::string s;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            s.push_back(static_cast<char>(x * 16));
            s.push_back(static_cast<char>(y * 21));
            s.push_back(static_cast<char>(255 - x * 8 - y * 6));
        }
    return s;
}

std::string SourceGrey() {
    std::string s;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) s.push_back(static_cast<char>((x * 15 + y * 9) % 256));
    return s;
}

std::string Pnm(const char* magic, const std::string& samples) {
    return std::string(magic) + "\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n255\n" + samples;
}

// Images made by independent encoders: fax, JPEG and JPEG 2000 data.
void AddToolCases(const testsupport::TempDir& dir, std::vector<Case>& cases) {
    // Fax: a 16 x 4 bitmap through libtiff's encoders. A bit of the
    // uncompressed strip set is a black pixel to the encoder; with
    // /BlackIs1 true the decoder gives it back as 1, which DeviceGray shows
    // as white.
    testsupport::WriteFile(
        dir.Path("a.pbm"),
        "P1\n16 4\n1111000011110000\n0000111100001111\n1010101010101010\n0110011001100110\n");
    RunOk({"convert", dir.Path("a.pbm"), "-compress", "none", dir.Path("a.tif")});
    const std::string bits = TiffStrip(dir.Path("a.tif"));
    ASSERT_EQ(bits.size(), 8u);
    std::string grey;
    for (int p = 0; p < 64; ++p)
        grey.push_back((bits[static_cast<size_t>(p / 8)] >> (7 - p % 8) & 1) ? '\xFF' : '\0');
    const struct {
        const char* label;
        const char* codec;
        const char* parms;
    } faxes[] = {{"fax K -1", "g4", "/K -1"},
                 {"fax K 0", "g3:1d", "/K 0 /EndOfLine true"},
                 {"fax K 1", "g3:2d", "/K 1 /EndOfLine true"}};
    for (const auto& f : faxes) {
        const std::string out = dir.Path("fax" + std::to_string(cases.size()) + ".tif");
        RunOk({"tiffcp", "-c", f.codec, "-r", "1000", dir.Path("a.tif"), out});
        cases.push_back(
            {f.label,
             std::string("/Width 16 /Height 4 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter "
                         "/CCITTFaxDecode /DecodeParms << /Columns 16 /BlackIs1 true ") +
                 f.parms + " >>",
             TiffStrip(out),
             {},
             1,
             grey,
             {}});
    }

    // JPEG: progressive RGB and grey from cjpeg, a CMYK (YCCK coded) file
    // from ImageMagick; expected samples from djpeg and ImageMagick.
    testsupport::WriteFile(dir.Path("s.ppm"), Pnm("P6", SourceRgb()));
    testsupport::WriteFile(dir.Path("s.pgm"), Pnm("P5", SourceGrey()));
    RunOk({"cjpeg", "-progressive", "-quality", "95", "-sample", "1x1", "-outfile", dir.Path("p.jpg"),
           dir.Path("s.ppm")});
    RunOk({"cjpeg", "-grayscale", "-quality", "95", "-outfile", dir.Path("g.jpg"), dir.Path("s.pgm")});
    RunOk({"convert", dir.Path("s.ppm"), "-colorspace", "CMYK", "-quality", "95", "-sampling-factor", "1x1",
           dir.Path("c.jpg")});
    RunOk({"djpeg", "-pnm", "-outfile", dir.Path("p.ppm"), dir.Path("p.jpg")});
    RunOk({"djpeg", "-pnm", "-outfile", dir.Path("g.pgm"), dir.Path("g.jpg")});
    RunOk({"convert", dir.Path("c.jpg"), "-depth", "8", "cmyk:" + dir.Path("c.cmyk")});
    const std::string size = "/Width 16 /Height 12 ";
    cases.push_back({"JPEG progressive RGB",
                     size + "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode",
                     testsupport::ReadFile(dir.Path("p.jpg")),
                     {},
                     3,
                     PnmSamples(testsupport::ReadFile(dir.Path("p.ppm"))),
                     {},
                     2});
    cases.push_back({"JPEG grey, two filters",
                     size + "/ColorSpace /DeviceGray /BitsPerComponent 8 /Filter [/FlateDecode /DCTDecode]",
                     zorva::FlateCompress(testsupport::ReadFile(dir.Path("g.jpg")), 6),
                     {},
                     1,
                     PnmSamples(testsupport::ReadFile(dir.Path("g.pgm"))),
                     {},
                     2});
    // Files of this kind store inverted CMYK, which /Decode turns back.
    cases.push_back({"JPEG YCCK",
                     size + "/ColorSpace /DeviceCMYK /BitsPerComponent 8 /Decode [1 0 1 0 1 0 1 0] "
                            "/Filter /DCTDecode",
                     testsupport::ReadFile(dir.Path("c.jpg")),
                     {},
                     3,
                     CmykToRgb(testsupport::ReadFile(dir.Path("c.cmyk"))),
                     {},
                     3});

    // An sRGB profile maps the samples onto themselves (within rounding).
    const std::string srgb = testsupport::ReadFile("/usr/share/color/icc/sRGB.icc");
    if (!srgb.empty())
        cases.push_back({"JPEG in an sRGB profile",
                         size + "/ColorSpace [/ICCBased @0] /BitsPerComponent 8 /Filter /DCTDecode",
                         testsupport::ReadFile(dir.Path("p.jpg")),
                         {testsupport::StreamObj("/N 3 /Alternate /DeviceRGB", srgb)},
                         3,
                         PnmSamples(testsupport::ReadFile(dir.Path("p.ppm"))),
                         {},
                         3});

    // JPEG 2000 (reversible, so the source comes back): grey, RGB, RGBA
    // with /SMaskInData, and RGB with SOP and EPH markers in RPCL order.
    RunOk({"opj_compress", "-i", dir.Path("s.pgm"), "-o", dir.Path("g.jp2"), "-n", "2"});
    RunOk({"opj_compress", "-i", dir.Path("s.ppm"), "-o", dir.Path("c.jp2"), "-n", "2"});
    RunOk({"opj_compress", "-i", dir.Path("s.ppm"), "-o", dir.Path("m.j2k"), "-n", "2", "-SOP", "-EPH", "-p",
           "RPCL"});
    // RGBA through PNG, so that the JP2 file names the fourth channel
    // opacity; alpha falls from 255 along each row.
    const std::string rgb = SourceRgb();
    std::string rgba, alpha;
    for (int p = 0; p < kW * kH; ++p) {
        alpha.push_back(static_cast<char>(255 - (p % kW) * 16));
        rgba.append(rgb, static_cast<size_t>(p) * 3, 3);
        rgba.push_back(alpha.back());
    }
    testsupport::WriteFile(dir.Path("a.rgba"), rgba);
    RunOk({"convert", "-size", "16x12", "-depth", "8", "rgba:" + dir.Path("a.rgba"), dir.Path("a.png")});
    RunOk({"opj_compress", "-i", dir.Path("a.png"), "-o", dir.Path("a.jp2"), "-n", "2"});
    // The encoder's PNG reader alters the colours under partial alpha, so
    // the expected samples are its decoder's, read back as planes.
    RunOk({"opj_decompress", "-i", dir.Path("a.jp2"), "-o", dir.Path("a.raw")});
    const std::string planes = testsupport::ReadFile(dir.Path("a.raw"));
    ASSERT_EQ(planes.size(), static_cast<size_t>(kW * kH * 4));
    std::string alphaRgb;
    for (size_t p = 0; p < static_cast<size_t>(kW * kH); ++p)
        for (size_t c = 0; c < 3; ++c) alphaRgb.push_back(planes[c * kW * kH + p]);
    alpha = planes.substr(3 * kW * kH);
    cases.push_back({"JPEG 2000 grey",
                     size + "/ColorSpace /DeviceGray /Filter /JPXDecode",
                     testsupport::ReadFile(dir.Path("g.jp2")),
                     {},
                     1,
                     SourceGrey(),
                     {}});
    cases.push_back({"JPEG 2000 RGB",
                     size + "/Filter /JPXDecode",
                     testsupport::ReadFile(dir.Path("c.jp2")),
                     {},
                     3,
                     rgb,
                     {}});
    cases.push_back({"JPEG 2000 SOP EPH RPCL",
                     size + "/Filter /JPXDecode",
                     testsupport::ReadFile(dir.Path("m.j2k")),
                     {},
                     3,
                     rgb,
                     {}});
    cases.push_back({"JPEG 2000 alpha",
                     size + "/Filter /JPXDecode /SMaskInData 1",
                     testsupport::ReadFile(dir.Path("a.jp2")),
                     {},
                     3,
                     alphaRgb,
                     alpha});
}

const char* kSpotCmyk =
    "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0] "
    "/N 1 >>]";

std::vector<Case> FormulaCases() {
    const std::string g8 = "/Height 1 /ColorSpace /DeviceGray /BitsPerComponent 8 ";
    const std::string smaskHead = "/Type /XObject /Subtype /Image /Height 1 /ColorSpace /DeviceGray ";
    return {
        // Bits from the most significant: 1 0 1 0 0 1 0 1.
        {"1-bit grey",
         "/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1",
         B({0xA5}),
         {},
         1,
         B({255, 0, 255, 0, 0, 255, 0, 255}),
         {}},
        // 0 1 2 3 of max 3: v * 255 / 3.
        {"2-bit grey",
         "/Width 4 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 2",
         B({0x1B}),
         {},
         1,
         B({0, 85, 170, 255}),
         {}},
        {"4-bit grey",
         "/Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 4",
         B({0x3C}),
         {},
         1,
         B({51, 204}),
         {}},
        // 32768 / 65535 * 255 = 127.502 rounds to 128.
        {"16-bit grey",
         "/Width 3 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16",
         B({0, 0, 0x80, 0, 0xFF, 0xFF}),
         {},
         1,
         B({0, 128, 255}),
         {}},
        // (0, 128, 0, 64): red 255 (1 - 64/255) = 191, green 127 * 191 / 255 = 95.1.
        {"CMYK",
         "/Width 2 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8",
         B({0, 0, 0, 0, 0, 128, 0, 64}),
         {},
         3,
         B({255, 255, 255, 191, 95, 191}),
         {}},
        // Index 5 lies past hival 1 and takes entry 1.
        {"Indexed",
         "/Width 3 /Height 1 /ColorSpace [/Indexed /DeviceRGB 1 <FF000000FF00>] /BitsPerComponent 8",
         B({0, 1, 5}),
         {},
         3,
         B({255, 0, 0, 0, 255, 0, 0, 255, 0}),
         {}},
        {"1-bit grey, Decode [1 0]",
         "/Width 8 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]",
         B({0xA5}),
         {},
         1,
         B({0, 255, 0, 255, 255, 0, 255, 0}),
         {}},
        // 255 - 64 = 191.
        {"8-bit grey, Decode [1 0]",
         "/Width 3 " + g8 + "/Decode [1 0]",
         B({0, 64, 255}),
         {},
         1,
         B({255, 191, 0}),
         {}},
        // A stencil paints where its bit is 0.
        {"image mask",
         "/Width 8 /Height 1 /ImageMask true /BitsPerComponent 1",
         B({0xA5}),
         {},
         0,
         B({0, 255, 0, 255, 255, 0, 255, 0}),
         {}},
        {"image mask, Decode [1 0]",
         "/Width 8 /Height 1 /ImageMask true /Decode [1 0]",
         B({0xA5}),
         {},
         0,
         B({255, 0, 255, 0, 0, 255, 0, 255}),
         {}},
        // The mask's bits 0 1: the image shows where the mask is 0.
        {"explicit mask",
         "/Width 2 " + g8 + "/Mask @0",
         B({16, 32}),
         {testsupport::StreamObj("/Type /XObject /Subtype /Image /Width 2 /Height 1 /ImageMask true",
                                 B({0x40}))},
         1,
         B({16, 32}),
         B({255, 0})},
        {"colour key",
         "/Width 3 " + g8 + "/Mask [100 200]",
         B({10, 128, 240}),
         {},
         1,
         B({10, 128, 240}),
         B({255, 0, 255})},
        // 0xF5: 15 and 5 of 15.
        {"4-bit soft mask",
         "/Width 2 " + g8 + "/SMask @0",
         B({0, 255}),
         {testsupport::StreamObj(smaskHead + "/Width 2 /BitsPerComponent 4", B({0xF5}))},
         1,
         B({0, 255}),
         B({255, 85})},
        {"soft mask, Decode [1 0]",
         "/Width 2 " + g8 + "/SMask @0",
         B({0, 255}),
         {testsupport::StreamObj(smaskHead + "/Width 2 /BitsPerComponent 8 /Decode [1 0]", B({0, 64}))},
         1,
         B({0, 255}),
         B({255, 191})},
        {"soft mask stretched",
         "/Width 2 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 8 /SMask @0",
         B({0, 80, 160, 240}),
         {testsupport::StreamObj(smaskHead + "/Width 1 /BitsPerComponent 8", B({128}))},
         1,
         B({0, 80, 160, 240}),
         B({128, 128, 128, 128})},
        // Magenta 128/255 leaves green at 255 - 128 = 127.
        {"Separation",
         "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace " + std::string(kSpotCmyk),
         B({0, 128, 255}),
         {},
         3,
         B({255, 255, 255, 255, 127, 255, 255, 0, 255}),
         {}},
        // Tints a and b give red a, green b, blue 0.
        {"DeviceN",
         "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/DeviceN [/A /B] /DeviceRGB @0]",
         B({255, 0, 0, 255}),
         {testsupport::StreamObj("/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]", "{ 0 }")},
         3,
         B({255, 0, 0, 0, 255, 0}),
         {}},
        // L* 100, 100 * 128 / 255 = 50.2 and 0 with a* = b* = 0 (the
        // stored 128 less 128): white, sRGB 119 (Y = 0.1858) and black.
        {"Lab",
         "/Width 3 /Height 1 /BitsPerComponent 8 /ColorSpace [/Lab << /WhitePoint [0.9505 1 1.089] /Range "
         "[-128 127 -128 127] >>]",
         B({255, 128, 128, 128, 128, 128, 0, 128, 128}),
         {},
         3,
         Grey3(B({255, 119, 0})),
         {},
         0,
         true},
        {"Indexed over Separation",
         "/Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed " + std::string(kSpotCmyk) +
             " 1 <00FF>]",
         B({0, 1}),
         {},
         3,
         B({255, 255, 255, 255, 0, 255}),
         {}},
    };
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

::testing::AssertionResult Near(const std::string& got, const std::string& want, int tolerance) {
    if (got.size() != want.size())
        return ::testing::AssertionFailure() << got.size() << " bytes, expected " << want.size();
    for (size_t i = 0; i < got.size(); ++i) {
        const int d = static_cast<uint8_t>(got[i]) - static_cast<uint8_t>(want[i]);
        if (d > tolerance || d < -tolerance)
            return ::testing::AssertionFailure()
                   << "byte " << i << " is " << int(static_cast<uint8_t>(got[i])) << ", expected "
                   << int(static_cast<uint8_t>(want[i]));
    }
    return ::testing::AssertionSuccess();
}

constexpr int kCell = 48, kColumns = 8;

TEST(ImageXObject, DecodesToTheFormulasAndDrawsAsReadersDo) {
    testsupport::TempDir dir;
    std::vector<Case> cases = FormulaCases();
    AddToolCases(dir, cases);
    ASSERT_FALSE(HasFatalFailure());

    // The file: page resources name every image, with a form among them
    // that the image count passes over.
    const int rows = (static_cast<int>(cases.size()) + kColumns - 1) / kColumns;
    const int pageW = kColumns * kCell, pageH = rows * kCell;
    // Objects from number 5 on: the form, then each image and its extras.
    std::vector<std::string> objects = {
        testsupport::StreamObj("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", "")};
    std::string xobjects, content = "0.1 0.5 0.9 rg\n";
    std::vector<uint32_t> objNums;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const size_t image = objects.size() + 5;
        objNums.push_back(static_cast<uint32_t>(image));
        std::string dict = "/Type /XObject /Subtype /Image " + c.dict;
        for (size_t e = 0; e < c.extra.size(); ++e)
            dict = Replace(dict, "@" + std::to_string(e), std::to_string(image + 1 + e) + " 0 R");
        objects.push_back(testsupport::StreamObj(dict, c.data));
        for (const std::string& e : c.extra) objects.push_back(e);
        const std::string name = "I" + std::to_string(i);
        xobjects += "/" + name + " " + std::to_string(image) + " 0 R ";
        if (i == 0) xobjects += "/Fm 5 0 R ";
        const int x = static_cast<int>(i) % kColumns * kCell + 4,
                  y = pageH - (static_cast<int>(i) / kColumns + 1) * kCell + 4;
        content += "q " + std::to_string(kCell - 8) + " 0 0 " + std::to_string(kCell - 8) + " " +
                   std::to_string(x) + " " + std::to_string(y) + " cm /" + name + " Do Q\n";
    }
    const std::string pdf =
        testsupport::OnePagePdf(pageW, pageH, "<< /XObject << " + xobjects + ">> >>", content, objects);
    const std::string path = dir.Path("images.pdf");
    testsupport::WriteFile(path, pdf);

    zorva::PdfSourceDoc source(fixture::Mem(pdf), "", false);
    ASSERT_TRUE(source.usable);
    zorva::IPtr<zorva::IPdfDict> page = source.GetPage(0);
    ASSERT_TRUE(page);
    zorva::IPtr<zorva::IPdfDict> resources = source.DerefDict(page->Get("Resources"));
    ASSERT_TRUE(resources);
    zorva::IPtr<zorva::IPdfDict> xobjs = source.DerefDict(resources->Get("XObject"));
    const zorva::PdfImpRes ctx(&source, nullptr);
    EXPECT_EQ(zorva::CountXObjectImages(ctx, xobjs), static_cast<int32_t>(cases.size()));

    zorva::RenderBundle bundle;
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        RImage img;
        uint32_t objNum = 0;
        const bool ok = zorva::ExtractImageFromXObjectDict(ctx, xobjs, static_cast<int32_t>(i), img, &objNum);
        ASSERT_TRUE(ok);
        EXPECT_EQ(img.Name, "I" + std::to_string(i));
        EXPECT_EQ(objNum, objNums[i]);
        if (c.comps == 0) {
            EXPECT_TRUE(img.Stencil);
            EXPECT_TRUE(img.Pixels.empty());
            EXPECT_TRUE(Near(img.Alpha, c.pixels, 0));
        } else {
            EXPECT_FALSE(img.Stencil);
            EXPECT_EQ(img.Components, c.comps);
            EXPECT_TRUE(Near(img.Pixels, c.pixels, c.tolerance));
            EXPECT_TRUE(Near(img.Alpha, c.alpha, 0));
        }
        bundle.Images.push_back(std::move(img));
    }

    constexpr int kDpi = 144;
    const int outW = pageW * kDpi / 72, outH = pageH * kDpi / 72;
    Picture ours = testsupport::PictureFromRgb(
        outW, outH, zorva::RenderPageToRGB(content, pageW, pageH, outW, outH, bundle));
    Picture mutool, poppler;
    ASSERT_TRUE(testsupport::RenderPageMutool(path, 1, kDpi, mutool));
    ASSERT_TRUE(testsupport::RenderPagePoppler(path, 1, kDpi, poppler));
    renderpictures::CutToCommonArea(mutool, poppler);
    renderpictures::CutToCommonArea(ours, mutool);
    renderpictures::CutToCommonArea(mutool, poppler);
    std::printf("[ figures  ] decoded images: ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n",
                testsupport::Psnr(ours, mutool), testsupport::Psnr(mutool, poppler));
    std::string why;
    EXPECT_TRUE(testsupport::MeetsFidelity(ours, mutool, poppler, &why)) << why;
    // Each cell on its own, so one image drawn wrong cannot hide in the page.
    for (size_t i = 0; i < cases.size(); ++i) {
        const int x = static_cast<int>(i) % kColumns * kCell * kDpi / 72;
        const int y = static_cast<int>(i) / kColumns * kCell * kDpi / 72;
        const int side = kCell * kDpi / 72;
        const Picture a = testsupport::Crop(ours, x, y, side, side),
                      m = testsupport::Crop(mutool, x, y, side, side),
                      p = testsupport::Crop(poppler, x, y, side, side);
        if (cases[i].popplerOnly) {
            // The centre of each source pixel of a one-row image.
            const int n = bundle.Images[i].Width, inner = (kCell - 8) * kDpi / 72, margin = 4 * kDpi / 72;
            for (int k = 0; k < n; ++k) {
                const int px = margin + (2 * k + 1) * inner / (2 * n), py = side / 2;
                const size_t at = (static_cast<size_t>(py) * side + static_cast<size_t>(px)) * 3;
                for (size_t ch = 0; ch < 3; ++ch)
                    EXPECT_NEAR(a.rgb[at + ch], p.rgb[at + ch], 2) << cases[i].label << " pixel " << k;
            }
        } else
            EXPECT_TRUE(testsupport::MeetsFidelity(a, m, p, &why)) << cases[i].label << ": " << why;
    }
}

zorva::IPtr<zorva::IPdfStreamObj> Stream(const std::string& dict, const std::string& data) {
    return fixture::ImageStream(dict, data);
}

TEST(ImageXObject, HostileImagesEndQuicklyAndShowWhatDecodes) {
    std::string ramp;
    for (int i = 0; i < 64; ++i) ramp.push_back(static_cast<char>(i * 4));
    const std::string packed = zorva::FlateCompress(ramp, 9);
    const std::string grey = "/Type /XObject /Subtype /Image /ColorSpace /DeviceGray /BitsPerComponent 8 ";
    const struct {
        const char* label;
        std::string dict;
        std::string data;
        bool decodes;
        std::string prefix;  // the first bytes that must come out
    } cases[] = {
        {"width 2^31 - 1", "<< " + grey + "/Width 2147483647 /Height 2 >>", "abc", false, {}},
        // 2^32 pixels, which 32-bit products would see as 0.
        {"65536 x 65536", "<< " + grey + "/Width 65536 /Height 65536 >>", "abc", false, {}},
        // 2^28 pixels of four samples each: a row of 2^30 samples.
        {"a row of 2^30 samples",
         "<< /Width 268435456 /Height 1 /ColorSpace /DeviceCMYK /BitsPerComponent 8 >>",
         "abcd",
         false,
         {}},
        {"negative width", "<< " + grey + "/Width -4 /Height 2 >>", "abcdefgh", false, {}},
        {"empty stream", "<< " + grey + "/Width 4 /Height 4 >>", "", false, {}},
        // 2^28 pixels are allowed; the one row the data reaches comes out.
        {"large and short", "<< " + grey + "/Width 16384 /Height 16384 >>", "\x10", true, B({16})},
        {"truncated Flate", "<< " + grey + "/Width 8 /Height 8 /Filter /FlateDecode >>",
         packed.substr(0, packed.size() / 2), true, ramp.substr(0, 8)},
        // Entry 0 is FF 00 and a 0 the table lacks; the others are all lacking.
        {"Indexed lookup of 2 bytes",
         "<< /Width 4 /Height 1 /BitsPerComponent 8 /ColorSpace [/Indexed /DeviceRGB 3 <FF00>] >>",
         B({0, 1, 2, 3}), true, B({255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})},
        {"soft mask too large",
         "<< " + grey +
             "/Width 1 /Height 1 /SMask << /Width 2147483647 /Height 2147483647 "
             "/BitsPerComponent 8 >> >>",
         B({7}), true, B({7})},
        {"fax of 2^31 - 1 columns",
         "<< /Width 8 /Height 2 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
         "/DecodeParms "
         "<< /K -1 /Columns 2147483647 >> >>",
         B({0, 0, 0}),
         false,
         {}},
        {"16 bits cut inside a sample",
         "<< /Width 2 /Height 1 /ColorSpace /DeviceGray /BitsPerComponent 16 >>", B({0xFF, 0xFF, 0x80}), true,
         B({255, 0})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        zorva::IPtr<zorva::IPdfStreamObj> stream = Stream(c.dict, c.data);
        ASSERT_TRUE(stream);
        RImage img;
        const bool ok = zorva::DecodeImageStream(zorva::PdfImpRes(nullptr, nullptr), stream, img);
        EXPECT_EQ(ok, c.decodes);
        if (!ok) {
            EXPECT_TRUE(img.Pixels.empty());
            continue;
        }
        EXPECT_EQ(img.Pixels.substr(0, c.prefix.size()), c.prefix);
        // What decodes draws: the first row shows at the image's top (when
        // it is a device pixel high).
        if (img.Height > 16) continue;
        zorva::RenderBundle bundle;
        img.Name = "Im";
        bundle.Images.push_back(img);
        const std::string rgb = zorva::RenderPageToRGB("q 16 0 0 16 0 0 cm /Im Do Q", 16, 16, 16, 16, bundle);
        ASSERT_EQ(rgb.size(), 16u * 16u * 3u);
        const int first = static_cast<uint8_t>(c.prefix[0]);
        EXPECT_EQ(static_cast<uint8_t>(rgb[0]), first);
    }
}

// A one-page file of the given size, content and resources, rendered by
// the engine from the file and by both readers at 72 dpi.
struct PageRenders {
    Picture ours, mutool, poppler;
};

PageRenders RenderThree(const testsupport::TempDir& dir, const std::string& name, int w, int h,
                        const std::string& content, const std::string& resources,
                        const std::vector<std::string>& extra = {}) {
    const std::string path = dir.Path(name + ".pdf");
    testsupport::WriteFile(path, testsupport::OnePagePdf(w, h, "<< " + resources + " >>", content, extra));
    PageRenders r;
    EXPECT_TRUE(renderpictures::RenderImportFileToBmp(path, dir.Path(name + ".bmp"), 72));
    EXPECT_TRUE(renderpictures::ReadBmp24(dir.Path(name + ".bmp"), r.ours));
    EXPECT_TRUE(testsupport::RenderPageMutool(path, 1, 72, r.mutool));
    EXPECT_TRUE(testsupport::RenderPagePoppler(path, 1, 72, r.poppler));
    renderpictures::CutToCommonArea(r.mutool, r.poppler);
    renderpictures::CutToCommonArea(r.ours, r.mutool);
    renderpictures::CutToCommonArea(r.mutool, r.poppler);
    return r;
}

std::string PixelAt(const Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return {};
    const size_t at = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 3;
    return std::string(reinterpret_cast<const char*>(p.rgb.data() + at), 3);
}

// Patches painted in Indexed and Lab fill colours of the page's resources.
// Indexed patches are judged against mutool; Lab patches against pdftoppm,
// since the mutool at hand has no colour management (see above).
TEST(ImageXObject, IndexedAndLabFillColoursPaintTheirColours) {
    testsupport::TempDir dir;
    const std::string resources =
        "/ColorSpace << /Ix [/Indexed /DeviceRGB 2 <FF0000 00FF00 3366CC>] /Is [/Indexed " +
        std::string(kSpotCmyk) +
        " 1 <0080>] /Lb [/Lab << /WhitePoint [0.9642 1 0.8249] /Range [-100 100 -100 100] >>] >>";
    const struct {
        const char* colour;
        bool lab;
    } patches[] = {{"/Ix cs 1 sc", false},        {"/Ix cs 2 scn", false},       {"/Ix CS 0 SC", false},
                   {"/Is cs 1 sc", false},        {"/Lb cs 100 0 0 sc", true},   {"/Lb cs 50 0 0 sc", true},
                   {"/Lb cs 60 40 -30 sc", true}, {"/Lb cs 30 -20 40 scn", true}};
    std::string content;
    for (size_t i = 0; i < std::size(patches); ++i) {
        const std::string x = std::to_string(10 + 40 * static_cast<int>(i));
        // Stroke colours draw a frame; fill colours a square.
        if (std::string(patches[i].colour).find(" SC") != std::string::npos)
            content += std::string(patches[i].colour) + " 12 w " + x + " 16 24 8 re S\n";
        else
            content += std::string(patches[i].colour) + " " + x + " 10 30 30 re f\n";
    }
    const PageRenders r = RenderThree(dir, "fills", 340, 50, content, resources);
    ASSERT_FALSE(HasFailure());
    for (size_t i = 0; i < std::size(patches); ++i) {
        SCOPED_TRACE(patches[i].colour);
        const int x = 25 + 40 * static_cast<int>(i), y = 50 - 25;
        const std::string ours = PixelAt(r.ours, x, y);
        const std::string ref = PixelAt(patches[i].lab ? r.poppler : r.mutool, x, y);
        EXPECT_TRUE(Near(ours, ref, 2));
    }
    // The Indexed half of the page meets the fidelity rule.
    const Picture a = testsupport::Crop(r.ours, 0, 0, 170, 50),
                  m = testsupport::Crop(r.mutool, 0, 0, 170, 50),
                  p = testsupport::Crop(r.poppler, 0, 0, 170, 50);
    std::string why;
    EXPECT_TRUE(testsupport::MeetsFidelity(a, m, p, &why)) << why;
}

// Inline images: RGB, grey, Indexed over a named resource, a fax-coded
// stencil, a fax-coded grey image behind an ASCIIHex layer and RGB in an
// ICCBased space of the page (whose profile falls back to /Alternate), with
// abbreviated keys, names and decode parameters, judged against both
// readers.
TEST(ImageXObject, InlineImagesDrawAsReadersDo) {
    testsupport::TempDir dir;
    testsupport::WriteFile(
        dir.Path("a.pbm"),
        "P1\n16 4\n1111000011110000\n0000111100001111\n1010101010101010\n0110011001100110\n");
    RunOk({"convert", dir.Path("a.pbm"), "-compress", "none", dir.Path("a.tif")});
    RunOk({"tiffcp", "-c", "g4", "-r", "1000", dir.Path("a.tif"), dir.Path("g4.tif")});
    const std::string g4 = TiffStrip(dir.Path("g4.tif"));
    ASSERT_FALSE(g4.empty());
    std::string hex;
    for (char c : g4) {
        char two[3];
        std::snprintf(two, sizeof two, "%02X", static_cast<unsigned>(static_cast<uint8_t>(c)));
        hex += two;
    }
    const std::string content =
        "q 60 0 0 60 10 10 cm BI /W 2 /H 2 /CS /RGB /BPC 8 ID " +
        B({255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}) +
        " EI Q\n"
        "q 60 0 0 60 80 10 cm BI /W 4 /H 1 /CS /G /BPC 8 /D [1 0] ID " +
        B({0, 80, 160, 240}) +
        " EI Q\n"
        "q 60 0 0 60 150 10 cm BI /W 2 /H 1 /CS /Ix /BPC 8 ID " +
        B({1, 2}) +
        " EI Q\n"
        "q 0.8 0.2 0.1 rg 120 0 0 30 220 25 cm BI /W 16 /H 4 /IM true /F /CCF /DP << /K -1 /Columns 16 >> "
        "ID " +
        g4 +
        " EI Q\n"
        "q 120 0 0 30 350 25 cm BI /W 16 /H 4 /CS /G /BPC 1 /F [/AHx /CCF] /DP [null << /K -1 /Columns 16 "
        "/BlackIs1 true >>] ID " +
        hex +
        "> EI Q\n"
        "q 60 0 0 60 480 10 cm BI /W 2 /H 1 /CS /Ic /BPC 8 ID " +
        B({40, 200, 90, 230, 60, 20}) + " EI Q\n";
    const PageRenders r = RenderThree(
        dir, "inline", 550, 80, content,
        "/ColorSpace << /Ix [/Indexed /DeviceRGB 2 <FF0000 00FF00 3366CC>] /Ic [/ICCBased 5 0 R] >>",
        {testsupport::StreamObj("/N 3 /Alternate /DeviceRGB", "not a profile")});
    ASSERT_FALSE(HasFailure());
    std::printf("[ figures  ] inline images: ours vs mutool %.2f dB, mutool vs pdftoppm %.2f dB\n",
                testsupport::Psnr(r.ours, r.mutool), testsupport::Psnr(r.mutool, r.poppler));
    std::string why;
    EXPECT_TRUE(testsupport::MeetsFidelity(r.ours, r.mutool, r.poppler, &why)) << why;
    // Inside every image, wherever mutool paints a colour that its 3 x 3
    // neighbourhood shares, ours paints it too.
    const int spans[][2] = {{10, 70}, {80, 140}, {150, 210}, {220, 340}, {350, 470}, {480, 540}};
    for (const auto& span : spans) {
        SCOPED_TRACE(span[0]);
        int checked = 0;
        for (int y = 1; y < r.mutool.height - 1; ++y)
            for (int x = span[0] + 1; x < span[1] - 1; ++x) {
                const std::string m = PixelAt(r.mutool, x, y);
                if (m == "\xFF\xFF\xFF") continue;
                bool uniform = true;
                for (int dy = -1; dy <= 1 && uniform; ++dy)
                    for (int dx = -1; dx <= 1 && uniform; ++dx)
                        uniform = PixelAt(r.mutool, x + dx, y + dy) == m;
                if (!uniform) continue;
                ++checked;
                EXPECT_TRUE(Near(PixelAt(r.ours, x, y), m, 2)) << x << "," << y;
            }
        EXPECT_GT(checked, 0);
    }
}

// Corpus pages whose content only draws images (a Separation image, a
// large RGB one): their images decoded into a bundle and the page content
// drawn from it meet the fidelity rule.
TEST(ImageXObject, CorpusImagePagesDrawAsReadersDo) {
    // The Separation image is drawn at a fifth of its size at 72 dpi, where
    // readers filter and this renderer samples; at 288 dpi its pixels meet
    // the device's nearly one to one.
    const struct {
        const char* name;
        int dpi;
    } files[] = {{"podofo/TestImageSeparation.pdf", 288}, {"podofo/TestImage2.pdf", 72}};
    ZORVA_NEED_CORPUS("podofo/TestImageSeparation.pdf", "podofo/TestImage2.pdf");
    for (const auto& [name, dpi] : files) {
        SCOPED_TRACE(name);
        const std::string bytes = testsupport::CorpusFile(name);
        zorva::PdfSourceDoc source(fixture::Mem(bytes), "", false);
        ASSERT_TRUE(source.usable);
        zorva::IPtr<zorva::IPdfDict> page = source.GetPage(0);
        ASSERT_TRUE(page);
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
        ASSERT_TRUE(source.GetPageMediaBox(0, x1, y1, x2, y2));
        std::string content;
        ASSERT_TRUE(source.GetPageContentDecoded(0, content));
        zorva::IPtr<zorva::IPdfDict> resources = source.DerefDict(page->Get("Resources"));
        zorva::IPtr<zorva::IPdfDict> xobjs =
            resources ? source.DerefDict(resources->Get("XObject")) : nullptr;
        const zorva::PdfImpRes ctx(&source, nullptr);
        zorva::RenderBundle bundle;
        const int32_t count = zorva::CountXObjectImages(ctx, xobjs);
        ASSERT_GT(count, 0);
        for (int32_t i = 0; i < count; ++i) {
            RImage img;
            ASSERT_TRUE(zorva::ExtractImageFromXObjectDict(ctx, xobjs, i, img));
            bundle.Images.push_back(std::move(img));
        }
        const double w = x2 - x1, h = y2 - y1;
        const int outW = static_cast<int>(std::lround(w * dpi / 72)),
                  outH = static_cast<int>(std::lround(h * dpi / 72));
        Picture ours = testsupport::PictureFromRgb(outW, outH,
                                                   zorva::RenderPageToRGB(content, w, h, outW, outH, bundle));
        testsupport::Figures f;
        ASSERT_TRUE(testsupport::JudgePage(testsupport::CorpusDir() + "/" + name, 1, dpi, ours, 0, f));
        std::printf("[ figures  ] %s\n", testsupport::FiguresLine(name, f).c_str());
        EXPECT_TRUE(f.meets) << f.why;
    }
}

}  // namespace
