// The RGB-to-CMYK content rewriter over arbitrary bytes: it must end on any
// input, and a text with nothing rewritten must come back unchanged. The
// profile is the installed CMYK output profile; without it the rewriter is
// skipped, as it would skip an unusable profile.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "foundation/icc_profile.h"
#include "save/rgb_to_cmyk.h"

namespace {

const zorva::TIccProfile& OutputProfile() {
    static const zorva::TIccProfile profile = [] {
        std::ifstream in("/usr/share/color/icc/ghostscript/default_cmyk.icc", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return zorva::IccParseInverse(bytes, 1);
    }();
    return profile;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    int32_t count = -1;
    const std::string out = zorva::ConvertContentRGBtoCMYK(content, OutputProfile(), count);
    if (count < 0 || (count == 0 && out != content)) std::abort();
    return 0;
}
