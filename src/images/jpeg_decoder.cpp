// Baseline JPEG to 8-bit RGB (being written).

#include "images/image_loader.h"

namespace zorva {

bool DecodeImageRGB(const std::string&, int32_t& width, int32_t& height, std::string& rgb,
                    const std::string&) {
    width = height = 0;
    rgb.clear();
    return false;
}

}  // namespace zorva
