/*
 * Encrypts and decrypts AES in CBC mode and handles the matching padding. The string functions go
 * through DoAesCbc, which checks sizes, expands the key into an AesKey and runs CbcEncrypt or
 * CbcDecrypt over it. Those two choose between the processor's AES instructions and the
 * table-driven block functions at run time; both read the same key schedule. Expand must succeed
 * before an AesKey is used for either direction.
 */
#include "foundation/crypto_aes.h"

#include <atomic>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ZORVA_AES_CPU 1
#endif

#include "foundation/aes_block.h"
#include "foundation/random_bytes.h"

namespace zorva {

namespace {

// The FIPS-197 S-box; everything else (inverse box, round tables) derives from it.
constexpr uint8_t SBOX[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16};

// Doubles x in the AES field: when the top bit is shifted out, 0x1B folds it back into eight bits,
// so 0x80 gives 0x1B.
constexpr uint8_t XTime(uint8_t x) { return static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0)); }

// Adds up, by XOR, the doublings of a that the bits of b select. For b = 3 that is a ^ XTime(a),
// so a = 0x57 gives 0x57 ^ 0xAE = 0xF9.
constexpr uint8_t GfMul(uint8_t a, uint8_t b) {
    uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = XTime(a);
        b >>= 1;
    }
    return product;
}

constexpr uint32_t Word(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return (uint32_t{b0} << 24) | (uint32_t{b1} << 16) | (uint32_t{b2} << 8) | uint32_t{b3};
}

constexpr uint32_t Ror8(uint32_t w) { return (w >> 8) | (w << 24); }

// One round is four table lookups per column: the S-box and (Inv)MixColumns
// folded into 32-bit words, one table per byte position.
struct AesTables {
    uint8_t invSbox[256];
    uint32_t te[4][256];
    // Combines the inverse S-box with InvMixColumns, so it needs inner round keys that have been
    // through InvMixColumns too.
    uint32_t td[4][256];
};

constexpr AesTables BuildTables() {
    AesTables t{};
    // This loop fills invSbox in the order of the SBOX values, while the next one reads it by
    // index, so the inverse must be complete first.
    for (int i = 0; i < 256; ++i) t.invSbox[SBOX[i]] = static_cast<uint8_t>(i);
    for (int i = 0; i < 256; ++i) {
        const uint8_t s = SBOX[i];
        const uint8_t is = t.invSbox[i];
        t.te[0][i] = Word(GfMul(s, 2), s, s, GfMul(s, 3));
        t.td[0][i] = Word(GfMul(is, 14), GfMul(is, 9), GfMul(is, 13), GfMul(is, 11));
        for (int k = 1; k < 4; ++k) {
            t.te[k][i] = Ror8(t.te[k - 1][i]);
            t.td[k][i] = Ror8(t.td[k - 1][i]);
        }
    }
    return t;
}

// Built by the compiler, so no static initialiser can see empty tables.
constexpr AesTables kTables = BuildTables();

uint32_t SubWord(uint32_t w) {
    return Word(SBOX[w >> 24], SBOX[(w >> 16) & 0xFF], SBOX[(w >> 8) & 0xFF], SBOX[w & 0xFF]);
}

uint32_t LoadBE(const uint8_t* p) { return Word(p[0], p[1], p[2], p[3]); }

void StoreBE(uint8_t* p, uint32_t w) {
    p[0] = static_cast<uint8_t>(w >> 24);
    p[1] = static_cast<uint8_t>(w >> 16);
    p[2] = static_cast<uint8_t>(w >> 8);
    p[3] = static_cast<uint8_t>(w);
}

// InvMixColumns of one round-key word: undo the S-box so the decryption
// tables, which include InvSubBytes, apply InvMixColumns alone.
uint32_t InvMixWord(uint32_t w) {
    const auto& td = kTables.td;
    return td[0][SBOX[w >> 24]] ^ td[1][SBOX[(w >> 16) & 0xFF]] ^ td[2][SBOX[(w >> 8) & 0xFF]] ^
           td[3][SBOX[w & 0xFF]];
}

}  // namespace

// Fills rounds, enc and dec from a key of 16, 24 or 32 bytes; other lengths return false before a
// member changes. A 16-byte key gives 10 rounds and 44 words, a 32-byte key 14 rounds and 60
// words.
bool AesKey::Expand(const uint8_t* key, size_t length) {
    if (length != 16 && length != 24 && length != 32) return false;
    const int nk = static_cast<int>(length / 4);
    rounds = nk + 6;
    const int total = 4 * (rounds + 1);
    for (int i = 0; i < nk; ++i) enc[i] = LoadBE(key + 4 * i);
    uint8_t rcon = 1;
    for (int i = nk; i < total; ++i) {
        uint32_t t = enc[i - 1];
        if (i % nk == 0) {
            // Once per nk words the previous word is rotated left by a byte, substituted and mixed
            // with rcon, which doubles in the field each time: 1, 2, 4 up to 0x80, then 0x1B and
            // 0x36.
            t = SubWord((t << 8) | (t >> 24)) ^ (uint32_t{rcon} << 24);
            rcon = XTime(rcon);
        } else if (nk > 6 && i % nk == 4) {
            // Only 32-byte keys get here: the word halfway through each group of eight is
            // substituted too, without rotation or rcon.
            t = SubWord(t);
        }
        enc[i] = enc[i - nk] ^ t;
    }
    // Equivalent inverse cipher: round keys in reverse order, the inner ones
    // passed through InvMixColumns.
    for (int r = 0; r <= rounds; ++r)
        for (int c = 0; c < 4; ++c) {
            const uint32_t w = enc[4 * (rounds - r) + c];
            // With 10 rounds, dec[0] to dec[3] are enc[40] to enc[43]. Only the inner rounds swap
            // InvMixColumns with the key addition, so the outermost keys stay unmixed.
            dec[4 * r + c] = (r == 0 || r == rounds) ? w : InvMixWord(w);
        }
    return true;
}

// The whole input is in s0 to s3 before the first store, so in and out may be the same block.
// Taking each column's bytes from successive columns performs ShiftRows within the lookups.
void AesKey::EncryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    const auto& te = kTables.te;
    uint32_t s0 = LoadBE(in) ^ enc[0], s1 = LoadBE(in + 4) ^ enc[1];
    uint32_t s2 = LoadBE(in + 8) ^ enc[2], s3 = LoadBE(in + 12) ^ enc[3];
    const uint32_t* rk = enc + 4;
    // Runs rounds - 1 times; rk ends at the last round key, enc + 40 for 10 rounds.
    for (int r = 1; r < rounds; ++r, rk += 4) {
        const uint32_t t0 =
            te[0][s0 >> 24] ^ te[1][(s1 >> 16) & 0xFF] ^ te[2][(s2 >> 8) & 0xFF] ^ te[3][s3 & 0xFF];
        const uint32_t t1 =
            te[0][s1 >> 24] ^ te[1][(s2 >> 16) & 0xFF] ^ te[2][(s3 >> 8) & 0xFF] ^ te[3][s0 & 0xFF];
        const uint32_t t2 =
            te[0][s2 >> 24] ^ te[1][(s3 >> 16) & 0xFF] ^ te[2][(s0 >> 8) & 0xFF] ^ te[3][s1 & 0xFF];
        const uint32_t t3 =
            te[0][s3 >> 24] ^ te[1][(s0 >> 16) & 0xFF] ^ te[2][(s1 >> 8) & 0xFF] ^ te[3][s2 & 0xFF];
        s0 = t0 ^ rk[0];
        s1 = t1 ^ rk[1];
        s2 = t2 ^ rk[2];
        s3 = t3 ^ rk[3];
    }
    // The last round leaves out MixColumns, so it uses the plain S-box instead of te.
    StoreBE(out,
            Word(SBOX[s0 >> 24], SBOX[(s1 >> 16) & 0xFF], SBOX[(s2 >> 8) & 0xFF], SBOX[s3 & 0xFF]) ^ rk[0]);
    StoreBE(out + 4,
            Word(SBOX[s1 >> 24], SBOX[(s2 >> 16) & 0xFF], SBOX[(s3 >> 8) & 0xFF], SBOX[s0 & 0xFF]) ^ rk[1]);
    StoreBE(out + 8,
            Word(SBOX[s2 >> 24], SBOX[(s3 >> 16) & 0xFF], SBOX[(s0 >> 8) & 0xFF], SBOX[s1 & 0xFF]) ^ rk[2]);
    StoreBE(out + 12,
            Word(SBOX[s3 >> 24], SBOX[(s0 >> 16) & 0xFF], SBOX[(s1 >> 8) & 0xFF], SBOX[s2 & 0xFF]) ^ rk[3]);
}

// Mirrors EncryptBlock with dec and td. The bytes come from the columns in the opposite order, s0,
// s3, s2, s1, which undoes ShiftRows.
void AesKey::DecryptBlock(const uint8_t in[16], uint8_t out[16]) const {
    const auto& td = kTables.td;
    const uint8_t* is = kTables.invSbox;
    uint32_t s0 = LoadBE(in) ^ dec[0], s1 = LoadBE(in + 4) ^ dec[1];
    uint32_t s2 = LoadBE(in + 8) ^ dec[2], s3 = LoadBE(in + 12) ^ dec[3];
    const uint32_t* rk = dec + 4;
    for (int r = 1; r < rounds; ++r, rk += 4) {
        const uint32_t t0 =
            td[0][s0 >> 24] ^ td[1][(s3 >> 16) & 0xFF] ^ td[2][(s2 >> 8) & 0xFF] ^ td[3][s1 & 0xFF];
        const uint32_t t1 =
            td[0][s1 >> 24] ^ td[1][(s0 >> 16) & 0xFF] ^ td[2][(s3 >> 8) & 0xFF] ^ td[3][s2 & 0xFF];
        const uint32_t t2 =
            td[0][s2 >> 24] ^ td[1][(s1 >> 16) & 0xFF] ^ td[2][(s0 >> 8) & 0xFF] ^ td[3][s3 & 0xFF];
        const uint32_t t3 =
            td[0][s3 >> 24] ^ td[1][(s2 >> 16) & 0xFF] ^ td[2][(s1 >> 8) & 0xFF] ^ td[3][s0 & 0xFF];
        s0 = t0 ^ rk[0];
        s1 = t1 ^ rk[1];
        s2 = t2 ^ rk[2];
        s3 = t3 ^ rk[3];
    }
    StoreBE(out, Word(is[s0 >> 24], is[(s3 >> 16) & 0xFF], is[(s2 >> 8) & 0xFF], is[s1 & 0xFF]) ^ rk[0]);
    StoreBE(out + 4, Word(is[s1 >> 24], is[(s0 >> 16) & 0xFF], is[(s3 >> 8) & 0xFF], is[s2 & 0xFF]) ^ rk[1]);
    StoreBE(out + 8, Word(is[s2 >> 24], is[(s1 >> 16) & 0xFF], is[(s0 >> 8) & 0xFF], is[s3 & 0xFF]) ^ rk[2]);
    StoreBE(out + 12, Word(is[s3 >> 24], is[(s2 >> 16) & 0xFF], is[(s1 >> 8) & 0xFF], is[s0 & 0xFF]) ^ rk[3]);
}

namespace {

// The processor's AES instructions compute the same FIPS-197 rounds from
// our key schedule, several times faster than the tables.
#ifdef ZORVA_AES_CPU
bool CpuHasAes() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return false;
    return (ecx & bit_AES) && (edx & bit_SSE2);
}

// Round keys as the instructions take them: each word's bytes in order.
__attribute__((target("aes,sse2"))) void LoadRoundKeys(const uint32_t* words, int rounds, __m128i* keys) {
    for (int r = 0; r <= rounds; ++r) {
        uint8_t bytes[16];
        for (int c = 0; c < 4; ++c) StoreBE(bytes + 4 * c, words[4 * r + c]);
        keys[r] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    }
}

// The target attribute allows AES instructions in this function alone, so it may run only after
// UseCpuAes has returned true.
__attribute__((target("aes,sse2"))) void CbcEncryptCpu(const AesKey& key, const uint8_t* in, uint8_t* out,
                                                       size_t length, const uint8_t iv[16]) {
    __m128i rk[15];
    LoadRoundKeys(key.enc, key.rounds, rk);
    __m128i state = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
    // Bytes after the last whole block are left alone: a length of 40 handles 32. The table path
    // has the same loop condition.
    for (size_t pos = 0; pos + 16 <= length; pos += 16) {
        state = _mm_xor_si128(state, _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos)));
        state = _mm_xor_si128(state, rk[0]);
        for (int r = 1; r < key.rounds; ++r) state = _mm_aesenc_si128(state, rk[r]);
        state = _mm_aesenclast_si128(state, rk[key.rounds]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), state);
    }
}

__attribute__((target("aes,sse2"))) void CbcDecryptCpu(const AesKey& key, const uint8_t* in, uint8_t* out,
                                                       size_t length, const uint8_t iv[16]) {
    __m128i rk[15];
    // _mm_aesdec_si128 expects inner round keys already passed through InvMixColumns, which is how
    // Expand leaves dec.
    LoadRoundKeys(key.dec, key.rounds, rk);
    __m128i prev = _mm_loadu_si128(reinterpret_cast<const __m128i*>(iv));
    for (size_t pos = 0; pos + 16 <= length; pos += 16) {
        // Keep the ciphertext before the store: if in and out are the same buffer, it would be
        // gone when the next block needs it.
        const __m128i cipher = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + pos));
        __m128i state = _mm_xor_si128(cipher, rk[0]);
        for (int r = 1; r < key.rounds; ++r) state = _mm_aesdec_si128(state, rk[r]);
        state = _mm_aesdeclast_si128(state, rk[key.rounds]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + pos), _mm_xor_si128(state, prev));
        prev = cipher;
    }
}
#else
// UseCpuAes is then false and the table path runs; the two empty functions only let the calls
// compile.
bool CpuHasAes() { return false; }
void CbcEncryptCpu(const AesKey&, const uint8_t*, uint8_t*, size_t, const uint8_t*) {}
void CbcDecryptCpu(const AesKey&, const uint8_t*, uint8_t*, size_t, const uint8_t*) {}
#endif

// Asked on the first cipher call, not while the library loads.
bool CpuHasAesOnce() {
    // A static local is initialised on first use, and only once even when several threads arrive
    // together.
    static const bool has = CpuHasAes();
    return has;
}
std::atomic<bool> gForcePortableAes{false};

bool UseCpuAes() { return CpuHasAesOnce() && !gForcePortableAes.load(std::memory_order_relaxed); }

}  // namespace

namespace aes_detail {

// Tells what the processor can do, not which path is taken: ForcePortableAes(true) does not change
// the answer.
bool AesUsesCpuInstructions() { return CpuHasAesOnce(); }

void ForcePortableAes(bool force) { gForcePortableAes.store(force, std::memory_order_relaxed); }

}  // namespace aes_detail

void AesKey::CbcEncrypt(const uint8_t* in, uint8_t* out, size_t length, const uint8_t iv[16]) const {
    if (UseCpuAes()) return CbcEncryptCpu(*this, in, out, length, iv);
    uint8_t block[16];
    const uint8_t* prev = iv;
    for (size_t pos = 0; pos + 16 <= length; pos += 16) {
        for (int i = 0; i < 16; ++i) block[i] = in[pos + i] ^ prev[i];
        EncryptBlock(block, out + pos);
        // Chain on the ciphertext just written. Encrypting in place works because block was filled
        // from in before this store.
        prev = out + pos;
    }
}

void AesKey::CbcDecrypt(const uint8_t* in, uint8_t* out, size_t length, const uint8_t iv[16]) const {
    if (UseCpuAes()) return CbcDecryptCpu(*this, in, out, length, iv);
    uint8_t prev[16], cur[16], plain[16];
    std::memcpy(prev, iv, 16);
    for (size_t pos = 0; pos + 16 <= length; pos += 16) {
        std::memcpy(cur, in + pos, 16);  // in and out may be the same buffer
        DecryptBlock(cur, plain);
        for (int i = 0; i < 16; ++i) out[pos + i] = plain[i] ^ prev[i];
        std::memcpy(prev, cur, 16);
    }
}

namespace {

// Returns an empty string for empty data or key, data that is not whole 16-byte blocks, an iv
// under 16 bytes or a key length Expand refuses. Only the first 16 bytes of iv count. Padding is
// left to the caller.
std::string DoAesCbc(const std::string& data, const std::string& key, const std::string& iv, bool encrypt) {
    if (data.empty() || key.empty() || data.size() % 16 != 0 || iv.size() < 16) return {};
    AesKey schedule;
    if (!schedule.Expand(reinterpret_cast<const uint8_t*>(key.data()), key.size())) return {};
    std::string out(data.size(), '\0');
    const auto* in = reinterpret_cast<const uint8_t*>(data.data());
    auto* dst = reinterpret_cast<uint8_t*>(out.data());
    const auto* ivBytes = reinterpret_cast<const uint8_t*>(iv.data());
    if (encrypt)
        schedule.CbcEncrypt(in, dst, data.size(), ivBytes);
    else
        schedule.CbcDecrypt(in, dst, data.size(), ivBytes);
    return out;
}

}  // namespace

std::string AesCbcEncrypt(const std::string& data, const std::string& key, const std::string& iv) {
    return DoAesCbc(data, key, iv, true);
}

std::string AesCbcDecrypt(const std::string& data, const std::string& key, const std::string& iv) {
    return DoAesCbc(data, key, iv, false);
}

std::string Pkcs7Pad(const std::string& data, int32_t blockSize) {
    if (blockSize <= 0) blockSize = 16;
    const size_t block = static_cast<size_t>(blockSize);
    // At least one byte is added, so the end can always be found: with blocks of 16, 13 bytes get
    // 3 bytes of value 3, and 16 bytes get 16 more.
    const size_t pad = block - data.size() % block;
    std::string out = data;
    out.append(pad, static_cast<char>(static_cast<uint8_t>(pad)));
    return out;
}

// The last byte gives the count, from 1 to 16, and that many final bytes must equal it: 16 bytes
// ending in 3, 3, 3 give the first 13. Bad padding gives an empty string, and so does data that is
// padding alone.
std::string Pkcs7Unpad(const std::string& data) {
    if (data.empty()) return {};
    const size_t v = static_cast<uint8_t>(data.back());
    if (v == 0 || v > 16 || v > data.size()) return {};
    for (size_t i = data.size() - v; i < data.size(); ++i)
        if (static_cast<uint8_t>(data[i]) != v) return {};
    return data.substr(0, data.size() - v);
}

std::string RandomIV() { return RandomIV(size_t{16}); }

}  // namespace zorva
