#pragma once

// Pages rendered for the host without a page cache: one page of the
// document into a rasterizer bitmap (with the scale used and a few counts
// of its content), and every page of the open import file into BMP files
// or one multi-page TIFF.

#include <cstdint>
#include <string>
#include <vector>

namespace zorva {

class TRuzuvAduDoc;
struct ImgOutPath;
class RenderBundle;
struct RenderView;

// What the host asks of a page render (its record's inputs).
struct RasterImgRequest {
    uint32_t flags = 0;
    uint32_t scaleMode = 0;
    int32_t clipLeft = 0;
    int32_t clipTop = 0;
    int32_t clipRight = 0;
    int32_t clipBottom = 0;
    double matrix[6] = {1, 0, 0, 1, 0, 0};
};

// What it gets back on success.
struct RasterImgResult {
    double resultMatrix[6] = {0, 0, 0, 0, 0, 0};
    int32_t textBytes = 0;
    int32_t xObjectCount = 0;
    int32_t pathPaintCount = 0;
};

// Record flags that are read.
inline constexpr uint32_t kRasterImgNoWhiteBackground = 0x800;
inline constexpr uint32_t kRasterImgHairlines = 0x8000000;

// Counts of a content stream: string bytes shown by Tj, ', " and TJ; Do
// operators and inline images; path-painting operators (not n).
void CountPageContent(const std::string& content, int32_t& textBytes, int32_t& xObjects, int32_t& pathPaints);

// Renders one page of the document (pagePointer: a page object of its list,
// else the current page, else the last) into a rasterizer's bitmap, or at
// 150 dpi without one, and fills the result. dc 0: no device context.
bool RenderPageABIEquiv(TRuzuvAduDoc& doc, const void* pagePointer, const void* rasterizer,
                        const RasterImgRequest& request, RasterImgResult& result, uint64_t dc, int32_t x,
                        int32_t y, std::string& why);

// Copies packed RGB (top row first) into a rasterizer's bitmap within the
// clip; false for a bitmap that cannot take it.
bool BlitRgbIntoRasterizer(const void* rasterizer, const std::string& rgb, int32_t srcW, int32_t srcH,
                           int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom);

// Renders page index (from 0) of the import file: width or height below 1
// are derived from dpi (0: 150). rgb is emptied first.
bool RenderImportPageToRGB(TRuzuvAduDoc& doc, int32_t index, int32_t& width, int32_t& height, uint32_t dpi,
                           std::string& rgb, std::string& why);

// Renders page index of the import file as RenderImportPageToRGB does and
// writes it to path as a BMP file (8-bit grey when grey), band by band
// from the bottom, so neither the page's picture nor a page-sized surface
// is held; the file is created only once the renderer has drawn the first
// band. The bytes are those WriteBMP24 or WriteBMP8Gray would write of the
// RGB render.
bool RenderImportPageToBMPFile(TRuzuvAduDoc& doc, int32_t index, const ImgOutPath& path, int32_t width,
                               int32_t height, uint32_t dpi, bool grey, std::string& why);

// The picture of content (page W x H points, view as the renderer takes
// it) written to path as a BMP file, band by band from the bottom;
// bandRows 0 lets the page's size choose them. Used by
// RenderImportPageToBMPFile; why tells a failure.
bool WritePageBmpInBands(const std::string& content, double W, double H, int32_t width, int32_t height,
                         const RenderBundle& bundle, const RenderView& view, bool grey, const ImgOutPath& path,
                         int32_t bandRows, std::string& why);

// Every page of the import file to path: a .tif or .tiff path gets one
// multi-page TIFF, any other one BMP file per page (base_2.ext and so on
// after the first).
bool RenderImportPDFBMPEquiv(TRuzuvAduDoc& doc, const ImgOutPath& path, int32_t width, int32_t height,
                             uint32_t dpi, bool grey, bool deflate, std::string& why);

// One grey byte per pixel: RoundHalfEven(0.299 R + 0.587 G + 0.114 B).
std::string RGB24ToGray8(const uint8_t* rgb, int32_t width, int32_t height);

}  // namespace zorva
