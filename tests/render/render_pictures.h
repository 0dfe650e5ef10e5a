#pragma once

// The engine's pictures of whole pages through its public exports, for the
// rendering tests: a rasterizer on the document being built, BMP files of
// an import file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace renderpictures {

using testsupport::Picture;

inline uint32_t Le32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

// Uncompressed 24-bit BMP, bottom-up or top-down.
inline bool ReadBmp24(const std::string& path, Picture& pic) {
    const std::string b = testsupport::ReadFile(path);
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return false;
    const uint32_t offset = Le32(b, 10);
    const int32_t w = static_cast<int32_t>(Le32(b, 18));
    const int32_t hRaw = static_cast<int32_t>(Le32(b, 22));
    const int bpp = uint8_t(b[28]) | uint8_t(b[29]) << 8;
    if (w <= 0 || hRaw == 0 || hRaw == INT32_MIN || bpp != 24 || Le32(b, 30) != 0) return false;
    const bool bottomUp = hRaw > 0;
    const int h = bottomUp ? hRaw : -hRaw;
    const uint64_t stride = (uint64_t(w) * 3 + 3) & ~uint64_t(3);
    if (uint64_t(b.size()) < uint64_t(offset) + stride * uint64_t(h)) return false;
    pic.width = w;
    pic.height = h;
    pic.rgb.resize(size_t(w) * size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        const size_t row = offset + size_t(stride) * size_t(bottomUp ? h - 1 - y : y);
        for (int x = 0; x < w; ++x) {
            const size_t s = row + size_t(x) * 3, d = (size_t(y) * size_t(w) + size_t(x)) * 3;
            pic.rgb[d] = uint8_t(b[s + 2]);
            pic.rgb[d + 1] = uint8_t(b[s + 1]);
            pic.rgb[d + 2] = uint8_t(b[s]);
        }
    }
    return true;
}

// The document's current page as a w x h rasterizer in RGB byte order
// (format 2) draws it; empty when the rasterizer cannot be made.
inline Picture RasterizeCurrentPage(void* pdf, int w, int h, uint32_t screenRes = 0) {
    Picture pic;
    std::vector<uint8_t> bits(size_t(w) * size_t(h) * 3, 0);
    auto ras = rasCreateRasterizer(pdf, 0, bits.data(), w, h, w * 3, 2);
    if (!ras) return pic;
    if (screenRes != 0) {
        // The setter applies to the next render: attaching the same buffer renders again.
        rasSetScreenRes(ras, screenRes);
        if (rasAttachImageBuffer(ras, 0, bits.data(), w, h, w * 3) != -1) {
            rasDeleteRasterizer(&ras);
            return pic;
        }
    }
    rasDeleteRasterizer(&ras);
    pic.width = w;
    pic.height = h;
    pic.rgb = std::move(bits);
    return pic;
}

// pdfRenderPDFFileExA of the file opened as import file into a BMP file (a
// page after the first goes to <stem>_<n>.bmp).
inline bool RenderImportFileToBmp(const std::string& pdfPath, const std::string& bmpPath, uint32_t dpi) {
    void* pdf = pdfNewPDF();
    if (!pdf) return false;
    const bool ok = pdfCreateNewPDFA(pdf, "") == -1 && pdfOpenImportFileA(pdf, pdfPath.c_str(), 0, "") == 0 &&
                    pdfRenderPDFFileExA(pdf, bmpPath.c_str(), dpi, 0, 0, 0, 0, 0) == -1;
    pdfDeletePDF(pdf);
    return ok;
}

// Both pictures cut to the area they share from their top-left corner:
// the readers round a page's pixel size each their own way.
inline void CutToCommonArea(Picture& a, Picture& b) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    if (a.width != w || a.height != h) a = testsupport::Crop(a, 0, 0, w, h);
    if (b.width != w || b.height != h) b = testsupport::Crop(b, 0, 0, w, h);
}

// The share of pixels whose channels all lie within 2 levels; 0 for
// pictures of different sizes.
inline double ShareWithin2(const Picture& a, const Picture& b) {
    if (a.width != b.width || a.height != b.height || a.rgb.empty()) return 0;
    size_t close = 0;
    const size_t n = a.rgb.size() / 3;
    for (size_t i = 0; i < n; ++i) {
        bool ok = true;
        for (size_t c = 0; c < 3; ++c) ok = ok && std::abs(int(a.rgb[i * 3 + c]) - int(b.rgb[i * 3 + c])) <= 2;
        close += ok;
    }
    return double(close) / double(n);
}

}  // namespace renderpictures
