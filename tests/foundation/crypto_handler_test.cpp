/*
 * Checks the PDF password handler: making the /Encrypt entries, getting the file key back from a
 * password, and sealing streams and strings with it. EncryptEntries stands for what a reader finds
 * in a file; it is filled from a PdfCryptState or parsed from qpdf's text, and OpenLikeReader
 * turns it and a password into a new state. The tests go from round trips inside the handler to
 * files written by qpdf, files written here and read by qpdf and poppler, and a shared corpus.
 * Tests that need an outside tool or the corpus are skipped without it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "foundation/aes_block.h"
#include "foundation/crypto_aes.h"
#include "support/corpus.h"
#include "support/oracle.h"
#include "support/hex.h"

namespace zorva {
namespace {

using testsupport::FromHex;
using testsupport::ToHex;

// Some writers store /P as its unsigned 32-bit value: the same bits.
int32_t ToInt(const std::string& token) {
    // Reading 64 bits first lets both spellings through: -4 and 4294967292 each narrow to
    // 0xFFFFFFFC, which is -4. An absent entry arrives as empty text, makes stoll throw and counts
    // as 0.
    try {
        return static_cast<int32_t>(static_cast<uint32_t>(std::stoll(token)));
    } catch (const std::exception&) {
        return 0;
    }
}

bool HaveQpdf() { return testsupport::RunTool({"qpdf", "--version"}).status == 0; }

// --- values of qpdf's object listings ---

// The value after "/Key " in one object as qpdf prints it: a string in hex
// or literal form comes back as its bytes, anything else as its token.
std::string ValueOf(const std::string& object, const std::string& key, bool last = false) {
    // The trailing space keeps a short key from matching a longer one: "/U " does not stop at /UE,
    // nor "/O " at /OE or "/P " at /Perms.
    const std::string needle = "/" + key + " ";
    const size_t at = last ? object.rfind(needle) : object.find(needle);
    if (at == std::string::npos) return {};
    size_t i = at + needle.size();
    if (object[i] == '<') {
        const size_t end = object.find('>', i);
        return FromHex(object.substr(i + 1, end - i - 1));
    }
    if (object[i] == '(') {
        std::string out;
        // A literal string may hold balanced parentheses without escapes, so only a closing one at
        // depth 0 ends it: (a(b)c) gives a(b)c.
        int depth = 0;
        for (++i; i < object.size(); ++i) {
            char c = object[i];
            if (c == '\\') {
                c = object[++i];
                if (c >= '0' && c <= '7') {
                    int v = 0;
                    // Takes one to three octal digits: \101 goes 1, 8, 65 and gives 'A'.
                    for (int k = 0; k < 3 && object[i] >= '0' && object[i] <= '7'; ++k, ++i)
                        v = v * 8 + (object[i] - '0');
                    // The digit loop has stopped one past the last digit, and the outer loop will
                    // step forward again; without this the next character would be lost.
                    --i;
                    out.push_back(static_cast<char>(v));
                    continue;
                }
                // The two strings pair up by position, so n becomes a line feed. A character not
                // listed, such as an escaped parenthesis or backslash, stands for itself and never
                // reaches the depth count.
                const std::string from = "nrtbf", to = "\n\r\t\b\f";
                const size_t k = from.find(c);
                out.push_back(k == std::string::npos ? c : to[k]);
                continue;
            }
            if (c == '(') ++depth;
            if (c == ')' && depth-- == 0) break;
            out.push_back(c);
        }
        return out;
    }
    const size_t end = object.find_first_of(" />]", i);
    return object.substr(i, end - i);
}

// A helper that returns a value cannot use ASSERT, so a failed run is recorded and its output is
// returned all the same.
std::string QpdfShow(const std::string& path, const std::string& what, const std::string& pwd) {
    const auto run = testsupport::RunTool({"qpdf", "--password=" + pwd, "--show-object=" + what, path});
    EXPECT_EQ(run.status, 0) << run.output;
    return run.output;
}

// The file key qpdf derives with a password ("" when it refuses it).
std::string QpdfFileKey(const std::string& path, const std::string& pwd) {
    // Password recovery would let qpdf try other encodings of the password; switched off, the
    // answer holds for exactly the bytes given. The key comes back as hex text, so it is compared
    // with ToHex of a file key.
    const auto run = testsupport::RunTool({"qpdf", "--suppress-password-recovery", "--password=" + pwd,
                                           "--show-encryption", "--show-encryption-key", path});
    const std::string tag = "Encryption key = ";
    const size_t at = run.output.find(tag);
    if (run.status != 0 || at == std::string::npos) return {};
    return run.output.substr(at + tag.size(), run.output.find('\n', at) - at - tag.size());
}

// The strings hold raw bytes, not hex, and lengthBits counts bits while the handler's key lengths
// count bytes. The aes flag matters only below revision 5, since OpenLikeReader opens AES-256
// files without looking at it.
struct EncryptEntries {
    int32_t v = 0, r = 0, lengthBits = 0, p = 0;
    bool aes = false, encryptMetadata = true;
    std::string o, u, oe, ue, id;
};

// The entries of an /Encrypt dictionary's text, with /ID from the trailer's.
EncryptEntries ParseEncrypt(const std::string& trailer, const std::string& dict) {
    EncryptEntries e;
    e.v = ToInt(ValueOf(dict, "V"));
    e.r = ToInt(ValueOf(dict, "R"));
    e.p = ToInt(ValueOf(dict, "P"));
    const std::string length = ValueOf(dict, "Length", true);  // the dictionary's own, after /CF
    // Files with 40-bit keys may leave /Length out, and 40 is the standard's default.
    e.lengthBits = length.empty() ? 40 : ToInt(length);
    e.aes = ValueOf(dict, "CFM") == "/AESV2";
    // An absent entry reads as empty text and so counts as true, which is the default in the
    // standard.
    e.encryptMetadata = ValueOf(dict, "EncryptMetadata") != "false";
    e.o = ValueOf(dict, "O");
    e.u = ValueOf(dict, "U");
    e.oe = ValueOf(dict, "OE");
    e.ue = ValueOf(dict, "UE");
    // qpdf prints a mostly printable identifier as a literal string, so the
    // first item is read in either form.
    const size_t id = trailer.find("/ID [ ");
    // The search text is six characters long, so the rest starts at the first identifier. Putting
    // "/ID " back in front lets ValueOf read that item as if it were a plain value.
    if (id != std::string::npos) e.id = ValueOf("/ID " + trailer.substr(id + 6), "ID");
    return e;
}

EncryptEntries ReadEncrypt(const std::string& path, const std::string& pwd) {
    const std::string trailer = QpdfShow(path, "trailer", pwd);
    // For a reference such as "7 0 R" ValueOf stops at the first space and gives "7", which qpdf
    // takes as object 7, generation 0. This needs an /Encrypt stored as an object of its own.
    return ParseEncrypt(trailer, QpdfShow(path, ValueOf(trailer, "Encrypt"), pwd));
}

// Opens like a reader: the user password, then the owner password.
bool OpenLikeReader(PdfCryptState& state, const EncryptEntries& e, const std::string& pwd, bool asOwner,
                    bool encryptMetadata) {
    // This one call tries the user password and then the owner password, so asOwner and
    // encryptMetadata have no effect from revision 5 on. Below that, only the role named by
    // asOwner is tested.
    if (e.r >= 5) return CryptOpenAES256(state, e.p, e.o, e.u, e.ue, e.oe, pwd, e.r);
    // Version 1 has a fixed key of 5 bytes whatever /Length says; later versions divide, so 128
    // bits give 16 bytes.
    const int32_t keyLength = e.v < 2 ? 5 : e.lengthBits / 8;
    if (asOwner)
        return CryptOpenOwner(state, e.v, e.r, keyLength, e.p, e.o, e.u, e.id, pwd, e.aes, encryptMetadata);
    return CryptOpen(state, e.v, e.r, keyLength, e.p, e.o, e.u, e.id, pwd, e.aes, encryptMetadata);
}

// The mask names rights to withhold, while /P has a bit set for each right granted. From -4
// (0xFFFFFFFC), the mask 4 | 16 = 0x14 clears two bits and leaves 0xFFFFFFE8, or -24. The eight
// rights are bits 2 to 5 and 8 to 11, together 0xF3C; bits 0 and 1 are clear in every result.
TEST(CryptPermissions, KeepsOnlyTheEightRightBitsOfTheMask) {
    struct Case {
        int32_t mask;
        int32_t p;
    };
    const Case cases[] = {
        {0, -4},
        {-1, static_cast<int32_t>(0xFFFFF0C0u)},  // bits 0, 1 and the eight rights cleared
        {4, -8},                                  // printing withheld
        {4 | 16, -24},
        {0x3 | 0x40 | 0x80 | static_cast<int32_t>(0xFFFFF000u), -4},  // not rights: no effect
        {0xF3C, static_cast<int32_t>(0xFFFFF0C0u)},
    };
    for (const Case& c : cases) EXPECT_EQ(CryptPermissions(c.mask), c.p) << c.mask;
}

// The strength codes of the save settings, each written, reopened with
// either password, refused with a wrong one, and carrying strings both ways.
TEST(CryptHandler, EveryStrengthCodeRoundTrips) {
    struct Case {
        int32_t keyLen;
        int32_t algorithm, version, revision, keyLength;
    };
    // Codes 1 and 2 give the same RC4 settings, and 4 and 5 the same AES-256 ones. keyLength is in
    // bytes.
    const Case cases[] = {
        {0, 0, 1, 2, 5},  {1, 1, 2, 3, 16}, {2, 1, 2, 3, 16},
        {3, 2, 4, 4, 16}, {4, 3, 5, 6, 32}, {5, 3, 5, 6, 32},
    };
    const std::string id = FromHex("00112233445566778899aabbccddeeff");
    const int32_t p = CryptPermissions(4 | 16);
    for (const Case& c : cases) {
        SCOPED_TRACE("KeyLen " + std::to_string(c.keyLen));
        PdfCryptState w;
        // Codes 4 and 5 have their own entry point, which takes no file identifier because AES-256
        // does not mix one into the key. CryptInit handles 0 to 3.
        const bool made = c.keyLen >= 4 ? CryptInitAES256(w, "user", "owner", p, 6)
                                        : CryptInit(w, c.keyLen, "user", "owner", p, id);
        ASSERT_TRUE(made);
        EXPECT_TRUE(w.ready);
        EXPECT_EQ(w.algorithm, c.algorithm);
        EXPECT_EQ(w.version, c.version);
        EXPECT_EQ(w.revision, c.revision);
        EXPECT_EQ(w.keyLength, c.keyLength);
        EXPECT_EQ(static_cast<int32_t>(w.fileKey.size()), c.keyLength);
        EXPECT_EQ(w.permissions, p);

        // From here on the reader gets nothing of the writer's state but the entries a file would
        // carry, so it has to work out the file key from the password.
        EncryptEntries e;
        e.v = w.version, e.r = w.revision, e.lengthBits = 8 * w.keyLength, e.p = p, e.aes = w.algorithm == 2;
        e.o = w.ownerEntry, e.u = w.userEntry, e.oe = w.ownerKeyEntry, e.ue = w.userKeyEntry, e.id = id;
        for (const char* pwd : {"user", "owner"}) {
            PdfCryptState r;
            ASSERT_TRUE(OpenLikeReader(r, e, pwd, std::string(pwd) == "owner", true)) << pwd;
            EXPECT_EQ(ToHex(r.fileKey), ToHex(w.fileKey)) << pwd;
            // The lengths sit on both sides of a block edge, where the padding changes from one
            // byte (15) to a whole block (16).
            for (size_t n : {0, 1, 15, 16, 17, 100}) {
                const std::string plain(n, 'q');
                const std::string sealed = CryptEncryptStream(w, plain, 12, 0);
                // AES output is a 16-byte IV and the padded text: 15 bytes give 16 + 16 = 32,
                // while 16 bytes give 16 + 32 = 48. RC4 has neither IV nor padding, so this size
                // does not apply to it.
                if (w.algorithm >= 2) {
                    EXPECT_EQ(sealed.size(), 16 + (n / 16 + 1) * 16);
                }
                // The reader's state decrypts what the writer's sealed. Object number and
                // generation must be the same on both sides, because below AES-256 they go into
                // the key.
                EXPECT_EQ(CryptDecryptStream(r, sealed, 12, 0), plain) << n;
            }
        }
        // Both attempts share one new state, so the last check shows that neither refusal left it
        // marked ready.
        PdfCryptState r;
        EXPECT_FALSE(OpenLikeReader(r, e, "wrong", false, true));
        EXPECT_FALSE(OpenLikeReader(r, e, "wrong", true, true));
        EXPECT_FALSE(r.ready);
    }
}

TEST(CryptHandler, InitRefusesUnknownCodesAndTreatsEmptyOwnerAsUser) {
    const std::string id(16, '\x5a');
    PdfCryptState s;
    EXPECT_FALSE(CryptInit(s, 7, "u", "o", -4, id));
    EXPECT_FALSE(s.ready);
    // The RC4 entries contain nothing random, so equal input must give equal entries, and codes 1
    // and 2 can be compared byte for byte.
    PdfCryptState one, two;
    ASSERT_TRUE(CryptInit(one, 1, "u", "o", -4, id));
    ASSERT_TRUE(CryptInit(two, 2, "u", "o", -4, id));
    EXPECT_EQ(one.ownerEntry, two.ownerEntry);
    EXPECT_EQ(one.userEntry, two.userEntry);
    EXPECT_EQ(one.fileKey, two.fileKey);
    // An empty owner password is replaced by the user password, so /O comes out as if "u" had been
    // given twice.
    PdfCryptState empty, same;
    ASSERT_TRUE(CryptInit(empty, 3, "u", "", -4, id));
    ASSERT_TRUE(CryptInit(same, 3, "u", "u", -4, id));
    EXPECT_EQ(empty.ownerEntry, same.ownerEntry);
}

// What of a password, /U and the object number counts.
TEST(CryptHandler, OnlyTheStandardsBytesCount) {
    const std::string id(16, '\x42');
    // Passwords are cut to 32 bytes, so two that differ only after that open the same file. One of
    // 31 bytes is filled up from the standard's padding string, whose first byte is not 'p', and
    // is refused.
    const std::string longPwd = std::string(32, 'p') + "first tail";
    PdfCryptState w;
    ASSERT_TRUE(CryptInit(w, 1, longPwd, "owner", -4, id));
    PdfCryptState r;
    EXPECT_TRUE(
        CryptOpen(r, 2, 3, 16, -4, w.ownerEntry, w.userEntry, id, std::string(32, 'p') + "other", false));
    EXPECT_FALSE(CryptOpen(r, 2, 3, 16, -4, w.ownerEntry, w.userEntry, id, std::string(31, 'p'), false));

    // Revision 3 compares the first 16 bytes of /U, revision 2 all 32.
    std::string u = w.userEntry;
    u.replace(16, 16, std::string(16, '\x99'));
    EXPECT_TRUE(CryptOpen(r, 2, 3, 16, -4, w.ownerEntry, u, id, longPwd, false));
    // 15 bytes are too few for even the shorter comparison, so the entry is refused although each
    // byte present is right.
    EXPECT_FALSE(CryptOpen(r, 2, 3, 16, -4, w.ownerEntry, w.userEntry.substr(0, 15), id, longPwd, false));
    PdfCryptState w2;
    ASSERT_TRUE(CryptInit(w2, 0, "user", "owner", -4, id));
    EXPECT_TRUE(CryptOpen(r, 1, 2, 5, -4, w2.ownerEntry, w2.userEntry, id, "user", false));
    // The same 16 bytes would be enough for revision 3; here the missing half makes the entry
    // unusable.
    EXPECT_FALSE(CryptOpen(r, 1, 2, 5, -4, w2.ownerEntry, w2.userEntry.substr(0, 16), id, "user", false));
    EXPECT_FALSE(
        CryptOpen(r, 1, 5, 5, -4, w2.ownerEntry, w2.userEntry, id, "user", false));  // no such revision

    // Only the low three bytes of the object number and two of the generation.
    EXPECT_EQ(CryptEncryptStream(w, "text", 0x1000005, 0x10007), CryptEncryptStream(w, "text", 5, 7));
    // The state is RC4, whose output repeats for the same key and text, so the difference comes
    // from the object number alone. Above, 0x1000005 and 0x10007 keep only their low bytes, 5 and
    // 7.
    EXPECT_NE(CryptEncryptStream(w, "text", 6, 7), CryptEncryptStream(w, "text", 5, 7));
}

TEST(CryptHandler, DamagedAesDataDecryptsToNothing) {
    PdfCryptState aes128;
    ASSERT_TRUE(CryptInit(aes128, 3, "u", "o", -4, std::string(16, '\1')));
    const std::string good = CryptEncryptStream(aes128, "abc", 5, 0);
    ASSERT_EQ(good.size(), 32u);
    // 15 bytes do not hold a whole IV, and 16 hold an IV with no block after it, though even empty
    // text seals to one block. 40 bytes leave 24 after the IV, which is not a whole number of
    // blocks.
    for (const std::string& d : {good.substr(0, 15), good.substr(0, 16), good + "12345678"})
        EXPECT_EQ(CryptDecryptStream(aes128, d, 5, 0), "") << d.size();
    // The untouched data still opens, so the refusals above come from the damage and not from the
    // key.
    EXPECT_EQ(CryptDecryptStream(aes128, good, 5, 0), "abc");
    // The AES-256 file key is the cipher key itself, so wrong padding can be made on purpose.
    PdfCryptState aes256;
    ASSERT_TRUE(CryptInitAES256(aes256, "u", "o", -4, 6));
    // Decryption takes the IV from the first 16 bytes of the data, so a chosen IV only has to be
    // placed in front.
    const std::string iv(16, '\7');
    const std::string badPadding[] = {
        "fifteen bytes..\x00",
        "fifteen bytes..\x11",
        "fourteen bytes\x01\x02",
    };
    for (const std::string& plain : badPadding)
        EXPECT_EQ(CryptDecryptStream(aes256, iv + AesCbcEncrypt(plain, aes256.fileKey, iv), 9, 0), "")
            << plain;
    // AesCbcEncrypt adds no padding, so the block is decrypted exactly as written here. Its last
    // two bytes are both 2, which leaves 14 of the 16 bytes; the same text ending in 1 and 2 is
    // refused above.
    EXPECT_EQ(
        CryptDecryptStream(aes256, iv + AesCbcEncrypt("fourteen bytes\x02\x02", aes256.fileKey, iv), 9, 0),
        "fourteen bytes");
}

// /U and /O of AES-256 hold 48 bytes: a 32-byte hash, an 8-byte salt for testing the password and
// an 8-byte salt for unwrapping the key. One byte short is enough for a refusal, both when opening
// and when only testing the password.
TEST(CryptHandler, Aes256EntriesOfTheWrongLengthAreRefused) {
    PdfCryptState w;
    ASSERT_TRUE(CryptInitAES256(w, "user", "owner", -4, 6));
    PdfCryptState r;
    EXPECT_FALSE(CryptOpenAES256(r, -4, w.ownerEntry, w.userEntry.substr(0, 47), w.userKeyEntry,
                                 w.ownerKeyEntry, "user", 6));
    EXPECT_FALSE(CryptTestAES256(w.ownerEntry, w.userEntry.substr(0, 47), "user", 6, false));
    // A /UE of 48 bytes decrypts to 48 bytes: no file key, and no owner test after it.
    EXPECT_FALSE(CryptOpenAES256(r, -4, w.ownerEntry, w.userEntry, w.userKeyEntry + std::string(16, '\0'),
                                 w.ownerKeyEntry, "user", 6));
    EXPECT_FALSE(r.ready);
    // The overlong /UE stands only in the user's way: the owner password takes the key from /OE
    // and still gets the right one.
    EXPECT_TRUE(CryptOpenAES256(r, -4, w.ownerEntry, w.userEntry, w.userKeyEntry + std::string(16, '\0'),
                                w.ownerKeyEntry, "owner", 6));
    EXPECT_EQ(r.fileKey, w.fileKey);
    // /Perms shows /P, four 0xFF bytes and "Tadb".
    const std::string perms = AesCbcDecrypt(w.permsEntry, w.fileKey, std::string(16, '\0'));
    // /P is stored low byte first, so -4 reads fc ff ff ff. The 'T' says that metadata is
    // encrypted too. The last four of the 16 bytes are random filler in the standard, so only 12
    // are compared.
    EXPECT_EQ(ToHex(perms.substr(0, 12)), "fcffffffffffffff54616462");
    PdfCryptState again;
    // The salts and the file key are drawn anew each time, so the same passwords never lead to
    // comparable entries; a password can be checked only by hashing it with the salts stored in
    // the file.
    ASSERT_TRUE(CryptInitAES256(again, "user", "owner", -4, 6));
    EXPECT_NE(again.userEntry, w.userEntry);
    EXPECT_NE(again.ownerEntry, w.ownerEntry);
    EXPECT_NE(again.userKeyEntry, w.userKeyEntry);
    EXPECT_NE(again.ownerKeyEntry, w.ownerKeyEntry);
    EXPECT_NE(again.permsEntry, w.permsEntry);
}

// Revision-6 hashes computed with Python's hashlib and the cryptography
// package from ISO 32000-2 Algorithm 2.B, for salts that stop the loop at
// exactly 64 rounds (last byte 25) and at round 69 (last byte 37 = 69 - 32).
TEST(CryptHandler, Revision6HashStopsWhereTheStandardSays) {
    struct Case {
        const char* salt;
        const char* hash;
    };
    const Case cases[] = {
        {"salt0002", "5f0d03b6ccb3c4ce219471bf6858200a17fcbd3376636ed8de7c73f6f324680c"},
        {"salt0016", "9393dcc770f397610668b87cd31d5ca48c03330c1e4d041033eb489c41fe3f67"},
    };
    // Each round of this hash encrypts with AES-CBC, so a fault in either AES path would change
    // the result.
    for (bool portableAes : {false, true}) {
        aes_detail::ForcePortableAes(portableAes);
        for (const Case& c : cases) {
            // Lays out a 48-byte /U: the hash, the salt it was made with, and a key salt that only
            // fills the length, as no key is unwrapped here.
            const std::string u = FromHex(c.hash) + c.salt + "keysalt!";
            EXPECT_TRUE(CryptTestAES256("", u, "secret", 6, false)) << c.salt << portableAes;
            // Revision 5 hashes the password and salt once with SHA-256, so the same entry must
            // fail under it.
            EXPECT_FALSE(CryptTestAES256("", u, "secret", 5, false)) << c.salt;
        }
    }
    aes_detail::ForcePortableAes(false);
    // The owner hash covers the 48 bytes of /U (here 0, 1, ..., 47): 71 rounds.
    std::string u48;
    for (int i = 0; i < 48; ++i) u48.push_back(static_cast<char>(i));
    const std::string o =
        FromHex("b502dadbc8c9d868a0bcab518d15ebcc6e4d2c4715c5005fbc2deee639ed8fd5") + "ownsalt1" + "keysalt!";
    // With the owner flag the hash in /O is checked, and /U is part of its input. Without the flag
    // the first 32 bytes of /U (0 to 31) are taken as the user hash, which they are not.
    EXPECT_TRUE(CryptTestAES256(o, u48, "secret", 6, true));
    EXPECT_FALSE(CryptTestAES256(o, u48, "secret", 6, false));
}

// Files encrypted by qpdf: our key derivation must give qpdf's file key for
// the user and the owner password, and nothing for a wrong one.
TEST(CryptHandler, OpensFilesEncryptedByQpdf) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
    testsupport::TempDir dir;
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int32_t revision;
    };
    const Case cases[] = {
        {"RC4 40-bit", {"40"}, 2},
        {"RC4 128-bit", {"128", "--use-aes=n"}, 3},
        {"AES-128", {"128", "--use-aes=y"}, 4},
        {"AES-128, metadata in clear", {"128", "--use-aes=y", "--cleartext-metadata"}, 4},
        {"AES-256 revision 6", {"256"}, 6},
        {"AES-256 revision 5", {"256", "--force-R5"}, 5},
        {"AES-256, metadata in clear", {"256", "--cleartext-metadata"}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir.Path("qpdf.pdf");
        // The empty input saves preparing a source file, and qpdf may refuse to write RC4 without
        // the weak-crypto switch. The order after --encrypt is fixed: user password, owner
        // password, key length, options, and then "--" to close the group.
        std::vector<std::string> argv = {"qpdf",      "--empty", "--allow-weak-crypto",
                                         "--encrypt", "userpw",  "ownerpw"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        argv.insert(argv.end(), {"--", path});
        const auto made = testsupport::RunTool(argv);
        ASSERT_EQ(made.status, 0) << made.output;
        const EncryptEntries e = ReadEncrypt(path, "userpw");
        // Makes sure the switches really gave the kind of encryption the case is named after;
        // otherwise the checks below could pass on another revision.
        ASSERT_EQ(e.r, c.revision);
        const std::string key = QpdfFileKey(path, "userpw");
        ASSERT_FALSE(key.empty());
        // Both passwords unlock one and the same file key, so a single value serves the loop
        // below.
        EXPECT_EQ(QpdfFileKey(path, "ownerpw"), key);
        for (const char* pwd : {"userpw", "ownerpw"}) {
            PdfCryptState s;
            ASSERT_TRUE(OpenLikeReader(s, e, pwd, std::string(pwd) == "ownerpw", e.encryptMetadata)) << pwd;
            EXPECT_EQ(ToHex(s.fileKey), key) << pwd;
        }
        PdfCryptState s;
        EXPECT_FALSE(OpenLikeReader(s, e, "wrong", false, e.encryptMetadata));
        EXPECT_FALSE(OpenLikeReader(s, e, "wrong", true, e.encryptMetadata));
        // Below revision 5 OpenLikeReader tests one role at a time, so it can show that the owner
        // password is not accepted as the user's. For AES-256 it tries both, so the roles are told
        // apart with CryptTestAES256, whose last argument asks for the owner.
        if (c.revision < 5) {
            EXPECT_FALSE(OpenLikeReader(s, e, "ownerpw", false, e.encryptMetadata));  // not the user password
        } else {
            EXPECT_TRUE(CryptTestAES256(e.o, e.u, "userpw", e.r, false));
            EXPECT_FALSE(CryptTestAES256(e.o, e.u, "userpw", e.r, true));
            EXPECT_TRUE(CryptTestAES256(e.o, e.u, "ownerpw", e.r, true));
            EXPECT_FALSE(CryptTestAES256(e.o, e.u, "ownerpw", e.r, false));
        }
        // Clear metadata changes the revision-4 file key: ignoring the entry
        // would never open such a file.
        if (!e.encryptMetadata && c.revision == 4) {
            EXPECT_FALSE(OpenLikeReader(s, e, "userpw", false, true));
        }
    }
}

// AES-256 passwords are UTF-8. A host that passes the Latin-1 form of a
// password must still open qpdf's file, which hashed the UTF-8 form; qpdf
// hashes a long password whole, which the bytes as given still open.
TEST(CryptHandler, Aes256PasswordsAreUtf8OfAtMost127Bytes) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
    testsupport::TempDir dir;
    const std::string latin1 = "\xe9t\xe9", utf8 = "\xc3\xa9t\xc3\xa9";
    // 120 letters and four two-byte characters make 128 bytes, one over the limit, and a cut at
    // 127 would fall inside the last character.
    const std::string longOwner = std::string(120, 'o') + "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9";  // 128 bytes
    for (const char* revision : {"R6", "R5"}) {
        SCOPED_TRACE(revision);
        const std::string path = dir.Path("qpdf.pdf");
        std::vector<std::string> argv = {"qpdf", "--empty", "--encrypt", utf8, longOwner, "256"};
        if (std::string(revision) == "R5") argv.push_back("--force-R5");
        argv.insert(argv.end(), {"--", path});
        const auto made = testsupport::RunTool(argv);
        ASSERT_EQ(made.status, 0) << made.output;
        const EncryptEntries e = ReadEncrypt(path, utf8);
        const std::string key = QpdfFileKey(path, utf8);
        ASSERT_FALSE(key.empty());
        // The long owner password goes through the same call, with no role given, because opening
        // tries the owner after the user.
        for (const std::string& pwd : {utf8, latin1, longOwner}) {
            PdfCryptState s;
            EXPECT_TRUE(CryptOpenAES256(s, e.p, e.o, e.u, e.ue, e.oe, pwd, e.r)) << ToHex(pwd);
            EXPECT_EQ(ToHex(s.fileKey), key);
        }
        EXPECT_TRUE(CryptTestAES256(e.o, e.u, latin1, e.r, false));
        EXPECT_TRUE(CryptTestAES256(e.o, e.u, longOwner, e.r, true));
        PdfCryptState s;
        // A shortened password must fail in either encoding, so trying a second form does not let
        // a wrong password in.
        EXPECT_FALSE(CryptOpenAES256(s, e.p, e.o, e.u, e.ue, e.oe, "\xe9t", e.r));
    }
}

// --- files written with the handler, judged by qpdf and poppler ---

std::string EncryptDictionary(const PdfCryptState& s) {
    // The entries are written as hex, so their bytes need no escapes. /EncryptMetadata is left
    // out, which means true.
    std::string d = "<< /Filter /Standard /V " + std::to_string(s.version) + " /R " +
                    std::to_string(s.revision) + " /O <" + ToHex(s.ownerEntry) + "> /U <" +
                    ToHex(s.userEntry) + "> /P " + std::to_string(s.permissions);
    // Revision 2 goes without /Length and relies on the default of 40 bits.
    if (s.revision >= 3) d += " /Length " + std::to_string(8 * s.keyLength);
    if (s.algorithm >= 2) {
        // This inner /Length counts bytes (16 or 32), unlike the one above, which counts bits (128
        // or 256). Streams and strings both name the same filter, so the content and the title are
        // sealed alike.
        d += std::string(" /CF << /StdCF << /CFM ") + (s.algorithm == 2 ? "/AESV2" : "/AESV3") +
             " /AuthEvent /DocOpen /Length " + std::to_string(s.keyLength) +
             " >> >> /StmF /StdCF /StrF /StdCF";
    }
    // Only AES-256 wraps a random file key for each password, so only it has these entries.
    if (s.algorithm == 3)
        d += " /UE <" + ToHex(s.userKeyEntry) + "> /OE <" + ToHex(s.ownerKeyEntry) + "> /Perms <" +
             ToHex(s.permsEntry) + ">";
    return d + " >>";
}

std::string EncryptedPdf(const PdfCryptState& s, const std::string& id) {
    const std::string content = "BT /F1 24 Tf 20 100 Td (Sealed words) Tj ET";
    // The numbers must be those the object gets in the file: the stream is fifth in the list and
    // the title's dictionary sixth. Moving an entry without changing them would make readers
    // derive another key for RC4 and AES-128.
    const std::string stream = CryptEncryptStream(s, content, 5, 0);
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Title <" + ToHex(CryptEncryptStream(s, "Hidden title", 6, 0)) + "> >>",
        EncryptDictionary(s),
    };
    // The second line is a comment of bytes above 0x7F, the usual sign to other programs that the
    // file is binary.
    std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's own "N 0 obj" line, as
        // the cross-reference table requires.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    // The count is one more than the objects, 8 for 7, because entry 0 is the head of the free
    // list.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        // Each entry must be exactly 20 bytes, as readers find them by multiplication; the space
        // before the line feed makes up the two-character line end. With the closing zero it takes
        // 21 of the 24.
        char line[24];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        pdf += line;
    }
    // The identifier must be the one given to CryptInit, which mixes it into the key for codes 0
    // to 3; with another one the passwords would not open the file.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 6 0 R /Encrypt 7 0 R /ID [<" + ToHex(id) + "> <" + ToHex(id) +
           ">] >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(CryptHandler, WrittenFilesOpenInOtherReaders) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
    testsupport::TempDir dir;
    const std::string id = RandomIV();
    const int32_t p = CryptPermissions(4 | 16);
    struct Case {
        int32_t keyLen;
        std::string user, owner;        // as handed to the handler
        std::string userArg, ownerArg;  // as typed for the other readers
    };
    const std::string latin1 = "\xe9t\xe9", utf8 = "\xc3\xa9t\xc3\xa9";
    // User and owner passwords differ in every case, since the role expected from qpdf is told by
    // comparing the password with ownerArg. The Latin-1 password is typed in its UTF-8 form for
    // the other readers, so the case passes only if the handler converted it.
    const Case cases[] = {
        {0, "user", "owner", "user", "owner"},
        {1, "user", "owner", "user", "owner"},
        {2, "user", "owner", "user", "owner"},
        {3, "user", "owner", "user", "owner"},
        {4, "user", "owner", "user", "owner"},
        {5, latin1, "owner", utf8, "owner"},
        {4, "user", std::string(200, 'x'), "user", std::string(200, 'x')},  // cut to 127 bytes when read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("KeyLen " + std::to_string(c.keyLen) + " owner of " + std::to_string(c.owner.size()));
        PdfCryptState s;
        ASSERT_TRUE(c.keyLen >= 4 ? CryptInitAES256(s, c.user, c.owner, p, 6)
                                  : CryptInit(s, c.keyLen, c.user, c.owner, p, id));
        const std::string path = dir.Path("sealed.pdf");
        testsupport::WriteFile(path, EncryptedPdf(s, id));
        for (const std::string& pwd : {c.userArg, c.ownerArg}) {
            const auto check = testsupport::RunTool({"qpdf", "--check", "--password=" + pwd, path});
            EXPECT_EQ(check.status, 0) << check.output;
            // The output is searched as well as the status, so a file that qpdf opens but
            // complains about fails too.
            EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
            const auto show = testsupport::RunTool(
                {"qpdf", "--suppress-password-recovery", "--show-encryption", "--password=" + pwd, path});
            EXPECT_NE(show.output.find("R = " + std::to_string(s.revision)), std::string::npos)
                << show.output;
            EXPECT_NE(show.output.find("P = " + std::to_string(p)), std::string::npos) << show.output;
            const char* role = pwd == c.ownerArg ? "owner password" : "user password";
            EXPECT_NE(show.output.find(std::string("Supplied password is ") + role), std::string::npos)
                << show.output;
            if (pwd.size() > 32) continue;  // poppler's tools take no longer password
            const char* flag = pwd == c.ownerArg ? "-opw" : "-upw";
            const auto text = testsupport::RunTool({"pdftotext", flag, pwd, path, "-"});
            // The page text shows that the stream opens in poppler, and the title below shows the
            // same for a string; the two are sealed under different object numbers.
            EXPECT_NE(text.output.find("Sealed words"), std::string::npos) << text.output;
            const auto info = testsupport::RunTool({"pdfinfo", flag, pwd, path});
            EXPECT_NE(info.output.find("Hidden title"), std::string::npos) << info.output;
        }
        const auto wrong = testsupport::RunTool({"qpdf", "--check", "--password=nope", path});
        EXPECT_NE(wrong.status, 0);
        EXPECT_NE(testsupport::RunTool({"pdftotext", "-upw", "nope", path, "-"}).status, 0);
    }
}

// Every encrypted file of the shared corpus, with the passwords its makers
// used: we accept a password exactly when qpdf does, with qpdf's file key.
// Owner passwords of short RC4 keys from several writers only open with the
// rounds hashing the key's first bytes.
// The encrypted files of the corpus by name. Left out: bad-encryption-length,
// whose /Length is missing, so the key has the standard's default of 40
// bits, while qpdf guesses 128 bits and opens it.
const char* const kEncryptedNames[] = {
    "enc-",           "V4-aes", "V4.pdf",           "V4-clearmeta", "encrypted-",
    "metadata-crypt", "RC4V2-", "AESV2-",           "AESV3R6-",     "EncryptMetadataFalse",
    "owner_user",     "c-r",    "copied-positive-P"};

TEST(CryptHandler, AgreesWithQpdfOnEncryptedCorpusFiles) {
    if (!HaveQpdf()) GTEST_SKIP() << "qpdf not installed";
    ZORVA_NEED_CORPUS();
    const std::filesystem::path corpus = testsupport::CorpusDir();
    const std::vector<std::string> passwords = {"",      "userpass", "ownerpass", "user",
                                                "owner", "view",     "master",    "wwwww"};
    int files = 0;
    for (const char* folder : {"qpdf", "podofo", "pdf20"}) {
        for (const auto& entry : std::filesystem::directory_iterator(corpus / folder)) {
            const std::string path = entry.path().string();
            if (entry.path().extension() != ".pdf") continue;
            const std::string name = entry.path().filename().string();
            bool encrypted = false;
            // rfind with position 0 can match only at the start of the name, so this is a prefix
            // test.
            for (const char* prefix : kEncryptedNames) encrypted = encrypted || name.rfind(prefix, 0) == 0;
            if (!encrypted) continue;
            SCOPED_TRACE(path);
            // qpdf's answers for the eight passwords come from eight processes at once.
            std::vector<std::future<std::string>> answers;
            // Each task copies its password but refers to path, which outlives the tasks: their
            // results are all collected within this pass of the loop.
            for (const std::string& pwd : passwords)
                answers.push_back(
                    std::async(std::launch::async, [&path, pwd] { return QpdfFileKey(path, pwd); }));
            std::vector<std::string> keys;
            std::string opened;
            for (size_t i = 0; i < passwords.size(); ++i) {
                keys.push_back(answers[i].get());
                if (opened.empty() && !keys.back().empty()) opened = passwords[i];
            }
            if (opened.empty()) continue;  // not encrypted after all, or beyond qpdf too
            ++files;
            const auto trailerRun =
                testsupport::RunTool({"qpdf", "--password=" + opened, "--show-object=trailer", path});
            const std::string trailer = trailerRun.output;
            const size_t direct = trailer.find("/Encrypt <<");
            std::string dict;
            if (direct != std::string::npos) {
                // "/Encrypt " is nine characters, so the text begins at the dictionary's "<<".
                dict = trailer.substr(direct + 9);
            } else {
                int num = 0, gen = 0;  // "/Encrypt N G R"
                // A reference such as "/Encrypt 7 0 R" gives 7 and 0, which go to qpdf in its own
                // form, "7,0".
                std::sscanf(trailer.c_str() + trailer.find("/Encrypt "), "/Encrypt %d %d", &num, &gen);
                dict = QpdfShow(path, std::to_string(num) + "," + std::to_string(gen), opened);
            }
            const EncryptEntries e = ParseEncrypt(trailer, dict);
            for (size_t i = 0; i < passwords.size(); ++i) {
                // Each role gets a state of its own, so nothing from the first attempt can carry
                // over into the second.
                PdfCryptState user, owner;
                const bool asUser = OpenLikeReader(user, e, passwords[i], false, e.encryptMetadata);
                const bool asOwner =
                    e.r < 5 && OpenLikeReader(owner, e, passwords[i], true, e.encryptMetadata);
                // The user key is taken first, then the owner key. Neither gives empty text, which
                // is also what QpdfFileKey returns for a refused password, so one comparison
                // covers both accepting and refusing.
                const std::string ours = asUser ? ToHex(user.fileKey) : asOwner ? ToHex(owner.fileKey) : "";
                EXPECT_EQ(ours, keys[i]) << "password '" << passwords[i] << "' V " << e.v << " R " << e.r
                                         << " Length " << e.lengthBits;
            }
        }
    }
    // Guards against passing with nothing compared, for example if the corpus files had been
    // renamed.
    EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace zorva
