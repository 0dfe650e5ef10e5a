// Arbitrary bytes through the image loading front end, as the first image of
// a file and as a later page or frame, then through the file inspectors.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "images/image_loader.h"

namespace {

// A bitmap within the pixel cap is decoded in full whatever the buffer holds
// (run-length data may stop early), so a few bytes can ask for hundreds of
// megabytes of honest work. Such inputs teach the fuzzer nothing and slow it
// a hundredfold; those above the cap still go in, to be refused.
bool LargeBitmapWithinCap(const uint8_t* data, size_t size) {
    if (size < 26 || data[0] != 'B' || data[1] != 'M') return false;
    const auto s32 = [&](size_t at) {
        return static_cast<int32_t>(uint32_t{data[at]} | uint32_t{data[at + 1]} << 8 |
                                    uint32_t{data[at + 2]} << 16 | uint32_t{data[at + 3]} << 24);
    };
    const int64_t pixels = std::llabs(int64_t{s32(18)} * int64_t{s32(22)});
    return pixels > (int64_t{1} << 20) && pixels <= (int64_t{1} << 26);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::ZorvaLoadedImage image;
    for (int32_t page : {0, 1}) {
        if (LargeBitmapWithinCap(data, size)) break;
        if (zorva::LoadImageFromBuffer(data, size, image, page) && image.encoding == 0) {
            // A decoded image must hold exactly the samples its size says.
            const size_t samples = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) *
                                   static_cast<size_t>(image.components) *
                                   (image.bitsPerComponent > 8 ? 2 : 1);
            if (image.data.size() != samples) __builtin_trap();
            if (image.hasAlpha && image.alpha.size() != static_cast<size_t>(image.width) * image.height)
                __builtin_trap();
        }
    }
    zorva::ApiCountImages(data, size);
    int32_t x = 0, y = 0;
    zorva::ApiReadImageDPI(data, size, x, y);
    return 0;
}
