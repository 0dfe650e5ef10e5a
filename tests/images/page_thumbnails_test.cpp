// Page thumbnails with a stand-in renderer at the render seam: it paints
// pixel (x, y) as (x, y, 200) and records what it was asked for, so the
// size rule, the page chosen and the saved /Thumb image (read back by
// mutool, qpdf and pdfimages) can be judged against a picture known in
// advance.

#include "images/page_thumbnails.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "document/doc.h"
#include "document/page.h"
#include "document/render_sync.h"
#include "images/page_render_seam.h"
#include "support/doc_access.h"
#include "support/import_access.h"
#include "support/oracle.h"
#include "support/pdf_bytes.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using zorva::PageThumb;
using zorva::PageThumbnail;
using zorva::RenderResources;
using zorva::TRuzuvAduDoc;

std::string Picture(int32_t w, int32_t h) {
    std::string rgb;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            rgb += static_cast<char>(x);
            rgb += static_cast<char>(y);
            rgb += static_cast<char>(200);
        }
    return rgb;
}

class StandInRenderer final : public zorva::RenderHooks {
public:
    struct Request {
        std::string content;
        double pageWidth = 0, pageHeight = 0;
        int32_t pixelWidth = 0, pixelHeight = 0;
        int depth = 0;
        zorva::RenderView view;
    };

    std::unique_ptr<RenderResources> BuildRenderResources(TRuzuvAduDoc&) override {
        return std::make_unique<RenderResources>();
    }
    void AddImportPageResources(TRuzuvAduDoc&, int32_t, uint32_t, RenderResources&, std::string&,
                                bool) override {}
    void AddWorkingTemplates(TRuzuvAduDoc&, RenderResources&, std::string&, bool, int32_t) override {}
    std::string RenderPageToRGB(const std::string& content, double pageWidth, double pageHeight,
                                int32_t pixelWidth, int32_t pixelHeight, RenderResources&,
                                const zorva::RenderView& view) override {
        requests.push_back(
            {content, pageWidth, pageHeight, pixelWidth, pixelHeight, zorva::RenderDepth(), view});
        std::string rgb = Picture(pixelWidth, pixelHeight);
        if (shortBy > 0) rgb.resize(rgb.size() - shortBy);
        return rgb;
    }
    bool ResolveRasterizer(const void*, zorva::RasterizerPixels&) override { return false; }

    std::vector<Request> requests;
    size_t shortBy = 0;  // bytes left off the picture
};

class PageThumbnailTest : public testsupport::WithDoc<testsupport::DocTest> {
protected:
    void SetUp() override {
        WithDoc::SetUp();
        before_ = zorva::InstalledRenderHooks();
        zorva::InstallRenderHooks(&renderer);
    }
    void TearDown() override {
        zorva::InstallRenderHooks(before_);
        WithDoc::TearDown();
    }
    // Appends a closed page of w x h points.
    void AddPage(double w, double h) {
        ASSERT_EQ(pdfAppend(pdf), -1);
        ASSERT_EQ(pdfSetPageWidth(pdf, w), -1);
        ASSERT_EQ(pdfSetPageHeight(pdf, h), -1);
        ASSERT_EQ(pdfRectangle(pdf, 0, 10, 10, 20, 20), -1);
        ASSERT_EQ(pdfEndPage(pdf), -1);
    }
    PageThumb& Thumbs() { return Doc().Part<PageThumb>(); }
    // Width of the thumbnail of each page index 0..count-1, 0 for none.
    std::vector<int32_t> Widths(int32_t count) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < count; ++i) {
            const PageThumbnail* t = Thumbs().Find(i);
            out.push_back(t ? t->width : 0);
        }
        return out;
    }

    StandInRenderer renderer;

private:
    zorva::RenderHooks* before_ = nullptr;
};

using ImportedPageThumbnail = testsupport::ImportDocTest;

// The longer side is 106 pixels, the other lround(106 * shorter / longer)
// and at least 1; a page without area has no thumbnail.
TEST(PageThumbnailSize, LongerSideIs106) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double w, h;
        bool ok;
        int32_t width, height;
    } cases[] = {
        {600, 300, true, 106, 53},  {10, 1000, true, 1, 106}, {300, 600, true, 53, 106},
        {500, 500, true, 106, 106}, {1000, 4, true, 106, 1},  {612, 792, true, 82, 106},
        {0, 300, false, 0, 0},      {300, -1, false, 0, 0},   {nan, 300, false, 0, 0},
    };
    for (const auto& c : cases) {
        int32_t w = 0, h = 0;
        EXPECT_EQ(zorva::ThumbnailSize(c.w, c.h, w, h), c.ok) << c.w << " x " << c.h;
        if (!c.ok) continue;
        EXPECT_EQ(w, c.width) << c.w << " x " << c.h;
        EXPECT_EQ(h, c.height) << c.w << " x " << c.h;
    }
}

// The open page, else the last one, is rendered at the page's size in
// points, inside a render (depth 1) and stored as the renderer painted it.
TEST_F(PageThumbnailTest, RendersTheOpenPageElseTheLast) {
    std::string why;
    EXPECT_FALSE(zorva::SetPageThumbnail(Doc(), &why));
    EXPECT_EQ(why, "The document has no page!");
    EXPECT_TRUE(renderer.requests.empty());

    AddPage(600, 300);
    AddPage(10, 1000);
    ASSERT_TRUE(zorva::SetPageThumbnail(Doc()));
    ASSERT_EQ(renderer.requests.size(), 1u);
    const auto& last = renderer.requests.back();
    EXPECT_EQ(last.pageWidth, 10);
    EXPECT_EQ(last.pageHeight, 1000);
    EXPECT_EQ(last.pixelWidth, 1);
    EXPECT_EQ(last.pixelHeight, 106);
    EXPECT_EQ(last.depth, 1);
    EXPECT_NE(last.content.find(" re"), std::string::npos) << last.content;
    EXPECT_EQ(zorva::RenderDepth(), 0);

    ASSERT_EQ(pdfEditPage(pdf, 1), -1);
    ASSERT_TRUE(zorva::SetPageThumbnail(Doc()));
    ASSERT_EQ(pdfEndPage(pdf), -1);
    EXPECT_EQ(renderer.requests.back().pageWidth, 600);
    const PageThumbnail* first = Thumbs().Find(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->width, 106);
    EXPECT_EQ(first->height, 53);
    EXPECT_EQ(first->pixels, Picture(106, 53));
    EXPECT_EQ(Widths(2), (std::vector<int32_t>{106, 1}));
}

// A picture short of width x height x 3 bytes stores nothing and keeps the
// thumbnail the page had.
TEST_F(PageThumbnailTest, ShortRenderKeepsTheEarlierThumbnail) {
    AddPage(600, 300);
    ASSERT_TRUE(zorva::SetPageThumbnail(Doc()));
    renderer.shortBy = 1;
    std::string why;
    EXPECT_FALSE(zorva::SetPageThumbnail(Doc(), &why));
    EXPECT_EQ(why, "The page could not be rendered!");
    ASSERT_NE(Thumbs().Find(0), nullptr);
    EXPECT_EQ(Thumbs().Find(0)->pixels, Picture(106, 53));
}

// A layer that is off is not drawn on the thumbnail.
TEST_F(PageThumbnailTest, HiddenLayerIsLeftOut) {
    const int32_t layer = pdfCreateOCGA(pdf, "Hidden", nullptr, 0);
    ASSERT_GT(layer, 0);
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfRectangle(pdf, 0, 1, 2, 3, 4), -1);
    ASSERT_EQ(pdfBeginLayer(pdf, layer), -1);
    ASSERT_EQ(pdfRectangle(pdf, 0, 5, 6, 7, 8), -1);
    ASSERT_EQ(pdfEndLayer(pdf), -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
    ASSERT_TRUE(zorva::SetPageThumbnail(Doc()));
    const std::string& content = renderer.requests.back().content;
    EXPECT_NE(content.find("1 2 3 4 re"), std::string::npos) << content;
    EXPECT_EQ(content.find("5 6 7 8 re"), std::string::npos) << content;
}

// Thumbnails follow their pages through deletes, moves and exchanges, and
// go with the document.
TEST_F(PageThumbnailTest, ThumbnailsFollowTheirPages) {
    const double widths[] = {100, 200, 300, 400};
    for (double w : widths) {
        AddPage(w, 1000);
        ASSERT_TRUE(zorva::SetPageThumbnail(Doc()));
    }
    // Widths 11, 21, 32, 42 pixels: 106 * w / 1000, rounded.
    EXPECT_EQ(Widths(4), (std::vector<int32_t>{11, 21, 32, 42}));
    ASSERT_EQ(pdfDeletePage(pdf, 2), 3);
    EXPECT_EQ(Widths(4), (std::vector<int32_t>{11, 32, 42, 0}));
    ASSERT_EQ(pdfMovePage(pdf, 3, 1), -1);
    EXPECT_EQ(Widths(3), (std::vector<int32_t>{42, 11, 32}));
    ASSERT_EQ(pdfExchangePages(pdf, 1, 2), -1);
    EXPECT_EQ(Widths(3), (std::vector<int32_t>{11, 42, 32}));
    ASSERT_EQ(pdfFreePDF(pdf), -1);
    EXPECT_TRUE(Thumbs().thumbs.empty());
}

// A page imported lazily is filled from its source first; its media box,
// which does not start at 0 0, is the part of the page drawn.
TEST_F(ImportedPageThumbnail, DrawsTheSourceMediaBox) {
    constexpr int kPageMode = static_cast<int>(0x8FFFFFFEu);
    constexpr int kLazy = 0x40000000;
    const std::string drawn = "100 100 m 700 400 l S";
    Open(testsupport::BuildPdf({"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                "<< /Type /Page /Parent 2 0 R /MediaBox [100 100 700 400] /Contents 4 0 R >>",
                                testsupport::StreamObj("", drawn)}));
    Doc().settings.importFlags = kPageMode;
    Doc().settings.importFlags2 = kLazy;
    ASSERT_EQ(State().ImportPageH(1), 1u);
    zorva::TRuzuvAduPage& page = *Doc().content.pages.back();
    ASSERT_NE(page.lazyFlags.load() & zorva::kPageNotMaterialized, 0);

    StandInRenderer renderer;
    zorva::RenderHooks* before = zorva::InstalledRenderHooks();
    zorva::InstallRenderHooks(&renderer);
    const bool made = zorva::SetPageThumbnail(Doc());
    zorva::InstallRenderHooks(before);
    ASSERT_TRUE(made);
    EXPECT_EQ(page.lazyFlags.load() & zorva::kPageNotMaterialized, 0);
    ASSERT_EQ(renderer.requests.size(), 1u);
    const auto& r = renderer.requests[0];
    EXPECT_EQ(r.content.rfind(drawn, 0), 0u) << r.content;
    EXPECT_EQ(r.pageWidth, 600);
    EXPECT_EQ(r.pageHeight, 300);
    EXPECT_EQ(r.pixelWidth, 106);
    EXPECT_EQ(r.pixelHeight, 53);
    EXPECT_EQ(r.view.x, 100);
    EXPECT_EQ(r.view.y, 100);
    EXPECT_EQ(r.view.width, 600);
    EXPECT_EQ(r.view.height, 300);
}

// The saved thumbnail: an RGB image stream without /Type, deflated unless
// compression is off, referred to by its page alone; pdfimages reads it
// once a page draws it, and its samples are the stored pixels.
TEST_F(PageThumbnailTest, SavedThumbReadsBack) {
    for (const int32_t level : {0, 9}) {
        SCOPED_TRACE(level);
        TempDir dir;
        const std::string path = dir.Path("thumb.pdf");
        ASSERT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
        ASSERT_EQ(pdfSetCompressionLevel(pdf, level), -1);
        AddPage(600, 300);
        ASSERT_TRUE(zorva::SetPageThumbnail(Doc()));
        AddPage(300, 300);
        ASSERT_EQ(pdfCloseFile(pdf), -1);

        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
        const auto second = RunTool({"mutool", "show", "-g", path, "pages/2"});
        EXPECT_EQ(second.output.find("/Thumb"), std::string::npos) << second.output;
        const auto dict = RunTool({"mutool", "show", "-g", path, "pages/1/Thumb"});
        ASSERT_EQ(dict.status, 0) << dict.output;
        for (const char* entry :
             {"/Subtype/Image", "/Width 106", "/Height 53", "/ColorSpace/DeviceRGB", "/BitsPerComponent 8"})
            EXPECT_NE(dict.output.find(entry), std::string::npos) << entry << " in " << dict.output;
        EXPECT_EQ(dict.output.find("/Type"), std::string::npos) << dict.output;
        EXPECT_EQ(dict.output.find("/FlateDecode") != std::string::npos, level > 0) << dict.output;
        const auto data = RunTool({"mutool", "show", "-b", path, "pages/1/Thumb"});
        EXPECT_EQ(data.output, Picture(106, 53));

        // pdfimages lists the images pages draw: a copy draws the thumbnail on page 1.
        const std::string list = testsupport::ListPageOneThumbnail(path, dir.Path(""));
        EXPECT_TRUE(
            std::regex_search(list, std::regex("\\n\\s*1\\s+0\\s+image\\s+106\\s+53\\s+rgb\\s+3\\s+8\\s")))
            << list;
    }
}

}  // namespace
