// The platform's drawing hooks: inert on this platform, and one table a
// port (or a test) replaces, through which the rasterizer and the render
// exports show their pictures.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "content/viewer_canvas.h"
#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using namespace zorva;

// Every inert hook draws nothing and answers 0, false or empty, zeroing
// what it hands out, whatever the outputs held before.
TEST(ViewerHooks, InertHooksZeroTheirOutputs) {
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(ViewerHBitmapToBMP(5, bytes));
    EXPECT_TRUE(bytes.empty());
    bytes = {1, 2, 3};
    EXPECT_FALSE(ViewerHEnhMetafileToBytes(5, bytes));
    EXPECT_TRUE(bytes.empty());
    int32_t w = 7, h = 9;
    EXPECT_FALSE(ViewerWindowClientSize(5, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    int64_t device = 3, bitmap = 4;
    EXPECT_FALSE(ViewerCreateCanvas(10, 10, device, bitmap));
    EXPECT_EQ(device, 0);
    EXPECT_EQ(bitmap, 0);
    EXPECT_FALSE(ViewerSetClipboardText(5, u"text"));
    const uint8_t rgb[3] = {1, 2, 3};
    EXPECT_FALSE(ViewerPaintToWindow(5, 1, 1, rgb));
    EXPECT_EQ(ViewerGetWindowDC(5), 0);
    EXPECT_FALSE(ViewerSetStdCursor(1));
    EXPECT_FALSE(ViewerSetCurrentThreadPriority(-2));
    // The ones without a result only have to return.
    ViewerFillBG(1, 2, 3, 0xFFFFFF);
    ViewerEraseDCWhite(1);
    ViewerPageShadow(1, 0, 0, 2, 2);
    ViewerPageBorder(1, 0, 0, 2, 2);
    ViewerBlitRGB(1, 0, 0, 1, 1, rgb);
    ViewerStretchRGB(1, 0, 0, 2, 2, 1, 1, rgb);
    ViewerFillRectC(1, 0, 0, 2, 2, 0);
    ViewerReleaseWindowDC(5, 1);
    ViewerDestroyCanvas(0, 0);
}

// A recorder in place of the inert table, put back when the test ends.
struct Recorder {
    static std::vector<std::string>& Calls() {
        static std::vector<std::string> calls;
        return calls;
    }
    static ViewerHooks Table() {
        ViewerHooks t = InertViewerHooks();
        t.EraseDCWhite = [](int64_t dc) { Calls().push_back("erase " + std::to_string(dc)); };
        t.BlitRGB = [](int64_t dc, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
            Calls().push_back("blit " + std::to_string(dc) + " " + std::to_string(x) + " " +
                              std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h) + " " +
                              std::to_string(rgb[0]) + "," + std::to_string(rgb[1]) + "," +
                              std::to_string(rgb[2]));
        };
        return t;
    }
};

class RecordedHooks : public ::testing::Test {
protected:
    void SetUp() override {
        Recorder::Calls().clear();
        previous_ = SetViewerHooks(&table_);
    }
    void TearDown() override { SetViewerHooks(previous_); }

private:
    ViewerHooks table_ = Recorder::Table();
    const ViewerHooks* previous_ = nullptr;
};

// The pictures reach the device context: a rasterizer shows its bitmap as
// packed RGB (a format-7 bitmap too) on creation with a dc and on
// rasRedraw; pdfRenderPageEx erases first when asked and adds the render
// offset; without a rasterizer it shows the 150-dpi picture. dc 0 shows
// nothing.
TEST_F(RecordedHooks, PicturesReachTheDeviceContext) {
    testsupport::PdfHandle doc(testsupport::Start::kDocument);
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfSetPageWidth(doc.h, 72), -1);
    ASSERT_EQ(pdfSetPageHeight(doc.h, 72), -1);
    const std::string content = "1 0.2 0.6 rg\n0 0 72 72 re f\n";
    ASSERT_EQ(pdfSetContent(doc.h, reinterpret_cast<const uint8_t*>(content.data()),
                            static_cast<uint32_t>(content.size())),
              -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    void* ras = rasCreateRasterizerEx(doc.h, 9, 3, 2, 7);
    ASSERT_NE(ras, nullptr);
    rasRedraw(ras, 9, 4, 5);
    rasRedraw(ras, 0, 4, 5);
    ASSERT_NE(pdfSetRenderDCErasePage(doc.h, 1), 0);
    ASSERT_NE(pdfSetRenderDCOffset(doc.h, 10, 20), 0);
    ZorvaRasterImg record{};
    record.structSize = 240;
    record.matrix[0] = record.matrix[3] = 1;
    int32_t x = 1, y = 2;
    ASSERT_EQ(pdfRenderPageEx(doc.h, 9, &x, &y, nullptr, ras, &record), -1);
    ASSERT_EQ(pdfRenderPageEx(doc.h, 9, &x, &y, nullptr, nullptr, &record), -1);
    ASSERT_EQ(pdfRenderPageEx(doc.h, 0, &x, &y, nullptr, nullptr, &record), -1);
    const std::vector<std::string> expected{
        "blit 9 0 0 3x2 255,51,153",
        "blit 9 4 5 3x2 255,51,153",
        "erase 9",
        "blit 9 11 22 3x2 255,51,153",
        "erase 9",
        "blit 9 11 22 150x150 255,51,153",
    };
    EXPECT_EQ(Recorder::Calls(), expected);
    rasDeleteRasterizer(&ras);
}

}  // namespace
