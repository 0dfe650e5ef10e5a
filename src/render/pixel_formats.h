#pragma once

// The pixel layouts of host bitmaps (rasterizer bitmaps and tile buffers)
// and the conversions between them and packed RGB. A buffer is addressed
// through its lowest byte; a negative stride stores rows bottom-up.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva {

// Codes 2 (R G B), 3 (B G R), 4 (R G B 255), 5 (B G R 255), 6 (255 R G B)
// and 7 (255 B G R); anything else is no pixel format.
inline bool IsRasPixFormat(int32_t format) { return format >= 2 && format <= 7; }

// Bytes per pixel of a format: 4 for 4 to 7, 3 otherwise.
inline int32_t RasBytesPerPixel(int32_t format) { return format >= 4 && format <= 7 ? 4 : 3; }

// Whether a host bitmap of these values can be addressed at all: width and
// height in 1..65535 and |stride| at least a row of pixels.
bool RasBitmapSizeOk(int64_t width, int64_t height, int64_t stride, int32_t format);

// Bytes a bitmap spans: |stride| x height, in 64 bits.
uint64_t RasBitmapBytes(int64_t height, int64_t stride);

// The first byte of image row y (0 at the top) of a bitmap.
uint8_t* RasRow(uint8_t* bits, int64_t height, int64_t stride, int64_t y);
const uint8_t* RasRow(const uint8_t* bits, int64_t height, int64_t stride, int64_t y);

// Writes count pixels of packed RGB into a row of the format.
void RgbToRasRow(const uint8_t* rgb, uint8_t* row, int64_t count, int32_t format);
// Writes count pixels of a render surface (blue, green, red, and a fourth
// byte that is not read) into a row of the format.
void SurfaceToRasRow(const uint8_t* bgra, uint8_t* row, int64_t count, int32_t format);
// The same bytes without the processor's byte shuffle: what machines
// without it run, kept callable so that both are checked everywhere.
void SurfaceToRasRowWords(const uint8_t* bgra, uint8_t* row, int64_t count, int32_t format);
// Reads count pixels of a row of the format as packed RGB.
void RasRowToRgb(const uint8_t* row, uint8_t* rgb, int64_t count, int32_t format);

// Sets the pixel bytes of every row to 255 (white, alpha 255); bytes past a
// row's pixels stay the host's.
void FillRasWhite(uint8_t* bits, int64_t width, int64_t height, int64_t stride, int32_t format);

// The whole bitmap as packed RGB rows from the top; empty for a format that
// is not one.
std::string RasToPackedRgb(const uint8_t* bits, int64_t width, int64_t height, int64_t stride,
                           int32_t format);

}  // namespace zorva
