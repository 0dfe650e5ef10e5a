// The loading front end: the format is told by the first bytes alone, never
// by a file name, and the chosen loader's answer is the answer.

#include "images/image_loader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/checked_int.h"
#include "images/loader_steps.h"

namespace zorva {
namespace {

void ResetLoadedImage(ZorvaLoadedImage& image) {
    FreeLoadedImage(image);
    image.width = image.height = image.components = image.bitsPerComponent = image.encoding = 0;
    image.adobeCmyk = false;
    image.dpiX = image.dpiY = 0;
}

bool StartsWith(const uint8_t* bytes, const char* magic, size_t n) {
    return std::memcmp(bytes, magic, n) == 0;
}

// Closes the descriptor on every way out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) close(fd);
    }
};

// The whole of a regular file; false for anything else or a short read.
// Opening without blocking keeps a FIFO from stalling the caller before it
// is refused.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
    if (path.empty() || path.find('\0') != std::string::npos) return false;
    FileDescriptor file{open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0) return false;
    struct stat st {};
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) return false;
    const auto size = TryCast<size_t>(st.st_size);
    if (!size) return false;
    bytes.resize(*size);
    size_t done = 0;
    while (done < *size) {
        const ssize_t got = read(file.fd, bytes.data() + done, *size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

}  // namespace

bool LoadImageFromBuffer(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image, int32_t pageIndex) {
    ResetLoadedImage(image);
    if (bytes == nullptr || length < 4) return false;
    switch (bytes[0]) {
        case 'B':
            return bytes[1] == 'M' && length >= 54 && LoadBmp(bytes, length, image);
        case 'G':
            return StartsWith(bytes + 1, "IF8", 3) && LoadGif(bytes, length, image, pageIndex);
        case 'I':
            return StartsWith(bytes + 1, "I*\0", 3) && LoadTiff(bytes, length, image, pageIndex);
        case 'M':
            return StartsWith(bytes + 1, "M\0*", 3) && LoadTiff(bytes, length, image, pageIndex);
        case 0x89:
            return StartsWith(bytes + 1, "PNG", 3) && LoadPng(bytes, length, image);
        case 0xFF:
            if (bytes[1] == 0x4F) return LoadJ2K(bytes, length, image);
            return bytes[1] == 0xD8 && LoadJpeg(bytes, length, image);
        case 0x00:
            return length >= 8 && StartsWith(bytes, "\0\0\0\x0CjP  ", 8) && LoadJ2K(bytes, length, image);
        default:
            return false;
    }
}

bool LoadImageFile(const std::string& path, ZorvaLoadedImage& image, int32_t pageIndex) {
    ResetLoadedImage(image);
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    return LoadImageFromBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), image,
                               pageIndex);
}

void FreeLoadedImage(ZorvaLoadedImage& image) {
    image.data.clear();
    image.data.shrink_to_fit();
    image.alpha.clear();
    image.alpha.shrink_to_fit();
    image.hasAlpha = false;
}

bool WidenJ2KSamples(std::string& samples, size_t count, int32_t depth, int32_t& bitsPerComponent) {
    if (depth < 1) return false;
    const size_t sampleBytes = depth <= 8 ? 1 : 2;
    const auto expected = TryMul(count, sampleBytes);
    if (!expected || samples.size() != *expected) return false;
    bitsPerComponent = depth <= 8 ? 8 : 16;
    if (depth >= 9 && depth <= 15) {
        // Scale to the full 16-bit range so that a viewer reads the levels
        // the codestream meant.
        const int shift = 16 - depth;
        for (size_t i = 0; i + 1 < samples.size(); i += 2) {
            const uint32_t v =
                uint32_t{static_cast<uint8_t>(samples[i])} << 8 | static_cast<uint8_t>(samples[i + 1]);
            uint32_t wide = v << shift;
            if (wide > 0xFFFF) wide = 0xFFFF;
            samples[i] = static_cast<char>(wide >> 8);
            samples[i + 1] = static_cast<char>(wide & 0xFF);
        }
    }
    return true;
}

bool LoadJ2K(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image) {
    if (bytes == nullptr) return false;
    const std::string input(reinterpret_cast<const char*>(bytes), length);
    std::string output;
    int32_t width = 0, height = 0, components = 0, depth = 0;
    if (!J2KDecode(input, output, width, height, components, depth, 0)) return false;
    if (width < 1 || height < 1 || (components != 1 && components != 3 && components != 4)) return false;
    // The samples must be exactly what the size says, or later users of the
    // record would read past them.
    const auto count = TryMul<size_t>(static_cast<size_t>(width), static_cast<size_t>(height));
    if (!count) return false;
    const auto samples = TryMul<size_t>(*count, static_cast<size_t>(components));
    int32_t bits = 0;
    if (!samples || !WidenJ2KSamples(output, *samples, depth, bits)) return false;
    image.width = width;
    image.height = height;
    image.components = components;
    image.bitsPerComponent = bits;
    image.encoding = 0;
    image.data = std::move(output);
    return true;
}

}  // namespace zorva
