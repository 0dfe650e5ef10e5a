/*
 * Checks the CBC cipher calls, the PKCS#7 padding pair and the random IV. The cipher is held first
 * to published vectors and then to the openssl command on random input, and both groups run
 * through OnBothPaths, so the two AES implementations must give the same bytes. The refusal and
 * IV-length tests run once, on the default path. Failure shows as an empty string, which is what
 * the refusal tests look for.
 */
#include "foundation/crypto_aes.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/aes_block.h"
#include "support/oracle.h"
#include "support/hex.h"

namespace zorva {
namespace {

using testsupport::FromHex;
using testsupport::ToHex;

// Built by count because a literal of zero bytes would end at its first one and give an empty
// string.
const std::string kZeroIV(16, '\0');

// Runs a check on the processor's AES instructions (where there are any) and
// on the portable tables.
template <typename Check>
void OnBothPaths(Check check) {
    for (bool portable : {false, true}) {
        // Without AES instructions both passes run the tables, so both are labelled that way.
        SCOPED_TRACE(portable || !aes_detail::AesUsesCpuInstructions() ? "portable tables"
                                                                       : "AES instructions");
        aes_detail::ForcePortableAes(portable);
        check();
    }
    // The forced setting outlasts the check, so it is undone here for the tests that follow. A
    // failed ASSERT inside the check returns from the lambda only and still reaches this line.
    aes_detail::ForcePortableAes(false);
}

// FIPS-197 appendix B and the three examples of appendix C: one block, so
// CBC with a zero IV is the bare cipher.
TEST(AesCbc, Fips197ExamplesComeOutAsPublished) {
    OnBothPaths([&] {
        struct Case {
            const char* key;
            const char* plain;
            const char* cipher;
        };
        const Case cases[] = {
            {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734",
             "3925841d02dc09fbdc118597196a0b32"},
            {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff",
             "69c4e0d86a7b0430d8cdb78070b4c55a"},
            {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
             "dda97ca4864cdfe06eaf70a0ec0d7191"},
            {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
             "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(ToHex(AesCbcEncrypt(FromHex(c.plain), FromHex(c.key), kZeroIV)), c.cipher);
            EXPECT_EQ(ToHex(AesCbcDecrypt(FromHex(c.cipher), FromHex(c.key), kZeroIV)), c.plain);
        }
    });
}

// NIST SP 800-38A, F.2.1 to F.2.6: four chained blocks per key size.
TEST(AesCbc, Sp800_38aVectorsChainAcrossBlocks) {
    OnBothPaths([&] {
        const std::string iv = FromHex("000102030405060708090a0b0c0d0e0f");
        // 128 hex digits are 64 bytes, four whole blocks, so no padding is involved and the cipher
        // text has the same length.
        const std::string plain = FromHex(
            "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
            "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
        struct Case {
            const char* key;
            const char* cipher;
        };
        const Case cases[] = {
            {"2b7e151628aed2a6abf7158809cf4f3c",
             "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
             "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
            {"8e73b0f7da0e6452c810f32b809079e562f8ead2522c6b7b",
             "4f021db243bc633d7178183a9fa071e8b4d9ada9ad7dedf4e5e738763f69145a"
             "571b242012fb7ae07fa9baac3df102e008b0e27988598881d920a9e64f5615cd"},
            {"603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
             "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
             "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(ToHex(AesCbcEncrypt(plain, FromHex(c.key), iv)), c.cipher);
            EXPECT_EQ(AesCbcDecrypt(FromHex(c.cipher), FromHex(c.key), iv), plain);
        }
    });
}

// Random keys, IVs and lengths (up to a few hundred blocks) against the
// openssl command; skipped where it is not installed.
TEST(AesCbc, AgreesWithOpensslOnRandomInput) {
    if (testsupport::RunTool({"openssl", "version"}).status != 0) GTEST_SKIP() << "openssl not installed";
    testsupport::TempDir dir;
    // The fixed seed makes a failing case come back on the next run. The values depend on the
    // order of the draws, so a new draw or a changed length shifts the keys and data after it.
    std::mt19937 gen(20261212);
    auto randomBytes = [&gen](size_t n) {
        std::string s(n, '\0');
        for (char& c : s) c = static_cast<char>(gen() & 0xFF);
        return s;
    };
    // Counts of 3, 7 and 301 leave a remainder for code that takes blocks in groups of two, four
    // or eight; 301 blocks are 4816 bytes.
    const size_t blockCounts[] = {1, 2, 3, 7, 64, 301};
    for (int keyBytes : {16, 24, 32}) {
        for (size_t blocks : blockCounts) {
            const std::string key = randomBytes(static_cast<size_t>(keyBytes));
            const std::string iv = randomBytes(16);
            const std::string plain = randomBytes(blocks * 16);
            SCOPED_TRACE(std::to_string(keyBytes * 8) + " bits, " + std::to_string(blocks) + " blocks");
            testsupport::WriteFile(dir.Path("plain"), plain);
            const std::string cipherName = "-aes-" + std::to_string(keyBytes * 8) + "-cbc";
            // With -nopad the output is as long as the input. Otherwise openssl would append a
            // 16-byte padding block and the size check below would fail.
            const auto run =
                testsupport::RunTool({"openssl", "enc", cipherName, "-nopad", "-K", ToHex(key), "-iv",
                                      ToHex(iv), "-in", dir.Path("plain"), "-out", dir.Path("cipher")});
            ASSERT_EQ(run.status, 0) << run.output;
            const std::string expected = testsupport::ReadFile(dir.Path("cipher"));
            ASSERT_EQ(expected.size(), plain.size());
            // One openssl result serves both paths, so the tool encrypts 18 times (3 key sizes by
            // 6 lengths), not 36.
            OnBothPaths([&] {
                EXPECT_EQ(ToHex(AesCbcEncrypt(plain, key, iv)), ToHex(expected));
                EXPECT_EQ(AesCbcDecrypt(expected, key, iv), plain);
            });
        }
    }
}

// CBC here takes whole blocks, a key of 16, 24 or 32 bytes and an IV of at least 16. Both
// directions answer anything else with an empty string, and empty data ends the same way.
TEST(AesCbc, UnusableArgumentsGiveAnEmptyResult) {
    // Both are valid, so each case below has a single fault and the refusal can be put down to it.
    const std::string key16(16, 'k'), block(16, 'd');
    struct Case {
        const char* what;
        std::string data, key, iv;
    };
    const Case cases[] = {
        {"15 bytes of data", std::string(15, 'd'), key16, kZeroIV},
        {"17 bytes of data", std::string(17, 'd'), key16, kZeroIV},
        {"no data", "", key16, kZeroIV},
        {"15-byte IV", block, key16, std::string(15, '\0')},
        {"20-byte key", block, std::string(20, 'k'), kZeroIV},
        {"empty key", block, "", kZeroIV},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AesCbcEncrypt(c.data, c.key, c.iv), "");
        EXPECT_EQ(AesCbcDecrypt(c.data, c.key, c.iv), "");
    }
}

// A longer IV is accepted and its tail ignored, while one of 15 bytes is refused above. Decrypting
// plain 'x' bytes works because CBC itself cannot tell whether its input is genuine.
TEST(AesCbc, OnlyTheFirstSixteenIVBytesCount) {
    const std::string key = FromHex("000102030405060708090a0b0c0d0e0f");
    const std::string data(48, 'x');
    const std::string iv = "0123456789abcdef";
    EXPECT_EQ(AesCbcEncrypt(data, key, iv + "WXYZ"), AesCbcEncrypt(data, key, iv));
    EXPECT_EQ(AesCbcDecrypt(data, key, iv + "WXYZ"), AesCbcDecrypt(data, key, iv));
}

// The padding is size minus length modulo size, repeated as its own byte value: 3 bytes need 13
// (0x0d) for blocks of 16 and 5 for blocks of 8. Full blocks and empty input gain a whole block,
// so there is always a last byte to read. A size of zero or below counts as 16.
TEST(Pkcs7, PaddingAlwaysAddsOneToSixteenBytes) {
    EXPECT_EQ(Pkcs7Pad(std::string(16, 'a'), 16), std::string(16, 'a') + std::string(16, '\x10'));
    EXPECT_EQ(Pkcs7Pad("", 16), std::string(16, '\x10'));
    EXPECT_EQ(Pkcs7Pad("abc", 16), "abc" + std::string(13, '\x0d'));
    for (int32_t size : {0, -5}) EXPECT_EQ(Pkcs7Pad("abc", size), Pkcs7Pad("abc", 16)) << size;
    EXPECT_EQ(Pkcs7Pad("abc", 8), "abc" + std::string(5, '\x05'));
}

TEST(Pkcs7, UnpaddingRefusesWrongPadding) {
    // Unpadding knows no block size: six bytes ending in three 0x03 pass. An empty result can mean
    // refusal or, as in the first case, a block that was all padding.
    struct Case {
        std::string padded;
        std::string plain;
    };
    const Case cases[] = {
        {std::string(16, '\x10'), ""},
        {std::string(17, '\x11'), ""},  // beyond the 16-byte limit
        {"abc\x03\x03\x03", "abc"},
        {"abc\x02\x03", ""},              // padding bytes differ
        {std::string("abc\x00", 4), ""},  // zero is no padding length
        {"\x05\x05", ""},                 // longer than the data
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Pkcs7Unpad(c.padded), c.plain) << ToHex(c.padded);
}

TEST(RandomIVTest, DrawsSixteenFreshBytes) {
    const std::string a = RandomIV(), b = RandomIV();
    EXPECT_EQ(a.size(), 16u);
    EXPECT_EQ(b.size(), 16u);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace zorva
