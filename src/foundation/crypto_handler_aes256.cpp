// The standard security handler with a 256-bit AES file key (revisions 5 and 6).

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "foundation/aes_block.h"
#include "foundation/crypto_aes.h"
#include "foundation/random_bytes.h"
#include "foundation/saslprep.h"
#include "foundation/sha.h"
#include "foundation/unicode_text.h"

namespace zorva {

namespace {

// Sixteen zero bytes, made when a key is first wrapped.
const std::string& ZeroIV() {
    static const std::string iv(16, '\0');
    return iv;
}

// Serves both to test a password and to make the key that wraps the file key; the salt tells the
// two uses apart. Revision 5 stops after one SHA-256, revision 6 runs at least 64 rounds of
// encrypting and hashing. udata is empty for a user password and the 48-byte user entry for an
// owner password. If the AES setup fails the result is empty, which cannot equal a stored 32-byte
// hash.
std::string KHash(int32_t revision, const std::string& pwd, const std::string& salt,
                  const std::string& udata) {
    std::string k = SHA256Hash(pwd + salt + udata);
    if (revision < 6) return k;
    std::string k1;
    for (int rounds = 1;; ++rounds) {
        const std::string unit = pwd + k + udata;
        k1.clear();
        k1.reserve(unit.size() * 64);
        // With 64 copies the length is a multiple of 16 whatever the unit's size, so no padding is
        // needed: a 5-byte password and a 32-byte k give 37 x 64 = 2368 bytes, or 148 blocks.
        for (int i = 0; i < 64; ++i) k1 += unit;
        AesKey aes;
        if (k.size() < 32 || !aes.Expand(reinterpret_cast<const uint8_t*>(k.data()), 16)) return {};
        auto* e = reinterpret_cast<uint8_t*>(k1.data());
        aes.CbcEncrypt(e, e, k1.size(), reinterpret_cast<const uint8_t*>(k.data()) + 16);
        int sum = 0;
        // The hash is chosen by the first 16 bytes, read as one big number, modulo 3. As 256
        // leaves remainder 1 when divided by 3, the sum of the bytes has the same remainder.
        for (int i = 0; i < 16; ++i) sum += e[i];
        switch (sum % 3) {
            case 0:
                k = SHA256Hash(k1);
                break;
            case 1:
                k = SHA384Hash(k1);
                break;
            default:
                k = SHA512Hash(k1);
                break;
        }
        // At round 64 a last byte of up to 32 ends the loop, at round 72 one of up to 40. By round
        // 287 the bound is 255, which every byte meets, so the loop is sure to end.
        if (rounds >= 64 && static_cast<int>(e[k1.size() - 1]) <= rounds - 32) break;
    }
    return k.substr(0, 32);
}

bool IsUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<uint8_t>(s[i]);
        int extra = 0;
        uint32_t cp = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // For C3 A9 this keeps 3, and the loop below makes (3 << 6) | 0x29 = 0xE9. C0 and C1
            // are not accepted as lead bytes because they could only start overlong forms.
            extra = 1, cp = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, cp = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, cp = b & 0x07;
        } else {
            return false;
        }
        // The lead byte counts too, so more than extra bytes must be left; this keeps s[i + k]
        // inside the string.
        if (s.size() - i <= static_cast<size_t>(extra)) return false;
        for (int k = 1; k <= extra; ++k) {
            const auto c = static_cast<uint8_t>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

// AES-256 passwords are UTF-8 of at most 127 bytes. A password that is not
// UTF-8 is taken as Latin-1 (the single-byte form hosts pass) and converted,
// so that other readers, which are given the same characters, open the file.
std::string PasswordBytes(const std::string& pwd) {
    std::string out = IsUtf8(pwd) ? pwd : Utf8FromLatin1(pwd);
    if (out.size() > 127) out.resize(127);
    return out;
}

// The forms of a password tried when opening, in order and without
// repeats: the bytes as given (files whose writers hashed them raw), the
// UTF-8 form other writers hash, and that form prepared as the format asks,
// so a password typed with other spaces, invisible marks or compatibility
// characters opens the file its prepared form made.
std::vector<std::string> PasswordForms(const std::string& pwd) {
    std::vector<std::string> forms = {pwd};
    auto add = [&](std::string form) {
        // The cut comes before the search, so forms that differ only after byte 127 count as one
        // and cost no second KHash run. The first form went in directly and stays uncut.
        if (form.size() > 127) form.resize(127);
        if (std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(std::move(form));
    };
    const std::string converted = PasswordBytes(pwd);
    add(converted);
    if (const std::optional<std::string> prepared = SaslPrepare(IsUtf8(pwd) ? pwd : Utf8FromLatin1(pwd)))
        add(*prepared);
    return forms;
}

std::string RandomBytes(int32_t n) { return n <= 0 ? std::string() : RandomIV(static_cast<size_t>(n)); }

int32_t HashRevision(int32_t revision) { return revision >= 6 ? 6 : 5; }

// kUnusableKey means the password matched but its wrapped key did not unwrap to 32 bytes. Other
// forms are not tried after that, and opening fails.
enum class PasswordMatch { kNone, kOpened, kUnusableKey };

// The user test, then the owner test (a matching user password with an
// unusable /UE ends it); the state's four entries are already stored.
PasswordMatch OpenWith(PdfCryptState& state, const std::string& pwd) {
    // Both entries hold a 32-byte hash, an 8-byte salt for the password test and an 8-byte salt
    // for the wrapping key. The caller must have checked that the user entry has 48 bytes, because
    // substr throws when its start lies past the end; the owner entry's length is checked below.
    const std::string& u = state.userEntry;
    const std::string& o = state.ownerEntry;
    std::string key;
    if (KHash(state.revision, pwd, u.substr(32, 8), {}) == u.substr(0, 32)) {
        key = AesCbcDecrypt(state.userKeyEntry, KHash(state.revision, pwd, u.substr(40, 8), {}), ZeroIV());
    } else {
        if (o.size() < 48) return PasswordMatch::kNone;
        const std::string u48 = u.substr(0, 48);
        if (KHash(state.revision, pwd, o.substr(32, 8), u48) != o.substr(0, 32)) return PasswordMatch::kNone;
        key = AesCbcDecrypt(state.ownerKeyEntry, KHash(state.revision, pwd, o.substr(40, 8), u48), ZeroIV());
    }
    if (key.size() != 32) return PasswordMatch::kUnusableKey;
    state.fileKey = key;
    state.ready = true;
    return PasswordMatch::kOpened;
}

// Makes the same password tests as OpenWith but unwraps no key and touches no state. The caller
// checks the entry lengths first.
bool TestWith(const std::string& ownerEntry, const std::string& userEntry, const std::string& pwd,
              int32_t revision, bool asOwner) {
    if (asOwner)
        return KHash(revision, pwd, ownerEntry.substr(32, 8), userEntry.substr(0, 48)) ==
               ownerEntry.substr(0, 32);
    return KHash(revision, pwd, userEntry.substr(32, 8), {}) == userEntry.substr(0, 32);
}

}  // namespace

bool CryptInitAES256(PdfCryptState& state, const std::string& userPwd, const std::string& ownerPwd,
                     int32_t permissions, int32_t revision) {
    state.ready = false;
    state.revision = HashRevision(revision);
    state.keyLength = 32;
    state.algorithm = 3;
    state.version = 5;
    state.permissions = permissions;
    state.encryptMetadata = true;
    const std::string fileKey = RandomBytes(32);
    const std::string userValidationSalt = RandomBytes(8);
    const std::string userKeySalt = RandomBytes(8);
    const std::string ownerValidationSalt = RandomBytes(8);
    const std::string ownerKeySalt = RandomBytes(8);
    const std::string user = PasswordBytes(userPwd);
    const std::string owner = PasswordBytes(ownerPwd.empty() ? userPwd : ownerPwd);
    // The user entry must be complete before the owner entry and the owner's wrapping key are
    // made, because both hash all 48 bytes of it.
    state.userEntry = KHash(state.revision, user, userValidationSalt, {}) + userValidationSalt + userKeySalt;
    state.userKeyEntry = AesCbcEncrypt(fileKey, KHash(state.revision, user, userKeySalt, {}), ZeroIV());
    state.ownerEntry = KHash(state.revision, owner, ownerValidationSalt, state.userEntry) +
                       ownerValidationSalt + ownerKeySalt;
    state.ownerKeyEntry =
        AesCbcEncrypt(fileKey, KHash(state.revision, owner, ownerKeySalt, state.userEntry), ZeroIV());
    std::string block;
    // The block comes to exactly 16 bytes: the permissions lowest byte first (-4 gives FC FF FF
    // FF), four FF bytes, a T that agrees with encryptMetadata set above, the letters adb and 4
    // random bytes.
    for (int i = 0; i < 4; ++i)
        block.push_back(static_cast<char>((static_cast<uint32_t>(permissions) >> (8 * i)) & 0xFF));
    block.append(4, '\xFF');
    block += "Tadb";
    block += RandomBytes(4);
    state.permsEntry = AesCbcEncrypt(block, fileKey, ZeroIV());
    state.fileKey = fileKey;
    // A salt or key of the wrong size shows up in these lengths, so they decide whether the state
    // may be used.
    state.ready = state.userEntry.size() == 48 && state.ownerEntry.size() == 48 &&
                  state.userKeyEntry.size() == 32 && state.ownerKeyEntry.size() == 32;
    return state.ready;
}

bool CryptOpenAES256(PdfCryptState& state, int32_t permissions, const std::string& ownerEntry,
                     const std::string& userEntry, const std::string& userKeyEntry,
                     const std::string& ownerKeyEntry, const std::string& pwd, int32_t revision) {
    state.ready = false;
    if (userEntry.size() < 48) return false;
    state.revision = HashRevision(revision);
    state.keyLength = 32;
    state.algorithm = 3;
    state.version = 5;
    state.permissions = permissions;
    state.userEntry = userEntry;
    state.ownerEntry = ownerEntry;
    state.userKeyEntry = userKeyEntry;
    state.ownerKeyEntry = ownerKeyEntry;
    for (const std::string& form : PasswordForms(pwd)) {
        const PasswordMatch match = OpenWith(state, form);
        if (match != PasswordMatch::kNone) return match == PasswordMatch::kOpened;
    }
    return false;
}

bool CryptTestAES256(const std::string& ownerEntry, const std::string& userEntry, const std::string& pwd,
                     int32_t revision, bool asOwner) {
    // The owner test hashes part of the user entry too, so that entry must be long enough in both
    // cases.
    if (userEntry.size() < 48 || (asOwner && ownerEntry.size() < 48)) return false;
    const int32_t hashRevision = HashRevision(revision);
    for (const std::string& form : PasswordForms(pwd))
        if (TestWith(ownerEntry, userEntry, form, hashRevision, asOwner)) return true;
    return false;
}

}  // namespace zorva
