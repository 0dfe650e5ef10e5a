/*
 * Checks how the common name, issuer and serial are read from DER certificates and how CMS
 * signatures are built around such a certificate. Certificates made by openssl are read both by
 * the engine and by a Python script, and the two readings must agree; small hand-made ones cover
 * odd and broken structures. Signed attributes are compared byte for byte, and a complete CMS is
 * handed to openssl to verify. Binary values are compared as hex where a failure should be
 * readable.
 */
#include "security/cert_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "security/der.h"
#include "support/hex.h"
#include "support/oracle.h"

using testsupport::FromHex;
using testsupport::ToHex;

namespace {

// Uses EXPECT because ASSERT cannot stand in a function that returns a value, so after a failed
// tool the test goes on. The list must hold at least the program's name.
testsupport::ToolResult RunOk(const std::vector<std::string>& argv) {
    const testsupport::ToolResult r = testsupport::RunTool(argv);
    EXPECT_EQ(r.status, 0) << argv[0] << " " << (argv.size() > 1 ? argv[1] : "") << ": " << r.output;
    return r;
}

// The first common name and the issuer and serial as python3-cryptography
// reads them: hex of the name's UTF-8 bytes (or "none"), hex of the issuer
// Name's DER, hex of the serial INTEGER's content, and the version.
const char* kReadCert = R"(
import sys
from cryptography import x509
from cryptography.x509.oid import NameOID
c = x509.load_der_x509_certificate(open(sys.argv[1], 'rb').read())
cns = c.subject.get_attributes_for_oid(NameOID.COMMON_NAME)
n = c.serial_number
print(cns[0].value.encode('utf-8').hex() if cns else 'none')
print(c.issuer.public_bytes().hex())
print(n.to_bytes(n.bit_length() // 8 + 1, 'big').hex())
print(c.version.name)
)";

struct CertCase {
    const char* what;
    std::vector<std::string> config;  // lines of the request's configuration
    bool version1;
    const char* wantVersion;
    // Looked for in the dump of the whole certificate, so a match shows that the type occurs, not
    // in which field.
    const char* stringType;  // as openssl asn1parse names it
};

// Certificates made by the openssl command, read by us and by the oracle.
TEST(CertFields, NamesIssuerAndSerialAgreeWithOracle) {
    // MASK:0x800 leaves BMPString as the one permitted type, so plain ASCII is stored with two
    // bytes a character. openssl drops the "1." and "2." before CN; without them the second entry
    // would replace the first.
    const CertCase cases[] = {
        {"utf8 name",
         {"string_mask = utf8only", "[dn]", "CN = Zo\xc3\xab \xe2\x82\xac Signer", "O = Example"},
         false,
         "v3",
         "UTF8STRING"},
        {"bmp name of ascii",
         {"string_mask = MASK:0x800", "[dn]", "CN = Plain Ascii Name"},
         false,
         "v3",
         "BMPSTRING"},
        {"two common names",
         {"string_mask = utf8only", "[dn]", "1.CN = First Name", "2.CN = Second Name"},
         false,
         "v3",
         "UTF8STRING"},
        {"no common name",
         {"string_mask = utf8only", "[dn]", "O = Nameless", "C = FR"},
         false,
         "v3",
         "UTF8STRING"},
        {"version 1",
         {"string_mask = utf8only", "[dn]", "O = Old", "CN = Old Style"},
         true,
         "v1",
         "UTF8STRING"},
    };
    for (const CertCase& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::TempDir dir;
        const std::string key = dir.Path("key.pem"), cert = dir.Path("cert.der"), cnf = dir.Path("req.cnf");
        // The text stops inside [req], so the string_mask line that leads each case still belongs
        // to that section before the case opens [dn].
        std::string config =
            "[req]\nprompt = no\nutf8 = yes\ndistinguished_name = dn\nx509_extensions = ext\n";
        for (const std::string& line : c.config) config += line + "\n";
        // Extensions make a version 3 certificate; x509 -req leaves them out.
        config += "[ext]\nbasicConstraints = CA:FALSE\n";
        testsupport::WriteFile(cnf, config);
        if (c.version1) {
            const std::string csr = dir.Path("req.csr");
            RunOk({"openssl", "req", "-new", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-config", cnf,
                   "-out", csr});
            RunOk({"openssl", "x509", "-req", "-in", csr, "-signkey", key, "-days", "2", "-outform", "DER",
                   "-out", cert});
        } else {
            RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-config", cnf,
                   "-days", "2", "-outform", "DER", "-out", cert});
        }
        const std::string der = testsupport::ReadFile(cert);
        EXPECT_NE(RunOk({"openssl", "asn1parse", "-inform", "DER", "-in", cert}).output.find(c.stringType),
                  std::string::npos);
        const std::vector<std::string> want =
            testsupport::SplitLines(testsupport::RunPython(kReadCert, {cert}));
        // The script prints common name, issuer, serial and version, a line each. A failed run
        // would print fewer, and the indexing below would run past the end.
        ASSERT_EQ(want.size(), 4u);
        EXPECT_EQ(want[3], c.wantVersion);
        const std::string cn = zorva::CertExtractSubjectCN(der);
        // An absent name is an empty string here but "none" in the script's output.
        EXPECT_EQ(cn.empty() ? "none" : ToHex(cn), want[0]);
        // The starting texts show that the call replaces what the outputs held and does not append
        // to it.
        std::string issuer = "stale", serial = "stale";
        ASSERT_TRUE(zorva::CertExtractIssuerSerial(der, issuer, serial));
        EXPECT_EQ(ToHex(issuer), want[1]);
        // The script's length of bit_length // 8 + 1 adds a zero byte when the top bit is set, as
        // a DER INTEGER needs: 127 gives 7f and 128 gives 0080.
        EXPECT_EQ(ToHex(serial), want[2]);
    }
}

// A minimal certificate: tbsCertificate of serial 05, then empty sequences
// for algorithm, issuer, validity, and the subject given.
std::string TinyCert(const std::string& subject, bool withVersion = true) {
    // The tag a0 wraps the INTEGER 2, which means version 3. The field is optional, and a
    // certificate without it counts as version 1.
    const std::string version = withVersion ? FromHex("a003020102") : "";
    // The issuer holds an empty set, 30 02 31 00, which tells it from the 30 00 of the algorithm
    // and validity beside it. Nothing follows the subject, not even a public key.
    const std::string tbs = zorva::DerSeq(version + FromHex("020105") + FromHex("3000") +
                                          zorva::DerSeq(FromHex("3100")) + FromHex("3000") + subject);
    return zorva::DerSeq(tbs + FromHex("3000") + FromHex("030100"));
}

// Both arguments must be complete encodings with tag and length, since they are simply joined
// inside the sequence.
std::string Rdn(const std::string& oidHex, const std::string& value) {
    return zorva::DerSet(zorva::DerSeq(FromHex(oidHex) + value));
}

// A fault inside the subject costs just the name, while a missing subject or a fault before it
// makes the whole read fail, even where the issuer and serial are present. The OID 55 04 03 00
// starts like the common name's, so its length must count too. In the bytes 30 85 the length
// announces five more length bytes and is refused.
TEST(CertFields, HandMadeInputs) {
    const std::string cnOid = "0603550403", orgOid = "060355040a";
    // Three content bytes: 00 41 is "A" and the last 00 has no partner.
    const std::string bmpOdd = zorva::DerTLV(0x1E, FromHex("004100"));
    // The readable flag is about the issuer and serial; cn can be empty while it is true.
    struct Case {
        const char* what;
        std::string cert;
        std::string cn;
        bool readable;
    } cases[] = {
        {"bmp ascii", TinyCert(zorva::DerSeq(Rdn(cnOid, zorva::DerTLV(0x1E, FromHex("00410062"))))), "Ab",
         true},
        {"bmp odd length drops the lone byte", TinyCert(zorva::DerSeq(Rdn(cnOid, bmpOdd))), "A", true},
        {"utf8 bytes kept", TinyCert(zorva::DerSeq(Rdn(cnOid, zorva::DerTLV(0x0C, "\xc3\xa9t\xc3\xa9")))),
         "\xc3\xa9t\xc3\xa9", true},
        {"any tag taken", TinyCert(zorva::DerSeq(Rdn(cnOid, zorva::DerTLV(0x04, "raw")))), "raw", true},
        {"first of two in one set",
         TinyCert(zorva::DerSeq(zorva::DerSet(zorva::DerSeq(FromHex(orgOid) + zorva::DerTLV(0x0C, "O")) +
                                              zorva::DerSeq(FromHex(cnOid) + zorva::DerTLV(0x0C, "One")) +
                                              zorva::DerSeq(FromHex(cnOid) + zorva::DerTLV(0x0C, "Two"))))),
         "One", true},
        {"no version field", TinyCert(zorva::DerSeq(Rdn(cnOid, zorva::DerTLV(0x13, "V1"))), false), "V1",
         true},
        {"longer oid is not the common name",
         TinyCert(zorva::DerSeq(Rdn("060455040300", zorva::DerTLV(0x13, "X")))), "", true},
        {"name element not a set",
         TinyCert(zorva::DerSeq(zorva::DerSeq(FromHex("3000")) + Rdn(cnOid, "\x13\x01X"))), "", true},
        {"entry without value", TinyCert(zorva::DerSeq(zorva::DerSet(zorva::DerSeq(FromHex(cnOid))))), "",
         true},
        {"empty subject", TinyCert(FromHex("3000")), "", true},
        {"subject missing", zorva::DerSeq(zorva::DerSeq(FromHex("020105300030003000"))), "", false},
        {"version not followed by integer",
         zorva::DerSeq(zorva::DerSeq(FromHex("a003020102"
                                             "3000"))),
         "", false},
        {"five length bytes", FromHex("3085000000000a"), "", false},
        {"truncated", TinyCert(zorva::DerSeq(Rdn(cnOid, "\x13\x01X"))).substr(0, 20), "", false},
        {"not a sequence", FromHex("0400"), "", false},
        {"empty", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ToHex(zorva::CertExtractSubjectCN(c.cert)), ToHex(c.cn)) << c.what;
        // After a failed read both outputs must be empty and not keep their starting texts.
        std::string issuer = "stale", serial = "stale";
        EXPECT_EQ(zorva::CertExtractIssuerSerial(c.cert, issuer, serial), c.readable) << c.what;
        EXPECT_EQ(ToHex(issuer), c.readable ? "30023100" : "") << c.what;
        EXPECT_EQ(ToHex(serial), c.readable ? "05" : "") << c.what;
    }
}

TEST(CertFields, SignedAttributesExactBytes) {
    const std::string digest(32, '\x11');
    const std::string time = "260101120000Z";
    // Each attribute is a sequence of an OID and a set with one value. Here the OID takes 11 bytes
    // and the set 13, together 24, or 0x18.
    const std::string contentType =
        "3018"
        "06092a864886f70d010903"
        "310b"
        "06092a864886f70d010701";
    const std::string signingTime =
        "301c"
        "06092a864886f70d010905"
        "310f"
        "170d" +
        ToHex(time);
    const std::string messageDigest =
        "302f"
        "06092a864886f70d010904"
        "3122"
        "0420" +
        ToHex(digest);
    // The attributes take 26, 30 and 49 bytes, 105 or 0x69 in total, and 75 or 0x4b without the
    // time. They stand in the DER order of a set, ascending by their bytes: 3018, 301c, 302f. A
    // signature covers the form with tag 31, while the CMS stores the same contents under a0. A
    // time in another form than YYMMDDhhmmssZ gives an empty result.
    struct Case {
        const char* what;
        std::string got;
        std::string want;
    } cases[] = {
        {"to be signed", zorva::BuildSignedAttrsToBeSigned(digest, zorva::SignDigest::Sha256, time),
         "3169" + contentType + signingTime + messageDigest},
        {"implicit", zorva::BuildSignedAttrsImplicit(digest, zorva::SignDigest::Sha384, time),
         "a069" + contentType + signingTime + messageDigest},
        {"no time", zorva::BuildSignedAttrsToBeSigned(digest, zorva::SignDigest::Sha256, ""),
         "314b" + contentType + messageDigest},
        {"iso date refused",
         zorva::BuildSignedAttrsToBeSigned(digest, zorva::SignDigest::Sha256, "2026-01-01"), ""},
        {"implicit iso date refused",
         zorva::BuildSignedAttrsImplicit(digest, zorva::SignDigest::Sha256, "2026-01-01"), ""},
        {"alg id rsa", zorva::AlgId("1.2.840.113549.1.1.1"), "300d06092a864886f70d0101010500"},
    };
    for (const Case& c : cases) EXPECT_EQ(ToHex(c.got), c.want) << c.what;
}

TEST(CertFields, DetachedCmsRefusals) {
    const std::string cert = TinyCert(FromHex("3000"));
    const std::string digest(32, '\x01');
    // This call must succeed first, so that each refusal below can be put down to the one argument
    // it changes.
    EXPECT_FALSE(zorva::BuildDetachedCMS(digest, cert, "sig", zorva::SignDigest::Sha256, "", "").empty());
    EXPECT_EQ(zorva::BuildDetachedCMS(digest, "not a certificate", "sig", zorva::SignDigest::Sha256, "", ""),
              "");
    // The time is one digit short: 12 characters where the form needs 13.
    EXPECT_EQ(zorva::BuildDetachedCMS(digest, cert, "sig", zorva::SignDigest::Sha256, "26010112000Z", ""),
              "");
}

// The builder's output over a signature the openssl command made verifies
// with the openssl command, for each digest choice; 7 stands for SHA-256.
TEST(CertFields, DetachedCmsVerifiesWithOpenssl) {
    testsupport::TempDir dir;
    const std::string key = dir.Path("key.pem"), cert = dir.Path("cert.der"), data = dir.Path("data.bin");
    // A second certificate unrelated to the signer, passed as the extra one to embed.
    const std::string root = dir.Path("root.der"), rootKey = dir.Path("root.pem");
    RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-subj",
           "/CN=Builder Signer", "-days", "2", "-outform", "DER", "-out", cert});
    RunOk({"openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", rootKey, "-subj",
           "/CN=Other Cert", "-days", "2", "-outform", "DER", "-out", root});
    // The explicit length of 21 keeps the zero byte, and the newline would show up any line-ending
    // conversion.
    testsupport::WriteFile(data, std::string("%PDF bytes covered\n\x00\xff", 21));
    const std::string certDer = testsupport::ReadFile(cert);
    struct Case {
        int alg;
        const char* name;
        const char* oidHex;
    } cases[] = {
        {0, "sha256", "608648016503040201"},
        {1, "sha384", "608648016503040202"},
        {2, "sha512", "608648016503040203"},
        {7, "sha256", "608648016503040201"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alg);
        // The cast lets the value 7, which has no digest of its own in the table, reach the
        // builder.
        const zorva::SignDigest alg = static_cast<zorva::SignDigest>(c.alg);
        const std::string digestFile = dir.Path("digest"), attrsFile = dir.Path("attrs"),
                          hashFile = dir.Path("hash");
        const std::string sigFile = dir.Path("sig"), cmsFile = dir.Path("cms.der");
        RunOk({"openssl", "dgst", std::string("-") + c.name, "-binary", "-out", digestFile, data});
        const std::string digest = testsupport::ReadFile(digestFile);
        const std::string time = zorva::FormatCmsUtcTime(1767268800);  // 2026-01-01 12:00:00
        ASSERT_EQ(time, "260101120000Z");
        // The CMS below gets the same digest, algorithm and time, because the signature verifies
        // just when its attributes match these bytes.
        testsupport::WriteFile(attrsFile, zorva::BuildSignedAttrsToBeSigned(digest, alg, time));
        // The pkeyutl command signs a ready hash, so the attributes are hashed first; its digest
        // option names that hash for the signature's padding.
        RunOk({"openssl", "dgst", std::string("-") + c.name, "-binary", "-out", hashFile, attrsFile});
        RunOk({"openssl", "pkeyutl", "-sign", "-inkey", key, "-pkeyopt", std::string("digest:") + c.name,
               "-in", hashFile, "-out", sigFile});
        const std::string cms = zorva::BuildDetachedCMS(digest, certDer, testsupport::ReadFile(sigFile), alg,
                                                        time, testsupport::ReadFile(root));
        ASSERT_FALSE(cms.empty());
        EXPECT_NE(ToHex(cms).find(c.oidHex), std::string::npos);
        testsupport::WriteFile(cmsFile, cms);
        // With -noverify the self-signed signer's chain is not checked, but the signature and the
        // digest of the data still are. The data comes through -content because the CMS does not
        // contain it.
        RunOk({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-noverify", "-in", cmsFile,
               "-content", data, "-out", dir.Path("out")});
        // Both the signer's certificate and the extra one must be found inside the CMS.
        const std::string certs =
            RunOk({"openssl", "pkcs7", "-inform", "DER", "-in", cmsFile, "-print_certs", "-noout"}).output;
        EXPECT_NE(certs.find("Builder Signer"), std::string::npos) << certs;
        EXPECT_NE(certs.find("Other Cert"), std::string::npos) << certs;
    }
}

}  // namespace
