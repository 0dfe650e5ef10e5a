// Time-stamp requests, responses and tokens, and tokens added to signatures,
// judged by the openssl command: its `ts` subcommand makes and reads the
// messages and answers as an authority, `cms` verifies the signatures.
#include "security/tsa_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sha.h"
#include "security/pfx_identity.h"
#include "support/hex.h"
#include "support/oracle.h"
#include "support/sign_fixtures.h"
#include "support/tsa_fixtures.h"

using testsupport::FromHex;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::ToHex;
using testsupport::WriteFile;
using Bytes = std::vector<uint8_t>;

namespace {

const char* const kSha256Oid = "2.16.840.1.101.3.4.2.1";

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string S(const Bytes& b) { return std::string(b.begin(), b.end()); }
Bytes H(const std::string& hex) { return B(FromHex(hex)); }
std::string Hx(const Bytes& b) { return ToHex(S(b)); }

// A short-form element for hand-made inputs (content below 128 bytes).
std::string T(int tag, const std::string& content) {
    return std::string(1, static_cast<char>(tag)) + std::string(1, static_cast<char>(content.size())) +
           content;
}

// The bytes of the hex dump openssl prints right after a line holding label
// ("    0000 - ba 78 16 bf ...-41 41 ...   ascii" lines); with several such
// lines, the last dump found (a signer's value comes after the certificates').
std::string DumpAfter(const std::string& text, const std::string& label) {
    std::string last, hex;
    bool in = false;
    for (const auto& line : testsupport::SplitLines(text + "\n")) {
        const size_t dash = line.find(" - ");
        if (in && dash != std::string::npos && dash <= 16) {
            const size_t end = line.find("   ", dash + 3);
            for (char c :
                 line.substr(dash + 3, end == std::string::npos ? std::string::npos : end - dash - 3))
                if (isxdigit(static_cast<unsigned char>(c))) hex.push_back(c);
            continue;
        }
        if (!hex.empty()) last = hex;
        hex.clear();
        in = line.find(label) != std::string::npos;
    }
    if (!hex.empty()) last = hex;
    return FromHex(last);
}

// The rest of the first line that starts with prefix; "<none>" without one.
std::string LineValue(const std::string& text, const std::string& prefix) {
    for (const auto& line : testsupport::SplitLines(text + "\n"))
        if (line.rfind(prefix, 0) == 0) return line.substr(prefix.size());
    return "<none>";
}

// "20261216091951Z" as openssl prints a time: "Dec 16 09:19:51 2026 GMT".
std::string AsOpensslPrintsIt(const std::string& gt) {
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    if (gt.size() < 15 || gt.back() != 'Z') return "bad time " + gt;
    const int month = std::stoi(gt.substr(4, 2));
    if (month < 1 || month > 12) return "bad time " + gt;
    char day[4];
    std::snprintf(day, sizeof day, "%2d", std::stoi(gt.substr(6, 2)));
    return std::string(months[month - 1]) + " " + day + " " + gt.substr(8, 2) + ":" + gt.substr(10, 2) + ":" +
           gt.substr(12, 2) + gt.substr(14, gt.size() - 15) + " " + gt.substr(0, 4) + " GMT";
}

// A root and its signer, and a time-stamp authority under the same root,
// made once for the suite.
class TsaMessages : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sign_ = new testsupport::SignFixtures();
        tsa_ = new testsupport::TsaFixtures(sign_->P("root.pem"), sign_->P("root.key"));
    }
    static void TearDownTestSuite() {
        delete tsa_;
        delete sign_;
        tsa_ = nullptr;
        sign_ = nullptr;
    }
    static testsupport::SignFixtures* sign_;
    static testsupport::TsaFixtures* tsa_;

    testsupport::TempDir dir_;
    std::string P(const std::string& name) const { return dir_.Path(name); }
};
testsupport::SignFixtures* TsaMessages::sign_ = nullptr;
testsupport::TsaFixtures* TsaMessages::tsa_ = nullptr;

// Length forms as the encoder writes them, and identifiers as
// `openssl asn1parse -genstr` encodes them.
TEST(TsaEncoder, LengthFormsAndIdentifiers) {
    struct LenCase {
        size_t size;
        const char* header;  // empty: the content cannot be described
    } lens[] = {
        {0, "0400"},       {127, "047f"},       {128, "048180"},       {255, "0481ff"},
        {256, "04820100"}, {65535, "0482ffff"}, {65536, "0483010000"}, {16777215, "0483ffffff"},
        {16777216, ""},
    };
    for (const auto& c : lens) {
        const Bytes content(c.size, 0x5A);
        const Bytes out = zorva::Tlv(0x04, content);
        const std::string header = c.header;
        if (header.empty()) {
            EXPECT_TRUE(out.empty()) << c.size;
            continue;
        }
        ASSERT_EQ(out.size(), header.size() / 2 + c.size) << c.size;
        EXPECT_EQ(Hx(Bytes(out.begin(), out.begin() + static_cast<long>(header.size() / 2))), header)
            << c.size;
        EXPECT_TRUE(std::equal(content.begin(), content.end(), out.end() - static_cast<long>(c.size)))
            << c.size;
    }
    EXPECT_EQ(Hx(zorva::Cat(H("0102"), H("03"))), "010203");
    EXPECT_TRUE(zorva::Cat({}, {}).empty());

    testsupport::TempDir dir;
    for (const char* oid :
         {"2.16.840.1.101.3.4.2.1", "1.2.840.113549.1.9.16.1.4", "1.2.840.113549.1.9.16.2.14", "1.2",
          "2.100.3", "1.3.6.1.4.1.2147483647", "0.0.0"}) {
        const auto r = RunTool({"openssl", "asn1parse", "-genstr", std::string("OID:") + oid, "-noout",
                                "-out", dir.Path("oid.der")});
        ASSERT_EQ(r.status, 0) << oid << r.output;
        EXPECT_EQ(Hx(zorva::DerOID(oid)), ToHex(ReadFile(dir.Path("oid.der")))) << oid;
    }
    // Texts with fewer than two numbers; forgiving reads of the rest (an
    // empty piece and one without digits read as 0: 1, 0, 0 gives 28 00).
    struct OidCase {
        const char* text;
        const char* hex;
    } texts[] = {{"", "0600"}, {"7", "0600"}, {"1..x2", "06022800"}, {" 1. +2.3", "06022a03"}};
    for (const auto& c : texts) EXPECT_EQ(Hx(zorva::DerOID(c.text)), c.hex) << c.text;
}

// Without a nonce the request is openssl's own, byte for byte.
TEST_F(TsaMessages, RequestWithoutNonceEqualsOpenssls) {
    for (const std::string& data : std::vector<std::string>{"abc", "", std::string(1000, '\xFF')}) {
        const std::string digest = zorva::SHA256Hash(data);
        for (bool certReq : {true, false}) {
            SCOPED_TRACE(std::to_string(data.size()) + (certReq ? " certReq" : ""));
            std::vector<std::string> args = {"openssl", "ts",        "-query", "-digest", ToHex(digest),
                                             "-sha256", "-no_nonce", "-out",   P("q.tsq")};
            if (certReq) args.push_back("-cert");
            const auto r = RunTool(args);
            ASSERT_EQ(r.status, 0) << r.output;
            const Bytes ours = zorva::BuildTimeStampReq(B(digest), kSha256Oid, {}, certReq);
            EXPECT_EQ(Hx(ours), ToHex(ReadFile(P("q.tsq"))));
            if (certReq) {
                ASSERT_EQ(ours.size(), 59u);
                EXPECT_EQ(Hx(Bytes(ours.begin(), ours.begin() + 24)),
                          "30390201013031300d06096086480165030402010500"
                          "0420");
                EXPECT_EQ(Hx(Bytes(ours.end() - 3, ours.end())), "0101ff");
            }
        }
    }
}

// Nonces and certReq as openssl reads them, and an authority answers each
// request with a token that matches it (imprint and nonce).
TEST_F(TsaMessages, RequestsWithNoncesAreReadAndAnswered) {
    const std::string digest = zorva::SHA256Hash("nonce table");
    struct Case {
        const char* nonce;
        bool certReq;
        const char* encoded;  // the nonce INTEGER as it must appear
        const char* printed;  // openssl's "Nonce: " line
    } cases[] = {
        {"80", true, "02020080", "0x80"},
        {"80ff00ff00ff00ff01", false, "020a0080ff00ff00ff00ff01", "0x80FF00FF00FF00FF01"},
        {"0080", true, "02020080", "0x80"},
        {"001234", true, "02021234", "0x1234"},
        {"000000", false, "020100", "0x0"},
        {"7f", false, "02017f", "0x7F"},
        {"0fc340e405d06b1b", true, "02080fc340e405d06b1b", "0x0FC340E405D06B1B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nonce);
        const Bytes req = zorva::BuildTimeStampReq(B(digest), kSha256Oid, H(c.nonce), c.certReq);
        EXPECT_NE(Hx(req).find(std::string("0420") + ToHex(digest) + c.encoded), std::string::npos)
            << Hx(req);
        WriteFile(P("req.tsq"), S(req));
        const auto text = RunTool({"openssl", "ts", "-query", "-in", P("req.tsq"), "-text"});
        ASSERT_EQ(text.status, 0) << text.output;
        EXPECT_EQ(DumpAfter(text.output, "Message data:"), digest);
        EXPECT_EQ(LineValue(text.output, "Nonce: "), c.printed);
        EXPECT_EQ(LineValue(text.output, "Certificate required: "), c.certReq ? "yes" : "no");
        EXPECT_EQ(LineValue(text.output, "Hash Algorithm: "), "sha256");

        const auto reply = tsa_->Reply(P("req.tsq"), P("resp.tsr"));
        ASSERT_EQ(reply.status, 0) << reply.output;
        const auto verify =
            RunTool({"openssl", "ts", "-verify", "-queryfile", P("req.tsq"), "-in", P("resp.tsr"), "-CAfile",
                     sign_->P("root.pem"), "-untrusted", tsa_->Cert()});
        EXPECT_EQ(verify.status, 0) << verify.output;
    }
}

// A granted response: the token is what openssl cuts out of it, and the
// TSTInfo fields are what openssl prints.
TEST_F(TsaMessages, GrantedResponseReadsAsOpensslPrintsIt) {
    for (const std::string data : {"first", "second"}) {
        SCOPED_TRACE(data);
        const std::string digest = zorva::SHA256Hash(data);
        WriteFile(P("req.tsq"), S(zorva::BuildTimeStampReq(B(digest), kSha256Oid, H("01020304"), true)));
        ASSERT_EQ(tsa_->Reply(P("req.tsq"), P("resp.tsr")).status, 0);
        ASSERT_EQ(tsa_->Reply(P("req.tsq"), P("token.der"), {"-token_out"}).status, 0);
        const Bytes resp = B(ReadFile(P("resp.tsr")));
        const auto printed = RunTool({"openssl", "ts", "-reply", "-in", P("resp.tsr"), "-text"});
        ASSERT_EQ(printed.status, 0) << printed.output;
        ASSERT_EQ(LineValue(printed.output, "Status: "), "Granted.");

        int status = 99;
        Bytes token;
        ASSERT_TRUE(zorva::ParseTimeStampResp(resp, status, token));
        EXPECT_EQ(status, 0);
        const auto cut =
            RunTool({"openssl", "ts", "-reply", "-in", P("resp.tsr"), "-token_out", "-out", P("cut.der")});
        ASSERT_EQ(cut.status, 0) << cut.output;
        EXPECT_EQ(Hx(token), ToHex(ReadFile(P("cut.der"))));

        std::string genTime, serial;
        Bytes hashed;
        ASSERT_TRUE(zorva::ParseTSTInfo(token, genTime, hashed, serial));
        EXPECT_EQ(S(hashed), digest);
        EXPECT_EQ(S(hashed), DumpAfter(printed.output, "Message data:"));
        EXPECT_EQ("0x" + serial, LineValue(printed.output, "Serial number: "));
        EXPECT_EQ(AsOpensslPrintsIt(genTime), LineValue(printed.output, "Time stamp: "));
        // A token written alone by the authority reads the same.
        std::string genTime2, serial2;
        Bytes hashed2;
        ASSERT_TRUE(zorva::ParseTSTInfo(B(ReadFile(P("token.der"))), genTime2, hashed2, serial2));
        EXPECT_EQ(S(hashed2), digest);
        EXPECT_FALSE(serial2.empty());
    }
}

// Asking for a policy the authority does not serve: openssl refuses with
// status 2 and no token.
TEST_F(TsaMessages, RefusedRequestGivesStatusTwo) {
    const std::string digest = zorva::SHA256Hash("policy");
    const auto q = RunTool({"openssl", "ts", "-query", "-digest", ToHex(digest), "-sha256", "-tspolicy",
                            "1.2.3.4.99", "-out", P("req.tsq")});
    ASSERT_EQ(q.status, 0) << q.output;
    tsa_->Reply(P("req.tsq"), P("resp.tsr"));  // openssl reports the refusal as an error, yet writes it
    const auto printed = RunTool({"openssl", "ts", "-reply", "-in", P("resp.tsr"), "-text"});
    ASSERT_EQ(LineValue(printed.output, "Status: "), "Rejected.") << printed.output;
    int status = 99;
    Bytes token = H("ff");
    EXPECT_FALSE(zorva::ParseTimeStampResp(B(ReadFile(P("resp.tsr"))), status, token));
    EXPECT_EQ(status, 2);
    EXPECT_TRUE(token.empty());
}

// Hand-made responses, well and badly formed. Every element must lie inside
// its parent (the token inside the response, bytes after it left alone), and
// a status wider than four bytes is no PKIStatus.
TEST(TsaResponses, HandMadeResponses) {
    struct Case {
        const char* what;
        const char* hex;
        bool ok;
        int status;
        const char* token;
    } cases[] = {
        {"granted, no token", "3005 3003 020100", true, 0, ""},
        {"granted with mods, no token", "3005 3003 020101", true, 1, ""},
        {"rejection, no token", "3005 3003 020102", false, 2, ""},
        {"waiting, no token", "3005 3003 020103", false, 3, ""},
        {"status without content", "3004 3002 0200", true, 0, ""},
        {"status over two bytes", "3006 3004 02020100", false, 256, ""},
        {"rejection with a token", "3009 3003 020102 30020500", true, 2, "30020500"},
        {"granted with a token and a status text", "300f 3009 020100 3004 0c026f6b 30020500", true, 0,
         "30020500"},
        {"token that is no SEQUENCE", "3009 3003 020100 04020000", false, 0, ""},
        {"bytes after the response", "3005 3003 020100 ffff", true, 0, ""},
        {"empty input", "", false, -1, ""},
        {"one byte", "30", false, -1, ""},
        {"not a SEQUENCE", "3105 3003 020100", false, -1, ""},
        {"no PKIStatusInfo", "3003 020100", false, -1, ""},
        {"status not an INTEGER", "3005 3003 040100", false, -1, ""},
        {"status of five bytes", "3009 3007 02050100000000", false, -1, ""},
        {"indefinite length", "3080 3003 020100 0000", false, -1, ""},
        {"five length bytes", "30850000000005 3003 020100", false, -1, ""},
        {"negative length", "308480000005 3003 020100", false, -1, ""},
        {"length past the input", "3006 3003 020100", false, -1, ""},
        {"long form past the input", "3082", false, -1, ""},
        {"PKIStatusInfo overruns the response", "3003 3003 020100", false, -1, ""},
        {"status overruns the PKIStatusInfo", "3005 3001 020100", false, -1, ""},
        {"token overruns the response", "3007 3003 020100 30020500", false, 0, ""},
    };
    for (const auto& c : cases) {
        std::string hex;
        for (const char* p = c.hex; *p; ++p)
            if (*p != ' ') hex.push_back(*p);
        int status = 99;
        Bytes token = H("ee");
        EXPECT_EQ(zorva::ParseTimeStampResp(H(hex), status, token), c.ok) << c.what;
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(Hx(token), c.token) << c.what;
    }
}

// TSTInfo fields from hand-made tokens: which INTEGER is the serial, which
// SEQUENCE holds the imprint, and what a broken child leaves.
TEST(TsaResponses, HandMadeTokens) {
    const std::string oid = FromHex("060b2a864886f70d0109100104");
    const std::string imprint =
        T(0x30, T(0x30, FromHex("0609608648016503040201") + FromHex("0500")) + T(0x04, "IMPRINT"));
    const std::string version = FromHex("020101"), policy = FromHex("06032a0304");
    const std::string serial = FromHex("02020080"), time = T(0x18, "20261216093000Z"),
                      nonce = FromHex("020107");
    const auto token = [&](const std::string& tstContent) {
        return T(0x30, oid + T(0xA0, T(0x04, T(0x30, tstContent))));
    };
    struct Case {
        const char* what;
        std::string token;
        bool ok;
        const char* genTime;
        const char* hashed;
        const char* serial;
    } cases[] = {
        {"complete", token(version + policy + imprint + serial + time + nonce), true, "20261216093000Z",
         "IMPRINT", "0080"},
        {"accuracy and tsa name skipped",
         token(version + policy + imprint + serial + time + T(0x30, FromHex("020101")) + T(0xA0, "x")), true,
         "20261216093000Z", "IMPRINT", "0080"},
        {"a later time replaces", token(version + imprint + serial + time + T(0x18, "20270101000000Z")), true,
         "20270101000000Z", "IMPRINT", "0080"},
        {"without genTime", token(version + policy + imprint + serial + nonce), false, "", "IMPRINT", "0080"},
        {"without imprint", token(version + policy + serial + time), false, "20261216093000Z", "", "0080"},
        {"one INTEGER only", token(version + imprint + time), true, "20261216093000Z", "IMPRINT", ""},
        {"no TSTInfo identifier",
         T(0x30, FromHex("060b2a864886f70d0109100105") +
                     T(0xA0, T(0x04, T(0x30, version + imprint + serial + time)))),
         false, "", "", ""},
        {"identifier not followed by [0]",
         T(0x30, oid + T(0xA1, T(0x04, T(0x30, version + imprint + serial + time)))), false, "", "", ""},
        {"bad child ends the walk, keeping what was found",
         token(version + imprint + serial + time + FromHex("0285") + nonce), true, "20261216093000Z",
         "IMPRINT", "0080"},
        {"child overrunning the TSTInfo ends the walk",
         token(version + imprint + serial + FromHex("180f") + "20261216"), false, "", "IMPRINT", "0080"},
        {"empty", "", false, "", "", ""},
    };
    for (const auto& c : cases) {
        std::string genTime = "x", serialHex = "x";
        Bytes hashed = H("ff");
        EXPECT_EQ(zorva::ParseTSTInfo(B(c.token), genTime, hashed, serialHex), c.ok) << c.what;
        EXPECT_EQ(genTime, c.genTime) << c.what;
        EXPECT_EQ(S(hashed), c.hashed) << c.what;
        EXPECT_EQ(serialHex, c.serial) << c.what;
    }
}

// A token added to a signature made by the signing identity: the signature
// still verifies, the token covers the signature value, and a second token
// joins the first in the same unsigned attributes.
TEST_F(TsaMessages, TokenAddedToSignatureKeepsItValid) {
    zorva::SecuPfxIdentity identity;
    ASSERT_EQ(zorva::SecuLoadPfxIdentity(sign_->P("modern.p12"), "secret", identity), zorva::PfxStatus::Ok);
    const std::string data = "%PDF-1.7 signed bytes";
    WriteFile(P("data.bin"), data);
    Bytes cms = B(identity.SignDetached(data));
    ASSERT_FALSE(cms.empty());

    // The signature value, as openssl prints it.
    WriteFile(P("plain.der"), S(cms));
    const auto plain =
        RunTool({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", P("plain.der")});
    ASSERT_EQ(plain.status, 0) << plain.output;
    Bytes signature;
    ASSERT_TRUE(zorva::ExtractCmsSignatureBytes(cms, signature));
    EXPECT_EQ(Hx(signature), ToHex(DumpAfter(plain.output, "signature:")));

    const std::string imprintHex = ToHex(zorva::SHA256Hash(S(signature)));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const auto q = RunTool(
            {"openssl", "ts", "-query", "-digest", imprintHex, "-sha256", "-cert", "-out", P("req.tsq")});
        ASSERT_EQ(q.status, 0) << q.output;
        ASSERT_EQ(tsa_->Reply(P("req.tsq"), P("token.der"), {"-token_out"}).status, 0);
        const Bytes token = B(ReadFile(P("token.der")));
        Bytes stamped;
        ASSERT_TRUE(zorva::AddSignatureTimeStampToken(cms, token, stamped));
        cms = stamped;
        WriteFile(P("stamped.der"), S(cms));

        const auto v = RunTool({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in",
                                P("stamped.der"), "-content", P("data.bin"), "-purpose", "any", "-CAfile",
                                sign_->P("root.pem"), "-out", "/dev/null"});
        EXPECT_EQ(v.status, 0) << v.output;
        const auto printed =
            RunTool({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", P("stamped.der")});
        ASSERT_EQ(printed.status, 0) << printed.output;
        size_t tokens = 0;
        for (size_t at = printed.output.find("id-smime-aa-timeStampToken"); at != std::string::npos;
             at = printed.output.find("id-smime-aa-timeStampToken", at + 1))
            ++tokens;
        EXPECT_EQ(tokens, static_cast<size_t>(round)) << printed.output;
        // One signer, one set of unsigned attributes.
        size_t sets = 0;
        for (size_t at = printed.output.find("unsignedAttrs:"); at != std::string::npos;
             at = printed.output.find("unsignedAttrs:", at + 1))
            ++sets;
        EXPECT_EQ(sets, 1u);
        // The signature value travels unchanged and the token covers it.
        Bytes after;
        ASSERT_TRUE(zorva::ExtractCmsSignatureBytes(cms, after));
        EXPECT_EQ(after, signature);
        const auto tv = RunTool({"openssl", "ts", "-verify", "-digest", imprintHex, "-in", P("token.der"),
                                 "-token_in", "-CAfile", sign_->P("root.pem"), "-untrusted", tsa_->Cert()});
        EXPECT_EQ(tv.status, 0) << tv.output;
    }
    // The new attribute comes last in the signer, after the signature value.
    zorva::CmsSignerInfoLoc loc;
    ASSERT_TRUE(zorva::LocateFirstSignerInfo(cms, loc));
    ASSERT_GT(loc.unsignedAttrsPos, loc.signaturePos);
    EXPECT_EQ(loc.unsignedAttrsPos + loc.unsignedAttrsHeaderLen + loc.unsignedAttrsLen,
              loc.signerInfoPos + loc.signerInfoHeaderLen + loc.signerInfoLen);
}

// A signature with two signers, made by openssl: the token goes to the
// first one, and both still verify.
TEST_F(TsaMessages, OtherSignersTravelUnchanged) {
    WriteFile(P("data.bin"), "two signers");
    const auto signedBy =
        RunTool({"openssl", "cms", "-sign", "-binary", "-in", P("data.bin"), "-signer", sign_->P("leaf.pem"),
                 "-inkey", sign_->P("leaf.key"), "-signer", sign_->P("inter.pem"), "-inkey",
                 sign_->P("inter.key"), "-outform", "DER", "-out", P("two.der")});
    ASSERT_EQ(signedBy.status, 0) << signedBy.output;
    const Bytes cms = B(ReadFile(P("two.der")));
    Bytes signature;
    ASSERT_TRUE(zorva::ExtractCmsSignatureBytes(cms, signature));
    const std::string imprintHex = ToHex(zorva::SHA256Hash(S(signature)));
    const auto q =
        RunTool({"openssl", "ts", "-query", "-digest", imprintHex, "-sha256", "-cert", "-out", P("req.tsq")});
    ASSERT_EQ(q.status, 0) << q.output;
    ASSERT_EQ(tsa_->Reply(P("req.tsq"), P("token.der"), {"-token_out"}).status, 0);
    Bytes stamped;
    ASSERT_TRUE(zorva::AddSignatureTimeStampToken(cms, B(ReadFile(P("token.der"))), stamped));
    WriteFile(P("stamped.der"), S(stamped));
    const auto v = RunTool({"openssl", "cms", "-verify", "-binary", "-inform", "DER", "-in", P("stamped.der"),
                            "-content", P("data.bin"), "-purpose", "any", "-CAfile", sign_->P("root.pem"),
                            "-out", "/dev/null"});
    EXPECT_EQ(v.status, 0) << v.output;
    const auto printed =
        RunTool({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", P("stamped.der")});
    ASSERT_EQ(printed.status, 0) << printed.output;
    // The first signer's value, as openssl prints it after the certificates,
    // is the one the token covers; the second signer keeps no attributes.
    const size_t first = printed.output.find("id-smime-aa-timeStampToken");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(printed.output.find("id-smime-aa-timeStampToken", first + 1), std::string::npos);
    EXPECT_NE(printed.output.find("<ABSENT>", first), std::string::npos) << printed.output;
}

// Offsets of a hand-made SignedData, counted by hand below, and what fails.
TEST(TsaSignerInfo, LocatesAndRefuses) {
    // 30 L { 06 01 2A, A0 L { 30 L { 02 01 01, 31 00, A0 02 05 00, 31 L { 30 L { 02 01 01, 04 02 AB CD } } }
    // } }
    const std::string signer = T(0x30, FromHex("020101") + FromHex("0402abcd"));
    const std::string sd =
        T(0x30, FromHex("020101") + FromHex("3100") + FromHex("a0020500") + T(0x31, signer));
    const std::string cms = T(0x30, FromHex("06012a") + T(0xA0, sd));
    zorva::CmsSignerInfoLoc loc;
    ASSERT_TRUE(zorva::LocateFirstSignerInfo(B(cms), loc));
    // ContentInfo 0 (2), OID 2 (3), [0] 5 (2), SignedData 7 (2), version 9,
    // empty SET 12, [0] 14, signerInfos 18 (2), SignerInfo 20 (2), its
    // version 22, signature 25 (2 + 2).
    EXPECT_EQ(loc.contentInfoPos, 0);
    EXPECT_EQ(loc.explicitContentPos, 5);
    EXPECT_EQ(loc.signedDataPos, 7);
    EXPECT_EQ(loc.signerInfosPos, 18);
    EXPECT_EQ(loc.signerInfoPos, 20);
    EXPECT_EQ(loc.signerInfoHeaderLen, 2);
    EXPECT_EQ(loc.signerInfoLen, 7);
    EXPECT_EQ(loc.signaturePos, 25);
    EXPECT_EQ(loc.signatureHeaderLen, 2);
    EXPECT_EQ(loc.signatureLen, 2);
    EXPECT_EQ(loc.unsignedAttrsPos, -1);

    // Adding a token: the signer ends in A1 and the attribute, every
    // enclosing length grows by the same amount.
    Bytes out;
    ASSERT_TRUE(zorva::AddSignatureTimeStampToken(B(cms), H("30020500"), out));
    const std::string attr =
        "a1"
        "15"
        "30"
        "13"
        "060b2a864886f70d010910020e"
        "3104"
        "30020500";
    const std::string grown = T(
        0x30,
        FromHex("06012a") +
            T(0xA0, T(0x30, FromHex("020101") + FromHex("3100") + FromHex("a0020500") +
                                T(0x31, T(0x30, FromHex("020101") + FromHex("0402abcd") + FromHex(attr))))));
    EXPECT_EQ(Hx(out), ToHex(grown));
    Bytes twice;
    ASSERT_TRUE(zorva::AddSignatureTimeStampToken(out, H("30020101"), twice));
    const std::string attr2 =
        "3013"
        "060b2a864886f70d010910020e"
        "3104"
        "30020101";
    EXPECT_NE(Hx(twice).find("a12a" + attr.substr(4) + attr2), std::string::npos) << Hx(twice);

    // Signatures that cannot take a token leave the output as it was.
    const std::string noSig =
        T(0x30, FromHex("06012a") + T(0xA0, T(0x30, T(0x31, T(0x30, FromHex("020101"))))));
    const std::string noSet = T(0x30, FromHex("06012a") + T(0xA0, T(0x30, FromHex("020101"))));
    const std::string emptySigner = T(0x30, FromHex("06012a") + T(0xA0, T(0x30, T(0x31, T(0x30, "")))));
    struct Case {
        const char* what;
        std::string cms;
        std::string token;
    } refusals[] = {
        {"empty token", cms, ""},
        {"not DER", "not a signature", "\x30\x00"},
        {"truncated", cms.substr(0, cms.size() - 1), "\x30\x00"},
        {"no OID first", T(0x30, T(0xA0, sd)), std::string("\x30\x00", 2)},
        {"no signature value", noSig, std::string("\x30\x00", 2)},
        {"no signerInfos", noSet, std::string("\x30\x00", 2)},
        {"empty signer", emptySigner, std::string("\x30\x00", 2)},
        {"signer overruns its SET", T(0x30, FromHex("06012a") + T(0xA0, T(0x30, FromHex("3103") + signer))),
         std::string("\x30\x00", 2)},
    };
    for (const auto& c : refusals) {
        Bytes untouched = H("abcdef");
        EXPECT_FALSE(zorva::AddSignatureTimeStampToken(B(c.cms), B(c.token), untouched)) << c.what;
        EXPECT_EQ(Hx(untouched), "abcdef") << c.what;
    }
    Bytes sig = H("ff");
    EXPECT_FALSE(zorva::ExtractCmsSignatureBytes(B(noSig), sig));
    EXPECT_TRUE(sig.empty());
}

}  // namespace
