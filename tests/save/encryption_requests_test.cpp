// A request for encryption the engine cannot honour fails, says why and
// writes nothing; one it honours with AES-256 carries the version readers
// look for, as qpdf writes it for the same file.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/handle_checks.h"
#include "support/oracle.h"
#include "zorva.h"

namespace {

using testsupport::ReadFile;
using testsupport::RunTool;
using testsupport::TempDir;
using testsupport::WriteFile;

// Written to a target before a request is made, and compared byte for byte afterwards, so that
// even a truncated file is noticed.
constexpr const char* kKeep = "bytes the host keeps";

// An open document with one page, writing to path ("" for memory).
void* NewOnePage(const std::string& path) {
    // The caller owns the handle and deletes it. The page is closed before the return, so a
    // request can follow directly.
    void* pdf = pdfNewPDF();
    EXPECT_EQ(pdfCreateNewPDFA(pdf, path.c_str()), -1);
    EXPECT_EQ(pdfAppend(pdf), -1);
    pdfSetFontA(pdf, "Helvetica", 0, 0, 14);
    pdfWriteTextA(pdf, "Sealed or not", 72, 720);
    EXPECT_EQ(pdfEndPage(pdf), -1);
    return pdf;
}

// Each byte becomes one 16-bit unit and a zero ends the string, which is enough for ASCII paths.
// Callers pass the data of a temporary vector, which lives until the export returns.
std::vector<uint16_t> Wide(const std::string& s) {
    std::vector<uint16_t> w(s.begin(), s.end());
    w.push_back(0);
    return w;
}

std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so two listings can be compared only once sorted.
    std::sort(names.begin(), names.end());
    return names;
}

struct Request {
    std::string name;
    // Makes the request on pdf for the file at target; returns the export's result.
    std::function<int32_t(void* pdf, const std::string& target, int32_t code)> call;
    int32_t failure;
    // The A and W forms of an export share one name here, since messages don't tell them apart.
    std::string op;             // the export as messages name it
    bool reachesTarget = true;  // false: the export only stores settings
};

// The table lets one loop drive every export through the same signature. The re-encrypting entries
// keep their own copy of source, because the functions outlive the parameter, which is a temporary
// in a call such as Requests("").
std::vector<Request> Requests(const std::string& source) {
    return {
        {"pdfEncryptPDFA",
         [](void* p, const std::string& t, int32_t code) {
             return pdfEncryptPDFA(p, t.c_str(), "u", "o", code, 0);
         },
         0, "EncryptPDF"},
        {"pdfEncryptPDFW",
         [](void* p, const std::string& t, int32_t code) {
             return pdfEncryptPDFW(p, Wide(t).data(), "u", "o", code, 0);
         },
         0, "EncryptPDF"},
        {"pdfOpenOutputFileEncryptedA",
         [](void* p, const std::string& t, int32_t code) {
             return pdfOpenOutputFileEncryptedA(p, t.c_str(), "u", "o", code, 0);
         },
         0, "OpenOutputFileEncrypted", false},
        {"pdfOpenOutputFileEncryptedW",
         [](void* p, const std::string& t, int32_t code) {
             return pdfOpenOutputFileEncryptedW(p, Wide(t).data(), "u", "o", code, 0);
         },
         0, "OpenOutputFileEncrypted", false},
        {"pdfCloseFileEx",
         [](void* p, const std::string& t, int32_t code) {
             // This export has no path of its own, so the target is opened first. An existing file
             // there must survive that step as well as the refused close.
             pdfOpenOutputFileA(p, t.c_str());
             // The parameter is unsigned, so code -1 arrives as 0xFFFFFFFF and must be refused
             // just the same.
             return pdfCloseFileEx(p, "u", "o", static_cast<uint32_t>(code), 0);
         },
         0, "CloseFileEx"},
        {"pdfReEncryptPDFA",
         [source](void* p, const std::string& t, int32_t code) {
             // Re-encryption works on an imported file, so the source is opened first; 0 means it
             // opened.
             EXPECT_EQ(pdfOpenImportFileA(p, source.c_str(), 0, nullptr), 0);
             return pdfReEncryptPDFA(p, t.c_str(), 0, "", "u", "o", code, 0);
         },
         0, "ReEncryptPDF"},
        {"pdfReEncryptPDFW",
         [source](void* p, const std::string& t, int32_t code) {
             EXPECT_EQ(pdfOpenImportFileA(p, source.c_str(), 0, nullptr), 0);
             return pdfReEncryptPDFW(p, Wide(t).data(), 0, "", "u", "o", code, 0);
         },
         0, "ReEncryptPDF"},
    };
}

// Codes outside 0 to 5 name no encryption: natural guesses at a key length
// fail instead of writing a file in the clear.
TEST(EncryptionRequests, UnknownKeyLengthCodesFailAndWriteNothing) {
    // Seven requests, three codes and two targets make 42 cases. One target already exists and the
    // other doesn't, which separates overwriting a file from creating one.
    TempDir dir;
    const std::string source = dir.Path("source.pdf");
    {
        // The source is a complete, unencrypted file, so the re-encrypting requests can fail only
        // because of the code.
        void* src = NewOnePage(source);
        ASSERT_EQ(pdfCloseFile(src), -1);
        pdfDeletePDF(src);
    }
    const std::string kept = dir.Path("kept.pdf");
    const std::string fresh = dir.Path("fresh.pdf");
    for (const Request& r : Requests(source)) {
        for (const int32_t code : {6, 256, -1}) {
            for (const std::string& target : {kept, fresh}) {
                SCOPED_TRACE(r.name + " code " + std::to_string(code) + " " + target);
                // Both targets are reset in every round, so damage done by one case can't show up
                // in the next.
                WriteFile(kept, kKeep);
                std::filesystem::remove(fresh);
                // The listing is taken after the reset and before the request, so any stray file,
                // even under another name, makes it differ.
                const std::vector<std::string> before = Entries(dir.Path(""));
                void* pdf = NewOnePage("");
                EXPECT_EQ(r.call(pdf, target, code), r.failure);
                // The log belongs to the handle and has to be read before the delete.
                const testsupport::Logged logged = testsupport::LastLogged(pdf);
                EXPECT_EQ(logged.message, r.op + ": Invalid key length code!");
                EXPECT_EQ(logged.flags, 0x08000000);
                pdfDeletePDF(pdf);
                EXPECT_TRUE(ReadFile(kept) == kKeep) << "the file was overwritten";
                EXPECT_EQ(Entries(dir.Path("")), before) << "a file was made";
            }
        }
    }
}

// A conformance target rules encryption out: the request fails instead of
// saving a file in the clear.
TEST(EncryptionRequests, ConformanceTargetRefusesEncryptionAndWritesNothing) {
    TempDir dir;
    const std::string kept = dir.Path("kept.pdf");
    // No source is needed, as the entries that would open it are skipped below.
    for (const Request& r : Requests("")) {
        if (r.op == "ReEncryptPDF") continue;  // its reset drops any target
        SCOPED_TRACE(r.name);
        WriteFile(kept, kKeep);
        void* pdf = NewOnePage("");
        // The target must be stored before the request. Code 4 is valid by itself, so the refusal
        // can come only from the target.
        ASSERT_EQ(pdfCheckConformance(pdf, 2, 0, nullptr, nullptr, nullptr), 0);  // PDF/A-2b
        EXPECT_EQ(r.call(pdf, kept, 4), r.failure);
        EXPECT_EQ(testsupport::LastLogged(pdf).message,
                  r.op + ": Encryption is not allowed with a conformance target!");
        // A refused request must not close the document; -1 says it is still open.
        EXPECT_EQ(pdfHaveOpenDoc(pdf), -1) << "the document stays as it was";
        pdfDeletePDF(pdf);
        EXPECT_TRUE(ReadFile(kept) == kKeep) << "the file was overwritten";
        // The folder may hold nothing but the file put there at the start.
        EXPECT_EQ(Entries(dir.Path("")), std::vector<std::string>{"kept.pdf"});
    }
}

// First bytes of the file and the catalog's /Extensions as qpdf shows them
// once decrypted.
struct VersionMarks {
    std::string header;
    std::string extensions;
};

// Both files go through the same qpdf rewrite before the extensions are compared, so differences
// in layout between the two writers don't count. The header is taken from the file itself, since
// the rewrite could change it.
VersionMarks MarksOf(const std::string& path) {
    VersionMarks m;
    const std::string bytes = ReadFile(path);
    m.header = bytes.substr(0, bytes.find('\n'));
    // The QDF form writes dictionaries in a uniform, readable layout, and with object streams
    // disabled the catalog stays searchable as text.
    const std::string qdf =
        RunTool({"qpdf", "--password=u", "--decrypt", "--qdf", "--object-streams=disable", path, "-"}).output;
    const size_t at = qdf.find("/Extensions <<");
    // Without an entry the field stays empty, which matches only a file that has none either.
    if (at != std::string::npos) {
        const size_t end = qdf.find("  >>\n", at);
        // If no closing mark follows, zero characters are taken, so the rest of the file never
        // lands in the comparison.
        m.extensions = testsupport::SqueezeBlanks(qdf.substr(at, end == std::string::npos ? 0 : end - at));
    }
    return m;
}

// qpdf serves as the model: the same document is saved plain, sealed by qpdf with a 256-bit key,
// and compared with the library's own sealed file for three version settings and both AES-256
// codes.
TEST(EncryptionRequests, Aes256FilesCarryTheVersionReadersExpect) {
    TempDir dir;
    // Unset, older than the handler, and 2.0.
    for (const int32_t version : {-1, 4, 8}) {
        for (const int32_t code : {4, 5}) {
            SCOPED_TRACE("version " + std::to_string(version) + " code " + std::to_string(code));
            const std::string plain = dir.Path("plain.pdf"), ours = dir.Path("ours.pdf"),
                              theirs = dir.Path("qpdf.pdf");
            // Each pass builds the document afresh, so the plain file given to qpdf and the sealed
            // one differ only in the encryption asked for.
            for (const bool encrypt : {false, true}) {
                void* pdf = NewOnePage("");
                // -1 means the version is never set, which leaves the library's default in force.
                if (version >= 0) {
                    ASSERT_EQ(pdfSetPDFVersion(pdf, version), -1);
                }
                // Object streams need PDF 1.5 and would bring a version demand of their own, so
                // they are off in both passes.
                pdfSetUseObjectStreams(pdf, 0);
                if (encrypt) {
                    ASSERT_EQ(pdfEncryptPDFA(pdf, ours.c_str(), "u", "o", code, 0), 1)
                        << pdfGetErrorMessage(pdf);
                } else {
                    ASSERT_EQ(pdfOpenOutputFileA(pdf, plain.c_str()), -1);
                    ASSERT_EQ(pdfCloseFile(pdf), -1);
                }
                pdfDeletePDF(pdf);
            }
            // The same document sealed by qpdf instead.
            ASSERT_EQ(RunTool({"qpdf", "--encrypt", "u", "o", "256", "--", plain, theirs}).status, 0);
            // The expected marks are read from qpdf's file at run time, so no version text is
            // fixed in the test.
            const VersionMarks expected = MarksOf(theirs), got = MarksOf(ours);
            EXPECT_EQ(got.header, expected.header);
            EXPECT_EQ(got.extensions, expected.extensions);
            EXPECT_EQ(RunTool({"qpdf", "--check", "--password=u", ours}).status, 0);
            // The marks alone could match on a file sealed another way, so the revision is checked
            // as well.
            EXPECT_NE(RunTool({"qpdf", "--show-encryption", "--password=u", ours}).output.find("R = 6"),
                      std::string::npos);
        }
    }
}

}  // namespace
