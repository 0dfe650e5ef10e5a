// BMP, PNG and TIFF writers. Every size is worked out in 64 bits from the
// caller's 32-bit sides, so no product can wrap; the limits of each format's
// size fields are checked before anything is allocated or opened.

#include "images/raster_writers.h"

#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <limits>
#include <utility>

#include "foundation/checked_int.h"
#include "foundation/flate.h"
#include "images/png_decoder.h"

namespace zorva {

namespace {

// Compression settings of FlateCompress: 3 is zlib level 9, 6 is level 6.
constexpr int kPngFlateSetting = 3;
constexpr int kTiffFlateSetting = 6;

constexpr uint64_t kMaxUint32 = std::numeric_limits<uint32_t>::max();
// A PNG chunk length is a 31-bit number.
constexpr uint64_t kMaxPngChunk = (uint64_t{1} << 31) - 1;

bool Fail(const ImgOutPath& path, std::string why) {
    path.failure = std::move(why);
    return false;
}

std::string OsReason(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// Bytes of a w x h image with `channels` bytes per pixel; sides are positive.
uint64_t PixelBytes(int32_t width, int32_t height, uint64_t channels) {
    return static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * channels;
}

// The file is closed here so that a failure to store buffered bytes counts
// too; the partial file stays.
bool FinishFile(std::ofstream& out, const ImgOutPath& path) {
    if (!out.fail()) out.flush();
    const bool ok = !out.fail() && !out.bad() && !out.eof();
    int error = errno;
    out.close();
    if (ok && out.fail()) error = errno;
    if (!ok || out.fail()) return Fail(path, "Write error: " + path.Used() + " (" + OsReason(error) + ")");
    path.failure.clear();
    return true;
}

// Opens the output, telling the caller why when it cannot.
bool Open(std::ofstream& out, const ImgOutPath& path) {
    OpenImgOut(out, path);
    if (out.fail() || out.bad()) return false;
    errno = 0;  // what a failed write leaves here is its reason
    return true;
}

void PutLE16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void PutLE32(std::string& s, size_t at, uint32_t v) {
    PutLE16(s, at, v & 0xFFFF);
    PutLE16(s, at + 2, v >> 16);
}
void AppendBE32(std::string& s, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) s.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// ---- BMP ----

// The 54-byte header shared by both BMP writers.
std::string BmpHeader(int32_t width, int32_t height, uint32_t dataOffset, uint32_t imageSize, int bits) {
    std::string h(54, '\0');
    h[0] = 'B';
    h[1] = 'M';
    PutLE32(h, 2, dataOffset + imageSize);
    PutLE32(h, 10, dataOffset);
    PutLE32(h, 14, 40);
    PutLE32(h, 18, static_cast<uint32_t>(width));
    PutLE32(h, 22, static_cast<uint32_t>(height));
    PutLE16(h, 26, 1);
    PutLE16(h, 28, static_cast<uint32_t>(bits));
    PutLE32(h, 34, imageSize);
    if (bits == 8) PutLE32(h, 46, 256);
    return h;
}

// The row stride and image size of a BMP, or false (with the reason) when
// its 32-bit size fields cannot hold them.
bool BmpGeometry(const ImgOutPath& path, int32_t width, int32_t height, uint64_t channels, uint64_t& stride,
                 uint64_t& dataOffset, uint64_t& imageSize) {
    if (width <= 0 || height <= 0) return Fail(path, "Invalid image size!");
    const uint64_t rowBytes = static_cast<uint64_t>(width) * channels;
    stride = (rowBytes + 3) & ~uint64_t{3};
    dataOffset = channels == 3 ? 54 : 54 + 1024;
    imageSize = stride * static_cast<uint64_t>(height);
    if (dataOffset + imageSize > kMaxUint32) return Fail(path, "Image too large for a BMP file!");
    return true;
}

// Writes rows bottom-up with `channels` bytes per pixel (3: RGB turned to
// BGR, 1: copied), each padded to a multiple of 4 bytes.
bool WriteBmp(const ImgOutPath& path, const std::string& pixels, int32_t width, int32_t height,
              uint64_t channels) {
    // The size fields are 32-bit; checked first, so a huge request is
    // refused whatever buffer came with it.
    uint64_t stride = 0, dataOffset = 0, imageSize = 0;
    if (!BmpGeometry(path, width, height, channels, stride, dataOffset, imageSize)) return false;
    if (pixels.size() < PixelBytes(width, height, channels)) return Fail(path, "Invalid image size!");
    BmpRowWriter writer;
    if (!writer.Open(path, width, height, channels == 1)) return false;
    const uint64_t rowBytes = static_cast<uint64_t>(width) * channels;
    const auto* base = reinterpret_cast<const uint8_t*>(pixels.data());
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* src = base + static_cast<uint64_t>(y) * rowBytes;
        if (channels == 3)
            writer.PutRowRGB(src);
        else
            writer.PutRowGrey(src);
    }
    return writer.Finish();
}

}  // namespace

BmpRowWriter::~BmpRowWriter() = default;

bool BmpRowWriter::Open(const ImgOutPath& path, int32_t width, int32_t height, bool grey) {
    const uint64_t channels = grey ? 1 : 3;
    uint64_t dataOffset = 0, imageSize = 0;
    if (out_.is_open()) return Fail(path, "Cannot create file: " + path.Used() + " (already writing)");
    if (!BmpGeometry(path, width, height, channels, stride_, dataOffset, imageSize)) return false;
    if (!zorva::Open(out_, path)) return false;
    path_ = &path;
    width_ = width;
    height_ = height;
    rows_ = 0;
    extra_ = false;
    std::string head = BmpHeader(width, height, static_cast<uint32_t>(dataOffset),
                                 static_cast<uint32_t>(imageSize), grey ? 8 : 24);
    if (grey) {
        for (uint32_t i = 0; i < 256; ++i) {
            const char g = static_cast<char>(i);
            head += {g, g, g, '\0'};
        }
    }
    out_.write(head.data(), static_cast<std::streamsize>(head.size()));
    // Rows go out in blocks of a quarter megabyte: a write per row costs a
    // call each, which on a large page took longer than the turning itself.
    constexpr uint64_t kBlockBytes = uint64_t{1} << 18;
    const uint64_t rowsPerBlock = std::max<uint64_t>(1, kBlockBytes / stride_);
    block_.assign(static_cast<size_t>(std::min<uint64_t>(rowsPerBlock, static_cast<uint64_t>(height)) * stride_),
                  '\0');
    filled_ = 0;
    return true;
}

uint8_t* BmpRowWriter::NextRow() {
    if (rows_ >= height_) {
        extra_ = true;
        return nullptr;
    }
    if (filled_ + stride_ > block_.size()) Flush();
    uint8_t* row = reinterpret_cast<uint8_t*>(block_.data()) + filled_;
    filled_ += stride_;
    ++rows_;
    return row;
}

void BmpRowWriter::Flush() {
    if (filled_ > 0 && out_.good()) out_.write(block_.data(), static_cast<std::streamsize>(filled_));
    filled_ = 0;
}

void BmpRowWriter::PutRowRGB(const uint8_t* rgb) {
    uint8_t* dst = NextRow();
    if (dst == nullptr) return;
    const uint64_t rowBytes = static_cast<uint64_t>(width_) * 3;
    for (uint64_t x = 0; x < rowBytes; x += 3) {
        dst[x] = rgb[x + 2];
        dst[x + 1] = rgb[x + 1];
        dst[x + 2] = rgb[x];
    }
}

void BmpRowWriter::PutRowGrey(const uint8_t* grey) {
    uint8_t* dst = NextRow();
    if (dst != nullptr) std::memcpy(dst, grey, static_cast<size_t>(width_));
}

bool BmpRowWriter::Finish() {
    if (!out_.is_open() || path_ == nullptr) return false;
    Flush();
    if (rows_ != height_ || extra_) {
        out_.close();
        return Fail(*path_, "Write error: " + path_->Used() + (extra_ ? " (too many rows)" : " (rows missing)"));
    }
    return FinishFile(out_, *path_);
}

namespace {

// ---- PNG ----

// Length, type, data and the CRC of type and data. The data is at most
// kMaxPngChunk bytes (the caller checked).
void PngPutChunk(std::ofstream& out, const char type[4], const std::string& data) {
    std::string head;
    AppendBE32(head, static_cast<uint32_t>(data.size()));
    head.append(type, 4);
    uint32_t crc = PngCrc32(reinterpret_cast<const uint8_t*>(type), 4);
    crc = PngCrc32(reinterpret_cast<const uint8_t*>(data.data()), data.size(), crc);
    std::string tail;
    AppendBE32(tail, crc);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    out.write(tail.data(), static_cast<std::streamsize>(tail.size()));
}

// ---- TIFF ----

constexpr uint64_t kTiffValuesSize = 6;  // BitsPerSample 8, 8, 8
constexpr uint64_t kTiffDirSize = 126;   // count, ten entries, next offset
constexpr uint64_t kTiffFrameExtra = kTiffValuesSize + kTiffDirSize;

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;

void PutTiffEntry(std::string& file, size_t& at, uint16_t tag, uint16_t type, uint32_t count,
                  uint32_t value) {
    PutLE16(file, at, tag);
    PutLE16(file, at + 2, type);
    PutLE32(file, at + 4, count);
    PutLE32(file, at + 8, value);
    at += 12;
}

// SHORT holds sides up to 65,535; larger ones need a LONG entry.
uint16_t SideType(int32_t side) { return side > 0xFFFF ? kLong : kShort; }

}  // namespace

void OpenImgOut(std::ofstream& out, const ImgOutPath& path) {
    const std::string& name = path.Used();
    if (out.is_open()) {
        path.failure = "Cannot create file: " + name + " (a file is already open on the stream)";
        out.setstate(std::ios::failbit);
        return;
    }
    // Only a regular file may be replaced: opening a FIFO would wait for a
    // reader, and a device or folder is no image file.
    struct stat st {};
    if (!name.empty() && stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        path.failure = "Cannot create file: " + name + " (not a regular file)";
        out.setstate(std::ios::failbit);
        return;
    }
    errno = 0;
    out.open(name, std::ios::out | std::ios::binary | std::ios::trunc);
    if (!out.is_open()) {
        const int error = errno;
        path.failure = "Cannot create file: " + name + " (" + OsReason(error) + ")";
        out.setstate(std::ios::failbit);
        return;
    }
    out.clear();
}

bool WriteBMP24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height) {
    return WriteBmp(path, rgb, width, height, 3);
}

bool WriteBMP8Gray(const ImgOutPath& path, const std::string& grey, int32_t width, int32_t height) {
    return WriteBmp(path, grey, width, height, 1);
}

bool WritePNG24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0 || rgb.size() < PixelBytes(width, height, 3))
        return Fail(path, "Invalid image size!");
    // Every row gets the filter byte 0 (None).
    const uint64_t rowBytes = static_cast<uint64_t>(width) * 3;
    std::string filtered;
    filtered.reserve(static_cast<size_t>((rowBytes + 1) * static_cast<uint64_t>(height)));
    for (int32_t y = 0; y < height; ++y) {
        filtered.push_back('\0');
        filtered.append(rgb, static_cast<size_t>(static_cast<uint64_t>(y) * rowBytes),
                        static_cast<size_t>(rowBytes));
    }
    const std::string idat = FlateCompress(filtered, kPngFlateSetting);
    filtered = std::string();
    if (idat.empty()) return Fail(path, "Compression failed!");
    // One IDAT chunk carries it all, and a chunk length is 31 bits.
    if (idat.size() > kMaxPngChunk) return Fail(path, "Image too large for a PNG file!");

    std::string ihdr;
    AppendBE32(ihdr, static_cast<uint32_t>(width));
    AppendBE32(ihdr, static_cast<uint32_t>(height));
    ihdr += {8, 2, 0, 0, 0};  // 8 bits, truecolour, deflate, adaptive filters, no interlace

    std::ofstream out;
    if (!Open(out, path)) return false;
    static constexpr char kSignature[8] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    out.write(kSignature, sizeof kSignature);
    PngPutChunk(out, "IHDR", ihdr);
    PngPutChunk(out, "IDAT", idat);
    PngPutChunk(out, "IEND", std::string());
    return FinishFile(out, path);
}

bool WritePNG24Path(const char* path, const uint8_t* rgb, int32_t width, int32_t height) {
    if (path == nullptr || *path == '\0' || rgb == nullptr || width <= 0 || height <= 0) return false;
    const std::string pixels(reinterpret_cast<const char*>(rgb),
                             static_cast<size_t>(PixelBytes(width, height, 3)));
    ImgOutPath out;
    out.path = path;
    return WritePNG24(out, pixels, width, height);
}

bool WriteMultiPageTIFF(const ImgOutPath& path, const std::vector<TiffFrameRef>& frames, bool deflate) {
    if (frames.empty()) return Fail(path, "No image to write!");
    for (const TiffFrameRef& f : frames) {
        if (f.width <= 0 || f.height <= 0 || f.pixels == nullptr || f.size < PixelBytes(f.width, f.height, 3))
            return Fail(path, "Invalid image size!");
    }
    // Every offset is 32-bit. Uncompressed strips have known lengths, so a
    // file too large is refused before any pixel is read or copied.
    const auto tooLarge = [&path] { return Fail(path, "Image too large for a TIFF file!"); };
    uint64_t total = 8;
    const auto grow = [&total](uint64_t stripLength) {
        const auto sum =
            TryAdd<uint64_t>(total, TryAdd<uint64_t>(stripLength, kTiffFrameExtra).value_or(~uint64_t{0}));
        total = sum.value_or(~uint64_t{0});
        return total <= kMaxUint32;
    };
    if (!deflate) {
        for (const TiffFrameRef& f : frames)
            if (!grow(PixelBytes(f.width, f.height, 3))) return tooLarge();
    }

    std::vector<std::string> strips;
    if (deflate) {
        strips.reserve(frames.size());
        for (const TiffFrameRef& f : frames) {
            const std::string raw(reinterpret_cast<const char*>(f.pixels),
                                  static_cast<size_t>(PixelBytes(f.width, f.height, 3)));
            strips.push_back(FlateCompress(raw, kTiffFlateSetting));
            if (strips.back().empty()) return Fail(path, "Compression failed!");
            if (!grow(strips.back().size())) return tooLarge();
        }
    }

    std::string file(static_cast<size_t>(total), '\0');
    file[0] = 'I';
    file[1] = 'I';
    PutLE16(file, 2, 42);
    size_t at = 8;        // where the next strip starts
    size_t nextLink = 4;  // the field that points at the next directory
    for (size_t j = 0; j < frames.size(); ++j) {
        const TiffFrameRef& f = frames[j];
        const size_t stripAt = at;
        size_t length = 0;
        if (deflate) {
            length = strips[j].size();
            std::memcpy(&file[at], strips[j].data(), length);
            strips[j] = std::string();
        } else {
            length = static_cast<size_t>(PixelBytes(f.width, f.height, 3));
            std::memcpy(&file[at], f.pixels, length);
        }
        at += length;
        const size_t valuesAt = at;
        for (int i = 0; i < 3; ++i) PutLE16(file, valuesAt + 2 * static_cast<size_t>(i), 8);
        const size_t dirAt = valuesAt + kTiffValuesSize;
        PutLE32(file, nextLink, static_cast<uint32_t>(dirAt));
        size_t e = dirAt;
        PutLE16(file, e, 10);
        e += 2;
        const uint32_t w = static_cast<uint32_t>(f.width);
        const uint32_t h = static_cast<uint32_t>(f.height);
        PutTiffEntry(file, e, 256, SideType(f.width), 1, w);                     // ImageWidth
        PutTiffEntry(file, e, 257, SideType(f.height), 1, h);                    // ImageLength
        PutTiffEntry(file, e, 258, kShort, 3, static_cast<uint32_t>(valuesAt));  // BitsPerSample
        PutTiffEntry(file, e, 259, kShort, 1, deflate ? 8 : 1);                  // Compression
        PutTiffEntry(file, e, 262, kShort, 1, 2);                                // Photometric: RGB
        PutTiffEntry(file, e, 273, kLong, 1, static_cast<uint32_t>(stripAt));    // StripOffsets
        PutTiffEntry(file, e, 277, kShort, 1, 3);                                // SamplesPerPixel
        PutTiffEntry(file, e, 278, SideType(f.height), 1, h);                    // RowsPerStrip
        PutTiffEntry(file, e, 279, kLong, 1, static_cast<uint32_t>(length));     // StripByteCounts
        PutTiffEntry(file, e, 284, kShort, 1, 1);                                // chunky planes
        nextLink = e;  // stays 0 after the last frame
        at = e + 4;
    }

    std::ofstream out;
    if (!Open(out, path)) return false;
    out.write(file.data(), static_cast<std::streamsize>(file.size()));
    return FinishFile(out, path);
}

bool WriteTIFF24(const ImgOutPath& path, const std::string& rgb, int32_t width, int32_t height,
                 bool deflate) {
    if (width <= 0 || height <= 0 || rgb.size() < PixelBytes(width, height, 3))
        return Fail(path, "Invalid image size!");
    TiffFrameRef frame;
    frame.pixels = reinterpret_cast<const uint8_t*>(rgb.data());
    frame.size = rgb.size();
    frame.width = width;
    frame.height = height;
    return WriteMultiPageTIFF(path, {frame}, deflate);
}

}  // namespace zorva
