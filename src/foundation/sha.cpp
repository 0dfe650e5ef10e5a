/*
 * Computes SHA-1, SHA-256, SHA-384 and SHA-512 digests in one call each. The public functions go
 * through Digest, which sets up a ShaCtx with the start values, feeds it the data and takes the
 * padded result from Final. ShaCtx cuts the input into blocks and hands them to the compression
 * function it was instantiated with. For SHA-256 that function picks the processor's SHA
 * instructions or portable code at run time, and a process-wide flag can force the portable code.
 */
#include "foundation/sha.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZORVA_SHA_X86 1
#endif

#include "foundation/md5.h"

namespace zorva {

namespace {

// The alignment is required: the SHA extension code reads four constants at a time with an aligned
// load.
alignas(16) constexpr uint32_t kSha256Rounds[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
constexpr uint64_t kSha512Rounds[80] = {
    0x428a2f98d728ae22ULL, 0x7137449123ef65cdULL, 0xb5c0fbcfec4d3b2fULL, 0xe9b5dba58189dbbcULL,
    0x3956c25bf348b538ULL, 0x59f111f1b605d019ULL, 0x923f82a4af194f9bULL, 0xab1c5ed5da6d8118ULL,
    0xd807aa98a3030242ULL, 0x12835b0145706fbeULL, 0x243185be4ee4b28cULL, 0x550c7dc3d5ffb4e2ULL,
    0x72be5d74f27b896fULL, 0x80deb1fe3b1696b1ULL, 0x9bdc06a725c71235ULL, 0xc19bf174cf692694ULL,
    0xe49b69c19ef14ad2ULL, 0xefbe4786384f25e3ULL, 0x0fc19dc68b8cd5b5ULL, 0x240ca1cc77ac9c65ULL,
    0x2de92c6f592b0275ULL, 0x4a7484aa6ea6e483ULL, 0x5cb0a9dcbd41fbd4ULL, 0x76f988da831153b5ULL,
    0x983e5152ee66dfabULL, 0xa831c66d2db43210ULL, 0xb00327c898fb213fULL, 0xbf597fc7beef0ee4ULL,
    0xc6e00bf33da88fc2ULL, 0xd5a79147930aa725ULL, 0x06ca6351e003826fULL, 0x142929670a0e6e70ULL,
    0x27b70a8546d22ffcULL, 0x2e1b21385c26c926ULL, 0x4d2c6dfc5ac42aedULL, 0x53380d139d95b3dfULL,
    0x650a73548baf63deULL, 0x766a0abb3c77b2a8ULL, 0x81c2c92e47edaee6ULL, 0x92722c851482353bULL,
    0xa2bfe8a14cf10364ULL, 0xa81a664bbc423001ULL, 0xc24b8b70d0f89791ULL, 0xc76c51a30654be30ULL,
    0xd192e819d6ef5218ULL, 0xd69906245565a910ULL, 0xf40e35855771202aULL, 0x106aa07032bbd1b8ULL,
    0x19a4c116b8d2d0c8ULL, 0x1e376c085141ab53ULL, 0x2748774cdf8eeb99ULL, 0x34b0bcb5e19b48a8ULL,
    0x391c0cb3c5c95a63ULL, 0x4ed8aa4ae3418acbULL, 0x5b9cca4f7763e373ULL, 0x682e6ff3d6b2b8a3ULL,
    0x748f82ee5defb2fcULL, 0x78a5636f43172f60ULL, 0x84c87814a1f0ab72ULL, 0x8cc702081a6439ecULL,
    0x90befffa23631e28ULL, 0xa4506cebde82bde9ULL, 0xbef9a3f7b2c67915ULL, 0xc67178f2e372532bULL,
    0xca273eceea26619cULL, 0xd186b8c721c0c207ULL, 0xeada7dd6cde0eb1eULL, 0xf57d4f7fee6ed178ULL,
    0x06f067aa72176fbaULL, 0x0a637dc5a2c898a6ULL, 0x113f9804bef90daeULL, 0x1b710b35131c471bULL,
    0x28db77f523047d84ULL, 0x32caab7b40c72493ULL, 0x3c9ebe0a15c9bebcULL, 0x431d67c49c100d4cULL,
    0x4cc5d4becb3e42b6ULL, 0x597f299cfc657e2aULL, 0x5fcb6fab3ad6faecULL, 0x6c44198c4a475817ULL};

// The array length reaches ShaCtx through Digest's kWords, so SHA-1 fills five state words and
// leaves the other three at zero.
constexpr uint32_t kSha1Init[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
constexpr uint32_t kSha256Init[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                     0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
// SHA-384 runs the SHA-512 compression from these start values and keeps only the first six state
// words, 48 bytes.
constexpr uint64_t kSha384Init[8] = {0xcbbb9d5dc1059ed8ULL, 0x629a292a367cd507ULL, 0x9159015a3070dd17ULL,
                                     0x152fecd8f70e5939ULL, 0x67332667ffc00b31ULL, 0x8eb44a8768581511ULL,
                                     0xdb0c2e0d64f98fa7ULL, 0x47b5481dbefa4fa4ULL};
constexpr uint64_t kSha512Init[8] = {0x6a09e667f3bcc908ULL, 0xbb67ae8584caa73bULL, 0x3c6ef372fe94f82bULL,
                                     0xa54ff53a5f1d36f1ULL, 0x510e527fade682d1ULL, 0x9b05688c2b3e6c1fULL,
                                     0x1f83d9abfb41bd6bULL, 0x5be0cd19137e2179ULL};

// n has to lie between 1 and the word width minus 1, since a shift by the full width is undefined.
template <class Word>
inline Word Rotr(Word x, int n) {
    return (x >> n) | (x << (sizeof(Word) * 8 - n));
}

// Reads byte by byte, so p needs no alignment and the host's byte order doesn't matter: 61 62 63
// 80 gives 0x61626380.
template <class Word>
inline Word LoadBE(const uint8_t* p) {
    Word w = 0;
    for (size_t i = 0; i < sizeof(Word); ++i) w = w << 8 | p[i];
    return w;
}

void Sha1Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    for (; blocks > 0; --blocks, data += 64) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t) w[t] = LoadBE<uint32_t>(data + 4 * t);
        // A right rotation by 31 is the left rotation by 1 of the SHA-1 schedule; 27 and 2 in the
        // step below are likewise left by 5 and by 30.
        for (int t = 16; t < 80; ++t) w[t] = Rotr(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 31);
        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        auto step = [&](int t, uint32_t f, uint32_t k) {
            // next is computed first because it needs the old a to e; the assignments then run
            // from e back to a, so each reads its neighbour before that is overwritten.
            uint32_t next = Rotr(a, 27) + f + e + k + w[t];
            e = d;
            d = c;
            c = Rotr(b, 2);
            b = a;
            a = next;
        };
        // Selects bit by bit: c where b is 1, d where b is 0.
        for (int t = 0; t < 20; ++t) step(t, d ^ (b & (c ^ d)), 0x5a827999);
        for (int t = 20; t < 40; ++t) step(t, b ^ c ^ d, 0x6ed9eba1);
        // Majority of b, c and d: a bit is set when at least two of them have it.
        for (int t = 40; t < 60; ++t) step(t, (b & c) | (d & (b | c)), 0x8f1bbcdc);
        for (int t = 60; t < 80; ++t) step(t, b ^ c ^ d, 0xca62c1d6);
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

// The parameters that set SHA-256 (32-bit words) and SHA-512 (64-bit words)
// apart; the compression is otherwise the same.
struct Sha256Params {
    using Word = uint32_t;
    static constexpr int kRounds = 64;
    static constexpr const Word* kK = kSha256Rounds;
    static constexpr int kSum0[3] = {2, 13, 22};
    static constexpr int kSum1[3] = {6, 11, 25};
    // In the two kSigma arrays the third number is a plain shift, while all three kSum numbers are
    // rotations. Sigma and Sum rely on this.
    static constexpr int kSigma0[3] = {7, 18, 3};
    static constexpr int kSigma1[3] = {17, 19, 10};
};

struct Sha512Params {
    using Word = uint64_t;
    static constexpr int kRounds = 80;
    static constexpr const Word* kK = kSha512Rounds;
    static constexpr int kSum0[3] = {28, 34, 39};
    static constexpr int kSum1[3] = {14, 18, 41};
    static constexpr int kSigma0[3] = {1, 8, 7};
    static constexpr int kSigma1[3] = {19, 61, 6};
};

template <class Word>
inline Word Sum(Word x, const int (&n)[3]) {
    return Rotr(x, n[0]) ^ Rotr(x, n[1]) ^ Rotr(x, n[2]);
}

template <class Word>
inline Word Sigma(Word x, const int (&n)[3]) {
    return Rotr(x, n[0]) ^ Rotr(x, n[1]) ^ (x >> n[2]);
}

template <class P>
void Sha2Blocks(typename P::Word* state, const uint8_t* data, size_t blocks) {
    using Word = typename P::Word;
    for (; blocks > 0; --blocks, data += 16 * sizeof(Word)) {
        Word w[P::kRounds];
        for (int t = 0; t < 16; ++t) w[t] = LoadBE<Word>(data + sizeof(Word) * t);
        // Each further word depends on words 2, 7, 15 and 16 places back, so the schedule has to
        // be filled in ascending order.
        for (int t = 16; t < P::kRounds; ++t) {
            w[t] = w[t - 16] + Sigma(w[t - 15], P::kSigma0) + w[t - 7] + Sigma(w[t - 2], P::kSigma1);
        }
        Word a = state[0], b = state[1], c = state[2], d = state[3];
        Word e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < P::kRounds; ++t) {
            Word t1 = h + Sum(e, P::kSum1) + (g ^ (e & (f ^ g))) + P::kK[t] + w[t];
            Word t2 = Sum(a, P::kSum0) + ((a & b) | (c & (a | b)));
            h = g;
            g = f;
            f = e;
            // Has to come before d = c, since it needs the old d.
            e = d + t1;
            d = c;
            c = b;
            b = a;
            a = t1 + t2;
        }
        // The block's result is added to the state it started from, not put in its place; that sum
        // is the input of the next block.
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

void Sha256BlocksPortable(uint32_t* state, const uint8_t* data, size_t blocks) {
    Sha2Blocks<Sha256Params>(state, data, blocks);
}

void Sha512Blocks(uint64_t* state, const uint8_t* data, size_t blocks) {
    Sha2Blocks<Sha512Params>(state, data, blocks);
}

#ifdef ZORVA_SHA_X86
// SHA-256 on the processor's SHA extensions. The state is kept as the lane
// pairs ABEF and CDGH that the round instruction works on; each step does four
// rounds on four schedule words.
__attribute__((target("sha,sse4.1,ssse3"))) void Sha256BlocksCpu(uint32_t* state, const uint8_t* data,
                                                                 size_t blocks) {
    // Shuffle mask that reverses the bytes within each 32-bit lane, turning the big-endian message
    // words into native ones.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i dcba = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));
    __m128i hgfe = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));
    // Names list lanes from high to low. The shuffles give C D A B and E F G H; the align then
    // joins A B with E F, and the blend joins C D with G H.
    __m128i cdab = _mm_shuffle_epi32(dcba, 0xB1);
    __m128i efgh = _mm_shuffle_epi32(hgfe, 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        __m128i savedAbef = abef;
        __m128i savedCdgh = cdgh;
        __m128i w[4];
#pragma GCC unroll 16
        for (int i = 0; i < 16; ++i) {
            // w is a ring of the last 16 schedule words. From i = 4 on, w[i % 4] holds the oldest
            // four and is replaced by the next four.
            __m128i& word = w[i % 4];
            if (i < 4) {
                word = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i)),
                                        byteSwap);
            } else {
                // Adds the sigma0 terms of the words 15 back to those 16 back. The align on the
                // next line picks the words 7 back, which straddle two vectors, and msg2 adds the
                // sigma1 terms.
                __m128i partial = _mm_sha256msg1_epu32(w[i % 4], w[(i + 1) % 4]);
                partial = _mm_add_epi32(partial, _mm_alignr_epi8(w[(i + 3) % 4], w[(i + 2) % 4], 4));
                word = _mm_sha256msg2_epu32(partial, w[(i + 3) % 4]);
            }
            __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kSha256Rounds + 4 * i));
            __m128i message = _mm_add_epi32(word, k);
            // One instruction does two rounds with the low two message words and returns the new
            // ABEF, while the old ABEF serves as the new CDGH. The variables therefore swap roles
            // here, and the second call, with the upper two words moved down, swaps them back.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, message);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(message, 0x0E));
        }
        abef = _mm_add_epi32(abef, savedAbef);
        cdgh = _mm_add_epi32(cdgh, savedCdgh);
    }
    // Undoes the lane order from the start, so that state again holds a to h in sequence, as the
    // portable code keeps it.
    __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

// Tests every extension named in the target attribute of Sha256BlocksCpu; running it on a
// processor without them would raise an illegal instruction fault.
bool CpuHasSha256() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    bool sse41 = ecx & bit_SSE4_1;
    bool ssse3 = ecx & bit_SSSE3;
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return false;
    return sse41 && ssse3 && (ebx & bit_SHA);
}
#else
// Lets Sha256Blocks compile unchanged on other processors, where the check below always picks the
// portable path.
void Sha256BlocksCpu(uint32_t* state, const uint8_t* data, size_t blocks) {
    Sha256BlocksPortable(state, data, blocks);
}
bool CpuHasSha256() { return false; }
#endif

// Asked on the first digest, not while the library loads.
bool CpuHasSha256Once() {
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const bool has = CpuHasSha256();
    return has;
}
std::atomic<bool> gForcePortableSha256{false};

// The flag is read on each call, so it may change in the middle of a digest. That does no harm,
// because both versions take and leave the state in the same form.
void Sha256Blocks(uint32_t* state, const uint8_t* data, size_t blocks) {
    if (CpuHasSha256Once() && !gForcePortableSha256.load(std::memory_order_relaxed)) {
        Sha256BlocksCpu(state, data, blocks);
    } else {
        Sha256BlocksPortable(state, data, blocks);
    }
}

// Chaining state, total byte count and partial block of one digest; the
// families differ in word size, block size and compression.
template <class Word, void (*kBlocks)(Word*, const uint8_t*, size_t)>
struct ShaCtx {
    static constexpr size_t kBlock = 16 * sizeof(Word);
    // The bit count at the end of the padding takes two words.
    static constexpr size_t kLengthBytes = 2 * sizeof(Word);

    explicit ShaCtx(const Word* init, size_t words) { std::copy(init, init + words, state); }

    // Completes a held partial block first, compresses whole blocks straight from data, then keeps
    // the rest. With 64-byte blocks, 60 bytes held and 10 new, 4 complete the block and 6 are
    // kept.
    void Update(const uint8_t* data, size_t size) {
        // The fill level of partial is derived from total, so it has to be read before total
        // grows.
        size_t held = total % kBlock;
        total += size;
        if (held > 0) {
            size_t take = std::min(size, kBlock - held);
            std::memcpy(partial + held, data, take);
            data += take;
            size -= take;
            if (held + take < kBlock) return;
            kBlocks(state, partial, 1);
        }
        // May pass 0 blocks; the compression loops then do nothing.
        kBlocks(state, data, size / kBlock);
        std::memcpy(partial, data + size / kBlock * kBlock, size % kBlock);
    }

    // Feeds count zero bytes: the stand-in for a null pointer with a length.
    void UpdateZeros(size_t count) {
        static constexpr uint8_t kZeros[4096] = {};
        for (; count > 0; count -= std::min(count, sizeof kZeros))
            Update(kZeros, std::min(count, sizeof kZeros));
    }

    // Call once, as the last step: the padding goes through Update and changes both state and
    // total. digestBytes may not exceed the size of state.
    std::string Final(size_t digestBytes) {
        uint8_t pad[2 * kBlock] = {0x80};
        size_t held = total % kBlock;
        // The padding needs room for the 0x80 byte and the length field, otherwise it runs into a
        // second block. For SHA-256, 55 bytes held give 9 bytes of padding, and 56 held give 72.
        size_t padLength = (held < kBlock - kLengthBytes ? kBlock : 2 * kBlock) - held;
        // Bit count, big-endian in the last kLengthBytes bytes; a 64-bit byte total
        // needs at most 67 bits.
        uint64_t low = total << 3;
        // Both halves are taken before the Update below, which adds the padding to total. For 3
        // bytes low is 24 and high is 0.
        uint64_t high = total >> 61;
        for (int i = 0; i < 8; ++i) {
            pad[padLength - 1 - i] = static_cast<uint8_t>(low >> (8 * i));
            // An 8-byte length field has no place for the high half: padLength can be as small as
            // 9, and the index would then fall below 0.
            if (kLengthBytes > 8) pad[padLength - 9 - i] = static_cast<uint8_t>(high >> (8 * i));
        }
        // The padding ends exactly on a block boundary, so this compresses everything and leaves
        // nothing in partial.
        Update(pad, padLength);
        std::string digest(digestBytes, '\0');
        for (size_t i = 0; i < digestBytes; ++i) {
            // Takes the state words out big-endian: with 32-bit words, digest byte 5 is state[1]
            // >> 16.
            digest[i] =
                static_cast<char>(state[i / sizeof(Word)] >> (8 * (sizeof(Word) - 1 - i % sizeof(Word))));
        }
        return digest;
    }

    Word state[8] = {};
    uint64_t total = 0;
    // Only the first total % kBlock bytes are pending input; what follows them is left over from
    // earlier blocks.
    uint8_t partial[kBlock] = {};
};

using SHA1Ctx = ShaCtx<uint32_t, Sha1Blocks>;
using SHA256Ctx = ShaCtx<uint32_t, Sha256Blocks>;
using SHA512Ctx = ShaCtx<uint64_t, Sha512Blocks>;

// A length of 0 or less gives the digest of empty input. A null pointer with a positive length
// counts as that many zero bytes if zerosForNull is set, otherwise as empty input.
template <class Ctx, class Word, size_t kWords>
std::string Digest(const void* data, int64_t length, bool zerosForNull, const Word (&init)[kWords],
                   size_t digestBytes) {
    Ctx ctx(init, kWords);
    if (length > 0 && data) {
        ctx.Update(static_cast<const uint8_t*>(data), static_cast<size_t>(length));
    } else if (length > 0 && zerosForNull) {
        ctx.UpdateZeros(static_cast<size_t>(length));
    }
    return ctx.Final(digestBytes);
}

template <class Ctx, class Word, size_t kWords>
std::string Digest(const std::string& data, const Word (&init)[kWords], size_t digestBytes) {
    return Digest<Ctx>(data.data(), static_cast<int64_t>(data.size()), false, init, digestBytes);
}

}  // namespace

std::string SHA1Hash(const std::string& data) { return Digest<SHA1Ctx>(data, kSha1Init, 20); }
std::string SHA256Hash(const std::string& data) { return Digest<SHA256Ctx>(data, kSha256Init, 32); }
std::string SHA384Hash(const std::string& data) { return Digest<SHA512Ctx>(data, kSha384Init, 48); }
std::string SHA512Hash(const std::string& data) { return Digest<SHA512Ctx>(data, kSha512Init, 64); }

// The pointer variants pass true for zerosForNull, so a null data pointer still gives a digest
// that depends on length.
std::string SHA1HashPtr(const void* data, int length) {
    return Digest<SHA1Ctx>(data, length, true, kSha1Init, 20);
}
std::string SHA256HashPtr(const void* data, int length) {
    return Digest<SHA256Ctx>(data, length, true, kSha256Init, 32);
}
std::string SHA512HashPtr(const void* data, int length) {
    return Digest<SHA512Ctx>(data, length, true, kSha512Init, 64);
}

std::string SHA1Hex(const std::string& data) { return HashBytesToHex(SHA1Hash(data)); }
std::string SHA256Hex(const std::string& data) { return HashBytesToHex(SHA256Hash(data)); }
std::string SHA512Hex(const std::string& data) { return HashBytesToHex(SHA512Hash(data)); }

namespace sha_detail {

bool Sha256UsesCpuInstructions() { return CpuHasSha256Once() && !gForcePortableSha256.load(); }

// Applies to every thread of the process until it is called again with false.
void ForcePortableSha256(bool force) { gForcePortableSha256.store(force); }

}  // namespace sha_detail

}  // namespace zorva
