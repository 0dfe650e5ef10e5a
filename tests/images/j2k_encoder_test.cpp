// The JPEG 2000 encoder through our own decoder and through its bytes: exact
// reversible round trips over the parameter space, the header fields and
// packet codes the format fixes, layering and rate control.

#include "images/j2k_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "images/image_loader.h"
#include "images/j2k_entropy.h"

namespace {

using zorva::J2KEncode;
using zorva::JCB;

unsigned Be16(const std::string& s, size_t p) { return (unsigned(uint8_t(s[p])) << 8) | uint8_t(s[p + 1]); }
uint32_t Be32(const std::string& s, size_t p) { return (uint32_t(Be16(s, p)) << 16) | Be16(s, p + 2); }

// Offset of the first main-header segment with this marker in a bare
// codestream; npos when absent.
size_t FindSegment(const std::string& s, unsigned marker, size_t from = 2) {
    for (size_t p = from; p + 4 <= s.size();) {
        const unsigned m = Be16(s, p);
        if (m == marker) return p;
        if (m == 0xFF90) break;
        p += 2 + Be16(s, p + 2);
    }
    return std::string::npos;
}

// Every main-header segment with this marker.
std::vector<size_t> FindSegments(const std::string& s, unsigned marker) {
    std::vector<size_t> all;
    for (size_t p = FindSegment(s, marker); p != std::string::npos;
         p = FindSegment(s, marker, p + 2 + Be16(s, p + 2)))
        all.push_back(p);
    return all;
}

// The packet data of the first tile: after SOD, Psot - 14 bytes.
std::string FirstTileData(const std::string& s) {
    size_t sot = 2;
    while (sot + 4 <= s.size() && Be16(s, sot) != 0xFF90) sot += 2 + Be16(s, sot + 2);
    if (sot + 14 > s.size()) return {};
    const uint32_t psot = Be32(s, sot + 6);
    return s.substr(sot + 14, psot - 14);
}

// The step a 16-bit quantisation value (exponent << 11 | mantissa) gives a
// band of nominal range `range` bits.
double Step(unsigned value, int range) {
    return std::ldexp(1.0 + (value & 0x7FF) / 2048.0, range - int(value >> 11));
}

std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(char(b));
    return s;
}

// A deterministic picture with smooth areas, edges and noise, so that every
// band and every pass has something to code. Samples span the full depth.
std::string Picture(int w, int h, int comps, int depth, uint32_t seed = 1) {
    const int bytes = depth > 8 ? 2 : 1;
    const uint32_t top = (uint32_t{1} << depth) - 1;
    std::string out(size_t(w) * h * comps * bytes, '\0');
    uint32_t state = seed * 2654435761u + 12345u;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < comps; ++c) {
                state = state * 1103515245u + 12345u;
                const double smooth = 0.5 + 0.35 * std::sin(0.05 * (x + 7 * c)) * std::cos(0.07 * y);
                const double edge = ((x / 23 + y / 17 + c) % 2) ? 0.12 : -0.12;
                const double noise = double((state >> 16) % 1000) / 1000.0 * 0.1 - 0.05;
                double v = std::clamp(smooth + edge + noise, 0.0, 1.0);
                const uint32_t s = uint32_t(std::lround(v * top));
                const size_t at = (size_t(y) * w + x) * comps + c;
                if (bytes == 2) {
                    out[2 * at] = char(s >> 8);
                    out[2 * at + 1] = char(s & 0xFF);
                } else {
                    out[at] = char(s);
                }
            }
        }
    }
    return out;
}

struct RoundTrip {
    const char* what;
    int comps, depth, tile, levels, precincts;
    std::vector<int> blockExps;
    int layers;
    bool jp2;
    bool energy = false, rd = false;
};

// Each value of each parameter appears at least once, in combinations that
// stress the geometry: tiles at non-zero origins that are not multiples of
// 2^NL, precincts smaller than code-blocks, blocks of different sides per
// component.
TEST(J2KEncoderRoundTrip, ReversibleIsExactThroughOurDecoder) {
    const std::vector<RoundTrip> cases = {
        {"grey 8 bit, one tile", 1, 8, 0, 5, 0, {}, 1, false},
        {"grey 1 bit", 1, 1, 0, 3, 0, {}, 1, true},
        {"RGB 8 bit, tiles 64, NL 6", 3, 8, 64, 6, 0, {}, 1, false},
        {"RGB 12 bit, tiles 100, precincts 4, blocks 4/6/2", 3, 12, 100, 3, 4, {4, 6, 2}, 3, true},
        {"4 comps 16 bit, tiles 64, precincts 1", 4, 16, 64, 2, 1, {5}, 1, false},
        {"grey 16 bit, precincts 3, three layers", 1, 16, 0, 4, 3, {5}, 3, true},
        {"RGB 8 bit, NL 1, precincts 1, blocks 4/6/2", 3, 8, 100, 1, 1, {4, 6, 2}, 3, false},
        {"4 comps 8 bit, tiles 100, NL 6, precincts 4", 4, 8, 100, 6, 4, {4, 6, 2}, 1, true},
        {"grey 12 bit, tiles 64, NL 4, precincts 3, blocks 5", 1, 12, 64, 4, 3, {5}, 3, false},
        {"RGB 16 bit, NL 2, blocks 5", 3, 16, 0, 2, 0, {5}, 3, true},
        // Layers by energy, and rate-distortion layers whose last layer
        // completes every block: all layers together are still exact.
        {"RGB 8 bit, three layers by energy", 3, 8, 100, 3, 0, {}, 3, false, true, false},
        {"grey 8 bit, three rate-distortion layers, precincts",
         1,
         8,
         64,
         3,
         1,
         {4, 6, 2},
         3,
         false,
         false,
         true},
        {"4 comps 12 bit, two rate-distortion layers", 4, 12, 0, 5, 0, {}, 2, true, false, true},
    };
    const int w = 250, h = 170;
    for (const RoundTrip& t : cases) {
        SCOPED_TRACE(t.what);
        const std::string px = Picture(w, h, t.comps, t.depth);
        const std::string enc =
            J2KEncode(px, w, h, t.comps, t.levels, t.jp2, true, t.tile, t.layers, t.precincts, t.depth,
                      t.blockExps.empty() ? nullptr : &t.blockExps, t.energy, 0, t.rd);
        ASSERT_FALSE(enc.empty());
        std::string out;
        int32_t ow = 0, oh = 0, oc = 0, od = 0;
        ASSERT_TRUE(zorva::J2KDecode(enc, out, ow, oh, oc, od, 0));
        EXPECT_EQ(ow, w);
        EXPECT_EQ(oh, h);
        EXPECT_EQ(oc, t.comps);
        EXPECT_EQ(od, t.depth);
        EXPECT_TRUE(out == px);
    }
}

std::string Flat(int w, int h, int comps, int depth, uint32_t value) {
    std::string out;
    for (int i = 0; i < w * h * comps; ++i) {
        if (depth > 8) out.push_back(char(value >> 8));
        out.push_back(char(value & 0xFF));
    }
    return out;
}

std::string Encode(const std::string& px, int w, int h, int comps, int levels, bool lossless, int tile = 0,
                   int layers = 1, int precincts = 0, int depth = 8, const std::vector<int>* exps = nullptr,
                   bool jp2 = false) {
    return J2KEncode(px, w, h, comps, levels, jp2, lossless, tile, layers, precincts, depth, exps, false, 0,
                     false);
}

// Header fields and packet codes the format fixes, read from the bytes.
TEST(J2KEncoderCodestream, FieldsAsTheFormatFixesThem) {
    const std::string grey300 = Picture(300, 200, 1, 8);
    const std::string rgb = Picture(40, 30, 3, 8);
    const std::vector<int> five = {5};
    struct Case {
        const char* what;
        std::string stream;
        std::function<void(const std::string&)> check;
    };
    const std::vector<Case> cases = {
        {"tileSize 0 on 300 x 200: one 300 x 300 tile", Encode(grey300, 300, 200, 1, 3, true),
         [](const std::string& s) {
             const size_t siz = FindSegment(s, 0xFF51);
             ASSERT_NE(siz, std::string::npos);
             EXPECT_EQ(Be32(s, siz + 6), 300u);   // Xsiz
             EXPECT_EQ(Be32(s, siz + 10), 200u);  // Ysiz
             EXPECT_EQ(Be32(s, siz + 22), 300u);  // XTsiz
             EXPECT_EQ(Be32(s, siz + 26), 300u);  // YTsiz
             const size_t sot = FindSegment(s, 0xFF90);
             ASSERT_NE(sot, std::string::npos);
             EXPECT_EQ(Be16(s, sot + 4), 0u);  // Isot
             // One tile: its data runs up to the EOC.
             EXPECT_EQ(sot + Be32(s, sot + 6) + 2, s.size());
         }},
        // The steps shrink with the energy of each band's synthesis
        // function, which grows toward the coarse bands: LL finer than the
        // coarsest HL, that finer than the finest HH.
        {"irreversible 8 bit: two guard bits, finer steps for coarser bands",
         Encode(Picture(64, 64, 1, 8), 64, 64, 1, 2, false),
         [](const std::string& s) {
             const size_t qcd = FindSegment(s, 0xFF5C);
             ASSERT_NE(qcd, std::string::npos);
             EXPECT_EQ(Be16(s, qcd + 2), 2u * 7 + 3);
             EXPECT_EQ(uint8_t(s[qcd + 4]), 0x42);
             const int gain[7] = {0, 1, 1, 2, 1, 1, 2};
             double step[7];
             for (int b = 0; b < 7; ++b) step[b] = Step(Be16(s, qcd + 5 + 2 * b), 8 + gain[b]);
             EXPECT_LT(step[0], step[1]);
             EXPECT_LT(step[1], step[6]);
             EXPECT_LT(step[6], 2.0);
         }},
        // Decoders derive a step from the depth, 2^(depth + gain - exponent):
        // at 4 bits the exponents follow the depth so that the steps in
        // sample units are those of an 8-bit picture.
        {"irreversible 4 bit: exponents follow the depth",
         Encode(Flat(32, 32, 1, 4, 9), 32, 32, 1, 1, false, 0, 1, 0, 4),
         [](const std::string& s) {
             const std::string eight = Encode(Flat(32, 32, 1, 8, 9), 32, 32, 1, 1, false);
             const size_t qcd = FindSegment(s, 0xFF5C), qcd8 = FindSegment(eight, 0xFF5C);
             ASSERT_NE(qcd, std::string::npos);
             ASSERT_NE(qcd8, std::string::npos);
             const int gain[4] = {0, 1, 1, 2};
             for (int b = 0; b < 4; ++b)
                 EXPECT_EQ(Step(Be16(s, qcd + 5 + 2 * b), 4 + gain[b]),
                           Step(Be16(eight, qcd8 + 5 + 2 * b), 8 + gain[b]))
                     << "band " << b;
         }},
        {"precinctBlocks 4: 0x88 for each resolution", Encode(rgb, 40, 30, 3, 2, true, 0, 1, 4),
         [](const std::string& s) {
             const size_t cod = FindSegment(s, 0xFF52);
             ASSERT_NE(cod, std::string::npos);
             EXPECT_EQ(Be16(s, cod + 2), 2u + 13);
             EXPECT_EQ(uint8_t(s[cod + 4]), 1);  // Scod: precincts
             for (int r = 0; r < 3; ++r) EXPECT_EQ(uint8_t(s[cod + 14 + r]), 0x88);
         }},
        {"precinctBlocks 1: 0x66; 3: 0x77", Encode(rgb, 40, 30, 3, 1, true, 0, 1, 1),
         [&](const std::string& s) {
             const size_t cod = FindSegment(s, 0xFF52);
             ASSERT_NE(cod, std::string::npos);
             EXPECT_EQ(uint8_t(s[cod + 14]), 0x66);
             EXPECT_EQ(uint8_t(s[cod + 15]), 0x66);
             const std::string three = Encode(rgb, 40, 30, 3, 1, true, 0, 1, 3);
             EXPECT_EQ(uint8_t(three[FindSegment(three, 0xFF52) + 14]), 0x77);
         }},
        {"no precincts: Lcod 12, Scod 0, code-blocks 64 x 64", Encode(rgb, 40, 30, 3, 3, true, 0, 2),
         [](const std::string& s) {
             const size_t cod = FindSegment(s, 0xFF52);
             ASSERT_NE(cod, std::string::npos);
             EXPECT_EQ(Be16(s, cod + 2), 12u);
             EXPECT_EQ(uint8_t(s[cod + 4]), 0);
             EXPECT_EQ(uint8_t(s[cod + 5]), 0);  // LRCP
             EXPECT_EQ(Be16(s, cod + 6), 2u);    // layers
             EXPECT_EQ(uint8_t(s[cod + 8]), 1);  // MCT for three components
             EXPECT_EQ(uint8_t(s[cod + 9]), 3);  // NL
             EXPECT_EQ(uint8_t(s[cod + 10]), 4);
             EXPECT_EQ(uint8_t(s[cod + 11]), 4);
             EXPECT_EQ(uint8_t(s[cod + 13]), 1);  // 5/3
             EXPECT_TRUE(FindSegments(s, 0xFF53).empty());
         }},
        {"blockExponents {5} on 3 components: one COC, component 0, xcb = ycb = 3",
         Encode(rgb, 40, 30, 3, 2, true, 0, 1, 0, 8, &five),
         [](const std::string& s) {
             const std::vector<size_t> coc = FindSegments(s, 0xFF53);
             ASSERT_EQ(coc.size(), 1u);
             EXPECT_EQ(Be16(s, coc[0] + 2), 9u);
             EXPECT_EQ(uint8_t(s[coc[0] + 4]), 0);  // Ccoc
             EXPECT_EQ(uint8_t(s[coc[0] + 5]), 0);  // Scoc
             EXPECT_EQ(uint8_t(s[coc[0] + 6]), 2);  // NL
             EXPECT_EQ(uint8_t(s[coc[0] + 7]), 3);
             EXPECT_EQ(uint8_t(s[coc[0] + 8]), 3);
         }},
        // A COC replaces its component's whole coding style, precinct sizes
        // included.
        {"COC with precincts repeats them", Encode(rgb, 40, 30, 3, 2, true, 0, 1, 4, 8, &five),
         [](const std::string& s) {
             const std::vector<size_t> coc = FindSegments(s, 0xFF53);
             ASSERT_EQ(coc.size(), 1u);
             EXPECT_EQ(Be16(s, coc[0] + 2), 9u + 3);
             EXPECT_EQ(uint8_t(s[coc[0] + 5]), 1);
             for (int r = 0; r < 3; ++r) EXPECT_EQ(uint8_t(s[coc[0] + 11 + r]), 0x88);
         }},
        {"2 components in JP2: greyscale colour space 17",
         J2KEncode(Picture(16, 8, 2, 8), 16, 8, 2, 1, true, true, 0, 1, 0, 8, nullptr, false, 0, false),
         [](const std::string& s) {
             ASSERT_GT(s.size(), 85u);
             EXPECT_EQ(s.substr(0, 12), Bytes({0, 0, 0, 12, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}));
             EXPECT_EQ(s.substr(12, 20), Bytes({0,   0,   0, 20, 'f', 't', 'y', 'p', 'j', 'p',
                                                '2', ' ', 0, 0,  0,   0,   'j', 'p', '2', ' '}));
             EXPECT_EQ(s.substr(32, 8), Bytes({0, 0, 0, 45, 'j', 'p', '2', 'h'}));
             EXPECT_EQ(s.substr(40, 22),
                       Bytes({0, 0, 0, 22, 'i', 'h', 'd', 'r', 0, 0, 0, 8, 0, 0, 0, 16, 0, 2, 7, 7, 0, 0}));
             EXPECT_EQ(s.substr(62, 15), Bytes({0, 0, 0, 15, 'c', 'o', 'l', 'r', 1, 0, 0, 0, 0, 0, 17}));
             EXPECT_EQ(Be32(s, 77), uint32_t(s.size() - 77));
             EXPECT_EQ(s.substr(81, 4), "jp2c");
         }},
        {"3 components in JP2: sRGB 16",
         J2KEncode(rgb, 40, 30, 3, 1, true, true, 0, 1, 0, 8, nullptr, false, 0, false),
         [](const std::string& s) { EXPECT_EQ(uint8_t(s[76]), 16); }},
        // Mid-grey: every coefficient is 0, every block empty, so each of the
        // 3 layers x 3 resolutions packets is the single byte 0x00.
        {"nothing to code: one-byte empty packets", Encode(Flat(32, 32, 1, 8, 128), 32, 32, 1, 2, true, 0, 3),
         [](const std::string& s) { EXPECT_EQ(FirstTileData(s), std::string(9, '\0')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.stream.empty());
        c.check(c.stream);
    }
}

// A flat 32 x 16 image at 200 with NL 1: LL holds 16 x 8 coefficients of 72
// (the 5/3 low-pass keeps a constant), 7 bit-planes, so the exponent is 6 and
// the zero-plane count 0; HL, LH and HH are all zero. The LL packet header
// is then 1 (not empty), 1 (included), 1 (no missing plane), 1111 01101 (19
// passes), 0 and the length in 3 + 4 bits; the next packet, whose blocks are
// all zero, is the single byte 0x00.
TEST(J2KEncoderCodestream, AllZeroBlocksAreNotIncluded) {
    const std::string s = Encode(Flat(32, 16, 1, 8, 200), 32, 16, 1, 1, true);
    const size_t qcd = FindSegment(s, 0xFF5C);
    ASSERT_NE(qcd, std::string::npos);
    EXPECT_EQ(uint8_t(s[qcd + 5]), 6 << 3);
    const std::string data = FirstTileData(s);
    ASSERT_GE(data.size(), 5u);
    // 111 111101101 0 LLLLLLL, then 4 padding bits.
    const uint32_t head =
        uint32_t(uint8_t(data[0])) << 16 | uint32_t(uint8_t(data[1])) << 8 | uint8_t(data[2]);
    EXPECT_EQ(head >> 12, 0xFEDu) << std::hex << head;
    EXPECT_EQ((head >> 11) & 1, 0u);
    EXPECT_EQ(head & 0xF, 0u);
    const uint32_t length = (head >> 4) & 0x7F;
    EXPECT_EQ(data.size(), 3 + length + 1);
    EXPECT_EQ(data.back(), '\0');
    std::string out;
    int32_t w = 0, h = 0, c = 0, d = 0;
    ASSERT_TRUE(zorva::J2KDecode(s, out, w, h, c, d, 0));
    EXPECT_EQ(out, Flat(32, 16, 1, 8, 200));
}

// Pass counts as packet headers code them (1: 0, 2: 10, 3 to 5: 11 and two
// bits, 6 to 36: 1111 and five bits, 37 up: nine ones and seven bits),
// with the header rule that a byte after 0xFF carries only 7 bits.
TEST(J2KEncoderPackets, PassCountCodes) {
    const std::vector<std::pair<int, std::string>> cases = {
        {1, Bytes({0x00})},
        {2, Bytes({0x80})},
        {3, Bytes({0xC0})},
        {5, Bytes({0xE0})},
        {6, Bytes({0xF0, 0x00})},  // 1111 00000
        {7, Bytes({0xF0, 0x80})},
        {36, Bytes({0xFF, 0x00})},  // 1111 11110
        {37, Bytes({0xFF, 0x40, 0x00})},
    };
    for (const auto& [passes, want] : cases) {
        zorva::BIOWriter w;
        zorva::J2KWritePassCount(w, passes);
        EXPECT_EQ(w.Finish(), want) << passes << " passes";
    }
}

TEST(J2KEncoderParameters, RefusalsGiveNothing) {
    const std::string px = Picture(8, 8, 3, 8);
    const std::string wide = Picture(8, 8, 1, 16);
    struct Case {
        const char* what;
        std::string out;
    };
    const std::vector<Case> cases = {
        {"0 components", Encode(px, 8, 8, 0, 1, true)},
        {"5 components", Encode(px + px, 8, 8, 5, 1, true)},
        {"width 0", Encode(px, 0, 8, 3, 1, true)},
        {"height -1", Encode(px, 8, -1, 3, 1, true)},
        {"one byte short", Encode(px.substr(1), 8, 8, 3, 1, true)},
        {"16 bits read as 8", Encode(wide.substr(0, 64), 8, 8, 1, 1, true, 0, 1, 0, 16)},
        {"sides whose product overflows", Encode(px, 1 << 30, 1 << 30, 4, 1, true, 0, 1, 0, 16)},
    };
    for (const Case& c : cases) EXPECT_TRUE(c.out.empty()) << c.what;
}

// How targetBytes combines with the layering modes: it bounds the whole
// packet data of whole-block layers; rate-distortion layers ignore it, and
// their last layer completes every block; with one layer and the
// rate-distortion flag no target applies at all.
TEST(J2KEncoderParameters, ByteTargetModes) {
    const std::string px = Picture(128, 96, 1, 8, 3);
    struct Case {
        const char* what;
        int layers;
        bool rd;
        int target;
        bool exact;
    };
    const std::vector<Case> cases = {
        {"one whole-block layer, 1500 bytes", 1, false, 1500, false},
        {"three whole-block layers, 900 bytes", 3, false, 900, false},
        {"a target of 1 byte", 1, false, 1, false},
        {"rate-distortion layers ignore the target", 3, true, 300, true},
        {"rate-distortion flag on one layer: no target", 1, true, 300, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string s =
            J2KEncode(px, 128, 96, 1, 4, false, true, 0, c.layers, 0, 8, nullptr, false, c.target, c.rd);
        ASSERT_FALSE(s.empty());
        // Each of the layers x 5 resolutions packets takes a byte at least.
        if (!c.exact) {
            EXPECT_LE(FirstTileData(s).size(), size_t(std::max(c.target, c.layers * 5)));
        }
        std::string out;
        int32_t w = 0, h = 0, n = 0, d = 0;
        ASSERT_TRUE(zorva::J2KDecode(s, out, w, h, n, d, 0));
        EXPECT_EQ(out == px, c.exact);
    }
}

// The COD fields are one byte (NL) and 16 bits (layers): out-of-range
// requests are clamped so the header says what the data holds.
TEST(J2KEncoderParameters, LevelsAndLayersAreClamped) {
    const std::string px = Picture(6, 5, 1, 8);
    struct Case {
        int levels, layers;
        unsigned wantLevels, wantLayers;
    };
    const std::vector<Case> cases = {{0, 0, 1, 1}, {-3, -2, 1, 1}, {40, 1, 32, 1}, {1, 70000, 1, 65535}};
    for (const Case& c : cases) {
        const std::string s = Encode(px, 6, 5, 1, c.levels, true, 0, c.layers);
        const size_t cod = FindSegment(s, 0xFF52);
        ASSERT_NE(cod, std::string::npos);
        EXPECT_EQ(uint8_t(s[cod + 9]), c.wantLevels) << c.levels;
        EXPECT_EQ(Be16(s, cod + 6), c.wantLayers) << c.layers;
        std::string out;
        int32_t w = 0, h = 0, n = 0, d = 0;
        ASSERT_TRUE(zorva::J2KDecode(s, out, w, h, n, d, 0)) << c.levels << " " << c.layers;
        EXPECT_EQ(out, px);
    }
}

// A flat irreversible image comes back within 1: the coefficient of a flat
// LL is the offset sample, quantised with step 2 and rebuilt by decoders in
// the middle of its interval. (Exponents taken from depth 8 for the 4-bit
// image would scale it by 1/16.)
TEST(J2KEncoderIrreversible, FlatImagesComeBackWithinOne) {
    struct Case {
        int depth;
        uint32_t value;
    };
    const std::vector<Case> cases = {{8, 0},  {8, 131}, {8, 151},   {8, 200}, {8, 255},
                                     {4, 11}, {4, 3},   {12, 3001}, {1, 1}};
    for (const Case& c : cases) {
        const std::string px = Flat(24, 20, 1, c.depth, c.value);
        const std::string s = Encode(px, 24, 20, 1, 3, false, 0, 1, 0, c.depth);
        std::string out;
        int32_t w = 0, h = 0, n = 0, d = 0;
        ASSERT_TRUE(zorva::J2KDecode(s, out, w, h, n, d, 0));
        ASSERT_EQ(out.size(), px.size());
        for (size_t i = 0; i<px.size(); i += c.depth> 8 ? 2 : 1) {
            const int got = c.depth > 8 ? (uint8_t(out[i]) << 8 | uint8_t(out[i + 1])) : uint8_t(out[i]);
            ASSERT_LE(std::abs(got - int(c.value)), 1) << "depth " << c.depth << " value " << c.value;
        }
    }
}

// Decoders rebuild a quantisation index q as |q| + 1/2 steps, so the encoder
// must truncate toward zero: rounded indices would push every coefficient
// half a step (one sample unit in LL) away from zero, and a bright picture
// would come back brighter on average.
TEST(J2KEncoderIrreversible, QuantisationIsUnbiased) {
    for (int base : {40, 215}) {
        std::string px = Picture(96, 80, 1, 8, 7);
        for (char& ch : px) ch = char(base + (uint8_t(ch) - 128) / 8);
        const std::string s = Encode(px, 96, 80, 1, 4, false);
        std::string out;
        int32_t w = 0, h = 0, n = 0, d = 0;
        ASSERT_TRUE(zorva::J2KDecode(s, out, w, h, n, d, 0));
        ASSERT_EQ(out.size(), px.size());
        double sum = 0;
        for (size_t i = 0; i < px.size(); ++i) sum += double(uint8_t(out[i])) - double(uint8_t(px[i]));
        EXPECT_LT(std::abs(sum / double(px.size())), 0.25) << "around " << base;
    }
}

// Code-blocks coded from varied pictures, for the layering and rate tests.
std::vector<JCB> CodedBlocks() {
    std::vector<JCB> blocks;
    for (int k = 0; k < 12; ++k) {
        const int side = k % 3 == 0 ? 16 : 32;
        std::vector<int32_t> v(size_t(side) * side);
        uint32_t st = 77u + k;
        for (size_t i = 0; i < v.size(); ++i) {
            st = st * 1103515245u + 12345u;
            v[i] = int32_t((st >> 16) % (4u << k)) - int32_t(2u << k);
        }
        JCB b;
        b.width = b.height = side;
        zorva::T1Encode(v, side, side, k % 3, b.codeword, b.bitPlanes, b.passRates, b.passDistortions);
        b.passCount = 3 * b.bitPlanes - 2;
        b.length = int(b.codeword.size());
        blocks.push_back(b);
    }
    return blocks;
}

TEST(J2KEncoderRate, KeptBytesStayWithinTheBudget) {
    std::vector<JCB> blocks = CodedBlocks();
    int64_t total = 0;
    for (const JCB& b : blocks) total += int64_t(b.codeword.size());
    ASSERT_GT(total, 1000);
    for (int64_t budget : {int64_t(0), int64_t(1), int64_t(50), total / 10, total / 2, total - 1}) {
        zorva::J2KFitBudget(blocks, budget);
        int64_t kept = 0;
        for (const JCB& b : blocks) {
            kept += b.length;
            EXPECT_EQ(b.length, b.passCount > 0 ? b.passRates[size_t(b.passCount) - 1] : 0);
        }
        EXPECT_LE(kept, budget);
        // The bisection spends the budget, not a fraction of it.
        if (budget >= total / 10) {
            EXPECT_GE(kept, budget * 8 / 10) << budget;
        }
    }
}

// Above the total every block keeps its passes up to the last one that
// still lowers the distortion (later ones only cost bytes).
TEST(J2KEncoderRate, TargetAboveTheTotalKeepsEveryUsefulPass) {
    std::vector<JCB> blocks = CodedBlocks();
    int64_t total = 0;
    for (const JCB& b : blocks) total += int64_t(b.codeword.size());
    zorva::J2KFitBudget(blocks, total + 1000);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const JCB& b = blocks[i];
        int useful = 0;
        for (size_t k = 0; k < b.passDistortions.size(); ++k)
            if (b.passDistortions[k] > 0) useful = int(k) + 1;
        EXPECT_EQ(b.passCount, useful) << "block " << i;
    }
}

TEST(J2KEncoderLayers, WholeBlockLayering) {
    // By resolution: L = 3, NL = 2 puts resolution r in layer r; L = 2 puts
    // resolutions 0 and 1 in layer 0 (floor(2 * 1 / 3) = 0).
    {
        std::vector<JCB> blocks(3);
        const std::vector<int> res = {0, 1, 2};
        zorva::J2KLayersByResolution(blocks, res, 3, 2);
        EXPECT_EQ(blocks[0].layer, 0);
        EXPECT_EQ(blocks[1].layer, 1);
        EXPECT_EQ(blocks[2].layer, 2);
        zorva::J2KLayersByResolution(blocks, res, 2, 2);
        EXPECT_EQ(blocks[1].layer, 0);
        EXPECT_EQ(blocks[2].layer, 1);
    }
    // By energy: 10 blocks with bit-planes, L = 2: the five highest in layer
    // 0. Equal energies keep the given order; a block without bit-planes
    // takes no place in the ranking.
    {
        const double energies[11] = {5, 90, 1, 70, 50, 0, 50, 3, 80, 2, 60};
        std::vector<JCB> blocks(11);
        for (int i = 0; i < 11; ++i) {
            blocks[i].energy = energies[i];
            blocks[i].bitPlanes = i == 5 ? 0 : 3;
        }
        std::vector<int> order(11);
        for (int i = 0; i < 11; ++i) order[i] = i;
        zorva::J2KLayersByEnergy(blocks, order, 2);
        // Sorted: 90 (1), 80 (8), 70 (3), 60 (10), 50 (4) | 50 (6), 5, 3, 2, 1.
        const int want[11] = {1, 0, 1, 0, 0, 0, 1, 1, 0, 1, 0};
        for (int i = 0; i < 11; ++i)
            if (i != 5) {
                EXPECT_EQ(blocks[i].layer, want[i]) << "block " << i;
            }
    }
}

}  // namespace
