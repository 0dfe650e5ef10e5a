// Page pictures drawn in horizontal bands, and what the page-to-image route
// hands the renderer: the page's filtered content, its view and bands that
// make up the whole picture. A recording stand-in renderer paints each band
// with the rows of the whole picture it was asked for, so a band in the
// wrong place or of the wrong strip shows in the assembled picture.

#include "images/page_bands.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/optional_content.h"
#include "document/page.h"
#include "foundation/content_writer.h"
#include "images/image_output.h"
#include "reader/pdf_fixture.h"
#include "support/import_access.h"

namespace {

using namespace zorva;

// Pixel (x, y) of the whole picture: (x, y, x ^ y) mod 256.
std::string Picture(int32_t w, int32_t top, int32_t h) {
    std::string rgb;
    rgb.reserve(static_cast<size_t>(w) * h * 3);
    for (int32_t y = top; y < top + h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            rgb += static_cast<char>(x & 0xFF);
            rgb += static_cast<char>(y & 0xFF);
            rgb += static_cast<char>((x ^ y) & 0xFF);
        }
    return rgb;
}

// Paints the rows of the whole picture that the view asks for: the whole
// picture is wholeView drawn wholeHeight pixels high.
class BandRecorder final : public RenderHooks {
public:
    struct Request {
        std::string content;
        double pageWidth = 0, pageHeight = 0;
        int32_t pixelWidth = 0, pixelHeight = 0;
        RenderView view;
    };

    BandRecorder() : previous_(InstalledRenderHooks()) { InstallRenderHooks(this); }
    ~BandRecorder() override { InstallRenderHooks(previous_); }

    std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc&) override {
        return std::make_unique<RenderResources>();
    }
    void AddImportPageResources(TRuzuvAduDoc&, int32_t, uint32_t, RenderResources&, std::string&,
                                bool) override {}
    void AddWorkingTemplates(TRuzuvAduDoc&, RenderResources&, std::string&, bool, int32_t) override {}
    std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                                int32_t pixelWidth, int32_t pixelHeight, RenderResources&,
                                const RenderView& view) override {
        requests.push_back({content, pageWidth, pageHeight, pixelWidth, pixelHeight, view});
        if (static_cast<int32_t>(requests.size()) == failAt) return {};
        const RenderView v = view.width > 0 ? view : RenderView{0, 0, pageWidth, pageHeight};
        const double rowHeight = wholeView.height / wholeHeight;
        const double top = (wholeView.y + wholeView.height - (v.y + v.height)) / rowHeight;
        const std::string rows = Picture(pixelWidth, static_cast<int32_t>(std::lround(top)), pixelHeight);
        return shortBy > 0 ? rows.substr(0, rows.size() - shortBy) : rows;
    }
    bool ResolveRasterizer(const void*, RasterizerPixels&) override { return false; }

    RenderView wholeView;
    int32_t wholeHeight = 1;
    int failAt = 0;      // 1-based request that gives nothing; 0 none
    size_t shortBy = 0;  // bytes every band lacks
    std::vector<Request> requests;

private:
    RenderHooks* previous_;
};

TEST(PageBands, SplitIntoRowStripsOfTheView) {
    struct Band {
        int32_t top, height;
        double y, h;
    };
    struct Case {
        const char* what;
        RenderView view;
        int32_t pw, ph;
        uint64_t budget;
        std::vector<Band> bands;
    };
    const Case cases[] = {
        {"fits: one band, view unchanged", {100, 100, 200, 300}, 200, 300, 60000, {{0, 300, 100, 300}}},
        {"empty view that fits stays empty", {}, 200, 300, 60000, {{0, 300, 0, 0}}},
        {"even split, top band first",
         {100, 100, 200, 300},
         200,
         300,
         20000,
         {{0, 100, 300, 100}, {100, 100, 200, 100}, {200, 100, 100, 100}}},
        {"last band shorter",
         {100, 100, 200, 300},
         200,
         250,
         20000 + 199,
         {{0, 100, 280, 120}, {100, 100, 160, 120}, {200, 50, 100, 60}}},
        {"empty view is the page", {}, 612, 792, 612 * 400, {{0, 400, 392, 400}, {400, 392, 0, 392}}},
        {"budget below a row: one row each", {0, 0, 10, 2}, 10, 2, 5, {{0, 1, 1, 1}, {1, 1, 0, 1}}},
    };
    for (const Case& c : cases) {
        const std::vector<PageBand> bands = PageBands(c.view, 612, 792, c.pw, c.ph, c.budget);
        ASSERT_EQ(bands.size(), c.bands.size()) << c.what;
        for (size_t i = 0; i < bands.size(); ++i) {
            SCOPED_TRACE(std::string(c.what) + " band " + std::to_string(i));
            EXPECT_EQ(bands[i].top, c.bands[i].top);
            EXPECT_EQ(bands[i].height, c.bands[i].height);
            EXPECT_DOUBLE_EQ(bands[i].view.y, c.bands[i].y);
            EXPECT_DOUBLE_EQ(bands[i].view.height, c.bands[i].h);
            EXPECT_DOUBLE_EQ(bands[i].view.x, c.view.width > 0 ? c.view.x : 0);
            EXPECT_DOUBLE_EQ(bands[i].view.width,
                             c.view.width > 0 ? c.view.width : (c.bands.size() > 1 ? 612 : 0));
        }
    }
    EXPECT_TRUE(PageBands({}, 612, 792, 0, 10, 100).empty());
    EXPECT_TRUE(PageBands({}, 612, 792, 10, -1, 100).empty());
}

TEST(PageBands, BandsMakeUpTheWholePicture) {
    BandRecorder recorder;
    recorder.wholeView = {100, 100, 200, 300};
    recorder.wholeHeight = 250;
    RenderResources bundle;
    const std::string picture =
        RenderPageInBands("0 0 m", 612, 792, 200, 250, bundle, recorder.wholeView, 200 * 100 + 199);
    ASSERT_EQ(recorder.requests.size(), 3u);
    EXPECT_TRUE(picture == Picture(200, 0, 250));
    for (const BandRecorder::Request& r : recorder.requests) {
        EXPECT_EQ(r.content, "0 0 m");
        EXPECT_EQ(r.pageWidth, 612);
        EXPECT_EQ(r.pageHeight, 792);
        EXPECT_EQ(r.pixelWidth, 200);
        EXPECT_EQ(r.view.frameScale, 0);  // bands are strips of the view
    }
    // A picture that fits is one render with the view as given.
    recorder.requests.clear();
    EXPECT_TRUE(RenderPageInBands("x", 612, 792, 200, 250, bundle, recorder.wholeView, 50000) ==
                Picture(200, 0, 250));
    ASSERT_EQ(recorder.requests.size(), 1u);
    EXPECT_EQ(recorder.requests[0].pixelHeight, 250);
    EXPECT_EQ(recorder.requests[0].view.y, 100);
}

TEST(PageBands, AFailedOrShortBandFailsThePicture) {
    RenderResources bundle;
    for (int failAt : {1, 2, 3}) {
        BandRecorder recorder;
        recorder.wholeView = {0, 0, 612, 792};
        recorder.wholeHeight = 300;
        recorder.failAt = failAt;
        EXPECT_TRUE(RenderPageInBands("", 612, 792, 100, 300, bundle, {}, 100 * 100).empty()) << failAt;
    }
    BandRecorder recorder;
    recorder.wholeView = {0, 0, 612, 792};
    recorder.wholeHeight = 300;
    recorder.shortBy = 1;
    EXPECT_TRUE(RenderPageInBands("", 612, 792, 100, 300, bundle, {}, 100 * 100).empty());
}

std::string Stream(const std::string& data) {
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

class PageToImageRoute : public testsupport::ImportDocTest {
protected:
    ImageOutput& Output() { return Doc().Part<ImageOutput>(); }
};

// A page past the band size reaches the renderer in bands that make up the
// picture; the whole view is the page.
TEST_F(PageToImageRoute, LargePicturesAreRenderedInBands) {
    ASSERT_NE(Doc().AppendPage(), 0u);
    Doc().content.pages[0]->width = 1190;
    Doc().content.pages[0]->height = 1684;
    BandRecorder recorder;
    recorder.wholeView = {0, 0, 1190, 1684};
    // A3 at 300 dpi: 4958 x 7017 pixels, 34.8 million, three bands.
    recorder.wholeHeight = 7017;
    std::string rgb;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Output().RenderPageToRGBBuffer(1, 300, 0, 0, rgb, w, h));
    EXPECT_EQ(w, 4958);
    EXPECT_EQ(h, 7017);
    ASSERT_EQ(recorder.requests.size(), 3u);
    int32_t rows = 0;
    for (const BandRecorder::Request& r : recorder.requests) {
        EXPECT_EQ(r.pixelWidth, 4958);
        EXPECT_LE(uint64_t{4958} * static_cast<uint64_t>(r.pixelHeight), kPageBandPixels);
        rows += r.pixelHeight;
    }
    EXPECT_EQ(rows, 7017);
    EXPECT_TRUE(rgb == Picture(4958, 0, 7017));
}

// The renderer gets the page without its hidden layers, and an imported
// page whose media box is not at the origin shows that box.
TEST_F(PageToImageRoute, RendererGetsTheFilteredContentAndTheSourceMediaBox) {
    Open(fixture::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [100 100 300 400] /Contents 4 0 R >>",
                            Stream("100 100 50 50 re f")})
             .bytes);
    Doc().settings.importFlags = static_cast<int>(0x8FFFFFFEu);
    ASSERT_NE(State().ImportPageH(1), 0u);
    OptionalContent& layers = Doc().Part<OptionalContent>();
    const int32_t hidden = layers.CreateOCG("hidden", false);
    ASSERT_TRUE(Doc().EditPageH(1));
    ASSERT_TRUE(layers.BeginLayer(hidden));
    Doc().EnsureCurrentContent()->WriteRaw("(secret) Tj");
    ASSERT_TRUE(layers.EndLayer());
    ASSERT_TRUE(Doc().EndPage());

    BandRecorder recorder;
    recorder.wholeView = {100, 100, 200, 300};
    recorder.wholeHeight = 300;
    std::string rgb;
    int32_t w = 0, h = 0;
    ASSERT_TRUE(Output().RenderPageToRGBBuffer(1, 72, 0, 0, rgb, w, h));
    ASSERT_EQ(recorder.requests.size(), 1u);
    const BandRecorder::Request& r = recorder.requests[0];
    EXPECT_NE(r.content.find("re"), std::string::npos) << r.content;
    EXPECT_EQ(r.content.find("secret"), std::string::npos) << r.content;
    EXPECT_EQ(r.view.x, 100);
    EXPECT_EQ(r.view.y, 100);
    EXPECT_EQ(r.view.width, 200);
    EXPECT_EQ(r.view.height, 300);
    EXPECT_EQ(Doc().content.pages[0]->Content()->Buffer().find("secret") != std::string::npos, true)
        << "the page keeps its own content";
}

}  // namespace
