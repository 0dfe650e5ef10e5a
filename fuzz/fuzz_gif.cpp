// Arbitrary bytes as a GIF, as its first, second and third frame. A decoded
// frame must hold exactly the samples and alpha its size says.
#include <cstddef>
#include <cstdint>

#include "images/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t frame : {0, 1, 2}) {
        zorva::ZorvaLoadedImage image;
        if (!zorva::LoadGif(data, size, image, frame)) continue;
        const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        if (image.width <= 0 || image.height <= 0 || image.data.size() != pixels * 3) __builtin_trap();
        if (image.hasAlpha != (image.alpha.size() == pixels) || (!image.hasAlpha && !image.alpha.empty()))
            __builtin_trap();
    }
    return 0;
}
