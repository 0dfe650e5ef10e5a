/*
 * Walks the nested tag-length-value elements of a DER certificate by offset, and assembles CMS
 * structures from the pieces. Every read is bounded by the end of the enclosing element, so a
 * wrong inner length cannot lead outside its parent. The certificate walk records where the
 * serial, issuer and subject lie, and the extractors copy from those positions. Both
 * signed-attribute builders share one content routine, and the CMS builder joins its result with
 * the issuer, the serial and a finished signature.
 */
#include "security/cert_fields.h"

#include <algorithm>
#include <vector>

#include "security/der.h"

namespace zorva {

namespace {

struct Element {
    unsigned char tag = 0;
    size_t start = 0;         // first byte of the header
    size_t contentStart = 0;  // first content byte
    size_t end = 0;           // one past the last content byte
};

// The element at pos, wholly before limit: short form or 1 to 4 length bytes.
bool ReadElement(const std::string& in, size_t pos, size_t limit, Element& e) {
    // The first test keeps limit - pos from wrapping around, since both are unsigned. On failure e
    // may already be partly overwritten, so callers must not use it.
    if (pos >= limit || limit - pos < 2) return false;
    e.tag = static_cast<unsigned char>(in[pos]);
    e.start = pos;
    const unsigned char first = static_cast<unsigned char>(in[pos + 1]);
    size_t cur = pos + 2;
    uint64_t length = first;
    if (first >= 0x80) {
        const size_t n = first & 0x7F;
        // A first byte of 0x80, the indefinite form, gives n == 0 and is refused. Example: the
        // bytes 30 82 01 0A give n = 2 and length 0x010A = 266, so the content starts at pos + 4
        // and ends at pos + 270.
        if (n == 0 || n > 4 || limit - cur < n) return false;
        length = 0;
        for (size_t i = 0; i < n; ++i) length = (length << 8) | static_cast<unsigned char>(in[cur + i]);
        cur += n;
    }
    // Compared with the space left rather than by adding to cur, so a huge length cannot overflow
    // the sum.
    if (length > limit - cur) return false;
    e.contentStart = cur;
    e.end = cur + static_cast<size_t>(length);
    return true;
}

struct CertWalk {
    Element serial;
    Element issuer;
    Element subject;
};

// Down to the subject through the fixed order of the tbsCertificate.
bool WalkCertificate(const std::string& cert, CertWalk& w) {
    Element outer, tbs;
    if (!ReadElement(cert, 0, cert.size(), outer) || outer.tag != 0x30) return false;
    if (!ReadElement(cert, outer.contentStart, outer.end, tbs) || tbs.tag != 0x30) return false;
    Element e;
    if (!ReadElement(cert, tbs.contentStart, tbs.end, e)) return false;
    // The explicit version field is optional; when present it is stepped over and e becomes the
    // serial. Passing e.end along with e works because pos is taken by value.
    if (e.tag == 0xA0 && !ReadElement(cert, e.end, tbs.end, e)) return false;
    if (e.tag != 0x02) return false;
    w.serial = e;
    Element sigAlg, validity;
    if (!ReadElement(cert, w.serial.end, tbs.end, sigAlg) || sigAlg.tag != 0x30) return false;
    if (!ReadElement(cert, sigAlg.end, tbs.end, w.issuer) || w.issuer.tag != 0x30) return false;
    if (!ReadElement(cert, w.issuer.end, tbs.end, validity) || validity.tag != 0x30) return false;
    if (!ReadElement(cert, validity.end, tbs.end, w.subject) || w.subject.tag != 0x30) return false;
    return true;
}

const char* DigestOid(SignDigest alg) {
    switch (alg) {
        case SignDigest::Sha384:
            return "2.16.840.1.101.3.4.2.2";
        case SignDigest::Sha512:
            return "2.16.840.1.101.3.4.2.3";
        default:
            return "2.16.840.1.101.3.4.2.1";
    }
}

// The attributes in SET OF order, concatenated; false for a bad time.
bool SignedAttrsContent(const std::string& digest, const std::string& signingTime, std::string& content) {
    std::vector<std::string> attrs;
    attrs.push_back(
        DerSeq(DerOidFromDotted("1.2.840.113549.1.9.3") + DerSet(DerOidFromDotted("1.2.840.113549.1.7.1"))));
    attrs.push_back(DerSeq(DerOidFromDotted("1.2.840.113549.1.9.4") + DerSet(DerOctet(digest))));
    if (!signingTime.empty()) {
        const std::string time = DerUtcTime(signingTime);
        if (time.empty()) return false;
        attrs.push_back(DerSeq(DerOidFromDotted("1.2.840.113549.1.9.5") + DerSet(time)));
    }
    // DER fixes the order of a SET OF by its encoded members, so the order of the push_back calls
    // above does not matter. A verifier that encodes the set again must arrive at the same bytes
    // that were signed.
    std::sort(attrs.begin(), attrs.end(), DerLess);
    content.clear();
    for (const std::string& a : attrs) content += a;
    return true;
}

}  // namespace

std::string CertExtractSubjectCN(const std::string& certificate) {
    CertWalk w;
    if (!WalkCertificate(certificate, w)) return std::string();
    size_t pos = w.subject.contentStart;
    while (pos < w.subject.end) {
        Element rdn;
        if (!ReadElement(certificate, pos, w.subject.end, rdn) || rdn.tag != 0x31) return std::string();
        size_t inner = rdn.contentStart;
        // One SET may hold several attributes, so the inner loop goes through them all before the
        // next SET. The first common name ends the search, and a malformed element met before it
        // gives an empty result.
        while (inner < rdn.end) {
            Element atv, oid, value;
            if (!ReadElement(certificate, inner, rdn.end, atv) || atv.tag != 0x30) return std::string();
            if (!ReadElement(certificate, atv.contentStart, atv.end, oid) || oid.tag != 0x06)
                return std::string();
            if (!ReadElement(certificate, oid.end, atv.end, value)) return std::string();
            // The length is checked first because compare is bounded by the whole certificate, not
            // by this element; a longer OID with the same first bytes must not match.
            if (oid.end - oid.contentStart == 3 &&
                certificate.compare(oid.contentStart, 3, "\x55\x04\x03") == 0) {
                if (value.tag != 0x1E)
                    return certificate.substr(value.contentStart, value.end - value.contentStart);
                std::string text;
                // Units are two bytes with the high byte first, so reading starts at the second
                // byte: 00 41 00 42 becomes "AB". A leftover odd byte is ignored.
                for (size_t i = value.contentStart + 1; i < value.end; i += 2) text.push_back(certificate[i]);
                return text;
            }
            inner = atv.end;
        }
        pos = rdn.end;
    }
    return std::string();
}

bool CertExtractIssuerSerial(const std::string& certificate, std::string& issuer, std::string& serial) {
    issuer.clear();
    serial.clear();
    CertWalk w;
    if (!WalkCertificate(certificate, w)) return false;
    // The issuer keeps its header so it can be embedded unchanged, while the serial is bare
    // content that BuildDetachedCMS wraps in an INTEGER again.
    issuer = certificate.substr(w.issuer.start, w.issuer.end - w.issuer.start);
    serial = certificate.substr(w.serial.contentStart, w.serial.end - w.serial.contentStart);
    return true;
}

std::string AlgId(const char* dottedOid) {
    return DerSeq(DerOidFromDotted(dottedOid ? dottedOid : "") + DerNull());
}

std::string BuildSignedAttrsToBeSigned(const std::string& digest, SignDigest,
                                       const std::string& signingTime) {
    std::string content;
    if (!SignedAttrsContent(digest, signingTime, content)) return std::string();
    return DerTLV(0x31, content);
}

std::string BuildSignedAttrsImplicit(const std::string& digest, SignDigest, const std::string& signingTime) {
    std::string content;
    if (!SignedAttrsContent(digest, signingTime, content)) return std::string();
    // Only the outer tag differs from the SET that is signed. Digest and signingTime must be the
    // same in both calls, or the signature will not match the attributes stored here.
    return DerTLV(0xA0, content);
}

std::string BuildDetachedCMS(const std::string& digest, const std::string& certificate,
                             const std::string& signature, SignDigest alg, const std::string& signingTime,
                             const std::string& chain) {
    std::string issuer, serial;
    if (!CertExtractIssuerSerial(certificate, issuer, serial)) return std::string();
    const std::string signedAttrs = BuildSignedAttrsImplicit(digest, alg, signingTime);
    if (signedAttrs.empty()) return std::string();
    const std::string digestAlg = AlgId(DigestOid(alg));
    const std::string signerInfo =
        DerSeq(std::string("\x02\x01\x01", 3) + DerSeq(issuer + DerTLV(0x02, serial)) + digestAlg +
               signedAttrs + AlgId("1.2.840.113549.1.1.1") + DerOctet(signature));
    // The content type stands alone in its SEQUENCE, with no content after it; that is what makes
    // the signature detached. The signer's certificate comes first under the [0] tag, and chain is
    // appended without being parsed.
    const std::string signedData = DerSeq(std::string("\x02\x01\x01", 3) + DerSet(digestAlg) +
                                          DerSeq(DerOidFromDotted("1.2.840.113549.1.7.1")) +
                                          DerTLV(0xA0, certificate + chain) + DerSet(signerInfo));
    return DerSeq(DerOidFromDotted("1.2.840.113549.1.7.2") + DerTLV(0xA0, signedData));
}

}  // namespace zorva
