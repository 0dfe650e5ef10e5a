// JPEG files are embedded as they are: only the markers up to the frame
// header are read, for the size, the sample precision and the component
// count, so every frame type a viewer can decode passes.

#include <cstring>

#include "images/image_loader.h"

namespace zorva {

bool LoadJpeg(const uint8_t* bytes, size_t length, ZorvaLoadedImage& image) {
    if (bytes == nullptr || length < 4 || bytes[0] != 0xFF || bytes[1] != 0xD8) return false;
    bool adobe = false;
    size_t pos = 2;
    while (length - pos >= 4) {
        if (bytes[pos] != 0xFF) return false;
        const uint8_t marker = bytes[pos + 1];
        if (marker == 0xD8 || marker == 0xD9 || (marker >= 0xD0 && marker <= 0xD7)) {
            pos += 2;
            continue;
        }
        const size_t segment = size_t{bytes[pos + 2]} << 8 | bytes[pos + 3];
        if (segment < 2) return false;
        const size_t left = length - pos;
        // An Adobe segment says how the components of a 4-component frame
        // are to be read; viewers need it repeated as a decode array.
        if (marker == 0xEE && left >= 10 && std::memcmp(bytes + pos + 4, "Adobe", 5) == 0) adobe = true;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (left < 10) return false;
            image.bitsPerComponent = bytes[pos + 4];
            image.height = int32_t{bytes[pos + 5]} << 8 | bytes[pos + 6];
            image.width = int32_t{bytes[pos + 7]} << 8 | bytes[pos + 8];
            image.components = bytes[pos + 9];
            image.adobeCmyk = adobe && image.components == 4;
            image.encoding = 1;
            image.data.assign(reinterpret_cast<const char*>(bytes), length);
            return true;
        }
        if (segment + 2 > left) return false;
        pos += 2 + segment;
    }
    return false;
}

}  // namespace zorva
