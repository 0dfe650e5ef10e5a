// Arbitrary bytes as a TIFF page: the first page and a later one.
#include <cstddef>
#include <cstdint>

#include "images/image_loader.h"

namespace {

// The pixels the directory of `page` claims. A page within the pixel limit
// is decoded in full whatever its data (one fax code can fill a row), so a
// few bytes can ask for seconds of honest work: such inputs teach the
// fuzzer nothing; those above the limit still go in, to be refused.
uint64_t ClaimedPixels(const uint8_t* p, size_t n, int32_t page) {
    if (n < 8) return 0;
    const bool le = p[0] == 'I';
    const auto u16 = [&](uint64_t at) -> uint32_t {
        if (at + 2 > n) return 0;
        return le ? p[at] | p[at + 1] << 8 : p[at] << 8 | p[at + 1];
    };
    const auto u32 = [&](uint64_t at) -> uint32_t {
        if (at + 4 > n) return 0;
        return le ? u16(at) | u16(at + 2) << 16 : u16(at) << 16 | u16(at + 2);
    };
    uint64_t ifd = u32(4);
    for (int32_t i = 0; i < page; ++i) ifd = u32(ifd + 2 + 12 * uint64_t{u16(ifd)});
    uint64_t w = 0, h = 0;
    for (uint32_t i = 0, count = u16(ifd); i < count; ++i) {
        const uint64_t e = ifd + 2 + 12 * uint64_t{i};
        const uint32_t type = u16(e + 2);
        const uint64_t v = type == 1 ? (e + 8 < n ? p[e + 8] : 0) : type == 3 ? u16(e + 8) : u32(e + 8);
        if (u16(e) == 256) w = v;
        if (u16(e) == 257) h = v;
    }
    return w * h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (int32_t page : {0, 1}) {
        const uint64_t claimed = ClaimedPixels(data, size, page);
        if (claimed > (uint64_t{1} << 22) && claimed <= zorva::kMaxDecodedPixels) continue;
        zorva::ZorvaLoadedImage image;
        if (!zorva::LoadTiff(data, size, image, page) || image.encoding != 0) continue;
        // A decoded page holds exactly the samples its size says, one-bit
        // rows padded to whole bytes.
        const size_t pixels = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
        const size_t rowBits = static_cast<size_t>(image.width) * static_cast<size_t>(image.components) *
                               static_cast<size_t>(image.bitsPerComponent);
        if (image.bitsPerComponent != 1 && image.bitsPerComponent != 8) __builtin_trap();
        if (image.data.size() != (rowBits + 7) / 8 * static_cast<size_t>(image.height)) __builtin_trap();
        if (image.hasAlpha && image.alpha.size() != pixels) __builtin_trap();
    }
    return 0;
}
