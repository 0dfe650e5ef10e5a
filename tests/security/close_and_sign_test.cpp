// Signing at close through the exports, judged by independent tools: pdfsig
// validates the files, `openssl cms -verify` checks the signature over the
// byte ranges with only the root trusted, qpdf checks the structure.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_fixtures.h"
#include "support/signed_file.h"
#include "zorva.h"

namespace {

using testsupport::CmsVerify;
using testsupport::Contains;
using testsupport::InspectSignedFile;
using testsupport::LastMessage;
using testsupport::PdfHandle;
using testsupport::Pdfsig;
using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::SignedParts;
using testsupport::Start;
using testsupport::WriteFile;

// Gives the tests dir_, the directory their output goes to, and P(), which turns a key file name
// such as modern.p12 into the path passed to the exports.
class CloseAndSign : public testsupport::SigningSuite {};

// One page is the least that a signing close accepts: RefusalsWriteNothingAndSayWhy shows a
// document without pages being turned down.
void MakeDocument(PdfHandle& pdf) { testsupport::OnePageDocument(pdf.h, "Signed at close"); }

TEST_F(CloseAndSign, FullSaveIsValidForEveryIdentityForm) {
    const struct {
        const char* p12;
        std::string password;
        // With root.pem the signature itself has to carry whatever certificates link the signer to
        // the root. The nochain.p12 row hands the verifier chain.pem instead.
        const char* ca;  // what a verifier needs besides the file
    } cases[] = {
        {"modern.p12", "secret", "root.pem"},
        {"legacy.p12", "secret", "root.pem"},
        {"latin1.p12", "\xE9t\xE9", "root.pem"},  // Latin-1 bytes of the UTF-8 password
        {"nochain.p12", "secret", "chain.pem"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.p12);
        const std::string out = dir_.Path(std::string("signed-") + c.p12 + ".pdf");
        PdfHandle pdf(Start::kDocument, out);
        MakeDocument(pdf);
        // These exports answer -1 for success and 0 for refusal, so a plain truth test reads
        // correctly but a comparison with 1 would not.
        ASSERT_EQ(
            pdfCloseAndSignFile(pdf.h, P(c.p12).c_str(), c.password.c_str(), "Approved (final)", "Basel"), -1)
            << LastMessage(pdf.h);

        const std::string sig = Pdfsig(out);
        EXPECT_TRUE(Contains(sig, "Signature is Valid.")) << sig;
        // pdfsig prints this only when the byte ranges reach the end of the file, leaving out just
        // the signature value. A valid signature over part of the file would pass the check above
        // and stop here.
        EXPECT_TRUE(Contains(sig, "Total document signed")) << sig;
        EXPECT_TRUE(Contains(sig, "Zorva Test Signer")) << sig;
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;

        const SignedParts parts = InspectSignedFile(ReadFile(out));
        ASSERT_TRUE(parts.ok);
        // Has to run before the openssl print below, which reads sig.der from dir_; this is the
        // call that is handed that directory.
        const auto v = CmsVerify(dir_, parts, P(c.ca));
        EXPECT_EQ(v.status, 0) << v.output;
        const auto printed =
            RunTool({"openssl", "cms", "-cmsout", "-print", "-inform", "DER", "-in", dir_.Path("sig.der")});
        EXPECT_TRUE(Contains(printed.output, "sha256"));
        EXPECT_TRUE(Contains(printed.output, "signingTime"));
        // The signed attributes should hold the digest and the signing time but no list of S/MIME
        // ciphers. The outside signature in DeferredSignatureMadeOutside is made with -nosmimecap
        // to the same effect.
        EXPECT_FALSE(Contains(printed.output, "SMIMECapabilities"));
    }
}

// The entries as qpdf reads them, and the document closed and reusable.
TEST_F(CloseAndSign, SignatureDictionaryCarriesReasonLocationAndTime) {
    const std::string out = dir_.Path("entries.pdf");
    PdfHandle pdf(Start::kDocument, out);
    MakeDocument(pdf);
    ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "Approved (final)", "Basel"), -1)
        << LastMessage(pdf.h);
    // Only qpdf's exit status counts here. The entries are then searched for in the raw bytes, so
    // the signature dictionary must be written as plain text and not packed into a compressed
    // stream.
    const auto json = RunTool({"qpdf", "--json", "--json-key=acroform", out});
    ASSERT_EQ(json.status, 0) << json.output;
    const std::string file = ReadFile(out);
    // Parentheses delimit a PDF literal string, so those inside the reason must come out with a
    // backslash before them.
    EXPECT_TRUE(Contains(file, "/Reason (Approved \\(final\\))"));
    EXPECT_TRUE(Contains(file, "/Location (Basel)"));
    // The time is UTC with a full year, 14 digits and a Z, such as D:20260101120000Z. The pattern
    // fixes the century at 20 and leaves the other 12 digits open.
    EXPECT_TRUE(std::regex_search(file, std::regex(R"(/M \(D:20\d{12}Z\))")));
    EXPECT_TRUE(Contains(file, "/SubFilter /adbe.pkcs7.detached"));
    // Closed: a second signing finds no document.
    EXPECT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "", ""), 0);
}

// Each row must fail with 0, leave a message on the handle and keep the earlier content of the
// output file. The handle must also remain usable, which the plain close at the end of the loop
// shows.
TEST_F(CloseAndSign, RefusalsWriteNothingAndSayWhy) {
    const std::string existing = dir_.Path("existing.pdf");
    const struct {
        const char* name;
        std::string p12;
        std::string password;
        std::string out;  // "" for no output file
        // Compared as a substring, because some rows give only the tail of a message.
        const char* message;
    } cases[] = {
        {"wrong password", P("modern.p12"), "wrong", existing, "CloseAndSignFile: wrong PKCS#12 password"},
        {"certificates only", P("certsonly.p12"), "secret", existing,
         "CloseAndSignFile: no signing identity in the PKCS#12 file"},
        {"not PKCS#12", P("leaf.pem"), "secret", existing, "is not a PKCS#12 file"},
        {"missing", dir_.Path("missing.p12"), "secret", existing, "No such file or directory"},
        {"no output file", P("modern.p12"), "secret", "", "CloseAndSignFile: no output file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each row, since the successful plain close at the end of the previous
        // row has replaced the content with a real PDF.
        WriteFile(existing, "old bytes");
        PdfHandle pdf(Start::kDocument, c.out);
        MakeDocument(pdf);
        EXPECT_EQ(pdfCloseAndSignFile(pdf.h, c.p12.c_str(), c.password.c_str(), "r", "l"), 0);
        EXPECT_TRUE(Contains(LastMessage(pdf.h), c.message)) << LastMessage(pdf.h);
        // Covers more than the failed signing: starting a document with this output name and
        // drawing its page must not touch the file either.
        EXPECT_EQ(ReadFile(existing), "old bytes");
        // The document stays open: a plain close still works.
        if (!c.out.empty()) {
            // Skipped for the row without an output name, which has no file to close into.
            EXPECT_EQ(pdfCloseFile(pdf.h), -1) << LastMessage(pdf.h);
        }
    }
    // A mangled PKCS#12 file: cut short.
    const std::string whole = ReadFile(P("modern.p12"));
    // Half the file leaves the outer length claiming more bytes than are present, so the parser
    // has to stop on truncated input instead of on a password.
    WriteFile(dir_.Path("cut.p12"), whole.substr(0, whole.size() / 2));
    PdfHandle pdf(Start::kDocument, existing);
    MakeDocument(pdf);
    // Here the bytes are put in place after the document was started, so only the signing call
    // itself could change them.
    WriteFile(existing, "old bytes");
    EXPECT_EQ(pdfCloseAndSignFile(pdf.h, dir_.Path("cut.p12").c_str(), "secret", "", ""), 0);
    // Any message will do for a truncated file; the test just insists that the failure is not
    // silent.
    EXPECT_FALSE(LastMessage(pdf.h).empty());
    EXPECT_EQ(ReadFile(existing), "old bytes");
    // A document without pages has no place for a field.
    PdfHandle empty(Start::kDocument, dir_.Path("empty.pdf"));
    EXPECT_EQ(pdfCloseAndSignFile(empty.h, P("modern.p12").c_str(), "secret", "", ""), 0);
    EXPECT_EQ(LastMessage(empty.h), "CloseAndSignFile: the document has no page for a signature field");
}

TEST_F(CloseAndSign, EncryptedFileKeepsItsSignaturePlain) {
    const std::string out = dir_.Path("encrypted.pdf");
    PdfHandle pdf(Start::kDocument, out);
    MakeDocument(pdf);
    // The first two strings are the open and the owner password. The later "secret" belongs to the
    // PKCS#12 file and has nothing to do with opening the PDF.
    ASSERT_EQ(pdfCloseAndSignFileEx(pdf.h, "open", "owner", ZORVA_KEYLEN_AES_256, 0, P("modern.p12").c_str(),
                                    "secret", "Encrypted reason", "Here"),
              -1)
        << LastMessage(pdf.h);
    // The file cannot be read without its open password, so qpdf is run directly with --password
    // and its success line is looked for by hand.
    const auto check = RunTool({"qpdf", "--check", "--password=open", out});
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_TRUE(Contains(check.output, "No syntax or stream encoding errors found")) << check.output;
    const std::string file = ReadFile(out);
    EXPECT_TRUE(Contains(file, "/Encrypt"));
    // The reason is stored encrypted; the signature is found and valid as it stands.
    EXPECT_FALSE(Contains(file, "Encrypted reason"));
    // No password is given here. That works because the signature value is exempt from PDF
    // encryption and because the byte ranges are hashed as they stand in the file, that is, after
    // the other strings were encrypted.
    const SignedParts parts = InspectSignedFile(file);
    ASSERT_TRUE(parts.ok);
    const auto v = CmsVerify(dir_, parts, P("root.pem"));
    EXPECT_EQ(v.status, 0) << v.output;
    // Refused before anything is written: a key length code above 5.
    PdfHandle bad(Start::kDocument, dir_.Path("bad-key.pdf"));
    MakeDocument(bad);
    // Code 9 is out of range. The message starts with the Ex name, so callers can tell which of
    // the exports refused.
    EXPECT_EQ(pdfCloseAndSignFileEx(bad.h, "open", "", 9, 0, P("modern.p12").c_str(), "secret", "", ""), 0);
    EXPECT_EQ(LastMessage(bad.h), "CloseAndSignFileEx: Invalid key length code!");
}

// Builds a record whose unset bytes are all 0xAB, so a test can tell which fields the call wrote.
// The four text pointers must be set explicitly, since leftover 0xAB bytes would be taken for
// addresses.
TDeferredSignParams Params(const char* reason) {
    TDeferredSignParams p;
    std::memset(&p, 0xAB, sizeof p);
    p.StructSize = sizeof p;
    p.ReasonA = reason;
    p.ReasonW = nullptr;
    p.LocationA = nullptr;
    p.LocationW = nullptr;
    return p;
}

// Walks through the two-step road: pdfCloseAndSignFileExt prepares the file, the host signs the
// bytes from pdfGetBuffer, and pdfFinishSignature puts the result in and writes the file. The
// state goes from NONE to PREPARED to FINISHED, and the calls are also tried too early, with bad
// sizes and out of range.
TEST_F(CloseAndSign, DeferredSignatureMadeOutside) {
    const std::string out = dir_.Path("deferred.pdf");
    PdfHandle pdf(Start::kDocument, out);
    MakeDocument(pdf);
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_NONE);
    // Before anything is prepared there are no ranges, and -1 says so; 0 would not do, as it is
    // the genuine value of the first entry.
    EXPECT_EQ(pdfGetSignProcessByteRange(pdf.h, nullptr, 0), -1);
    EXPECT_EQ(pdfFinishSignature(pdf.h, reinterpret_cast<const uint8_t*>("x"), 1), 0);

    // A record of the wrong size is not touched.
    for (uint32_t size : {167u, 169u}) {
        TDeferredSignParams p = Params("r");
        p.StructSize = size;
        // Taken after the wrong size is set, so the comparison covers the whole record, 0xAB
        // filling included, and a single written byte would show.
        const TDeferredSignParams before = p;
        EXPECT_EQ(pdfCloseAndSignFileExt(pdf.h, &p), 0);
        EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
    }
    // W text only: units above 0xFF keep their low byte ("\u0141" gives 0x41).
    const uint16_t location[] = {'Z', 0x0141, 0};
    TDeferredSignParams p = Params("Host signs");
    // LocationA stays null from Params, so the wide text is the one used. The low bytes 0x5A and
    // 0x41 are "ZA", which the finished file is checked for below.
    p.LocationW = location;
    ASSERT_EQ(pdfCloseAndSignFileExt(pdf.h, &p), -1) << LastMessage(pdf.h);
    // These four fields went in as 0xAB bytes, so finding null or zero proves that the call
    // cleared them.
    EXPECT_EQ(p.cleared16, nullptr);
    EXPECT_EQ(p.cleared24, 0u);
    EXPECT_EQ(p.cleared32, nullptr);
    EXPECT_EQ(p.cleared40, 0u);
    EXPECT_EQ(p.reserved28, 0xABABABABu);  // nothing else written
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_PREPARED);

    int32_t range[4];
    // The four entries are offset, length, offset, length: the part before the signature value and
    // the part after it. Only indexes 0 to 3 exist, and 4 and -1 both answer -1.
    for (int i = 0; i < 4; ++i) range[i] = pdfGetSignProcessByteRange(pdf.h, nullptr, i);
    EXPECT_EQ(range[0], 0);
    EXPECT_EQ(pdfGetSignProcessByteRange(pdf.h, nullptr, 4), -1);
    EXPECT_EQ(pdfGetSignProcessByteRange(pdf.h, nullptr, -1), -1);
    uint32_t size = 0;
    const uint8_t* buffer = pdfGetBuffer(pdf.h, &size);
    ASSERT_NE(buffer, nullptr);
    // The buffer joins the two covered parts and leaves out the gap between them. With lengths of
    // 1000 and 200 it would hold 1200 bytes, less than the finished file.
    EXPECT_EQ(size, static_cast<uint32_t>(range[1] + range[3]));
    const std::string covered(reinterpret_cast<const char*>(buffer), size);
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    EXPECT_EQ(covered.rfind("%PDF-", 0), 0u);

    // The host signs outside.
    WriteFile(dir_.Path("tosign.bin"), covered);
    // The output is detached by default, matching the adbe.pkcs7.detached form. Without -binary
    // openssl would rewrite line endings before hashing, and the digest would no longer fit the
    // PDF.
    const auto sign = RunTool({"openssl", "cms", "-sign", "-binary", "-outform", "DER", "-nosmimecap", "-md",
                               "sha256", "-in", dir_.Path("tosign.bin"), "-signer", P("leaf.pem"), "-inkey",
                               P("leaf.key"), "-certfile", P("chain.pem"), "-out", dir_.Path("host.der")});
    ASSERT_EQ(sign.status, 0) << sign.output;
    const std::string der = ReadFile(dir_.Path("host.der"));

    // Too large for the room: refused, still armed, nothing written.
    const std::string oversized(8193, '\x30');
    EXPECT_EQ(pdfFinishSignature(pdf.h, reinterpret_cast<const uint8_t*>(oversized.data()), 8193), 0);
    EXPECT_EQ(LastMessage(pdf.h),
              "FinishSignature: the signature of 8193 bytes is larger than the reserved 8192 bytes");
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_PREPARED);
    // The prepared document has not reached the disk yet: the output file comes into being only
    // when the signature is finished.
    EXPECT_NE(RunTool({"test", "-e", out}).status, 0);

    // The same handle accepts the right signature straight after the oversized one, without
    // preparing again.
    ASSERT_EQ(pdfFinishSignature(pdf.h, reinterpret_cast<const uint8_t*>(der.data()),
                                 static_cast<uint32_t>(der.size())),
              -1)
        << LastMessage(pdf.h);
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_FINISHED);
    EXPECT_EQ(pdfGetSignProcessByteRange(pdf.h, nullptr, 1), range[1]);  // still readable
    const std::string sig = Pdfsig(out);
    EXPECT_TRUE(Contains(sig, "Signature is Valid.")) << sig;
    EXPECT_TRUE(Contains(sig, "Total document signed")) << sig;
    const std::string file = ReadFile(out);
    EXPECT_TRUE(Contains(file, "/Reason (Host signs)"));
    EXPECT_TRUE(Contains(file, "/Location (ZA)"));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    // The outcome stays readable on the handle after a new document starts.
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, ""), -1);
    EXPECT_EQ(pdfGetSignProcessResult(pdf.h), ZORVA_SIGN_PROCESS_FINISHED);
}

// A new document on the handle of a signed one carries no trace of it;
// with two signature fields the first is signed and the second stays empty.
TEST_F(CloseAndSign, SigningStateDoesNotOutliveItsDocument) {
    const std::string first = dir_.Path("first.pdf");
    PdfHandle pdf(Start::kDocument, first);
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    // Creation order matters: both fields are empty and unsigned, and signing takes the one made
    // first. They are created between pdfAppend and pdfEndPage, while the page is open.
    ASSERT_NE(pdfCreateSigField(pdf.h, "First", 50, 50, 200, 50), 0u);
    ASSERT_NE(pdfCreateSigField(pdf.h, "Second", 50, 150, 200, 50), 0u);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "", ""), -1)
        << LastMessage(pdf.h);
    const std::string sig = Pdfsig(first);
    EXPECT_TRUE(Contains(sig, "Signature is Valid.")) << sig;
    // The first field holds the signature; the second stays an empty field.
    const size_t signedAt = sig.find("Signature Field Name: First");
    const size_t emptyAt = sig.find("Signature Field Name: Second");
    ASSERT_NE(signedAt, std::string::npos) << sig;
    ASSERT_NE(emptyAt, std::string::npos) << sig;
    // Splits the report at the two field names, so "Signature is Valid." must stand under First
    // and "not signed" under Second. This relies on pdfsig listing First before Second.
    EXPECT_TRUE(Contains(sig.substr(signedAt, emptyAt - signedAt), "Signature is Valid.")) << sig;
    EXPECT_TRUE(Contains(sig.substr(emptyAt), "not signed")) << sig;

    const std::string plain = dir_.Path("plain.pdf");
    // Reuses the handle that has just signed. If the byte range or the chosen field were kept on
    // the handle, the plain close below would write them into this file.
    ASSERT_EQ(pdfCreateNewPDFA(pdf.h, plain.c_str()), -1);
    MakeDocument(pdf);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1) << LastMessage(pdf.h);
    const std::string file = ReadFile(plain);
    EXPECT_FALSE(Contains(file, "/ByteRange"));
    EXPECT_FALSE(Contains(file, "/SigFlags"));
    // The widest of the three searches: it also matches /SigFlags and catches a leftover signature
    // field or signature dictionary.
    EXPECT_FALSE(Contains(file, "/Sig"));
}

// The expected answers are 2 when the signature covers the whole import file, 0 when bytes follow
// what it covers, and -1 when there is no import file or no handle.
TEST_F(CloseAndSign, CoverageOfTheImportFilesSignature) {
    const std::string signedFile = dir_.Path("ours.pdf");
    {
        PdfHandle pdf(Start::kDocument, signedFile);
        MakeDocument(pdf);
        ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "", ""), -1)
            << LastMessage(pdf.h);
    }
    const std::string extended = dir_.Path("extended.pdf");
    // The appended line is only a PDF comment, and the signed bytes stay the same. What changes is
    // the coverage: the ranges now end before the file does.
    WriteFile(extended, ReadFile(signedFile) + "% appended after the signature\n");
    struct Case {
        std::string file;
        int32_t expected;
    };
    std::vector<Case> cases = {{signedFile, 2}, {extended, 0}};
    testsupport::CorpusRows corpusRows;
    const std::string corpus = testsupport::CorpusPath("qpdf/digitally-signed.pdf");
    if (corpusRows.Has({"qpdf/digitally-signed.pdf"})) cases.push_back({corpus, 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        PdfHandle pdf(Start::kDocument, "");
        // Unlike most exports used here, opening an import file reports success as 0.
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, c.file.c_str(), 0, nullptr), 0) << LastMessage(pdf.h);
        EXPECT_EQ(pdfVerifySignature(pdf.h), c.expected);
    }
    PdfHandle none(Start::kDocument, "");
    EXPECT_EQ(pdfVerifySignature(none.h), -1);
    EXPECT_EQ(pdfVerifySignature(nullptr), -1);
    // Comes last, so the rows that need no corpus file have already run.
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

// A base of our own: one page with a text field "Name", with a classic
// cross-reference section or, packed in object streams, an xref stream.
void WriteBase(const std::string& path, bool xrefStream) {
    PdfHandle pdf(Start::kDocument, path);
    // Decides which kind of cross-reference the base gets, and with it the kind an appended update
    // has to use.
    pdfSetUseObjectStreams(pdf.h, xrefStream ? 1 : 0);
    // A failing ASSERT in a helper leaves only the helper. The test goes on, so a broken base also
    // shows up as later failures in the caller.
    ASSERT_EQ(pdfAppend(pdf.h), -1);
    pdfSetFontA(pdf.h, "Helvetica", 0, 0, 12);
    pdfWriteTextA(pdf.h, "Base page", 72, 700);
    ASSERT_GT(pdfCreateTextField(pdf.h, "Name", 0, 0, 0, 72, 600, 200, 20), 0);
    ASSERT_EQ(pdfEndPage(pdf.h), -1);
    ASSERT_EQ(pdfCloseFile(pdf.h), -1) << LastMessage(pdf.h);
}

// The base as an editable copy, to be signed by an update appended to it.
void OpenCopy(PdfHandle& pdf, const std::string& base, const char* password = nullptr) {
    // Set before the import, which it governs. The tests need this mode for the copy to count as
    // the base itself, so that signing can append to it.
    pdfSetImportFlags2(pdf.h, ZORVA_IMPORT2_PAGE_MODE);
    // The fourth argument goes with the third: 1 when a password is given, 0 when there is none.
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, base.c_str(), password ? 1 : 0, password), 0) << LastMessage(pdf.h);
    ASSERT_GT(pdfImportPDFFile(pdf.h), 0) << LastMessage(pdf.h);
}

// The /Size of the file's last trailer or xref stream, as qpdf reads it.
long long TrailerSize(const std::string& path) {
    // The output is kept in a named variable because the match results point into it; searching a
    // temporary would leave them dangling. The result is -1 if no /Size is found.
    const auto shown = RunTool({"qpdf", "--show-object=trailer", path});
    std::smatch m;
    if (!std::regex_search(shown.output, m, std::regex(R"(/Size (\d+))"))) return -1;
    return std::stoll(m[1].str());
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    // Moves on by one character after each hit, so overlapping matches count: "aa" is found twice
    // in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(CloseAndSign, IncrementalSignatureKeepsEveryByteOfTheBase) {
    const std::string classic = dir_.Path("base-classic.pdf"), packed = dir_.Path("base-packed.pdf");
    WriteBase(classic, false);
    WriteBase(packed, true);
    struct Case {
        std::string base;
        bool xrefStream;
        // The corpus file brings one signature of its own, so it is expected to show two, and the
        // older one must stay valid too.
        int signatures;  // after signing
    };
    std::vector<Case> cases = {{classic, false, 1}, {packed, true, 1}};
    testsupport::CorpusRows corpusRows;
    const std::string corpus = testsupport::CorpusPath("qpdf/digitally-signed.pdf");
    if (corpusRows.Has({"qpdf/digitally-signed.pdf"})) cases.push_back({corpus, true, 2});
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.base);
        const std::string out = dir_.Path("incremental-" + std::to_string(i) + ".pdf");
        const std::string base = ReadFile(c.base);
        {
            PdfHandle pdf(Start::kDocument, out);
            OpenCopy(pdf, c.base);
            ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "Appended", "Here"), -1)
                << LastMessage(pdf.h);
        }
        const std::string file = ReadFile(out);
        ASSERT_GT(file.size(), base.size());
        // The signed file must begin with the complete base. Everything behind that point is the
        // update, which is cut off and examined next.
        EXPECT_EQ(file.compare(0, base.size(), base), 0) << "the base's bytes changed";
        const std::string update = file.substr(base.size());
        // The update must use the same kind of cross-reference as its base, so exactly one of this
        // check and the next finds its marker. Both spellings of the stream type are accepted.
        EXPECT_EQ(Contains(update, "/Type /XRef") || Contains(update, "/Type/XRef"), c.xrefStream) << update;
        // The newline before xref matters, since "startxref" ends every update and would match a
        // bare "xref". The second half covers an update that opens with the table itself.
        EXPECT_EQ(Contains(update, "\nxref\n") || update.rfind("xref\n", 0) == 0, !c.xrefStream) << update;

        const std::string sig = Pdfsig(out);
        EXPECT_EQ(Count(sig, "Signature is Valid."), c.signatures) << sig;
        EXPECT_TRUE(Contains(sig, "Total document signed")) << sig;
        // An automatically named field takes its number from the base's /Size, the first object
        // number not yet in use. A base with /Size 12 gives Signature12.
        EXPECT_TRUE(Contains(sig, "Signature Field Name: Signature" + std::to_string(TrailerSize(c.base)))) << sig;
        std::string report;
        EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
        const SignedParts parts = InspectSignedFile(file);
        ASSERT_TRUE(parts.ok);
        const auto v = CmsVerify(dir_, parts, P("root.pem"));
        EXPECT_EQ(v.status, 0) << v.output;
    }
    ZORVA_SKIP_CORPUS_ROWS(corpusRows);
}

// A field given a rectangle shows who signed; a name beyond WinAnsi keeps
// its place as "?". A field filled before signing carries its value.
TEST_F(CloseAndSign, IncrementalSignatureShowsTheSignerAndFilledFields) {
    const std::string base = dir_.Path("base.pdf"), out = dir_.Path("visible.pdf");
    WriteBase(base, false);
    {
        PdfHandle pdf(Start::kDocument, out);
        OpenCopy(pdf, base);
        const uint32_t name = pdfFindFieldA(pdf.h, "Name");
        ASSERT_NE(name, 0u);
        ASSERT_EQ(pdfSetTextFieldValueExA(pdf.h, name, "Ada Lovelace"), -1) << LastMessage(pdf.h);
        // The page has to be reopened to place the field on it, and closed again before signing.
        ASSERT_EQ(pdfEditPage(pdf.h, 1), -1) << LastMessage(pdf.h);
        ASSERT_NE(pdfCreateSigField(pdf.h, "Visible", 100, 100, 200, 50), 0u) << LastMessage(pdf.h);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("unicode.p12").c_str(), "secret", "Checked", ""), -1)
            << LastMessage(pdf.h);
    }
    const std::string file = ReadFile(out);
    EXPECT_EQ(file.compare(0, ReadFile(base).size(), ReadFile(base)), 0);
    const std::string sig = Pdfsig(out);
    EXPECT_TRUE(Contains(sig, "Signature is Valid.")) << sig;
    EXPECT_TRUE(Contains(sig, "Total document signed")) << sig;
    // Reads the text drawn on the page, so the signer's name, the reason and the filled field must
    // all be visible, not merely stored.
    const auto text = RunTool({"pdftotext", "-layout", out, "-"});
    EXPECT_TRUE(Contains(text.output, "Digitally signed by:")) << text.output;
    // The \xC3\xB3 is the UTF-8 form of a letter WinAnsi does have, so it survives between two
    // question marks. The literal is split there because the "d" would otherwise be read as part
    // of the hex escape.
    EXPECT_TRUE(Contains(text.output, "Zorva ?\xC3\xB3" "d? Signer")) << text.output;
    EXPECT_TRUE(Contains(text.output, "Reason: Checked")) << text.output;
    EXPECT_TRUE(Contains(text.output, "Ada Lovelace")) << text.output;
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
}

// Two outcomes are kept apart: a change that an update cannot hold is refused outright, while a
// base that cannot be appended to is signed through a full save.
TEST_F(CloseAndSign, IncrementalRoadRefusesOtherChangesAndFallsBackWhereItCannotAppend) {
    const std::string base = dir_.Path("base.pdf");
    WriteBase(base, false);
    {
        // A page added: an update could not carry it without rewriting the page tree.
        const std::string out = dir_.Path("added-page.pdf");
        PdfHandle pdf(Start::kDocument, out);
        OpenCopy(pdf, base);
        ASSERT_EQ(pdfAppend(pdf.h), -1);
        ASSERT_EQ(pdfEndPage(pdf.h), -1);
        EXPECT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "", ""), 0);
        EXPECT_EQ(LastMessage(pdf.h),
                  "CloseAndSignFile: the document has changes an incremental signature cannot carry");
        // The refusal must not leave a file behind, not even a partial one.
        EXPECT_NE(RunTool({"test", "-e", out}).status, 0);
    }
    // An encrypted base and a repaired one: a full save, valid and whole.
    const std::string encrypted = dir_.Path("encrypted-base.pdf");
    {
        PdfHandle pdf(Start::kDocument, encrypted);
        MakeDocument(pdf);
        // The open password is empty, so OpenCopy can read this base without one although the file
        // is encrypted.
        ASSERT_EQ(pdfCloseFileEx(pdf.h, "", "owner", ZORVA_KEYLEN_AES_128, 0), -1) << LastMessage(pdf.h);
    }
    const std::string repaired = dir_.Path("repaired-base.pdf");
    std::string broken = ReadFile(base);
    const size_t at = broken.rfind("startxref");
    ASSERT_NE(at, std::string::npos);
    // Keeps the body and replaces only the last pointer, so no cross-reference section is found at
    // the stated offset and the reader has to rebuild the table.
    broken = broken.substr(0, at) + "startxref\n999999\n%%EOF\n";
    WriteFile(repaired, broken);
    for (const std::string& b : {encrypted, repaired}) {
        SCOPED_TRACE(b);
        const std::string out = b + ".signed.pdf";
        {
            PdfHandle pdf(Start::kDocument, out);
            OpenCopy(pdf, b);
            ASSERT_EQ(pdfCloseAndSignFile(pdf.h, P("modern.p12").c_str(), "secret", "", ""), -1)
                << LastMessage(pdf.h);
        }
        const std::string file = ReadFile(out);
        const std::string baseBytes = ReadFile(b);
        // True only if the output is not the base with something added at its end, which shows
        // that the full save was taken.
        EXPECT_TRUE(file.size() < baseBytes.size() || file.compare(0, baseBytes.size(), baseBytes) != 0);
        const std::string sig = Pdfsig(out);
        EXPECT_EQ(Count(sig, "Signature is Valid."), 1) << sig;
        // A full save numbers the field from 1 and not from the base's /Size, unlike the
        // incremental road.
        EXPECT_TRUE(Contains(sig, "Signature Field Name: Signature1")) << sig;
    }
}

}  // namespace
