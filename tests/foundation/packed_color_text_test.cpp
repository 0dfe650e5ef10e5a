// Device colours written from packed bytes: every byte value in every
// component slot, against the C library's own six-decimal rounding of
// byte / 255 (no such quotient lies on a tie at six decimals).

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "foundation/content_writer.h"

namespace zorva {
namespace {

// byte / 255 with at most six decimals, trailing zeros and point dropped.
std::string ExpectedComponent(uint32_t byte) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", byte / 255.0);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

TEST(PackedDeviceColor, EveryByteInEverySlotWithEachOperator) {
    struct Case {
        int components;
        bool fill;
        const char* op;
    };
    const Case cases[] = {
        {1, true, "g"}, {1, false, "G"}, {3, true, "rg"}, {3, false, "RG"}, {4, true, "k"}, {4, false, "K"},
    };
    for (const Case& c : cases) {
        for (uint32_t b = 0; b < 256; ++b) {
            // A different byte in each slot, so a slot read from the wrong
            // place shows.
            const uint32_t bytes[4] = {b, 255 - b, (b * 7 + 3) % 256, (b * 13 + 100) % 256};
            const uint32_t color = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | bytes[3] << 24;
            std::string expected;
            for (int i = 0; i < c.components; ++i) expected += ExpectedComponent(bytes[i]) + " ";
            expected += std::string(c.op) + "\n";
            RuzuvAduContent writer;
            writer.WriteRaw("q");
            writer.WritePackedDeviceColor(c.fill, c.components, color);
            ASSERT_EQ(writer.Buffer(), "q\n" + expected) << c.op << " byte " << b;
        }
    }
}

TEST(PackedDeviceColor, OtherComponentCountsWriteNothing) {
    for (int components : {0, 2, 5, -1}) {
        RuzuvAduContent writer;
        writer.WritePackedDeviceColor(true, components, 0x11223344u);
        EXPECT_EQ(writer.Buffer(), "") << components << " components";
    }
}

}  // namespace
}  // namespace zorva
