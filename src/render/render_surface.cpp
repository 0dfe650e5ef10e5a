#include "render/render_surface.h"

#include <algorithm>

namespace zorva {

void DownsampleSurface(const Surface& surf, int32_t outW, int32_t outH, uint8_t* rgbOut, uint8_t* alphaOut) {
    const size_t rowBytes = static_cast<size_t>(surf.w) * 4;
    std::vector<uint32_t> sums(static_cast<size_t>(outW) * 4);
    for (int32_t y = 0; y < outH; ++y) {
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t j = 0; j < 3; ++j) {
            const uint8_t* row = surf.px.data() + (static_cast<size_t>(y) * 3 + j) * rowBytes;
            for (int32_t x = 0; x < outW; ++x) {
                const uint8_t* p = row + static_cast<size_t>(x) * 12;
                uint32_t* s = sums.data() + static_cast<size_t>(x) * 4;
                s[0] += p[0] + p[4] + p[8];
                s[1] += p[1] + p[5] + p[9];
                s[2] += p[2] + p[6] + p[10];
                s[3] += p[3] + p[7] + p[11];
            }
        }
        uint8_t* out = rgbOut + static_cast<size_t>(y) * outW * 3;
        for (int32_t x = 0; x < outW; ++x) {
            const uint32_t* s = sums.data() + static_cast<size_t>(x) * 4;
            out[x * 3] = static_cast<uint8_t>(s[2] / 9);
            out[x * 3 + 1] = static_cast<uint8_t>(s[1] / 9);
            out[x * 3 + 2] = static_cast<uint8_t>(s[0] / 9);
        }
        if (alphaOut != nullptr) {
            uint8_t* a = alphaOut + static_cast<size_t>(y) * outW;
            for (int32_t x = 0; x < outW; ++x)
                a[x] = static_cast<uint8_t>(sums[static_cast<size_t>(x) * 4 + 3] / 9);
        }
    }
}

}  // namespace zorva
