#pragma once

// A signing identity from a PKCS#12 file, and the detached CMS signature
// made with it. OpenSSL's libcrypto does the work; its types stay inside
// this room's sources.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

namespace zorva {

enum class PfxStatus {
    Ok,
    Unreadable,     // no file, or an empty one, or not PKCS#12 at all
    WrongPassword,  // neither form of the password opens it
    NoIdentity,     // it opens, but holds no private key with its certificate
    NoLibrary,      // the crypto library cannot be loaded
};

class SecuPfxIdentity {
public:
    SecuPfxIdentity();
    ~SecuPfxIdentity();
    SecuPfxIdentity(const SecuPfxIdentity&) = delete;
    SecuPfxIdentity& operator=(const SecuPfxIdentity&) = delete;

    // Reads the identity and its chain from PKCS#12 bytes. The password is
    // tried as given, then with its bytes read as Latin-1 and turned into
    // UTF-8. Files with legacy ciphers (RC2, 3DES) open too.
    PfxStatus Load(const std::string& pfx, const std::string& password);
    bool HasIdentity() const;
    // The signer's certificate, DER; empty without an identity.
    std::string CertificateDer() const;
    // A detached CMS SignedData over data: SHA-256, one signer, the
    // signing-time attribute, the signer's certificate and the rest of the
    // chain, no S/MIME capabilities. DER; empty on failure.
    std::string SignDetached(const std::string& data) const;
    // The same signature over data handed over in pieces: feed calls the
    // write it is given with each piece in order and returns false to give
    // up (then so does write when the signer fails). Empty on failure.
    using Write = std::function<bool(const char* bytes, size_t n)>;
    std::string SignDetachedStream(const std::function<bool(const Write& write)>& feed) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Loads the PKCS#12 file at path (a regular file) into identity.
PfxStatus SecuLoadPfxIdentity(const std::string& path, const std::string& password, SecuPfxIdentity& identity);

}  // namespace zorva
