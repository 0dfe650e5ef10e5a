// The rasterizer object through its exports: which bitmaps it takes, the
// byte order of each pixel format, the part of the page it shows, and what
// happens to it when its document goes.

#include "render/assembly/rasterizer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "images/page_render_seam.h"
#include "render/assembly/render_hooks.h"
#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/peak_memory.h"
#include "zorva.h"

using testsupport::LastMessage;

namespace {

using testsupport::PdfHandle;
using testsupport::Start;

// A document with one closed page of w x h points and the given content.
void OnePage(void* pdf, double w, double h, const std::string& content) {
    ASSERT_EQ(pdfAppend(pdf), -1);
    ASSERT_EQ(pdfSetPageWidth(pdf, w), -1);
    ASSERT_EQ(pdfSetPageHeight(pdf, h), -1);
    ASSERT_EQ(pdfSetContent(pdf, reinterpret_cast<const uint8_t*>(content.data()),
                            static_cast<uint32_t>(content.size())),
              -1);
    ASSERT_EQ(pdfEndPage(pdf), -1);
}

// Colour 1 0.2 0.6 gives the bytes 255 51 153 (round(v * 255)).
const char* kFillAll = "1 0.2 0.6 rg\n0 0 100 100 re f\n";

struct Bitmap {
    Bitmap(int32_t w, int32_t h, int32_t bpp, uint8_t fill = 0x5A)
        : width(w), height(h), stride(w * bpp), bytes(static_cast<size_t>(w) * h * bpp, fill) {}
    int32_t width, height, stride;
    std::vector<uint8_t> bytes;
};

// ---- Creation and attachment

// A bitmap is taken only when each side is 1..65535, the buffer is there
// and |stride| holds a row of pixels in its format (every format, not only
// 2 and 3). A refusal says why on the document's channel and leaves the
// host's bytes alone; a failed attach keeps the bitmap the rasterizer had.
TEST(RasterizerBitmaps, RefusedSizesLeaveEverythingAsItWas) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, kFillAll);
    struct Case {
        const char* what;
        int32_t width, height, stride, format;
        bool nullBuffer;
        bool taken;
    };
    const Case cases[] = {
        {"width 0", 0, 4, 12, 2, false, false},
        {"width 65536", 65536, 1, 65536 * 3, 2, false, false},
        {"height 0", 4, 0, 12, 2, false, false},
        {"height 65536", 4, 65536, 12, 2, false, false},
        {"null buffer", 4, 4, 12, 2, true, false},
        {"stride 0", 4, 4, 0, 2, false, false},
        {"format 2, stride 2 x width", 4, 4, 8, 2, false, false},
        {"format 3, stride one byte short", 4, 4, 11, 3, false, false},
        {"format 5, stride 3 x width", 4, 4, 12, 5, false, false},
        {"format 7, negative stride one byte short", 4, 4, -15, 7, false, false},
        {"format 2, stride exactly a row", 4, 4, 12, 2, false, true},
        {"format 6, negative stride of a row", 4, 4, -16, 6, false, true},
        {"format 9 (no format), stride of 3 bytes a pixel", 4, 4, 12, 9, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> host(64 * 4, 0x5A);
        pdfClearErrorLog(doc.h);
        void* ras = rasCreateRasterizer(doc.h, 0, c.nullBuffer ? nullptr : host.data(), c.width, c.height,
                                        c.stride, c.format);
        EXPECT_EQ(ras != nullptr, c.taken);
        if (!ras) {
            EXPECT_EQ(LastMessage(doc.h),
                      c.nullBuffer
                          ? "CreateRasterizer: The bitmap buffer must not be null!"
                          : "CreateRasterizer: The bitmap needs 1 to 65535 pixels on each side and a "
                            "stride of at least one row!");
            EXPECT_EQ(host, std::vector<uint8_t>(64 * 4, 0x5A));
        }
        rasDeleteRasterizer(&ras);
    }

    // Attaching: the same checks; a refusal keeps the old bitmap, which the
    // next render still fills.
    Bitmap first(4, 4, 3);
    void* ras = rasCreateRasterizer(doc.h, 0, first.bytes.data(), 4, 4, first.stride, 2);
    ASSERT_NE(ras, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(first.bytes.begin(), first.bytes.begin() + 3),
              (std::vector<uint8_t>{255, 51, 153}));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("attach: ") + c.what);
        if (c.format != 2) continue;
        std::vector<uint8_t> other(64 * 4, 0x5A);
        const int32_t result =
            rasAttachImageBuffer(ras, 0, c.nullBuffer ? nullptr : other.data(), c.width, c.height, c.stride);
        if (c.taken) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(other[0], 255);
            // Put the first bitmap back for the next case.
            ASSERT_EQ(rasAttachImageBuffer(ras, 0, first.bytes.data(), 4, 4, first.stride), -1);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(other, std::vector<uint8_t>(64 * 4, 0x5A));
        }
    }
    std::fill(first.bytes.begin(), first.bytes.end(), 0);
    ASSERT_EQ(rasResizeBitmap(ras, 0, 4, 4), -1);
    EXPECT_EQ(first.bytes[0], 255) << "the kept bitmap is the one rendered into";
    // A host buffer grows only within the bytes it was attached with.
    EXPECT_EQ(rasResizeBitmap(ras, 0, 5, 4), 0);
    EXPECT_EQ(rasResizeBitmap(ras, 0, 2, 8), -1);
    rasDeleteRasterizer(&ras);
    EXPECT_EQ(ras, nullptr);
}

// Each format puts red, green, blue and the 255 filler in its own order;
// rows of a negative stride run bottom-up. The page is 255 51 153 above
// and 0 0 255 below its middle.
TEST(RasterizerBitmaps, EachFormatWritesItsByteOrder) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, "1 0.2 0.6 rg\n0 50 100 50 re f\n0 0 1 rg\n0 0 100 50 re f\n");
    struct Case {
        int32_t format;
        std::vector<uint8_t> top, bottom;
    };
    const Case cases[] = {
        {2, {255, 51, 153}, {0, 0, 255}},           {3, {153, 51, 255}, {255, 0, 0}},
        {4, {255, 51, 153, 255}, {0, 0, 255, 255}}, {5, {153, 51, 255, 255}, {255, 0, 0, 255}},
        {6, {255, 255, 51, 153}, {255, 0, 0, 255}}, {7, {255, 153, 51, 255}, {255, 255, 0, 0}},
    };
    for (const Case& c : cases) {
        for (const int sign : {1, -1}) {
            SCOPED_TRACE("format " + std::to_string(c.format) + (sign < 0 ? " bottom-up" : " top-down"));
            const size_t bpp = c.top.size();
            // Rows with 2 bytes of padding, which stay the host's.
            const int32_t stride = static_cast<int32_t>(10 * bpp + 2);
            std::vector<uint8_t> host(static_cast<size_t>(stride) * 10, 0x5A);
            void* ras = rasCreateRasterizer(doc.h, 0, host.data(), 10, 10, sign * stride, c.format);
            ASSERT_NE(ras, nullptr);
            const auto row = [&](int y) {
                return host.data() + static_cast<size_t>(sign > 0 ? y : 9 - y) * stride;
            };
            EXPECT_EQ(std::vector<uint8_t>(row(1) + 4 * bpp, row(1) + 5 * bpp), c.top);
            EXPECT_EQ(std::vector<uint8_t>(row(8) + 4 * bpp, row(8) + 5 * bpp), c.bottom);
            EXPECT_EQ(row(0)[10 * bpp], 0x5A);
            EXPECT_EQ(row(9)[10 * bpp + 1], 0x5A);
            rasDeleteRasterizer(&ras);
        }
    }
}

// A rasterizer of its own: width x height x (4 for formats 4 to 7, else 3),
// top-down; a resize makes it anew at the new size.
TEST(RasterizerBitmaps, OwnBitmapFollowsResizes) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, kFillAll);
    void* ras = rasCreateRasterizerEx(doc.h, 0, 100, 100, 5);
    ASSERT_NE(ras, nullptr);
    ASSERT_NE(zorva::FindRasterizer(ras), nullptr);
    EXPECT_EQ(zorva::FindRasterizer(ras)->ownBits.size(), 40000u);
    zorva::RasterizerPixels pixels;
    ASSERT_TRUE(zorva::ResolveRasterizer(ras, pixels));
    EXPECT_EQ(pixels.width, 100);
    EXPECT_EQ(pixels.height, 100);
    EXPECT_EQ(pixels.stride, 300) << "handed out as packed RGB";
    EXPECT_EQ(std::vector<uint8_t>(pixels.buffer, pixels.buffer + 3), (std::vector<uint8_t>{255, 51, 153}));
    EXPECT_EQ(rasResizeBitmap(ras, 0, 30, 20), -1);
    ASSERT_TRUE(zorva::ResolveRasterizer(ras, pixels));
    EXPECT_EQ(pixels.width, 30);
    EXPECT_EQ(pixels.height, 20);
    EXPECT_EQ(rasResizeBitmap(ras, 0, 0, 20), 0);
    EXPECT_EQ(rasCreateRasterizerEx(doc.h, 0, 65536, 1, 2), nullptr);
    rasDeleteRasterizer(&ras);
}

// ---- What a render shows

// Whether a bitmap of host bytes (format 2, packed) is every pixel this colour.
bool AllPixels(const std::vector<uint8_t>& rgb, uint8_t r, uint8_t g, uint8_t b) {
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        if (rgb[i] != r || rgb[i + 1] != g || rgb[i + 2] != b) return false;
    return true;
}

// screenRes 72 draws the page's top-left part at 1 pixel a point: a
// 612 x 792 page with a blue 300 x 300 square in its top-left corner on red
// fills a 300 x 300 bitmap with blue; the whole page squeezed into it
// (screenRes 0) is mostly red. A bitmap larger than the page at 72 dpi
// stays white beyond it.
TEST(RasterizerRender, ScreenResShowsTheTopLeftPart) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 612, 792, "1 0 0 rg\n0 0 612 792 re f\n0 0 1 rg\n0 492 300 300 re f\n");
    Bitmap bm(300, 300, 3);
    void* ras = rasCreateRasterizer(doc.h, 0, bm.bytes.data(), 300, 300, bm.stride, 2);
    ASSERT_NE(ras, nullptr);
    EXPECT_FALSE(AllPixels(bm.bytes, 0, 0, 255));
    EXPECT_EQ(bm.bytes[(299 * 300 + 299) * 3], 255) << "the bottom-right is red";
    rasSetScreenRes(ras, 72);
    ASSERT_EQ(rasResizeBitmap(ras, 0, 300, 300), -1);
    EXPECT_TRUE(AllPixels(bm.bytes, 0, 0, 255));

    Bitmap big(700, 900, 3);
    ASSERT_EQ(rasAttachImageBuffer(ras, 0, big.bytes.data(), 700, 900, big.stride), -1);
    const auto at = [&](int x, int y) {
        const uint8_t* p = big.bytes.data() + (static_cast<size_t>(y) * 700 + x) * 3;
        return std::vector<uint8_t>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(10, 10), (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(at(600, 780), (std::vector<uint8_t>{255, 0, 0}));
    EXPECT_EQ(at(650, 10), (std::vector<uint8_t>{255, 255, 255}));
    EXPECT_EQ(at(10, 850), (std::vector<uint8_t>{255, 255, 255}));
    rasDeleteRasterizer(&ras);
}

// A whole-page render shows what a reader shows: the content of a layer
// that the default configuration hides is left out, the visible layer's is
// drawn.
TEST(RasterizerRender, HiddenLayerIsNotDrawn) {
    PdfHandle doc(Start::kDocument);
    const int32_t shown = pdfCreateOCGA(doc.h, "Shown", nullptr, 1);
    const int32_t hidden = pdfCreateOCGA(doc.h, "Hidden", nullptr, 0);
    ASSERT_GT(shown, 0);
    ASSERT_GT(hidden, 0);
    ASSERT_EQ(pdfAppend(doc.h), -1);
    ASSERT_EQ(pdfSetPageWidth(doc.h, 100), -1);
    ASSERT_EQ(pdfSetPageHeight(doc.h, 100), -1);
    ASSERT_NE(pdfBeginLayer(doc.h, shown), 0);
    ASSERT_EQ(pdfSetFillColor(doc.h, 0xFF0000), -1);  // blue
    ASSERT_EQ(pdfRectangle(doc.h, 0, 0, 0, 50, 100), -1);
    ASSERT_NE(pdfEndLayer(doc.h), 0);
    ASSERT_NE(pdfBeginLayer(doc.h, hidden), 0);
    ASSERT_EQ(pdfSetFillColor(doc.h, 0x00FF00), -1);  // green
    ASSERT_EQ(pdfRectangle(doc.h, 0, 50, 0, 50, 100), -1);
    ASSERT_NE(pdfEndLayer(doc.h), 0);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    Bitmap bm(4, 4, 3);
    void* ras = rasCreateRasterizer(doc.h, 0, bm.bytes.data(), 4, 4, bm.stride, 2);
    ASSERT_NE(ras, nullptr);
    EXPECT_EQ(std::vector<uint8_t>(bm.bytes.begin(), bm.bytes.begin() + 3),
              (std::vector<uint8_t>{0, 0, 255}));
    EXPECT_EQ(std::vector<uint8_t>(bm.bytes.begin() + 9, bm.bytes.begin() + 12),
              (std::vector<uint8_t>{255, 255, 255}));
    rasDeleteRasterizer(&ras);
}

// rasAbort: the next render leaves white, the one after draws again. The
// current page is the one rendered; -1 renders page 1.
TEST(RasterizerRender, AbortGivesOneWhiteRender) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, kFillAll);
    OnePage(doc.h, 100, 100, "0 1 0 rg\n0 0 100 100 re f\n");
    ASSERT_EQ(pdfEditPage(doc.h, 2), -1);
    Bitmap bm(8, 8, 3);
    void* ras = rasCreateRasterizer(doc.h, 0, bm.bytes.data(), 8, 8, bm.stride, 2);
    ASSERT_NE(ras, nullptr);
    EXPECT_TRUE(AllPixels(bm.bytes, 0, 255, 0)) << "the open page 2";
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    rasAbort(ras);
    ASSERT_EQ(rasResizeBitmap(ras, 0, 8, 8), -1);
    EXPECT_TRUE(AllPixels(bm.bytes, 255, 255, 255));
    ASSERT_EQ(rasResizeBitmap(ras, 0, 8, 8), -1);
    EXPECT_FALSE(AllPixels(bm.bytes, 255, 255, 255));
    rasDeleteRasterizer(&ras);
}

// 7724 x 7724 pixels is past what the renderer takes (3 x 3 samples a
// pixel): the bitmap stays white. At 65535 x 65535 the size check is made in
// 64 bits, so nothing is allocated for the render.
TEST(RasterizerRender, TooLargeRendersStayWhite) {
    zorva::EnsureRenderer();
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, kFillAll);
    void* ras = rasCreateRasterizerEx(doc.h, 0, 7724, 7724, 2);
    ASSERT_NE(ras, nullptr);
    zorva::RasterizerPixels pixels;
    ASSERT_TRUE(zorva::ResolveRasterizer(ras, pixels));
    for (int64_t i : {int64_t{0}, int64_t{7724} * 3862 * 3 + 3 * 3862, int64_t{7724} * 7724 * 3 - 3})
        EXPECT_EQ(pixels.buffer[i], 255) << i;
    rasDeleteRasterizer(&ras);

    // (3 x 65535)^2 sub-pixels wrap to a small number in 32 bits; counted
    // in 64 bits the render is refused before anything is allocated.
    ASSERT_TRUE(testsupport::ResetPeak());
    const long long before = testsupport::StatusBytes("VmHWM");
    zorva::RenderResources none;
    EXPECT_TRUE(zorva::RenderPageToRGB(kFillAll, 100, 100, 65535, 65535, none).empty());
    const long long peak = testsupport::StatusBytes("VmHWM");
    ASSERT_GT(before, 0);
    EXPECT_LT(peak - before, 64LL << 20);
}

// ---- Handles

// Every export of the rasterizer given null, a document or a deleted
// rasterizer answers its failure value and changes nothing; deletion nulls
// the host's variable whatever it held and deletes only rasterizers.
TEST(RasterizerHandles, WrongHandlesGiveTheFailureValue) {
    zorva::EnsureRenderer();
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, kFillAll);
    Bitmap bm(4, 4, 3);
    void* gone = rasCreateRasterizer(doc.h, 0, bm.bytes.data(), 4, 4, bm.stride, 2);
    ASSERT_NE(gone, nullptr);
    void* keep = gone;
    rasDeleteRasterizer(&gone);
    ASSERT_EQ(gone, nullptr);
    std::fill(bm.bytes.begin(), bm.bytes.end(), 0x5A);
    void* const handles[] = {nullptr, doc.h, keep};
    for (void* h : handles) {
        SCOPED_TRACE(h == nullptr ? "null" : h == doc.h ? "document" : "deleted rasterizer");
        EXPECT_EQ(rasAttachImageBuffer(h, 0, bm.bytes.data(), 4, 4, 12), 0);
        EXPECT_EQ(rasResizeBitmap(h, 0, 4, 4), 0);
        rasAbort(h);
        rasRedraw(h, 1, 0, 0);
        rasSetMinLineWidth2(h, 2.0f);
        rasSetScreenRes(h, 72);
        zorva::RasterizerPixels pixels;
        EXPECT_FALSE(zorva::ResolveRasterizer(h, pixels));
        void* var = h;
        rasDeleteRasterizer(&var);
        EXPECT_EQ(var, nullptr);
    }
    rasDeleteRasterizer(nullptr);
    // Creation wants a document: null, a deleted and a live rasterizer are none.
    void* live = rasCreateRasterizerEx(doc.h, 0, 2, 2, 2);
    ASSERT_NE(live, nullptr);
    for (void* h : {static_cast<void*>(nullptr), keep, live}) {
        EXPECT_EQ(rasCreateRasterizer(h, 0, bm.bytes.data(), 4, 4, 12, 2), nullptr);
        EXPECT_EQ(rasCreateRasterizerEx(h, 0, 4, 4, 2), nullptr);
    }
    rasDeleteRasterizer(&live);
    EXPECT_EQ(bm.bytes, std::vector<uint8_t>(4 * 4 * 3, 0x5A));
    EXPECT_EQ(pdfGetPageCount(doc.h), 1) << "the document was not deleted";
}

// The rasterizer finds its document through the handle at each render: once
// the document is deleted a render leaves the bitmap white (and reads no
// freed memory, which the sanitizer build checks).
TEST(RasterizerHandles, DeletedDocumentRendersNothing) {
    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
    OnePage(pdf, 100, 100, kFillAll);
    Bitmap bm(6, 6, 4);
    void* ras = rasCreateRasterizer(pdf, 0, bm.bytes.data(), 6, 6, bm.stride, 4);
    ASSERT_NE(ras, nullptr);
    EXPECT_EQ(bm.bytes[0], 255);
    EXPECT_EQ(bm.bytes[1], 51);
    ASSERT_EQ(pdfDeletePDF(pdf), -1);
    EXPECT_EQ(rasResizeBitmap(ras, 0, 6, 6), -1);
    EXPECT_EQ(bm.bytes, std::vector<uint8_t>(6 * 6 * 4, 255));
    rasDeleteRasterizer(&ras);
}

// The image writer takes a rasterizer's bitmap with its real colours,
// whatever the format: a format-5 bitmap (blue, green, red, 255) becomes a
// TIFF page of the same RGB pixels.
TEST(RasterizerImages, AddRasImageReadsTheBitmapsFormat) {
    testsupport::TempDir dir;
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, "1 0.2 0.6 rg\n0 50 100 50 re f\n0 0 1 rg\n0 0 100 50 re f\n");
    void* ras = rasCreateRasterizerEx(doc.h, 0, 4, 2, 5);
    ASSERT_NE(ras, nullptr);
    const std::string tif = dir.Path("ras.tif");
    ASSERT_EQ(pdfCreateImageA(doc.h, tif.c_str()), -1);
    ASSERT_EQ(pdfAddRasImage(doc.h, ras), -1);
    ASSERT_EQ(pdfCloseImage(doc.h), -1);
    const std::string pil = testsupport::RunPython(
        "import sys\nfrom PIL import Image\nim = Image.open(sys.argv[1])\n"
        "print(im.size[0], im.size[1], im.convert('RGB').tobytes().hex())\n",
        {tif});
    EXPECT_EQ(pil, "4 2 ff3399ff3399ff3399ff33990000ff0000ff0000ff0000ff\n");
    rasDeleteRasterizer(&ras);
}

}  // namespace

namespace {

// The largest bitmap the renderer draws: 7723 x 7723 pixels, 2.1 GB of
// samples, so the suite runs with nothing beside it.
TEST(RasterizerLargestAlone, RendersAt7723) {
    PdfHandle doc(Start::kDocument);
    OnePage(doc.h, 100, 100, kFillAll);
    void* ras = rasCreateRasterizerEx(doc.h, 0, 7723, 7723, 2);
    ASSERT_NE(ras, nullptr);
    zorva::RasterizerPixels pixels;
    ASSERT_TRUE(zorva::ResolveRasterizer(ras, pixels));
    for (int64_t i : {int64_t{0}, int64_t{7723} * 3861 * 3 + 3 * 3861, int64_t{7723} * 7723 * 3 - 3})
        EXPECT_EQ(std::vector<uint8_t>(pixels.buffer + i, pixels.buffer + i + 3),
                  (std::vector<uint8_t>{255, 51, 153}))
            << i;
    rasDeleteRasterizer(&ras);
}

}  // namespace
