/*
 * Holds the encryption settings for saving and derives passwords and an identifier from a
 * fingerprint. EncryptWithFP goes through SetEncryptionReal, so the conformance and key-length
 * checks apply on both routes. The getters build the identifier afresh from the stored fingerprint
 * and place it in the document's result buffers.
 */
#include "document/save_encryption.h"

#include <algorithm>

#include "document/doc.h"
#include "foundation/crypto_aes.h"
#include "foundation/sha.h"

namespace zorva {

namespace {

constexpr const char* kFingerprintTag = "VidivTag.SealMarkerKey:";

// Passwords do not linger in freed memory longer than needed.
void Wipe(std::string& s) {
    std::fill(s.begin(), s.end(), '\0');
    s.clear();
}

}  // namespace

SaveEncryption::SaveEncryption(TRuzuvAduDoc& doc) : doc_(doc) {}

SaveEncryption::~SaveEncryption() {
    Wipe(settings.userPwd);
    Wipe(settings.ownerPwd);
}

// A negative conformanceTarget means that none is set; 0 already counts as a target.
bool SaveEncryption::TargetRefuses() const { return doc_.content.conformanceTarget >= 0; }

bool SaveEncryption::SetEncryptionReal(int32_t keyLen, const std::string& userPwd,
                                       const std::string& ownerPwd, int32_t restrictionMask) {
    if (TargetRefuses() || !KeyLenKnown(keyLen)) return false;
    Wipe(settings.userPwd);
    Wipe(settings.ownerPwd);
    settings.enabled = true;
    settings.keyLen = keyLen;
    settings.userPwd = userPwd;
    settings.ownerPwd = ownerPwd;
    settings.permissions = CryptPermissions(restrictionMask);
    return true;
}

bool SaveEncryption::EncryptWithFP(const std::string& fingerprint) {
    settings.fingerprint = fingerprint;
    const std::string pwd = SHA256Hex(fingerprint);
    return SetEncryptionReal(4, pwd, pwd, -1);
}

std::string SaveEncryption::GetEncFingerprintStr() const {
    if (settings.fingerprint.empty()) return {};
    // The tag makes this differ from the plain hash of the fingerprint, which EncryptWithFP uses
    // as the password and which must not be handed out here.
    return SHA256Hex(kFingerprintTag + settings.fingerprint);
}

const char* SaveEncryption::GetEncryptionFingerprintA() {
    // The text lives in the document so that the returned pointer outlasts this call; the next
    // change to results.ansi ends its validity.
    doc_.results.ansi = GetEncFingerprintStr();
    return doc_.results.ansi.c_str();
}

const char16_t* SaveEncryption::GetEncryptionFingerprintW() {
    const std::string id = GetEncFingerprintStr();
    // Widening character by character is enough because hex digits are ASCII.
    doc_.results.wide.assign(id.begin(), id.end());
    return doc_.results.wide.c_str();
}

}  // namespace zorva
