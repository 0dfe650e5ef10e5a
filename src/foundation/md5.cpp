/*
 * Computes MD5 digests and their hexadecimal text. Input of any length is fed through a context
 * that compresses whole 64-byte blocks at once and keeps the rest for later; finishing appends the
 * padding and the bit length through that same path and then reads the digest out of the state.
 * Each public call uses a context of its own, so calls share no mutable state.
 */
#include "foundation/md5.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace zorva {

namespace {

constexpr uint32_t kMD5Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
// One row per round; the four shifts of a row repeat every four steps.
constexpr int kMD5Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

constexpr size_t kBlock = 64;

// The number of bytes waiting in partial is not stored: it is total % 64, so total must change
// together with the buffer.
struct MD5Ctx {
    uint32_t state[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    uint64_t total = 0;
    uint8_t partial[kBlock] = {};
};

// n must be 1 to 31, as a shift by 32 would be undefined; the shift table holds 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters.
inline uint32_t LoadLE32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// The nonlinear function of MD5 round r (0..3).
template <int r>
inline uint32_t Mix(uint32_t b, uint32_t c, uint32_t d) {
    // Selects bit by bit: c where b is set, d where it is clear. The next round selects b where d
    // is set and c elsewhere.
    if constexpr (r == 0) return d ^ (b & (c ^ d));
    if constexpr (r == 1) return c ^ (d & (b ^ c));
    if constexpr (r == 2) return b ^ c ^ d;
    return c ^ (b | ~d);
}

// Runs 16 steps over the block's words m, each visited once. Round 1 starts at word 1 and advances
// by 5: 1, 6, 11, 0 and so on. The four values move along by one name per step, so the step
// formula itself stays the same.
template <int r>
inline void Round(uint32_t& a, uint32_t& b, uint32_t& c, uint32_t& d, const uint32_t* m) {
    static constexpr int kWordStep[4] = {1, 5, 3, 7};
    static constexpr int kWordStart[4] = {0, 1, 5, 0};
#pragma GCC unroll 16
    for (int i = 0; i < 16; ++i) {
        int step = r * 16 + i;
        uint32_t sum = a + Mix<r>(b, c, d) + kMD5Sines[step] + m[(kWordStart[r] + kWordStep[r] * i) % 16];
        uint32_t next = b + Rotl(sum, kMD5Shifts[r][i % 4]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
}

void Compress(uint32_t state[4], const uint8_t* block) {
    uint32_t m[16];
    for (int i = 0; i < 16; ++i) m[i] = LoadLE32(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    Round<0>(a, b, c, d, m);
    Round<1>(a, b, c, d, m);
    Round<2>(a, b, c, d, m);
    Round<3>(a, b, c, d, m);
    // The state from before the block is added back in, which chains the blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void Update(MD5Ctx& ctx, const uint8_t* data, size_t size) {
    // Must be taken before total grows. With 60 bytes held and 10 arriving, 4 complete the block,
    // 6 go to the start of partial, and the new total of 70 gives 6 again.
    size_t held = ctx.total % kBlock;
    ctx.total += size;
    if (held > 0) {
        size_t take = std::min(size, kBlock - held);
        std::memcpy(ctx.partial + held, data, take);
        data += take;
        size -= take;
        if (held + take < kBlock) return;
        Compress(ctx.state, ctx.partial);
    }
    for (; size >= kBlock; data += kBlock, size -= kBlock) Compress(ctx.state, data);
    if (size > 0) std::memcpy(ctx.partial, data, size);
}

std::string Final(MD5Ctx& ctx) {
    // Saved first, because feeding the padding through Update raises total.
    uint64_t bits = ctx.total * 8;
    uint8_t pad[kBlock + 8] = {0x80};
    // Pads to 8 bytes short of a block end, always by at least the 0x80 byte. After 3 bytes that
    // is 53; after 56 the length no longer fits, so 64 are added, which with the length fills all
    // 72 bytes of pad.
    size_t padLength = (ctx.total % kBlock < 56 ? 56 : 120) - ctx.total % kBlock;
    for (int i = 0; i < 8; ++i) pad[padLength + i] = static_cast<uint8_t>(bits >> (8 * i));
    Update(ctx, pad, padLength + 8);
    std::string digest(16, '\0');
    for (int i = 0; i < 16; ++i) digest[i] = static_cast<char>(ctx.state[i / 4] >> (8 * (i % 4)));
    return digest;
}

}  // namespace

std::string MD5Hash(const std::string& data) {
    MD5Ctx ctx;
    Update(ctx, reinterpret_cast<const uint8_t*>(data.data()), data.size());
    return Final(ctx);
}

std::string MD5HashPtr(const void* data, int length) {
    MD5Ctx ctx;
    if (length > 0 && data) Update(ctx, static_cast<const uint8_t*>(data), static_cast<size_t>(length));
    static constexpr uint8_t kZeros[4096] = {};
    // Runs only for a null pointer and hashes the zeros in pieces instead of allocating them: a
    // length of 5000 takes 4096, then 904. A negative length is raised to 0 before the cast, which
    // would otherwise make it huge.
    for (size_t left = data ? 0 : static_cast<size_t>(std::max(length, 0)); left > 0;) {
        size_t n = std::min(left, sizeof kZeros);
        Update(ctx, kZeros, n);
        left -= n;
    }
    return Final(ctx);
}

std::string MD5Hex(const std::string& data) { return HashBytesToHex(MD5Hash(data)); }

std::string HashBytesToHex(const std::string& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(digest.size() * 2);
    for (char c : digest) {
        // Without the cast a byte above 7F could be negative where char is signed, and index
        // outside the digits.
        uint8_t byte = static_cast<uint8_t>(c);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 15]);
    }
    return text;
}

}  // namespace zorva
