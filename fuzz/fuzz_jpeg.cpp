// Arbitrary bytes through the JPEG decoder, which must never read
// outside them and must leave a result that matches its answer; and through
// its banded form, which must deliver whole rows in order and stop where
// the data stop, whatever size the header declares; and through the
// renderer's entry, which keeps the stream's own components.
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/image_loader.h"
#include "images/jpeg_bands.h"

namespace {

// Frames of up to 2^28 pixels are legal, and truncated data decode from
// zero bits, so a twenty-byte input can ask for gigabytes and minutes.
// Inputs with any frame header above a million pixels are passed over: every
// frame header the decoder reads starts with one of these byte pairs.
bool SmallFrames(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF || (data[i + 1] < 0xC0 || data[i + 1] > 0xC2)) continue;
        const uint64_t height = uint64_t{data[i + 5]} << 8 | data[i + 6];
        const uint64_t width = uint64_t{data[i + 7]} << 8 | data[i + 8];
        if (width * height > (uint64_t{1} << 20)) return false;
    }
    return true;
}

// Checks what the banded decoder hands over and touches every byte of it.
class CheckedSink : public zorva::JpegBandSink {
public:
    bool Start(int32_t width, int32_t height) override {
        if (started_ || width < 1 || height < 1) __builtin_trap();
        started_ = true;
        width_ = width;
        height_ = height;
        return true;
    }
    bool Rows(int32_t firstRow, int32_t rows, const uint8_t* rgb) override {
        if (!started_ || firstRow != next_ || rows < 1 || rows > height_ - next_) __builtin_trap();
        for (size_t i = 0; i < static_cast<size_t>(width_) * 3 * static_cast<size_t>(rows); ++i)
            sum_ += rgb[i];
        next_ += rows;
        return true;
    }
    bool Complete() const { return started_ && next_ == height_; }

private:
    bool started_ = false;
    int32_t width_ = 0, height_ = 0, next_ = 0;
    uint64_t sum_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CheckedSink sink;
    if (zorva::DecodeJpegBands(data, size, sink) && !sink.Complete()) __builtin_trap();
    if (!SmallFrames(data, size)) return 0;
    const std::string jpeg(reinterpret_cast<const char*>(data), size);
    int32_t width = -1, height = -1;
    std::string rgb = "stale";
    if (zorva::DecodeImageRGB(jpeg, width, height, rgb, "")) {
        if (width < 1 || height < 1 ||
            rgb.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 3)
            __builtin_trap();
    } else if (width != 0 || height != 0 || !rgb.empty()) {
        __builtin_trap();
    }
    // The renderer's entry smooths subsampled colour across bands.
    int32_t components = -1;
    std::string native = "stale";
    if (zorva::DecodeImageNative(jpeg, width, height, components, native)) {
        if (width < 1 || height < 1 || (components != 1 && components != 3 && components != 4) ||
            native.size() !=
                static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(components))
            __builtin_trap();
    } else if (width != 0 || height != 0 || components != 0 || !native.empty()) {
        __builtin_trap();
    }
    return 0;
}
