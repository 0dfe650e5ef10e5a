// JPEG 2000 codestreams whose headers declare far more samples than their
// data can carry: the decoder refuses them before any large allocation, and
// an honest image whose tiles carry no coded data costs its output only.
// The codestreams are written here, marker by marker, so the hostile shape
// can be read off the generator's arguments.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "support/peak_memory.h"

// Sanitiser allocators keep freed memory in quarantine: peaks mean nothing there.
#if defined(__SANITIZE_ADDRESS__)
#define ZORVA_PEAK_CHECKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZORVA_PEAK_CHECKS 0
#endif
#endif
#ifndef ZORVA_PEAK_CHECKS
#define ZORVA_PEAK_CHECKS 1
#endif

namespace {

constexpr long long kMiB = 1024 * 1024;

void Put8(std::string& s, uint32_t v) { s.push_back(char(v & 0xFF)); }
void Put16(std::string& s, uint32_t v) { Put8(s, v >> 8), Put8(s, v); }
void Put32(std::string& s, uint32_t v) { Put16(s, v >> 16), Put16(s, v); }

// The main header of a reversible stream: one layer, default precincts,
// square code-blocks of 2^cbExp (64 x 64 unless said), no quantisation
// (exponent depth + 2 in every band).
struct Shape {
    uint32_t width, height, tileW, tileH;
    int components, depth, levels;
    bool mct;
    int cbExp = 6;
};

std::string MainHeader(const Shape& s) {
    std::string out;
    Put16(out, 0xFF4F);
    Put16(out, 0xFF51);  // SIZ
    Put16(out, 38 + 3 * uint32_t(s.components));
    Put16(out, 0);
    Put32(out, s.width), Put32(out, s.height), Put32(out, 0), Put32(out, 0);
    Put32(out, s.tileW), Put32(out, s.tileH), Put32(out, 0), Put32(out, 0);
    Put16(out, uint32_t(s.components));
    for (int c = 0; c < s.components; ++c) Put8(out, uint32_t(s.depth - 1)), Put8(out, 1), Put8(out, 1);
    Put16(out, 0xFF52);  // COD
    Put16(out, 12);
    Put8(out, 0), Put8(out, 0), Put16(out, 1), Put8(out, s.mct ? 1 : 0);
    Put8(out, uint32_t(s.levels)), Put8(out, uint32_t(s.cbExp - 2)), Put8(out, uint32_t(s.cbExp - 2));
    Put8(out, 0), Put8(out, 1);
    Put16(out, 0xFF5C);  // QCD
    const uint32_t bands = 3 * uint32_t(s.levels) + 1;
    Put16(out, 3 + bands);
    Put8(out, 2 << 5);
    for (uint32_t b = 0; b < bands; ++b) Put8(out, uint32_t(s.depth + 2) << 3);
    return out;
}

// One tile-part; psot 0 means "as long as the bytes given".
void TilePart(std::string& out, uint32_t index, const std::string& packets, uint32_t psot = 0) {
    Put16(out, 0xFF90);
    Put16(out, 10);
    Put16(out, index);
    Put32(out, psot != 0 ? psot : uint32_t(14 + packets.size()));
    Put8(out, 0), Put8(out, 1);
    Put16(out, 0xFF93);
    out += packets;
}

// Every packet of a tile empty: one zero byte per resolution and component.
std::string EmptyPackets(const Shape& s) { return std::string(size_t(s.levels + 1) * s.components, '\0'); }

// The resolution-0 packet of component 0 includes its single code-block
// (LL is one block when the tile side is 64 << levels): bits 1 (not empty),
// 1 (included in layer 0), 1 (no missing bit-planes), 0 (one pass),
// 0 (no length increment), 010 (two bytes), then the two bytes.
std::string OneCodedBlock(const Shape& s) {
    std::string p = "\xE2\x5A\xA5";
    p += std::string(size_t(s.levels + 1) * s.components - 1, '\0');
    return p;
}

struct Outcome {
    bool decoded = false;
    std::string samples;
    long long peak = -1;  // bytes above the resident size at the start; -1 unknown
};

Outcome Decode(const std::string& stream) {
    Outcome r;
    const long long base = testsupport::StatusBytes("VmRSS");
    const bool measured = base >= 0 && testsupport::ResetPeak();
    int32_t w = 0, h = 0, c = 0, d = 0;
    r.decoded = zorva::J2KDecode(stream, r.samples, w, h, c, d, 0);
    if (measured) r.peak = testsupport::StatusBytes("VmHWM") - base;
    return r;
}

struct Hostile {
    const char* what;
    std::string stream;
};

// Declared sizes a few hundred bytes cannot honestly fill: refused, within
// 64 MiB above the start (the file is a few hundred bytes).
TEST(J2KBounds, RefusesDeclaredSizesTheDataCannotCarry) {
    const Shape huge{16384, 16384, 16384, 16384, 1, 8, 8, false};  // 2^28 samples, one tile
    const Shape deep{97, 1048637, 97, 1024, 3, 16, 5, false};      // 1025 tiles of 16-bit RGB
    const Shape wide{8192, 8192, 8192, 8192, 1, 8, 7, false};      // output 64 MiB, coefficients 256 MiB
    const Shape fine{4096, 4096, 4096, 4096, 1, 8, 5, false, 2};   // a million 4 x 4 code-blocks
    std::vector<Hostile> cases;
    {
        std::string s = MainHeader(huge);
        const std::string packets = EmptyPackets(huge);
        TilePart(s, 0, packets.substr(0, 3), uint32_t(14 + packets.size()));
        cases.push_back({"one tile of 2^28 samples, packets cut short", s});
    }
    {
        std::string s = MainHeader(huge);
        TilePart(s, 0, OneCodedBlock(huge));
        Put16(s, 0xFFD9);
        cases.push_back({"one tile of 2^28 samples, one coded block", s});
    }
    {
        std::string s = MainHeader(deep);
        TilePart(s, 0, EmptyPackets(deep));
        Put16(s, 0xFFD9);
        cases.push_back({"97 x 1048637 16-bit RGB, one tile of 1025 present", s});
    }
    {
        std::string s = MainHeader(wide);
        TilePart(s, 0, OneCodedBlock(wide));
        Put16(s, 0xFFD9);
        cases.push_back({"8192 x 8192, one coded block needing the whole tile's coefficients", s});
    }
    {
        std::string s = MainHeader(fine);
        TilePart(s, 0, EmptyPackets(fine));
        Put16(s, 0xFFD9);
        cases.push_back({"4096 x 4096 in 4 x 4 code-blocks, every packet empty", s});
    }
    for (const Hostile& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_LT(c.stream.size(), 1024u);
        const Outcome r = Decode(c.stream);
        EXPECT_FALSE(r.decoded);
        EXPECT_TRUE(r.samples.empty());
#if ZORVA_PEAK_CHECKS
        if (r.peak >= 0) {
            EXPECT_LE(r.peak, 64 * kMiB) << r.peak / kMiB << " MiB";
        }
#endif
    }
}

// A tile with no coded block is the level shift alone: every sample
// 2^(depth - 1), as zero coefficients mean. It costs the output and no
// coefficient planes, with or without the colour transform, and a stream of
// several such tiles decodes whole.
TEST(J2KBounds, TilesWithoutCodedDataCostTheirOutputOnly) {
    struct Case {
        const char* what;
        Shape shape;
    } cases[] = {
        {"4096 x 4096 RGB with the colour transform", {4096, 4096, 4096, 4096, 3, 8, 5, true}},
        {"8192 x 4096 grey at 16 bits", {8192, 4096, 8192, 4096, 1, 16, 6, false}},
        {"300 x 200 grey in six tiles", {300, 200, 100, 100, 1, 8, 2, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Shape& s = c.shape;
        std::string stream = MainHeader(s);
        const uint32_t tiles = ((s.width + s.tileW - 1) / s.tileW) * ((s.height + s.tileH - 1) / s.tileH);
        for (uint32_t t = 0; t < tiles; ++t) TilePart(stream, t, EmptyPackets(s));
        Put16(stream, 0xFFD9);
        const Outcome r = Decode(stream);
        ASSERT_TRUE(r.decoded);
        const size_t bytes = size_t(s.width) * s.height * s.components * (s.depth > 8 ? 2 : 1);
        ASSERT_EQ(r.samples.size(), bytes);
        const std::string mid = s.depth > 8 ? std::string("\x80\x00", 2) : std::string("\x80");
        std::string want;
        want.reserve(bytes);
        while (want.size() < bytes) want += mid;
        EXPECT_TRUE(r.samples == want);
#if ZORVA_PEAK_CHECKS
        if (r.peak >= 0) {
            EXPECT_LE(r.peak, 64 * kMiB + 3 * (long long)(stream.size()) / 2 + (long long)(bytes))
                << r.peak / kMiB << " MiB";
        }
#endif
    }
}

// Four components without the colour transform, each with coded data: the
// planes are made, transformed and written one component at a time, so the
// decode holds the output and a single tile-sized plane.
TEST(J2KBounds, ComponentsAreReconstructedOneAtATime) {
    const Shape s{4096, 2048, 4096, 2048, 4, 8, 6, false};
    std::string stream = MainHeader(s);
    std::string packets;
    for (int c = 0; c < s.components; ++c) packets += "\xE2\x5A\xA5";  // resolution 0 of each
    packets += std::string(size_t(s.levels) * s.components, '\0');
    TilePart(stream, 0, packets);
    Put16(stream, 0xFFD9);
    const Outcome r = Decode(stream);
    ASSERT_TRUE(r.decoded);
    const long long bytes = 4096LL * 2048 * 4;
    ASSERT_EQ((long long)(r.samples.size()), bytes);
    EXPECT_NE(r.samples, std::string(size_t(bytes), '\x80')) << "the coded blocks change the image";
#if ZORVA_PEAK_CHECKS
    // One plane is 4096 x 2048 x 4 bytes, as large as the output.
    if (r.peak >= 0) {
        EXPECT_LE(r.peak, 64 * kMiB + bytes) << r.peak / kMiB << " MiB";
    }
#endif
}

}  // namespace
