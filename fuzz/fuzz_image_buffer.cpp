// Arbitrary bytes through the image loading front end, as the first image of
// a file and as a later page or frame, then through the file inspectors.
// Large images go in too: decoders refuse sizes their data cannot pay for,
// so the run holds under a malloc limit of a few hundred megabytes.
#include <cstddef>
#include <cstdint>

#include "images/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::ZorvaLoadedImage image;
    for (int32_t page : {0, 1}) {
        if (zorva::LoadImageFromBuffer(data, size, image, page) && image.encoding == 0) {
            // A decoded image must hold exactly the samples its size says:
            // rows of whole bytes, so 1-bit rows are padded.
            const size_t rowBits = static_cast<size_t>(image.width) * static_cast<size_t>(image.components) *
                                   static_cast<size_t>(image.bitsPerComponent);
            const size_t expected = (rowBits + 7) / 8 * static_cast<size_t>(image.height);
            if (image.data.size() != expected) __builtin_trap();
            if (image.hasAlpha && image.alpha.size() != static_cast<size_t>(image.width) * image.height)
                __builtin_trap();
        }
    }
    zorva::ApiCountImages(data, size);
    int32_t x = 0, y = 0;
    zorva::ApiReadImageDPI(data, size, x, y);
    return 0;
}
