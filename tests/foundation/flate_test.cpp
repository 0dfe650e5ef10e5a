#include "foundation/flate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

namespace zorva {
namespace {

std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(gen());
    return s;
}

// Text-like data that compresses but not trivially.
std::string Words(size_t n) {
    static const char* kWords[] = {"stream ",       "endobj ", "0 0 612 792 re ",
                                   "BT /F1 12 Tf ", "ET\n",    "q 1 0 0 1 cm "};
    std::mt19937 gen(7);
    std::string s;
    while (s.size() < n) s += kWords[gen() % 6];
    s.resize(n);
    return s;
}

// Compares byte strings without printing megabytes when they differ.
::testing::AssertionResult SameBytes(const std::string& got, const std::string& want) {
    if (got == want) return ::testing::AssertionSuccess();
    size_t at = 0;
    while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
    return ::testing::AssertionFailure()
           << "got " << got.size() << " bytes, want " << want.size() << ", first difference at " << at;
}

// What zlib's one-shot API makes of data at a zlib level.
std::string ZlibCompress(const std::string& data, int zlibLevel) {
    uLongf size = compressBound(data.size());
    std::string out(size, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                        reinterpret_cast<const Bytef*>(data.data()), data.size(), zlibLevel),
              Z_OK);
    out.resize(size);
    return out;
}

// What zlib inflates from (possibly damaged) data with room for everything.
std::string ZlibInflateAll(const std::string& data, size_t room) {
    std::string out(room, '\0');
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(room);
    inflate(&zs, Z_SYNC_FLUSH);
    out.resize(room - zs.avail_out);
    inflateEnd(&zs);
    return out;
}

// The level hint of a zlib header (FLEVEL, RFC 1950): what zlib writes for a level.
int ZlibLevelHint(int zlibLevel) { return zlibLevel < 2 ? 0 : zlibLevel < 6 ? 1 : zlibLevel == 6 ? 2 : 3; }

TEST(Flate, LevelsMapToTheEngineTableOfZlibLevels) {
    std::string data = Words(200000);
    const std::pair<int, int> levels[] = {{1, 6}, {2, 1}, {3, 9},  {4, 6},  {5, 6},  {6, 6},        {7, 6},
                                          {8, 6}, {9, 9}, {-1, 6}, {10, 6}, {42, 6}, {INT32_MIN, 6}};
    for (auto [engine, zlib] : levels) {
        // Valid zlib format that zlib itself inflates, headed with the hint
        // of the zlib level the table names.
        std::string packed = FlateCompress(data, engine);
        ASSERT_GT(packed.size(), 2u);
        EXPECT_EQ(static_cast<uint8_t>(packed[0]), 0x78) << "engine level " << engine;
        EXPECT_EQ(static_cast<uint8_t>(packed[1]) >> 6, ZlibLevelHint(zlib)) << "engine level " << engine;
        EXPECT_TRUE(SameBytes(ZlibInflateAll(packed, data.size() + 1), data)) << "engine level " << engine;
    }
    // Level 0 stores: the zlib header says "fastest" (FLEVEL 0) and the first
    // deflate block has BTYPE 00. zlib sizes stored blocks by its output buffer,
    // so the bytes are not compared with the one-shot API.
    std::string stored = FlateCompress(data, 0);
    ASSERT_GT(stored.size(), data.size());
    EXPECT_EQ(static_cast<uint8_t>(stored[0]), 0x78);
    EXPECT_EQ(static_cast<uint8_t>(stored[1]) >> 6, 0);
    EXPECT_EQ((static_cast<uint8_t>(stored[2]) >> 1) & 3, 0);
    EXPECT_TRUE(SameBytes(FlateDecompress(stored), data));
}

TEST(Flate, RoundTripsEveryKindOfInput) {
    const std::string inputs[] = {
        "", "x", std::string(100000, 'a'), RandomBytes(70000, 1), Words(1 << 20), RandomBytes(1 << 20, 2)};
    for (const std::string& in : inputs) {
        std::string packed = FlateCompress(in, 6);
        EXPECT_EQ(packed.empty(), in.empty());
        FlateStatus status;
        EXPECT_TRUE(SameBytes(FlateDecompress(packed, kFlateDefaultMaxOutput, &status), in));
        EXPECT_EQ(status, in.empty() ? FlateStatus::kTruncated : FlateStatus::kComplete);
        EXPECT_TRUE(SameBytes(FlateDecompress(packed), in));
    }
}

TEST(Flate, DamagedInputKeepsWhatInflatedAndSaysWhy) {
    std::string original = Words(300000);
    std::string packed = ZlibCompress(original, 6);

    std::string half = packed.substr(0, packed.size() / 2);
    FlateStatus status;
    std::string partial = FlateDecompress(half, kFlateDefaultMaxOutput, &status);
    EXPECT_EQ(status, FlateStatus::kTruncated);
    EXPECT_FALSE(partial.empty());
    EXPECT_TRUE(SameBytes(partial, ZlibInflateAll(half, original.size())));
    EXPECT_TRUE(SameBytes(FlateDecompress(half), partial));

    std::string corrupt = packed;
    for (size_t i = packed.size() / 2; i < packed.size() / 2 + 64; ++i) corrupt[i] = '\xff';
    partial = FlateDecompress(corrupt, kFlateDefaultMaxOutput, &status);
    EXPECT_EQ(status, FlateStatus::kDamaged);
    EXPECT_TRUE(SameBytes(partial, ZlibInflateAll(corrupt, original.size())));

    std::string badChecksum = packed;
    badChecksum.back() ^= 1;
    EXPECT_TRUE(SameBytes(FlateDecompress(badChecksum, kFlateDefaultMaxOutput, &status), original));
    EXPECT_EQ(status, FlateStatus::kDamaged);

    EXPECT_EQ(FlateDecompress("not zlib at all", kFlateDefaultMaxOutput, &status), "");
    EXPECT_EQ(status, FlateStatus::kDamaged);
    EXPECT_EQ(FlateDecompress("", kFlateDefaultMaxOutput, &status), "");
    EXPECT_EQ(status, FlateStatus::kTruncated);
}

TEST(Flate, OutputCapStopsABombAtTheLimit) {
    std::string zeros(16 << 20, '\0');
    std::string bomb = ZlibCompress(zeros, 1);
    ASSERT_LT(bomb.size(), 100000u);
    const struct {
        size_t cap;
        FlateStatus status;
    } cases[] = {
        {0, FlateStatus::kCapped},
        {1, FlateStatus::kCapped},
        {1 << 20, FlateStatus::kCapped},
        {zeros.size() - 1, FlateStatus::kCapped},
        {zeros.size(), FlateStatus::kComplete},
    };
    for (const auto& c : cases) {
        FlateStatus status;
        std::string out = FlateDecompress(bomb, c.cap, &status);
        EXPECT_EQ(out.size(), c.cap);
        EXPECT_EQ(out.find_first_not_of('\0'), std::string::npos);
        EXPECT_EQ(status, c.status) << "cap " << c.cap;
    }
}

// What zlib makes of data under an output cap: the bytes up to the cap and
// how the inflation ended, judged by zlib alone with room for one byte more.
std::pair<std::string, FlateStatus> ZlibVerdict(const std::string& data, size_t cap) {
    std::string out(cap + 1, '\0');
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    const int ret = inflate(&zs, Z_SYNC_FLUSH);
    out.resize(out.size() - zs.avail_out);
    inflateEnd(&zs);
    FlateStatus status = ret == Z_STREAM_END                         ? FlateStatus::kComplete
                         : ret == Z_DATA_ERROR || ret == Z_NEED_DICT ? FlateStatus::kDamaged
                                                                     : FlateStatus::kTruncated;
    if (out.size() > cap) {
        out.resize(cap);
        status = FlateStatus::kCapped;
    }
    return {out, status};
}

// Sets a zlib header's window size (CINFO) and mends its check bits.
std::string WithWindowBits(std::string packed, int cinfo) {
    const int cmf = (cinfo << 4) | 8;
    int flg = static_cast<uint8_t>(packed[1]) & 0xE0;
    flg |= 31 - (cmf * 256 + flg) % 31;
    packed[0] = static_cast<char>(cmf);
    packed[1] = static_cast<char>(flg);
    return packed;
}

TEST(Flate, OddStreamsEndAsZlibSaysUnderEveryCap) {
    // Repeats 20 KB apart under a header declaring a 512-byte window: zlib
    // does not hold a stream to the window its header declares.
    const std::string block = RandomBytes(20000, 3);
    const std::string farRepeats = ZlibCompress(block + block + block, 6);
    const std::string words = Words(400000);
    const std::string packed = ZlibCompress(words, 6);
    std::string dictionary = packed;
    dictionary[1] = static_cast<char>(static_cast<uint8_t>(dictionary[1]) | 0x20);
    dictionary = WithWindowBits(dictionary, 7);
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"far repeats, full window", farRepeats},
        {"far repeats, 512-byte window", WithWindowBits(farRepeats, 1)},
        {"words, 16 KiB window", WithWindowBits(packed, 6)},
        {"preset dictionary asked for", dictionary},
        {"bytes after the stream end", packed + "trailing garbage"},
        {"two streams back to back", packed + packed},
        {"header only", packed.substr(0, 2)},
        {"checksum cut off", packed.substr(0, packed.size() - 2)},
        {"window size above 32 KiB", WithWindowBits(packed, 8)},
        {"one byte", "x"},
    };
    const size_t caps[] = {0, 1, 4096, 60000, 399999, 400000, 1 << 20, kFlateDefaultMaxOutput};
    for (const auto& c : cases) {
        for (size_t cap : caps) {
            const auto want = ZlibVerdict(c.data, std::min<size_t>(cap, 4 << 20));
            FlateStatus status;
            const std::string got = FlateDecompress(c.data, cap, &status);
            EXPECT_TRUE(SameBytes(got, want.first)) << c.what << ", cap " << cap;
            EXPECT_EQ(status, want.second) << c.what << ", cap " << cap;
        }
    }
}

}  // namespace
}  // namespace zorva
