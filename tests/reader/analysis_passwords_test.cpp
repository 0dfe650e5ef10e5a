// The analysis export opens encrypted files with the password it is given
// and says which password is missing or wrong, or what else keeps a file
// closed.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/oracle.h"
#include "zorva.h"

namespace {

// One page, written plainly and encrypted by qpdf with user and owner passwords.
std::string EncryptedOnePager(const testsupport::TempDir& dir) {
    const std::string plain = dir.Path("plain.pdf"), out = dir.Path("locked.pdf");
    std::string pdf = "%PDF-1.7\n";
    const char* bodies[] = {"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 100 100] >>",
                            "<< /Type /Page /Parent 2 0 R >>"};
    std::string rows;
    for (int i = 0; i < 3; ++i) {
        char row[24];
        // A cross-reference entry must be exactly 20 bytes: ten digits, a space, five digits, a
        // space, n, a space and a newline. The offset is taken before the object is appended; the
        // first one follows the 9-byte header, so its row starts with 0000000009.
        std::snprintf(row, sizeof row, "%010zu 00000 n \n", pdf.size());
        rows += row;
        pdf += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    // The table's own offset has to be saved before the table is appended, because startxref must
    // point to its first byte.
    const std::string at = std::to_string(pdf.size());
    pdf += "xref\n0 4\n0000000000 65535 f \n" + rows + "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" +
           at + "\n%%EOF\n";
    testsupport::WriteFile(plain, pdf);
    const testsupport::ToolResult r =
        testsupport::RunTool({"qpdf", "--encrypt", "user", "owner", "256", "--", plain, out});
    // An EXPECT is used because the fatal ASSERT macros need a function that returns void, and
    // this one returns the path.
    EXPECT_EQ(r.status, 0) << r.output;
    return out;
}

std::string Message(void* pdf) {
    // Building a std::string from a null pointer is undefined, so no message becomes an empty one
    // and shows up as a failed comparison.
    const char* m = pdfGetErrorMessage(pdf);
    return m ? m : "";
}

TEST(AnalysisPasswords, TheRightPasswordOpensAndAWrongOrMissingOneIsNamed) {
    testsupport::TempDir dir;
    const std::string path = EncryptedOnePager(dir);
    // qpdf supplies the expected page count independently of the library. Its output ends in a
    // newline, which is why the comparison below adds one: "1" becomes "1\n".
    const std::string pages = testsupport::RunTool({"qpdf", "--show-npages", "--password=user", path}).output;
    void* pdf = pdfNewPDF();
    struct Case {
        const char* password;
        std::string message;  // empty: the file opens
    };
    const std::vector<Case> cases = {
        {nullptr, "AnalyseFile: " + path + " needs a password!"},
        {"", "AnalyseFile: " + path + " needs a password!"},
        {"wrong", "AnalyseFile: the password does not open " + path + "!"},
        {"user", ""},
        {"owner", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password ? c.password : "null");
        for (bool wide : {false, true}) {
            // Refused cases leave entries behind, so without this the later count of 0 would fail
            // for the passwords that open the file.
            pdfClearErrorLog(pdf);
            int32_t id = 0;
            if (wide) {
                // Widening char by char gives correct UTF-16 only for ASCII, so the temporary path
                // must not hold other characters.
                const std::u16string p(path.begin(), path.end());
                // A null password cannot become a string, so an empty one takes its place here,
                // and the call below passes null again. That keeps the null and empty cases
                // distinct.
                const std::string pw = c.password ? c.password : "";
                const std::u16string w(pw.begin(), pw.end());
                id = pdfAnalyseFileW(pdf, reinterpret_cast<const uint16_t*>(p.c_str()),
                                     c.password ? reinterpret_cast<const uint16_t*>(w.c_str()) : nullptr);
            } else {
                id = pdfAnalyseFileA(pdf, path.c_str(), c.password);
            }
            if (c.message.empty()) {
                // ASSERT stops the test here, since the queries below need a valid id.
                ASSERT_GT(id, 0);
                EXPECT_EQ(std::string(pdfGetAnalysisInfoA(pdf, id, 1)) + "\n", pages);
                EXPECT_STREQ(pdfGetAnalysisInfoA(pdf, id, 4), "1");
                EXPECT_EQ(pdfGetErrLogMessageCount(pdf), 0);
            } else {
                EXPECT_EQ(id, 0);
                EXPECT_EQ(Message(pdf), c.message);
            }
        }
    }
    pdfDeletePDF(pdf);
}

// Files whose encryption no password undoes say so instead of asking for one.
TEST(AnalysisPasswords, EncryptionThatCannotBeReadIsNamed) {
    const std::string seeds = std::string(ZORVA_SOURCE_DIR) + "/fuzz/reader/";
    struct Case {
        const char* file;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"encrypt-not-a-dictionary.pdf", " has a damaged encryption dictionary!"},
        {"encrypt-short-u.pdf", " has a damaged encryption dictionary!"},
        {"encrypt-other-handler.pdf", " is encrypted by a security handler other than the standard one!"},
        {"encrypt-v4-aesv3.pdf", " is encrypted by a method the standard security handler does not offer!"},
    };
    void* pdf = pdfNewPDF();
    for (const Case& c : cases) {
        const std::string path = seeds + c.file;
        pdfClearErrorLog(pdf);
        // A password is supplied so that the refusal cannot be put down to a missing one; the
        // message must name the encryption itself.
        EXPECT_EQ(pdfAnalyseFileA(pdf, path.c_str(), "owner"), 0) << c.file;
        EXPECT_EQ(Message(pdf), "AnalyseFile: " + path + c.reason);
    }
    pdfDeletePDF(pdf);
}

}  // namespace
