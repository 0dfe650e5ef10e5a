// Surface rows turned into the host's pixel layouts: every format, every
// width around the four-pixel groups, and not a byte past the row.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "render/pixel_formats.h"

namespace {

// Red, green, blue and the filler byte of each format, in memory order
// (-1: the filler, always 255).
struct FormatBytes {
    int32_t format;
    std::vector<int> order;  // 0 red, 1 green, 2 blue, -1 filler
};

const FormatBytes kFormats[] = {
    {2, {0, 1, 2}},     {3, {2, 1, 0}},     {4, {0, 1, 2, -1}},
    {5, {2, 1, 0, -1}}, {6, {-1, 0, 1, 2}}, {7, {-1, 2, 1, 0}},
};

// Surface pixels (blue, green, red, a fourth byte that is never read) of
// distinct values, so a byte taken from the wrong place shows.
std::vector<uint8_t> SurfaceRow(int count) {
    std::vector<uint8_t> px(static_cast<size_t>(count) * 4);
    for (size_t i = 0; i < px.size(); ++i) px[i] = static_cast<uint8_t>(i * 37 + 11);
    return px;
}

TEST(SurfaceRowFormatsTest, EveryFormatAndWidthGivesTheLayoutsBytesAndNothingPastTheRow) {
    constexpr uint8_t kGuard = 0x5a;
    constexpr int kLead = 3;  // the row starts off any alignment
    for (const FormatBytes& f : kFormats) {
        const int bpp = static_cast<int>(f.order.size());
        for (int count = 0; count <= 41; ++count) {
            const std::vector<uint8_t> px = SurfaceRow(count);
            std::vector<uint8_t> want(static_cast<size_t>(count * bpp));
            for (int i = 0; i < count; ++i) {
                const uint8_t* p = px.data() + i * 4;
                const uint8_t rgb[3] = {p[2], p[1], p[0]};
                for (int k = 0; k < bpp; ++k)
                    want[static_cast<size_t>(i * bpp + k)] = f.order[k] < 0 ? 255 : rgb[f.order[k]];
            }
            for (const auto convert : {zorva::SurfaceToRasRow, zorva::SurfaceToRasRowWords}) {
                std::vector<uint8_t> out(want.size() + kLead + 32, kGuard);
                convert(px.data(), out.data() + kLead, count, f.format);
                const std::vector<uint8_t> got(out.begin() + kLead,
                                               out.begin() + kLead + static_cast<long>(want.size()));
                EXPECT_EQ(got, want) << "format " << f.format << ", " << count << " pixels";
                for (size_t i = 0; i < out.size(); ++i) {
                    if (i >= kLead && i < kLead + want.size()) continue;
                    ASSERT_EQ(out[i], kGuard)
                        << "format " << f.format << ", " << count << " pixels, byte " << i;
                }
            }
        }
    }
}

}  // namespace
