// The crypto library is opened on the first signing call, not when the
// engine is loaded: most hosts never sign, and mapping it costs every one
// of them well over a megabyte of resident memory at start. The calls the
// signing code makes are defined here under their own names and forward
// to the library once it is open; the export map keeps these names inside
// the engine.

#include "security/crypto_library_calls.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509.h>

#include "foundation/library_on_first_use.h"

namespace {

constinit zorva::LibraryOnFirstUse crypto("libcrypto.so.3", "libcrypto.so");

}  // namespace

namespace zorva {

bool CryptoLibraryAvailable() { return crypto.Handle() != nullptr; }

}  // namespace zorva

#define ZORVA_CRYPTO_CALL(ret, name, params, args, failure) \
    ZORVA_FORWARD_CALL(crypto, ret, name, params, args, failure)
#define ZORVA_CRYPTO_VOID_CALL(name, params, args) ZORVA_FORWARD_VOID_CALL(crypto, name, params, args)

ZORVA_CRYPTO_CALL(long, BIO_ctrl, (BIO * bp, int cmd, long larg, void* parg), (bp, cmd, larg, parg), 0)
ZORVA_CRYPTO_VOID_CALL(BIO_free_all, (BIO * a), (a))
ZORVA_CRYPTO_CALL(int, BIO_write, (BIO * b, const void* data, int dlen), (b, data, dlen), -1)
ZORVA_CRYPTO_VOID_CALL(CMS_ContentInfo_free, (CMS_ContentInfo * a), (a))
ZORVA_CRYPTO_CALL(CMS_SignerInfo*, CMS_add1_signer,
                  (CMS_ContentInfo * cms, X509* signer, EVP_PKEY* pk, const EVP_MD* md, unsigned int flags),
                  (cms, signer, pk, md, flags), nullptr)
ZORVA_CRYPTO_CALL(int, CMS_dataFinal, (CMS_ContentInfo * cms, BIO* bio), (cms, bio), 0)
ZORVA_CRYPTO_CALL(BIO*, CMS_dataInit, (CMS_ContentInfo * cms, BIO* icont), (cms, icont), nullptr)
ZORVA_CRYPTO_CALL(CMS_ContentInfo*, CMS_sign,
                  (X509 * signcert, EVP_PKEY* pkey, STACK_OF(X509) * certs, BIO* data, unsigned int flags),
                  (signcert, pkey, certs, data, flags), nullptr)
ZORVA_CRYPTO_VOID_CALL(CRYPTO_free, (void* ptr, const char* file, int line), (ptr, file, line))
ZORVA_CRYPTO_VOID_CALL(ERR_clear_error, (void), ())
ZORVA_CRYPTO_CALL(EVP_MD*, EVP_MD_fetch, (OSSL_LIB_CTX * ctx, const char* algorithm, const char* properties),
                  (ctx, algorithm, properties), nullptr)
ZORVA_CRYPTO_VOID_CALL(EVP_MD_free, (EVP_MD * md), (md))
ZORVA_CRYPTO_VOID_CALL(EVP_PKEY_free, (EVP_PKEY * pkey), (pkey))
ZORVA_CRYPTO_VOID_CALL(OPENSSL_sk_pop_free, (OPENSSL_STACK * st, void (*func)(void*)), (st, func))
ZORVA_CRYPTO_CALL(OSSL_LIB_CTX*, OSSL_LIB_CTX_new, (void), (), nullptr)
ZORVA_CRYPTO_CALL(OSSL_LIB_CTX*, OSSL_LIB_CTX_set0_default, (OSSL_LIB_CTX * libctx), (libctx), nullptr)
ZORVA_CRYPTO_CALL(OSSL_PROVIDER*, OSSL_PROVIDER_load, (OSSL_LIB_CTX * libctx, const char* name), (libctx, name),
                  nullptr)
ZORVA_CRYPTO_VOID_CALL(PKCS12_free, (PKCS12 * a), (a))
ZORVA_CRYPTO_CALL(int, PKCS12_mac_present, (const PKCS12* p12), (p12), 0)
ZORVA_CRYPTO_CALL(int, PKCS12_parse,
                  (PKCS12 * p12, const char* pass, EVP_PKEY** pkey, X509** cert, STACK_OF(X509) * *ca),
                  (p12, pass, pkey, cert, ca), 0)
ZORVA_CRYPTO_CALL(int, PKCS12_verify_mac, (PKCS12 * p12, const char* pass, int passlen), (p12, pass, passlen), 0)
ZORVA_CRYPTO_VOID_CALL(X509_free, (X509 * a), (a))
ZORVA_CRYPTO_CALL(PKCS12*, d2i_PKCS12, (PKCS12 * *a, const unsigned char** in, long len), (a, in, len), nullptr)
ZORVA_CRYPTO_CALL(int, i2d_CMS_ContentInfo, (const CMS_ContentInfo* a, unsigned char** out), (a, out), -1)
ZORVA_CRYPTO_CALL(int, i2d_X509, (const X509* a, unsigned char** out), (a, out), -1)
