#pragma once

// Pixels and files out of a document: pages rendered into RGB buffers and
// BMP files, host frames gathered into a multi-page TIFF (the image
// writer), images of the table written to files, and image files handed to
// the OCR engine. The methods answer true or false; where the caller must
// tell the host why, the reason comes back through `why` or the path's
// `failure`.

#include <cstdint>
#include <string>
#include <vector>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;
struct ImgOutPath;

// The largest side of a rendered page, in pixels.
inline constexpr int32_t kMaxRenderSide = 20000;

// The pixel size of a page of W x H points for a requested size pw x ph
// (0 or less: derived) at dpi (0: 150). False when a side falls outside
// 1..kMaxRenderSide.
bool RenderPixelSize(double pageWidth, double pageHeight, uint32_t dpi, int32_t pixelWidth,
                     int32_t pixelHeight, int32_t& outWidth, int32_t& outHeight);

class ImageOutput final : public DocComponent {
public:
    // One page of the image writer: packed RGB rows from the top.
    struct ImageWriterFrame {
        std::string rgb;
        int32_t width = 0;
        int32_t height = 0;
    };

    explicit ImageOutput(TRuzuvAduDoc& doc);
    // Drops the frames and closes the writer. The last recognised text
    // stays: the host may still hold the pointer it was handed.
    void OnReset() override;

    // ---- Pages to pixels (page numbers from 1)
    bool RenderPageToBMPFile(int32_t page, const ImgOutPath& path, uint32_t dpi, int32_t pixelWidth,
                             int32_t pixelHeight);
    bool RenderPageToRGBBuffer(int32_t page, uint32_t dpi, int32_t pixelWidth, int32_t pixelHeight,
                               std::string& rgb, int32_t& outWidth, int32_t& outHeight,
                               std::string* why = nullptr);

    // ---- The image writer
    bool CreateImageWriter(const std::string& path);
    // Converts one host image to an RGB frame and appends it. Always true:
    // bad arguments and layouts it cannot convert add nothing. stride 0 or
    // less: the rows are packed.
    bool AddImageWriterFrame(const uint8_t* pixels, uint64_t count, int32_t width, int32_t height,
                             int32_t bitsPerPixel, int32_t components, int64_t stride, const uint8_t* palette,
                             int32_t paletteCount, bool invert);
    // Writes every frame as one TIFF page (Deflate) to the writer's path and
    // closes the writer, whatever the outcome. False without frames.
    bool CloseImageWriterToTIFF(std::string* why = nullptr);
    void ResetImageWriter();

    // ---- Images of the table to files
    // The image at 0-based index: a JPEG kept as is byte for byte, grey or
    // RGB samples as BMP. The reason of a failure goes to path.failure.
    bool SaveImageIdxToFile(int32_t index, const ImgOutPath& path);

    // ---- Text recognition with the document's engine setting
    bool OCRImageToText(const std::string& imagePath, const std::string& language,
                        std::string* why = nullptr);
    bool OCRImageToPDF(const std::string& imagePath, const std::string& outputPdf,
                       const std::string& language, std::string* why = nullptr);

    bool imageWriterOpen = false;
    std::string imageWriterPath;
    std::vector<ImageWriterFrame> imageWriterFrames;
    // The text of the last successful recognition.
    std::string ocrText;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva
