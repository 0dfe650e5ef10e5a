// pdfRenderAnnotOrField: the page area under an annotation or a field at
// 150 dpi, its size, the bytes of the pixel formats on a white and a black
// area, the record, the buffer kept per thread, and the refusals.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "support/doc_fixture.h"
#include "support/last_message.h"
#include "zorva.h"

namespace {

using testsupport::LastMessage;
using testsupport::PdfHandle;
using testsupport::Start;

// A 600 x 300 page, black on its left half, and what lies on it.
struct Scene {
    PdfHandle doc{Start::kDocument};
    int32_t onBlack = 0;  // link of 72 x 36 at (100, 100)
    int32_t onWhite = 0;  // link of 72 x 36 at (400, 100)
    int32_t thin = 0;     // link of 0.4 x 36 at (450, 150)
    int32_t field = 0;    // text field of 48 x 24 at (400, 200)

    Scene() {
        pdfSetPageCoords(doc.h, ZORVA_COORDS_BOTTOM_UP);
        EXPECT_EQ(pdfAppend(doc.h), -1);
        EXPECT_EQ(pdfSetPageWidth(doc.h, 600), -1);
        EXPECT_EQ(pdfSetPageHeight(doc.h, 300), -1);
        const std::string content = "0 g 0 0 300 300 re f";
        EXPECT_EQ(pdfSetContent(doc.h, reinterpret_cast<const uint8_t*>(content.data()),
                                static_cast<uint32_t>(content.size())),
                  -1);
        onBlack = pdfWebLinkA(doc.h, "https://example.org/a", 100, 100, 72, 36);
        onWhite = pdfWebLinkA(doc.h, "https://example.org/b", 400, 100, 72, 36);
        thin = pdfWebLinkA(doc.h, "https://example.org/c", 450, 150, 0.4, 36);
        field = pdfCreateTextField(doc.h, "name", 0, 0, 0, 400, 200, 48, 24);
        EXPECT_EQ(pdfEndPage(doc.h), -1);
    }
};

ZorvaAnnotBitmap Fresh() {
    ZorvaAnnotBitmap r;
    std::memset(&r, 0xA5, sizeof r);
    return r;
}

std::vector<uint8_t> Bytes(const ZorvaAnnotBitmap& r) { return {r.buffer, r.buffer + r.bufSize}; }

// Sizes follow the rectangle at 150 dpi, rounded, at least 1 pixel; a
// handle that names nothing gives the whole page.
TEST(RenderAnnotOrField, PixelSizeFollowsTheRectangle) {
    Scene s;
    ASSERT_GT(s.onBlack, 0);
    ASSERT_GT(s.thin, 0);
    ASSERT_GT(s.field, 0);
    struct Case {
        const char* what;
        uint32_t handle;
        int32_t isAnnot;
        int32_t width, height;  // 150 / 72 pixels per point
    };
    const Case cases[] = {
        {"annotation of 72 x 36 points", static_cast<uint32_t>(s.onBlack), 1, 150, 75},
        {"annotation 0.4 points wide", static_cast<uint32_t>(s.thin), 1, 1, 75},
        {"field of 48 x 24 points", static_cast<uint32_t>(s.field), 0, 100, 50},
        {"unknown annotation: the whole 600 x 300 page", 9999, 1, 1250, 625},
        {"unknown field: the whole page", 9999, 0, 1250, 625},
    };
    for (const Case& c : cases) {
        ZorvaAnnotBitmap r = Fresh();
        ASSERT_EQ(pdfRenderAnnotOrField(s.doc.h, c.handle, c.isAnnot, 0, 0, 0, 2, 0, &r), -1) << c.what;
        EXPECT_EQ(r.structSize, 40) << c.what;
        EXPECT_EQ(r.width, c.width) << c.what;
        EXPECT_EQ(r.height, c.height) << c.what;
        EXPECT_EQ(r.scanLineSize, c.width * 3) << c.what;
        EXPECT_EQ(r.bufSize, c.width * 3 * c.height) << c.what;
        EXPECT_EQ(r.zero20, 0) << c.what;
        EXPECT_EQ(r.zero24, 0) << c.what;
        EXPECT_EQ(static_cast<uint32_t>(r.reserved4), 0xA5A5A5A5u) << c.what << ": bytes 4 to 7 not written";
    }
}

// Every row of a 150-pixel area in each format, on white and on black: the
// bytes the layout table gives for a white (255, 255, 255) and a black
// (0, 0, 0) pixel.
TEST(RenderAnnotOrField, FormatBytesOnWhiteAndBlack) {
    Scene s;
    struct Case {
        int32_t format;
        bool black;
        std::vector<uint8_t> row;  // one whole row for format 0, else one pixel
    };
    std::vector<uint8_t> bitsWhite(19, 0), bitsBlack(19, 0xFF);
    bitsBlack[18] = 0xFC;  // 150 = 18 x 8 + 6: the last two bits stay 0
    const Case cases[] = {
        {0, false, bitsWhite},
        {0, true, bitsBlack},
        {1, false, {255}},
        {1, true, {0}},
        {2, false, {255, 255, 255}},
        {2, true, {0, 0, 0}},
        {5, true, {0, 0, 0, 255}},
        {8, false, {255, 255}},
        {8, true, {0, 255}},
        {9, true, {0, 0, 0, 255}},
        {10, false, {0, 0, 0, 0, 255}},
        {11, true, {0, 0, 0}},
        {-1, false, {255, 255, 255}},
    };
    for (const Case& c : cases) {
        const std::string what = "format " + std::to_string(c.format) + (c.black ? " on black" : " on white");
        ZorvaAnnotBitmap r = Fresh();
        const uint32_t handle = static_cast<uint32_t>(c.black ? s.onBlack : s.onWhite);
        ASSERT_EQ(pdfRenderAnnotOrField(s.doc.h, handle, 1, 0, 0, 0, c.format, 0, &r), -1) << what;
        ASSERT_EQ(r.width, 150) << what;
        ASSERT_EQ(r.height, 75) << what;
        const int32_t row = c.format == 0 ? 19 : 150 * static_cast<int32_t>(c.row.size());
        EXPECT_EQ(r.scanLineSize, row) << what;
        ASSERT_EQ(r.bufSize, row * 75) << what;
        const std::vector<uint8_t> bytes = Bytes(r);
        size_t wrong = 0;
        for (size_t i = 0; i < bytes.size(); ++i) wrong += bytes[i] != c.row[i % c.row.size()];
        EXPECT_EQ(wrong, 0u) << what;
    }
}

// The named formats on a page painted red (255, 0, 0): the channel order,
// grey 0.299 R + 0.587 G + 0.114 B = 76 (dark, so the bit is set), and
// C = 0, M = Y = 255, K = 255 - max(R, G, B) = 0.
TEST(RenderAnnotOrField, NamedFormatsOrderTheChannelsOfRed) {
    PdfHandle doc{Start::kDocument};
    ASSERT_EQ(pdfAppend(doc.h), -1);
    pdfSetPageWidth(doc.h, 600);
    pdfSetPageHeight(doc.h, 300);
    const std::string content = "1 0 0 rg -10 -10 620 320 re f";
    ASSERT_EQ(pdfSetContent(doc.h, reinterpret_cast<const uint8_t*>(content.data()),
                            static_cast<uint32_t>(content.size())),
              -1);
    ASSERT_EQ(pdfEndPage(doc.h), -1);
    std::vector<uint8_t> bits(157, 0xFF);  // 1250 pixels: 156 bytes and 2 bits
    bits.back() = 0xC0;
    const struct {
        int32_t format;
        std::vector<uint8_t> row;  // one whole row for the bilevel format, else one pixel
    } cases[] = {
        {ZORVA_PIXFMT_BILEVEL, bits},
        {ZORVA_PIXFMT_GREY, {76}},
        {ZORVA_PIXFMT_RGB, {255, 0, 0}},
        {ZORVA_PIXFMT_BGR, {0, 0, 255}},
        {ZORVA_PIXFMT_RGBA, {255, 0, 0, 255}},
        {ZORVA_PIXFMT_BGRA, {0, 0, 255, 255}},
        {ZORVA_PIXFMT_ARGB, {255, 255, 0, 0}},
        {ZORVA_PIXFMT_ABGR, {255, 0, 0, 255}},
        {ZORVA_PIXFMT_GREY_ALPHA, {76, 255}},
        {ZORVA_PIXFMT_CMYK, {0, 255, 255, 0}},
        {ZORVA_PIXFMT_CMYKA, {0, 255, 255, 0, 255}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("format " + std::to_string(c.format));
        ZorvaAnnotBitmap r = Fresh();
        // A handle that names nothing gives the whole page: 1250 x 625 pixels.
        ASSERT_EQ(pdfRenderAnnotOrField(doc.h, 9999, 1, 0, 0, 0, c.format, 0, &r), -1);
        ASSERT_EQ(r.width, 1250);
        const int32_t row = c.format == ZORVA_PIXFMT_BILEVEL ? 157 : 1250 * static_cast<int32_t>(c.row.size());
        EXPECT_EQ(r.scanLineSize, row);
        ASSERT_EQ(r.bufSize, row * r.height);
        const std::vector<uint8_t> bytes = Bytes(r);
        size_t wrong = 0;
        for (size_t i = 0; i < bytes.size(); ++i) wrong += bytes[i] != c.row[i % c.row.size()];
        EXPECT_EQ(wrong, 0u);
    }
}

// The buffer belongs to the calling thread: a call on another thread
// leaves this thread's pixels as they were.
TEST(RenderAnnotOrField, BufferPerThread) {
    Scene s;
    ZorvaAnnotBitmap mine = Fresh();
    ASSERT_EQ(pdfRenderAnnotOrField(s.doc.h, static_cast<uint32_t>(s.onBlack), 1, 0, 0, 0, 2, 0, &mine), -1);
    bool otherWhite = false;
    std::thread other([&] {
        ZorvaAnnotBitmap theirs = Fresh();
        if (pdfRenderAnnotOrField(s.doc.h, static_cast<uint32_t>(s.onWhite), 1, 0, 0, 0, 2, 0, &theirs) != -1)
            return;
        const std::vector<uint8_t> bytes = Bytes(theirs);
        otherWhite = theirs.buffer != mine.buffer && bytes == std::vector<uint8_t>(bytes.size(), 255);
    });
    other.join();
    EXPECT_TRUE(otherWhite);
    EXPECT_EQ(Bytes(mine), std::vector<uint8_t>(static_cast<size_t>(mine.bufSize), 0));
}

TEST(RenderAnnotOrField, Refusals) {
    Scene s;
    PdfHandle empty(Start::kDocument);
    ZorvaAnnotBitmap r = Fresh();
    const ZorvaAnnotBitmap before = r;
    EXPECT_EQ(pdfRenderAnnotOrField(empty.h, 1, 1, 0, 0, 0, 2, 0, &r), 0);
    EXPECT_EQ(LastMessage(empty.h), "RenderAnnotOrField: The document has no page!");
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0) << "the record stays as it was";
    EXPECT_EQ(pdfRenderAnnotOrField(s.doc.h, static_cast<uint32_t>(s.onBlack), 1, 0, 0, 0, 2, 0, nullptr), 0);
    EXPECT_EQ(LastMessage(s.doc.h), "RenderAnnotOrField: The record must not be null!");
    EXPECT_EQ(pdfRenderAnnotOrField(nullptr, 1, 1, 0, 0, 0, 2, 0, &r), 0);
    EXPECT_EQ(std::memcmp(&r, &before, sizeof r), 0);
}

}  // namespace
