// Arbitrary bytes through the baseline JPEG decoder, which must never read
// outside them and must leave a result that matches its answer.
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/image_loader.h"

namespace {

// Frames of up to 2^28 pixels are legal, and truncated data decode from
// zero bits, so a twenty-byte input can ask for gigabytes and minutes.
// Inputs with any frame header above a million pixels are passed over: every
// frame header the decoder reads starts with one of these byte pairs.
bool SmallFrames(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 9 <= size; ++i) {
        if (data[i] != 0xFF || (data[i + 1] != 0xC0 && data[i + 1] != 0xC1)) continue;
        const uint64_t height = uint64_t{data[i + 5]} << 8 | data[i + 6];
        const uint64_t width = uint64_t{data[i + 7]} << 8 | data[i + 8];
        if (width * height > (uint64_t{1} << 20)) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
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
    return 0;
}
