// Arbitrary bytes through the JPEG 2000 decoder, all layers and the first
// only, and through the loader that widens deep samples.
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/image_loader.h"
#include "images/j2k_codestream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    // Large images are legitimate but only cost time here: the header says
    // the size before anything is allocated.
    zorva::J2KHeader header;
    size_t start = 0;
    if (zorva::J2KFindCodestream(input, start) && zorva::J2KReadMainHeader(input, start, header) &&
        uint64_t(header.width) * uint64_t(header.height) > (uint64_t{1} << 20))
        return 0;
    for (int32_t layers : {0, 1}) {
        std::string out;
        int32_t width = 0, height = 0, components = 0, depth = 0;
        if (zorva::J2KDecode(input, out, width, height, components, depth, layers)) {
            // A decoded image holds exactly the samples its header promised.
            const size_t samples = size_t(width) * size_t(height) * size_t(components);
            if (out.size() != samples * (depth > 8 ? 2 : 1)) __builtin_trap();
        }
    }
    zorva::ZorvaLoadedImage image;
    if (zorva::LoadImageFromBuffer(data, size, image, 0)) {
        // Rows are whole bytes, so 1-bit images from other decoders pass too.
        const size_t rowBits =
            size_t(image.width) * size_t(image.components) * size_t(image.bitsPerComponent);
        if (image.encoding == 0 && image.data.size() != (rowBits + 7) / 8 * size_t(image.height))
            __builtin_trap();
    }
    return 0;
}
