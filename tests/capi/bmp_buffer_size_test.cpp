// pdfInsertBMPFromBuffer gets no length from the host, only the BMP's own
// size field: the export trusts it only as far as the header agrees, so a
// lying field is refused before a pixel is read. Each buffer is allocated
// at exactly the bytes it holds, so a read past it shows under ASan.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "zorva.h"

namespace {

using testsupport::ExpectOnlyReport;
using testsupport::PageTest;

constexpr int32_t kFileClass = 0x40000000;

void PutLe(std::vector<uint8_t>& s, size_t at, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A 24-bit bottom-up BMP header of w x h pixels followed by heldRows rows
// of pixels (fewer than h makes a buffer shorter than the header claims),
// then trailer bytes; sizeField is written as the file size.
std::vector<uint8_t> Bmp24(int w, int h, int heldRows, uint32_t sizeField, size_t trailer = 0) {
    const size_t row = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> s(54 + row * heldRows + trailer, 0);
    s[0] = 'B';
    s[1] = 'M';
    PutLe(s, 2, sizeField, 4);
    PutLe(s, 10, 54, 4);
    PutLe(s, 14, 40, 4);
    PutLe(s, 18, static_cast<uint32_t>(w), 4);
    PutLe(s, 22, static_cast<uint32_t>(h), 4);
    PutLe(s, 26, 1, 2);
    PutLe(s, 28, 24, 2);
    for (size_t i = 54; i < 54 + row * heldRows; ++i) s[i] = static_cast<uint8_t>(i * 7);
    return s;
}

uint32_t NeededBytes(int w, int h) { return 54 + (static_cast<uint32_t>(w) * 3 + 3) / 4 * 4 * h; }

class BmpBufferSize : public PageTest {};

TEST_F(BmpBufferSize, RefusesASizeFieldTheHeaderDoesNotBackBeforeReadingPixels) {
    const std::string mismatch = "InsertBMPFromBuffer: The BMP file size field does not match its header!";
    struct Case {
        const char* name;
        std::vector<uint8_t> bmp;
        std::string message;
    };
    const Case cases[] = {
        // 64 x 64 declared, one row held, the field claims 4 GiB.
        {"size field 0xFFFFFFFF", Bmp24(64, 64, 1, 0xFFFFFFFFu),
         "InsertBMPFromBuffer: The BMP file size field exceeds the size limit!"},
        // Within the limit, but the header accounts for far fewer bytes.
        {"size field 200 MB", Bmp24(64, 64, 1, 200000000u), mismatch},
        // The field covers the held row only: the other rows would lie past it.
        {"size field short of the rows", Bmp24(64, 64, 1, NeededBytes(64, 1)), mismatch},
        {"size field one byte short", Bmp24(4, 3, 3, NeededBytes(4, 3) - 1), mismatch},
        {"size field far beyond the rows", Bmp24(4, 3, 3, NeededBytes(4, 3) + 4096, 4096), mismatch},
        {"size field smaller than a header", Bmp24(4, 3, 3, 20),
         "InsertBMPFromBuffer: The BMP file size field is smaller than its header!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdfClearErrorLog(pdf);
        EXPECT_EQ(pdfInsertBMPFromBuffer(pdf, c.bmp.data(), 0, 0, 0, 0), 0);
        ExpectOnlyReport(pdf, c.message, 0, kFileClass);
    }
}

TEST_F(BmpBufferSize, InsertsWhenTheSizeFieldIsRightOrWithinASmallSlack) {
    const struct {
        const char* name;
        std::vector<uint8_t> bmp;
    } cases[] = {
        {"exact", Bmp24(5, 4, 4, NeededBytes(5, 4))},
        {"two padding bytes", Bmp24(5, 4, 4, NeededBytes(5, 4) + 2, 2)},
        {"sixteen padding bytes", Bmp24(5, 4, 4, NeededBytes(5, 4) + 16, 16)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t image = pdfInsertBMPFromBuffer(pdf, c.bmp.data(), 10, 10, 0, 0);
        EXPECT_GT(image, 0) << (pdfGetErrorMessage(pdf) ? pdfGetErrorMessage(pdf) : "");
        EXPECT_EQ(pdfGetImageWidth(pdf, image), 5);
        EXPECT_EQ(pdfGetImageHeight(pdf, image), 4);
    }
}

}  // namespace
