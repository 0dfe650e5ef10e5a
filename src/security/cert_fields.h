#pragma once

// Fields read from an X.509 certificate in DER form, and a detached CMS
// SignedData assembled from a certificate, a digest and a signature value
// computed elsewhere. Failure is an empty result or false; nothing throws on
// bad input.

#include <string>

namespace zorva {

// The digest algorithm named in the builder's identifiers; the digest itself
// is the caller's. Values outside these three mean Sha256.
enum class SignDigest : int { Sha256 = 0, Sha384 = 1, Sha512 = 2 };

// The subject's first common name: BMPString as the low byte of each unit,
// any other string type as its content bytes. Empty when there is none.
std::string CertExtractSubjectCN(const std::string& certificate);
// issuer: the issuer Name element, header included; serial: the content of
// the serial number INTEGER. Both are emptied first.
bool CertExtractIssuerSerial(const std::string& certificate, std::string& issuer, std::string& serial);
// AlgorithmIdentifier with NULL parameters.
std::string AlgId(const char* dottedOid);
// The signed attributes as the SET that is signed; signingTime is
// YYMMDDHHMMSSZ or empty for none. Empty when the time is not of that form.
std::string BuildSignedAttrsToBeSigned(const std::string& digest, SignDigest alg,
                                       const std::string& signingTime);
// The same attributes under [0] IMPLICIT, as placed in the SignerInfo.
std::string BuildSignedAttrsImplicit(const std::string& digest, SignDigest alg,
                                     const std::string& signingTime);
// ContentInfo of a detached SignedData with one RSA signer; chain holds
// further DER certificates end to end, or nothing.
std::string BuildDetachedCMS(const std::string& digest, const std::string& certificate,
                             const std::string& signature, SignDigest alg, const std::string& signingTime,
                             const std::string& chain);

}  // namespace zorva
