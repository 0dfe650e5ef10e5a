// The document's appended updates to its import file: begun from the file on
// disk, saved over it (or elsewhere) without losing it on failure, and each
// refusal reported to the host.

#include "import/incremental_update_doc.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "import/import_state.h"
#include "support/doc_access.h"
#include "support/doc_fixture.h"
#include "support/oracle.h"
#include "support/pdf_builders.h"
#include "support/pdf_fixtures.h"
#include "support/special_files.h"
#include "zorva.h"

namespace {

using namespace zorva;
using testsupport::Array;
using testsupport::Dict;
using testsupport::DocOf;
using testsupport::PdfHandle;
using testsupport::TempDir;
using testsupport::WriteEngineFile;

std::u16string U16(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

IPtr<IPdfDict> SquareAnnot() {
    return Dict({{"Type", PdfNameObj("Annot")},
                 {"Subtype", PdfNameObj("Square")},
                 {"Rect", Array({PdfInt(20), PdfInt(20), PdfInt(60), PdfInt(60)})}});
}

// The engine's two-page file, open as the import file of a new document.
struct OpenedBase {
    TempDir dir;
    const std::string path = dir.Path("base.pdf");
    const std::string base = WriteEngineFile(path);
    PdfHandle pdf;
    TRuzuvAduDoc& doc = DocOf(pdf.h);
    OpenedBase() { EXPECT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0); }
};

// The call left exactly this one report, code 1 and flags 0.
void ExpectReport(void* pdf, const std::string& message) {
    testsupport::ExpectOnlyReport(pdf, message, 1, 0);
    pdfClearErrorLog(pdf);
}

TEST(IncrementalUpdateDoc, SavesOverItsOwnImportFile) {
    OpenedBase opened;
    const auto& [dir, path, base, pdf, doc] = opened;
    EXPECT_TRUE(IncrUpdateCapable(doc));
    ASSERT_TRUE(IncrUpdateBegin(doc));
    const uint32_t first = IncrUpdateAppendAnnot(doc, 1, SquareAnnot());
    const uint32_t second = IncrUpdateAppendAnnot(doc, 1, SquareAnnot());
    ASSERT_NE(first, 0u);
    EXPECT_EQ(second, first + 1);
    ASSERT_TRUE(IncrUpdateSaveToFile(doc, U16(path)));
    EXPECT_FALSE(ImportStateOf(doc).IsOpen()) << "the replaced file stays open";
    EXPECT_EQ(IncrementalUpdateOf(doc).update, nullptr);
    EXPECT_EQ(pdfGetErrLogMessageCount(pdf.h), 0);

    const std::string out = testsupport::ReadFile(path);
    ASSERT_GT(out.size(), base.size());
    EXPECT_EQ(out.compare(0, base.size(), base), 0);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
    const testsupport::ToolResult pages = testsupport::RunTool({"qpdf", "--show-pages", path});
    const size_t at = pages.output.find("page 2: ");
    ASSERT_NE(at, std::string::npos) << pages.output;
    const std::string pageNum = pages.output.substr(at + 8, pages.output.find(' ', at + 8) - at - 8);
    const std::string shown = testsupport::MutoolShowCompact(path, pageNum);
    for (uint32_t n : {first, second})
        EXPECT_NE(shown.find(std::to_string(n) + " 0 R"), std::string::npos) << shown;
    // No temporary file is left beside it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1);
}

TEST(IncrementalUpdateDoc, BaseChangedOnDiskIsNeverOverwritten) {
    OpenedBase opened;
    const auto& [dir, path, base, pdf, doc] = opened;
    ASSERT_TRUE(IncrUpdateBegin(doc));
    ASSERT_NE(IncrUpdateAppendAnnot(doc, 0, SquareAnnot()), 0u);
    // Another writer changes the file, keeping its size, then changes it again.
    std::string changed = base;
    changed[changed.size() / 2] = changed[changed.size() / 2] == 'x' ? 'y' : 'x';
    for (const std::string& onDisk : {changed, base + "% appended by another writer\n"}) {
        testsupport::WriteFile(path, onDisk);
        EXPECT_FALSE(IncrUpdateSaveToFile(doc, U16(path)));
        ExpectReport(pdf.h, "IncrUpd: the base file changed since the update began; nothing was written");
        EXPECT_EQ(testsupport::ReadFile(path), onDisk);
    }
}

// Saving over the import file when the new bytes cannot all be stored
// leaves the file as it was: the update goes to a file beside it first.
TEST(IncrementalUpdateDoc, FailedSaveKeepsTheTarget) {
    OpenedBase opened;
    const auto& [dir, path, base, pdf, doc] = opened;
    ASSERT_GT(base.size(), 200u);
    ASSERT_TRUE(IncrUpdateBegin(doc));
    ASSERT_NE(IncrUpdateAppendAnnot(doc, 0, SquareAnnot()), 0u);

    // Files of this process may grow to half the base only: the write fails
    // with the system's reason instead of the signal ending the process.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = base.size() / 2;
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = IncrUpdateSaveToFile(doc, U16(path));
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    const std::string message = pdfGetErrorMessage(pdf.h);
    EXPECT_EQ(message.rfind("IncrUpd: write failed: ", 0), 0u) << message;
    EXPECT_NE(message.find(std::strerror(EFBIG)), std::string::npos) << message;
    EXPECT_EQ(testsupport::ReadFile(path), base);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path("")), {}), 1);
    // The update stays for another try.
    EXPECT_TRUE(IncrUpdateSaveToFile(doc, U16(path)));
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(path, &report)) << report;
}

TEST(IncrementalUpdateDoc, ReportsEachRefusal) {
    TempDir dir;
    const std::string path = dir.Path("base.pdf");
    const std::string base = WriteEngineFile(path);
    PdfHandle pdf;
    TRuzuvAduDoc& doc = DocOf(pdf.h);
    pdfClearErrorLog(pdf.h);

    // No import file at all, then one opened from memory.
    EXPECT_FALSE(IncrUpdateCapable(doc));
    EXPECT_FALSE(IncrUpdateBegin(doc));
    ExpectReport(pdf.h, "IncrUpd: document was not opened from a file");
    EXPECT_EQ(IncrUpdateAppendAnnot(doc, 0, SquareAnnot()), 0u);
    ExpectReport(pdf.h, "IncrUpd: no update begun");
    EXPECT_FALSE(IncrUpdateSaveToFile(doc, U16(dir.Path("out.pdf"))));
    ExpectReport(pdf.h, "IncrUpd: no update begun");
    ASSERT_EQ(pdfOpenImportBuffer(pdf.h, base.data(), static_cast<uint32_t>(base.size())), 0);
    EXPECT_FALSE(IncrUpdateCapable(doc));
    EXPECT_FALSE(IncrUpdateBegin(doc));
    ExpectReport(pdf.h, "IncrUpd: document was not opened from a file");

    // The file changed on disk after it was opened: the base is what the disk holds.
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0);
    testsupport::WriteFile(path, "");
    EXPECT_FALSE(IncrUpdateBegin(doc));
    ExpectReport(pdf.h, "IncrUpd: base file read empty");
    std::filesystem::remove(path);
    EXPECT_FALSE(IncrUpdateCapable(doc));
    EXPECT_FALSE(IncrUpdateBegin(doc));
    ExpectReport(pdf.h, "IncrUpd: cannot read the base file");
    testsupport::WriteFile(path, "%PDF-1.4\nno cross-reference data at all\n");
    EXPECT_FALSE(IncrUpdateBegin(doc));
    ExpectReport(pdf.h, "IncrUpd: no startxref in base");
    EXPECT_EQ(IncrementalUpdateOf(doc).update, nullptr);

    // An update under way: staging and building failures keep it.
    testsupport::WriteFile(path, base);
    ASSERT_TRUE(IncrUpdateBegin(doc));
    EXPECT_FALSE(IncrUpdateSaveToFile(doc, U16(dir.Path("out.pdf"))));
    ExpectReport(pdf.h, "IncrUpd: nothing staged -- refusing to append an empty update section");
    EXPECT_EQ(IncrUpdateAppendAnnot(doc, 5, SquareAnnot()), 0u);
    ExpectReport(pdf.h, "IncrUpd: page object number unresolved, idx=5");
    ASSERT_NE(IncrUpdateAppendAnnot(doc, 0, SquareAnnot()), 0u);
    const std::string nowhere = dir.Path("missing/out.pdf");
    EXPECT_FALSE(IncrUpdateSaveToFile(doc, U16(nowhere)));
    const std::string message = pdfGetErrorMessage(pdf.h);
    EXPECT_EQ(message.rfind("IncrUpd: write failed: ", 0), 0u) << message;
    EXPECT_NE(message.find(std::strerror(ENOENT)), std::string::npos) << message;
    pdfClearErrorLog(pdf.h);
    EXPECT_EQ(testsupport::ReadFile(path), base);
    ASSERT_TRUE(IncrUpdateSaveToFile(doc, U16(dir.Path("out.pdf"))));
    EXPECT_EQ(testsupport::ReadFile(path), base);
    EXPECT_EQ(testsupport::ReadFile(dir.Path("out.pdf")).compare(0, base.size(), base), 0);

    // A document reset ends an update under way.
    ASSERT_TRUE(IncrUpdateBegin(doc));
    ASSERT_TRUE(doc.ResetNewDocument(""));
    EXPECT_EQ(IncrementalUpdateOf(doc).update, nullptr);
}

// The update replaces regular files only, refusing anything else before a
// byte is written; through a link it replaces the file named, keeping the
// link and the file's permissions.
TEST(IncrementalUpdateDoc, ReplacesOnlyRegularFiles) {
    namespace fs = std::filesystem;
    OpenedBase opened;
    const auto& [dir, path, base, pdf, doc] = opened;
    const testsupport::NonRegularFiles special(dir);
    const size_t entries = static_cast<size_t>(std::distance(fs::directory_iterator(dir.Path("")), {}));
    ASSERT_TRUE(IncrUpdateBegin(doc));
    ASSERT_NE(IncrUpdateAppendAnnot(doc, 0, SquareAnnot()), 0u);
    pdfClearErrorLog(pdf.h);
    for (const testsupport::NonRegularFiles::Refusal& c : special.Refusals()) {
        SCOPED_TRACE(c.path);
        EXPECT_FALSE(IncrUpdateSaveToFile(doc, U16(c.path)));
        ExpectReport(pdf.h, "IncrUpd: write failed: " + c.reason);
    }
    EXPECT_EQ(static_cast<size_t>(std::distance(fs::directory_iterator(dir.Path("")), {})), entries);
    special.ExpectUntouched();

    const std::string real = dir.Path("real.pdf");
    const std::string link = dir.Path("link.pdf");
    testsupport::WriteFile(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);
    ASSERT_TRUE(IncrUpdateSaveToFile(doc, U16(link)));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms(0640));
    EXPECT_EQ(testsupport::ReadFile(real).compare(0, base.size(), base), 0);
    std::string report;
    EXPECT_TRUE(testsupport::QpdfCheckClean(real, &report)) << report;
}

// A source the writer cannot extend is refused before any byte is read
// twice, and Begin says why.
TEST(IncrementalUpdateDoc, EncryptedImportFile) {
    ZORVA_NEED_CORPUS("qpdf/V4-aes.pdf");
    const std::string path = testsupport::CorpusPath("qpdf/V4-aes.pdf");
    PdfHandle pdf;
    TRuzuvAduDoc& doc = DocOf(pdf.h);
    ASSERT_EQ(pdfOpenImportFileA(pdf.h, path.c_str(), 0, nullptr), 0);
    pdfClearErrorLog(pdf.h);
    EXPECT_FALSE(IncrUpdateCapable(doc));
    EXPECT_FALSE(IncrUpdateBegin(doc));
    ExpectReport(pdf.h, "IncrUpd: base is encrypted -- v1 cannot re-encrypt appended objects (G22)");
}

}  // namespace
