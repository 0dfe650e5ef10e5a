// Frames of the pixel source judged against pdftoppm's rendering of the
// same pages at the same pixel size (and turned as the view turns them),
// with the grey background between pages, and the byte budget of the
// cached page bitmaps.

#include "viewer/viewer_pixels.h"

#include <gtest/gtest.h>

#include "support/oracle.h"
#include "viewer/viewer_document.h"
#include "viewer/viewer_rules.h"
#include "viewer_fixture.h"
#include "zorva/ras.h"

namespace {

namespace vc = zorva::viewercore;
using testsupport::Picture;

class ViewerPixelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.Path("three.pdf");
        testsupport::WriteFile(path_, viewertest::ThreePagePdf());
        ASSERT_TRUE(vc::OpenDocument(path_, false, &doc_));
        source_ = vc::PixelSourceCreate(doc_.cache, vc::PixelOrder::RGB, 0x808080);
        ASSERT_NE(source_, nullptr);
    }
    void TearDown() override {
        vc::PixelSourceDestroy(&source_);
        EXPECT_EQ(source_, nullptr);
        vc::CloseDocument(&doc_);
    }

    // The view at zoom, rotation and size w x h, as the window sets it up.
    void View(float zoom, int rotation, int w, int h) {
        int sx = 0, sy = 0;
        rasZoom(doc_.cache, &sx, &sy, zoom);
        rasSetRotate(doc_.cache, rotation);
        vc::ViewSize(doc_.cache, w, h, &x_, &y_);
        ASSERT_TRUE(vc::PixelSourceResize(source_, w, h));
    }

    Picture Render() {
        vc::Frame f;
        EXPECT_TRUE(vc::PixelSourceRender(source_, &x_, &y_, &f));
        EXPECT_EQ(f.stride, f.width * 3);
        return testsupport::PictureFromRgb(
            f.width, f.height,
            std::string(reinterpret_cast<const char*>(f.pixels), size_t(f.stride) * f.height));
    }

    Picture Poppler(int page, int w, int h) {
        Picture p;
        EXPECT_TRUE(testsupport::RenderPagePopplerSized(path_, page, w, h, p)) << "pdftoppm page " << page;
        return p;
    }

    static void ExpectGrey(const Picture& p, int x, int y) {
        const size_t i = (size_t(y) * p.width + x) * 3;
        EXPECT_EQ(p.rgb[i], 0x80) << x << "," << y;
        EXPECT_EQ(p.rgb[i + 1], 0x80) << x << "," << y;
        EXPECT_EQ(p.rgb[i + 2], 0x80) << x << "," << y;
    }

    // The frame's area at (x, y) agrees with the oracle's picture: mean
    // difference of anti-aliased edges only.
    static void ExpectArea(const Picture& frame, int x, int y, const Picture& oracle, const char* what) {
        const Picture mine = testsupport::Crop(frame, x, y, oracle.width, oracle.height);
        EXPECT_LT(testsupport::MeanDifference(mine, oracle), 2.0) << what;
        // The centre sample, well away from any edge.
        const size_t c = (size_t(oracle.height / 2) * oracle.width + oracle.width / 2) * 3;
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(mine.rgb[c + k], oracle.rgb[c + k], 4) << what;
    }

    testsupport::TempDir dir_;
    std::string path_;
    vc::Document doc_;
    vc::PixelSource* source_ = nullptr;
    int x_ = 0;
    int y_ = 0;
};

TEST_F(ViewerPixelsTest, ContinuousFrameAtZoomOne) {
    View(1.0f, 0, 400, 500);
    const Picture frame = Render();
    // Page 1 (200 x 300) centred at x 100, one 14-pixel gap down; page 2
    // (250 x 200) at x 75 from 328, cut by the frame's bottom at 500.
    ExpectArea(frame, 100, 14, Poppler(1, 200, 300), "page 1");
    ExpectArea(frame, 75, 328, testsupport::Crop(Poppler(2, 250, 200), 0, 0, 250, 172), "page 2");
    ExpectGrey(frame, 5, 5);
    ExpectGrey(frame, 99, 100);
    ExpectGrey(frame, 300, 100);
    ExpectGrey(frame, 200, 320);
    ExpectGrey(frame, 50, 450);
    EXPECT_EQ(rasGetCurrPage(doc_.cache), 1);
}

TEST_F(ViewerPixelsTest, TurnedAndZoomedFrameOfTheLastPage) {
    View(2.0f, 90, 700, 420);
    vc::GoPage(doc_.cache, 3, 3, false, &x_, &y_);
    const Picture frame = Render();
    // Page 3 at zoom 2 is 400 x 600, turned a quarter clockwise 600 x 400,
    // centred at x 50 and resting one gap below the top.
    ExpectArea(frame, 50, 14, testsupport::QuarterTurn(Poppler(3, 400, 600), 1), "page 3 turned");
    ExpectGrey(frame, 20, 200);
    ExpectGrey(frame, 660, 200);
    ExpectGrey(frame, 300, 5);
    ExpectGrey(frame, 300, 416);
    EXPECT_EQ(rasGetCurrPage(doc_.cache), 3);
    // The page's top-left corner (yellow) now sits at the top right.
    const size_t tr = (size_t(30) * frame.width + 620) * 3;
    EXPECT_GT(frame.rgb[tr], 200);
    EXPECT_GT(frame.rgb[tr + 1], 200);
    EXPECT_LT(frame.rgb[tr + 2], 60);
}

TEST_F(ViewerPixelsTest, HalfTurnAndOtherByteOrders) {
    vc::PixelSourceDestroy(&source_);
    source_ = vc::PixelSourceCreate(doc_.cache, vc::PixelOrder::BGRA, 0x3080C0);
    View(1.0f, 180, 400, 340);
    vc::Frame f;
    ASSERT_TRUE(vc::PixelSourceRender(source_, &x_, &y_, &f));
    ASSERT_EQ(f.stride, 1600);
    // Background 0x3080C0 is red C0, green 80, blue 30: written blue first.
    const uint8_t* bg = f.pixels + 5 * f.stride + 5 * 4;
    EXPECT_EQ(bg[0], 0x30);
    EXPECT_EQ(bg[1], 0x80);
    EXPECT_EQ(bg[2], 0xC0);
    EXPECT_EQ(bg[3], 0xFF);
    const Picture turned = testsupport::QuarterTurn(Poppler(1, 200, 300), 2);
    Picture mine;
    mine.width = 200;
    mine.height = 300;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 200; ++x) {
            const uint8_t* p = f.pixels + size_t(14 + y) * f.stride + size_t(100 + x) * 4;
            mine.rgb.insert(mine.rgb.end(), {p[2], p[1], p[0]});
            ASSERT_EQ(p[3], 0xFF);
        }
    EXPECT_LT(testsupport::MeanDifference(mine, turned), 2.0);

    // Inverting a rectangle flips the colour bytes and keeps alpha.
    const uint8_t before[4] = {bg[0], bg[1], bg[2], bg[3]};
    vc::PixelSourceInvertRect(source_, 0, 0, 10, 10);
    EXPECT_EQ(bg[0], uint8_t(~before[0]));
    EXPECT_EQ(bg[2], uint8_t(~before[2]));
    EXPECT_EQ(bg[3], 0xFF);
    vc::PixelSourceInvertRect(source_, 10, 10, 5, 20);
    EXPECT_FALSE(vc::PixelSourceInvertSelection(source_, doc_.cache));
}

TEST_F(ViewerPixelsTest, HiddenLayerDisappearsFromTheNextFrame) {
    View(1.0f, 0, 400, 500);
    // The blue square of page 2's layer: page x 150..200, rows 100..150 of
    // its 200, i.e. frame (225..275, 428..478).
    auto sample = [&](const Picture& p) {
        const size_t i = (size_t(453) * p.width + 250) * 3;
        return std::vector<int>{p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
    };
    EXPECT_EQ(sample(Render()), (std::vector<int>{0, 0, 255}));
    ASSERT_TRUE(vc::ToggleLayer(&doc_, 1));
    vc::PixelSourceInvalidate(source_);
    // Green as the page below the layer: 0.6 of 255.
    EXPECT_EQ(sample(Render()), (std::vector<int>{0, 153, 0}));
}

TEST_F(ViewerPixelsTest, CachedPagesStayWithinTheBudget) {
    vc::Frame f;
    EXPECT_FALSE(vc::PixelSourceRender(source_, &x_, &y_, &f)) << "no frame before the first resize";
    EXPECT_FALSE(vc::PixelSourceResize(source_, 0, 10));
    View(1.0f, 0, 400, 150);
    // Room for pages 1 and 2 (180000 and 150000 bytes), not for all three.
    source_->budget = 200 * 300 * 3 + 250 * 200 * 3;
    for (int y : {0, 320, 560, 700, 320, 0, 700}) {
        y_ = y;
        ASSERT_TRUE(vc::PixelSourceRender(source_, &x_, &y_, &f));
        EXPECT_LE(vc::PixelSourceCachedBytes(source_), source_->budget) << "at " << y;
    }
    EXPECT_LT(source_->pages.size(), 3u);
    // Coming back to a cached page renders nothing new.
    y_ = 700;
    ASSERT_TRUE(vc::PixelSourceRender(source_, &x_, &y_, &f));
    const uint64_t bytes = vc::PixelSourceCachedBytes(source_);
    const size_t pages = source_->pages.size();
    ASSERT_TRUE(vc::PixelSourceRender(source_, &x_, &y_, &f));
    EXPECT_EQ(vc::PixelSourceCachedBytes(source_), bytes);
    EXPECT_EQ(source_->pages.size(), pages);

    // A new zoom drops every page rendered at the old one.
    int sx = 0, sy = 0;
    rasZoom(doc_.cache, &sx, &sy, 1.25f);
    y_ = 0;
    ASSERT_TRUE(vc::PixelSourceRender(source_, &x_, &y_, &f));
    ASSERT_EQ(source_->pages.size(), 1u);
    EXPECT_EQ(source_->pages[0].page, 1);
    EXPECT_EQ(source_->pages[0].width, 250);
    EXPECT_EQ(source_->pages[0].height, 375);
}

}  // namespace
