// Pages to pixels and image files, seen from inside the engine with a
// stand-in renderer installed at the render seam: it paints pixel (x, y)
// as (x, y, x ^ y) mod 256 and records what it was asked for, so the pixel
// size rule, the formats and the rasterizer frames can be judged by
// python3-pil and tiffinfo against a picture known in advance.

#include "images/image_output.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "images/page_render_seam.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using zorva::ImageOutput;
using zorva::RasterizerPixels;
using zorva::RenderResources;
using zorva::TRuzuvAduDoc;

constexpr int32_t kStateClass = 0x04000000;

std::string Pattern(int32_t w, int32_t h) {
    std::string rgb;
    rgb.reserve(static_cast<size_t>(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            rgb += static_cast<char>(x & 0xFF);
            rgb += static_cast<char>(y & 0xFF);
            rgb += static_cast<char>((x ^ y) & 0xFF);
        }
    return rgb;
}

// Installs the stand-in renderer for one test.
class InstalledRenderer {
public:
    explicit InstalledRenderer(zorva::RenderHooks& hooks) : previous_(zorva::InstalledRenderHooks()) {
        zorva::InstallRenderHooks(&hooks);
    }
    ~InstalledRenderer() { zorva::InstallRenderHooks(previous_); }
    InstalledRenderer(const InstalledRenderer&) = delete;
    InstalledRenderer& operator=(const InstalledRenderer&) = delete;

private:
    zorva::RenderHooks* previous_;
};

class PatternRenderer final : public zorva::RenderHooks {
public:
    struct Request {
        std::string content;
        double pageWidth = 0, pageHeight = 0;
        int32_t pixelWidth = 0, pixelHeight = 0;
    };

    std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc&) override {
        calls += "build ";
        return std::make_unique<RenderResources>();
    }
    void AddImportPageResources(TRuzuvAduDoc&, int32_t pageIndex, uint32_t mask, RenderResources&,
                                std::string& content, bool) override {
        calls += "import " + std::to_string(pageIndex) + " " + std::to_string(mask) + " ";
        content += "\n% imported";
    }
    void AddWorkingTemplates(TRuzuvAduDoc&, RenderResources&, std::string& content, bool,
                             int32_t pageIndex) override {
        calls += "templates " + std::to_string(pageIndex) + " ";
        content += "\n% templates";
    }
    std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                                int32_t pixelWidth, int32_t pixelHeight, RenderResources&,
                                const zorva::RenderView&) override {
        calls += "render";
        requests.push_back({content, pageWidth, pageHeight, pixelWidth, pixelHeight});
        // Like the renderer, nothing for sizes beyond its means.
        if (int64_t{pixelWidth} * pixelHeight > (int64_t{1} << 22)) return {};
        return Pattern(pixelWidth, pixelHeight);
    }
    bool ResolveRasterizer(const void* handle, RasterizerPixels& pixels) override {
        const auto it = rasterizers.find(handle);
        if (it == rasterizers.end()) return false;
        pixels = it->second;
        return true;
    }

    std::string calls;
    std::vector<Request> requests;
    std::map<const void*, RasterizerPixels> rasterizers;
};

// Page 1 is 612 x 792 points with a rectangle on it, page 2 is 200 x 100;
// both are closed.
class ImageOutputTest : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        WithDoc::SetUp();
        previous = zorva::InstalledRenderHooks();
        zorva::InstallRenderHooks(&renderer);
        const double sizes[][2] = {{612, 792}, {200, 100}};
        for (const auto& size : sizes) {
            ASSERT_EQ(pdfAppend(pdf), -1);
            ASSERT_EQ(pdfSetPageWidth(pdf, size[0]), -1);
            ASSERT_EQ(pdfSetPageHeight(pdf, size[1]), -1);
            ASSERT_EQ(pdfRectangle(pdf, 0, 10, 10, 50, 50), -1);
            ASSERT_EQ(pdfEndPage(pdf), -1);
        }
    }
    void TearDown() override {
        zorva::InstallRenderHooks(previous);
        WithDoc::TearDown();
    }
    ImageOutput& Output() { return Doc().Part<ImageOutput>(); }
    std::string Message() {
        const char* m = pdfGetErrorMessage(pdf);
        return m ? m : "";
    }

    PatternRenderer renderer;
    zorva::RenderHooks* previous = nullptr;
};

using LazyPageOutput = testsupport::ImportDocTest;

// The pixel size: a side given alone fixes the other by the page's aspect,
// none given takes the resolution (0: 150 dpi), both given are used as they
// are; rounding is half away from zero and each side must be 1..20000.
TEST_F(ImageOutputTest, PixelSizeFollowsTheRequestAndThePage) {
    struct Case {
        const char* what;
        int32_t page;
        uint32_t dpi;
        int32_t pw, ph;
        int32_t w, h;  // 0 x 0: refused before rendering
        const char* why;
    };
    const Case cases[] = {
        {"resolution 0 is 150 dpi", 1, 0, 0, 0, 1275, 1650, ""},
        {"72 dpi is the point size", 1, 72, 0, 0, 612, 792, ""},
        {"width alone: 1000 x 792 / 612 = 1294.1", 1, 0, 1000, 0, 1000, 1294, ""},
        {"height alone: 1000 x 612 / 792 = 772.7", 1, 0, 0, 1000, 773, 1000, ""},
        {"both given, resolution and aspect ignored", 1, 300, 100, 50, 100, 50, ""},
        {"a negative width counts as none", 2, 0, -5, 0, 417, 208, ""},
        {"half a pixel rounds up: 5 x 100 / 200 = 2.5", 2, 0, 5, 0, 5, 3, ""},
        {"0.5 rounds to 1", 2, 0, 1, 0, 1, 1, ""},
        {"9 dpi: 12.5 rounds to 13", 2, 9, 0, 0, 25, 13, ""},
        {"the last page", 2, 72, 0, 0, 200, 100, ""},
        {"20000 pixels", 1, 0, 20000, 1, 20000, 1, ""},
        {"20001 pixels", 1, 0, 20001, 1, 0, 0, "The pixel size must be 1 to 20000 on each side!"},
        {"30000 pixels", 1, 0, 30000, 0, 0, 0, "The pixel size must be 1 to 20000 on each side!"},
        {"a resolution past every limit", 2, 0xFFFFFFFFu, 0, 0, 0, 0,
         "The pixel size must be 1 to 20000 on each side!"},
        {"page 0", 0, 72, 0, 0, 0, 0, "Invalid page number!"},
        {"a page beyond the last", 3, 72, 0, 0, 0, 0, "Invalid page number!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        renderer.requests.clear();
        std::string rgb = "old";
        int32_t w = -1, h = -1;
        std::string why;
        const bool ok = Output().RenderPageToRGBBuffer(c.page, c.dpi, c.pw, c.ph, rgb, w, h, &why);
        EXPECT_EQ(ok, c.w > 0);
        EXPECT_EQ(why, c.why);
        if (c.w == 0) {
            EXPECT_TRUE(renderer.requests.empty()) << "refused before rendering";
            continue;
        }
        ASSERT_EQ(renderer.requests.size(), 1u);
        const PatternRenderer::Request& r = renderer.requests[0];
        EXPECT_EQ(r.pixelWidth, c.w);
        EXPECT_EQ(r.pixelHeight, c.h);
        EXPECT_EQ(r.pageWidth, c.page == 1 ? 612 : 200);
        EXPECT_EQ(r.pageHeight, c.page == 1 ? 792 : 100);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
        EXPECT_TRUE(rgb == Pattern(c.w, c.h)) << "the renderer's pixels, moved out";
    }
}

// The renderer gets a copy of the page's content with the imported
// resources (all kinds) and the templates added, in that order; the page
// keeps its own content.
TEST_F(ImageOutputTest, RendererGetsThePageContentWithItsAdditions) {
    const std::string own = Doc().content.pages[1]->Content()->Buffer();
    ASSERT_NE(own.find(" re"), std::string::npos) << own;
    std::string rgb;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Output().RenderPageToRGBBuffer(2, 72, 0, 0, rgb, w, h));
    EXPECT_EQ(renderer.calls, "build import 1 255 templates 1 render");
    ASSERT_EQ(renderer.requests.size(), 1u);
    EXPECT_EQ(renderer.requests[0].content, own + "\n% imported\n% templates");
    EXPECT_EQ(Doc().content.pages[1]->Content()->Buffer(), own);
}

// Too few pixels from a renderer, or none, is a failure with its reason.
TEST_F(ImageOutputTest, EmptyOrShortRenderingFails) {
    std::string rgb;
    int32_t w = 0, h = 0;
    std::string why;
    // 2100 x 2100 pixels: the stand-in gives nothing, as the renderer would
    // beyond its limit.
    EXPECT_FALSE(Output().RenderPageToRGBBuffer(1, 0, 2100, 2100, rgb, w, h, &why));
    EXPECT_EQ(why, "The page could not be rendered!");
    EXPECT_TRUE(rgb.empty());
}

// Formats 0 and 6 write TIFF (Deflate unless compression is 9), 1 JPEG, 2
// PNG and anything else BMP; python3-pil reads each back as the stand-in's
// picture (the JPEG within its loss).
TEST_F(ImageOutputTest, RenderExportWritesTheChosenFormat) {
    TempDir dir;
    const int32_t w = 40, h = 30;
    const std::string expected = Pattern(w, h);
    struct Case {
        int32_t format, compression;
        std::string pilFormat, compressionName;  // TIFF compression as PIL names it
        std::string extension = "";              // never decides the format
    };
    const Case cases[] = {
        {ZORVA_RENDER_TIFF, ZORVA_RENDER_TIFF_DEFLATE, "TIFF", "deflate"},
        {ZORVA_RENDER_TIFF, ZORVA_RENDER_TIFF_UNCOMPRESSED, "TIFF", "raw"},
        {ZORVA_RENDER_TIFF, ZORVA_RENDER_TIFF_DEFLATE, "TIFF", "deflate", ".png"},
        {6, 1, "TIFF", "deflate"},
        {6, ZORVA_RENDER_TIFF_UNCOMPRESSED, "TIFF", "raw"},
        {ZORVA_RENDER_JPEG, 0, "JPEG", ""},
        {ZORVA_RENDER_PNG, 0, "PNG", ""},
        {ZORVA_RENDER_PNG, 0, "PNG", "", ".tif"},
        {ZORVA_RENDER_BMP, ZORVA_RENDER_TIFF_UNCOMPRESSED, "BMP", ""},
        {ZORVA_RENDER_BMP, 0, "BMP", "", ".jpg"},
        {3, 0, "BMP", ""},
        {5, 0, "BMP", ""},
        {7, 0, "BMP", ""},
        {-1, 0, "BMP", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format) + ", compression " + std::to_string(c.compression) +
                     ", path ending \"" + c.extension + "\"");
        const std::string out = dir.Path("page" + std::to_string(c.format) + "_" + std::to_string(c.compression) +
                                         c.extension);
        pdfClearErrorLog(pdf);
        ASSERT_EQ(pdfRenderPageToImageA(pdf, 2, out.c_str(), 0, w, h, 0, 0, c.compression, c.format), -1)
            << Message();
        const auto r = RunTool({"/usr/bin/python3", "-c",
                                "import sys\n"
                                "from PIL import Image\n"
                                "im = Image.open(sys.argv[1])\n"
                                "print(im.format, im.size[0], im.size[1], im.info.get('compression', ''))\n"
                                "sys.stdout.flush()\n"
                                "sys.stdout.buffer.write(im.convert('RGB').tobytes())\n",
                                out});
        ASSERT_EQ(r.status, 0) << r.output;
        const size_t eol = r.output.find('\n');
        ASSERT_NE(eol, std::string::npos);
        const std::string head = r.output.substr(0, eol);
        const std::string pixels = r.output.substr(eol + 1);
        EXPECT_EQ(head.rfind(c.pilFormat + " 40 30", 0), 0u) << head;
        if (!c.compressionName.empty()) {
            EXPECT_NE(head.find(c.compressionName), std::string::npos) << head;
        }
        ASSERT_EQ(pixels.size(), expected.size());
        if (c.format == 1) {
            // Lossy: the red and green ramps stay close on average.
            int64_t error = 0;
            for (size_t i = 0; i < pixels.size(); i += 3)
                for (size_t k = 0; k < 2; ++k)
                    error +=
                        std::abs(static_cast<uint8_t>(pixels[i + k]) - static_cast<uint8_t>(expected[i + k]));
            EXPECT_LT(error / static_cast<int64_t>(w * h * 2), 8);
        } else {
            EXPECT_TRUE(pixels == expected) << "pixel for pixel";
        }
        if (c.pilFormat == "TIFF") {
            const auto info = RunTool({"tiffinfo", out});
            EXPECT_EQ(info.status, 0) << info.output;
            EXPECT_EQ(info.output.find("rror"), std::string::npos) << info.output;
        }
    }
}

// The W form opens its path by its UTF-8 name.
TEST_F(ImageOutputTest, RenderExportWideFormConvertsThePath) {
    TempDir dir;
    const std::string base = dir.Path("");
    const std::u16string wide = std::u16string(base.begin(), base.end()) + u"p\u00E9ge.png";
    ASSERT_EQ(
        pdfRenderPageToImageW(pdf, 2, reinterpret_cast<const uint16_t*>(wide.c_str()), 72, 0, 0, 0, 0, 0, 2),
        -1)
        << Message();
    EXPECT_EQ(ReadFile(base + "p\xC3\xA9ge.png").substr(1, 3), "PNG");
}

// While a page is open nothing is rendered or written.
TEST_F(ImageOutputTest, RenderExportRefusesWhileAPageIsOpen) {
    TempDir dir;
    const std::string out = dir.Path("open.bmp");
    ASSERT_EQ(pdfEditPage(pdf, 1), -1);
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfRenderPageToImageA(pdf, 1, out.c_str(), 72, 0, 0, 0, 0, 0, ZORVA_RENDER_BMP), 0);
    testsupport::ExpectOnlyReport(pdf, "RenderPageToImage: Open page detected! Close it with pdfEndPage",
                                  ZORVA_ERR_OPEN_PAGE, kStateClass);
    EXPECT_TRUE(renderer.requests.empty());
    EXPECT_FALSE(std::ifstream(out).good());
}

// pdfAddRasImage adds one TIFF page per call from the rasterizer's pixels,
// rows |stride| apart (0: packed); handles that are no rasterizer, or one
// without pixels, are refused.
TEST_F(ImageOutputTest, RasterizerFramesBecomeTiffPages) {
    TempDir dir;
    const std::string out = dir.Path("ras.tif");
    const std::string packed = Pattern(3, 2);
    std::string padded;  // the same picture with rows of 12 bytes
    for (int y = 0; y < 2; ++y) padded += packed.substr(y * 9, 9) + "pad";
    const int packedHandle = 0, paddedHandle = 0, emptyHandle = 0, unknown = 0;
    renderer.rasterizers[&packedHandle] = {reinterpret_cast<const uint8_t*>(packed.data()), 3, 2, 0};
    renderer.rasterizers[&paddedHandle] = {reinterpret_cast<const uint8_t*>(padded.data()), 3, 2, -12};
    renderer.rasterizers[&emptyHandle] = {nullptr, 3, 2, 0};

    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfAddRasImage(pdf, const_cast<int*>(&packedHandle)), 0);
    testsupport::ExpectOnlyReport(
        pdf, "AddRasImage: No image in memory! You must call CreateImage() before this function!", 269,
        kStateClass);

    ASSERT_EQ(pdfCreateImageA(pdf, out.c_str()), -1);
    EXPECT_EQ(pdfAddRasImage(pdf, const_cast<int*>(&packedHandle)), -1) << Message();
    EXPECT_EQ(Output().imageWriterFrames.size(), 1u);
    EXPECT_EQ(pdfAddRasImage(pdf, const_cast<int*>(&paddedHandle)), -1) << Message();
    EXPECT_EQ(Output().imageWriterFrames.size(), 2u);
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfAddRasImage(pdf, const_cast<int*>(&unknown)), 0);
    testsupport::ExpectOnlyReport(pdf, "AddRasImage: Invalid handle!", 40, 0x08000000);
    pdfClearErrorLog(pdf);
    EXPECT_EQ(pdfAddRasImage(pdf, const_cast<int*>(&emptyHandle)), 0);
    testsupport::ExpectOnlyReport(pdf, "AddRasImage: The rasterizer holds no image!", 1, kStateClass);
    ASSERT_EQ(pdfCloseImage(pdf), -1) << Message();

    const auto r = RunTool({"/usr/bin/python3", "-c",
                            "import sys\n"
                            "from PIL import Image, ImageSequence\n"
                            "for f in ImageSequence.Iterator(Image.open(sys.argv[1])):\n"
                            "    print(f.size, f.convert('RGB').tobytes().hex())\n",
                            out});
    ASSERT_EQ(r.status, 0) << r.output;
    std::string hex;
    for (unsigned char c : packed) {
        const char* digits = "0123456789abcdef";
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    EXPECT_EQ(r.output, "(3, 2) " + hex + "\n(3, 2) " + hex + "\n");
}

// Sizes from the host are multiplied in 64 bits and a row must hold its
// pixels, so no claim about a small buffer makes the writer read past it
// (each buffer below is 16 bytes). The first row is the control.
TEST_F(ImageOutputTest, WriterFramesNeverReadPastTheHostBuffer) {
    const auto buffer = std::make_unique<uint8_t[]>(16);
    for (int i = 0; i < 16; ++i) buffer[i] = static_cast<uint8_t>(i);
    struct Case {
        const char* what;
        uint64_t count;
        int32_t width, height, bitsPerPixel, components;
        int64_t stride;
        bool added;
    };
    const Case cases[] = {
        {"5 RGB pixels in 15 bytes", 16, 5, 1, 24, 3, 0, true},
        // 0x10000 x 0x10000 is 0 in 32 bits.
        {"stride x height wraps 32 bits", 16, 1, 0x10000, 24, 3, 0x10000, false},
        // 0x8000000 x 32 is 0 in 32 bits, so the computed stride would be 0.
        {"width x bits per pixel wraps 32 bits", 16, 0x8000000, 1, 32, 4, 0, false},
        // 3 bytes pass stride x height = 3, but the last row starts at 2 and
        // needs 12.
        {"rows narrower than their pixels", 3, 4, 3, 24, 3, 1, false},
        {"more pixels than any decoder makes", uint64_t{1} << 40, 0x10000, 0x10000, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Output().imageWriterFrames.clear();
        EXPECT_TRUE(Output().AddImageWriterFrame(buffer.get(), c.count, c.width, c.height, c.bitsPerPixel,
                                                 c.components, c.stride, nullptr, 0, false));
        ASSERT_EQ(Output().imageWriterFrames.size(), c.added ? 1u : 0u);
        if (c.added) {
            EXPECT_EQ(Output().imageWriterFrames[0].rgb,
                      std::string(reinterpret_cast<const char*>(buffer.get()), 15));
        }
    }
}

// A new document starts with the writer closed and no frames.
TEST_F(ImageOutputTest, ResetClosesTheWriter) {
    ASSERT_TRUE(Output().CreateImageWriter("frames.tif"));
    const uint8_t grey[] = {9};
    Output().AddImageWriterFrame(grey, 1, 1, 1, 8, 1, 0, nullptr, 0, false);
    ASSERT_EQ(Output().imageWriterFrames.size(), 1u);
    Doc().FreePDFReset();
    EXPECT_FALSE(Output().imageWriterOpen);
    EXPECT_TRUE(Output().imageWriterPath.empty());
    EXPECT_TRUE(Output().imageWriterFrames.empty());
}

// A page imported lazily is filled from its source before its content is
// copied for the renderer.
TEST_F(LazyPageOutput, LazyPageIsMaterialisedBeforeRendering) {
    constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);
    constexpr int kLazy = 0x40000000;
    const std::string drawn = "0 0 m 90 40 l S";
    Open(testsupport::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 90 40] /Contents 4 0 R >>",
                                testsupport::StreamObj("", drawn)}));
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = kLazy;
    ASSERT_EQ(State().ImportPageH(1), 1u);
    zorva::TRuzuvAduPage& page = *Doc().content.pages.back();
    ASSERT_NE(page.lazyFlags.load() & zorva::kPageNotMaterialized, 0);

    PatternRenderer renderer;
    InstalledRenderer installed(renderer);
    std::string rgb;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Doc().Part<ImageOutput>().RenderPageToRGBBuffer(1, 72, 0, 0, rgb, w, h));
    EXPECT_EQ(page.lazyFlags.load() & zorva::kPageNotMaterialized, 0);
    ASSERT_EQ(renderer.requests.size(), 1u);
    EXPECT_EQ(renderer.requests[0].content.rfind(drawn, 0), 0u) << renderer.requests[0].content;
    EXPECT_EQ(renderer.requests[0].pageWidth, 90);
    EXPECT_EQ(w, 90);
    EXPECT_EQ(h, 40);
}

// Without a renderer installed every bundle is empty and no pixels come.
TEST(RenderSeamDefaults, GiveNothing) {
    zorva::RenderHooks* const found = zorva::InstalledRenderHooks();
    zorva::InstallRenderHooks(nullptr);
    struct PutBack {
        zorva::RenderHooks* hooks;
        ~PutBack() { zorva::InstallRenderHooks(hooks); }
    } putBack{found};
    testsupport::PdfHandle handle(testsupport::Start::kDocument);
    TRuzuvAduDoc& doc = testsupport::DocOf(handle.h);
    auto bundle = zorva::BuildRenderResources(doc);
    ASSERT_NE(bundle, nullptr);
    std::string content = "0 0 m";
    zorva::AddImportPageResources(doc, 0, 255, *bundle, content, true);
    zorva::AddWorkingTemplates(doc, *bundle, content, true, 0);
    EXPECT_EQ(content, "0 0 m");
    EXPECT_TRUE(zorva::RenderPageToRGB(content, 100, 100, 10, 10, *bundle).empty());
    RasterizerPixels pixels;
    int something = 0;
    EXPECT_FALSE(zorva::ResolveRasterizer(&something, pixels));
    EXPECT_EQ(pixels.buffer, nullptr);
}

}  // namespace
