// The time-stamp exports against a time-stamp authority of the tests' own
// on 127.0.0.1, judged by openssl (ts -verify, cms -print), pdfsig and qpdf.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "document/signing_state.h"
#include "security/tsa_messages.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/hex.h"
#include "support/local_tsa.h"
#include "support/loopback_port.h"
#include "support/oracle.h"
#include "support/signed_file.h"
#include "zorva.h"

namespace {

using testsupport::CmsVerify;
using testsupport::Contains;
using testsupport::LastMessage;
using testsupport::LocalTsa;
using testsupport::PdfHandle;
using testsupport::Pdfsig;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::Start;
using testsupport::TempDir;
using testsupport::TsaAnswer;
using testsupport::WriteFile;

// Each test gets its own local authority, built in SetUp from the suite's key material, and a
// second address that refuses connections, so success and failure run without outside services.
// Tests go from the plain request and transport calls up to signatures and document stamps written
// into files. Results are cut out of the finished file, written to the scratch folder and judged
// there by command-line tools. The pdf calls and tsaBuildRequest return -1 for success and 0 for
// failure, while tsaRequestTimeStamp returns 0 for success and a negative number for failure.
class TimeStamps : public testsupport::SigningSuite {
protected:
    void SetUp() override {
        ZORVA_NEED_LOCAL_TSA_TOOLS();
        tsa_ = std::make_unique<LocalTsa>(*pki_);
        // A fatal failure in SetUp keeps the test body from running, so no test meets an authority
        // that did not start.
        ASSERT_TRUE(tsa_->Problem().empty()) << tsa_->Problem();
    }

    std::unique_ptr<LocalTsa> tsa_;
    // Bound but not listening: an authority that refuses every connection.
    const testsupport::LoopbackPort closed_;
};

void MakeDocument(PdfHandle& pdf) { testsupport::OnePageDocument(pdf.h, "Stamped"); }

// The last signature of a file, which must cover all of it.
testsupport::SignedParts Cut(const std::string& file) {
    testsupport::SignedParts s = testsupport::InspectSignedFile(file);
    // The second range's offset plus its length is where coverage ends. With a range of 0 100 200
    // 50 that is 250, so a file of 251 bytes has an uncovered tail and is reported as not ok.
    if (s.ok && static_cast<size_t>(s.range[2] + s.range[3]) != file.size()) s.ok = false;
    return s;
}

// The token in the first signer's unsigned attributes of a CMS, found with
// the library's reader; openssl judges it.
std::string TokenOf(const std::string& cms) {
    // The walk steps into a container by adding its header length alone, and past an element by
    // adding header and length. If the Attribute starts at 100 with a 4-byte header, its type is
    // at 104; 2 + 11 bytes later, at 117, come the values, and a 4-byte header there puts the
    // token at 121. Only the first attribute is looked at and its type is not compared, so a
    // signer with other unsigned attributes in front would give the wrong bytes.
    const std::vector<uint8_t> v(cms.begin(), cms.end());
    zorva::CmsSignerInfoLoc loc;
    if (!zorva::LocateFirstSignerInfo(v, loc) || loc.unsignedAttrsPos < 0) return "";
    uint8_t tag = 0;
    int header = 0, length = 0;
    int pos = loc.unsignedAttrsPos + loc.unsignedAttrsHeaderLen;  // Attribute
    if (!zorva::AsnTLV(v, pos, tag, header, length)) return "";
    pos += header;  // its type
    if (!zorva::AsnTLV(v, pos, tag, header, length)) return "";
    pos += header + length;  // its values
    if (!zorva::AsnTLV(v, pos, tag, header, length)) return "";
    pos += header;  // the token
    if (!zorva::AsnTLV(v, pos, tag, header, length)) return "";
    // The cut includes the token's own header, because openssl needs the complete DER element.
    return cms.substr(static_cast<size_t>(pos), static_cast<size_t>(header + length));
}

std::string Sha256Hex(const std::string& path) {
    // With -r the digest comes first on the line, before the file name, so the first 64 characters
    // are the 32 bytes in hex.
    const auto r = RunTool({"openssl", "dgst", "-sha256", "-r", path});
    return r.output.substr(0, 64);
}

TEST_F(TimeStamps, RequestSizesAndRefusals) {
    uint8_t digest[32];
    std::memset(digest, 0x11, sizeof digest);
    // The 7 is a marker: it shows that the call really writes the length, here and again before
    // the empty digest below.
    uint32_t length = 7;
    EXPECT_EQ(tsaBuildRequest(digest, 32, 1, nullptr, 0, nullptr, 0, &length), -1);
    // The DER adds up to 59: 2 for the outer header, 3 for the version, 51 for the imprint with
    // its SHA-256 identifier, and 3 for the certificate flag. A null buffer makes the call a size
    // query, which counts as success.
    EXPECT_EQ(length, 59u);
    // One byte too few: the call must fail without writing a partial request, which the 0xEE
    // filling would reveal.
    std::vector<uint8_t> out(58, 0xEE);
    EXPECT_EQ(tsaBuildRequest(digest, 32, 1, nullptr, 0, out.data(), 58, &length), 0);
    EXPECT_EQ(out, std::vector<uint8_t>(58, 0xEE));
    EXPECT_EQ(tsaBuildRequest(digest, 32, 1, nullptr, 0, nullptr, 0, nullptr), 0);
    length = 7;
    EXPECT_EQ(tsaBuildRequest(digest, 0, 1, nullptr, 0, nullptr, 0, &length), 0);
    EXPECT_EQ(length, 0u);
}

// The transport as the host sees it: one table against the local authority.
TEST_F(TimeStamps, RequestTimeStampFromTheAuthority) {
    WriteFile(dir_.Path("data.bin"), "the data to stamp");
    // The raw 32 bytes, not the hex text, are what the call takes. The hash pointer below looks
    // into this string, so the string has to outlive the loop.
    const std::string digest = testsupport::FromHex(Sha256Hex(dir_.Path("data.bin")));
    const auto* hash = reinterpret_cast<const uint8_t*>(digest.data());
    const struct {
        const char* what;
        TsaAnswer answer;
        std::string url;  // "" for the authority's
        int32_t result;
    } cases[] = {
        {"granted", TsaAnswer::Grant, "", 0},
        {"status 500", TsaAnswer::Status500, "", -2},
        {"over the limit", TsaAnswer::OverLimit, "", -2},
        {"not http", TsaAnswer::Grant, "https://127.0.0.1/", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The chosen answer stays in force until it is changed, so each case sets its own before
        // asking.
        tsa_->Answer(c.answer);
        const std::string url = c.url.empty() ? tsa_->Url() : c.url;
        std::vector<uint8_t> out(65536);
        uint32_t length = 99;
        EXPECT_EQ(tsaRequestTimeStamp(url.c_str(), hash, 32, out.data(), static_cast<uint32_t>(out.size()), &length),
                  c.result);
        if (c.result != 0) {
            // The 99 set beforehand must be gone: a failed request reports no bytes, so a host
            // cannot mistake old buffer contents for an answer.
            EXPECT_EQ(length, 0u);
            continue;
        }
        ASSERT_GT(length, 0u);
        int32_t status = 7;
        char genTime[32], serial[64];
        uint8_t imprint[64];
        uint32_t imprintLen = 0;
        ASSERT_EQ(tsaParseResponse(out.data(), length, &status, genTime, sizeof genTime, imprint, sizeof imprint,
                                   &imprintLen, serial, sizeof serial),
                  -1);
        EXPECT_EQ(status, 0);
        // The imprint in the answer is compared with the digest sent, which ties the token to this
        // request and not just to some valid one.
        EXPECT_EQ(std::string(reinterpret_cast<char*>(imprint), imprintLen), digest);
        // openssl reads the same answer and accepts it for the data.
        WriteFile(dir_.Path("resp.tsr"), std::string(reinterpret_cast<char*>(out.data()), length));
        // Given -data, openssl hashes the file itself, so the check does not lean on the digest
        // computed above.
        const auto v = RunTool({"openssl", "ts", "-verify", "-data", dir_.Path("data.bin"), "-in",
                                dir_.Path("resp.tsr"), "-CAfile", P("root.pem"), "-untrusted", tsa_->CertPath()});
        EXPECT_TRUE(Contains(v.output, "Verification: OK")) << v.output;
    }
    uint32_t length = 5;
    EXPECT_EQ(tsaRequestTimeStamp(nullptr, hash, 32, nullptr, 0, &length), -1);
    // A missing URL gives -1 like an unusable one, while a refused connection gives -2 like a bad
    // answer from the server.
    EXPECT_EQ(tsaRequestTimeStamp(closed_.Url().c_str(), hash, 32, nullptr, 0, &length), -2);
    EXPECT_EQ(length, 0u);
}

TEST_F(TimeStamps, SignatureCarriesATokenOverItsValue) {
    const std::string out = dir_.Path("stamped.pdf");
    {
        PdfHandle pdf(Start::kDocument, out);
        MakeDocument(pdf);
        // The URL has to be set before signing, since pdfCloseAndSignFile fetches the token while
        // it finishes the file.
        ASSERT_EQ(pdfSetSigTimeStampUrlA(pdf.h, tsa_->Url().c_str()), -1);
        ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "Stamped", ""), -1)
            << LastMessage(pdf.h);
        // A successful signing uses the URL up, so a later document is not stamped unless the host
        // sets it again. A failed signing keeps it, as the next test shows.
        EXPECT_TRUE(testsupport::DocOf(pdf.h).Part<zorva::SigningState>().timeStampUrl.empty());
    }
    const std::string sig = Pdfsig(out);
    EXPECT_TRUE(Contains(sig, "Signature is Valid.")) << sig;
    EXPECT_TRUE(Contains(sig, "Total document signed")) << sig;
    const testsupport::SignedParts s = Cut(ReadFile(out));
    ASSERT_TRUE(s.ok);
    // Two hex digits stand for one byte, so this is room for 16,384 bytes of signature and token
    // together.
    EXPECT_EQ(s.digits, 32768u);
    WriteFile(dir_.Path("sig.der"), s.der);
    const auto printed = RunTool({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", dir_.Path("sig.der")});
    EXPECT_TRUE(Contains(printed.output, "id-smime-aa-timeStampToken")) << printed.output;
    // The token's imprint is the digest of the signature value.
    std::vector<uint8_t> value;
    ASSERT_TRUE(zorva::ExtractCmsSignatureBytes(std::vector<uint8_t>(s.der.begin(), s.der.end()), value));
    WriteFile(dir_.Path("value.bin"), std::string(value.begin(), value.end()));
    WriteFile(dir_.Path("token.der"), TokenOf(s.der));
    // The input is a bare token, hence -token_in, and the digest is passed ready-made. Without
    // -untrusted, the authority's certificate has to travel inside the token.
    const auto v = RunTool({"openssl", "ts", "-verify", "-digest", Sha256Hex(dir_.Path("value.bin")), "-token_in",
                            "-in", dir_.Path("token.der"), "-CAfile", P("root.pem")});
    EXPECT_TRUE(Contains(v.output, "Verification: OK")) << v.output;
    // The token sits in the unsigned attributes, so adding it must leave the signature itself
    // verifiable.
    const auto c = CmsVerify(dir_, s, P("root.pem"));
    EXPECT_EQ(c.status, 0) << c.output;
}

TEST_F(TimeStamps, NoTokenNoSignedFile) {
    const std::string out = dir_.Path("unstamped.pdf");
    const std::string url = closed_.Url();
    PdfHandle pdf(Start::kDocument, out);
    MakeDocument(pdf);
    ASSERT_EQ(pdfSetSigTimeStampUrlA(pdf.h, url.c_str()), -1);
    EXPECT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "", ""), 0);
    EXPECT_TRUE(Contains(LastMessage(pdf.h), "CloseAndSignFile: no response from the time-stamp authority"))
        << LastMessage(pdf.h);
    // A failed stamp must not leave an unstamped file behind under the output name.
    EXPECT_NE(RunTool({"test", "-e", out}).status, 0);
    EXPECT_EQ(testsupport::DocOf(pdf.h).Part<zorva::SigningState>().timeStampUrl, url);
    // An empty string is how a host withdraws the URL, and the call still reports success.
    const uint16_t empty[] = {0};
    EXPECT_EQ(pdfSetSigTimeStampUrlW(pdf.h, empty), -1);
    EXPECT_TRUE(testsupport::DocOf(pdf.h).Part<zorva::SigningState>().timeStampUrl.empty());
}

// A document time stamp: the token over the covered bytes is the value.
void CheckDocTimeStamp(const TempDir& dir, const std::string& path, const std::string& root) {
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    // pdfsig finds the stamp, signed by the authority over the whole file
    // (this poppler does not validate the type itself).
    const std::string sig = Pdfsig(path);
    EXPECT_TRUE(Contains(sig, "Common Name: Zorva Test Time-Stamp Authority")) << sig;
    EXPECT_TRUE(Contains(sig, "Total document signed")) << sig;
    const std::string file = ReadFile(path);
    EXPECT_TRUE(Contains(file, "/Type /DocTimeStamp")) << "the type";
    EXPECT_TRUE(Contains(file, "/SubFilter /ETSI.RFC3161")) << "the sub-filter";
    const testsupport::SignedParts s = Cut(file);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.digits, 32768u);
    // No /M in the value's dictionary: from its /Type to /Contents.
    const size_t at = file.find("/Type /DocTimeStamp");
    // The cut runs on to endobj, so an /M placed after /Contents would be caught too. The hex
    // digits between cannot spell endobj and end it early.
    EXPECT_FALSE(Contains(file.substr(at, file.find("endobj", at) - at), "/M ("));
    // Here /Contents holds the bare token instead of a CMS over the data, so the covered bytes
    // themselves are what its imprint must match.
    WriteFile(dir.Path("covered.bin"), s.covered);
    WriteFile(dir.Path("doc-token.der"), s.der);
    const auto v = RunTool({"openssl", "ts", "-verify", "-data", dir.Path("covered.bin"), "-token_in", "-in",
                            dir.Path("doc-token.der"), "-CAfile", root});
    EXPECT_TRUE(Contains(v.output, "Verification: OK")) << v.output;
}

TEST_F(TimeStamps, DocumentTimeStampFromTheAuthority) {
    const std::string out = dir_.Path("doc-stamp.pdf");
    PdfHandle pdf(Start::kDocument, out);
    MakeDocument(pdf);
    ASSERT_EQ(pdfAddDocTimeStampA(pdf.h, tsa_->Url().c_str()), -1) << LastMessage(pdf.h);
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_FINISHED);
    CheckDocTimeStamp(dir_, out, P("root.pem"));

    // The mode ends with its file: the next document is signed as usual.
    const std::string next = dir_.Path("next.pdf");
    // The same handle is used again on purpose, because a leftover stamp mode would only show in
    // its next document.
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, next.c_str()), -1);
    MakeDocument(pdf);
    ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "", ""), -1)
        << LastMessage(pdf.h);
    const std::string file = ReadFile(next);
    EXPECT_TRUE(Contains(file, "/Type /Sig"));
    EXPECT_TRUE(Contains(file, "/SubFilter /adbe.pkcs7.detached"));
    EXPECT_FALSE(Contains(file, "DocTimeStamp"));
}

// Without an answer the host finishes the stamp with a token of its own.
TEST_F(TimeStamps, DocumentTimeStampFinishedByTheHost) {
    const std::string out = dir_.Path("host-stamp.pdf");
    const std::string config = tsa_->ConfigPath();
    const std::string url = closed_.Url();
    PdfHandle pdf(Start::kDocument, out);
    MakeDocument(pdf);
    EXPECT_EQ(pdfAddDocTimeStampA(pdf.h, url.c_str()), 0);
    EXPECT_TRUE(Contains(LastMessage(pdf.h), "AddDocTimeStamp: no response from the time-stamp authority"))
        << LastMessage(pdf.h);
    // The call returned 0, yet the document is not lost: it waits, prepared, for
    // pdfFinishSignature.
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_PREPARED);
    uint32_t size = 0;
    const uint8_t* covered = pdfGetBuffer(pdf.h, &size);
    ASSERT_NE(covered, nullptr);
    WriteFile(dir_.Path("covered.bin"), std::string(reinterpret_cast<const char*>(covered), size));
    // The query asks for the certificate with -cert because CheckDocTimeStamp gives openssl only
    // the root.
    ASSERT_EQ(RunTool({"openssl", "ts", "-query", "-data", dir_.Path("covered.bin"), "-sha256", "-cert", "-no_nonce",
                       "-out", dir_.Path("q.tsq")})
                  .status,
              0);
    // The -token_out switch writes the token without the response around it, the form that
    // /Contents must hold.
    const auto reply = RunTool({"openssl", "ts", "-reply", "-config", config, "-queryfile", dir_.Path("q.tsq"),
                                "-token_out", "-out", dir_.Path("token.der")});
    ASSERT_EQ(reply.status, 0) << reply.output;
    const std::string token = ReadFile(dir_.Path("token.der"));
    ASSERT_EQ(pdfFinishSignature(pdf.h, reinterpret_cast<const uint8_t*>(token.data()),
                                 static_cast<uint32_t>(token.size())),
              -1)
        << LastMessage(pdf.h);
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_FINISHED);
    CheckDocTimeStamp(dir_, out, P("root.pem"));
}

TEST_F(TimeStamps, RefusedRequestsAndUnusableUrlsSayWhy) {
    PdfHandle pdf(Start::kDocument, dir_.Path("refused.pdf"));
    MakeDocument(pdf);
    EXPECT_EQ(pdfAddDocTimeStampA(pdf.h, "ftp://127.0.0.1/"), 0);
    EXPECT_TRUE(Contains(LastMessage(pdf.h),
                         "AddDocTimeStamp: the time-stamp URL \"ftp://127.0.0.1/\" is not an http:// URL"))
        << LastMessage(pdf.h);
    EXPECT_EQ(pdfAddDocTimeStampA(pdf.h, nullptr), 0);
    // The two refusals above leave the document usable: this third attempt on the same handle
    // still reaches the authority, whose HTTP status then appears in the message.
    tsa_->Answer(TsaAnswer::Status500);
    EXPECT_EQ(pdfAddDocTimeStampA(pdf.h, tsa_->Url().c_str()), 0);
    EXPECT_TRUE(Contains(LastMessage(pdf.h), "status 500")) << LastMessage(pdf.h);
}

}  // namespace
