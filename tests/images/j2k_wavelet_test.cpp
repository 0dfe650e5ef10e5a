// The JPEG 2000 wavelets: 5/3 coefficients worked by hand from the lifting
// steps, lossless 5/3 and near-lossless 9/7 round trips over every small
// size and level count (tile origins odd and even), and the subband layout
// against the closed form of the band edges on the reference grid.

#include "images/j2k_wavelet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/oracle.h"

namespace zorva {
namespace {

using Samples = std::vector<int32_t>;

// 5/3 forward by hand, x the signal, extended by mirroring (x[-1] = x[1],
// x[n] = x[n-2]); floor rounds towards minus infinity.
TEST(J2KWavelet, FiveThreeForwardMatchesHandWorkedLifting) {
    struct Case {
        const char* what;
        Samples in;
        bool oddStart;
        Samples out;
    };
    const Case cases[] = {
        {"single even sample stays", {9}, false, {9}},
        {"single odd sample doubles", {-9}, true, {-18}},
        // d = 7 - floor((3 + 3) / 2) = 4; s = 3 + floor((4 + 4 + 2) / 4) = 5.
        {"two samples", {3, 7}, false, {5, 4}},
        // odds: 7 - floor((3+1)/2) = 5, 8 - floor((1+2)/2) = 7;
        // evens: 3 + floor((5+5+2)/4) = 6, 1 + floor((5+7+2)/4) = 4,
        //        2 + floor((7+7+2)/4) = 6.
        {"odd length: low half longer", {3, 7, 1, 8, 2}, false, {6, 4, 6, 5, 7}},
        // odds: 4 - floor(-9/2) = 9, -1 - floor(-1/2) = 0, 2 - floor((5+5)/2) = -3;
        // evens: -3 + floor((9+9+2)/4) = 2, -6 + floor((9+0+2)/4) = -4,
        //        5 + floor((0-3+2)/4) = 4. Truncating division would give -1 and 5.
        {"negative sums round down", {-3, 4, -6, -1, 5, 2}, false, {2, -4, 4, 9, 0, -3}},
        // Positions 1..4: 1 and 3 are high-pass, 2 and 4 low-pass.
        // highs: 5 - floor((2+2)/2) = 3, 9 - floor((2+4)/2) = 6;
        // lows: 2 + floor((3+6+2)/4) = 4, 4 + floor((6+6+2)/4) = 7.
        {"odd start: first sample is high-pass", {5, 2, 9, 4}, true, {4, 7, 3, 6}},
    };
    for (const Case& c : cases) {
        Samples out(c.in.size()), back(c.in.size());
        Fwd1D(c.in.data(), out.data(), c.in.size(), c.oddStart);
        EXPECT_EQ(out, c.out) << c.what;
        Inv1D(out.data(), back.data(), out.size(), c.oddStart);
        EXPECT_EQ(back, c.in) << c.what;
    }
}

// [[6, 3], [1, 7]], columns first: [6, 1] -> d = 1 - 6 = -5,
// s = 6 + floor(-8/4) = 4; [3, 7] -> d = 4, s = 3 + floor(10/4) = 5. Rows:
// [4, 5] -> d = 1, s = 4 + floor(4/4) = 5; [-5, 4] -> d = 9,
// s = -5 + floor(20/4) = 0. Rows first would give [[5, 2], [-1, 9]], which
// decoders would not invert exactly (the reduced-image test below shows the
// order other decoders use).
TEST(J2KWavelet, FiveThreeSplitsColumnsBeforeRows) {
    Samples data = {6, 3, 1, 7};
    ASSERT_TRUE(Fwd53(data, 2, 2, 1));
    EXPECT_EQ(data, (Samples{5, 1, 0, 9}));
    ASSERT_TRUE(Inv53(data, 2, 2, 1));
    EXPECT_EQ(data, (Samples{6, 3, 1, 7}));
}

TEST(J2KWavelet, FiveThreeConstantSignalHasNoDetail) {
    for (bool odd : {false, true}) {
        for (size_t n = 2; n <= 9; ++n) {
            const Samples in(n, -37);
            Samples out(n);
            Fwd1D(in.data(), out.data(), n, odd);
            const size_t low = odd ? n / 2 : (n + 1) / 2;
            for (size_t i = 0; i < n; ++i)
                EXPECT_EQ(out[i], i < low ? -37 : 0) << "n " << n << " odd " << odd;
        }
    }
}

Samples RandomSamples(size_t n, int32_t lo, int32_t hi, std::mt19937& rng) {
    std::uniform_int_distribution<int32_t> dist(lo, hi);
    Samples v(n);
    for (int32_t& s : v) s = dist(rng);
    return v;
}

// Every w x h from 1 to 70 (w x 1 and 1 x h included), levels 1 to 6, so
// sizes where the levels stop early or a side runs out are all met; a few
// origins make the splits start on odd samples.
TEST(J2KWavelet, FiveThreeRoundTripIsExactForEverySize) {
    std::mt19937 rng(39);
    int failures = 0;
    for (int w = 1; w <= 70; ++w) {
        for (int h = 1; h <= 70; ++h) {
            for (int levels = 1; levels <= 6; ++levels) {
                const Samples in = RandomSamples(static_cast<size_t>(w * h), -40000, 40000, rng);
                const int64_t origins[][2] = {{0, 0}, {1, 3}, {100, 37}};
                for (const auto& o : origins) {
                    if ((o[0] != 0 || o[1] != 0) && (w % 7 != 0 && h % 5 != 0)) continue;
                    Samples data = in;
                    ASSERT_TRUE(Fwd53(data, w, h, levels, o[0], o[1]));
                    ASSERT_TRUE(Inv53(data, w, h, levels, o[0], o[1]));
                    if (data != in && ++failures < 5)
                        ADD_FAILURE()
                            << w << " x " << h << " levels " << levels << " origin " << o[0] << "," << o[1];
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
}

// Damaged streams may hand over any 32-bit coefficients: the sums must not
// overflow, and the pair must still be exact. (A lone sample at an odd
// position is doubled, which no 32-bit pair can undo at these magnitudes, so
// the tile sits at the origin.)
TEST(J2KWavelet, FiveThreeRoundTripSurvivesExtremeCoefficients) {
    const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    const Samples in = {hi, lo, hi, hi, lo, lo, -1, hi, 0, lo, hi, 1, lo, hi, lo, hi, hi, lo, 7, lo};
    Samples data = in;
    ASSERT_TRUE(Fwd53(data, 5, 4, 3));
    ASSERT_TRUE(Inv53(data, 5, 4, 3));
    EXPECT_EQ(data, in);
}

TEST(J2KWavelet, NineSevenRoundTripIsWithinRounding) {
    std::mt19937 rng(97);
    std::uniform_real_distribution<double> dist(-255.0, 255.0);
    double worst = 0;
    for (int w = 1; w <= 70; w += 3) {
        for (int h = 1; h <= 70; h += (h < 10 ? 1 : 7)) {
            for (int levels = 1; levels <= 6; ++levels) {
                for (int64_t origin : {0, 5}) {
                    std::vector<double> in(static_cast<size_t>(w * h));
                    for (double& s : in) s = dist(rng);
                    std::vector<double> data = in;
                    ASSERT_TRUE(Fwd97(data, w, h, levels, origin, origin));
                    ASSERT_TRUE(Inv97(data, w, h, levels, origin, origin));
                    for (size_t i = 0; i < in.size(); ++i)
                        worst = std::max(worst, std::fabs(data[i] - in[i]));
                }
            }
        }
    }
    EXPECT_LT(worst, 1e-9);
}

TEST(J2KWavelet, NineSevenSinglePrecisionInverseUndoesTheForward) {
    // Sizes span several column strips with a narrow last one, single rows
    // and columns, and tiles whose origin is odd at some levels. Samples of
    // 16 bits keep float rounding far below the half step of a sample.
    struct Case {
        int w, h, levels;
        int64_t x0, y0;
    } cases[] = {{300, 7, 5, 0, 0}, {7, 300, 5, 3, 1}, {129, 131, 6, 5, 9}, {1, 40, 3, 1, 0},
                 {40, 1, 3, 0, 1},  {2, 2, 4, 1, 1},   {64, 64, 0, 0, 0},   {97, 33, 2, 100, 7}};
    std::mt19937 rng(197);
    std::uniform_real_distribution<double> dist(-32768.0, 32767.0);
    for (const Case& c : cases) {
        std::vector<double> in(static_cast<size_t>(c.w) * c.h);
        for (double& s : in) s = dist(rng);
        std::vector<double> coef = in;
        ASSERT_TRUE(Fwd97(coef, c.w, c.h, c.levels, c.x0, c.y0));
        std::vector<float> data(coef.begin(), coef.end());
        ASSERT_TRUE(Inv97(std::span<float>(data), c.w, c.h, c.levels, c.x0, c.y0));
        double worst = 0;
        for (size_t i = 0; i < in.size(); ++i) worst = std::max(worst, std::fabs(data[i] - in[i]));
        EXPECT_LT(worst, 0.05) << c.w << "x" << c.h << " levels " << c.levels;
    }
    std::vector<float> few(3);
    EXPECT_FALSE(Inv97(std::span<float>(few), 2, 2, 1));
}

struct Rect {
    int x0, y0, x1, y1;
    bool operator==(const Rect&) const = default;
};

Rect RectOf(const JSubband& b) { return {b.x0, b.y0, b.x1, b.y1}; }

TEST(J2KWavelet, SubbandsOfFiveByThreeOneLevel) {
    const std::vector<JSubband> b = BuildSubbands(5, 3, 1);
    ASSERT_EQ(b.size(), 4u);
    EXPECT_EQ(RectOf(b[0]), (Rect{0, 0, 3, 2}));  // LL
    EXPECT_EQ(RectOf(b[1]), (Rect{3, 0, 5, 2}));  // HL
    EXPECT_EQ(RectOf(b[2]), (Rect{0, 2, 3, 3}));  // LH
    EXPECT_EQ(RectOf(b[3]), (Rect{3, 2, 5, 3}));  // HH
    for (const JSubband& s : b) {
        EXPECT_EQ(s.exponent, 0);
        EXPECT_EQ(s.bitPlanes, 0);
        EXPECT_EQ(s.step, 1.0);
    }
}

int64_t CeilDiv(int64_t a, int64_t b) { return a >= 0 ? (a + b - 1) / b : -((-a) / b); }

// Each band checked against the closed form of its edges on the reference
// grid: a band of level i with high-pass flags (ox, oy) spans
// ceil((t0 - 2^(i-1) * o) / 2^i) to ceil((t1 - 2^(i-1) * o) / 2^i) of the
// tile's t0..t1; in the buffer its high-pass part follows the low-pass part.
// The bands must also cover the tile exactly once.
TEST(J2KWavelet, SubbandsFollowTheLayoutRules) {
    struct Case {
        int w, h, levels;
        int64_t ox, oy;
        int empty;
    };
    const Case cases[] = {
        {250, 170, 6, 0, 0, 0}, {100, 100, 3, 100, 100, 0}, {50, 70, 5, 100, 0, 0}, {1, 7, 2, 0, 0, 4},
        {1, 1, 5, 0, 0, 15},    {7, 1, 3, 1, 0, 7},         {3, 3, 32, 0, 0, 90},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.w) + "x" + std::to_string(c.h) + " levels " +
                                 std::to_string(c.levels) + " at " + std::to_string(c.ox) + "," +
                                 std::to_string(c.oy);
        const std::vector<JSubband> bands = BuildSubbands(c.w, c.h, c.levels, c.ox, c.oy);
        ASSERT_EQ(bands.size(), static_cast<size_t>(3 * c.levels + 1)) << what;
        // Edges of a band of level i on its own grid, along one axis.
        auto edges = [](int64_t t0, int64_t len, int level, int high) {
            const int64_t scale = int64_t{1} << level, shift = high ? scale / 2 : 0;
            return std::pair{CeilDiv(t0 - shift, scale), CeilDiv(t0 + len - shift, scale)};
        };
        std::vector<int> covered(static_cast<size_t>(c.w * c.h), 0);
        int empty = 0;
        for (size_t k = 0; k < bands.size(); ++k) {
            const JSubband& b = bands[k];
            const int r = k == 0 ? 0 : static_cast<int>((k - 1) / 3) + 1;
            const int kind = k == 0 ? -1 : static_cast<int>((k - 1) % 3);  // 0 HL, 1 LH, 2 HH
            const int level = k == 0 ? c.levels : c.levels - r + 1;
            const int hx = kind == 0 || kind == 2, hy = kind == 1 || kind == 2;
            EXPECT_EQ(b.resolution, r) << what << " band " << k;
            EXPECT_EQ(b.orientation, kind == 0 ? 1 : kind == 2 ? 2 : 0) << what << " band " << k;
            EXPECT_EQ(b.log2Gain, hx + hy) << what << " band " << k;
            const auto [bx0, bx1] = edges(c.ox, c.w, level, hx);
            const auto [by0, by1] = edges(c.oy, c.h, level, hy);
            const int64_t lowW =
                level == 0 ? c.w : edges(c.ox, c.w, level, 0).second - edges(c.ox, c.w, level, 0).first;
            const int64_t lowH =
                level == 0 ? c.h : edges(c.oy, c.h, level, 0).second - edges(c.oy, c.h, level, 0).first;
            EXPECT_EQ(b.x0, hx ? lowW : 0) << what << " band " << k;
            EXPECT_EQ(b.y0, hy ? lowH : 0) << what << " band " << k;
            EXPECT_EQ(b.x1 - b.x0, bx1 - bx0) << what << " band " << k;
            EXPECT_EQ(b.y1 - b.y0, by1 - by0) << what << " band " << k;
            EXPECT_EQ(b.bandX0, bx0) << what << " band " << k;
            EXPECT_EQ(b.bandY0, by0) << what << " band " << k;
            if (b.x0 == b.x1 || b.y0 == b.y1) ++empty;
            for (int y = b.y0; y < b.y1; ++y)
                for (int x = b.x0; x < b.x1; ++x)
                    if (x >= 0 && y >= 0 && x < c.w && y < c.h) ++covered[static_cast<size_t>(y * c.w + x)];
        }
        EXPECT_EQ(empty, c.empty) << what;
        EXPECT_TRUE(std::all_of(covered.begin(), covered.end(), [](int n) { return n == 1; })) << what;
    }
}

// Binary PGM: header fields separated by blanks, # comments, then bytes.
bool ReadPgm(const std::string& bytes, int& w, int& h, std::string& pixels) {
    std::istringstream in(bytes);
    std::string magic;
    int fields[3] = {};
    in >> magic;
    if (magic != "P5") return false;
    for (int& f : fields) {
        in >> std::ws;
        while (in.peek() == '#') {
            std::string comment;
            std::getline(in, comment);
            in >> std::ws;
        }
        if (!(in >> f)) return false;
    }
    in.get();
    w = fields[0];
    h = fields[1];
    pixels = bytes.substr(static_cast<size_t>(in.tellg()));
    return fields[2] == 255 && pixels.size() == static_cast<size_t>(w * h);
}

// After k levels the LL band is the image reduced k times, which another
// decoder writes on request (opj_decompress -r): it judges the split of
// 100-wide tiles, whose origins at the third level fall on odd samples, with
// and without an image offset on the grid, and the scaling of the 9/7 pair.
// Samples are stored with 128 taken off and clamped back to 8 bits on output;
// reversible streams match exactly, irreversible ones within their
// quantisation.
TEST(J2KWavelet, LowPassBandIsTheOtherDecodersReducedImage) {
    const int w = 250, h = 170, levels = 3, tile = 100;
    std::string pixels(static_cast<size_t>(w * h), '\0');
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y * w + x)] = static_cast<char>((x * 7 + y * 13 + (x * y) % 31) % 256);
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.Path("in.pgm"),
                           "P5\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n" + pixels);
    struct Case {
        int dx, dy;
        bool irreversible;
    };
    for (const auto& [dx, dy, irreversible] : {Case{0, 0, false}, Case{3, 5, false}, Case{3, 5, true}}) {
        const std::string what =
            "offset " + std::to_string(dx) + "," + std::to_string(dy) + (irreversible ? " 9/7" : " 5/3");
        const std::string offset = std::to_string(dx) + "," + std::to_string(dy);
        std::vector<std::string> compress = {"opj_compress",
                                             "-i",
                                             dir.Path("in.pgm"),
                                             "-o",
                                             dir.Path("t.j2k"),
                                             "-n",
                                             std::to_string(levels + 1),
                                             "-t",
                                             "100,100",
                                             "-d",
                                             offset};
        if (irreversible) compress.push_back("-I");
        ASSERT_EQ(testsupport::RunTool(compress).status, 0) << what;
        ASSERT_EQ(testsupport::RunTool({"opj_decompress", "-i", dir.Path("t.j2k"), "-o", dir.Path("r.pgm"),
                                        "-r", std::to_string(levels)})
                      .status,
                  0)
            << what;
        int rw = 0, rh = 0;
        std::string reduced;
        ASSERT_TRUE(ReadPgm(testsupport::ReadFile(dir.Path("r.pgm")), rw, rh, reduced)) << what;
        auto down = [&](int64_t v) { return (v + 7) >> levels; };
        ASSERT_EQ(rw, down(dx + w) - down(dx)) << what;
        ASSERT_EQ(rh, down(dy + h) - down(dy)) << what;
        const int tolerance = irreversible ? 1 : 0;
        int mismatches = 0;
        // Tiles lie on the grid at multiples of 100, cut by the image area.
        for (int ty = 0; ty * tile < dy + h; ++ty) {
            for (int tx = 0; tx * tile < dx + w; ++tx) {
                const int x0 = std::max(tx * tile, dx), x1 = std::min((tx + 1) * tile, dx + w);
                const int y0 = std::max(ty * tile, dy), y1 = std::min((ty + 1) * tile, dy + h);
                const int tw = x1 - x0, th = y1 - y0;
                Samples data(static_cast<size_t>(tw * th));
                for (int y = 0; y < th; ++y)
                    for (int x = 0; x < tw; ++x)
                        data[static_cast<size_t>(y * tw + x)] =
                            static_cast<unsigned char>(
                                pixels[static_cast<size_t>((y0 - dy + y) * w + x0 - dx + x)]) -
                            128;
                if (irreversible) {
                    std::vector<double> reals(data.begin(), data.end());
                    ASSERT_TRUE(Fwd97(reals, tw, th, levels, x0, y0));
                    for (size_t i = 0; i < data.size(); ++i)
                        data[i] = static_cast<int32_t>(std::lround(reals[i]));
                } else {
                    ASSERT_TRUE(Fwd53(data, tw, th, levels, x0, y0));
                }
                const JSubband ll = BuildSubbands(tw, th, levels, x0, y0)[0];
                ASSERT_EQ(ll.x1, down(x1) - down(x0)) << what;
                for (int y = 0; y < ll.y1; ++y) {
                    for (int x = 0; x < ll.x1; ++x) {
                        const int ours = std::clamp(data[static_cast<size_t>(y * tw + x)] + 128, 0, 255);
                        const size_t at =
                            static_cast<size_t>((ll.bandY0 - down(dy) + y) * rw + ll.bandX0 - down(dx) + x);
                        if (std::abs(ours - static_cast<unsigned char>(reduced[at])) > tolerance &&
                            ++mismatches < 5)
                            ADD_FAILURE() << what << " tile " << tx << "," << ty << " at " << x << "," << y;
                    }
                }
            }
        }
        EXPECT_EQ(mismatches, 0) << what;
    }
}

// A 1 x 1 tile is left as it is, however many levels; a 1-wide tile is split
// along its columns only.
TEST(J2KWavelet, NarrowTilesSplitOnlyWhereTheyCan) {
    Samples one = {42};
    ASSERT_TRUE(Fwd53(one, 1, 1, 5));
    EXPECT_EQ(one, Samples{42});

    const Samples column = {3, 7, 1, 8, 2, 5, 4};
    Samples data = column;
    ASSERT_TRUE(Fwd53(data, 1, 7, 1));
    Samples expect(7);
    Fwd1D(column.data(), expect.data(), 7);
    EXPECT_EQ(data, expect);
}

// Sizes and level counts come from codestreams: out-of-range ones are refused
// without touching the buffer; 32 levels on a tiny tile at the far edge of
// the grid are fine.
TEST(J2KWavelet, RefusesArgumentsOutOfRange) {
    struct Case {
        const char* what;
        int w, h, levels;
        int64_t ox, oy;
        size_t buffer;
    };
    const Case cases[] = {
        {"negative width", -1, 4, 1, 0, 0, 16},
        {"negative height", 4, -4, 1, 0, 0, 16},
        {"negative levels", 4, 4, -1, 0, 0, 16},
        {"33 levels", 4, 4, 33, 0, 0, 16},
        {"buffer too small", 4, 4, 1, 0, 0, 15},
        {"negative origin", 4, 4, 1, -1, 0, 16},
        {"origin off the grid", 4, 4, 1, 0, int64_t{1} << 32, 16},
    };
    for (const Case& c : cases) {
        Samples ints(c.buffer, 5);
        std::vector<double> reals(c.buffer, 5.0);
        EXPECT_FALSE(Fwd53(ints, c.w, c.h, c.levels, c.ox, c.oy)) << c.what;
        EXPECT_FALSE(Inv53(ints, c.w, c.h, c.levels, c.ox, c.oy)) << c.what;
        EXPECT_FALSE(Fwd97(reals, c.w, c.h, c.levels, c.ox, c.oy)) << c.what;
        EXPECT_FALSE(Inv97(reals, c.w, c.h, c.levels, c.ox, c.oy)) << c.what;
        EXPECT_EQ(ints, Samples(c.buffer, 5)) << c.what;
        EXPECT_EQ(reals, std::vector<double>(c.buffer, 5.0)) << c.what;
        if (c.buffer == 16) {
            EXPECT_TRUE(BuildSubbands(c.w, c.h, c.levels, c.ox, c.oy).empty()) << c.what;
        }
    }

    const Samples in = {1, -2, 3, -4, 5, -6, 7, -8, 9};
    Samples data = in;
    ASSERT_TRUE(Fwd53(data, 3, 3, 32, 0xFFFFFFFFll, 0xFFFFFFFEll));
    ASSERT_TRUE(Inv53(data, 3, 3, 32, 0xFFFFFFFFll, 0xFFFFFFFEll));
    EXPECT_EQ(data, in);
}

}  // namespace
}  // namespace zorva
