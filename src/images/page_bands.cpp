/*
 * Splits a large page picture into horizontal strips, renders them one after another and joins
 * them into one RGB buffer. PageBands only computes the geometry; RenderPageInBands follows it,
 * calling RenderPageToRGB once per strip with the same content and resource bundle. The strips
 * cover all rows from the top without gap or overlap, so each can be copied to its own row offset.
 */
#include "images/page_bands.h"

#include <algorithm>
#include <cstring>

namespace zorva {

std::vector<PageBand> PageBands(const RenderView& view, double pageWidth, double pageHeight,
                                int32_t pixelWidth, int32_t pixelHeight, uint64_t bandPixels) {
    std::vector<PageBand> bands;
    if (pixelWidth <= 0 || pixelHeight <= 0) return bands;
    const uint64_t w = static_cast<uint64_t>(pixelWidth);
    const uint64_t h = static_cast<uint64_t>(pixelHeight);
    if (w * h <= bandPixels) {
        bands.push_back({0, pixelHeight, view});
        return bands;
    }
    RenderView whole = view;
    if (!(view.width > 0 && view.height > 0)) whole = RenderView{0, 0, pageWidth, pageHeight};
    // At 20,000 pixels wide and 16,777,216 per band this gives 838 rows; a height of 20,000 then
    // takes 24 bands, the last of 726 rows. The lower bound of 1 keeps the loop advancing when a
    // single row exceeds bandPixels.
    const int32_t rows = static_cast<int32_t>(std::clamp<uint64_t>(bandPixels / w, 1, h));
    const double rowHeight = whole.height / pixelHeight;
    for (int32_t top = 0; top < pixelHeight; top += rows) {
        const int32_t height = std::min(rows, pixelHeight - top);
        PageBand band{top, height, whole};
        // Rows count from the top, page space from the bottom; the strip's
        // edges are the picture's row edges, so each band's sample points
        // are the whole picture's.
        band.view.y = whole.y + (pixelHeight - top - height) * rowHeight;
        band.view.height = height * rowHeight;
        bands.push_back(band);
    }
    return bands;
}

std::string RenderPageInBands(const std::string& content, double pageWidth, double pageHeight,
                              int32_t pixelWidth, int32_t pixelHeight, RenderResources& bundle,
                              const RenderView& view, uint64_t bandPixels) {
    const std::vector<PageBand> bands =
        PageBands(view, pageWidth, pageHeight, pixelWidth, pixelHeight, bandPixels);
    if (bands.empty()) return {};
    if (bands.size() == 1)
        return RenderPageToRGB(content, pageWidth, pageHeight, pixelWidth, pixelHeight, bundle, view);
    // Sides are at most 2^31 - 1 each, so the byte count fits 64 bits.
    const uint64_t rowBytes = uint64_t{3} * static_cast<uint64_t>(pixelWidth);
    std::string picture(rowBytes * static_cast<uint64_t>(pixelHeight), '\0');
    for (const PageBand& band : bands) {
        const std::string strip =
            RenderPageToRGB(content, pageWidth, pageHeight, pixelWidth, band.height, bundle, band.view);
        const uint64_t bytes = rowBytes * static_cast<uint64_t>(band.height);
        // One short strip discards the whole picture, so callers never get one with blank rows.
        if (strip.size() < bytes) return {};
        std::memcpy(picture.data() + rowBytes * static_cast<uint64_t>(band.top), strip.data(), bytes);
    }
    return picture;
}

}  // namespace zorva
