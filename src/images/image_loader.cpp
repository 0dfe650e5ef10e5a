// Stand-in: the loader helper replaces these bodies.

#include "images/image_loader.h"

namespace zorva {

bool LoadImageFromBuffer(const uint8_t*, size_t, ZorvaLoadedImage& image, int32_t) {
    image = ZorvaLoadedImage{};
    return false;
}
bool LoadImageFile(const std::string&, ZorvaLoadedImage& image, int32_t) {
    image = ZorvaLoadedImage{};
    return false;
}
void FreeLoadedImage(ZorvaLoadedImage& image) {
    image.data.clear();
    image.data.shrink_to_fit();
    image.alpha.clear();
    image.alpha.shrink_to_fit();
    image.hasAlpha = false;
}
bool LoadJpeg(const uint8_t*, size_t, ZorvaLoadedImage&) { return false; }
bool LoadJ2K(const uint8_t*, size_t, ZorvaLoadedImage&) { return false; }
int32_t ApiCountImages(const uint8_t*, size_t) { return 0; }
bool ApiReadImageDPI(const uint8_t*, size_t, int32_t& x, int32_t& y) {
    x = y = 0;
    return false;
}

}  // namespace zorva
