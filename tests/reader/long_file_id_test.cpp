// Encrypted files whose first /ID string is longer than 16 bytes: the key of
// the standard handler (revisions 2 to 4) hashes that string whole, so such
// files open with their empty user password, and their page reads and draws
// as pdftotext, pdftoppm and mutool read and draw it.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/unicode_text.h"
#include "reader/pdf_fixture.h"
#include "render/render_pictures.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "support/pdf_fixtures.h"
#include "zorva.h"

namespace {

constexpr int kDpi = 150;

// 32 bytes, 00 to 1F: its first 16 bytes alone give another key.
const std::string kLongId = "000102030405060708090A0B0C0D0E0F101112131415161718191A1B1C1D1E1F";

// Skips (fails under CI) when a tool the test needs is missing.
bool HaveTools() {
    for (const char* tool : {"/usr/bin/qpdf", "/usr/bin/pdftotext", "/usr/bin/pdftoppm", "/usr/bin/mutool"}) {
        if (std::filesystem::exists(tool)) continue;
        if (testsupport::UnderCi()) ADD_FAILURE() << "missing under CI: " << tool;
        return false;
    }
    return true;
}

// A page of text and colour whose trailer carries the long identifier twice.
std::string PlainFile() {
    const std::string content =
        "0.2 0.5 0.8 rg 20 20 260 80 re f 0 g BT /F1 20 Tf 30 50 Td (Identifier of thirty-two bytes) Tj ET";
    return fixture::BuildPdf(
               {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 120] /Contents 4 0 R"
                " /Resources << /Font << /F1 5 0 R >> >> >>",
                testsupport::StreamObj("", content),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
               "/ID [<" + kLongId + "> <" + kLongId + ">]")
        .bytes;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Method {
    const char* name;
    std::vector<std::string> args;  // key length and options of qpdf --encrypt
};

TEST(LongFileId, EncryptedFilesOpenWithTheEmptyUserPasswordAndReadAsTheReadersDo) {
    if (!HaveTools()) GTEST_SKIP() << "qpdf, pdftotext, pdftoppm or mutool is missing";
    const std::vector<Method> methods = {
        {"RC4 40-bit, revision 2", {"40"}},
        {"RC4 128-bit, revision 3", {"128", "--use-aes=n"}},
        {"AES-128, revision 4", {"128", "--use-aes=y"}},
    };
    testsupport::TempDir dir;
    const std::string plain = dir.Path("plain.pdf");
    testsupport::WriteFile(plain, PlainFile());
    for (const Method& m : methods) {
        SCOPED_TRACE(m.name);
        const std::string path = dir.Path("encrypted.pdf");
        std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "", "owner"};
        argv.insert(argv.end(), m.args.begin(), m.args.end());
        argv.insert(argv.end(), {"--", plain, path});
        const testsupport::ToolResult made = testsupport::RunTool(argv);
        ASSERT_EQ(made.status, 0) << made.output;
        // qpdf keeps the first identifier it was given: the key hashes it.
        const testsupport::ToolResult trailer = testsupport::RunTool({"qpdf", "--show-object=trailer", path});
        ASSERT_NE(trailer.output.find("/ID [ <" + Lower(kLongId) + ">"), std::string::npos) << trailer.output;

        testsupport::PdfHandle doc(testsupport::Start::kDocument);
        ASSERT_EQ(pdfOpenImportFileA(doc.h, path.c_str(), 0, ""), 0) << pdfGetErrorMessage(doc.h);
        const uint16_t* text = pdfSplitPageTextW(doc.h, 1);
        const std::string ours =
            text ? zorva::utf8_from_u16(reinterpret_cast<const char16_t*>(text)) : std::string();
        bool read = false;
        const std::vector<std::string> theirs = testsupport::PdftotextRawWords(path, 1, 1, &read);
        ASSERT_TRUE(read && !theirs.empty()) << "pdftotext read nothing";
        EXPECT_EQ(testsupport::WordsOf(ours), theirs);

        const std::string bmp = dir.Path("page.bmp");
        testsupport::Picture picture;
        ASSERT_TRUE(renderpictures::RenderImportFileToBmp(path, bmp, kDpi)) << "pdfRenderPDFFileExA failed";
        ASSERT_TRUE(renderpictures::ReadBmp24(bmp, picture));
        testsupport::ExpectMeetsReaders(m.name, path, kDpi, picture);
    }
}

}  // namespace
