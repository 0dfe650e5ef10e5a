#pragma once

// Pieces of the PNG decoder that tests and the file writers reach directly.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva {

// The chunk checksum: CRC-32 (polynomial 0xEDB88320, reflected) over the
// chunk type and data. Reading never checks it; writers and tests need it.
uint32_t PngCrc32(const uint8_t* bytes, size_t length, uint32_t crc = 0);

// The inflated data of an interlaced image rewritten as a plain one: height
// rows, each a filter byte 0 and width * bytesPerPixel unfiltered bytes.
// Empty when the data are short, a pass row has a filter type above 4, or
// the size is out of range (at most kMaxDecodedPixels pixels).
std::string Adam7Deinterlace(const std::string& inflated, int32_t width, int32_t height,
                             int32_t bytesPerPixel);

}  // namespace zorva
