// Parses arbitrary bytes as an ICC profile in both directions and converts a
// few colours through whatever comes out.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/icc_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const double samples[][4] = {{0, 0, 0, 0}, {1, 1, 1, 1}, {0.25, 0.5, 0.75, 0.1}};
    for (int intent = 0; intent < 4; ++intent) {
        zorva::TIccProfile device = zorva::IccParseIntent(bytes, intent);
        zorva::TIccProfile output = zorva::IccParseInverse(bytes, intent);
        for (const auto& s : samples) {
            double a, b, c, d;
            zorva::IccDeviceToSRGB(device, s, a, b, c);
            zorva::IccSRGBToCMYK(output, s[0], s[1], s[2], a, b, c, d);
        }
    }
    zorva::IccParsePtr(data, size);
    return 0;
}
