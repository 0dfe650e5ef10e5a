// Crypt filters of encrypted files: /StmF and /StrF naming /Identity or a
// filter of /CF with its own method, a stream naming its own filter through
// /Crypt, and qpdf's methods with clear metadata. Each file opens, yields its
// plain objects and saves to a file qpdf and poppler read as the original.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/crypto_aes.h"
#include "reader/pdf_fixture.h"
#include "reader/source_doc.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using zorva::PdfCryptState;

const std::string kId = "0123456789ABCDEF";
// The method of what a file stores unencrypted.
constexpr int32_t kClear = -1;
const std::string kContent = "BT /F1 24 Tf 20 200 Td (Hello crypt filters) Tj ET";
const std::string kTitle = "Filtered title";
const std::string kXmp = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">plain</x:xmpmeta>";

std::string Hex(const std::string& bytes) {
    static const char* d = "0123456789ABCDEF";
    std::string out = "<";
    for (unsigned char c : bytes) out += {d[c >> 4], d[c & 15]};
    return out + ">";
}

// How one hand-made file encrypts: the /Encrypt entries after the keys, and
// the method (an algorithm code, kClear for none) of its strings,
// of the page content and of the metadata stream, with the stream entries
// that name a filter of their own.
struct Layout {
    const char* name;
    bool aes256;
    std::string filters;
    int32_t strings;
    int32_t content;
    std::string contentEntries;
    int32_t metadata;
    std::string metadataEntries;
};

const std::vector<Layout> kLayouts = {
    {"streams /Identity, strings AESV2", false,
     "/Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /Identity /StrF /StdCF", 2, -1, "", -1,
     ""},
    {"streams AESV2, strings /Identity", false,
     "/Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /Identity", -1, 2, "", 2,
     ""},
    {"named filters: /V2 for strings, AESV2 for streams", false,
     "/Length 128 /CF << /Text << /CFM /V2 /Length 16 >> /Body << /CFM /AESV2 /Length 16 >> >> /StmF /Body "
     "/StrF /Text",
     1, 2, "", 2, ""},
    {"no /Length: the key length of the filter for streams", false,
     "/CF << /StdCF << /CFM /AESV2 /Length 16 >> >> /StmF /StdCF /StrF /StdCF", 2, 2, "", 2, ""},
    {"a stream's own /Crypt filter, named and /Identity", false,
     "/Length 128 /CF << /StdCF << /CFM /AESV2 /Length 16 >> /Arc << /CFM /V2 >> >> /StmF /StdCF /StrF "
     "/StdCF",
     2, 1,
     "/Filter [/Crypt /ASCIIHexDecode] /DecodeParms [<< /Type /CryptFilterDecodeParms /Name /Arc >> null]",
     -1, "/Filter /Crypt"},
    {"AES-256, strings /Identity", true,
     "/CF << /StdCF << /CFM /AESV3 /Length 32 >> >> /StmF /StdCF /StrF /Identity", -1, 3, "", 3, ""},
};

std::string Encrypt(const PdfCryptState& key, int32_t method, const std::string& data, uint32_t objNum) {
    if (method == kClear) return data;
    PdfCryptState as = key;
    as.algorithm = method;
    return zorva::CryptEncryptStream(as, data, objNum, 0);
}

std::string HexText(const std::string& data) {
    const std::string h = Hex(data);
    return h.substr(1);  // the closing '>' ends the ASCIIHex data
}

// The layout's file with user password "u" and owner password "o".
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
    const bool hexContent = l.contentEntries.find("ASCIIHex") != std::string::npos;
    // The filters apply in order: decrypting comes first, then the hex decoding.
    const std::string content = Encrypt(key, l.content, hexContent ? HexText(kContent) : kContent, 4);
    const std::string xmp = Encrypt(key, l.metadata, kXmp, 5);
    auto stream = [](const std::string& entries, const std::string& data) {
        return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream";
    };
    return fixture::BuildPdf(
               {"<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R >>",
                "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300] >>",
                "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 6 0 R >> >> >>",
                stream(l.contentEntries, content),
                stream("/Type /Metadata /Subtype /XML " + l.metadataEntries, xmp),
                "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
                "<< /Title " + Hex(Encrypt(key, l.strings, kTitle, 7)) + " >>", encrypt},
               "/Info 7 0 R /Encrypt 8 0 R /ID [" + Hex(kId) + " " + Hex(kId) + "]")
        .bytes;
}

std::string TextOf(const std::string& path) {
    const testsupport::ToolResult r = testsupport::RunTool({"pdftotext", "-q", path, "-"});
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

// The file imported whole with password "u" and saved plainly; the saved
// copy is clean and reads as qpdf's decrypted copy of the original.
void ExpectSavedAsQpdfReadsIt(const testsupport::TempDir& dir, const std::string& path) {
    const std::string decrypted = path + ".qpdf.pdf", saved = path + ".saved.pdf";
    const testsupport::ToolResult r =
        testsupport::RunTool({"qpdf", "--password=u", "--decrypt", path, decrypted});
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string want = TextOf(decrypted);
    ASSERT_NE(want.find("Hello crypt"), std::string::npos) << want;

    void* pdf = pdfNewPDF();
    ASSERT_EQ(pdfCreateNewPDFA(pdf, saved.c_str()), -1);
    ASSERT_EQ(pdfOpenImportFileA(pdf, path.c_str(), 0, "u"), 0) << pdfGetErrorMessage(pdf);
    EXPECT_EQ(pdfImportPDFFile(pdf), 1);
    pdfCloseImportFile(pdf);
    ASSERT_EQ(pdfCloseFile(pdf), -1) << pdfGetErrorMessage(pdf);
    pdfDeletePDF(pdf);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(saved, &report)) << report;
    EXPECT_EQ(TextOf(saved), want);
    (void)dir;
}

TEST(CryptFilters, IdentityNamedAndPerStreamFiltersDecryptAsQpdfReadsThem) {
    testsupport::TempDir dir;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.name);
        const std::string bytes = HandMade(l);
        const std::string path = dir.Path(std::to_string(&l - kLayouts.data()) + ".pdf");
        testsupport::WriteFile(path, bytes);
        const testsupport::ToolResult check = testsupport::RunTool({"qpdf", "--check", "--password=u", path});
        ASSERT_EQ(check.status, 0) << check.output;

        for (const char* password : {"u", "o"}) {
            zorva::PdfSourceDoc doc(fixture::Mem(bytes), password, false);
            ASSERT_TRUE(doc.usable) << password;
            const zorva::IPtr<zorva::IPdfDict> info = doc.DerefDict(doc.Trailer()->Get("Info"));
            ASSERT_TRUE(info);
            EXPECT_EQ(zorva::PdfGetStr(doc.DerefKey(info, "Title")), kTitle);
            std::string content;
            ASSERT_TRUE(doc.GetPageContentDecoded(0, content));
            EXPECT_EQ(content, kContent);
            // The /Crypt step is spent once the data is plain.
            const auto catalog = doc.Catalog();
            const auto xmp = zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(doc.DerefKey(catalog, "Metadata"));
            ASSERT_TRUE(xmp);
            EXPECT_FALSE(xmp->HasKey("Filter"));
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(xmp->DataPtr()), xmp->DataSize()), kXmp);
            const auto body =
                zorva::DynamicIPtrCast<zorva::IPdfStreamObj>(doc.DerefKey(doc.GetPage(0), "Contents"));
            ASSERT_TRUE(body);
            const auto chain = zorva::DynamicIPtrCast<zorva::IPdfArray>(body->Get("Filter"));
            EXPECT_EQ(chain ? chain->Count() : 0, l.contentEntries.empty() ? 0 : 1);
        }
        ExpectSavedAsQpdfReadsIt(dir, path);
    }
}

// Every method qpdf writes, with metadata in clear where it offers that.
TEST(CryptFilters, QpdfMethodsWithClearMetadataOpenDecryptAndSave) {
    testsupport::TempDir dir;
    Layout plain = kLayouts[0];
    plain.strings = plain.content = plain.metadata = kClear;
    std::string bytes = HandMade(plain);
    // Without its encryption the hand-made file is plain.
    bytes.replace(bytes.find("/Encrypt 8 0 R"), 14, std::string(14, ' '));
    testsupport::WriteFile(dir.Path("plain.pdf"), bytes);
    const std::vector<std::vector<std::string>> methods = {
        {"40"},
        {"128", "--use-aes=n"},
        {"128", "--use-aes=y"},
        {"128", "--use-aes=n", "--cleartext-metadata"},
        {"128", "--use-aes=y", "--cleartext-metadata"},
        {"256"},
        {"256", "--cleartext-metadata"},
    };
    for (const auto& method : methods) {
        std::string name;
        for (const std::string& m : method) name += m + " ";
        SCOPED_TRACE(name);
        const std::string path = dir.Path("qpdf-" + std::to_string(&method - methods.data()) + ".pdf");
        std::vector<std::string> argv = {"qpdf", "--allow-weak-crypto", "--encrypt", "u", "o"};
        argv.insert(argv.end(), method.begin(), method.end());
        argv.insert(argv.end(), {"--", dir.Path("plain.pdf"), path});
        const testsupport::ToolResult r = testsupport::RunTool(argv);
        ASSERT_EQ(r.status, 0) << r.output;
        zorva::PdfSourceDoc doc(fixture::Mem(testsupport::ReadFile(path)), "u", false);
        ASSERT_TRUE(doc.usable);
        std::string content;
        ASSERT_TRUE(doc.GetPageContentDecoded(0, content));
        EXPECT_EQ(content, kContent);
        ExpectSavedAsQpdfReadsIt(dir, path);
    }
}

}  // namespace
