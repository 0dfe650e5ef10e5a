#pragma once

// The standard security handler of PDF (RC4 and AES, revisions 2 to 6) and
// the AES-CBC cipher under it. Writer and reader both use it, so it lives
// with the other ciphers. Byte strings hold any byte value, zero included.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zorva {

// The method of a crypt filter that leaves data as it is (/Identity, /CFM /None).
inline constexpr int32_t kCryptIdentity = -1;

// One file's encryption: filled by CryptInit/CryptInitAES256 when writing,
// by CryptOpen/CryptOpenOwner/CryptOpenAES256 when reading.
struct PdfCryptState {
    bool ready = false;        // holds a file key; otherwise the stream functions pass data through
    int32_t algorithm = 0;     // 0 RC4 40-bit, 1 RC4 longer key, 2 AES-128, 3 AES-256
    int32_t version = 0;       // /V
    int32_t revision = 0;      // /R
    int32_t keyLength = 0;     // file key length in bytes
    int32_t permissions = 0;   // /P
    bool encryptMetadata = true;  // /EncryptMetadata (read for V 4 and 5; always true when writing)
    std::string ownerEntry;    // /O
    std::string userEntry;     // /U
    std::string fileKey;
    std::string fileId;        // first element of /ID, whole
    std::string userKeyEntry;  // /UE
    std::string ownerKeyEntry; // /OE
    std::string permsEntry;    // /Perms
    // Read only: the methods of the crypt filters (/V 4 and 5) as algorithm
    // codes, kCryptIdentity for none. Below /V 4 all follow algorithm.
    int32_t stringAlgorithm = 0;        // /StrF
    int32_t streamAlgorithm = 0;        // /StmF
    int32_t embeddedFileAlgorithm = 0;  // /EFF, else /StmF
    // /CF by name, for streams that name their own through /Crypt.
    std::vector<std::pair<std::string, int32_t>> namedFilters;
};

// --- AES-CBC, padding, random bytes ---
std::string AesCbcEncrypt(const std::string& data, const std::string& key, const std::string& iv);
std::string AesCbcDecrypt(const std::string& data, const std::string& key, const std::string& iv);
std::string Pkcs7Pad(const std::string& data, int32_t blockSize);
std::string Pkcs7Unpad(const std::string& data);
// 16 bytes from the operating system's strong random source; throws when it fails.
std::string RandomIV();

// --- handler, revisions 2 to 4 ---
// With encryptMetadata false, revision 4 hashes four 0xFF bytes more into the
// file key (files that leave metadata streams in clear). CryptOpenOwner also
// accepts owner keys whose 50 rounds hash only the key's first bytes.
// A key length above 256 bytes (beyond any the format allows) never opens.
int32_t CryptPermissions(int32_t mask);
bool CryptInit(PdfCryptState& state, int32_t keyLen, const std::string& userPwd, const std::string& ownerPwd,
               int32_t permissions, const std::string& fileId);
std::string CryptEncryptStream(const PdfCryptState& state, const std::string& data, uint32_t objNum, int32_t gen);
std::string CryptDecryptStream(const PdfCryptState& state, const std::string& data, uint32_t objNum, int32_t gen);
// As CryptDecryptStream with the file key under another method (a crypt
// filter's): algorithm 0 or 1 RC4, 2 AES-128, 3 AES-256; kCryptIdentity and
// unknown codes give data as it is.
std::string CryptDecryptAs(const PdfCryptState& state, int32_t algorithm, const std::string& data,
                           uint32_t objNum, int32_t gen);
bool CryptVerifyUserPwd(int32_t revision, int32_t keyLength, int32_t permissions, const std::string& pwd,
                        const std::string& ownerEntry, const std::string& userEntry, const std::string& fileId,
                        std::string& keyOut, bool encryptMetadata = true);
bool CryptOpen(PdfCryptState& state, int32_t version, int32_t revision, int32_t keyLength, int32_t permissions,
               const std::string& ownerEntry, const std::string& userEntry, const std::string& fileId,
               const std::string& pwd, bool aes, bool encryptMetadata = true);
bool CryptOpenOwner(PdfCryptState& state, int32_t version, int32_t revision, int32_t keyLength, int32_t permissions,
                    const std::string& ownerEntry, const std::string& userEntry, const std::string& fileId,
                    const std::string& pwd, bool aes, bool encryptMetadata = true);

// --- handler, revisions 5 and 6 ---
// Passwords are hashed as UTF-8 of at most 127 bytes: when writing, bytes that
// are not UTF-8 are taken as Latin-1 and converted, then the result is cut;
// when reading, the bytes as given are tried first, then that form, then that
// form prepared (foundation/saslprep.h).
// CryptOpenAES256 leaves encryptMetadata as the caller set it.
bool CryptInitAES256(PdfCryptState& state, const std::string& userPwd, const std::string& ownerPwd,
                     int32_t permissions, int32_t revision);
bool CryptOpenAES256(PdfCryptState& state, int32_t permissions, const std::string& ownerEntry,
                     const std::string& userEntry, const std::string& userKeyEntry,
                     const std::string& ownerKeyEntry, const std::string& pwd, int32_t revision);
bool CryptTestAES256(const std::string& ownerEntry, const std::string& userEntry, const std::string& pwd,
                     int32_t revision, bool asOwner);

}  // namespace zorva
