// Files that encrypt their attachments only: the document opens without a
// password as pdfinfo and pdftotext open it, its attachments wait for
// theirs. Hand-made files beside the real ones of the corpus.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/crypto_aes.h"
#include "reader/pdf_fixture.h"
#include "support/corpus.h"
#include "support/last_message.h"
#include "support/oracle.h"
#include "support/page_judge.h"
#include "zorva.h"

namespace {

using zorva::PdfCryptState;

const std::string kContent = "BT /F1 24 Tf 20 200 Td (Plain page words) Tj ET";
const std::string kNote = "The attachment's own words.\n";

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
    return out + ">";
}

struct Layout {
    const char* name;
    bool aes256;
    std::string filters;            // the /Encrypt entries naming the filters
    std::string attachmentEntries;  // the embedded file stream's own entries
    bool opensWithout;              // opens without the password
};

const std::string kId = "FEDCBA9876543210";

// The attachment stream names its filter, as the writers of such files
// write it (and as the readers need it: they do not apply /EFF alone).
const std::string kNamed = "/Filter [/Crypt] /DecodeParms [<< /Name /StdCF >>]";

const std::vector<Layout> kLayouts = {
    {"AES-256", true,
     "/CF << /StdCF << /AuthEvent /EFOpen /CFM /AESV3 /Length 32 >> >> /StmF /Identity /StrF /Identity "
     "/EFF /StdCF",
     kNamed, true},
    {"AES-128", false,
     "/Length 128 /CF << /StdCF << /AuthEvent /EFOpen /CFM /AESV2 /Length 16 >> >> /StmF /Identity "
     "/StrF /Identity /EFF /StdCF",
     kNamed, true},
    // The document's streams are encrypted too: the password is needed.
    {"AES-256, streams encrypted as well", true,
     "/CF << /StdCF << /AuthEvent /EFOpen /CFM /AESV3 /Length 32 >> >> /StmF /StdCF /StrF /Identity "
     "/EFF /StdCF",
     kNamed, false},
};

// The layout's file, user password "u", owner password "o".
std::string HandMade(const Layout& l) {
    PdfCryptState key;
    std::string encrypt;
    if (l.aes256) {
        EXPECT_TRUE(zorva::CryptInitAES256(key, "u", "o", -4, 6));
        encrypt = "<< /Filter /Standard /V 5 /R 6 /P -4 /O " + Hex(key.ownerEntry) + " /U " +
                  Hex(key.userEntry) + " /OE " + Hex(key.ownerKeyEntry) + " /UE " + Hex(key.userKeyEntry) +
                  " /Perms " + Hex(key.permsEntry) + " " + l.filters + " >>";
    } else {
        EXPECT_TRUE(zorva::CryptInit(key, 3, "u", "o", -4, kId));
        encrypt = "<< /Filter /Standard /V 4 /R 4 /P -4 /O " + Hex(key.ownerEntry) + " /U " +
                  Hex(key.userEntry) + " " + l.filters + " >>";
    }
    const bool streamsEncrypted = l.filters.find("/StmF /StdCF") != std::string::npos;
    const std::string content = streamsEncrypted ? zorva::CryptEncryptStream(key, kContent, 4, 0) : kContent;
    const std::string note = zorva::CryptEncryptStream(key, kNote, 6, 0);
    auto stream = [](const std::string& entries, const std::string& data) {
        return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    };
    return fixture::BuildPdf(
               {"<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [(note.txt) 5 0 R] >> >> "
                ">>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300] >>",
                "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> >> >>",
                stream("", content), "<< /Type /Filespec /F (note.txt) /UF (note.txt) /EF << /F 6 0 R >> >>",
                stream("/Type /EmbeddedFile " + l.attachmentEntries, note),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>", encrypt},
               "/Encrypt 8 0 R /ID [" + Hex(kId) + " " + Hex(kId) + "]")
        .bytes;
}

int32_t PdfinfoPages(const std::string& path, const std::string& password = "") {
    std::vector<std::string> argv = {"pdfinfo"};
    if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
    argv.push_back(path);
    const testsupport::ToolResult r = testsupport::RunTool(argv);
    const size_t at = r.output.find("Pages:");
    return r.status == 0 && at != std::string::npos ? std::stoi(r.output.substr(at + 6)) : -1;
}

// The engine's words of page 1 of the open import file.
std::vector<std::string> OurWords(void* pdf) {
    const uint16_t* text = pdfSplitPageTextW(pdf, 1);
    std::u16string u;
    for (; text && *text; ++text) u.push_back(static_cast<char16_t>(*text));
    std::string utf8;
    for (char16_t c : u) utf8.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return testsupport::WordsOf(utf8);
}

TEST(AttachmentKey, DocumentOpensWithoutThePasswordAttachmentsWithIt) {
    testsupport::TempDir dir;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const std::string path = dir.Path(std::to_string(&l - kLayouts.data()) + ".pdf");
        testsupport::WriteFile(path, HandMade(l));
        // qpdf reads the attachment with the password.
        const testsupport::ToolResult shown =
            testsupport::RunTool({"qpdf", "--password=u", "--show-attachment=note.txt", path});
        ASSERT_EQ(shown.status, 0) << shown.output;
        ASSERT_EQ(shown.output, kNote);

        const int32_t readerPages = PdfinfoPages(path);
        ASSERT_EQ(readerPages, l.opensWithout ? 1 : -1);
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        if (!l.opensWithout) {
            EXPECT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr), -1);
            EXPECT_NE(testsupport::LastMessage(pdf).find("needs a password"), std::string::npos)
                << testsupport::LastMessage(pdf);
            pdfDeletePDF(pdf);
            continue;
        }
        // Without the password: the page as the readers read it; the
        // attachment stays out, and the host hears why.
        ASSERT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr), 0) << testsupport::LastMessage(pdf);
        EXPECT_EQ(pdfGetInPageCount(pdf), readerPages);
        EXPECT_EQ(OurWords(pdf), testsupport::PdftotextRawWords(path, 1, 1));
        EXPECT_EQ(pdfImportCatalogObjects(pdf), -1);
        EXPECT_EQ(pdfFindEmbeddedFileA(pdf, "note.txt"), -1);
        EXPECT_NE(testsupport::LastLoggedMessage(pdf).find("attachment \"note.txt\" is encrypted"),
                  std::string::npos)
            << testsupport::LastLoggedMessage(pdf);
        pdfDeletePDF(pdf);

        // The page drawn without the password, judged by the readers'
        // pictures of the file's decrypted copy (mutool asks for the
        // password even where nothing of the page is encrypted).
        const std::string decrypted = path + ".plain.pdf";
        ASSERT_EQ(testsupport::RunTool({"qpdf", "--password=u", "--decrypt", path, decrypted}).status, 0);
        pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        ASSERT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr), 0) << testsupport::LastMessage(pdf);
        ASSERT_EQ(pdfImportPDFFile(pdf), 1);
        testsupport::Picture ours;
        ASSERT_TRUE(testsupport::RenderDocumentPage(pdf, 1, 72, ours));
        testsupport::ExpectMeetsReaders(l.name, decrypted, 72, ours);
        pdfDeletePDF(pdf);

        // With it: the attachment's bytes as qpdf reads them.
        pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        ASSERT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, "u"), 0) << testsupport::LastMessage(pdf);
        EXPECT_EQ(pdfImportCatalogObjects(pdf), -1);
        const int32_t at = pdfFindEmbeddedFileA(pdf, "note.txt");
        ASSERT_GE(at, 0);
        TEmbFileInfo info{};
        ASSERT_EQ(pdfGetEmbeddedFile(pdf, at + 1, &info), -1);
        EXPECT_EQ(std::string(static_cast<const char*>(info.data), static_cast<size_t>(info.length)),
                  shown.output);
        pdfDeletePDF(pdf);
    }
}

// Real files of this kind open with pdfinfo's page count and pdftotext's
// words of page 1.
TEST(AttachmentKey, CorpusFilesOpenAsTheReadersOpenThem) {
    testsupport::CorpusRows rows;
    for (const char* name : {"qpdf/enc-XI-R6,V5,U=attachment,encrypted-attachments.pdf",
                             "qpdf/nontrivial-crypt-filter.pdf", "qpdf/unfilterable-with-crypt.pdf"}) {
        SCOPED_TRACE(name);
        if (!rows.Has({name})) continue;
        const std::string path = testsupport::CorpusPath(name);
        void* pdf = pdfNewPDF();
        ASSERT_EQ(pdfCreateNewPDFA(pdf, ""), -1);
        ASSERT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, nullptr), 0) << testsupport::LastMessage(pdf);
        EXPECT_EQ(pdfGetInPageCount(pdf), PdfinfoPages(path));
        const std::vector<std::string> want = testsupport::PdftotextRawWords(path, 1, 1);
        ASSERT_FALSE(want.empty());
        EXPECT_EQ(OurWords(pdf), want);
        pdfDeletePDF(pdf);
    }
    ZORVA_SKIP_CORPUS_ROWS(rows);
}

}  // namespace
