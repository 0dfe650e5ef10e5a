// The JPEG 2000 bit-level coders: the MQ coder, packet-header bit I/O and tag
// trees round-trip through their own halves on random data (skewed and
// uniform, with byte patterns that force 0xFF stuffing); the tier-1 coder
// round-trips every block side from 1 to 64 in every orientation; hostile
// counts and truncated segments decode to bounded results. The state table
// is checked against the published probability table. The independent judge
// is opj_compress: its code-blocks (one per subband, read from the packet
// headers with our reader and tag trees) decode to the image's samples, and
// our encoder gives back its exact codewords in every orientation.

#include "images/j2k_entropy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace {

using zorva::BIOReader;
using zorva::BIOWriter;
using zorva::GStates;
using zorva::MQDecoder;
using zorva::MQEncoder;
using zorva::T1Decode;
using zorva::T1Encode;
using zorva::TagTree;

std::string Hex(const std::string& s) {
    static const char* d = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (!out.empty()) out += ' ';
        out += d[c >> 4];
        out += d[c & 15];
    }
    return out;
}

TEST(J2kMqTable, EntriesFollowThePublishedProbabilityTable) {
    // {entry, Qe, MPS, next after MPS, next after LPS}: states 0 and 6 and 14
    // switch the MPS on an LPS; 45 stays put on an MPS; 46 is the uniform state.
    struct Case {
        int entry;
        uint32_t qe;
        int mps, nmps, nlps;
    } cases[] = {
        {0, 0x5601, 0, 2, 3},        {1, 0x5601, 1, 3, 2},
        {2 * 5, 0x0221, 0, 76, 66},  {2 * 6 + 1, 0x5601, 1, 15, 12},
        {2 * 13, 0x1601, 0, 58, 42}, {2 * 14 + 1, 0x5601, 1, 31, 28},
        {2 * 45, 0x0001, 0, 90, 86}, {2 * 46 + 1, 0x5601, 1, 93, 93},
    };
    ASSERT_EQ(GStates().size(), 94u);
    for (const Case& c : cases) {
        const zorva::MQState& s = GStates()[c.entry];
        EXPECT_EQ(s.qe, c.qe) << c.entry;
        EXPECT_EQ(s.mps, c.mps) << c.entry;
        EXPECT_EQ(s.nextMps, c.nmps) << c.entry;
        EXPECT_EQ(s.nextLps, c.nlps) << c.entry;
    }
}

TEST(J2kMq, RandomSequencesRoundTripPerContext) {
    // Probability of a 1 per context; lengths sweep short sequences densely so
    // that termination meets every register phase, plus a few long ones.
    const double probs[] = {0.5, 0.02, 0.98, 0.2};
    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 200; ++n) lengths.push_back(n);
    lengths.insert(lengths.end(), {1000, 5000, 40000});
    for (unsigned seed : {1u, 7u, 1234u}) {
        for (int contexts : {1, 19}) {
            for (size_t n : lengths) {
                std::mt19937 rng(seed * 1000003u + static_cast<unsigned>(n) + contexts);
                std::vector<int> ctx(n), bits(n);
                for (size_t i = 0; i < n; ++i) {
                    ctx[i] = static_cast<int>(rng() % contexts);
                    bits[i] = std::bernoulli_distribution(probs[ctx[i] % 4])(rng);
                }
                MQEncoder enc(contexts);
                if (contexts > 1) enc.InitCtx(contexts - 1, 46, 0);
                for (size_t i = 0; i < n; ++i) enc.Encode(bits[i], ctx[i]);
                const std::string code = enc.Flush();
                ASSERT_EQ(enc.SymbolCount(), n);
                if (!code.empty()) {
                    ASSERT_NE(static_cast<unsigned char>(code.back()), 0xFF);
                }
                // The codeword sits inside other bytes, as in a packet body.
                const std::string framed = "\x12\x34" + code + "\xFF\xFF\x00";
                MQDecoder dec(framed, 2, code.size(), contexts);
                if (contexts > 1) dec.InitCtx(contexts - 1, 46, 0);
                for (size_t i = 0; i < n; ++i)
                    ASSERT_EQ(dec.Decode(ctx[i]), bits[i])
                        << "seed " << seed << " contexts " << contexts << " length " << n << " symbol " << i;
            }
        }
    }
}

TEST(J2kMq, EmptySegmentStartsAsAMarker) {
    MQDecoder dec(std::string("\x01\x02", 2), 5, 10, 1);
    EXPECT_EQ(dec.RegC(), 0xFF0000u);
    EXPECT_EQ(dec.RegCT(), 1);
    EXPECT_EQ(dec.RegA(), 0x8000u);
    for (int i = 0; i < 100; ++i) dec.Decode(0);  // reads nothing past the data
}

TEST(J2kBio, StuffingAfter0xFF) {
    // {bits written, bytes expected}: a 0xFF byte leaves 7 bits in the next
    // one, and a header ending on 0xFF gets one more byte.
    struct Case {
        const char* bits;
        const char* hex;
    } cases[] = {
        {"", ""},
        {"1", "80"},
        {"10100101", "A5"},
        {"11111111", "FF 00"},
        {"11111111"
         "1111111",
         "FF 7F"},
        {"11111111"
         "0000000"
         "1",
         "FF 00 80"},
        {"11111111"
         "1111111"
         "11111111",
         "FF 7F FF 00"},
        {"11111111"
         "1",
         "FF 40"},
    };
    for (const Case& c : cases) {
        BIOWriter w;
        const std::string bits = c.bits;
        for (char b : bits) w.WriteBit(b == '1');
        const std::string out = w.Finish();
        EXPECT_EQ(Hex(out), c.hex) << c.bits;
        BIOReader r(out);
        for (size_t i = 0; i < bits.size(); ++i)
            ASSERT_EQ(r.ReadBit(), bits[i] == '1') << c.bits << " bit " << i;
        // The header ends where the reader stands, plus the stuffed byte after a final 0xFF.
        EXPECT_EQ(r.Position() + r.LastByteWasFF(), out.size()) << c.bits;
    }
}

TEST(J2kBio, FieldsRoundTripAndReadZerosPastTheEnd) {
    for (unsigned seed : {3u, 99u}) {
        std::mt19937 rng(seed);
        std::vector<std::pair<uint32_t, int>> fields;
        BIOWriter w;
        w.WriteBits(0xFFFF, 0);  // nothing
        w.WriteBits(0xFFFF, -3);
        for (int i = 0; i < 3000; ++i) {
            const int n = static_cast<int>(rng() % 33);
            // Every other field is all ones, to make 0xFF bytes frequent.
            const uint32_t v = (i % 2) ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
            const uint32_t masked = n == 32 ? v : (v & ((1u << n) - 1));
            fields.push_back({masked, n});
            w.WriteBits(v, n);
        }
        const std::string out = w.Finish();
        BIOReader r(out);
        EXPECT_EQ(r.ReadBits(0), 0u);
        EXPECT_EQ(r.ReadBits(-5), 0u);
        for (const auto& [v, n] : fields) ASSERT_EQ(r.ReadBits(n), v);
        EXPECT_EQ(r.Position() + r.LastByteWasFF(), out.size());
        // Past the data every bit is 0.
        EXPECT_EQ(r.ReadBits(32), 0u);
        EXPECT_EQ(r.ReadBits(32), 0u);
    }
    BIOReader empty{std::string_view()};
    EXPECT_EQ(empty.ReadBits(20), 0u);
}

TEST(J2kTagTree, LevelsHalveUpToOneRoot) {
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> levels;
    } cases[] = {
        {1, 1, {{1, 1}}},
        {3, 1, {{3, 1}, {2, 1}, {1, 1}}},
        {1, 5, {{1, 5}, {1, 3}, {1, 2}, {1, 1}}},
        {5, 3, {{5, 3}, {3, 2}, {2, 1}, {1, 1}}},
        {0, -2, {{1, 1}}},
    };
    for (const Case& c : cases) {
        TagTree t(c.w, c.h);
        ASSERT_EQ(t.Levels(), static_cast<int>(c.levels.size())) << c.w << "x" << c.h;
        for (int k = 0; k < t.Levels(); ++k) {
            EXPECT_EQ(t.LevelWidth(k), c.levels[k].first);
            EXPECT_EQ(t.LevelHeight(k), c.levels[k].second);
        }
    }
    // 5 x 3: leaves 0..14, level 1 at 15..20, level 2 at 21..22, root 23.
    TagTree t(5, 3);
    EXPECT_EQ(t.BuildPath(4, 2), (std::vector<int>{23, 22, 20, 14}));
    EXPECT_EQ(t.BuildPath(0, 0), (std::vector<int>{23, 21, 15, 0}));
    EXPECT_TRUE(t.BuildPath(5, 0).empty());
}

TEST(J2kTagTree, InclusionAndBitPlaneTreesRoundTripThroughStuffedHeaders) {
    // Layered use (thresholds 1, 2, ...) as for inclusion, and one-shot use
    // with a threshold above the value as for zero bit-planes. Grids of all
    // zeros write long runs of 1 bits, so stuffed bytes occur.
    struct Grid {
        int w, h, maxValue;
    } grids[] = {{1, 1, 3}, {3, 1, 2}, {64, 1, 0}, {7, 5, 4}, {16, 16, 0}, {13, 9, 20}, {1, 33, 1}};
    for (unsigned seed : {5u, 77u}) {
        for (const Grid& g : grids) {
            std::mt19937 rng(seed + g.w * 100 + g.h);
            std::vector<int32_t> inc(g.w * g.h), zbp(g.w * g.h);
            TagTree incE(g.w, g.h), zbpE(g.w, g.h);
            for (int y = 0; y < g.h; ++y)
                for (int x = 0; x < g.w; ++x) {
                    inc[y * g.w + x] = static_cast<int32_t>(rng() % (g.maxValue + 1));
                    zbp[y * g.w + x] = static_cast<int32_t>(rng() % 40);
                    incE.SetValue(x, y, inc[y * g.w + x]);
                    zbpE.SetValue(x, y, zbp[y * g.w + x]);
                }
            incE.BuildMins();
            zbpE.BuildMins();
            const int layers = g.maxValue + 2;
            BIOWriter w;
            for (int t = 1; t <= layers; ++t)
                for (int i = 0; i < g.w * g.h; ++i) {
                    incE.Encode(w, i % g.w, i / g.w, t);
                    if (inc[i] == t - 1) zbpE.Encode(w, i % g.w, i / g.w, zbp[i] + 1);
                    w.WriteBits(0xFF, 5);  // unrelated header bits between the trees
                }
            const std::string out = w.Finish();
            BIOReader r(out);
            TagTree incD(g.w, g.h), zbpD(g.w, g.h);
            for (int t = 1; t <= layers; ++t)
                for (int i = 0; i < g.w * g.h; ++i) {
                    const int32_t v = incD.Decode(r, i % g.w, i / g.w, t);
                    ASSERT_EQ(v, inc[i] < t ? inc[i] : TagTree::kUnknown)
                        << g.w << "x" << g.h << " layer " << t << " leaf " << i;
                    if (inc[i] == t - 1) {
                        ASSERT_EQ(zbpD.Decode(r, i % g.w, i / g.w, zbp[i] + 1), zbp[i]);
                    }
                    ASSERT_EQ(r.ReadBits(5), 0x1Fu);
                }
            EXPECT_EQ(r.Position() + r.LastByteWasFF(), out.size());
        }
    }
}

TEST(J2kTagTree, DecodeThresholdOneKnowsOnlyIncludedLeaves) {
    // Root min 0; leaf (1,0) is 0, leaf (0,0) is 2: its parent node is 0 but
    // the leaf itself reads a 0 at threshold 1.
    TagTree enc(2, 1);
    enc.SetValue(0, 0, 2);
    enc.SetValue(1, 0, 0);
    enc.BuildMins();
    BIOWriter w;
    enc.Encode(w, 0, 0, 1);
    enc.Encode(w, 1, 0, 1);
    const std::string out = w.Finish();
    EXPECT_EQ(Hex(out), "A0");  // root 1, leaf 0: 0, leaf 1: 1
    BIOReader r(out);
    TagTree dec(2, 1);
    EXPECT_EQ(dec.Decode(r, 0, 0, 1), TagTree::kUnknown);
    EXPECT_EQ(dec.Decode(r, 1, 0, 1), 0);
    EXPECT_EQ(dec.Decode(r, 7, 0, 1), TagTree::kUnknown);
}

TEST(J2kTier1, ContextsFollowTheNeighbourhoodTables) {
    // Neighbours of the centre of a 3 x 3 block, as "+" (significant
    // positive) or "-" at: l r u d ul ur dl dr.
    struct Case {
        const char* n;
        int zc[3];  // per orientation
        int sc, xorBit;
    } cases[] = {
        {"........", {0, 0, 0}, 9, 0},  {"++......", {8, 4, 2}, 12, 0}, {"..+.....", {3, 5, 1}, 10, 0},
        {"....++++", {2, 2, 8}, 9, 0},  {"+...+...", {6, 3, 4}, 12, 0}, {"+..-....", {7, 7, 2}, 11, 0},
        {"-.......", {5, 3, 1}, 12, 1}, {"...-....", {3, 5, 1}, 10, 1}, {"+-.+....", {8, 7, 2}, 10, 0},
        {"--++....", {8, 8, 2}, 11, 1}, {"...+.-+.", {3, 6, 7}, 10, 0},
    };
    const int pos[8][2] = {{0, 1}, {2, 1}, {1, 0}, {1, 2}, {0, 0}, {2, 0}, {0, 2}, {2, 2}};
    for (const Case& c : cases) {
        for (int o = 0; o < 3; ++o) {
            zorva::T1State st(3, 3, o);
            for (int k = 0; k < 8; ++k) {
                if (c.n[k] == '.') continue;
                const size_t i = pos[k][1] * 3 + pos[k][0];
                st.significant[i] = 1;
                st.sign[i] = c.n[k] == '-';
            }
            EXPECT_EQ(zorva::ZCContext(st, 1, 1), c.zc[o]) << c.n << " orientation " << o;
            int ctx = -1, x = -1;
            zorva::SCContext(st, 1, 1, ctx, x);
            EXPECT_EQ(ctx, c.sc) << c.n;
            EXPECT_EQ(x, c.xorBit) << c.n;
            const bool any = std::string(c.n) != "........";
            EXPECT_EQ(zorva::MRContext(st, 1, 1), any ? 15 : 14) << c.n;
            st.refined[4] = 1;
            EXPECT_EQ(zorva::MRContext(st, 1, 1), 16) << c.n;
        }
    }
    // Outside the block counts as not significant.
    zorva::T1State corner(1, 1, 0);
    EXPECT_EQ(zorva::ZCContext(corner, 0, 0), 0);
}

std::vector<int32_t> RandomBlock(std::mt19937& rng, int w, int h, int maxBits, int density) {
    std::vector<int32_t> c(w * h, 0);
    for (int32_t& v : c) {
        if (static_cast<int>(rng() % 100) >= density) continue;
        const int bits = 1 + static_cast<int>(rng() % maxBits);
        const uint32_t m = bits >= 31 ? (rng() & 0x7FFFFFFFu) : (rng() & ((1u << bits) - 1));
        v = static_cast<int32_t>(m) * ((rng() & 1) ? -1 : 1);
    }
    return c;
}

int32_t Truncate(int32_t v, int p) {
    const int64_t m = std::llabs(static_cast<int64_t>(v));
    const int64_t t = (m >> p) << p;
    return static_cast<int32_t>(v < 0 ? -t : t);
}

void CheckRoundTrip(const std::vector<int32_t>& c, int w, int h, int orient, const std::string& label) {
    std::string code;
    int planes = -1;
    std::vector<int32_t> rates;
    std::vector<double> dist;
    ASSERT_TRUE(T1Encode(c, w, h, orient, code, planes, rates, dist)) << label;
    const size_t passes = planes == 0 ? 0 : 3 * planes - 2;
    ASSERT_EQ(rates.size(), passes) << label;
    ASSERT_EQ(dist.size(), passes) << label;
    for (size_t i = 0; i < rates.size(); ++i) {
        ASSERT_LE(rates[i], static_cast<int32_t>(code.size())) << label;
        if (i) {
            ASSERT_GE(rates[i], rates[i - 1]) << label;
        }
    }
    if (passes) {
        ASSERT_EQ(rates.back(), static_cast<int32_t>(code.size())) << label;
    }
    std::vector<int32_t> out;
    ASSERT_TRUE(T1Decode(code, 0, code.size(), w, h, orient, planes, out, 0)) << label;
    ASSERT_EQ(out, c) << label;
    // Stopping after the cleanup pass of plane p gives the magnitudes cut to
    // planes p and above.
    for (int p = planes - 1; p > 0; p -= 3) {
        const int upTo = 3 * (planes - p) - 2;
        ASSERT_TRUE(T1Decode(code, 0, code.size(), w, h, orient, planes, out, upTo));
        for (size_t i = 0; i < c.size(); ++i)
            ASSERT_EQ(out[i], Truncate(c[i], p)) << label << " plane " << p << " index " << i;
    }
}

TEST(J2kTier1, RandomBlocksOfEverySideRoundTrip) {
    std::mt19937 rng(2024);
    // Every width with a spread of heights, and every height with a spread
    // of widths; the run-length mode needs heights that are and are not
    // multiples of four.
    const int spread[] = {1, 3, 4, 7, 64};
    for (int side = 1; side <= 64; ++side) {
        for (int other : spread) {
            for (int orient = 0; orient < 3; ++orient) {
                const int maxBits = 1 + static_cast<int>(rng() % 14);
                const int density = (side + other + orient) % 3 == 0 ? 5 : 60;
                const std::string label =
                    std::to_string(side) + "x" + std::to_string(other) + " o" + std::to_string(orient);
                CheckRoundTrip(RandomBlock(rng, side, other, maxBits, density), side, other, orient, label);
                CheckRoundTrip(RandomBlock(rng, other, side, maxBits, density), other, side, orient,
                               "t" + label);
            }
        }
    }
}

TEST(J2kTier1, MagnitudesUpTo31Planes) {
    std::mt19937 rng(8);
    for (int maxBits : {1, 8, 16, 24, 31})
        for (int orient = 0; orient < 3; ++orient)
            CheckRoundTrip(RandomBlock(rng, 32, 32, maxBits, 90), 32, 32, orient, std::to_string(maxBits));
    std::vector<int32_t> extremes = {0x7FFFFFFF, -0x7FFFFFFF, 1, -1, 0, 0x40000000};
    CheckRoundTrip(extremes, 3, 2, 0, "extremes");
}

TEST(J2kTier1, SmallBlocksHaveTheExpectedPassesAndDistortions) {
    std::string code;
    int planes = -1;
    std::vector<int32_t> rates;
    std::vector<double> dist;
    // All zeros: nothing to code.
    ASSERT_TRUE(T1Encode(std::vector<int32_t>(16, 0), 4, 4, 0, code, planes, rates, dist));
    EXPECT_TRUE(code.empty());
    EXPECT_EQ(planes, 0);
    EXPECT_TRUE(rates.empty() && dist.empty());
    std::vector<int32_t> out;
    ASSERT_TRUE(T1Decode(code, 0, 0, 4, 4, 0, 0, out, 0));
    EXPECT_EQ(out, std::vector<int32_t>(16, 0));

    // One coefficient of -1: one plane, one cleanup pass of one zero-coding
    // decision at plane 0, weight 1.
    ASSERT_TRUE(T1Encode({-1}, 1, 1, 2, code, planes, rates, dist));
    EXPECT_EQ(planes, 1);
    ASSERT_EQ(dist.size(), 1u);
    EXPECT_EQ(dist[0], 1.0);
    EXPECT_EQ(rates[0], static_cast<int32_t>(code.size()));

    // A 1 x 4 column of {0, 0, 6, 0}: run-length mode at plane 2 is
    // interrupted at row 2 (weight 16, the sign is free), then row 3 is a
    // zero-coding decision (16). Plane 1: significance codes rows 1 and 3
    // (4 + 4), refinement row 2 (4), cleanup row 0 (4). Plane 0 the same with 1.
    ASSERT_TRUE(T1Encode({0, 0, 6, 0}, 1, 4, 0, code, planes, rates, dist));
    EXPECT_EQ(planes, 3);
    EXPECT_EQ(dist, (std::vector<double>{32, 8, 4, 4, 2, 1, 1}));
}

TEST(J2kTier1, HostileCountsAndSegmentsStayBounded) {
    std::mt19937 rng(77);
    std::vector<int32_t> c = RandomBlock(rng, 64, 64, 12, 50);
    std::string code;
    int planes = 0;
    ASSERT_TRUE(T1Encode(c, 64, 64, 1, code, planes));
    std::vector<int32_t> out;
    // Plane counts outside 1..31 give zeros; the decoder still says true.
    for (int bad : {32, 40, 1000, -1, -2147483647}) {
        ASSERT_TRUE(T1Decode(code, 0, code.size(), 64, 64, 1, bad, out, 0)) << bad;
        EXPECT_EQ(out, std::vector<int32_t>(64 * 64, 0)) << bad;
    }
    // Bad geometry is refused with an empty result.
    for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 4}, {4, -1}, {65, 64}, {2048, 1}, {4097, 1}}) {
        EXPECT_FALSE(T1Decode(code, 0, code.size(), w, h, 0, 5, out, 0)) << w << "x" << h;
        EXPECT_TRUE(out.empty());
        std::string cw;
        int n = 0;
        EXPECT_FALSE(T1Encode(std::vector<int32_t>(8192, 1), w, h, 0, cw, n)) << w << "x" << h;
    }
    // Truncated, misplaced and random segments at the largest plane count:
    // under the sanitizers these must read nothing outside the string.
    for (size_t len = 0; len < code.size(); len += 1 + len / 3) {
        const std::string cut = code.substr(0, len);
        ASSERT_TRUE(T1Decode(cut, 0, 1u << 30, 64, 64, 1, planes, out, 0));
        ASSERT_TRUE(T1Decode(cut, len + 5, 100, 64, 64, 1, 31, out, 0));
    }
    for (int i = 0; i < 20; ++i) {
        std::string junk(static_cast<size_t>(rng() % 300), '\0');
        for (char& ch : junk) ch = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
        ASSERT_TRUE(T1Decode(junk, 1, SIZE_MAX, 1 + i * 3, 64, i % 3, 31, out, 0));
    }
}

// ---- judged by opj_compress

uint32_t Be16(const std::string& s, size_t at) {
    return (static_cast<uint8_t>(s.at(at)) << 8) | static_cast<uint8_t>(s.at(at + 1));
}

// Coding-pass count of a packet header: 0, 10, 110x, 1110, 1111 + 5 bits,
// 1111 11111 + 7 bits.
int ReadPasses(BIOReader& r) {
    if (!r.ReadBit()) return 1;
    if (!r.ReadBit()) return 2;
    const int two = static_cast<int>(r.ReadBits(2));
    if (two < 3) return 3 + two;
    const int five = static_cast<int>(r.ReadBits(5));
    if (five < 31) return 6 + five;
    return 37 + static_cast<int>(r.ReadBits(7));
}

// What the main header of a one-tile stream without quantisation says:
// guard bits, quantisation style and one exponent per subband (a byte each,
// exponent in the top 5 bits), and where the tile's data start, after SOD.
struct MainHeader {
    int guard = -1;
    int style = -1;
    std::vector<int> eps;
    size_t data = 0;
};

MainHeader ReadMainHeader(const std::string& cs) {
    MainHeader head;
    size_t pos = 2;
    while (Be16(cs, pos) != 0xFF90) {
        const size_t len = Be16(cs, pos + 2);
        if (Be16(cs, pos) == 0xFF5C) {
            const uint8_t sq = static_cast<uint8_t>(cs.at(pos + 4));
            head.style = sq & 0x1F;
            head.guard = sq >> 5;
            for (size_t i = 5; i < len + 2; ++i) head.eps.push_back(static_cast<uint8_t>(cs.at(pos + i)) >> 3);
        }
        pos += 2 + len;
    }
    while (Be16(cs, pos) != 0xFF93) pos += 2 + Be16(cs, pos + 2);
    head.data = pos + 2;
    return head;
}

int FloorLog2(int v) {
    int n = 0;
    while (v > 1) {
        v >>= 1;
        ++n;
    }
    return n;
}

TEST(J2kTier1, CodeBlocksOfAnIndependentEncoderDecodeAndReencodeExactly) {
    if (testsupport::RunTool({"opj_compress", "-h"}).status < 0) GTEST_SKIP() << "opj_compress missing";
    // {width, height, maxval, resolutions}: one resolution leaves the samples
    // themselves (less the level shift) in one LL block; two give the four
    // orientations. Flat areas make the run-length mode occur.
    struct Case {
        int w, h, maxval, resolutions;
    } cases[] = {
        {32, 32, 255, 1}, {30, 21, 255, 1},   {61, 7, 4095, 1}, {30, 21, 255, 2},
        {64, 64, 255, 2}, {17, 40, 65535, 2}, {9, 5, 4095, 2},
    };
    testsupport::TempDir dir;
    std::mt19937 rng(31);
    for (const Case& c : cases) {
        const std::string label = std::to_string(c.w) + "x" + std::to_string(c.h) + " max " +
                                  std::to_string(c.maxval) + " n " + std::to_string(c.resolutions);
        const int bits = FloorLog2(c.maxval + 1);
        std::vector<int32_t> samples(c.w * c.h);
        std::string pgm =
            "P5\n" + std::to_string(c.w) + " " + std::to_string(c.h) + "\n" + std::to_string(c.maxval) + "\n";
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                int32_t v = 1 << (bits - 1);
                if (x < c.w / 2 || y % 5 == 0) v = (x * 37 + y * 11 + static_cast<int>(rng() % 9)) & c.maxval;
                if ((x + y) % 13 == 0) v = static_cast<int32_t>(rng() % (c.maxval + 1));
                samples[y * c.w + x] = v;
                if (bits > 8) pgm += static_cast<char>(v >> 8);
                pgm += static_cast<char>(v & 0xFF);
            }
        const std::string in = dir.Path("in.pgm");
        const std::string out = dir.Path("out.j2k");
        testsupport::WriteFile(in, pgm);
        const testsupport::ToolResult made =
            testsupport::RunTool({"opj_compress", "-i", in, "-o", out, "-n", std::to_string(c.resolutions)});
        ASSERT_EQ(made.status, 0) << label << made.output;
        const std::string cs = testsupport::ReadFile(out);

        const MainHeader head = ReadMainHeader(cs);
        ASSERT_EQ(head.style, 0) << label;
        const int guard = head.guard;
        const std::vector<int>& eps = head.eps;
        size_t pos = head.data;
        ASSERT_EQ(eps.size(), static_cast<size_t>(3 * (c.resolutions - 1) + 1)) << label;

        // Subbands by packet: LL alone, then HL, LH, HH of the next level.
        struct Band {
            int w, h, orient, eps;
        };
        const int lw = (c.w + 1) / 2, lh = (c.h + 1) / 2;
        std::vector<std::vector<Band>> packets;
        if (c.resolutions == 1) {
            packets = {{{c.w, c.h, 0, eps[0]}}};
        } else {
            packets = {{{lw, lh, 0, eps[0]}},
                       {{c.w / 2, lh, 1, eps[1]}, {lw, c.h / 2, 0, eps[2]}, {c.w / 2, c.h / 2, 2, eps[3]}}};
        }
        for (const std::vector<Band>& bands : packets) {
            BIOReader r(cs, pos);
            ASSERT_EQ(r.ReadBit(), 1) << label;
            struct Block {
                int planes = 0, passes = 0;
                uint32_t length = 0;
            };
            std::vector<Block> blocks(bands.size());
            for (size_t b = 0; b < bands.size(); ++b) {
                TagTree inc(1, 1), zbp(1, 1);
                if (inc.Decode(r, 0, 0, 1) != 0) continue;  // an all-zero subband
                const int mb = guard + bands[b].eps - 1;
                blocks[b].planes = mb - zbp.Decode(r, 0, 0, mb + 1);
                blocks[b].passes = ReadPasses(r);
                int lblock = 3;
                while (r.ReadBit()) ++lblock;
                blocks[b].length = r.ReadBits(lblock + FloorLog2(blocks[b].passes));
            }
            pos = r.Position() + r.LastByteWasFF();
            for (size_t b = 0; b < bands.size(); ++b) {
                const Band& band = bands[b];
                const Block& blk = blocks[b];
                const std::string what = label + " orientation " + std::to_string(band.orient);
                std::vector<int32_t> coeffs;
                ASSERT_TRUE(T1Decode(cs, pos, blk.length, band.w, band.h, band.orient, blk.planes, coeffs,
                                     blk.passes));
                if (c.resolutions == 1) {
                    for (size_t i = 0; i < samples.size(); ++i)
                        ASSERT_EQ(coeffs[i], samples[i] - (1 << (bits - 1))) << what << " sample " << i;
                }
                std::string code;
                int planes = -1;
                ASSERT_TRUE(T1Encode(coeffs, band.w, band.h, band.orient, code, planes));
                EXPECT_EQ(planes, blk.planes) << what;
                EXPECT_EQ(blk.passes, planes ? 3 * planes - 2 : 0) << what;
                EXPECT_EQ(Hex(code), Hex(cs.substr(pos, blk.length))) << what;
                pos += blk.length;
            }
        }
    }
}

// ---- code-block styles, judged by opj_compress -M

// The code-blocks of a one-tile, one-layer stream of at most 64 x 64 samples
// (one block per subband), with their codeword segments split as the
// packet header says: one length per segment, each of lblock + log2(passes
// in it) bits.
struct StyledBlock {
    int w = 0, h = 0, orient = 0, planes = 0;
    std::vector<zorva::T1Segment> segments;
};

std::vector<StyledBlock> ReadStyledBlocks(const std::string& cs, int w, int h, int resolutions, int style) {
    const MainHeader head = ReadMainHeader(cs);
    const int guard = head.guard;
    const std::vector<int>& eps = head.eps;
    size_t pos = head.data;
    const int lw = (w + 1) / 2, lh = (h + 1) / 2;
    std::vector<std::vector<StyledBlock>> packets;
    if (resolutions == 1)
        packets = {{{w, h, 0, eps.at(0), {}}}};
    else
        packets = {
            {{lw, lh, 0, eps.at(0), {}}},
            {{w / 2, lh, 1, eps.at(1), {}}, {lw, h / 2, 0, eps.at(2), {}}, {w / 2, h / 2, 2, eps.at(3), {}}}};
    std::vector<StyledBlock> all;
    for (std::vector<StyledBlock>& bands : packets) {
        BIOReader r(cs, pos);
        if (r.ReadBit() != 1) return {};
        for (StyledBlock& b : bands) {
            TagTree inc(1, 1), zbp(1, 1);
            const int mb = guard + b.planes - 1;  // b.planes holds the exponent until here
            b.planes = 0;
            if (inc.Decode(r, 0, 0, 1) != 0) continue;
            b.planes = mb - zbp.Decode(r, 0, 0, mb + 1);
            const int passes = ReadPasses(r);
            int lblock = 3;
            while (r.ReadBit()) ++lblock;
            for (int first = 0; first < passes;) {
                const int n = std::min(passes - first, zorva::T1SegmentPassLimit(style, first));
                zorva::T1Segment seg;
                seg.passes = n;
                seg.length = r.ReadBits(lblock + FloorLog2(n));
                b.segments.push_back(seg);
                first += n;
            }
        }
        pos = r.Position() + r.LastByteWasFF();
        for (StyledBlock& b : bands) {
            for (zorva::T1Segment& seg : b.segments) {
                seg.start = pos;
                pos += seg.length;
            }
            all.push_back(b);
        }
    }
    return all;
}

TEST(J2kTier1, EveryCodeBlockStyleOfAnIndependentEncoderDecodes) {
    if (testsupport::RunTool({"opj_compress", "-h"}).status < 0) GTEST_SKIP() << "opj_compress missing";
    // 12-bit samples give 34 passes, so bypass reaches its raw passes; 37
    // rows end on a short stripe. One resolution leaves the samples (less
    // the level shift) in one block: the expected values. Two resolutions
    // give every orientation, whose coefficients must equal those of the
    // same picture coded in the default style.
    constexpr int kW = 40, kH = 37, kMax = 4095;
    std::mt19937 rng(61);
    std::vector<int32_t> samples(kW * kH);
    std::string pgm =
        "P5\n" + std::to_string(kW) + " " + std::to_string(kH) + "\n" + std::to_string(kMax) + "\n";
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int32_t v = 2048;
            if (x < kW / 2 || y % 7 == 0) v = (x * 97 + y * 41 + static_cast<int>(rng() % 33)) & kMax;
            if ((x + 2 * y) % 11 == 0) v = static_cast<int32_t>(rng() % (kMax + 1));
            samples[y * kW + x] = v;
            pgm += static_cast<char>(v >> 8);
            pgm += static_cast<char>(v & 0xFF);
        }
    testsupport::TempDir dir;
    const std::string in = dir.Path("in.pgm");
    testsupport::WriteFile(in, pgm);
    auto code = [&](int style, int resolutions) {
        const std::string out =
            dir.Path("s" + std::to_string(style) + "r" + std::to_string(resolutions) + ".j2k");
        const testsupport::ToolResult made =
            testsupport::RunTool({"opj_compress", "-i", in, "-o", out, "-n", std::to_string(resolutions),
                                  "-M", std::to_string(style)});
        EXPECT_EQ(made.status, 0) << made.output;
        return testsupport::ReadFile(out);
    };
    const std::string plain2 = code(0, 2);
    const std::vector<StyledBlock> plainBlocks = ReadStyledBlocks(plain2, kW, kH, 2, 0);
    ASSERT_EQ(plainBlocks.size(), 4u);
    std::vector<std::vector<int32_t>> expected;
    for (const StyledBlock& b : plainBlocks) {
        ASSERT_EQ(b.segments.size(), 1u);
        std::vector<int32_t> c;
        ASSERT_TRUE(zorva::T1DecodeSegments(plain2, b.segments, b.w, b.h, b.orient, b.planes, 0, c));
        expected.push_back(c);
    }
    // A wrong segmentation symbol ends decoding with what came before: the
    // default style's codewords carry none, so read as if they did, the four
    // symbols after the first cleanup pass are whatever follows it (1010 by
    // chance once in 16; not in these bands), and only the top bit-plane of
    // each band is left.
    for (size_t b = 1; b < plainBlocks.size(); ++b) {
        const StyledBlock& blk = plainBlocks[b];
        std::vector<int32_t> c;
        int passes = -1;
        ASSERT_TRUE(zorva::T1DecodeSegments(plain2, blk.segments, blk.w, blk.h, blk.orient, blk.planes,
                                            zorva::kCblkSegmentSymbols, c, passes));
        EXPECT_EQ(passes, 1) << "band " << b;
        for (size_t i = 0; i < c.size(); ++i)
            ASSERT_EQ(c[i], Truncate(expected[b][i], blk.planes - 1)) << "band " << b << " index " << i;
    }
    for (int style = 1; style <= 63; ++style) {
        const std::string one = code(style, 1);
        const std::vector<StyledBlock> blocks = ReadStyledBlocks(one, kW, kH, 1, style);
        ASSERT_EQ(blocks.size(), 1u) << "style " << style;
        std::vector<int32_t> c;
        int passes = -1;
        ASSERT_TRUE(
            zorva::T1DecodeSegments(one, blocks[0].segments, kW, kH, 0, blocks[0].planes, style, c, passes))
            << "style " << style;
        EXPECT_EQ(passes, 3 * blocks[0].planes - 2) << "style " << style;
        for (size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(c[i], samples[i] - 2048) << "style " << style << " sample " << i;

        const std::string two = code(style, 2);
        const std::vector<StyledBlock> bands = ReadStyledBlocks(two, kW, kH, 2, style);
        ASSERT_EQ(bands.size(), 4u) << "style " << style;
        for (size_t b = 0; b < bands.size(); ++b) {
            ASSERT_TRUE(zorva::T1DecodeSegments(two, bands[b].segments, bands[b].w, bands[b].h,
                                                bands[b].orient, bands[b].planes, style, c));
            EXPECT_EQ(c, expected[b]) << "style " << style << " band " << b;
        }
    }
}

TEST(J2kTier1, StyledSegmentsOutsideTheDataStayBounded) {
    // Segments past the data, overlapping it, of absurd lengths and pass
    // counts, on random bytes rich in 0xFF: under the sanitizers no read may
    // leave the string; the coefficients stay within 31 bits.
    std::mt19937 rng(613);
    std::vector<int32_t> out;
    for (int style : {1, 2, 4, 5, 8, 32, 63}) {
        for (int trial = 0; trial < 12; ++trial) {
            std::string junk(static_cast<size_t>(rng() % 200), '\0');
            for (char& ch : junk) ch = static_cast<char>(rng() % 3 == 0 ? 0xFF : rng());
            std::vector<zorva::T1Segment> segs;
            for (int k = 0; k < 1 + trial * 3; ++k) {
                zorva::T1Segment seg;
                seg.start = rng() % 4 == 0 ? SIZE_MAX - rng() % 3 : rng() % (junk.size() + 10);
                seg.length = rng() % 4 == 0 ? SIZE_MAX : rng() % 64;
                seg.passes = static_cast<int>(rng() % 5 == 0 ? -(rng() % 9) : rng() % 40);
                segs.push_back(seg);
            }
            const int w = 1 + static_cast<int>(rng() % 64), h = 1 + static_cast<int>(rng() % 64);
            ASSERT_TRUE(zorva::T1DecodeSegments(junk, segs, w, h, trial % 3, 31, style, out)) << style;
            ASSERT_EQ(out.size(), static_cast<size_t>(w * h));
        }
    }
    // A style bit it does not know, or a bad geometry, is refused with nothing.
    const zorva::T1Segment one{0, 4, 1};
    EXPECT_FALSE(zorva::T1DecodeSegments("abcd", std::span(&one, 1), 8, 8, 0, 3, 0x40, out));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(zorva::T1DecodeSegments("abcd", std::span(&one, 1), 0, 8, 0, 3, 1, out));
    EXPECT_TRUE(out.empty());
}

}  // namespace
