#pragma once

// Pictures of whole pages for the rendering tests: the engine's through
// its public exports (a rasterizer on the document being built, BMP files
// of an import file, image files of a page), and the reference readers'
// pictures of the same file.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace renderpictures {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;  // 3 bytes a pixel, rows from the top
};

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
    pic.w = w;
    pic.h = h;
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

// Binary PPM (P6, maxval 255).
inline bool ReadPpm(const std::string& path, Picture& pic) {
    const std::string ppm = testsupport::ReadFile(path);
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    in >> magic >> pic.w >> pic.h >> maxval;
    in.get();
    if (!in || magic != "P6" || maxval != 255 || pic.w <= 0 || pic.h <= 0) return false;
    const size_t offset = static_cast<size_t>(in.tellg());
    const size_t n = size_t(pic.w) * size_t(pic.h) * 3;
    if (ppm.size() < offset + n) return false;
    pic.rgb.assign(ppm.begin() + std::ptrdiff_t(offset), ppm.begin() + std::ptrdiff_t(offset + n));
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
    pic.w = w;
    pic.h = h;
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

// `mutool draw` of one page (from 1) as RGB; noIcc for device colours.
inline bool MutoolDraw(const std::string& pdfPath, int page, int dpi, bool noIcc, Picture& pic) {
    testsupport::TempDir dir;
    const std::string out = dir.Path("page.ppm");
    std::vector<std::string> argv = {"mutool", "draw", "-q", "-r", std::to_string(dpi), "-c", "rgb", "-o", out};
    if (noIcc) argv.insert(argv.begin() + 3, "-N");
    argv.push_back(pdfPath);
    argv.push_back(std::to_string(page));
    return testsupport::RunTool(argv).status == 0 && ReadPpm(out, pic);
}

inline bool Pdftoppm(const std::string& pdfPath, int page, int dpi, Picture& pic) {
    std::vector<testsupport::Rgb> px;
    if (!testsupport::RenderPage(pdfPath, page, dpi, pic.w, pic.h, px)) return false;
    pic.rgb.resize(px.size() * 3);
    for (size_t i = 0; i < px.size(); ++i) {
        pic.rgb[i * 3] = uint8_t(px[i].r);
        pic.rgb[i * 3 + 1] = uint8_t(px[i].g);
        pic.rgb[i * 3 + 2] = uint8_t(px[i].b);
    }
    return true;
}

// PSNR over the area both pictures cover from their top-left corner (the
// readers round the page size each their own way), capped at 40 dB; 0
// when either is empty.
inline double Psnr(const Picture& a, const Picture& b) {
    const int w = std::min(a.w, b.w), h = std::min(a.h, b.h);
    if (w <= 0 || h <= 0) return 0;
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w * 3; ++x) {
            const double d = double(a.rgb[size_t(y) * size_t(a.w) * 3 + size_t(x)]) -
                             double(b.rgb[size_t(y) * size_t(b.w) * 3 + size_t(x)]);
            sum += d * d;
        }
    const double mse = sum / (double(w) * double(h) * 3);
    return mse <= 0 ? 40.0 : std::min(40.0, 10 * std::log10(255.0 * 255.0 / mse));
}

}  // namespace renderpictures
