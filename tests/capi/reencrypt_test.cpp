// Writing the import file anew: decrypted, or encrypted with new passwords.
// Independent readers judge the files: qpdf checks them and says how they
// are encrypted, pdftotext reads the text of every page back.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/doc_fixture.h"
#include "support/handle_checks.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

// The page count doubles as the expected return value: a successful pdfDecryptPDF or
// pdfReEncryptPDF answers the number of pages written, so the tests compare its result with
// kPages.
const int kPages = 3;

// Pages with their number as text, AES-128 with the user password "user".
std::string WriteEncryptedSource(const std::string& path) {
    // The handle is local, so it is gone when the function returns and the tests work with the
    // finished file on disk alone.
    testsupport::PdfHandle src(testsupport::Start::kDocument, path);
    for (int i = 1; i <= kPages; ++i) {
        EXPECT_NE(pdfAppend(src.h), 0);
        EXPECT_GT(pdfSetFontA(src.h, "Helvetica", 0, 0, 24), 0);
        // Each page carries its own number, "Source page 1" to "Source page 3", so a lost, doubled
        // or swapped page shows when the text is read back.
        EXPECT_NE(pdfWriteTextA(src.h, ("Source page " + std::to_string(i)).c_str(), 50, 400), 0);
        EXPECT_NE(pdfEndPage(src.h), 0);
    }
    // The order is user password, owner password, then the encryption kind. Kind 3 is the one that
    // a later case passes to pdfReEncryptPDFA and that qpdf then shows as "R = 4". Success is -1
    // here, not a count.
    EXPECT_EQ(pdfCloseFileEx(src.h, "user", "owner", 3, 0), -1);
    return path;
}

// qpdf --show-encryption with the password (empty: none).
std::string Encryption(const std::string& path, const std::string& password) {
    // Building an argument vector keeps paths and passwords as separate arguments, and the file
    // name has to follow the options.
    std::vector<std::string> argv = {"qpdf", "--show-encryption"};
    if (!password.empty()) argv.push_back("--password=" + password);
    argv.push_back(path);
    // The exit status is dropped. If qpdf cannot open the file, its output lacks the text the
    // caller searches for, and the caller's expectation fails.
    return testsupport::RunTool(argv).output;
}

// Runs pdftotext once per page with the first and last page set to the same number. Reading the
// whole file at once would find the three texts in any order; this way page 2 must itself hold
// "Source page 2".
void ExpectPagesText(const std::string& path, const std::string& password) {
    for (int i = 1; i <= kPages; ++i) {
        std::vector<std::string> argv = {"pdftotext", "-f", std::to_string(i), "-l", std::to_string(i)};
        // The password goes in as the user password, and the option is left out for files that
        // should open without one.
        if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
        // The dash sends the text to standard output, where RunTool can collect it; without it
        // pdftotext would write a text file instead.
        argv.insert(argv.end(), {path, "-"});
        const testsupport::ToolResult r = testsupport::RunTool(argv);
        EXPECT_NE(r.output.find("Source page " + std::to_string(i)), std::string::npos) << r.output;
    }
}

// The password is needed twice, once to open the import file and once as an argument of the
// decrypting call. Three separate facts are then checked: the file is well formed, it has no
// encryption, and its pages are in order.
TEST(ReEncrypt, DecryptingWritesEveryPageUnencrypted) {
    testsupport::TempDir dir;
    const std::string enc = WriteEncryptedSource(dir.Path("enc.pdf"));
    const std::string out = dir.Path("plain.pdf");
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, enc.c_str(), 0, "user"), 0);
    EXPECT_EQ(pdfDecryptPDFA(pdf.h, out.c_str(), 0, "user"), kPages);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(out, &report)) << report;
    EXPECT_NE(Encryption(out, "").find("File is not encrypted"), std::string::npos);
    ExpectPagesText(out, "");
}

// Every case gets a fresh handle with the encrypted source already open, but the folder is shared,
// so each case needs an output name of its own.
TEST(ReEncrypt, ReEncryptingWritesEveryPageUnderTheNewPasswords) {
    testsupport::TempDir dir;
    const std::string enc = WriteEncryptedSource(dir.Path("enc.pdf"));
    const std::string base = dir.Path("");
    // A wide output name with a unit above 0xFF reaches the file of that name.
    std::vector<uint16_t> wide(base.begin(), base.end());
    // The unit 0x0416 becomes the UTF-8 bytes D0 96, which is why the case below expects
    // "\xD0\x96.pdf". The closing zero ends the name, as no length is passed. Copying the base
    // byte by byte into 16-bit units is right for ASCII folder names.
    for (uint16_t unit :
         {uint16_t(0x0416), uint16_t('.'), uint16_t('p'), uint16_t('d'), uint16_t('f'), uint16_t(0)})
        wide.push_back(unit);
    // The call writes the file and answers its page count; the path in out must name that same
    // file, since the loop reads the result from there.
    struct Case {
        std::string name;
        std::function<int32_t(void*)> call;
        std::string out;
        std::string revision;  // of the security handler, as qpdf shows it
    };
    // The lambdas capture base, wide and enc by reference, so these must outlive the loop that
    // runs them. The kinds map to what qpdf prints: 4 gives "R = 6", 1 gives "R = 3" and 3 gives
    // "R = 4".
    const std::vector<Case> cases = {
        {"AES-256",
         [&](void* p) {
             return pdfReEncryptPDFA(p, (base + "aes256.pdf").c_str(), 0, "user", "new", "newowner", 4, 0);
         },
         base + "aes256.pdf", "R = 6"},
        {"RC4 128-bit, wide name",
         [&](void* p) { return pdfReEncryptPDFW(p, wide.data(), 0, "owner", "new", "newowner", 1, 0); },
         base + "\xD0\x96.pdf", "R = 3"},
        // An import file opened by a UTF-16 name is opened again by it: its
        // 8-bit form names no file.
        {"import file of a wide name",
         [&](void* p) {
             std::vector<uint16_t> source(base.begin(), base.end());
             for (uint16_t unit :
                  {uint16_t(0x0436), uint16_t('.'), uint16_t('p'), uint16_t('d'), uint16_t('f'), uint16_t(0)})
                 source.push_back(unit);
             // The unit 0x0436 is D0 B6 in UTF-8, so this copy is the file that the wide name
             // above refers to. It must exist before the import file is opened by that name.
             testsupport::WriteFile(base + "\xD0\xB6.pdf", testsupport::ReadFile(enc));
             // The loop has already opened the source by its 8-bit name; closing it makes the wide
             // name the one that the re-encryption has to use.
             pdfCloseImportFile(p);
             // EXPECT is used because ASSERT returns without a value, which does not compile in a
             // lambda that returns int32_t.
             EXPECT_EQ(pdfOpenImportFileW(p, source.data(), 0, "user"), 0);
             return pdfReEncryptPDFA(p, (base + "wide-source.pdf").c_str(), 0, "user", "new", "o", 3, 0);
         },
         base + "wide-source.pdf", "R = 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PdfHandle pdf;
        ASSERT_EQ(pdfOpenImportFileA(pdf.h, enc.c_str(), 0, "user"), 0);
        EXPECT_EQ(c.call(pdf.h), kPages);
        const testsupport::ToolResult check =
            testsupport::RunTool({"qpdf", "--check", "--password=new", c.out});
        EXPECT_EQ(check.status, 0) << check.output;
        // The exit status and the text are checked separately, so that a file qpdf merely warns
        // about fails as well.
        EXPECT_EQ(check.output.find("WARNING"), std::string::npos) << check.output;
        const std::string shown = Encryption(c.out, "new");
        EXPECT_NE(shown.find(c.revision), std::string::npos) << shown;
        // Opening without a password must fail; otherwise the checks above would also pass for a
        // file with an empty user password.
        EXPECT_NE(testsupport::RunTool({"qpdf", "--check", c.out}).status, 0) << "needs its new password";
        ExpectPagesText(c.out, "new");
    }
}

// Each call must answer 0 and log the exact reason. The message starts with the operation's name
// without the A or W suffix, and a password failure also names the import file.
TEST(ReEncrypt, RefusalsSayWhy) {
    testsupport::TempDir dir;
    const std::string enc = WriteEncryptedSource(dir.Path("enc.pdf"));
    const std::string bytes = testsupport::ReadFile(dir.Path("enc.pdf"));
    const std::string out = dir.Path("out.pdf");
    struct Case {
        std::string name;
        std::function<int32_t(void*)> call;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no import file",
         [&](void* p) { return pdfReEncryptPDFA(p, out.c_str(), 0, "user", "n", "o", 3, 0); },
         "ReEncryptPDF: No import file is open!"},
        {"opened from memory",
         [&](void* p) {
             pdfSetUseExactPwd(p, 0);
             // The empty user password does not open it: open a plain copy.
             const std::string plainPath = dir.Path("plain-src.pdf");
             {
                 // The inner block destroys this handle before the file is read, so the bytes
                 // loaded below are those of a closed, complete document.
                 testsupport::PdfHandle src(testsupport::Start::kDocument, plainPath);
                 pdfAppend(src.h);
                 pdfEndPage(src.h);
                 pdfCloseFile(src.h);
             }
             const std::string plain = testsupport::ReadFile(plainPath);
             // The string holding the bytes stays alive until the lambda returns, so it covers the
             // re-encryption call that follows.
             EXPECT_EQ(pdfOpenImportBuffer(p, plain.data(), static_cast<uint32_t>(plain.size())), 0);
             return pdfReEncryptPDFA(p, out.c_str(), 0, "", "n", "o", 3, 0);
         },
         "ReEncryptPDF: The import file was not opened from a file!"},
        {"wrong open password",
         [&](void* p) {
             EXPECT_EQ(pdfOpenImportFileA(p, enc.c_str(), 0, "user"), 0);
             return pdfReEncryptPDFA(p, out.c_str(), 0, "wrong", "n", "o", 3, 0);
         },
         "ReEncryptPDF: the password does not open " + enc + "!"},
        {"wrong password to decrypt",
         [&](void* p) {
             EXPECT_EQ(pdfOpenImportFileA(p, enc.c_str(), 0, "user"), 0);
             return pdfDecryptPDFA(p, out.c_str(), 0, "wrong");
         },
         "DecryptPDF: the password does not open " + enc + "!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::PdfHandle pdf;
        EXPECT_EQ(c.call(pdf.h), 0);
        EXPECT_EQ(testsupport::LastLogged(pdf.h).message, c.message);
        // A wrong password leaves the import file that was open as it was.
        if (c.name.rfind("wrong", 0) == 0) {
            // The answer -1 shows that there was still an import file to close.
            EXPECT_EQ(pdfCloseImportFileEx(pdf.h), -1);
        }
    }
}

// One handle does both steps, so new passwords set by the first call must not carry over into the
// file that the second one writes.
TEST(ReEncrypt, DecryptingAfterReEncryptingWritesInTheClear) {
    testsupport::TempDir dir;
    const std::string enc = WriteEncryptedSource(dir.Path("enc.pdf"));
    const std::string again = dir.Path("again.pdf"), plain = dir.Path("plain.pdf");
    testsupport::PdfHandle pdf;
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, enc.c_str(), 0, "user"), 0);
    ASSERT_EQ(pdfReEncryptPDFA(pdf.h, again.c_str(), 0, "user", "new", "newowner", 4, 0), kPages);
    // The result of the first step becomes the import file in place of the source, so from here on
    // "new" is the password that opens it.
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, again.c_str(), 0, "new"), 0);
    EXPECT_EQ(pdfDecryptPDFA(pdf.h, plain.c_str(), 0, "new"), kPages);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(plain, &report)) << report;
    EXPECT_NE(Encryption(plain, "").find("File is not encrypted"), std::string::npos)
        << Encryption(plain, "");
    ExpectPagesText(plain, "");
}

}  // namespace

namespace {

TEST(ReEncrypt, PasswordTestAnswersForTheOpenImportFile) {
    testsupport::TempDir dir;
    const std::string enc = WriteEncryptedSource(dir.Path("enc.pdf"));
    testsupport::PdfHandle pdf;
    // The answer 0 also stands for a wrong password, so the logged message is what tells the two
    // apart.
    EXPECT_EQ(pdfTestPassword(pdf.h, 0, "user"), 0);
    EXPECT_EQ(testsupport::LastLogged(pdf.h).message, "TestPassword: No import file is open!");
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, enc.c_str(), 0, "user"), 0);
    struct Case {
        int32_t type;
        const char* password;
        int32_t result;
    };
    // Type 0 tests the user password and type 1 the owner password; a match answers -1. A null
    // password counts as a mismatch and not as an error of its own.
    for (const Case& c : std::vector<Case>{
             {0, "user", -1}, {1, "owner", -1}, {0, "wrong", 0}, {1, "wrong", 0}, {0, nullptr, 0}}) {
        // A null pointer must not be appended to a std::string, hence the substitute text; the
        // last case is traced as "0(null)".
        SCOPED_TRACE(std::to_string(c.type) + (c.password ? c.password : "(null)"));
        EXPECT_EQ(pdfTestPassword(pdf.h, c.type, c.password), c.result);
    }
    // A file without encryption passes any password.
    testsupport::PdfHandle plain(testsupport::Start::kDocument, dir.Path("plain.pdf"));
    pdfAppend(plain.h);
    pdfEndPage(plain.h);
    // The file has to be finished before the other handle can import it, so a failure here stops
    // the test.
    ASSERT_EQ(pdfCloseFile(plain.h), -1);
    // Opening a second import file on the same handle moves the password test on to it; "anything"
    // would fail against the encrypted one.
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, dir.Path("plain.pdf").c_str(), 0, nullptr), 0);
    EXPECT_EQ(pdfTestPassword(pdf.h, 0, "anything"), -1);
}

}  // namespace
