#pragma once

// Steps of the loading front end that live in files of their own. Only the
// front end calls them; they are declared here so that tests can reach the
// parts no public format reaches yet.

#include <cstddef>
#include <cstdint>
#include <string>

#include "images/image_loader.h"

namespace zorva {

// A Windows bitmap: "BM" and at least 54 bytes. Fills image with 8-bit RGB.
bool LoadBmp(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image);

// What the frame header of a JPEG kept as is says.
struct JpegFrameInfo {
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 0;
    int32_t bitsPerComponent = 0;
    bool adobeCmyk = false;  // an Adobe segment before a 4-component frame
};

// Walks the markers of a JPEG file once: a frame header with a size and
// components, well-formed quantisation and Huffman tables, and scans naming
// frame components whose tables came before them, each followed by
// entropy-coded data. Returns null when a reader can take the file, else
// why not; frame holds what the frame header said.
const char* CheckJpegMarkers(const uint8_t* bytes, size_t length, JpegFrameInfo& frame);

// Why the loader refused the file at path when it is a JPEG: the marker
// walk's reason. Empty for other files and for files that cannot be read.
std::string JpegFileRefusal(const std::string& path);

// Brings JPEG 2000 decoder samples to what a loaded image holds: one byte
// per sample up to 8 bits, otherwise two bytes, high byte first, scaled up
// to use all 16 bits. False when samples do not hold exactly `count` samples
// of the size the depth implies, or the depth is below 1.
bool WidenJ2KSamples(std::string& samples, size_t count, int32_t depth, int32_t& bitsPerComponent);

}  // namespace zorva
