#pragma once

// The JPEG decoder one band of rows at a time, for callers that look at
// every pixel once and keep less than the whole picture (the downsampling on
// save): for a sequential frame coded in one interleaved scan memory stays at
// one row of MCUs; progressive frames and frames whose components come in
// separate scans keep their coefficients (2 bytes a sample) until the last
// scan, then hand over their rows the same way.

#include <cstddef>
#include <cstdint>

namespace zorva {

class JpegBandSink {
public:
    virtual ~JpegBandSink() = default;
    // The frame's size, once the headers are read and before any pixel is
    // decoded; false stops the decoding.
    virtual bool Start(int32_t width, int32_t height) = 0;
    // Rows firstRow to firstRow + rows - 1 as 8-bit RGB, width * 3 bytes
    // each, top to bottom; false stops the decoding.
    virtual bool Rows(int32_t firstRow, int32_t rows, const uint8_t* rgb) = 0;
};

// Decodes what DecodeImageRGB decodes, to the same samples (CMYK turned into
// RGB the same way), handing them to sink band by band. Unlike
// DecodeImageRGB it does not make up pixels: when the entropy-coded data run
// out before the last row (or a restart marker is missing, or a progressive
// file ends before its end-of-image marker), it stops there and fails, so a
// short file never costs work in proportion to the size its header
// declares. False as well for what DecodeImageRGB refuses and when the sink
// stops.
bool DecodeJpegBands(const uint8_t* data, size_t size, JpegBandSink& sink);

}  // namespace zorva
