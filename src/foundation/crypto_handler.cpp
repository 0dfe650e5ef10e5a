// The standard security handler with RC4 and AES-128 keys (revisions 2 to 4),
// and the string/stream functions every revision shares.

#include "foundation/aes_block.h"
#include "foundation/crypto_aes.h"
#include "foundation/md5.h"
#include "foundation/rc4.h"

namespace zorva {

namespace {

const char PDF_PAD[33] =
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A";

const std::string& PadString() {
    // The pad contains a zero byte, so its length is passed; built from the pointer alone, the
    // string would end there.
    static const std::string pad(PDF_PAD, 32);
    return pad;
}

// A key length beyond anything the format allows (40 to 128 bits) would only
// make every object key hash a huge run of zero bytes; such files are refused.
constexpr int32_t kMaxKeyLength = 256;

// The result is 32 bytes long for any input: "abc" is followed by the first 29 pad bytes and an
// empty password gives the whole pad. A 32-byte string comes back as it is, so the padded password
// recovered by UserPasswordFromOwner can pass through here again.
std::string PadPassword(const std::string& pwd) {
    if (pwd.size() >= 32) return pwd.substr(0, 32);
    return pwd + PadString().substr(0, 32 - pwd.size());
}

std::string Prefix(const std::string& s, size_t n) { return s.size() <= n ? s : s.substr(0, n); }

std::string XorKey(const std::string& key, int32_t v) {
    std::string out = key;
    for (char& c : out) c = static_cast<char>(static_cast<uint8_t>(c) ^ static_cast<uint8_t>(v & 0xFF));
    return out;
}

// Lowest byte first: 0x0102 in 3 bytes is 02 01 00. Ask for at most 4 bytes, since shifting a
// 32-bit value by 32 or more is undefined.
std::string LittleEndian(uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return out;
}

std::string ComputeEncryptionKey(int32_t revision, int32_t n, const std::string& pwd,
                                 const std::string& ownerEntry, int32_t permissions,
                                 const std::string& fileId, bool encryptMetadata) {
    // The whole first /ID string is hashed: writers may make it longer than
    // 16 bytes, and a cut one gives a key no password matches.
    std::string input =
        PadPassword(pwd) + ownerEntry + LittleEndian(static_cast<uint32_t>(permissions), 4) + fileId;
    // Revision 4 and later hash four 0xFF bytes more when metadata stays in clear.
    if (revision >= 4 && !encryptMetadata) input.append(4, '\xFF');
    std::string h = MD5Hash(input);
    const size_t len = static_cast<size_t>(n);
    // From revision 3 the digest is hashed 50 times more, cut to the key length before each round;
    // with n = 5 just its first 5 bytes feed the next one.
    if (revision >= 3)
        for (int i = 0; i < 50; ++i) h = MD5Hash(Prefix(h, len));
    return Prefix(h, len);
}

// Revision 2 encrypts the pad itself, giving 32 bytes. Later revisions encrypt a 16-byte digest 20
// times, first with the file key, then with that key XORed with 1 to 19. The zero bytes at the end
// are filler up to 32, which is why CryptVerifyUserPwd compares 16 bytes there.
std::string ComputeUserKey(int32_t revision, const std::string& fileKey, const std::string& fileId) {
    if (revision == 2) return RC4Crypt(PadString(), fileKey);
    std::string x = RC4Crypt(MD5Hash(PadString() + fileId), fileKey);
    for (int32_t i = 1; i <= 19; ++i) x = RC4Crypt(x, XorKey(fileKey, i));
    return x + std::string(16, '\0');
}

// The standard hashes the whole digest in each of the 50 rounds; many
// writers hash only the key's first n bytes, which differs for keys shorter
// than 16 bytes. Writing takes the standard's form, reading tries both.
std::string OwnerKey(int32_t revision, int32_t n, const std::string& ownerPwd, bool cutRounds = false) {
    std::string h = MD5Hash(PadPassword(ownerPwd));
    if (revision >= 3)
        for (int i = 0; i < 50; ++i) h = MD5Hash(cutRounds ? Prefix(h, static_cast<size_t>(n)) : h);
    return Prefix(h, static_cast<size_t>(n));
}

// The user password that /O hides under the owner password's key.
std::string UserPasswordFromOwner(int32_t revision, const std::string& ownerEntry,
                                  const std::string& ownerKey) {
    std::string user = Prefix(ownerEntry, 32);
    if (revision == 2) return RC4Crypt(user, ownerKey);
    // RC4 undoes itself, so applying the keys CryptInit used, from 19 down to 0, strips its 20
    // layers; the pass with 0 uses the plain owner key. What remains is the padded user password,
    // or noise when the owner password was wrong.
    for (int32_t i = 19; i >= 0; --i) user = RC4Crypt(user, XorKey(ownerKey, i));
    return user;
}

// Hashes the file key with the low 3 bytes of the object number and the low 2 of the generation,
// then keeps n + 5 bytes, at most 16: a 5-byte file key gives a 10-byte object key, a 16-byte one
// gives 16. The algorithm is a parameter because CryptDecryptAs may be given a different one from
// the state's.
std::string ObjectKey(const PdfCryptState& state, int32_t algorithm, uint32_t objNum, int32_t gen) {
    const size_t n = static_cast<size_t>(state.keyLength > 0 ? state.keyLength : 0);
    std::string k = Prefix(state.fileKey, n);
    k.resize(n, '\0');
    k += LittleEndian(objNum, 3);
    k += LittleEndian(static_cast<uint32_t>(gen), 2);
    if (algorithm == 2) k += "sAlT";
    return Prefix(MD5Hash(k), n + 5 < 16 ? n + 5 : 16);
}

// One buffer holds IV, data and padding and is encrypted in place.
std::string AesEncryptWithIV(const std::string& data, const std::string& key) {
    AesKey aes;
    if (!aes.Expand(reinterpret_cast<const uint8_t*>(key.data()), key.size())) return {};
    // Whole blocks are padded too, since decryption reads the last byte as the count: 20 bytes get
    // 12 bytes of value 12, and 16 bytes get 16 more.
    const size_t pad = 16 - data.size() % 16;
    std::string out;
    out.reserve(16 + data.size() + pad);
    out = RandomIV();
    out += data;
    out.append(pad, static_cast<char>(pad));
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    aes.CbcEncrypt(bytes + 16, bytes + 16, out.size() - 16, bytes);
    return out;
}

// Too short, not block-aligned or wrongly padded data comes back empty, never raw.
std::string AesDecryptWithIV(const std::string& data, const std::string& key) {
    if (data.size() < 16) return {};
    std::string out(data.size() - 16, '\0');
    // An IV with nothing after it is refused as well: encryption writes at least one padded block,
    // even for empty data.
    if (out.empty() || out.size() % 16 != 0) return {};
    AesKey aes;
    if (!aes.Expand(reinterpret_cast<const uint8_t*>(key.data()), key.size())) return {};
    const auto* in = reinterpret_cast<const uint8_t*>(data.data());
    aes.CbcDecrypt(in + 16, reinterpret_cast<uint8_t*>(out.data()), out.size(), in);
    const size_t v = static_cast<uint8_t>(out.back());
    if (v == 0 || v > 16) return {};
    for (size_t i = out.size() - v; i < out.size(); ++i)
        if (static_cast<uint8_t>(out[i]) != v) return {};
    out.resize(out.size() - v);
    return out;
}

}  // namespace

// The mask names what to take away: a bit set both there and in 0xF3C comes out as 0, the
// remaining bits above the lowest two as 1, and the lowest two as 0. So 0 gives -4 and 4 gives -8.
int32_t CryptPermissions(int32_t mask) {
    return static_cast<int32_t>((static_cast<uint32_t>(mask) & 0xF3Cu) ^ 0xFFFFFFFCu);
}

// keyLen is a selector from 0 to 3, not a length. The steps depend on each other: the owner entry
// is hashed into the file key, and the file key makes the user entry. An unknown selector returns
// false with ready off, though the file ID and permissions are already replaced.
bool CryptInit(PdfCryptState& state, int32_t keyLen, const std::string& userPwd, const std::string& ownerPwd,
               int32_t permissions, const std::string& fileId) {
    state.ready = false;
    state.fileId = fileId;
    state.permissions = permissions;
    state.encryptMetadata = true;
    switch (keyLen) {
        case 0:
            state.algorithm = 0, state.version = 1, state.revision = 2, state.keyLength = 5;
            break;
        case 1:
        case 2:
            state.algorithm = 1, state.version = 2, state.revision = 3, state.keyLength = 16;
            break;
        case 3:
            state.algorithm = 2, state.version = 4, state.revision = 4, state.keyLength = 16;
            break;
        default:
            return false;
    }
    const std::string ownerKey =
        OwnerKey(state.revision, state.keyLength, ownerPwd.empty() ? userPwd : ownerPwd);
    std::string o = RC4Crypt(PadPassword(userPwd), ownerKey);
    if (state.revision >= 3)
        for (int32_t i = 1; i <= 19; ++i) o = RC4Crypt(o, XorKey(ownerKey, i));
    state.ownerEntry = o;
    state.fileKey = ComputeEncryptionKey(state.revision, state.keyLength, userPwd, state.ownerEntry,
                                         permissions, state.fileId, true);
    state.userEntry = ComputeUserKey(state.revision, state.fileKey, state.fileId);
    state.ready = true;
    return true;
}

std::string CryptEncryptStream(const PdfCryptState& state, const std::string& data, uint32_t objNum,
                               int32_t gen) {
    if (!state.ready) return data;
    // Here the file key encrypts directly, without ObjectKey, so the object number and generation
    // play no part.
    if (state.algorithm == 3) return AesEncryptWithIV(data, state.fileKey);
    if (state.algorithm < 0 || state.algorithm > 2) return data;
    const std::string key = ObjectKey(state, state.algorithm, objNum, gen);
    if (state.algorithm == 2) return AesEncryptWithIV(data, key);
    return RC4Crypt(data, key);
}

std::string CryptDecryptStream(const PdfCryptState& state, const std::string& data, uint32_t objNum,
                               int32_t gen) {
    return CryptDecryptAs(state, state.algorithm, data, objNum, gen);
}

std::string CryptDecryptAs(const PdfCryptState& state, int32_t algorithm, const std::string& data,
                           uint32_t objNum, int32_t gen) {
    if (!state.ready) return data;
    if (algorithm < 0 || algorithm > 3) return data;
    if (data.empty()) return {};
    if (algorithm == 3) return AesDecryptWithIV(data, state.fileKey);
    const std::string key = ObjectKey(state, algorithm, objNum, gen);
    if (algorithm == 2) return AesDecryptWithIV(data, key);
    return RC4Crypt(data, key);
}

// Derives the key from the password, recomputes the user entry with it and compares that with the
// stored one. keyOut is filled before the comparison, so it holds a key even for a wrong password;
// use it only after a true result.
bool CryptVerifyUserPwd(int32_t revision, int32_t keyLength, int32_t permissions, const std::string& pwd,
                        const std::string& ownerEntry, const std::string& userEntry,
                        const std::string& fileId, std::string& keyOut, bool encryptMetadata) {
    if (keyLength <= 0 || keyLength > kMaxKeyLength) {
        keyOut.clear();
        return false;
    }
    keyOut = ComputeEncryptionKey(revision, keyLength, pwd, ownerEntry, permissions, fileId, encryptMetadata);
    const std::string u = ComputeUserKey(revision, keyOut, fileId);
    const size_t compared = revision == 2 ? 32 : 16;
    return userEntry.size() >= compared && userEntry.compare(0, compared, u, 0, compared) == 0;
}

bool CryptOpen(PdfCryptState& state, int32_t version, int32_t revision, int32_t keyLength,
               int32_t permissions, const std::string& ownerEntry, const std::string& userEntry,
               const std::string& fileId, const std::string& pwd, bool aes, bool encryptMetadata) {
    state.ready = false;
    if (revision < 2 || revision > 4) return false;
    const int32_t n = keyLength > 0 ? keyLength : 5;
    state.version = version;
    state.revision = revision;
    state.keyLength = n;
    state.permissions = permissions;
    state.encryptMetadata = encryptMetadata;
    // The owner entry is hashed whole into the file key, so bytes after the 32nd would change the
    // key and have to go first.
    state.ownerEntry = Prefix(ownerEntry, 32);
    state.userEntry = Prefix(userEntry, 32);
    state.fileId = fileId;
    state.algorithm = aes ? 2 : (n > 5 ? 1 : 0);
    // The key stays local so that a failed test leaves state.fileKey alone; the other fields are
    // overwritten by then, and ready stays false.
    std::string key;
    if (!CryptVerifyUserPwd(revision, n, permissions, pwd, state.ownerEntry, state.userEntry, state.fileId,
                            key, encryptMetadata))
        return false;
    state.fileKey = key;
    state.ready = true;
    return true;
}

bool CryptOpenOwner(PdfCryptState& state, int32_t version, int32_t revision, int32_t keyLength,
                    int32_t permissions, const std::string& ownerEntry, const std::string& userEntry,
                    const std::string& fileId, const std::string& pwd, bool aes, bool encryptMetadata) {
    if (revision < 2 || revision > 4) return false;
    const int32_t n = keyLength > 0 ? keyLength : 5;
    // An owner password opens the file through the user password it uncovers. A wrong one uncovers
    // noise, which the user test in CryptOpen turns down.
    const std::string user = UserPasswordFromOwner(revision, ownerEntry, OwnerKey(revision, n, pwd));
    if (CryptOpen(state, version, revision, n, permissions, ownerEntry, userEntry, fileId, user, aes,
                  encryptMetadata))
        return true;
    // Revision 2 has no rounds, and from n = 16 the cut keeps the whole digest, so a second try
    // would just repeat the first.
    if (revision < 3 || n >= 16) return false;
    const std::string cutUser = UserPasswordFromOwner(revision, ownerEntry, OwnerKey(revision, n, pwd, true));
    return CryptOpen(state, version, revision, n, permissions, ownerEntry, userEntry, fileId, cutUser, aes,
                     encryptMetadata);
}

}  // namespace zorva
