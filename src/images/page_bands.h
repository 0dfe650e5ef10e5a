#pragma once

// Large page pictures drawn as horizontal bands: the renderer's surface
// needs 36 bytes per output pixel and refuses pictures past 59,652,323
// pixels, while a page may be asked for at up to 20,000 x 20,000. Each band
// is an ordinary render of a strip of the view, so the bands line up with
// the picture a single render would give.

#include <cstdint>
#include <string>
#include <vector>

#include "images/page_render_seam.h"

namespace zorva {

// Pixels per band for whole-page output: 16 Mi pixels keep a band's surface
// near 600 MB.
inline constexpr uint64_t kPageBandPixels = uint64_t{1} << 24;

// One band: its first row and row count in the whole picture, and the strip
// of the page it shows.
struct PageBand {
    int32_t top = 0;
    int32_t height = 0;
    RenderView view;
};

// The bands of a pixelWidth x pixelHeight picture of view (an empty view is
// the whole page of pageWidth x pageHeight), from the top, each at most
// bandPixels pixels but at least one row. One band (the view unchanged)
// when the picture fits; none for a size without pixels.
std::vector<PageBand> PageBands(const RenderView& view, double pageWidth, double pageHeight,
                                int32_t pixelWidth, int32_t pixelHeight, uint64_t bandPixels);

// The picture RenderPageToRGB would give, rendered band by band when it has
// more than bandPixels pixels; empty when any band fails.
std::string RenderPageInBands(const std::string& content, double pageWidth, double pageHeight,
                              int32_t pixelWidth, int32_t pixelHeight, RenderResources& bundle,
                              const RenderView& view, uint64_t bandPixels = kPageBandPixels);

}  // namespace zorva
