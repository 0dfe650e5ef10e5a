// Arbitrary bytes through the PNG decoder, with and without the signature
// (mutations rarely keep it), and the deinterlacer over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "images/image_loader.h"
#include "images/png_decoder.h"

namespace {

void Check(const zorva::ZorvaLoadedImage& image) {
    // A decoded image holds exactly the samples its size says.
    const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    if (image.data.size() != pixels * static_cast<size_t>(image.components)) __builtin_trap();
    if (image.hasAlpha != (image.alpha.size() == pixels)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    zorva::ZorvaLoadedImage image;
    if (zorva::LoadPng(data, size, image)) Check(image);
    if (size < 8 || std::memcmp(data, kSignature, 8) != 0) {
        std::string signed_(reinterpret_cast<const char*>(kSignature), 8);
        signed_.append(reinterpret_cast<const char*>(data), size);
        zorva::ZorvaLoadedImage again;
        if (zorva::LoadPng(reinterpret_cast<const uint8_t*>(signed_.data()), signed_.size(), again))
            Check(again);
    }
    if (size >= 3) {
        // Small geometry from the first bytes, the rest as inflated passes.
        const int32_t width = data[0] % 64 + 1, height = data[1] % 64 + 1, bpp = data[2] % 8 + 1;
        const std::string passes(reinterpret_cast<const char*>(data) + 3, size - 3);
        const std::string out = zorva::Adam7Deinterlace(passes, width, height, bpp);
        if (!out.empty() &&
            out.size() != static_cast<size_t>(height) * (static_cast<size_t>(width) * bpp + 1))
            __builtin_trap();
    }
    return 0;
}
