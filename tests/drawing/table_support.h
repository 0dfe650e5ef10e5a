#pragma once

// A document written to a file with pages of tables, and the pixels of a
// 24-bit BMP the library renders, for the table tests.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "support/oracle.h"
#include "zorva.h"

namespace tabletest {

// A document that writes to path, first page open, top-down coordinates
// unless asked otherwise.
struct TableDoc {
    explicit TableDoc(const std::string& path, bool topDown = true) : pdf(pdfNewPDF()) {
        pdfCreateNewPDFA(pdf, path.c_str());
        if (topDown) pdfSetPageCoords(pdf, 1);
        pdfAppend(pdf);
    }
    ~TableDoc() { pdfDeletePDF(pdf); }
    TableDoc(const TableDoc&) = delete;
    TableDoc& operator=(const TableDoc&) = delete;
    void Close() {
        pdfEndPage(pdf);
        ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    }
    void* pdf;
};

// The pixels of a bottom-up 24-bit BMP as a top-down picture; empty when
// the bytes are no such file.
inline testsupport::Picture ReadBmp24(const std::string& bytes) {
    testsupport::Picture p;
    auto u32 = [&](size_t at) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[at])) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 1])) << 8) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 2])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24);
    };
    if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return p;
    const uint32_t offset = u32(10);
    const int32_t width = static_cast<int32_t>(u32(18));
    const int32_t height = static_cast<int32_t>(u32(22));
    if (width <= 0 || height == 0 || (static_cast<uint8_t>(bytes[28]) != 24)) return p;
    const int32_t rows = height < 0 ? -height : height;
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
    if (bytes.size() < offset + stride * static_cast<size_t>(rows)) return p;
    p.width = width;
    p.height = rows;
    p.rgb.resize(static_cast<size_t>(width) * static_cast<size_t>(rows) * 3);
    for (int32_t y = 0; y < rows; ++y) {
        const size_t src = offset + stride * static_cast<size_t>(height < 0 ? y : rows - 1 - y);
        for (int32_t x = 0; x < width; ++x) {
            const size_t s = src + static_cast<size_t>(x) * 3;
            const size_t d = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 3;
            p.rgb[d] = static_cast<unsigned char>(bytes[s + 2]);
            p.rgb[d + 1] = static_cast<unsigned char>(bytes[s + 1]);
            p.rgb[d + 2] = static_cast<unsigned char>(bytes[s]);
        }
    }
    return p;
}

struct Rgb3 {
    int r, g, b;
};

inline Rgb3 At(const testsupport::Picture& p, int x, int y) {
    if (x < 0 || y < 0 || x >= p.width || y >= p.height) return {-1, -1, -1};
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(p.width) + static_cast<size_t>(x)) * 3;
    return {p.rgb[i], p.rgb[i + 1], p.rgb[i + 2]};
}

// Page pageNum rendered by the library at 72 dpi (one pixel a point).
inline testsupport::Picture RenderOwn(void* pdf, int pageNum, const std::string& bmpPath) {
    const std::u16string wide(bmpPath.begin(), bmpPath.end());
    if (pdfRenderPageToImageW(pdf, pageNum, reinterpret_cast<const uint16_t*>(wide.c_str()), 72, 0, 0, 0, 0, 0,
                              3) != -1)
        return {};
    return ReadBmp24(testsupport::ReadFile(bmpPath));
}

}  // namespace tabletest
