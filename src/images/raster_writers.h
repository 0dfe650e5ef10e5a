#pragma once

// Image files written from pixel buffers: BMP (24-bit colour, 8-bit grey),
// PNG (24-bit colour), TIFF (24-bit colour, one or many pages) and baseline
// JPEG. The writers know nothing of documents. Each checks its arguments and
// builds what it needs in memory before the file is opened, so a refused
// call creates or truncates nothing; a write that fails after the open
// leaves the partial file. Pixel input is top-down rows without padding,
// RGB 3 bytes per pixel or grey 1 byte; a longer buffer is fine. A BMP can
// also be written row by row (BmpRowWriter), which checks the size before
// the open and then takes rows as they are made.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace zorva {

// Where a writer puts its file. Exactly one of the two strings is used.
struct ImgOutPath {
    bool fromWide = false;     // the caller had the path as UTF-16
    std::string path;          // 8-bit path, passed to the file system unchanged
    std::string widePathUtf8;  // the UTF-16 path converted to UTF-8
    // Why the last write through this path failed, for the caller's error
    // message ("" after a success). Writers only set it.
    mutable std::string failure;

    const std::string& Used() const { return fromWide ? widePathUtf8 : path; }
};

// One page of a multi-page TIFF; the pixels stay the caller's.
struct TiffFrameRef {
    const uint8_t* pixels = nullptr;  // RGB rows, top-down
    uint64_t size = 0;                // bytes readable at pixels
    int32_t width = 0;
    int32_t height = 0;
};

// Opens the file named by the path for binary writing ("wb"). Sets the
// stream's fail bit when a file is already attached or the open fails.
void OpenImgOut(std::ofstream& out, const ImgOutPath& path);

// A BMP file (24-bit colour or 8-bit grey) written a few rows at a time,
// bottom row first as the format stores them, so a picture that is made in
// bands is never held whole. Open checks the size before anything is
// created; the rows then follow, height of them, each in one of the input
// layouts, and Finish closes the file.
class BmpRowWriter {
public:
    BmpRowWriter() = default;
    ~BmpRowWriter();
    BmpRowWriter(const BmpRowWriter&) = delete;
    BmpRowWriter& operator=(const BmpRowWriter&) = delete;

    // Writes the header; false (with path.failure set) when the size is
    // refused or the file cannot be created. path must outlive the writer.
    bool Open(const ImgOutPath& path, int32_t width, int32_t height, bool grey);
    bool IsOpen() const { return out_.is_open(); }
    // The next row up, width pixels: RGB (3 bytes a pixel) for a colour
    // file, grey bytes for a grey one.
    void PutRowRGB(const uint8_t* rgb);
    void PutRowGrey(const uint8_t* grey);
    // Or the next row up filled in place: width pixels of the file's own
    // layout (blue, green, red; or grey), its padding left as it is. Null
    // once height rows came.
    uint8_t* NextRow();
    // Stores the last rows and closes the file; false when a write failed or
    // other than height rows came.
    bool Finish();

private:
    void Flush();

    std::ofstream out_;
    const ImgOutPath* path_ = nullptr;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t rows_ = 0;
    bool extra_ = false;  // a row came past the last one and was dropped
    uint64_t stride_ = 0;
    std::string block_;  // whole padded rows, written when full
    uint64_t filled_ = 0;
};

bool WriteBMP24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height);
bool WriteBMP8Gray(const ImgOutPath& path, const std::string& grey, int32_t width, int32_t height);
bool WritePNG24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height);
// For callers holding a plain path and a raw pointer to width * height * 3 bytes.
bool WritePNG24Path(const char* path, const uint8_t* rgb, int32_t width, int32_t height);
bool WriteMultiPageTIFF(const ImgOutPath& path, const std::vector<TiffFrameRef>& frames, bool deflate);
bool WriteTIFF24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height, bool deflate);
// A baseline JPEG of RGB pixels (EncodeJPEG24 with 3 components).
bool WriteJPEG24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height,
                 int32_t quality);

}  // namespace zorva
