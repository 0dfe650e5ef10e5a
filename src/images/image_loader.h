#pragma once

// The loading front end: every raster image that enters a document, from a
// file or a host buffer, is recognised by its first bytes and decoded into
// one ZorvaLoadedImage. Loaders never throw for bad data and never read
// outside their buffer; only memory exhaustion propagates.

#include <cstddef>
#include <cstdint>
#include <string>

namespace zorva {

// The largest image any decoder makes, in pixels (width * height computed
// in 64 bits): larger headers are refused before anything is allocated.
// Bitmaps keep their own smaller limit.
inline constexpr uint64_t kMaxDecodedPixels = uint64_t{1} << 28;

struct ZorvaLoadedImage {
    int32_t width = 0;
    int32_t height = 0;
    // 1 grey, 3 RGB, 4 CMYK; for a JPEG kept as is, the frame header's count.
    int32_t components = 0;
    // 8 for decoded images (16 for deep JPEG 2000, 1 for bilevel grey kept
    // packed); the frame's precision for a JPEG kept as is.
    int32_t bitsPerComponent = 0;
    // 0: data holds samples (rows top-down, components interleaved, rows
    // unpadded except one-bit rows, which fill whole bytes, 1 white as PDF
    // reads one-bit grey); 1: data holds a complete JPEG file written unchanged.
    int32_t encoding = 0;
    std::string data;
    bool adobeCmyk = false;  // 4-component JPEG with an Adobe APP14 segment
    std::string alpha;       // width * height bytes, 255 opaque, when hasAlpha
    bool hasAlpha = false;
    float dpiX = 0;  // 0 when the file gives none
    float dpiY = 0;
};

// Decodes one encoded image. pageIndex selects a TIFF page or GIF frame
// (0 or negative: the first). False when the bytes are not a usable image.
bool LoadImageFromBuffer(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image, int32_t pageIndex);
// Reads the whole file (a regular file; path as bytes) and decodes it.
bool LoadImageFile(const std::string& path, ZorvaLoadedImage& image, int32_t pageIndex);
// Gives the sample and alpha storage back; size and format stay.
void FreeLoadedImage(ZorvaLoadedImage& image);

// A JPEG file taken over unchanged: only its frame header is read.
bool LoadJpeg(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image);
// JPEG 2000 codestreams and JP2 files through the JPEG 2000 decoder.
bool LoadJ2K(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image);
bool LoadPng(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image);
bool LoadGif(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image, int32_t pageIndex);
bool LoadTiff(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image, int32_t pageIndex);

// The JPEG 2000 decoder: samples of every component interleaved, one byte
// per sample up to 8 bits, two (high byte first) above. layers 0 = all.
bool J2KDecode(const std::string& input, std::string& output, int32_t& width, int32_t& height,
               int32_t& components, int32_t& bitDepth, int32_t layers);

// A JPEG (sequential or progressive Huffman coding, 8-bit samples) to 8-bit
// RGB; CMYK becomes R = (1 - C)(1 - K) and so on. False for what it cannot
// decode (arithmetic coding, 12-bit samples, lossless frames).
bool DecodeImageRGB(const std::string& jpeg, int32_t& width, int32_t& height, std::string& rgb,
                    const std::string& options);
// The same JPEGs to their own components: 1 grey, 3 RGB (YCbCr converted),
// 4 CMYK (YCCK converted, Adobe's inverted samples turned back, so that 0 is
// no ink), interleaved, rows top-down; subsampled colour is smoothed between
// samples as page readers draw it. On failure all outputs are 0 or empty.
bool DecodeImageNative(const std::string& jpeg, int32_t& width, int32_t& height, int32_t& components,
                       std::string& samples);
// Grey (1) or RGB (3) samples to a baseline JFIF file; false on bad arguments.
// False as well when pixels holds fewer than width * height * components bytes.
bool EncodeJPEG24(const std::string& pixels, int32_t width, int32_t height, int32_t quality,
                  int32_t components, std::string& out);

// File inspectors over bytes in memory: the number of images (TIFF
// directories, 1 for other formats, 0 when unknown) and the stored
// resolution of a BMP, PNG or JPEG file.
int32_t ApiCountImages(const uint8_t* bytes, size_t length);
bool ApiReadImageDPI(const uint8_t* bytes, size_t length, int32_t& x, int32_t& y);

}  // namespace zorva
