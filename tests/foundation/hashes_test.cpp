/*
 * Holds the MD5, SHA-1, SHA-2 and RC4 routines to known answers. One table of digests feeds
 * ExpectDigests, which sends each input through the different call forms of a hash, and its
 * SHA-256 column is run again with the portable code forced on. That switch outlives a single
 * call, so the test that sets it must also clear it. Further cases pin digest lengths, null
 * pointers and non-positive lengths. The RC4 cases compare key stream at chosen offsets, split one
 * stream over two calls, and try unusual keys and data.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/md5.h"
#include "foundation/rc4.h"
#include "foundation/sha.h"
#include "support/hex.h"

namespace zorva {
namespace {

using testsupport::FromHex;

// Published digests: RFC 1321's suite, the FIPS 180-4 examples ("abc", the
// 56 and 112-byte messages, one million "a"), and lengths around the padding
// boundary checked with `openssl dgst`.
struct DigestVector {
    std::string input;
    // A null digest means this row has no expected value for that hash, and the tests skip it.
    // That is why these are plain pointers while the input is a std::string, which also carries
    // its length.
    const char* md5;
    const char* sha1;
    const char* sha256;
    const char* sha384;
    const char* sha512;
};

// The table is built on the first call and returned by reference, so the tests share one copy,
// including its million-byte input.
const std::vector<DigestVector>& DigestVectors() {
    // The repeated "a" rows sit at block edges. With 64-byte blocks, padding takes one marker byte
    // and an 8-byte length, so 55 + 1 + 8 = 64 just fits one block, 56 spills into a second, and
    // 64 fills a block before any padding is added.
    static const std::vector<DigestVector> vectors = {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "38b060a751ac96384cd9327eb1b1e36a21fdb71114be07434c0cc7bf63f6e1da274edebfe76f65fbd51ad2f14898b95b",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b"
         "931bd4741"
         "7a81a538327af927da3e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661", nullptr, nullptr, nullptr, nullptr},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454"
         "d442364"
         "3ce80e2a9ac94fa54ca49f"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", nullptr, nullptr, nullptr, nullptr},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b", nullptr, nullptr, nullptr,
         nullptr},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f",
         nullptr, nullptr, nullptr, nullptr},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a", nullptr, nullptr, nullptr, nullptr},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
         "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1",
         "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b",
         "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c33596fd15c13b1b07f9aa1d3bea57789ca031a"
         "d85c7a7"
         "1dd70354ec631238ca3445"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrstnopq"
         "rstu",
         nullptr, "a49b2446a02c645bf419f995b67091253a04a259",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1",
         "09330c33f71147e83d192fc782cd1b4753111b173b3b05d22fa08086e3b0f712fcc7c71a557e2db966c3e9fa91746039",
         "8e959b75dae313da8cf4f72814fc143f8f7779c6eb9f7fa17299aeadb6889018501d289e4900f7e4331b99dec4b5433ac7d"
         "329eeb6"
         "dd26545e96e55b874be909"},
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65", "c1c8bbdc22796e28c0e15163d20899b65621d65a",
         "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318",
         "5d91ac7e74e62b5c728904b40f10784d66b7af9cb6302123e48c92f0432ceb8d2a92c02de77dcb29ed75c4b42bde46f4",
         "b0220c772cbf6c1822e2cb38a437d0e1d58772417a4bbb21c961364f8b6143e05aa6316dca8d1d7b19e16448419076395f6"
         "086cb55"
         "101fbd6d5497b148e1745f"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218", "c2db330f6083854c99d4b5bfb6e8f29f201be699",
         "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a",
         "8a8d9649ea04e993a6ca7135af7e3392cc5fca84f8531cac7aa3feed4eb98f55dcbe0f3284b61c6f35f98b02cc644b4c",
         "962b64aae357d2a4fee3ded8b539bdc9d325081822b0bfc55583133aab44f18bafe11d72a7ae16c79ce2ba620ae2242d514"
         "4809161"
         "945f1367f41b3972e26e04"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367", "0098ba824b5c16427bd7a1122a5a442a25ec644d",
         "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb",
         "2e404b9339da795776e510d96930b3be2904c500395b8cb7413334b82d4dec413b4b8113045a05bbbcff846f027423f6",
         "01d35c10c6c38c2dcf48f7eebb3235fb5ad74a65ec4cd016e2354c637a8fb49b695ef3c1d6f7ae4cd74d78cc9c9bcac9d4f"
         "23a7301"
         "9998a7f73038a5c9b2dbde"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21",
         "34aa973cd4c4daa4f61eeb2bdbad27316534016f",
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0",
         "9d0e1809716474cb086e834e310a4a1ced149e9c00f248527972cec5704c2a5b07b8b3dc38ecc4ebae97ddd87f3d8985",
         "e718483d0ce769644e2e42c7bc15b4638e1f98b13b2044285632a803afa973ebde0ff244877ea60a4cb0432ce577c31beb0"
         "09c5c2c"
         "49aa2e4eadb217ad8cc09b"},
    };
    return vectors;
}

// Checks every listed digest of one vector through the byte-string, pointer and
// hexadecimal forms that exist for it.
void ExpectDigests(const DigestVector& v) {
    const std::string& in = v.input;
    // The pointer forms take an int length; the longest input, 1000000 bytes, fits easily.
    int n = static_cast<int>(in.size());
    // Names the failing row by its length, which keeps a million-byte input out of the log.
    SCOPED_TRACE("input of " + std::to_string(in.size()) + " bytes");
    if (v.md5) {
        EXPECT_EQ(MD5Hex(in), v.md5);
        // The pointer form returns raw bytes, so the expected text is decoded first, while the
        // line above compares hexadecimal text directly.
        EXPECT_EQ(MD5HashPtr(in.data(), n), FromHex(v.md5));
    }
    if (v.sha1) {
        EXPECT_EQ(SHA1Hex(in), v.sha1);
        EXPECT_EQ(SHA1HashPtr(in.data(), n), FromHex(v.sha1));
    }
    if (v.sha256) {
        EXPECT_EQ(SHA256Hex(in), v.sha256);
        EXPECT_EQ(SHA256HashPtr(in.data(), n), FromHex(v.sha256));
    }
    if (v.sha384) {
        // SHA-384 is checked through its byte-string form only, with HashBytesToHex making the
        // text.
        EXPECT_EQ(HashBytesToHex(SHA384Hash(in)), v.sha384);
    }
    if (v.sha512) {
        EXPECT_EQ(SHA512Hex(in), v.sha512);
        EXPECT_EQ(SHA512HashPtr(in.data(), n), FromHex(v.sha512));
    }
}

TEST(Digests, MatchPublishedVectors) {
    for (const DigestVector& v : DigestVectors()) ExpectDigests(v);
}

TEST(Digests, Sha256PortableCodeMatchesVectorsToo) {
    // The setting stays on until cleared below. The loop uses EXPECT_EQ, which carries on after a
    // mismatch; an ASSERT would return early and leave later tests on the portable code.
    sha_detail::ForcePortableSha256(true);
    for (const DigestVector& v : DigestVectors()) {
        // Rows without a SHA-256 value must be skipped, because comparing a std::string with a
        // null char pointer is undefined.
        if (v.sha256) {
            EXPECT_EQ(SHA256Hex(v.input), v.sha256);
        }
    }
    sha_detail::ForcePortableSha256(false);
}

TEST(Digests, RawLengthsAndSha384IsNotTruncatedSha512) {
    EXPECT_EQ(MD5Hash("x").size(), 16u);
    EXPECT_EQ(SHA1Hash("x").size(), 20u);
    EXPECT_EQ(SHA256Hash("x").size(), 32u);
    EXPECT_EQ(SHA512Hash("x").size(), 64u);
    ASSERT_EQ(SHA384Hash("abc").size(), 48u);
    // SHA-384 runs the same rounds as SHA-512 but from different starting values, so its 48 bytes
    // must not equal the first 48 of the longer digest.
    EXPECT_NE(SHA384Hash("abc"), SHA512Hash("abc").substr(0, 48));
}

TEST(Digests, PointerFormsTreatNullAsZerosAndNonPositiveLengthAsEmpty) {
    // `openssl dgst` of ten zero bytes.
    EXPECT_EQ(HashBytesToHex(MD5HashPtr(nullptr, 10)), "a63c90cc3684ad8b0a2176a6a8fe9005");
    EXPECT_EQ(HashBytesToHex(SHA1HashPtr(nullptr, 10)), "9694c4ebd673a5e2fd26e4b2e64f92e914ebd95f");
    EXPECT_EQ(HashBytesToHex(SHA256HashPtr(nullptr, 10)),
              "01d448afd928065458cf670b60f5a594d735af0172c8d67f22a81680132681ca");
    EXPECT_EQ(HashBytesToHex(SHA512HashPtr(nullptr, 10)),
              "19bd3cbb62b1937957a11cabd0d39860582b6928e77d0e0ea5ee7f3b2f8cacb3dea8ea0972651adc3245fd10926f2f"
              "31e80377196e"
              "4e6c7ee2bd74051e58bcba");
    // A negative length must count as no input; converted to an unsigned size, -5 would become a
    // huge read past "abc".
    EXPECT_EQ(MD5HashPtr("abc", -5), MD5Hash(""));
    EXPECT_EQ(SHA256HashPtr("abc", 0), SHA256Hash(""));
}

TEST(Digests, HexIsLowerCaseHighNibbleFirst) {
    // The byte 0x01 must keep its leading zero, and 0xab and 0xf0 are negative where char is
    // signed, so an encoder that sign-extends them would fail here.
    EXPECT_EQ(HashBytesToHex(std::string("\x01\xab\xf0", 3)), "01abf0");
    EXPECT_EQ(HashBytesToHex(""), "");
}

// RFC 6229 key streams (the first 16 bytes at each offset), as `openssl enc`
// also produces them.
TEST(RC4, KeyStreamMatchesRfc6229) {
    struct Row {
        const char* key;
        std::vector<std::pair<size_t, const char*>> stream;
    };
    // The keys are 5, 16 and 32 bytes long, and each pair gives an offset into the key stream with
    // the 16 bytes expected there.
    const Row rows[] = {
        {"0102030405",
         {{0, "b2396305f03dc027ccc3524a0a1118a8"},
          {16, "6982944f18fc82d589c403a47a0d0919"},
          {240, "28cb1132c96ce286421dcaadb8b69eae"},
          {1520, "3294f744d8f9790507e70f62e5bbceea"},
          {4080, "068326a2118416d21f9d04b2cd1ca050"},
          {4096, "ff25b58995996707e51fbdf08b34d875"}}},
        {"0102030405060708090a0b0c0d0e0f10",
         {{0, "9ac7cc9a609d1ef7b2932899cde41b97"},
          {16, "5248c4959014126a6e8a84f11d1a9e1c"},
          {240, "065902e4b620f6cc36c8589f66432f2b"},
          {1520, "b40110c4190b5622a96116b0017ed297"},
          {4080, "ff38265c1642c1abe8d3c2fe5e572bf8"},
          {4096, "a36a4c301ae8ac13610ccbc12256cacc"}}},
        {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
         {{0, "eaa6bd25880bf93d3f5d1e4ca2611d91"},
          {16, "cfa45c9f7e714b54bdfa80027cb14380"},
          {240, "114ae344ded71b35f2e60febad727fd8"},
          {1520, "40f250b26d1f096a4afd4c340a588815"},
          {4080, "a13a7c79c7e119b5ab0296ab28c300b9"},
          {4096, "f3e4c0a2e02d1d01f7f0a74618af2b48"}}},
    };
    for (const Row& row : rows) {
        std::string key = FromHex(row.key);
        // RC4 XORs the key stream into the data, so encrypting zeros yields the stream itself.
        // 4112 bytes is 4096 + 16, just enough for the block at the last offset.
        std::string stream = RC4Crypt(std::string(4112, '\0'), key);
        // The temporary string lives until the end of this full expression, so its data pointer
        // stays valid throughout the call.
        std::string viaPointers =
            RC4CryptPtr(std::string(4112, '\0').data(), 4112, key.data(), int(key.size()));
        EXPECT_EQ(viaPointers, stream);
        for (const auto& [offset, hex] : row.stream) {
            EXPECT_EQ(HashBytesToHex(stream.substr(offset, 16)), hex) << row.key << " at " << offset;
        }
    }
}

TEST(RC4, ProcessContinuesOneStreamAcrossCalls) {
    std::string key = "Secret";
    std::string whole = "8 bytes!";
    std::string once = RC4Crypt(whole, key);

    RC4State state;
    RC4Init(state, key);
    // RC4Process works in place, so it gets a copy and the plaintext stays intact for the last
    // check.
    std::string split = whole;
    auto* bytes = reinterpret_cast<uint8_t*>(split.data());
    RC4Process(state, bytes, 3);
    // The state must carry on from byte 3. If it restarted, these five bytes would be mixed with
    // key stream bytes 0 to 4 instead of 3 to 7, and the result would differ from the one-shot
    // call.
    RC4Process(state, bytes + 3, 5);
    EXPECT_EQ(split, once);
    // XOR with the same key stream undoes itself, so the encrypting call also decrypts.
    EXPECT_EQ(RC4Crypt(once, key), whole);
}

TEST(RC4, EdgeInputs) {
    EXPECT_EQ(RC4Crypt("", "key"), "");
    // Null data gives an empty result whatever the length, unlike the digest pointer forms, which
    // hash a null pointer as zeros.
    EXPECT_EQ(RC4CryptPtr(nullptr, 5, "key", 3), "");
    // An empty key adds nothing to j, as an all-zero key does; the key stream of
    // five zero key bytes comes from an independent RC4.
    EXPECT_EQ(HashBytesToHex(RC4Crypt(std::string(8, '\0'), "")), "de188941a3375d3a");
    // Only the first 256 key bytes take part in the schedule.
    std::string longKey(256, 'k');
    // The schedule takes one step for each of its 256 table entries, so a 256-byte key is used up
    // exactly and the seven bytes appended to it are never reached.
    EXPECT_EQ(RC4Crypt("data", longKey), RC4Crypt("data", longKey + "ignored"));
}

}  // namespace
}  // namespace zorva
