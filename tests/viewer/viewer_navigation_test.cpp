// Moving the view over a real page cache: line, page, wheel and key
// scrolling, jumps, zoom with re-anchoring, fit modes, rotation, the
// single/continuous switch, scroll-bar values and the current page.
//
// The fixture's pages are 200 x 300, 250 x 200 and 200 x 300 points; at
// zoom 1 with the viewer's 14-pixel gap their tops lie at 14, 328 and 542
// and the content ends at 856.

#include <gtest/gtest.h>

#include "support/oracle.h"
#include "viewer/viewer_document.h"
#include "viewer/viewer_rules.h"
#include "viewer/viewer_thumbs.h"
#include "viewer_fixture.h"
#include "zorva/ras.h"

namespace {

namespace vc = zorva::viewercore;

class ViewerNavigationTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string path = dir_.Path("three.pdf");
        testsupport::WriteFile(path, viewertest::ThreePagePdf());
        ASSERT_TRUE(vc::OpenDocument(path, false, &doc_));
        cache_ = doc_.cache;
        vc::ZoomActual(cache_, kWidth, kHeight, &x_, &y_);
    }
    void TearDown() override { vc::CloseDocument(&doc_); }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;
    testsupport::TempDir dir_;
    vc::Document doc_;
    void* cache_ = nullptr;
    int x_ = 0;
    int y_ = 0;
};

TEST_F(ViewerNavigationTest, LineAndPageScrollingIsClampedToTheContent) {
    ASSERT_EQ(rasGetScrollPos(cache_, 1, 3), 542);
    struct Step {
        int code, expected;
    } steps[] = {{vc::kScrollLineForward, 40},  {vc::kScrollLineForward, 80},  {vc::kScrollLineBack, 40},
                 {vc::kScrollPageForward, 340}, {vc::kScrollPageForward, 556}, {vc::kScrollPageBack, 256},
                 {vc::kScrollPageBack, 0},      {vc::kScrollLineBack, 0}};
    for (const Step& s : steps) {
        vc::ScrollTo(cache_, true, s.code, &x_, &y_);
        EXPECT_EQ(y_, s.expected) << "code " << s.code;
        EXPECT_EQ(rasGetScrollPos(cache_, 1, 0), y_);
    }
    const vc::ScrollInfo v = vc::ComputeScrollInfo(cache_, true, 9999);
    EXPECT_EQ(v.max, 856);
    EXPECT_EQ(v.pageSize, kHeight);
    EXPECT_EQ(v.line, 40);
    EXPECT_EQ(v.pos, 557);
    EXPECT_FALSE(v.horizontal);
    EXPECT_EQ(vc::ComputeScrollInfo(cache_, true, -5).pos, 0);
    EXPECT_TRUE(vc::ComputeScrollInfo(cache_, false, 0).horizontal);
    EXPECT_EQ(vc::ComputeScrollInfo(nullptr, true, 77).pos, 77);
}

TEST_F(ViewerNavigationTest, WheelAndKeys) {
    y_ = 200;
    int acc = 0;
    for (int i = 0; i < 3; ++i) vc::WheelScroll(cache_, 120, &acc, &x_, &y_);
    EXPECT_EQ(y_, 80);
    vc::WheelScroll(cache_, 1, &acc, &x_, &y_);
    EXPECT_EQ(acc, 40);
    EXPECT_EQ(y_, 80);
    // The 40 left over cut the next notch down: -4760 is 39 steps of 120.
    vc::WheelScroll(cache_, -120, &acc, &x_, &y_);
    EXPECT_EQ(y_, 119);
    EXPECT_EQ(acc, -80);

    struct Key {
        int key, expected;
        bool scrolls;
    } keys[] = {{35, 556, true}, {33, 0, true},  {34, 556, true}, {38, 516, true},
                {36, 0, true},   {40, 40, true}, {65, 40, false}};
    for (const Key& k : keys) {
        EXPECT_EQ(vc::KeyScroll(cache_, k.key, &x_, &y_), k.scrolls) << k.key;
        EXPECT_EQ(y_, k.expected) << k.key;
    }
}

TEST_F(ViewerNavigationTest, GoPageAndCurrentPage) {
    struct Jump {
        int page, y;
    } jumps[] = {{0, 0}, {2, 314}, {9, 528}, {1, 0}};
    for (const Jump& j : jumps) {
        vc::GoPage(cache_, j.page, 3, false, &x_, &y_);
        EXPECT_EQ(y_, j.y) << "page " << j.page;
    }
    // Page 3's top 10 pixels above the view: its bottom is still in view.
    EXPECT_EQ(vc::CurrentPage(cache_, 3, 552, false), 3);
    EXPECT_EQ(vc::CurrentPage(cache_, 3, 0, false), 1);
    // Page 1 ends at 314: from there page 1 still reaches into the view.
    EXPECT_EQ(vc::CurrentPage(cache_, 3, 314, false), 1);
    EXPECT_EQ(vc::CurrentPage(cache_, 3, 315, false), 2);
    EXPECT_EQ(vc::LastValidPage(cache_), 3);

    rasSetCurrPage(cache_, 2);
    EXPECT_EQ(vc::CurrentPage(cache_, 3, 0, true), 2);
    vc::GoPage(cache_, 5, 3, true, &x_, &y_);
    EXPECT_EQ(rasGetCurrPage(cache_), 3);
    EXPECT_EQ(x_, 0);
    EXPECT_EQ(y_, 0);
}

TEST_F(ViewerNavigationTest, ZoomKeepsThePlaceOnTheCurrentPage) {
    // Halfway down page 2 and its gap (214 rows from 314 below page 1's
    // top).
    rasSetCurrPage(cache_, 2);
    y_ = 421;
    vc::ScrollTo(cache_, true, vc::kScrollSet, &x_, &y_);
    rasSetCurrPage(cache_, 2);
    vc::ZoomBy(cache_, 2.0, kWidth, kHeight, &x_, &y_);
    EXPECT_FLOAT_EQ(rasGetCurrZoom(cache_), 2.0f);
    // At zoom 2 page 2 starts 614 below page 1's top, 414 rows with its gap.
    EXPECT_EQ(y_, 821);
    EXPECT_EQ(rasGetScrollPos(cache_, 1, 0), 821);

    rasZoom(cache_, &x_, &y_, 7.0f);
    vc::ZoomBy(cache_, 1.25, kWidth, kHeight, &x_, &y_);
    EXPECT_FLOAT_EQ(rasGetCurrZoom(cache_), 8.0f);
    vc::ZoomActual(cache_, kWidth, kHeight, &x_, &y_);
    EXPECT_FLOAT_EQ(rasGetCurrZoom(cache_), 1.0f);
}

TEST_F(ViewerNavigationTest, FitModesRotationAndLayout) {
    // Fit page: the tallest page (300 points) fills the view's height, so
    // the zoom falls below 1; fit width makes the widest page wider.
    vc::SetScale(cache_, 2, kWidth, kHeight, &x_, &y_);
    const float fitPage = rasGetCurrZoom(cache_);
    EXPECT_GT(fitPage, 0.5f);
    EXPECT_LT(fitPage, 1.0f);
    vc::SetScale(cache_, 0, kWidth, kHeight, &x_, &y_);
    EXPECT_GT(rasGetCurrZoom(cache_), 1.0f);
    EXPECT_EQ(rasGetPageScale(cache_), 0);

    EXPECT_EQ(vc::Rotate(cache_, 0, -90, kWidth, kHeight, &x_, &y_), 270);
    EXPECT_EQ(rasGetRotate(cache_), 270);
    EXPECT_EQ(vc::Rotate(cache_, 270, 90, kWidth, kHeight, &x_, &y_), 0);
    EXPECT_EQ(vc::Rotate(nullptr, 180, 90, kWidth, kHeight, &x_, &y_), 180);

    vc::GoPage(cache_, 2, 3, false, &x_, &y_);
    rasSetCurrPage(cache_, 2);
    vc::ScrollTo(cache_, true, vc::kScrollSet, &x_, &y_);
    EXPECT_TRUE(vc::ToggleLayout(cache_, false, 3, &x_, &y_));
    EXPECT_EQ(rasGetPageLayout(cache_), 0);
    EXPECT_EQ(rasGetCurrPage(cache_), 2);
    EXPECT_EQ(y_, 0);
    EXPECT_FALSE(vc::ToggleLayout(cache_, true, 3, &x_, &y_));
    EXPECT_EQ(rasGetPageLayout(cache_), 1);
    EXPECT_GT(y_, 0);
    EXPECT_TRUE(vc::ToggleLayout(nullptr, true, 3, &x_, &y_));
}

TEST_F(ViewerNavigationTest, PanFollowsTheDrag) {
    vc::PanScroll(cache_, 0, 100, 50, 50, 50, 10, &x_, &y_);
    EXPECT_EQ(y_, 140);
    vc::PanScroll(cache_, 0, 100, 50, 50, 50, 900, &x_, &y_);
    EXPECT_EQ(y_, 0);
    // Pages narrower than the view leave nothing to pan sideways.
    EXPECT_EQ(x_, 0);
}

TEST_F(ViewerNavigationTest, ThumbnailCacheGeometry) {
    void* thumbs = doc_.thumbCache;
    ASSERT_NE(thumbs, nullptr);
    vc::ThumbSize(thumbs, 172, 400);
    EXPECT_EQ(rasGetPageScale(thumbs), 0);
    std::vector<int> tops;
    for (int p = 1; p <= 3; ++p) tops.push_back(rasGetScrollPos(thumbs, 1, p));
    EXPECT_EQ(tops[0], 24);
    for (int y : {0, tops[1] - 1, tops[1], tops[2] + 5})
        EXPECT_EQ(vc::ThumbHitPage(thumbs, 3, y), zorva::viewerwin::ThumbHitPage(y, tops)) << y;
    EXPECT_EQ(vc::ThumbHitPage(nullptr, 3, 500), 1);

    const auto labels = vc::ThumbNumberStrips(thumbs, 3, 0, 172, 400);
    ASSERT_EQ(labels.size(), 3u);
    EXPECT_EQ(labels[0].bottom, tops[1]);
    EXPECT_EQ(labels[0].top, tops[1] - 21);
    EXPECT_TRUE(labels[0].visible);
    EXPECT_TRUE(vc::ThumbNumberStrips(nullptr, 3, 0, 172, 400).empty());

    int y = 0;
    vc::ThumbWheelScroll(thumbs, -120, &y);
    EXPECT_EQ(y, 60);
    EXPECT_FALSE(vc::ComputeThumbScrollInfo(thumbs, y).horizontal);

    const auto layout = vc::BuildThumbLayout(doc_.pdf, 3, 172);
    // 160 wide: 300 x 160 / 200 = 240 and 200 x 160 / 250 = 128.
    EXPECT_EQ(layout.heights, (std::vector<int>{240, 128, 240}));
    EXPECT_EQ(layout.tops, (std::vector<int>{24, 288, 440}));
    EXPECT_EQ(layout.contentH, 704);
}

}  // namespace
