/*
 * Turns PKCS#12 bytes into a private key, certificate and chain, and makes detached CMS signatures
 * with them. Load fills the owned OpenSSL handles, and the signing calls return an empty string
 * until it has succeeded. SignDetached passes its data as one piece to SignDetachedStream, which
 * does the signing. Both loading and signing switch the calling thread to a private library
 * context and switch it back on return.
 */
#include "security/pfx_identity.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include <algorithm>
#include <climits>
#include <mutex>

#include "foundation/unicode_text.h"
#include "security/crypto_library_calls.h"
#include "foundation/utf8_files.h"

namespace zorva {

namespace {

// Legacy PKCS#12 ciphers need the legacy provider, which must not change
// what the host's own use of OpenSSL sees: a private library context with
// the default and legacy providers, made the calling thread's default only
// around the calls that need it.
OSSL_LIB_CTX* SigningLibCtx() {
    static OSSL_LIB_CTX* ctx = [] {
        OSSL_LIB_CTX* c = OSSL_LIB_CTX_new();
        if (!c) return c;
        // Loading a provider explicitly turns off OpenSSL's automatic fallback to the default one,
        // so it has to be loaded by name beside the legacy provider.
        OSSL_PROVIDER_load(c, "default");
        OSSL_PROVIDER_load(c, "legacy");  // absent on some systems: modern files still open
        return c;
    }();
    return ctx;
}

// Scope guard: the destructor puts the thread's previous context back on every return path. A null
// context from SigningLibCtx leaves the thread's default as it was.
class ThreadLibCtx {
public:
    ThreadLibCtx() : previous_(OSSL_LIB_CTX_set0_default(SigningLibCtx())) {}
    ~ThreadLibCtx() { OSSL_LIB_CTX_set0_default(previous_); }
    ThreadLibCtx(const ThreadLibCtx&) = delete;
    ThreadLibCtx& operator=(const ThreadLibCtx&) = delete;

private:
    OSSL_LIB_CTX* previous_;
};

}  // namespace

struct SecuPfxIdentity::Impl {
    // All three handles are owned here and released by Clear.
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* chain = nullptr;

    ~Impl() { Clear(); }
    // The free functions accept null, and the pointers are reset afterwards, so Clear may run on
    // an empty or already cleared identity.
    void Clear() {
        EVP_PKEY_free(key);
        X509_free(cert);
        sk_X509_pop_free(chain, X509_free);
        key = nullptr;
        cert = nullptr;
        chain = nullptr;
    }
};

SecuPfxIdentity::SecuPfxIdentity() : impl_(std::make_unique<Impl>()) {}
SecuPfxIdentity::~SecuPfxIdentity() = default;

bool SecuPfxIdentity::HasIdentity() const { return impl_->key && impl_->cert; }

PfxStatus SecuPfxIdentity::Load(const std::string& pfx, const std::string& password) {
    // The old identity goes first, so a failed load leaves none behind.
    impl_->Clear();
    if (pfx.empty() || pfx.size() > static_cast<size_t>(INT_MAX)) return PfxStatus::Unreadable;
    if (!CryptoLibraryAvailable()) return PfxStatus::NoLibrary;
    ThreadLibCtx scope;
    // d2i_PKCS12 advances the pointer it is given, hence a separate variable.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(pfx.data());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, static_cast<long>(pfx.size()));
    if (!p12) {
        ERR_clear_error();
        return PfxStatus::Unreadable;
    }
    PfxStatus status = PfxStatus::WrongPassword;
    // For example, a password byte E9 is tried as it stands, then as C3 A9. A plain ASCII password
    // is the same in both attempts.
    const std::string attempts[2] = {password, Utf8FromLatin1(password)};
    for (const std::string& pass : attempts) {
        // Without a MAC only the decryption tells a wrong password.
        if (PKCS12_mac_present(p12) &&
            !PKCS12_verify_mac(p12, pass.c_str(), static_cast<int>(pass.size())))
            continue;
        EVP_PKEY* key = nullptr;
        X509* cert = nullptr;
        STACK_OF(X509)* chain = nullptr;
        if (!PKCS12_parse(p12, pass.c_str(), &key, &cert, &chain)) continue;
        impl_->key = key;
        impl_->cert = cert;
        impl_->chain = chain;
        // The file has opened, so the password was right and the second form is not tried. A key
        // without its certificate, or the reverse, is dropped and reported as NoIdentity.
        status = HasIdentity() ? PfxStatus::Ok : PfxStatus::NoIdentity;
        if (status != PfxStatus::Ok) impl_->Clear();
        break;
    }
    PKCS12_free(p12);
    ERR_clear_error();
    return status;
}

std::string SecuPfxIdentity::CertificateDer() const {
    if (!impl_->cert) return {};
    // The first call only measures; the second writes and advances its pointer, so out is kept
    // apart from the string's own buffer.
    const int len = i2d_X509(impl_->cert, nullptr);
    if (len <= 0) return {};
    std::string der(static_cast<size_t>(len), '\0');
    unsigned char* out = reinterpret_cast<unsigned char*>(der.data());
    if (i2d_X509(impl_->cert, &out) != len) return {};
    return der;
}

std::string SecuPfxIdentity::SignDetached(const std::string& data) const {
    if (data.size() > static_cast<size_t>(INT_MAX)) return {};
    return SignDetachedStream([&data](const Write& write) { return write(data.data(), data.size()); });
}

std::string SecuPfxIdentity::SignDetachedStream(const std::function<bool(const Write& write)>& feed) const {
    if (!HasIdentity()) return {};
    ThreadLibCtx scope;
    // CMS_PARTIAL keeps the structure unfinished, so the signer can be added with a chosen digest
    // and the content hashed later; CMS_dataFinal then completes it.
    constexpr unsigned kFlags = CMS_DETACHED | CMS_BINARY | CMS_NOSMIMECAP | CMS_PARTIAL;
    std::string der;
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, impl_->chain, nullptr, kFlags);
    EVP_MD* sha256 = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    // The content goes through the digest chain of the signer, nowhere else.
    BIO* digest = cms && sha256 && CMS_add1_signer(cms, impl_->cert, impl_->key, sha256, kFlags)
                      ? CMS_dataInit(cms, nullptr)
                      : nullptr;
    if (digest) {
        const Write write = [digest](const char* bytes, size_t n) {
            for (size_t done = 0; done < n;) {
                // BIO_write takes an int length, so large pieces are cut to 1 MiB: 2.5 MiB goes
                // out as 1, 1 and 0.5 MiB.
                const int piece = static_cast<int>(std::min<size_t>(n - done, 1u << 20));
                if (BIO_write(digest, bytes + done, piece) != piece) return false;
                done += static_cast<size_t>(piece);
            }
            return true;
        };
        // The order matters: all content must pass through the digest before CMS_dataFinal signs
        // the result. If a step fails, der stays empty.
        if (feed(write) && BIO_flush(digest) == 1 && CMS_dataFinal(cms, digest)) {
            unsigned char* out = nullptr;
            const int len = i2d_CMS_ContentInfo(cms, &out);
            if (len > 0) der.assign(reinterpret_cast<const char*>(out), static_cast<size_t>(len));
            OPENSSL_free(out);
        }
        BIO_free_all(digest);
    }
    EVP_MD_free(sha256);
    CMS_ContentInfo_free(cms);
    ERR_clear_error();
    return der;
}

PfxStatus SecuLoadPfxIdentity(const std::string& path, const std::string& password, SecuPfxIdentity& identity) {
    // A PKCS#12 file holds a key and a few certificates; anything far larger
    // is not one.
    constexpr uint64_t kMaxPfxBytes = 16u << 20;
    std::string bytes;
    // A failed read returns before Load, so identity keeps what it held.
    if (ReadRegularFile(path, bytes, kMaxPfxBytes) != FileReadStatus::kOk) return PfxStatus::Unreadable;
    return identity.Load(bytes, password);
}

}  // namespace zorva
