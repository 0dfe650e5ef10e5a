#pragma once

// Downsampling on save: which placed JPEGs are shrunk to the document's
// resolution, and the work of shrinking one (decode, box filter, code
// again), which reads only the bytes it is given and so runs on any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zorva {

struct ImageEntry;

struct ShrinkSize {
    int32_t width = 0;
    int32_t height = 0;
};

// The size a save shrinks the entry to at resolution (dots per inch); none
// when the entry is kept as it is: not a plain RGB JPEG, never placed, or
// not more than 5 % larger than needed either way.
std::optional<ShrinkSize> ShrinkOnSaveSize(const ImageEntry& e, int32_t resolution);

// The JPEG file jpeg (of width x height pixels) decoded, box-filtered to
// target and coded again at quality; empty when it is to be kept instead:
// it does not decode to that size, coding fails, or the new file is not
// shorter than size.
std::string ShrinkJpeg(const uint8_t* jpeg, size_t size, int32_t width, int32_t height, ShrinkSize target,
                       int32_t quality);

}  // namespace zorva
