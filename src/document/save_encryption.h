#pragma once

// The settings that make the next saves of a document encrypted. They
// outlive a save and a reset of the document; new settings replace them,
// and a conformance target switches them off.

#include <cstdint>
#include <string>

#include "document/doc_component.h"

namespace zorva {

class TRuzuvAduDoc;

// Key-length codes: 0 RC4 40-bit, 1 and 2 RC4 128-bit, 3 AES-128, 4 and 5
// AES-256. Any other code names no encryption at all, so a request with one
// is refused rather than met with an unencrypted file.
inline bool KeyLenKnown(int64_t code) { return code >= 0 && code <= 5; }

struct SaveEncryptionSettings {
    bool enabled = false;
    int32_t keyLen = 0;       // a code KeyLenKnown accepts
    int32_t permissions = 0;  // the /P value
    std::string userPwd;
    std::string ownerPwd;     // empty: the writer takes the user password
    std::string fingerprint;  // last text given to EncryptWithFP
};

class SaveEncryption final : public DocComponent {
public:
    explicit SaveEncryption(TRuzuvAduDoc& doc);
    ~SaveEncryption() override;

    // Switches encryption on with these settings; false, changing nothing,
    // while the document has a conformance target or for an unknown
    // key-length code.
    bool SetEncryptionReal(int32_t keyLen, const std::string& userPwd, const std::string& ownerPwd,
                           int32_t restrictionMask);
    // Stores the fingerprint in every case; then, unless a conformance
    // target refuses it, AES-256 with both passwords the SHA-256 hex of the
    // fingerprint and every right withheld.
    bool EncryptWithFP(const std::string& fingerprint);
    // SHA-256 hex of the tag prefix and the stored fingerprint; empty while
    // no fingerprint (or an empty one) is stored.
    std::string GetEncFingerprintStr() const;
    // The same in the document's result buffers.
    const char* GetEncryptionFingerprintA();
    const char16_t* GetEncryptionFingerprintW();
    // A conformance target was stored: the file must stay readable without
    // a password.
    void SwitchOff() { settings.enabled = false; }
    // While the document has a conformance target, no encryption can be had.
    bool TargetRefuses() const;

    SaveEncryptionSettings settings;
    // Permission flags taken over by an import of encryption settings, which
    // pdfGetUserRights reports once there was one.
    bool rightsImported = false;
    int32_t importedRights = 0;

private:
    TRuzuvAduDoc& doc_;
};

}  // namespace zorva
