// Arbitrary bytes through the JBIG2 decoder as a PDF image stream hands
// them over: the first two bytes (big-endian) give the length of the
// shared segments that follow, the rest is the page's data. A page that
// comes back must be whole and within the pixel limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

#include "images/image_loader.h"
#include "images/jbig2_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const size_t split = std::min<size_t>(size - 2, size_t{data[0]} << 8 | data[1]);
    const std::string globals(reinterpret_cast<const char*>(data + 2), split);
    const std::string page(reinterpret_cast<const char*>(data + 2 + split), size - 2 - split);
    zorva::Jbig2Page out;
    std::string why;
    bool tooLarge = false;
    if (zorva::DecodeJbig2(page, globals, out, &why, &tooLarge)) {
        if (out.width == 0 || out.height == 0 || out.stride < (uint64_t{out.width} + 7) / 8) __builtin_trap();
        if (uint64_t{out.width} * out.height > zorva::kMaxDecodedPixels) __builtin_trap();
        if (out.bits.size() != uint64_t{out.stride} * out.height) __builtin_trap();
    } else if (why.empty() || !out.bits.empty()) {
        __builtin_trap();
    }
    return 0;
}
