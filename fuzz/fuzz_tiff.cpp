// Arbitrary bytes as a TIFF page: the first page and a later one.
#include <cstddef>
#include <cstdint>

#include "images/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t page : {0, 1}) {
        zorva::ZorvaLoadedImage image;
        if (!zorva::LoadTiff(data, size, image, page) || image.encoding != 0) continue;
        // A decoded page holds exactly the samples its size says.
        const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        if (image.data.size() != pixels * static_cast<size_t>(image.components)) __builtin_trap();
        if (image.hasAlpha && image.alpha.size() != pixels) __builtin_trap();
    }
    return 0;
}
